// Button device on a character device read without blocking.
#include "platform/buttons.h"

#include <fcntl.h>
#include <unistd.h>

bool buttons_open(ButtonDevice* dev)
{
    dev->fd = open(KLAVIX_BUTTON_DEVICE, O_RDWR | O_NONBLOCK);
#if KLAVIX_HANDHELD
    return dev->fd >= 0;
#else
    return true;
#endif
}

void buttons_read(const ButtonDevice* dev, uint32_t* word)
{
    *word = 0;
    if (dev->fd < 0)
        return;
    // A failed or short read leaves the rest of the word 0: that frame simply has fewer buttons.
    ssize_t got = read(dev->fd, word, sizeof *word);
    (void)got;
}
