// parallel: a video recorded in several processes side by side, joined into one file.
//
//   recordoptions o;  o.capture = "/abs/show.mp4";  o.jobs = 16;   // o.program: the nordlys binary
//   int status = paralleldemo(demooptions, o);                     // as capturedemo, in 1/16 the time
//
// The virtual clock makes every span of the show reproducible, so the recording's frames
// [first, last) are cut into spans of whole frames (queuespans: waves of jobs spans, each wave
// half of what is left), and each span is recorded by a process of its own (o.program with --part
// FIRST:LAST, drawing with the machine's threads / jobs, or demo.threads when given, its encoder
// with the machine's threads / jobs): it fast-forwards to its first frame without drawing
// (demo/fastforward.h) and encodes its frames alone, with the one-process encoder settings
// (record/encode.h), into an H.264 part that starts with a key frame. At most jobs of these run at
// once; as one ends the next span in order starts. The spans differ widely in how hard they are
// to encode (static 2D scenes are quick, the noisy and 3D ones slow), so the long spans of the
// first waves start first and the short ones of the last wave fill the cores as they come free.
// A part that ends short met the show's end: the spans after it are not started. One more process takes the
// sound alone (--sound-only): it draws nothing and writes the WAV of exactly the span that a
// one-process recording would have, and learns where the show ends it. Without --to that end is
// known only from this run, so the sound comes first and the parts after it; with --to the sound
// and the first parts start together. Then ffmpeg's concat demuxer joins
// the parts without re-encoding and adds the sound, encoded once to AAC, into the output file.
// The result has the frames, the sound, the frame count and the length of the one-process
// recording (record/capture.h); --hashes gives the same file as there.
// Every process is started without a shell in a process group of its own; their console lines go
// to this process, which shows one progress line for all of them (on a terminal). Ctrl-C (or
// SIGTERM) stops them all; what they had recorded from the start on, without a gap, is joined and
// the status is 130. A failed process fails the recording (status 1) and removes its parts.
// The parts, the sound and the list live next to the output as OUTPUT.PID.* while they are made.
// Limits: at most 256 jobs and 4 waves of spans; a span shorter than the jobs gives one job per
// frame.
#pragma once
#include <cstdint>

#include "demo/options.h"
#include "record/recordoptions.h"

int32_t paralleldemo(const demooptions& demo, const recordoptions& options);
