// A host behind a home router that maps ports: a small internet in network namespaces of the
// test's own (a home, its router running the real UPnP IGD and NAT-PMP daemon over nftables,
// and the internet beyond it), with the real game on both sides of the router.
#include "tests/e2e/network_games.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using network_games::Clock;
using network_games::Game;
namespace fs = std::filesystem;

// The router's outside address and the internet's machine. The daemon refuses private and
// reserved addresses on its outside interface (the documentation blocks among them), so these
// are public ones: they exist only inside the test's namespaces, which nothing links to a real
// network.
const char* const ROUTER_OUTSIDE = "11.22.33.1";
const char* const INTERNET_MACHINE = "11.22.33.2";
const char* const ROUTER_INSIDE = "192.168.77.1";

std::string program(const char* name)
{
    for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
        const std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return "";
}

// Runs a shell command quietly; its output, or nothing when it failed.
bool shell(const std::string& command, std::string* out = nullptr)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return false;
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        text.append(buffer, n);
    const int status = pclose(p);
    if (out)
        *out = text;
    return status == 0;
}

std::string whole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double seconds_since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

class Router : public network_games::NetworkGames {
protected:
    void SetUp() override
    {
        NetworkGames::SetUp();
        if (geteuid() != 0)
            GTEST_SKIP() << "the router's namespaces need root";
        ip = program("ip");
        daemon = program("miniupnpd");
        if (ip.empty() || daemon.empty() || program("nft").empty())
            GTEST_SKIP() << "ip, nft or miniupnpd is not installed";
        static int made = 0;
        const std::string stem = "kx" + std::to_string(getpid()) + "n" + std::to_string(made++);
        home = stem + "h";
        router = stem + "r";
        internet = stem + "i";
        if (!shell(ip + " netns add " + home)) {
            home.clear();
            GTEST_SKIP() << "ip netns cannot make a network namespace here";
        }
        std::string why;
        ASSERT_TRUE(build(&why)) << why;
    }

    void TearDown() override
    {
        NetworkGames::TearDown();
        if (daemon_pid > 0) {
            kill(daemon_pid, SIGTERM);
            waitpid(daemon_pid, nullptr, 0);
        }
        for (const std::string& ns : {home, router, internet})
            if (!ns.empty())
                shell(ip + " netns del " + ns);
    }

    // The home's LAN (192.168.77.0/24) to the router, the router's outside to the internet;
    // the router forwards what leaves home and masquerades it, and lets in only what the
    // daemon's own chains let in: the forward chain drops everything else.
    bool build(std::string* why)
    {
        const std::string h = ip + " -n " + home, r = ip + " -n " + router, i = ip + " -n " + internet;
        const std::string steps[] = {
            ip + " netns add " + router,
            ip + " netns add " + internet,
            h + " link set lo up",
            r + " link set lo up",
            i + " link set lo up",
            r + " link add lan type veth peer name eth0 netns " + home,
            r + " link add wan type veth peer name eth0 netns " + internet,
            h + " addr add 192.168.77.2/24 dev eth0",
            h + " link set eth0 up",
            r + " addr add " + ROUTER_INSIDE + "/24 dev lan",
            r + " link set lan up",
            r + " addr add " + ROUTER_OUTSIDE + "/24 dev wan",
            r + " link set wan up",
            i + " addr add " + INTERNET_MACHINE + "/24 dev eth0",
            i + " link set eth0 up",
            h + " route add default via " + ROUTER_INSIDE,
            ip + " netns exec " + router + " sysctl -qw net.ipv4.ip_forward=1",
        };
        for (const std::string& s : steps) {
            std::string out;
            if (!shell(s, &out)) {
                *why = s + ": " + out;
                return false;
            }
        }
        const fs::path rules = root / "router.nft";
        std::ofstream(rules) << "table inet filter {\n"
                                "  chain miniupnpd {\n  }\n"
                                "  chain forward {\n"
                                "    type filter hook forward priority 0; policy drop;\n"
                                "    ct state established,related accept\n"
                                "    iifname \"lan\" oifname \"wan\" accept\n"
                                "    jump miniupnpd\n"
                                "  }\n"
                                "}\n"
                                "table inet nat {\n"
                                "  chain prerouting_miniupnpd {\n  }\n"
                                "  chain postrouting_miniupnpd {\n  }\n"
                                "  chain prerouting {\n"
                                "    type nat hook prerouting priority -100; policy accept;\n"
                                "    jump prerouting_miniupnpd\n"
                                "  }\n"
                                "  chain postrouting {\n"
                                "    type nat hook postrouting priority 100; policy accept;\n"
                                "    jump postrouting_miniupnpd\n"
                                "    oifname \"wan\" masquerade\n"
                                "  }\n"
                                "}\n";
        std::string out;
        if (!shell(ip + " netns exec " + router + " nft -f " + rules.string(), &out)) {
            *why = "nft: " + out;
            return false;
        }
        return true;
    }

