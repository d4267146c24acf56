// Launcher hand-off.
#include "platform/launcher.h"

#include <SDL.h>
#include <cstdlib>
#include <unistd.h>

void launcher_handoff(int status)
{
    SDL_Quit();
#if KLAVIX_HANDHELD
    // The launcher expects to start in its own folder; if that fails it is started anyway.
    int changed = chdir(KLAVIX_LAUNCHER_DIR);
    (void)changed;
    (void)status;
    execl(KLAVIX_LAUNCHER_PATH, KLAVIX_LAUNCHER_NAME, static_cast<char*>(0));
    std::exit(1);
#else
    std::exit(status);
#endif
}
