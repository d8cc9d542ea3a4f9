// sort: the depth sort of the render list, farthest face first.
//
// sortlist3d() orders faceorder[0 .. numfaces - 1] so that facedepth[faceorder[k]] does not
// increase with k. Only faceorder moves. The order of equal keys is that of the Hoare-partition
// quicksort around the middle key below (not stable); quicksort3d uses an explicit stack of fixed
// size and allocates nothing. With more than one worker thread (host/workers.h) a range of 4096
// faces or more is sorted on the workers, with the same result; called from inside a job, it
// stays on that thread.
#pragma once
#include <cstdint>

void sortlist3d();
void quicksort3d(int lo, int hi);

// True when the partitions and the small parts run sixteen keys at a time (AVX-512,
// engine/sortwide.h): set at start-up from the processor. Setting it false holds the sort to the
// plain path (the tests run both, for the same order); setting it true where there is no AVX-512
// is not allowed.
extern bool sortusewide;
