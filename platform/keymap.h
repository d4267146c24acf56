// The desktop's keys of one's own: ready-made key sets, the settings file's key lines, and the
// names the lobby shows for keys.
#pragma once

#include "platform/keyboard.h"
#include "platform/settings.h"

#include <stddef.h>

// The ready-made sets --keys=PRESET names, for the usage line: "default, laptop, azerty".
extern const char* const KEY_PRESET_NAMES;

// Sets *map to the named ready-made set; false, leaving *map alone, for a name it does not know.
// Called by the main routine before anything is opened.
bool keymap_preset(KeyMap* map, const char* name);

// The key whose SDL name (SDL_GetKeyName, any case) is name; SDLK_UNKNOWN when none is.
// SDL knows its key names once its video is up. Called by keymap_from_settings.
SDLKey key_by_name(const char* name);

// Gives the controls the keys the settings file names, line by line. An unknown key name, a key
// that switches the screen, or a key that another control keeps is one line naming the file
// and the line; that line is ignored and its control keeps the key it had. With ignore_keys
// (a ready-made set asked for on the command line) the key lines are taken unread.
// Called by start-up once SDL's video is up.
void keymap_from_settings(KeyMap* map, Settings* s, bool ignore_keys);

// The key as the lobby names it: lower-case letters, digits and blanks only, at most
// KEY_LABEL_MAX characters, so that it fits before the choice it stands for.
// Called by start-up for each player's two choices.
enum { KEY_LABEL_MAX = 8 };
void key_label(SDLKey key, char* out, size_t size);
