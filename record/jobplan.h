// jobplan: how a recording is shared out among processes: the job count and the spans of frames
// each job records (record/parallel.h runs them; record/capture.h sizes a share's threads by them).
#pragma once
#include <cstdint>

constexpr int32_t maxrecordjobs = 256;
// A recording is cut into at most this many waves of spans (see queuespans).
constexpr int32_t maxqueuewaves = 4;
constexpr int32_t maxrecordspans = maxrecordjobs * maxqueuewaves;
// The number of jobs for --jobs N: N, or the machine's cores for 0; held to 1 .. maxrecordjobs.
int32_t recordjobs(int32_t asked);

// Splits frames [first, last) into at most jobs spans of whole frames: span k is
// [first + n k / jobs, first + n (k + 1) / jobs). Returns the number of spans (0 for none).
int32_t splitspans(int64_t first, int64_t last, int32_t jobs, int64_t* bounds);

// The spans of a recording in parallel, at most jobs at a time, handed out in order as processes
// end: the frames [first, last) cut into waves of jobs spans each, every wave half of what is
// left and the last the rest (1/2, 1/4, 1/8, 1/8 of the frames for four waves), with as many
// waves (1 .. maxqueuewaves) as keep the last wave's spans at least minframes long. The spans
// differ in how hard they are to encode; the short ones at the end fill the cores that the long
// ones leave free, so that no core idles while one long span ends. bounds holds
// maxrecordspans + 1 entries; returns the number of spans (0 for none).
int32_t queuespans(int64_t first, int64_t last, int32_t jobs, int64_t minframes, int64_t* bounds);
