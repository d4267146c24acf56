// A join code: what a joiner needs to reach a host (its address and port, or a room at a meeting
// point) and a short secret, written in symbols the game's font never draws alike, with a check
// symbol that catches a mistyped one before any packet is sent.
#pragma once

#include <stdint.h>

enum {
    JOIN_SECRET_BYTES = 5,      // 40 bits: the key exchange leaves an attacker one guess per attempt
    JOIN_DEFAULT_PORT = 27650,  // the game's own port, which a code leaves out
    JOIN_CODE_SYMBOLS = 20,     // the most symbols a code has, its check included
    JOIN_CODE_SIZE = 25         // the longest code with a '-' between groups of four symbols, and the end
};

enum JoinKind {
    JOIN_DIRECT,  // a host's public IPv4 address and port
    JOIN_ROOM     // a room at a meeting point
};

struct JoinCode {
    int32_t kind;       // JoinKind
    uint32_t address;   // JOIN_DIRECT: the host's IPv4 address, its first byte in the top bits
    uint16_t port;      // JOIN_DIRECT: the host's UDP port
    uint32_t room;      // JOIN_ROOM: the room's number at the meeting point
    unsigned char secret[JOIN_SECRET_BYTES];
};

enum JoinRead {
    JOIN_READ_OK,          // a code, read into the JoinCode
    JOIN_READ_NOT_A_CODE,  // not shaped as a code: a host's name or address
    JOIN_READ_MISTYPED     // shaped as a code, but its check, length or kind is wrong
};

// Writes the code in groups of four symbols joined by '-'. Called by the host for its line and
// its window, and by the tests.
void join_code_write(const JoinCode& code, char out[JOIN_CODE_SIZE]);

// Reads a code as a player may type it: capitals as small letters, o, i, s and t as 0, 1, 5 and
// 7, blanks and '-' left out. Text with a '.' or ':', with any other character, or with fewer
// than 12 symbols is no code. Called by the options for --join, and by the tests.
JoinRead join_code_read(const char* text, JoinCode* code);
