// The connection's key exchange (CPace on ristretto255 with a code's secret, Diffie-Hellman
// alone without) and the seal of its packets, with libsodium.
#include "platform/seal.h"

#include <sodium.h>
#include <string.h>

namespace {

const char GENERATOR_LABEL[] = "klavix generator";
const char KEY_LABEL[] = "klavix session key";
const char KDF_CONTEXT[crypto_kdf_CONTEXTBYTES + 1] = "klavixnt";
// The keys drawn from the session's key, by their numbers.
const uint64_t JOINERS_KEY = 1;
const uint64_t HOSTS_KEY = 2;
const uint64_t TAGS_KEY = 3;

bool sodium_ready = false;

void put64(unsigned char* o, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        o[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t get64(const unsigned char* i)
{
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k)
        v = v << 8 | i[k];
    return v;
}

// The nonce of a counter: each direction has a key of its own, so the counter alone is unique.
void nonce_of(uint64_t counter, unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES])
{
    memset(nonce, 0, crypto_aead_chacha20poly1305_ietf_NPUBBYTES);
    put64(nonce, counter);
}

void add_number(crypto_generichash_state* h, uint32_t v)
{
    unsigned char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(v >> (8 * i));
    crypto_generichash_update(h, b, sizeof b);
}

bool seen_before(const Seal* s, uint64_t counter)
{
    if (counter == 0 || (counter <= s->newest && s->newest - counter >= SEAL_WINDOW))
        return true;  // counters start at 1; one too far behind cannot be told from one taken
    if (counter > s->newest)
        return false;
    const uint64_t k = s->newest - counter;
    return (s->seen[k / 32] >> (k % 32) & 1) != 0;
}

void mark_seen(Seal* s, uint64_t counter)
{
    const int words = SEAL_WINDOW / 32;
    if (counter > s->newest) {
        // Bit k becomes bit k + shift: whole words first, then the bits within them.
        const uint64_t shift = counter - s->newest;
        const int whole = shift >= static_cast<uint64_t>(SEAL_WINDOW) ? words : static_cast<int>(shift / 32);
        const int bits = static_cast<int>(shift % 32);
        for (int k = words - 1; k >= 0; --k) {
            const uint32_t low = k - whole >= 0 ? s->seen[k - whole] : 0;
            const uint32_t below = k - whole - 1 >= 0 ? s->seen[k - whole - 1] : 0;
            s->seen[k] = bits == 0 ? low : (low << bits | below >> (32 - bits));
        }
        s->newest = counter;
    }
    const uint64_t k = s->newest - counter;
    s->seen[k / 32] |= 1u << (k % 32);
}

}  // namespace

Seal::Seal()
    : joiner(false), mode(SEAL_PLAIN), session(0), keyed(false), proven(false), sent(0), newest(0)
{
    memset(scalar, 0, sizeof scalar);
    memset(generator, 0, sizeof generator);
    memset(element, 0, sizeof element);
    memset(out_key, 0, sizeof out_key);
    memset(in_key, 0, sizeof in_key);
    memset(tag_key, 0, sizeof tag_key);
    memset(seen, 0, sizeof seen);
}

bool seal_begin(Seal* s, bool joiner, int32_t mode, const unsigned char* secret, size_t size, uint32_t session)
{
    *s = Seal();
    if (size > SEAL_SECRET_MAX || (mode != SEAL_PLAIN && mode != SEAL_CODE))
        return false;
    if (!sodium_ready && sodium_init() < 0)
        return false;
    sodium_ready = true;
    s->joiner = joiner;
    s->mode = mode;
    s->session = session;
    crypto_core_ristretto255_scalar_random(s->scalar);
    if (mode == SEAL_PLAIN)
        return crypto_scalarmult_ristretto255_base(s->element, s->scalar) == 0;
    // The generator of this session and this secret: only a side that knows the secret can
    // make an element the other's exchange turns into the same key.
    unsigned char hash[crypto_core_ristretto255_HASHBYTES];
    crypto_generichash_state h;
    crypto_generichash_init(&h, NULL, 0, sizeof hash);
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(GENERATOR_LABEL), sizeof GENERATOR_LABEL);
    add_number(&h, static_cast<uint32_t>(size));
    if (size > 0)
        crypto_generichash_update(&h, secret, size);
    add_number(&h, session);
    crypto_generichash_final(&h, hash, sizeof hash);
    crypto_core_ristretto255_from_hash(s->generator, hash);
    sodium_memzero(hash, sizeof hash);
    return crypto_scalarmult_ristretto255(s->element, s->scalar, s->generator) == 0;
}

