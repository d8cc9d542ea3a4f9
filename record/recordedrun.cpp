// recordedrun: the shared set-up, run and tear-down of the capture and the bench.
#include "record/recordedrun.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "demo/entry.h"
#include "demo/rendermode.h"
#include "demo/script.h"
#include "pc/clock.h"
#include "host/host.h"
#include "host/hostaudio.h"
#include "host/machine.h"
#include "pc/pcexit.h"

namespace {

// The show's console lines pass through to standard output as they are; the last one is kept,
// since a fatal error's reason is the line the show printed before it ended.
std::string lastline, partline;

ssize_t teewrite(void*, const char* data, size_t size) {
  for (size_t i = 0; i < size; i++) {
    if (data[i] == '\n') {
      if (!partline.empty()) lastline = partline;
      partline.clear();
    } else if (partline.size() < 512) {
      partline += data[i];
    }
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(STDOUT_FILENO, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? ssize_t(done) : -1;
    done += size_t(n);
  }
  return ssize_t(size);
}

}  // namespace

const std::string& recordedrunreason() { return lastline; }

int32_t beginrecordedrun(const demooptions& demo, rendersetting& render) {
  render = {};
  if (const int32_t status = enterdatadir(demo); status != 0) return status;
  hostaudioallowdevice(false);
  pcclockinit(pcclockvirtual);
  pcreset();
  hostoptions host = demo.host;
  host.offscreen = true;
  render = renderhost(host, demo.render, host.slotrate);
  hostopen(host);
  return 0;
}

bool runrecordeddemo(const rendersetting& render, int32_t& status) {
  // No key comes in a recorded run but the recording's own: a scene that never ends ends it.
  keyexpected = false;
  setpcexithook(pcexitthrow);
  lastline.clear();
  partline.clear();
  std::fflush(stdout);
  std::FILE* const plain = stdout;
  cookie_io_functions_t tee{};
  tee.write = teewrite;
  std::FILE* teed = fopencookie(nullptr, "w", tee);
  if (teed) {
    setvbuf(teed, nullptr, _IOLBF, 0);
    stdout = teed;
  }
  bool finished = true;
  try {
    status = rundemo(render);
  } catch (const pcexitcall& call) {
    status = call.status;
    finished = false;
  }
  if (teed) {
    std::fflush(teed);
    stdout = plain;
    std::fclose(teed);
  }
  if (!partline.empty()) lastline = partline;
  if (lastline.empty()) lastline = "its reason is above";
  setpcexithook(nullptr);
  keyexpected = true;
  std::fflush(stdout);
  return finished;
}

void endrecordedrun() { hostclose(); }
