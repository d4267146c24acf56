// Hosting and joining by code with the real program on loopback: a mistyped code is refused
// before any packet, the host's line gives a code of its own port, and a joiner given a code
// plays the host as one given its address does.
#include "game/net/join_code.h"
#include "tests/e2e/network_games.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using network_games::Game;

class JoinCodes : public network_games::NetworkGames {};

const uint32_t LOOPBACK = 0x7F000001u;

std::string written(const JoinCode& c)
{
    char out[JOIN_CODE_SIZE];
    join_code_write(c, out);
    return out;
}

// The code on the host's line, or empty before it said one.
std::string host_code(const Game& host)
{
    const std::string key = "klavix: join code ";
    const std::string errors = host.errors();
    const size_t at = errors.find(key);
    if (at == std::string::npos || errors.find('\n', at) == std::string::npos)
        return "";
    return errors.substr(at + key.size(), errors.find('\n', at) - at - key.size());
}

// This machine's IPv4 addresses on interfaces that are up, loopback's apart.
std::set<uint32_t> own_addresses()
{
    std::set<uint32_t> found;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return found;
    for (const ifaddrs* i = all; i; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK)) {
            sockaddr_in in{};
            std::memcpy(&in, i->ifa_addr, sizeof in);
            found.insert(ntohl(in.sin_addr.s_addr));
        }
    freeifaddrs(all);
    return found;
}

// A UDP socket on a loopback port, standing where a host would be, that counts what comes.
struct Listener {
    int fd = -1;
    explicit Listener(uint16_t port)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(LOOPBACK);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~Listener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int datagrams() const
    {
        int n = 0;
        unsigned char buffer[2048];
        while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
            ++n;
        return n;
    }
};

// A code with one symbol changed, or two neighbours swapped, is one line on standard error (the
// usage after it, as for any argument the game cannot take) and status 2, and not a datagram goes to the address it holds; the same code typed right sends
// there at once.
TEST_F(JoinCodes, AMistypedCodeIsOneLineAndStatusTwoBeforeAnyPacket)
{
    Listener host(port);
    ASSERT_GE(host.fd, 0) << "no loopback port " << port;
    JoinCode c{};
    c.kind = JOIN_DIRECT;
    c.address = LOOPBACK;
    c.port = port;
    std::memcpy(c.secret, "\x12\x34\x56\x78\x9a", JOIN_SECRET_BYTES);
    const std::string code = written(c);
    std::string changed = code;
    changed[1] = changed[1] == 'x' ? 'y' : 'x';
    std::string swapped = code;
    size_t i = 0;
    while (swapped[i] == swapped[i + 1] || swapped[i] == '-' || swapped[i + 1] == '-')
        ++i;
    std::swap(swapped[i], swapped[i + 1]);
    for (const std::string& typed : {changed, swapped}) {
        SCOPED_TRACE(code + " typed as " + typed);
        Game& g = start(typed == changed ? "changed" : "swapped", {"--join=" + typed});
        ASSERT_TRUE(wait_end(g, 30));
        EXPECT_TRUE(WIFEXITED(g.status) && WEXITSTATUS(g.status) == 2) << g.errors();
        const std::string errors = g.errors();
        EXPECT_EQ(errors.substr(0, errors.find('\n') + 1), "klavix: --join=" + typed + ": not a join code (mistyped?)\n");
        EXPECT_EQ(errors.find("usage: klavix"), errors.find('\n') + 1) << "the usage follows the line";
        EXPECT_FALSE(g.says("joining")) << errors;
        EXPECT_EQ(host.datagrams(), 0) << "a mistyped code sent a packet";
    }
    // Typed right, the code's address and port hear the joiner.
    Game& right = start("right", {"--join=" + code}, {{"KLAVIX_QUIT_AT_FRAME", "40"}});
    ASSERT_TRUE(wait_end(right, 30));
    EXPECT_TRUE(right.says("klavix: joining 127.0.0.1 on port " + std::to_string(port) + "\n")) << right.errors();
    EXPECT_GT(host.datagrams(), 0) << "the right code sent nothing to its host";
}

// The host says its code in one line; the code holds the host's port and reads back. A joiner
// given that code (its address made loopback's, the port and secret kept, since the host's
// address on its network need not be reachable here) plays the host as a joiner given the
// address does: both keep the same replay of a whole match.
TEST_F(JoinCodes, AJoinerGivenTheHostsCodePlaysTheHost)
{
    Game& host = start("host", {host_arg(), "--computer"});
    ASSERT_TRUE(wait_for(host, "klavix: join code ", 20)) << host.errors();
    std::string code = host_code(host);
    for (int tries = 0; tries < 100 && code.empty(); ++tries) {  // the line may be under way
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        code = host_code(host);
    }
    ASSERT_FALSE(code.empty()) << host.errors();
    JoinCode c{};
    ASSERT_EQ(join_code_read(code.c_str(), &c), JOIN_READ_OK) << code;
    EXPECT_EQ(c.kind, JOIN_DIRECT);
    EXPECT_EQ(c.port, port);
    // The host's own address on its network, or loopback's on a machine without one.
    const std::set<uint32_t> own = own_addresses();
    if (own.empty())
        EXPECT_EQ(c.address, LOOPBACK);
    else
        EXPECT_TRUE(own.count(c.address)) << "the code holds an address not this machine's: " << std::hex << c.address;
    EXPECT_LE(code.size(), 24u);

    c.address = LOOPBACK;
    Game& joiner = start("joiner", {"--join=" + written(c), "--computer"});
    ASSERT_TRUE(wait_for(joiner, "klavix: playing draxel with 127.0.0.1", 20)) << joiner.errors();
    ASSERT_TRUE(wait_for(host, "klavix: playing pim with 127.0.0.1", 20)) << host.errors();
    EXPECT_TRUE(joiner.says("klavix: joining 127.0.0.1 on port " + std::to_string(port) + "\n")) << joiner.errors();
    const auto until = network_games::Clock::now() + std::chrono::seconds(180);
    while (network_games::Clock::now() < until && (host.replays().empty() || joiner.replays().empty()))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(host);
    ASSERT_TRUE(wait_for(joiner, "klavix: the opponent left; the network match is over", 20)) << joiner.errors();
    close(joiner);
    ASSERT_FALSE(host.replays().empty());
    ASSERT_FALSE(joiner.replays().empty());
    std::ifstream a(host.replays()[0], std::ios::binary), b(joiner.replays()[0], std::ios::binary);
    const std::string ra((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string rb((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(ra.empty());
    EXPECT_EQ(ra, rb) << "the two machines' replays differ";
    EXPECT_FALSE(host.says("differ")) << host.errors();
}

}  // namespace
