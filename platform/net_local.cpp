// This machine's own address, from the system's list of its interfaces.
#include "platform/net_local.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

bool net_local_address(uint32_t* address)
{
    ifaddrs* all = 0;
    if (getifaddrs(&all) != 0)
        return false;
    bool loopback = false, found = false;
    for (const ifaddrs* i = all; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        if (i->ifa_flags & IFF_LOOPBACK) {
            loopback = true;
            continue;
        }
        sockaddr_in in;
        // Copied, not cast: the list's storage need not be aligned for a sockaddr_in.
        const unsigned char* from = reinterpret_cast<const unsigned char*>(i->ifa_addr);
        unsigned char* to = reinterpret_cast<unsigned char*>(&in);
        for (unsigned k = 0; k < sizeof in; ++k)
            to[k] = from[k];
        *address = ntohl(in.sin_addr.s_addr);
        found = true;
    }
    freeifaddrs(all);
    if (!found && loopback)
        *address = INADDR_LOOPBACK;
    return found || loopback;
}
