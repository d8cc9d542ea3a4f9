// capture: frame-exact recordings of the demo on the virtual clock: a video, or PNG frames and a WAV.
//
//   recordoptions o;  o.capture = "show.mp4";  o.to = 20;   // or o.frames = "dir"
//   int status = capturedemo(demooptions, o);              // 0 when everything was written
//
// Timeline. The recording has o.fps frames a second from virtual time 0 (the start of the run).
// Frame i begins at tick ceil(i x 1193180 / fps), the way refresh slot k begins at
// ceil(k x 1193180 / 70), and shows what the display shows at that moment: the picture of the last
// refresh slot begun by then (black before the first). At 70 frames a second frame i is refresh
// slot i; at other rates the slots are sampled (dropped or repeated). The sound is the music's mix
// of the frames' span, sample for sample: frames [i0, i1) carry the sound frames from the one at
// or after frame i0's first tick up to the one before frame i1's.
// Span: from --from (the first frame beginning at or after it) to --to, or to the end of the final
// picture's hold (--final-seconds after the final scene began), whichever comes first; then a
// key is pressed, the run's remaining transitions go by without frames and the files are finished.
// Output: with o.capture, an H.264 + AAC video of the display scaled by record/outscale.h
// (ffmpeg must be on the PATH: otherwise one line and status 1 before anything runs); with o.frames,
// DIR/frameNNNNNN.png at the display's own size, NNNNNN being the frame's number in the run (so a
// span starts at its own number), and DIR/audio.wav (16-bit stereo at the music's rate).
// Ctrl-C (or SIGTERM, or a key from elsewhere) ends the recording at the picture on the display
// then: the files are finished up to there and the status is 130. A scene whose end position its
// module never reaches (the module came round first, demo/script.h) ends it the same way, status 1.
// Files: every one is written whole or not at all (host/wholefile.h). The video is made under unique
// names next to the output and replaces it only when ffmpeg succeeded and the file is not empty;
// an earlier file there stays as it was after any failure. Refused before the show, one line and
// status 1: an output that is a folder, an existing output or a folder the user may not write; a
// frames folder that is a file, or that already holds frameNNNNNN.png or audio.wav files, unless
// o.overwrite, which removes those first (and nothing else).
// A progress line goes to standard error when it is a terminal; a last line says what was written.
// Returns 1 when a file cannot be written, ffmpeg fails, or the run ends early on a fatal error.
// With o.hashes, a line per frame written and one for the sound (record/framehash.h). The shares
// of a recording in parallel (record/parallel.h): o.partfirst / o.partlast give the frames exactly
// and the video is left without sound; o.soundonly (without capture or frames) writes the sound
// alone to that WAV, drawing no picture at all.
#pragma once
#include <cstdint>

#include "demo/options.h"
#include "record/recordoptions.h"

int32_t capturedemo(const demooptions& demo, const recordoptions& options);

// Before anything runs: a video needs ffmpeg and an existing folder for the file (else one line).
bool capturepossible(const recordoptions& options);
// The span's first frame, and its last as asked (INT64_MAX without --to): the run may end it sooner.
int64_t capturefirstframe(const recordoptions& options);
int64_t capturelastframe(const recordoptions& options);

// Frame i's first tick at fps frames a second.
uint64_t captureframestart(int64_t frame, int32_t fps);
// The first frame beginning at or after tick `when`.
int64_t captureframeat(uint64_t when, int32_t fps);
