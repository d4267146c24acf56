// This machine's own address on its network, for the code a host shows.
#pragma once

#include <stdint.h>

// The first IPv4 address of an interface that is up and not the loopback one (its first byte in
// the top bits), else the loopback address; false when the machine has no IPv4 address at all.
// Called by network play when a host makes its join code.
bool net_local_address(uint32_t* address);
