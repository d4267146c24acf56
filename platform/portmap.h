// The home router's forwarding of the hosted UDP port (UPnP IGD or NAT-PMP), asked for, held
// and given back on a thread of its own, so that the frames never wait for the router.
#pragma once

#include <pthread.h>
#include <stdint.h>

enum PortMapHow {
    PORTMAP_OFF,      // never asked, or given back
    PORTMAP_ASKING,   // the router has not answered yet
    PORTMAP_NONE,     // no router answered: the host is reachable on its own network only
    PORTMAP_UPNP,     // the router forwards the port, asked by UPnP IGD
    PORTMAP_NATPMP,   // the router forwards the port, asked by NAT-PMP
    PORTMAP_CARRIER   // the router's own outside address is behind a carrier's NAT: no use, given back
};

// What the asking thread found; everything but the thread's own handles is read and written
// under lock, which is never held while the router is asked.
struct PortMap {
    pthread_t thread;
    pthread_mutex_t lock;
    pthread_cond_t wake;   // tells a sleeping thread to give the mapping back now
    bool running;          // the thread was started and is not yet joined
    bool stopping;         // the game has stopped hosting
    int32_t how;           // PortMapHow
    uint32_t address;      // the router's outside IPv4 address, most significant byte first
    uint16_t port;         // the outside port forwarded to local_port
    uint16_t local_port;   // the hosted port
    bool told;             // the line on what the router did was said

    PortMap() : thread(), running(false), stopping(false), how(PORTMAP_OFF), address(0), port(0), local_port(0), told(false)
    {
        pthread_mutex_init(&lock, 0);
        pthread_cond_init(&wake, 0);
    }
};

// Whether an IPv4 address (most significant byte first) lies in 100.64.0.0/10, which carriers
// use for the NAT behind their customers' routers: a port forwarded to it reaches nobody.
// Called by the asking thread and the tests.
bool portmap_carrier_address(uint32_t address);

// Starts asking the router on the local network's default gateway to forward UDP port to this
// machine, without waiting; the thread renews the mapping while hosting lasts. Leaves the
// router alone where the environment holds KLAVIX_NO_PORT_MAPPING (the network tests that must
// send to loopback only). Called by start-up for --host.
void portmap_start(PortMap* m, uint16_t port);

// Says in one line what the router did, once it is known (at most one line in all); never
// waits. Called once a frame while hosting.
void portmap_tell(PortMap* m);

// The outside address and port a joiner from the internet reaches the host at: true only
// while the router forwards them. Called by whoever writes the host's address for a joiner.
bool portmap_public(PortMap* m, uint32_t* address, uint16_t* port);

// Gives the mapping back to the router and ends the thread, within about two seconds (the step
// of the asking under way, then the router's answer to the removal). Safe to call again. Called
// when the game stops hosting and when it ends.
void portmap_stop(PortMap* m);
