// renderpic: the render sets' files: a zstd frame of the header and the values, written in one
// stream and read in one stream straight into the caller's buffer.
#include "image/renderpic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The top byte is widened to unsigned before its shift, as 128 or more shifted by 24 would not fit
// an int. Bytes 80 07 00 00 give 0x780 = 1920.
int32_t get32(const uint8_t* at) {
  return static_cast<int32_t>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
}

void put32(uint8_t* at, int32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

bool problem(const char* path, const std::string& what, std::string* line) {
  const std::string text = std::string("nordlys: ") + path + ": " + what + "\n";
  if (line) *line = text;
  else std::fputs(text.c_str(), stderr);
  return false;
}

// A descriptor closed on every way out.
struct openfile {
  int fd = -1;
  ~openfile() {
    if (fd >= 0) close(fd);
  }
};

struct dstream {
  ZSTD_DCtx* ctx = ZSTD_createDCtx();
  ~dstream() { ZSTD_freeDCtx(ctx); }
};

struct cstream {
  ZSTD_CCtx* ctx = ZSTD_createCCtx();
  ~cstream() { ZSTD_freeCCtx(ctx); }
};

constexpr size_t chunkbytes = size_t(1) << 20;

// Decodes the file into dst (w x h values of bytesper bytes), or through a small window when dst is
// null. Nothing beyond dst's values is written.
bool decode(const char* path, void* dst, int32_t w, int32_t h, int32_t bytesper, std::string* line) {
  if (w <= 0 || h <= 0) return problem(path, "no size to read", line);
  openfile f;
  // Non-blocking, so that opening a FIFO does not wait for a writer; a plain file ignores it.
  f.fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (f.fd < 0) return problem(path, std::string("cannot open the file (") + std::strerror(errno) + ")", line);
  struct stat st {};
  if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return problem(path, "not a plain file", line);
  // One decoder per thread, kept: a set's reading opens hundreds of files, each on any thread.
  thread_local dstream d;
  if (!d.ctx) return problem(path, "no memory to decode it", line);
  ZSTD_DCtx_reset(d.ctx, ZSTD_reset_session_only);
  const size_t values = size_t(w) * size_t(h) * size_t(bytesper);
  // The buffers no larger than the file and the values ask: most files of a small set are a few
  // kilobytes.
  const size_t readbytes = std::clamp<size_t>(size_t(std::max<off_t>(st.st_size, 0)) + 1, 1, chunkbytes);
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[readbytes]);
  std::unique_ptr<uint8_t[]> window(dst ? nullptr : new (std::nothrow) uint8_t[std::min(values, chunkbytes)]);
  if (!chunk || (!dst && !window)) return problem(path, "no memory to decode it", line);
  uint8_t header[renderpicheaderbytes];
  uint8_t beyond = 0;
  // Stage 0 fills the header, 1 the values, 2 looks for anything after them.
  int stage = 0;
  size_t produced = 0;  // of the values
  ZSTD_outBuffer out{header, sizeof header, 0};
  bool first = true, ended = false;
  for (;;) {
    const ssize_t got = read(f.fd, chunk.get(), readbytes);
    if (got < 0) {
      if (errno == EINTR) continue;
      return problem(path, std::string("cannot be read (") + std::strerror(errno) + ")", line);
    }
    if (got == 0) break;
    if (ended) return problem(path, "longer than its frame", line);
    if (first) {
      // A frame starts with its magic number and a descriptor byte whose bit 2 is the checksum's.
      if (got < 5 || uint32_t(get32(chunk.get())) != ZSTD_MAGICNUMBER) return problem(path, "not a render picture", line);
      if (!(chunk[4] & 4)) return problem(path, "has no checksum", line);
      first = false;
    }
    ZSTD_inBuffer in{chunk.get(), size_t(got), 0};
    for (;;) {
      const size_t left = ZSTD_decompressStream(d.ctx, &out, &in);
      if (ZSTD_isError(left)) return problem(path, std::string("damaged (") + ZSTD_getErrorName(left) + ")", line);
      // A full output may leave decoded bytes inside the decoder: it is called again after the
      // next stage's output is in place, even with no input left.
      const bool full = out.pos == out.size;
      if (full) {
        if (stage == 0) {
          if (std::memcmp(header, renderpicmagic, 4) != 0) return problem(path, "not a render picture", line);
          if (get32(header + 4) != w || get32(header + 8) != h) return problem(path, "of another size", line);
          if (get32(header + 12) != bytesper)
            return problem(path, bytesper == 4 ? "holds phases, not pixels" : "holds pixels, not phases", line);
          stage = 1;
          out = dst ? ZSTD_outBuffer{dst, values, 0} : ZSTD_outBuffer{window.get(), std::min(values, chunkbytes), 0};
        } else if (stage == 1) {
          produced += out.pos;
          if (produced == values) {
            stage = 2;
            out = {&beyond, 1, 0};
          } else {
            out = {window.get(), std::min(values - produced, chunkbytes), 0};
          }
        } else {
          return problem(path, "longer than its header says", line);
        }
      }
      if (left == 0) {
        // The frame is whole and its checksum right; nothing may follow it.
        if (stage != 2) return problem(path, "cut short", line);
        if (in.pos < in.size) return problem(path, "longer than its frame", line);
        ended = true;
        break;
      }
      if (in.pos == in.size && !full) break;
    }
  }
  if (first) return problem(path, "empty", line);
  if (!ended) return problem(path, "cut short", line);
  return true;
}

}  // namespace

