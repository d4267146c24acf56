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

// Makes the host's join code of address (its first byte in the top bits), port and the secret
// drawn at start, says it in one line on standard error and keeps it for the window. Called when
// hosting starts, and again whenever a better address for the code is known.
void netplay_host_code(NetPlay* np, uint32_t address, uint16_t port);

// The same for a room at a meeting point, which the code then names in the address's place.
// Called when the meeting point gives the host its room.
void netplay_room_code(NetPlay* np, uint32_t room);

// The window's lines for what the network is doing now. Called at every network frame's top.
void tell_window(NetPlay* np, World& w);
