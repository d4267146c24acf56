// Leaving the game: the handheld's launcher takes over the process; a desktop build just ends.
#pragma once

#if defined(__GNUC__)
#define KLAVIX_NORETURN __attribute__((noreturn))
#else
#define KLAVIX_NORETURN
#endif

// Shuts SDL down and hands the process to the launcher (handheld), which takes over whatever
// went wrong, or exits with the given status (desktop). Ends with status 1 if the launcher
// cannot be started. Never returns. Called by the frame loop on a quit event or the quit chord.
void launcher_handoff(int status) KLAVIX_NORETURN;