    // Starts the router's daemon in the foreground with a configuration of the test's own.
    void start_daemon(bool upnp)
    {
        const fs::path dir = root / "router";
        fs::create_directories(dir);
        std::ofstream(dir / "miniupnpd.conf") << "ext_ifname=wan\n"
                                                 "listening_ip=lan\n"
                                                 "http_port=0\n"
                                                 "enable_natpmp=yes\n"
                                                 "enable_upnp="
                                              << (upnp ? "yes" : "no")
                                              << "\n"
                                                 "upnp_table_name=filter\n"
                                                 "upnp_nat_table_name=nat\n"
                                                 "secure_mode=yes\n"
                                                 "system_uptime=yes\n"
                                                 "uuid=8c3d2c1e-5b7a-4e62-9d0f-2a6b1c4d5e6f\n"
                                                 "allow 1024-65535 192.168.77.0/24 1024-65535\n"
                                                 "deny 0-65535 0.0.0.0/0 0-65535\n";
        daemon_pid = fork();
        if (daemon_pid == 0) {
            if (!freopen((dir / "log.txt").c_str(), "w", stderr) || !freopen((dir / "out.txt").c_str(), "w", stdout))
                _exit(120);
            const std::string conf = (dir / "miniupnpd.conf").string(), pid = (dir / "miniupnpd.pid").string();
            execl(ip.c_str(), ip.c_str(), "netns", "exec", router.c_str(), daemon.c_str(), "-d", "-f", conf.c_str(),
                  "-P", pid.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Listening once its NAT-PMP socket is open (after the HTTP one, where UPnP is on).
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until && daemon_log().find("Listening for NAT-PMP") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(daemon_log().find("Listening for NAT-PMP"), std::string::npos) << daemon_log();
    }

    std::string daemon_log() const
    {
        std::ifstream in(root / "router" / "log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The router's forwarding rules of the port, as nftables holds them.
    std::string forwarded() const
    {
        std::string out;
        shell(ip + " netns exec " + router + " nft list chain inet nat prerouting_miniupnpd", &out);
        const std::string key = "dport " + std::to_string(port) + " dnat";
        std::istringstream lines(out);
        std::string found;
        for (std::string line; std::getline(lines, line);)
            if (line.find(key) != std::string::npos)
                found += line + "\n";
        return found;
    }

    // A game in one of the namespaces, asking the router as a player's game does.
    Game& start_in(const std::string& ns, const std::string& name, const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"netns", "exec", ns, KLAVIX_DESKTOP_EXE};
        all.insert(all.end(), args.begin(), args.end());
        return start_program(name, ip, all, {{"KLAVIX_NO_PORT_MAPPING", ""}});
    }

    std::string mapped_line(const char* how) const
    {
        const std::string p = std::to_string(port);
        return std::string("klavix: the router forwards ") + ROUTER_OUTSIDE + ":" + p + " to UDP port " + p +
               " here (" + how + ")\n";
    }

    std::string ip, daemon, home, router, internet;
    pid_t daemon_pid = -1;
};

// The "mapped" case: the host's router forwards its port by UPnP, a computer on the internet
// joins the router's outside address and plays a whole match through it, both keep the same
// replay, and once the host ends the router forwards nothing more.
TEST_F(Router, AHostBehindAUpnpRouterIsJoinedFromTheInternetAndGivesThePortBack)
{
    start_daemon(true);
    ASSERT_FALSE(HasFatalFailure());
    const auto began = Clock::now();
    Game& host = start_in(home, "host", {host_arg(), "--computer"});
    ASSERT_TRUE(wait_for(host, mapped_line("UPnP"), 10)) << host.errors() << daemon_log();
    std::cout << "mapped by UPnP in " << seconds_since(began) << " s" << std::endl;
    EXPECT_NE(forwarded(), "") << "the router holds no forwarding of the port";

    const auto joined = Clock::now();
    Game& joiner = start_in(internet, "joiner",
                            {"--join=" + std::string(ROUTER_OUTSIDE) + ":" + std::to_string(port), "--computer"});
    ASSERT_TRUE(wait_for(joiner, std::string("klavix: playing draxel with ") + ROUTER_OUTSIDE, 20)) << joiner.errors();
    // The joiner reaches the host at its own address: the router forwarded it, and masquerades
    // only what leaves home.
    ASSERT_TRUE(wait_for(host, std::string("klavix: playing pim with ") + INTERNET_MACHINE, 20)) << host.errors();
    std::cout << "connected through the router in " << seconds_since(joined) << " s" << std::endl;
    const auto until = Clock::now() + std::chrono::seconds(90);
    while (Clock::now() < until && (host.replays().empty() || joiner.replays().empty()))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::cout << "a whole match through the router in " << seconds_since(joined) << " s" << std::endl;
    close(host);
    ASSERT_TRUE(wait_for(joiner, "klavix: the opponent left; the network match is over", 20)) << joiner.errors();
    close(joiner);
    const auto a = host.replays();
    const auto b = joiner.replays();
    ASSERT_GE(a.size(), 1u) << host.errors();
    ASSERT_GE(b.size(), 1u) << joiner.errors();
    EXPECT_EQ(whole(a[0]), whole(b[0])) << "the replays differ";
    EXPECT_FALSE(host.says("differ")) << host.errors();
    EXPECT_EQ(forwarded(), "") << "the router still forwards the port after the host ended";
    std::string list;
    shell(ip + " netns exec " + home + " upnpc -l", &list);
    EXPECT_EQ(list.find("UDP " + std::to_string(port) + "->"), std::string::npos) << list;
}

// A router that speaks NAT-PMP alone maps the port too, and takes it back when the host ends.
TEST_F(Router, ARouterWithNatPmpAloneMapsThePort)
{
    start_daemon(false);
    ASSERT_FALSE(HasFatalFailure());
    const auto began = Clock::now();
    Game& host = start_in(home, "host", {host_arg(), "--computer"});
    ASSERT_TRUE(wait_for(host, mapped_line("NAT-PMP"), 10)) << host.errors() << daemon_log();
    std::cout << "mapped by NAT-PMP in " << seconds_since(began) << " s" << std::endl;
    EXPECT_NE(forwarded(), "") << "the router holds no forwarding of the port";
    close(host);
    EXPECT_EQ(forwarded(), "") << "the router still forwards the port after the host ended";
}

// Where no router answers, the host says so within about two seconds, and hosts all the same:
// a machine on its own network joins it.
TEST_F(Router, WithoutARouterDaemonTheHostSaysSoAndStillHosts)
{
    const auto began = Clock::now();
    Game& host = start_in(home, "host", {host_arg(), "--computer"});
    ASSERT_TRUE(wait_for(host, "klavix: waiting for an opponent on port " + std::to_string(port), 20)) << host.errors();
    ASSERT_TRUE(wait_for(host, "klavix: no router answered for a port mapping; hosting on the local network only\n", 3))
        << host.errors();
    const double took = seconds_since(began);
    std::cout << "no router answered, told in " << took << " s" << std::endl;
    EXPECT_LT(took, 3.5);
    // The waiting line came first: hosting never waited for the router.
    const std::string lines = host.errors();
    EXPECT_LT(lines.find("waiting for an opponent"), lines.find("no router answered"));
    Game& neighbour = start_in(router, "neighbour", {"--join=192.168.77.2:" + std::to_string(port), "--computer"});
    EXPECT_TRUE(wait_for(neighbour, "klavix: playing draxel with 192.168.77.2", 20)) << neighbour.errors();
    EXPECT_TRUE(wait_for(host, std::string("klavix: playing pim with ") + ROUTER_INSIDE, 20)) << host.errors();
    close(host);
    close(neighbour);
}

}  // namespace
