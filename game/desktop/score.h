// The desktop's running score: the matches each player has won, in the lobby.
#pragma once

#include <SDL.h>
#include <stdint.h>

// Draws the running score on the lobby, each player's line facing them. Called by the frame's
// lobby step on a desktop, after the lobby texts.
void lobby_score(const int32_t wins[2], SDL_Surface* playfield);
