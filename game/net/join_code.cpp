// Join codes: 5 bits a symbol, the kind first, then what it carries, then one check symbol.
#include "game/net/join_code.h"

#include <string.h>

namespace {

// 32 symbols: the digits and the letters but o, i, s and t, which the font draws as 0, 1, 5, 7.
const char ALPHABET[] = "0123456789abcdefghjklmnpqruvwxyz";

// The fewest symbols that make text a code rather than a host's name.
const int SHORTEST_SHAPE = 12;

// The kinds as the code's first two bits say them.
enum {
    TAG_DIRECT_DEFAULT_PORT = 0,  // direct, at the game's own port (left out)
    TAG_DIRECT = 1,               // direct, its port given
    TAG_ROOM = 2,
    TAG_BITS = 2
};

const int ADDRESS_BITS = 32, PORT_BITS = 16, ROOM_BITS = 32, SECRET_BITS = 8 * JOIN_SECRET_BYTES;

// The symbols before the check of a code of that many bits of content; the bits beyond them
// are clear.
int data_symbols(int bits)
{
    return (bits + 4) / 5;
}

// Multiplication by 2 in the field of 32 elements (x^5 + x^2 + 1), where adding is XOR.
int times_two(int v)
{
    v <<= 1;
    return v & 32 ? v ^ 0x25 : v;
}

// The check symbol: the one that makes the sum of every symbol times a power of 2 in that field,
// the check's power 1, zero. A changed symbol changes the sum by its difference times a power of
// 2, never zero; two neighbours swapped change it by their difference times a power times 3,
// never zero either.
int check_of(const int* values, int n)
{
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum = times_two(sum) ^ values[i];
    return times_two(sum);
}

// A code's bits, the first in the top bit of the first symbol.
struct Bits {
    int values[JOIN_CODE_SYMBOLS];
    int used;  // bits written or read so far

    Bits() : used(0) { memset(values, 0, sizeof values); }

    void put(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i, ++used)
            if ((v >> i) & 1)
                values[used / 5] |= 16 >> (used % 5);
    }

    uint32_t take(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++used)
            v = (v << 1) | ((values[used / 5] >> (4 - used % 5)) & 1);
        return v;
    }
};

// A typed character's symbol, -1 for a blank or '-', -2 for anything a code never holds.
int value_of(char c)
{
    if (c == ' ' || c == '-')
        return -1;
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    switch (c) {
    case 'o': c = '0'; break;
    case 'i': c = '1'; break;
    case 's': c = '5'; break;
    case 't': c = '7'; break;
    default: break;
    }
    const char* at = c ? strchr(ALPHABET, c) : 0;
    return at ? static_cast<int>(at - ALPHABET) : -2;
}

// The bits of content of a kind's tag before the check; 0 for a tag no code has.
int content_bits(int tag)
{
    switch (tag) {
    case TAG_DIRECT_DEFAULT_PORT: return TAG_BITS + ADDRESS_BITS + SECRET_BITS;
    case TAG_DIRECT: return TAG_BITS + ADDRESS_BITS + PORT_BITS + SECRET_BITS;
    case TAG_ROOM: return TAG_BITS + ROOM_BITS + SECRET_BITS;
    default: return 0;
    }
}

}  // namespace

void join_code_write(const JoinCode& code, char out[JOIN_CODE_SIZE])
{
    Bits b;
    int tag = TAG_ROOM;
    if (code.kind == JOIN_DIRECT)
        tag = code.port == JOIN_DEFAULT_PORT ? TAG_DIRECT_DEFAULT_PORT : TAG_DIRECT;
    b.put(static_cast<uint32_t>(tag), TAG_BITS);
    b.put(tag == TAG_ROOM ? code.room : code.address, 32);
    if (tag == TAG_DIRECT)
        b.put(code.port, PORT_BITS);
    for (int i = 0; i < JOIN_SECRET_BYTES; ++i)
        b.put(code.secret[i], 8);
    const int n = data_symbols(content_bits(tag));
    b.values[n] = check_of(b.values, n);
    int w = 0;
    for (int i = 0; i <= n; ++i) {
        if (i > 0 && i % 4 == 0)
            out[w++] = '-';
        out[w++] = ALPHABET[b.values[i]];
    }
    out[w] = '\0';
}

JoinRead join_code_read(const char* text, JoinCode* code)
{
    Bits b;
    int n = 0;
    for (const char* c = text; *c; ++c) {
        const int v = value_of(*c);
        if (v == -2)
            return JOIN_READ_NOT_A_CODE;
        if (v >= 0 && n < JOIN_CODE_SYMBOLS)
            b.values[n] = v;
        n += v >= 0;
    }
    if (n < SHORTEST_SHAPE)
        return JOIN_READ_NOT_A_CODE;
    if (n > JOIN_CODE_SYMBOLS || check_of(b.values, n - 1) != b.values[n - 1])
        return JOIN_READ_MISTYPED;
    const int tag = static_cast<int>(b.take(TAG_BITS));
    const int bits = content_bits(tag);
    if (bits == 0 || data_symbols(bits) != n - 1)
        return JOIN_READ_MISTYPED;
    Bits spare = b;
    spare.used = bits;
    if (spare.take(5 * (n - 1) - bits) != 0)
        return JOIN_READ_MISTYPED;  // a code this game wrote has the last symbol's spare bits clear
    JoinCode c;
    memset(&c, 0, sizeof c);
    c.kind = tag == TAG_ROOM ? JOIN_ROOM : JOIN_DIRECT;
    if (tag == TAG_ROOM)
        c.room = b.take(ROOM_BITS);
    else
        c.address = b.take(ADDRESS_BITS);
    if (tag == TAG_DIRECT)
        c.port = static_cast<uint16_t>(b.take(PORT_BITS));
    else if (tag == TAG_DIRECT_DEFAULT_PORT)
        c.port = JOIN_DEFAULT_PORT;
    for (int i = 0; i < JOIN_SECRET_BYTES; ++i)
        c.secret[i] = static_cast<unsigned char>(b.take(8));
    *code = c;
    return JOIN_READ_OK;
}
