// The default background picture: a dark blue night sky with faint clouds and sparse dim stars.
#pragma once

#include "tools/png_encode.h"

// Larger than the 252x224 window both ways, so that the window drifts over it; at 20 pixels per
// second a trip there and back takes about 15 s across and 10 s down.
constexpr int BACKGROUND_W = 400;
constexpr int BACKGROUND_H = 320;

// No pixel is brighter than this (luma, 0-255): well under the trails and the white texts
// that are drawn over the picture, so that a one-pixel trail always stands out.
constexpr int BACKGROUND_MAX_LUMA = 70;

// Paints the picture; the same every time. Called by make_background.
RgbPicture night_sky();
