// Lobby and countdown screen.
#include "game/lobby.h"

#include <SDL_gfxPrimitives.h>

void lobby_texts(const GameState&, SDL_Surface* playfield)
{
    // Opaque black is the playfield's colour key, so this wipes to transparent, both corners
    // included.
    boxColor(playfield, 0, 0, 252, 224, 0x000000FF);
}

void countdown_digit(const GameState&, SDL_Surface*) {}
