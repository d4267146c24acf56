// Leaving the game: the handheld's launcher takes over the process; a desktop build just ends.
#pragma once

// Shuts SDL down and hands the process to the launcher (handheld) or exits with status 0
// (desktop). Ends with status 1 if the launcher cannot be started. Never returns.
// Called by the frame loop on a quit event or the quit chord.
[[noreturn]] void launcher_handoff();
