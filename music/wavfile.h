// wavfile: the one WAV writer: 16-bit stereo PCM, streamed, its sizes written at the end.
//
//   wavwriter wav;
//   if (!wavopen(wav, "audio.wav", 48000)) ...           // 16-bit stereo
//   wavwrite(wav, stereo, frames);                       // left, right, left, right, ...
//   wavsilence(wav, frames);                             // that many frames of zeros
//   wavclose(wav);                                        // writes the final sizes into the header
//
// The file is written under a temporary name in its folder and renamed into place by a successful
// wavclose: until then, and after a failure, the name keeps what it held before.
// Every function returns false when the file cannot be written, and says why in one line on
// standard error, "REPORTER: cannot write PATH (why)", unless the reporter given to wavopen is
// null; a failed wavwriter ignores further writes and reports the failure again at close.
// Limits: a WAV file holds at most 2^32 - 45 bytes of sound (about 6 hours at 48 kHz), past which
// wavwrite fails. The samples are written as the machine holds them: little-endian, checked.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/wholefile.h"

struct wavwriter {
  std::FILE* file = nullptr;
  wholefile whole;                 // the file's temporary name until the close
  std::string path;
  const char* reporter = nullptr;  // the program name before a message; null: no message
  int32_t rate = 0;
  uint64_t frames = 0;   // stereo frames written
  bool failed = false;
};

bool wavopen(wavwriter& wav, const std::string& path, int32_t rate, const char* reporter = "nordlys");
bool wavwrite(wavwriter& wav, const int16_t* stereo, int32_t frames);
bool wavsilence(wavwriter& wav, uint64_t frames);
bool wavclose(wavwriter& wav);

// The 44-byte header of a 16-bit stereo WAV file holding `frames` frames at `rate`.
void wavheader(uint8_t out[44], int32_t rate, uint64_t frames);
