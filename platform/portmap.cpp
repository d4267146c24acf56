// The router's forwarding of the hosted port: UPnP IGD first, NAT-PMP where no IGD answers,
// asked on a thread of its own and held with a short lease, so that a game killed without
// giving it back leaves nothing open for long.
#include "platform/portmap.h"

#include "platform/say.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <natpmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

namespace {

const int DISCOVER_MS = 1000;  // how long the UPnP search waits for routers' answers
// Neither protocol answered within this since the asking began: the host stays on its own network.
const uint32_t ANSWER_MS = 2000;
const uint32_t NATPMP_ANSWER_MS = 1000;  // a renewal's or removal's wait for the NAT-PMP router
// The lease asked for, and how often it is renewed: a game that cannot give the mapping back
// leaves it open two minutes at most.
const uint32_t LEASE_S = 120;
const uint32_t RENEW_S = 60;
const char* const DESCRIPTION = "klavix";

uint32_t now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec) * 1000u + static_cast<uint32_t>(t.tv_nsec / 1000000);
}

bool stopping(PortMap* m)
{
    pthread_mutex_lock(&m->lock);
    const bool s = m->stopping;
    pthread_mutex_unlock(&m->lock);
    return s;
}

// Sleeps the seconds, or less when the game stops hosting meanwhile; true when it did.
bool sleep_unless_stopped(PortMap* m, uint32_t seconds)
{
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += seconds;
    pthread_mutex_lock(&m->lock);
    while (!m->stopping && pthread_cond_timedwait(&m->wake, &m->lock, &until) == 0) {
    }
    const bool s = m->stopping;
    pthread_mutex_unlock(&m->lock);
    return s;
}

bool parse_address(const char* text, uint32_t* address)
{
    in_addr a;
    if (inet_pton(AF_INET, text, &a) != 1)
        return false;
    *address = ntohl(a.s_addr);
    return true;
}

// The router found by UPnP's search of the local network, its control address and this
// machine's address as the router sees it.
struct Igd {
    UPNPUrls urls;
    IGDdatas data;
    char lan[64];
    char port[8];
};

