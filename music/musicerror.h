// musicerror: the codes the music player leaves in musicerror (music/player.h), which the module
// check (music/xmcheck.h) gives for a file it cannot play.
#pragma once
#include <cstdint>

enum musicerrorcode : int32_t {
  musicnoerror = 0,
  musicnofile = 1,             // the file cannot be opened
  musicnotxm = 2,              // no "Extended Module: " signature
  musicoldversion = 3,         // version word (offset 58) below 0x0104
  musicbadheader = 4,          // header cut short or malformed
  musicbadpatterns = 5,        // patterns cannot be read
  musicbadinstruments = 6,     // instruments cannot be read
  musicbadsamples = 7,         // sample data cannot be read
  musicnostore = 8,            // the module cannot be stored (no free handle, the player refuses it)
  musictoomanychannels = 9,    // playmodule: more than 64 channels
  musicnooutput = 10,          // playmodule: no output selected, or it cannot start
  musicnomodule = 11,          // playmodule: no module (a null or freed handle)
  musicbadamplify = 12,        // setamplify outside 0..500
};
