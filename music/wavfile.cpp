// wavfile: the streaming writer and the header of 16-bit stereo WAV files.
#include "music/wavfile.h"

#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

namespace {

// The WAV header's sizes are 32-bit: the data chunk can hold this many bytes at most.
constexpr uint64_t wavmaxdata = 0xFFFFFFFFull - 44;

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

bool wavfail(wavwriter& wav, const char* what) {
  if (!wav.failed && wav.reporter) std::fprintf(stderr, "%s: cannot write %s (%s)\n", wav.reporter, wav.path.c_str(), what);
  wav.failed = true;
  return false;
}

}  // namespace

void wavheader(uint8_t out[44], int32_t rate, uint64_t frames) {
  const uint64_t bytes = frames * 4;
  const uint32_t data = uint32_t(bytes > wavmaxdata ? wavmaxdata : bytes);
  std::memcpy(out, "RIFF", 4);
  put32(out + 4, 36 + data);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  put32(out + 16, 16);                 // fmt chunk size
  put16(out + 20, 1);                  // PCM
  put16(out + 22, 2);                  // channels
  put32(out + 24, uint32_t(rate));
  put32(out + 28, uint32_t(rate) * 4); // bytes a second
  put16(out + 32, 4);                  // bytes a frame
  put16(out + 34, 16);                 // bits a sample
  std::memcpy(out + 36, "data", 4);
  put32(out + 40, data);
}

bool wavopen(wavwriter& wav, const std::string& path, int32_t rate, const char* reporter) {
  wav = {};
  wav.path = path;
  wav.reporter = reporter;
  wav.rate = rate;
  // Written under a temporary name renamed into place at the close: whole or as it was.
  if (!wholefileopen(wav.whole, path)) return wavfail(wav, std::strerror(errno));
  const int fd = dup(wav.whole.fd);
  wav.file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!wav.file) {
    const int err = errno;
    if (fd >= 0) close(fd);
    wholefileabort(wav.whole);
    return wavfail(wav, std::strerror(err));
  }
  uint8_t header[44];
  wavheader(header, rate, 0);
  if (std::fwrite(header, 1, 44, wav.file) != 44) return wavfail(wav, "short write");
  return true;
}

bool wavwrite(wavwriter& wav, const int16_t* stereo, int32_t frames) {
  if (wav.failed || !wav.file) return false;
  if (frames <= 0) return true;
  if ((wav.frames + uint64_t(frames)) * 4 > wavmaxdata) return wavfail(wav, "the sound is too long for a WAV file");
  // The file holds little-endian samples; so does every machine this builds for, checked here.
  static_assert(std::endian::native == std::endian::little);
  errno = 0;
  if (std::fwrite(stereo, 4, size_t(frames), wav.file) != size_t(frames)) {
    return wavfail(wav, errno != 0 ? std::strerror(errno) : "short write");
  }
  wav.frames += uint64_t(frames);
  return true;
}

bool wavsilence(wavwriter& wav, uint64_t frames) {
  static const std::array<int16_t, 2048> zeros{};
  while (frames > 0) {
    const int32_t n = int32_t(frames < 1024 ? frames : 1024);
    if (!wavwrite(wav, zeros.data(), n)) return false;
    frames -= uint64_t(n);
  }
  return true;
}

bool wavclose(wavwriter& wav) {
  if (!wav.file) return !wav.failed;
  bool ok = !wav.failed;
  if (ok) {
    uint8_t header[44];
    wavheader(header, wav.rate, wav.frames);
    ok = std::fseek(wav.file, 0, SEEK_SET) == 0 && std::fwrite(header, 1, 44, wav.file) == 44;
  }
  errno = 0;
  const bool closed = std::fclose(wav.file) == 0;
  const int err = errno;
  wav.file = nullptr;
  if (!closed) {
    wholefileabort(wav.whole);
    return wavfail(wav, err != 0 ? std::strerror(err) : "cannot finish the file");
  }
  if (!ok) {
    wholefileabort(wav.whole);
    if (!wav.failed) wavfail(wav, "cannot finish the file");
    return false;
  }
  if (!wholefileclose(wav.whole)) return wavfail(wav, std::strerror(errno));
  return true;
}
