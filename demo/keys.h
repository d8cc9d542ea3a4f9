// keys: the demo's key test and its pseudo-random generator.
//
//   if (keypending()) break;            // a key press ends the scene; nothing reads the key
//   int jitter = nextrandom() % 20;     // 0..32767, the same sequence on every run
//
// keypending() stays true for the rest of the run once a key has been pressed (host/keyboard.h keeps
// it sticky); a loop that comes round without presenting waits one display refresh inside it.
// nextrandom() is the C library's classic linear congruential step on a 32-bit state that starts
// at 1: state = state * 1103515245 + 12345, result bits 16..30. resetrandom() puts the state back
// to 1 (the start of a run).
#pragma once
#include <cstdint>

bool keypending();
int32_t nextrandom();
void resetrandom();
