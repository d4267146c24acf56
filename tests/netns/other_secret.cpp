// Prints a join code like the one given but with another secret: what a player with a wrong
// code (or someone guessing) would type, its check right so that it reaches the network.
#include "game/net/join_code.h"

#include <cstdio>

int main(int argc, char** argv)
{
    JoinCode code;
    if (argc != 2 || join_code_read(argv[1], &code) != JOIN_READ_OK) {
        std::fprintf(stderr, "usage: other_secret CODE\n");
        return 2;
    }
    code.secret[0] ^= 1;
    char out[JOIN_CODE_SIZE];
    join_code_write(code, out);
    std::printf("%s\n", out);
    return 0;
}