// Searches the local network for a connected router that maps ports.
bool igd_find(Igd* g)
{
    int error = 0;
    // The router's own device type alone: the library waits the whole delay for each type it
    // searches, and every IGD answers a search for the first version of its type.
    UPNPDev* devices = upnpDiscoverDevice("urn:schemas-upnp-org:device:InternetGatewayDevice:1", DISCOVER_MS, 0, 0,
                                          UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (!devices)
        return false;
#if MINIUPNPC_API_VERSION >= 18
    // From 2.2.8 on, 2 is a connected router whose outside address is not the internet's: its
    // address is judged below, as an older library's is.
    char wan[64];
    const int found = UPNP_GetValidIGD(devices, &g->urls, &g->data, g->lan, sizeof g->lan, wan, sizeof wan);
    const bool usable = found == 1 || found == 2;
#else
    const int found = UPNP_GetValidIGD(devices, &g->urls, &g->data, g->lan, sizeof g->lan);
    const bool usable = found == 1;
#endif
    freeUPNPDevlist(devices);
    if (!usable)
        FreeUPNPUrls(&g->urls);
    return usable;
}

bool igd_outside(Igd* g, uint32_t* address)
{
    char text[40];
    text[0] = '\0';
    return UPNP_GetExternalIPAddress(g->urls.controlURL, g->data.first.servicetype, text) == UPNPCOMMAND_SUCCESS &&
           parse_address(text, address);
}

// Asks for the port or renews its lease.
bool igd_map(Igd* g)
{
    char lease[12];
    snprintf(lease, sizeof lease, "%u", static_cast<unsigned>(LEASE_S));
    return UPNP_AddPortMapping(g->urls.controlURL, g->data.first.servicetype, g->port, g->port, g->lan, DESCRIPTION,
                               "UDP", 0, lease) == UPNPCOMMAND_SUCCESS;
}

void igd_unmap(Igd* g)
{
    UPNP_DeletePortMapping(g->urls.controlURL, g->data.first.servicetype, g->port, "UDP", 0);
}

// Waits for the NAT-PMP router's answer to the request sent, asking again as the library
// times it, until the deadline or, where m is given, until the game stops hosting.
bool natpmp_answer(PortMap* m, natpmp_t* p, natpmpresp_t* r, uint32_t deadline)
{
    for (;;) {
        const int32_t left = static_cast<int32_t>(deadline - now_ms());
        if (left <= 0 || (m && stopping(m)))
            return false;
        timeval wait;
        if (getnatpmprequesttimeout(p, &wait) < 0)
            return false;
        if (wait.tv_sec * 1000 + wait.tv_usec / 1000 > left) {
            wait.tv_sec = left / 1000;
            wait.tv_usec = (left % 1000) * 1000;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(p->s, &readable);
        select(p->s + 1, &readable, 0, 0, &wait);
        const int e = readnatpmpresponseorretry(p, r);
        if (e != NATPMP_TRYAGAIN)
            return e >= 0;
    }
}

bool natpmp_outside(PortMap* m, natpmp_t* p, uint32_t deadline, uint32_t* address)
{
    natpmpresp_t r;
    if (sendpublicaddressrequest(p) < 0 || !natpmp_answer(m, p, &r, deadline) ||
        r.type != NATPMP_RESPTYPE_PUBLICADDRESS)
        return false;
    *address = ntohl(r.pnu.publicaddress.addr.s_addr);
    return true;
}

// Asks for the port, renews its lease, or with no lease gives it back; the router may forward
// another outside port than the one asked for.
bool natpmp_map(PortMap* m, natpmp_t* p, uint16_t port, uint16_t wanted, uint32_t lease, uint32_t deadline,
                uint16_t* outside)
{
    natpmpresp_t r;
    if (sendnewportmappingrequest(p, NATPMP_PROTOCOL_UDP, port, wanted, lease) < 0 ||
        !natpmp_answer(m, p, &r, deadline) || r.type != NATPMP_RESPTYPE_UDPPORTMAPPING)
        return false;
    *outside = r.pnu.newportmapping.mappedpublicport;
    return true;
}

void publish(PortMap* m, int32_t how, uint32_t address, uint16_t port)
{
    pthread_mutex_lock(&m->lock);
    m->how = how;
    m->address = address;
    m->port = port;
    pthread_mutex_unlock(&m->lock);
}

void* asking(void* arg)
{
    PortMap* m = static_cast<PortMap*>(arg);
    const uint32_t began = now_ms();
    const uint16_t port = m->local_port;
    int32_t how = PORTMAP_NONE;
    uint32_t address = 0;
    uint16_t outside = 0;

    Igd igd;
    memset(&igd, 0, sizeof igd);
    snprintf(igd.port, sizeof igd.port, "%u", static_cast<unsigned>(port));
    const bool upnp = igd_find(&igd);
    if (upnp && !stopping(m) && igd_outside(&igd, &address)) {
        // A carrier's NAT behind the router: nothing from the internet reaches the router's
        // outside address, so nothing is asked of it.
        if (portmap_carrier_address(address))
            how = PORTMAP_CARRIER;
        else if (igd_map(&igd)) {
            how = PORTMAP_UPNP;
            outside = port;
        }
    }
    // NAT-PMP goes to the default gateway only: the router this machine's packets leave by.
    natpmp_t pmp;
    memset(&pmp, 0, sizeof pmp);
    const bool natpmp = how == PORTMAP_NONE && !stopping(m) && initnatpmp(&pmp, 0, 0) == 0;
    // Whatever UPnP's search took, NAT-PMP gets a moment of its own.
    const uint32_t deadline = static_cast<int32_t>(began + ANSWER_MS - now_ms()) > 500 ? began + ANSWER_MS : now_ms() + 500;
    if (natpmp && natpmp_outside(m, &pmp, deadline, &address)) {
        if (portmap_carrier_address(address))
            how = PORTMAP_CARRIER;
        else if (natpmp_map(m, &pmp, port, port, LEASE_S, deadline, &outside))
            how = PORTMAP_NATPMP;
    }
    publish(m, how, address, outside);

    while ((how == PORTMAP_UPNP || how == PORTMAP_NATPMP) && !sleep_unless_stopped(m, RENEW_S)) {
        // A renewal that fails leaves the lease under way; the next one tries again.
        if (how == PORTMAP_UPNP)
            igd_map(&igd);
        else if (natpmp_map(m, &pmp, port, outside, LEASE_S, now_ms() + NATPMP_ANSWER_MS, &outside))
            publish(m, how, address, outside);
    }
    if (how == PORTMAP_UPNP)
        igd_unmap(&igd);
    if (how == PORTMAP_NATPMP) {
        uint16_t ignored = 0;
        // Asked after the game stopped hosting, so its wait is the deadline's alone.
        natpmp_map(0, &pmp, port, 0, 0, now_ms() + NATPMP_ANSWER_MS, &ignored);
    }
    if (upnp)
        FreeUPNPUrls(&igd.urls);
    if (natpmp)
        closenatpmp(&pmp);
    // A mapping given back is no more; an answer that there was none stays for the line.
    if (how == PORTMAP_UPNP || how == PORTMAP_NATPMP)
        publish(m, PORTMAP_OFF, 0, 0);
    return 0;
}

}  // namespace

bool portmap_carrier_address(uint32_t address)
{
    return (address & 0xffc00000u) == 0x64400000u;
}

void portmap_start(PortMap* m, uint16_t port)
{
    const char* off = getenv("KLAVIX_NO_PORT_MAPPING");
    if (m->running || (off && *off))
        return;
    m->local_port = port;
    m->stopping = false;
    m->told = false;
    m->how = PORTMAP_ASKING;
    // The game's signals (a closed window, Ctrl+C) stay the main thread's.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    m->running = pthread_create(&m->thread, 0, asking, m) == 0;
    pthread_sigmask(SIG_SETMASK, &before, 0);
    if (!m->running) {
        m->how = PORTMAP_NONE;
        say("cannot ask the router for a port mapping; hosting on the local network only");
        m->told = true;
    }
}

void portmap_tell(PortMap* m)
{
    if (m->told || !m->running)
        return;
    pthread_mutex_lock(&m->lock);
    const int32_t how = m->how;
    const uint32_t address = m->address;
    const uint16_t port = m->port;
    pthread_mutex_unlock(&m->lock);
    if (how == PORTMAP_ASKING || how == PORTMAP_OFF)
        return;
    m->told = true;
    char text[INET_ADDRSTRLEN];
    in_addr a;
    a.s_addr = htonl(address);
    if (!inet_ntop(AF_INET, &a, text, sizeof text))
        text[0] = '\0';
    if (how == PORTMAP_UPNP || how == PORTMAP_NATPMP)
        say("the router forwards %s:%u to UDP port %u here (%s)", text, static_cast<unsigned>(port),
            static_cast<unsigned>(m->local_port), how == PORTMAP_UPNP ? "UPnP" : "NAT-PMP");
    else if (how == PORTMAP_CARRIER)
        say("the router's outside address %s is behind the carrier's own NAT, so no port mapping helps; "
            "hosting on the local network only", text);
    else
        say("no router answered for a port mapping; hosting on the local network only");
}

bool portmap_public(PortMap* m, uint32_t* address, uint16_t* port)
{
    if (!m->running)
        return false;
    pthread_mutex_lock(&m->lock);
    const bool mapped = m->how == PORTMAP_UPNP || m->how == PORTMAP_NATPMP;
    if (mapped) {
        *address = m->address;
        *port = m->port;
    }
    pthread_mutex_unlock(&m->lock);
    return mapped;
}

void portmap_stop(PortMap* m)
{
    if (!m->running)
        return;
    pthread_mutex_lock(&m->lock);
    m->stopping = true;
    pthread_cond_signal(&m->wake);
    pthread_mutex_unlock(&m->lock);
    pthread_join(m->thread, 0);
    m->running = false;
    m->how = PORTMAP_OFF;
}
