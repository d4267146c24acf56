// The router's forwarding of the hosted port: which outside addresses are worth telling a joiner.
#include "platform/portmap.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

uint32_t ipv4(const char* text)
{
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, text, &a), 1) << text;
    return ntohl(a.s_addr);
}

}  // namespace

// A carrier's NAT (100.64.0.0/10) behind the router makes a mapping useless; the addresses just
// outside that block, and ordinary public ones, are the internet's.
TEST(PortMap, OnlyTheCarriersSharedBlockIsBehindACarriersNat)
{
    const struct {
        const char* address;
        bool carrier;
    } cases[] = {
        {"100.63.255.255", false}, {"100.64.0.0", true},   {"100.64.0.1", true},   {"100.100.7.9", true},
        {"100.127.255.255", true}, {"100.128.0.0", false}, {"100.0.0.1", false},   {"36.64.0.0", false},
        {"228.64.0.0", false},     {"11.22.33.1", false},  {"0.0.0.0", false},     {"255.255.255.255", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(portmap_carrier_address(ipv4(c.address)), c.carrier) << c.address;
}

// A game told to leave the router alone asks nothing and says nothing: no thread, no address.
TEST(PortMap, LeftAloneItAsksNothing)
{
    setenv("KLAVIX_NO_PORT_MAPPING", "1", 1);
    PortMap m;
    portmap_start(&m, 27650);
    EXPECT_FALSE(m.running);
    uint32_t address = 1;
    uint16_t port = 1;
    EXPECT_FALSE(portmap_public(&m, &address, &port));
    portmap_tell(&m);
    EXPECT_FALSE(m.told);
    portmap_stop(&m);
    EXPECT_EQ(m.how, PORTMAP_OFF);
}
