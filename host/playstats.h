// playstats: what a show played on the real clock measures about itself, printed at its end by
// the --stats option: the sound device's path (host/hostaudio.h) and the pacing of the presents.
//
//   playstatsreset();                 // at the start of the run
//   playstatspresent(pcclocknow());   // the host, at every present on the real clock
//   printplaystats(stderr);           // one "name value" line each
//
// Frame intervals are the times between successive presents, kept in a histogram of 10 us steps
// up to 1 s (longer ones count at 1 s), so nothing is allocated while the show runs. A present is
// late when it comes after the end of the 1/70 s refresh slot after the last present's slot.
#pragma once
#include <cstdint>
#include <cstdio>

void playstatsreset();
void playstatspresent(uint64_t now);

struct presentstats {
  uint64_t presents = 0;
  uint64_t late = 0;
  double medianms = 0.0;  // of the intervals
  double p99ms = 0.0;
};
presentstats playstatspresents();

void printplaystats(std::FILE* out);
