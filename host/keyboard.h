// keyboard: the sticky, non-consuming key test the demo's keypending stands on.
//
// pckeypending() becomes true at the first key press that is not a window key (F11, Alt+Enter and
// the Alt keys alone) or when the window is closed, and stays true for the rest of the run: nothing
// consumes it. It pumps the window's events. When it is called a second time without a hostpresent
// in between, the frame loop has come round without presenting: it first waits one refresh slot
// (hostidleslot), so such a loop neither spins a core nor lets virtual time stand still.
// Offscreen after a failed window open, a line typed on a terminal standard input counts as a key.
#pragma once

bool pckeypending();
void pckeypress();   // a key press from a program (tests, capture)
void pckeyreset();   // forgets the press (tests; pcreset calls it)
