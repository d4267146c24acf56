// Writes one packet of every kind into a folder, as the network packet fuzzer's first inputs:
// net_seeds <folder>. Prints the largest datagram the reader must take.
#include "game/net/wire.h"

#include <cstdio>
#include <cstring>
#include <string>

// Gives a packet of each kind the same field values, encodes it and writes it to a file named
// after its kind number. Returns 2 on wrong usage and 1 at the first file that fails, leaving
// earlier ones in place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: net_seeds <folder>\n");
        return 2;
    }
    NetPacket packets[9];
    // Fields not set below, such as mode and element, stay zero instead of indeterminate.
    std::memset(packets, 0, sizeof packets);
    const int kinds[9] = {NET_HELLO, NET_WELCOME, NET_REFUSE, NET_PRESSES, NET_BYE, NET_FIND, NET_HERE, NET_STATE, NET_CONFIRM};
    const unsigned char pixels[6] = {86, 111, 0, 166, 111, 1};
    for (int i = 0; i < 9; ++i) {
        NetPacket& p = packets[i];
        p.kind = kinds[i];
        std::strcpy(p.version, "0.1.0");
        p.rules = 0x12345678u;
        p.ack = 100;
        p.first = 96;
        // Five words starting at 96 cover 96 to 100, and confirmed is 95, just before them.
        p.count = 5;
        p.lead = 2;
        for (int k = 0; k < p.count; ++k)
            p.words[k] = 0x1000u << k;
        p.confirmed = 95;
        p.hash = 0xDEADBEEFu;
        p.stamp = 5000;
        p.echo = 4990;
        for (int k = 0; k < NET_STATE_VALUES; ++k)
            p.values[k] = k;
        p.kept_from = 64;
        for (int k = 0; k < NET_KEPT; ++k) {
            p.kept[k] = 0x1000u * static_cast<uint32_t>(k & 3);
            p.kept_kinds[k] = static_cast<unsigned char>(k % (NET_KEPT_KINDS + 1));
        }
        // Each trail entry takes three bytes, so two need all six of pixels.
        p.trail_count = 2;
        p.trails = pixels;
        static unsigned char out[NET_STATE_MAX];
        const size_t n = net_encode(p, out, sizeof out);
        const std::string path = std::string(argv[1]) + "/kind" + std::to_string(kinds[i]);
        FILE* f = std::fopen(path.c_str(), "wb");
        // fclose is checked too, since buffered bytes may fail to write only then.
        if (!f || std::fwrite(out, 1, n, f) != n || std::fclose(f) != 0) {
            std::fprintf(stderr, "net_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    // Standard output carries this number alone; usage and errors go to stderr.
    std::printf("%d\n", static_cast<int>(NET_STATE_MAX));
    return 0;
}
