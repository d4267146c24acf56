// The meeting point's rooms and its relay.
#include "meet/rooms.h"

#include <algorithm>
#include <cstring>

namespace meet {

// Turns each incoming datagram into a Verdict for the caller to act on; nothing is sent from here.
// Datagrams that meet_is_ours accepts are parsed and go by kind to open, ask or relay, and the
// rest go to pass, which forwards them between the two members of a relaying room. So a host's
// open comes first, then a joiner's ask, then a relay request from either, before anything is
// forwarded. Three maps must change together: the rooms by number, the one room each endpoint
// belongs to, and the count of rooms each address hosts. Silence ends membership through sweep.
Rooms::Rooms(const Limits& limits, std::function<uint32_t()> random) : limits_(limits), random_(std::move(random)) {}

// The pointer stays good while other rooms come and go, since unordered_map does not move its
// elements, but it dies with its own room.
Rooms::Room* Rooms::room_of(uint32_t id)
{
    auto it = rooms_.find(id);
    return it == rooms_.end() ? nullptr : &it->second;
}

// Fills the next free slot. A verdict has two, and ask, which may answer both joiner and host, is
// the most that one datagram needs.
void Rooms::answer(Verdict& v, const Endpoint& to, const MeetMessage& m)
{
    const int i = v.answers++;
    v.to[i] = to;
    v.sizes[i] = meet_encode(m, v.bytes[i], sizeof v.bytes[i]);
}

void Rooms::refuse(Verdict& v, const Endpoint& to, const MeetMessage& asked)
{
    ++counts_.refused;
    MeetMessage m{};
    m.kind = MEET_NO_ROOM;
    m.room = asked.room;
    std::memcpy(m.nonce, asked.nonce, MEET_NONCE_BYTES);
    answer(v, to, m);
}

// Does nothing when there is no joiner. Relaying ends with it, so a later joiner's datagrams are
// not passed until relay is asked for again.
void Rooms::drop_joiner(Room& r)
{
    if (!r.has_joiner)
        return;
    member_of_.erase(r.joiner);
    r.has_joiner = false;
    r.relaying = false;
}

// The room goes last: the joiner and host entries are found through r, which dangles once rooms_
// erases it.
void Rooms::close(uint32_t id)
{
    Room* r = room_of(id);
    if (!r)
        return;
    drop_joiner(*r);
    member_of_.erase(r->host);
    auto held = rooms_of_address_.find(r->host.address);
    // An address's last room takes its count from 1 to 0 and removes the entry, so the map holds
    // only addresses that host a room now.
    if (held != rooms_of_address_.end() && --held->second <= 0)
        rooms_of_address_.erase(held);
    rooms_.erase(id);
    ++counts_.closed;
}

void Rooms::open(Verdict& v, uint64_t now, const Endpoint& from, const MeetMessage& m)
{
    // The host's own room, asked for again (its answer was lost) or kept open.
    auto member = member_of_.find(from);
    if (member != member_of_.end()) {
        Room* r = room_of(member->second);
        if (r && r->host == from && (m.room == 0 || m.room == r->id)) {
            r->host_seen = now;
            // The newest nonce replaces the old one, because ask copies it into the notice it
            // sends the host.
            std::memcpy(r->host_nonce, m.nonce, MEET_NONCE_BYTES);
            MeetMessage a{};
            a.kind = MEET_ROOM;
            a.room = r->id;
            std::memcpy(a.nonce, m.nonce, MEET_NONCE_BYTES);
            a.address = from.address;
            a.port = from.port;
            answer(v, from, a);
            return;
        }
        // An address that moves to another room leaves its old one.
        if (r && r->host == from)
            close(r->id);
        else if (r)
            drop_joiner(*r);
    }
    // A room named that is not here any more (the point was restarted) is opened again under
    // its number, so a waiting host keeps its code; one that is another host's is not given.
    uint32_t id = m.room;
    if (id != 0 && room_of(id)) {
        refuse(v, from, m);
        return;
    }
    auto held = rooms_of_address_.find(from.address);
    // Counted after the sender's old room was closed, so that one takes up no place. With the
    // default of 8 per address, a held count of 7 still opens a room and 8 is refused.
    if (rooms_.size() >= limits_.rooms_max ||
        (held != rooms_of_address_.end() && held->second >= limits_.rooms_per_address)) {
        refuse(v, from, m);
        return;
    }
    // Skipped when the request named a number. Zero means no room named, so a drawn 0 is passed
    // over like a number in use, and 16 failed draws end in a refusal.
    for (int tries = 0; id == 0 && tries < 16; ++tries) {
        const uint32_t drawn = random_();
        if (drawn != 0 && !room_of(drawn))
            id = drawn;
    }
    if (id == 0) {
        refuse(v, from, m);
        return;
    }
    Room& r = rooms_[id];
    r.id = id;
    r.host = from;
    r.host_seen = now;
    std::memcpy(r.host_nonce, m.nonce, MEET_NONCE_BYTES);
    member_of_[from] = id;
    ++rooms_of_address_[from.address];
    ++counts_.opened;
    MeetMessage a{};
    a.kind = MEET_ROOM;
    a.room = id;
    std::memcpy(a.nonce, m.nonce, MEET_NONCE_BYTES);
    a.address = from.address;
    a.port = from.port;
    answer(v, from, a);
}

void Rooms::ask(Verdict& v, uint64_t now, const Endpoint& from, const MeetMessage& m)
{
    Room* r = room_of(m.room);
    if (!r || r->host == from) {
        refuse(v, from, m);
        return;
    }
    if (r->has_joiner && r->joiner != from) {
        // A room holds one match: another joiner waits until the first has been silent a while.
        if (r->relaying || now - r->joiner_seen < limits_.joiner_hold_ms) {
            // With the default hold of 10000 ms, a joiner last seen at 5000 keeps its place at
            // 12000 and loses it at 15000. Once relaying, it keeps it until sweep drops it.
            refuse(v, from, m);
            return;
        }
        drop_joiner(*r);
    }
    // An address and port that were another room's (a router gives a port again) leave it.
    auto member = member_of_.find(from);
    if (member != member_of_.end() && member->second != r->id) {
        Room* old = room_of(member->second);
        if (old && old->host == from)
            close(old->id);
        else if (old)
            drop_joiner(*old);
        r = room_of(m.room);
    }
    r->has_joiner = true;
    r->joiner = from;
    r->joiner_seen = now;
    member_of_[from] = r->id;
    MeetMessage to_joiner{};
    to_joiner.kind = MEET_PEER;
    to_joiner.room = r->id;
    std::memcpy(to_joiner.nonce, m.nonce, MEET_NONCE_BYTES);
    to_joiner.address = r->host.address;
    to_joiner.port = r->host.port;
    answer(v, from, to_joiner);
    // The host hears of its joiner under its own request's tail, which nobody off the path knows.
    if (r->noted_ms == 0 || now - r->noted_ms >= limits_.peer_notes_ms) {
        // Zero means the host was never told. At the default 250 ms, a notice at 1000 holds back
        // others until 1250, while the joiner gets its own answer every time.
        r->noted_ms = now;
        MeetMessage to_host{};
        to_host.kind = MEET_PEER;
        to_host.room = r->id;
        std::memcpy(to_host.nonce, r->host_nonce, MEET_NONCE_BYTES);
        to_host.address = from.address;
        to_host.port = from.port;
        answer(v, r->host, to_host);
    }
}

void Rooms::relay(Verdict& v, uint64_t now, const Endpoint& from, const MeetMessage& m)
{
    Room* r = room_of(m.room);
    if (!r || !r->has_joiner || (r->host != from && r->joiner != from)) {
        refuse(v, from, m);
        return;
    }
    (r->host == from ? r->host_seen : r->joiner_seen) = now;
    // One member's request is enough: the flag belongs to the room and opens both directions.
    r->relaying = true;
    MeetMessage a{};
    a.kind = MEET_RELAYING;
    a.room = r->id;
    std::memcpy(a.nonce, m.nonce, MEET_NONCE_BYTES);
    answer(v, from, a);
}

// A bucket starts full and refills with time, up to its burst. By default 100 ms gives back 50
// datagrams and 100000 bytes. A refused datagram costs nothing, and one larger than the byte burst
// never passes.
bool Rooms::paced(Bucket& b, uint64_t now, size_t size)
{
    if (b.at_ms == 0) {
        b.datagrams = limits_.datagrams_burst;
        b.bytes = limits_.bytes_burst;
    } else {
        const double s = double(now - b.at_ms) / 1000.0;
        b.datagrams = std::min(limits_.datagrams_burst, b.datagrams + s * limits_.datagrams_per_s);
        b.bytes = std::min(limits_.bytes_burst, b.bytes + s * limits_.bytes_per_s);
    }
    b.at_ms = now;
    if (b.datagrams < 1 || b.bytes < double(size))
        return false;
    b.datagrams -= 1;
    b.bytes -= double(size);
    return true;
}

void Rooms::pass(Verdict& v, uint64_t now, const Endpoint& from, size_t size)
{
    auto member = member_of_.find(from);
    Room* r = member == member_of_.end() ? nullptr : room_of(member->second);
    if (!r || !r->relaying || !r->has_joiner) {
        ++counts_.dropped;
        return;
    }
    const bool from_host = r->host == from;
    (from_host ? r->host_seen : r->joiner_seen) = now;
    // The sender's time is already noted, so datagrams dropped for pace still keep its place. Each
    // direction has its own bucket, so one side's flood does not use up the other's.
    if (!paced(r->pace[from_host ? 0 : 1], now, size)) {
        ++counts_.dropped;
        return;
    }
    v.forward = true;
    v.forward_to = from_host ? r->joiner : r->host;
    ++counts_.relayed;
    counts_.relayed_bytes += size;
}

Verdict Rooms::take(uint64_t now_ms, const Endpoint& from, const unsigned char* data, size_t size)
{
    Verdict v;
    if (!meet_is_ours(data, size)) {
        pass(v, now_ms, from, size);
        return v;
    }
    MeetMessage m;
    // A datagram that is ours but does not parse is dropped here and never reaches pass.
    if (!meet_parse(data, size, &m)) {
        ++counts_.dropped;
        return v;
    }
    switch (m.kind) {
    case MEET_OPEN: open(v, now_ms, from, m); break;
    case MEET_ASK: ask(v, now_ms, from, m); break;
    case MEET_RELAY: relay(v, now_ms, from, m); break;
    default: ++counts_.dropped; break;  // answers are the point's to send, not to take
    }
    return v;
}

void Rooms::sweep(uint64_t now_ms)
{
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        Room& r = it->second;
        // The joiner is judged first, so its time no longer counts for the room once it is
        // dropped. With the default 60000 ms, a host last seen at 1000 and a joiner at 31000 keep
        // the room until 91000, when both go in one pass.
        if (r.has_joiner && now_ms - r.joiner_seen >= limits_.room_ms)
            drop_joiner(r);
        const uint64_t seen = std::max(r.host_seen, r.has_joiner ? r.joiner_seen : 0);
        const uint32_t id = it->first;
        // Steps on before close erases this element, which would leave the iterator invalid.
        ++it;
        if (now_ms - seen >= limits_.room_ms)
            close(id);
    }
}

}  // namespace meet
