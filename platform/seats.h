// The two seats' names, as the lobby, the pads' and the network's lines and the pause write them.
#pragma once

// By seat: 0 pim, 1 draxel.
static const char* const SEAT_NAMES[2] = {"pim", "draxel"};
