// framesout: pictures to PNG files and sound to a WAV file, for the recorded runs.
//
//   writepng("frames/frame000000.png", rgb, 320, 200);   // 0x00RRGGBB pixels -> 8-bit RGB PNG
//
//   wavwriter wav;
//   if (!wavopen(wav, "audio.wav", 48000)) ...           // 16-bit stereo
//   wavwrite(wav, stereo, frames);                       // left, right, left, right, ...
//   wavclose(wav);                                        // writes the final sizes into the header
//
// Every function returns false (and says why in one line on standard error) when the file cannot
// be written; a failed wavwriter ignores further writes and reports the failure again at close.
// Limits: pictures up to pcdisplaymaxwidth (1280) pixels wide; a WAV file holds at most
// 2^32 - 45 bytes of sound (about 6 hours at 48 kHz), past which wavwrite fails.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

bool writepng(const std::string& path, const uint32_t* rgb, int32_t width, int32_t height);

struct wavwriter {
  std::FILE* file = nullptr;
  std::string path;
  int32_t rate = 0;
  uint64_t frames = 0;   // stereo frames written
  bool failed = false;
};

bool wavopen(wavwriter& wav, const std::string& path, int32_t rate);
bool wavwrite(wavwriter& wav, const int16_t* stereo, int32_t frames);
// Writes silence: frames stereo frames of zeros.
bool wavsilence(wavwriter& wav, uint64_t frames);
bool wavclose(wavwriter& wav);

// The 44-byte header of a 16-bit stereo WAV file holding `frames` frames at `rate`.
void wavheader(uint8_t out[44], int32_t rate, uint64_t frames);
