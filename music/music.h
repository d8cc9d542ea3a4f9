// music: the demo's music adapter in one include: the player (operations, position and error cells,
// timer service, capture) and the frame clock.
#pragma once
#include "music/frameclock.h"
#include "music/player.h"
