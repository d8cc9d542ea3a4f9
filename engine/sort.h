// sort: the depth sort of the render list, farthest face first.
//
// sortlist3d() orders faceorder[0 .. numfaces - 1] so that facedepth[faceorder[k]] does not
// increase with k. Only faceorder moves. The order of equal keys is that of the Hoare-partition
// quicksort around the middle key below (not stable); quicksort3d uses an explicit stack of fixed
// size and allocates nothing.
#pragma once
#include <cstdint>

void sortlist3d();
void quicksort3d(int lo, int hi);

// freelist3d call these; not counted as engine allocations; a refusal reports code 37).