bool readrenderpic(const char* path, uint32_t* pixels, int32_t w, int32_t h, std::string* problemline) {
  return decode(path, pixels, w, h, 4, problemline);
}

bool readrendermap(const char* path, uint16_t* phases, int32_t w, int32_t h, std::string* problemline) {
  return decode(path, phases, w, h, 2, problemline);
}

bool checkrenderfile(const char* path, int32_t w, int32_t h, int32_t bytesper, std::string* problemline) {
  return decode(path, nullptr, w, h, bytesper, problemline);
}

bool writerenderfile(const char* path, const void* values, int32_t w, int32_t h, int32_t bytesper, int32_t threads,
                     std::string& why) {
  why.clear();
  uint8_t header[renderpicheaderbytes];
  std::memcpy(header, renderpicmagic, 4);
  put32(header + 4, w);
  put32(header + 8, h);
  put32(header + 12, bytesper);
  const size_t bytes = size_t(w) * size_t(h) * size_t(bytesper);
  cstream c;
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[chunkbytes]);
  if (!c.ctx || !chunk) {
    why = "no memory to compress it";
    return false;
  }
  ZSTD_CCtx_setParameter(c.ctx, ZSTD_c_compressionLevel, renderpiclevel);
  ZSTD_CCtx_setParameter(c.ctx, ZSTD_c_checksumFlag, 1);
  // Threads only where the library was built with them; otherwise it compresses on this one.
  if (threads > 1) ZSTD_CCtx_setParameter(c.ctx, ZSTD_c_nbWorkers, threads);
  ZSTD_CCtx_setPledgedSrcSize(c.ctx, sizeof header + bytes);
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = true;
  int saved = 0;
  const struct {
    const void* at;
    size_t size;
    ZSTD_EndDirective end;
  } parts[2] = {{header, sizeof header, ZSTD_e_continue}, {values, bytes, ZSTD_e_end}};
  for (const auto& part : parts) {
    ZSTD_inBuffer in{part.at, part.size, 0};
    for (bool done = false; ok && !done;) {
      ZSTD_outBuffer out{chunk.get(), chunkbytes, 0};
      const size_t left = ZSTD_compressStream2(c.ctx, &out, &in, part.end);
      if (ZSTD_isError(left)) {
        why = ZSTD_getErrorName(left);
        ok = false;
        break;
      }
      if (out.pos && std::fwrite(chunk.get(), 1, out.pos, f) != out.pos) {
        saved = errno;
        ok = false;
        break;
      }
      done = part.end == ZSTD_e_end ? left == 0 : in.pos == in.size;
    }
  }
  if (std::fclose(f) != 0 && ok) {
    saved = errno;
    ok = false;
  }
  if (!ok) {
    // The reason is kept before the clean-up can change errno.
    if (why.empty()) why = std::strerror(saved ? saved : EIO);
    std::remove(path);
  }
  return ok;
}
