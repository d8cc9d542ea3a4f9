// progress: the names of the ten scenes and the one-line progress report of a recording.
//
//   progressline line;
//   progressbegin(line, stderr);              // shown only when the stream is a terminal
//   progressupdate(line, state);              // at most five times a second of real time
//   progressend(line);                        // clears the line
//
// The line reads "scene 3 flow | frame 4521 | 3.2x real time | 1:12 left". Time left is the virtual
// time still to run divided by the speed so far; the time still to run is exact once the end is
// known (a --to, or the final picture's hold begun) and otherwise estimated from the music: the
// designed run plays sceneend[5] order positions of the first module and sceneend[9] of the
// second, each taking about as long as the ones played so far.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>

// "smeared picture", "ball objects", ... for scenes 1 .. 10; "start-up" for 0 and "end" for 11.
const char* scenename(int32_t scene);

struct progressstate {
  int32_t scene = 0;          // demoscene
  uint16_t pos = 0, row = 0;  // the music's position (musicpos, musicrow)
  uint64_t frames = 0;        // frames written so far
  double virtualseconds = 0;  // of the run, so far
  double endseconds = -1;     // the run's end in virtual seconds when known, else < 0
  double finalseconds = 10;   // the final picture's hold
};

// Virtual seconds still to run: exact with an end, else the estimate from the music (< 0 when
// there is nothing to go on yet).
double virtualleft(const progressstate& state);

// The text of the line for a state and the real seconds spent so far.
void progresstext(char* out, size_t size, const progressstate& state, double realseconds);

struct progressline {
  std::FILE* stream = nullptr;  // nullptr: nothing shown
  std::chrono::steady_clock::time_point start, last;
  bool shown = false;
};

void progressbegin(progressline& line, std::FILE* stream);
void progressupdate(progressline& line, const progressstate& state);
void progressend(progressline& line);
