// exactpasses: the scene passes of the exact run, drawn with the scene script's integer passes on
// its 320 x 200 buffers, and the buffer each render set name stands for in that run.
#pragma once
#include <cstdint>

#include "demo/passrecord.h"

void exactpass(const scenepass& pass);
uint32_t* exactpicture(renderpicture which);
