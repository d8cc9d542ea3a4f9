// machine: the emulated PC as a whole.
//
// pcreset puts it back to its power-on state: memory zeroed (tick count from midnight), no DOS
// blocks, no mappings, VBE defaults, DAC black, text mode, no key pressed, present count 0.
// The clock is not touched (pcclockinit restarts it) and an open window stays open.
//
// A program on the emulated PC starts and ends it in this order:
//   pcclockinit(pcclockreal or pcclockvirtual); pcreset(); hostopen(options);
//   ... initvideo("vmode.cfg"), frames with showframe and pckeypending, closevideo() ...
//   hostclose();
#pragma once

void pcreset();
