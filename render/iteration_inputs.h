// Which parts of a design the iterated texture depends on. A frame whose design matches the last
// iteration's in these can show the texture it left instead of iterating again: flying, turning and the
// tone curve then cost one final output.
#pragma once
#include "ifs/design.h"

// Whether two designs would iterate to the same texture: every field of every map and of the final map,
// and every setting that the table marks as an input of the iteration (the levels and iterations, the
// passes, the seed, the texture frame, and bias, exposure and colour, which tint the maps), and with the
// field's colour the palette, which the pass that plots the picture tints it with. The tone curve and
// the camera do not count.
bool sameIteration(const design& a, const design& b);
