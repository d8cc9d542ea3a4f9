// fastforward: where the pictures of a fast-forward start again.
#include "demo/fastforward.h"

#include "demo/scenepass.h"
#include "host/host.h"

void fastforwardto(uint64_t moment, uint64_t margin) {
  hostskipbefore(moment > margin ? moment - margin : 0);
  droplog();
}