bool seal_agree(Seal* s, const unsigned char peer[SEAL_ELEMENT_BYTES])
{
    unsigned char shared[32];
    // Refuses an element that is not one, and the identity a forged element could force.
    if (!crypto_core_ristretto255_is_valid_point(peer) || crypto_scalarmult_ristretto255(shared, s->scalar, peer) != 0)
        return false;
    // The session's key binds the mode, the session and both elements, the joiner's first: a
    // swapped element or a mode changed on the way makes another key on each side.
    unsigned char key[crypto_kdf_KEYBYTES];
    crypto_generichash_state h;
    crypto_generichash_init(&h, NULL, 0, sizeof key);
    crypto_generichash_update(&h, reinterpret_cast<const unsigned char*>(KEY_LABEL), sizeof KEY_LABEL);
    add_number(&h, static_cast<uint32_t>(s->mode));
    add_number(&h, s->session);
    crypto_generichash_update(&h, shared, sizeof shared);
    crypto_generichash_update(&h, s->joiner ? s->element : peer, SEAL_ELEMENT_BYTES);
    crypto_generichash_update(&h, s->joiner ? peer : s->element, SEAL_ELEMENT_BYTES);
    crypto_generichash_final(&h, key, sizeof key);
    unsigned char joiners[32], hosts[32], tags[16];
    crypto_kdf_derive_from_key(joiners, sizeof joiners, JOINERS_KEY, KDF_CONTEXT, key);
    crypto_kdf_derive_from_key(hosts, sizeof hosts, HOSTS_KEY, KDF_CONTEXT, key);
    crypto_kdf_derive_from_key(tags, sizeof tags, TAGS_KEY, KDF_CONTEXT, key);
    memcpy(s->out_key, s->joiner ? joiners : hosts, sizeof s->out_key);
    memcpy(s->in_key, s->joiner ? hosts : joiners, sizeof s->in_key);
    for (int i = 0; i < 4; ++i)
        s->tag_key[i] = static_cast<uint32_t>(tags[4 * i]) | static_cast<uint32_t>(tags[4 * i + 1]) << 8 |
                        static_cast<uint32_t>(tags[4 * i + 2]) << 16 | static_cast<uint32_t>(tags[4 * i + 3]) << 24;
    sodium_memzero(shared, sizeof shared);
    sodium_memzero(key, sizeof key);
    sodium_memzero(joiners, sizeof joiners);
    sodium_memzero(hosts, sizeof hosts);
    sodium_memzero(tags, sizeof tags);
    sodium_memzero(s->scalar, sizeof s->scalar);
    s->keyed = true;
    return true;
}

void seal_close(Seal* s, const unsigned char* in, size_t size, unsigned char* out)
{
    const uint64_t counter = ++s->sent;
    put64(out, counter);
    unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
    nonce_of(counter, nonce);
    crypto_aead_chacha20poly1305_ietf_encrypt_detached(out + SEAL_COUNTER_BYTES, out + SEAL_COUNTER_BYTES + size, NULL,
                                                        in, size, out, SEAL_COUNTER_BYTES, NULL, nonce, s->out_key);
}

bool seal_open(Seal* s, unsigned char* data, size_t size)
{
    if (!s->keyed || size < SEAL_BYTES)
        return false;
    const uint64_t counter = get64(data);
    if (seen_before(s, counter))
        return false;
    unsigned char nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
    nonce_of(counter, nonce);
    const size_t length = size - SEAL_BYTES;
    // The tag is checked before a byte is decrypted, so a refused packet is left as it came.
    if (crypto_aead_chacha20poly1305_ietf_decrypt_detached(data + SEAL_COUNTER_BYTES, NULL, data + SEAL_COUNTER_BYTES,
                                                            length, data + SEAL_COUNTER_BYTES + length, data,
                                                            SEAL_COUNTER_BYTES, nonce, s->in_key) != 0)
        return false;
    mark_seen(s, counter);
    s->proven = true;
    return true;
}
