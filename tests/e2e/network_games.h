// Network play's end-to-end fixture: real desktop programs started in folders of their own on
// loopback, waited for by what they say, and ended as a closed window ends them. Shared by the
// network tests and the hostile peers' tests.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace network_games {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One running game: its folder (working directory, player's files, standard output and error).
struct Game {
    fs::path dir;
    pid_t pid = -1;
    int status = -1;

    std::string text(const char* file) const
    {
        std::ifstream in(dir / file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string output() const { return text("stdout.txt"); }
    // The game's own lines: standard error.
    std::string errors() const { return text("stderr.txt"); }
    // Whether the program said the text on either stream (the proxy writes to standard output).
    bool says(const std::string& text) const { return (output() + errors()).find(text) != std::string::npos; }
    std::vector<fs::path> replays() const
    {
        std::vector<fs::path> files;
        const fs::path folder = dir / "data" / "klavix" / "replays";
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder))
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }
};

// Whether this machine has a network that takes a broadcast: where it has none, no joiner can
// find a host.
inline bool can_broadcast()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0)
        return false;
    const int on = 1;
    setsockopt(probe, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in everyone{};
    everyone.sin_family = AF_INET;
    everyone.sin_port = htons(9);
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    const bool broadcasts = sendto(probe, "?", 1, 0, reinterpret_cast<sockaddr*>(&everyone), sizeof everyone) == 1;
    ::close(probe);
    return broadcasts;
}

inline long stood(const Game& g)
{
    const std::string text = g.errors();
    const std::string key = "; it stood ";
    const size_t at = text.rfind(key);
    return at == std::string::npos ? -1 : std::atol(text.c_str() + at + key.size());
}

// Frames the game has shown so far, from the test preload's log of its flips (KLAVIX_FLIP_LOG,
// as flips.txt in the game's folder).
inline long flips(const Game& g)
{
    std::ifstream in(g.dir / "flips.txt");
    long n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

class NetworkGames : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(KLAVIX_NET_ROOT) / t->name();
        fs::remove_all(root);
        fs::create_directories(root);
        // A port of this run's own, so that tests run at once never meet.
        port = static_cast<uint16_t>(31000 + (getpid() % 8000) * 4);
    }

    void TearDown() override
    {
        for (Game& g : games)
            if (g.pid > 0) {
                kill(g.pid, SIGKILL);
                waitpid(g.pid, nullptr, 0);
            }
    }

    Game& start(const std::string& name, const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {})
    {
        return start_program(name, KLAVIX_DESKTOP_EXE, args, env);
    }

    Game& start_program(const std::string& name, const std::string& exe, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env = {})
    {
        Game& g = games.emplace_back();
        g.dir = root / name;
        fs::create_directories(g.dir);
        std::vector<std::string> all{exe};
        all.insert(all.end(), args.begin(), args.end());
        std::map<std::string, std::string> vars = {
            {"SDL_VIDEODRIVER", "dummy"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"LD_PRELOAD", KLAVIX_PRELOAD},
            {"ASAN_OPTIONS", "verify_asan_link_order=0"},
            {"XDG_DATA_HOME", (g.dir / "data").string()},
            {"XDG_CONFIG_HOME", (g.dir / "config").string()},
            // A host leaves the machine's own router alone: these games talk on loopback only.
            {"KLAVIX_NO_PORT_MAPPING", "1"},
        };
        for (const auto& [k, v] : env)
            vars[k] = v;
        g.pid = fork();
        if (g.pid == 0) {
            if (chdir(g.dir.c_str()) != 0 || !freopen((g.dir / "stdout.txt").c_str(), "w", stdout) ||
                !freopen((g.dir / "stderr.txt").c_str(), "w", stderr))
                _exit(120);
            for (const auto& [k, v] : vars)
                setenv(k.c_str(), v.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return g;
    }

    // Waits until the game says the text, or ends, or the seconds pass.
    static bool wait_for(Game& g, const std::string& text, int seconds)
    {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < until) {
            if (g.says(text))
                return true;
            if (g.pid > 0 && waitpid(g.pid, &g.status, WNOHANG) == g.pid) {
                g.pid = -1;
                return g.says(text);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Waits until the game has shown the frames, or ends, or the seconds pass.
    static bool wait_flips(Game& g, long frames, int seconds)
    {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < until && flips(g) < frames) {
            if (g.pid > 0 && waitpid(g.pid, &g.status, WNOHANG) == g.pid) {
                g.pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return flips(g) >= frames;
    }

    // Waits for the game to end by itself; false when the seconds pass first.
    static bool wait_end(Game& g, int seconds)
    {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (g.pid > 0 && Clock::now() < until) {
            if (waitpid(g.pid, &g.status, WNOHANG) == g.pid) {
                g.pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return g.pid < 0;
    }

    // Ends a game as a closed window does (SDL turns the signal into a quit).
    static void close(Game& g)
    {
        if (g.pid > 0)
            kill(g.pid, SIGTERM);
        if (!wait_end(g, 20))
            ADD_FAILURE() << "the game did not end after a quit";
    }

    std::string host_arg() const { return "--host=" + std::to_string(port); }
    std::string join_arg() const { return "--join=127.0.0.1:" + std::to_string(port); }

    // Two computers play over loopback until both machines have finished `matches` matches;
    // `during` runs meanwhile. Returns both games, ended.
    void play(int matches, Game** host_out, Game** joiner_out, const std::function<void()>& during = {},
              const std::string& join = "", const std::map<std::string, std::string>& env = {})
    {
        Game& host = start("host", {host_arg(), "--computer"}, env);
        *host_out = &host;
        ASSERT_TRUE(wait_for(host, "waiting for an opponent", 20)) << host.errors();
        Game& joiner = start("joiner", {join.empty() ? join_arg() : join, "--computer"}, env);
        *joiner_out = &joiner;
        ASSERT_TRUE(wait_for(joiner, "klavix: playing draxel with 127.0.0.1", 20)) << joiner.errors();
        ASSERT_TRUE(wait_for(host, "klavix: playing pim with 127.0.0.1", 20)) << host.errors();
        if (during)
            during();
        const auto until = Clock::now() + std::chrono::seconds(180);
        while (Clock::now() < until &&
               (host.replays().size() < static_cast<size_t>(matches) || joiner.replays().size() < static_cast<size_t>(matches)))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        close(host);
        ASSERT_TRUE(wait_for(joiner, "klavix: the opponent left; the network match is over", 20))
            << joiner.errors() << "the host said:\n" << host.errors();
        close(joiner);
    }

    fs::path root;
    uint16_t port = 0;
    std::deque<Game> games;  // every game started, killed at the end if still running
};

}  // namespace network_games
