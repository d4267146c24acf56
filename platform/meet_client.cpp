// A machine's side of a meeting point, as steps moved by its answers and by time.
#include "platform/meet_client.h"

#include <string.h>

namespace {

void begin(MeetClient* c, int32_t step, uint32_t now)
{
    c->step = step;
    c->since_ms = now;
    c->tries = 0;
    c->sent_ms = now - MEET_RETRY_MS;  // the step's first request goes at once
}

void request(const MeetClient* c, int32_t kind, uint32_t to, uint16_t to_port, MeetSend* out)
{
    MeetMessage m;
    memset(&m, 0, sizeof m);
    m.kind = kind;
    m.room = c->room;
    memcpy(m.nonce, c->nonce, MEET_NONCE_BYTES);
    out->to = to;
    out->to_port = to_port;
    out->ttl = 0;
    out->size = meet_encode(m, out->bytes, sizeof out->bytes);
}

// A datagram toward the other machine. Each router on the way keeps a port open for an answer
// only when the machine behind it spoke first: a datagram of the other's that reaches it before
// would make it give this machine's next one another port (the port it answered is taken). Both
// machines start when the point names them to each other, so the first few go only a hop or two
// more each time: each opens this machine's own routers and dies on the way, before the other
// machine's, until those have opened too.
void punch(MeetClient* c, uint32_t now, MeetSend* out)
{
    c->punched_ms = now;
    request(c, MEET_PUNCH, c->peer, c->peer_port, out);
    if (c->punches < MEET_SHORT_PUNCHES)
        out->ttl = 2 + c->punches;
    ++c->punches;
}

}  // namespace

void meet_client_host(MeetClient* c, uint32_t point, uint16_t point_port, const unsigned char nonce[MEET_NONCE_BYTES],
                      uint32_t now)
{
    *c = MeetClient();
    c->hosting = true;
    c->point = point;
    c->point_port = point_port;
    memcpy(c->nonce, nonce, MEET_NONCE_BYTES);
    begin(c, MEET_OPENING, now);
}

void meet_client_join(MeetClient* c, uint32_t point, uint16_t point_port, uint32_t room,
                      const unsigned char nonce[MEET_NONCE_BYTES], uint32_t now)
{
    *c = MeetClient();
    c->point = point;
    c->point_port = point_port;
    c->room = room;
    memcpy(c->nonce, nonce, MEET_NONCE_BYTES);
    begin(c, MEET_ASKING, now);
}

MeetEvent meet_client_take(MeetClient* c, uint32_t from, uint16_t from_port, const unsigned char* data, size_t size,
                           uint32_t now)
{
    MeetMessage m;
    if (c->step == MEET_OFF || !meet_parse(data, size, &m))
        return MEET_NOTHING;
    // The other machine's datagram, through both routers: the direct path is open.
    if (m.kind == MEET_PUNCH) {
        if (!c->hosting && c->step == MEET_PUNCHING && from == c->peer && from_port == c->peer_port &&
            m.room == c->room) {
            begin(c, MEET_DIRECT, now);
            return MEET_GO_DIRECT;
        }
        return MEET_NOTHING;
    }
    if (from != c->point || from_port != c->point_port)
        return MEET_NOTHING;
    // An answer echoes this machine's tail, which nobody off the path has seen; a host's first
    // names its room, every later one that room.
    if (memcmp(m.nonce, c->nonce, MEET_NONCE_BYTES) != 0 || (c->step != MEET_OPENING && m.room != c->room))
        return MEET_NOTHING;
    c->heard_point = true;
    c->tries = 0;
    switch (m.kind) {
    case MEET_ROOM:
        if (!c->hosting)
            return MEET_NOTHING;
        c->mine = m.address;
        c->mine_port = m.port;
        if (c->step == MEET_OPENING) {
            c->room = m.room;
            begin(c, MEET_WAITING, now);
            c->sent_ms = now;
            return MEET_GOT_ROOM;
        }
        return MEET_NOTHING;
    case MEET_PEER:
        if (c->hosting) {
            if (c->step != MEET_WAITING)
                return MEET_NOTHING;
            // Datagrams toward the joiner open this machine's router to it; the joiner's own, sent
            // meanwhile, then come in.
            c->peer = m.address;
            c->peer_port = m.port;
            c->punch_until = now + MEET_DIRECT_MS;
            c->punched_ms = now - MEET_PUNCH_MS;
            c->punches = 0;
            return MEET_GOT_JOINER;
        }
        if (c->step != MEET_ASKING)
            return MEET_NOTHING;
        c->peer = m.address;
        c->peer_port = m.port;
        begin(c, MEET_PUNCHING, now);
        c->punched_ms = now - MEET_PUNCH_MS;
        c->punches = 0;
        return MEET_NOTHING;
    case MEET_RELAYING:
        if (c->hosting || c->step != MEET_RELAY_ASKING)
            return MEET_NOTHING;
        begin(c, MEET_RELAYED, now);
        c->sent_ms = now;
        return MEET_GO_RELAYED;
    case MEET_NO_ROOM:
        if (c->step != MEET_OPENING && c->step != MEET_ASKING && c->step != MEET_RELAY_ASKING)
            return MEET_NOTHING;
        begin(c, MEET_REFUSED, now);
        return MEET_GOT_REFUSED;
    default:
        return MEET_NOTHING;
    }
}

bool meet_client_due(MeetClient* c, uint32_t now, MeetSend* out)
{
    switch (c->step) {
    case MEET_OPENING:
    case MEET_ASKING:
    case MEET_RELAY_ASKING:
        if (now - c->sent_ms < MEET_RETRY_MS || c->tries >= MEET_ASK_TRIES)
            return false;
        c->sent_ms = now;
        ++c->tries;
        // A host's first request names room 0: the number is the point's to give.
        request(c, c->step == MEET_OPENING ? MEET_OPEN : c->step == MEET_ASKING ? MEET_ASK : MEET_RELAY, c->point,
                c->point_port, out);
        return true;
    case MEET_WAITING:
        // (punch_until - now wraps past the window once it is over)
        if (c->punch_until != 0 && c->punch_until - now <= MEET_DIRECT_MS && now - c->punched_ms >= MEET_PUNCH_MS) {
            punch(c, now, out);
            return true;
        }
        if (now - c->sent_ms >= MEET_KEEP_MS) {
            c->sent_ms = now;
            request(c, MEET_OPEN, c->point, c->point_port, out);
            return true;
        }
        return false;
    case MEET_PUNCHING:
        if (now - c->since_ms >= MEET_DIRECT_MS) {
            begin(c, MEET_RELAY_ASKING, now);
            return meet_client_due(c, now, out);
        }
        if (now - c->punched_ms < MEET_PUNCH_MS)
            return false;
        punch(c, now, out);
        return true;
    case MEET_RELAYED:
        // The point forgets a relay whose members it has not heard from; the match's own datagrams
        // keep it, and this keeps it across a lull.
        if (now - c->sent_ms < MEET_KEEP_MS)
            return false;
        c->sent_ms = now;
        request(c, MEET_RELAY, c->point, c->point_port, out);
        return true;
    default:
        return false;
    }
}

bool meet_client_lost(const MeetClient* c)
{
    return (c->step == MEET_OPENING || c->step == MEET_ASKING || c->step == MEET_RELAY_ASKING) &&
           c->tries >= MEET_ASK_TRIES;
}
