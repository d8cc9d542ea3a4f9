// recordedrun: the shared set-up, run and tear-down of the capture and the bench.
#include "record/recordedrun.h"

#include <cstdio>
#include <string>

#include "demo/entry.h"
#include "demo/rendermode.h"
#include "demo/script.h"
#include "pc/clock.h"
#include "host/host.h"
#include "host/hostaudio.h"
#include "host/machine.h"
#include "pc/console.h"
#include "pc/pcexit.h"

namespace {
std::string reason;
}  // namespace

const std::string& recordedrunreason() { return reason; }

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
  pcteestdout(true);
  bool finished = true;
  try {
    status = rundemo(render);
  } catch (const pcexitcall& call) {
    status = call.status;
    finished = false;
  }
  reason = pclastline();
  pcteestdout(false);
  if (reason.empty()) reason = "its reason is above";
  setpcexithook(nullptr);
  keyexpected = true;
  std::fflush(stdout);
  return finished;
}

void endrecordedrun() { hostclose(); }
