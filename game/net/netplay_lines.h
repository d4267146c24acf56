// The window's lines of network play: what the network is doing, turned toward this machine's
// player, kept as data that the labels of the window read.
#pragma once

#include "game/net/netplay_state.h"

#include <stddef.h>

// A name or address as the window's font writes it: letters and digits, a blank for the rest.
// Called for the joined host's address.
void window_text(const char* in, char* out, size_t capacity);

// A line on standard error, and what the window shows of it. Called where the network match
// ends or cannot begin.
void tell(NetPlay* np, const char* line, const char* shown, const char* second, const char* third);

// The window's lines for what the network is doing now. Called at every network frame's top.
void tell_window(NetPlay* np, World& w);
