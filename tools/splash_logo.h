// The title logo of the splash: KLAVIX in thick rounded strokes, the first letters glowing
// yellow, the last ones chrome with a red outline.
#pragma once

#include "tools/splash_shade.h"

// The colour at (x, y) once the logo is laid over under. Called by the splash painter per sample.
Colour logo_over(double x, double y, Colour under);
