// Four-channel tracker module layout: header, sample records, order list, patterns, sample data.
#include "tools/mod_file.h"

namespace {

// Periods of the notes C-1 to B-3 at finetune 0, the table every four-channel player uses.
constexpr uint16_t PERIODS[MOD_NOTES] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
};

constexpr int TITLE_BYTES = 20;
constexpr int SAMPLE_NAME_BYTES = 22;
constexpr char SIGNATURE[] = "M.K.";
// ProTracker writes this in the restart byte. Players that tell trackers apart by that byte
// (libxmp) take any other value for a Noisetracker module, which knows no tempo command: they
// read the song's tempo as ticks a row and play it twenty times too slowly.
constexpr uint8_t PROTRACKER_RESTART_MARK = 0x7F;

void put_text(std::vector<uint8_t>& out, const std::string& text, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void put_u16_be(std::vector<uint8_t>& out, int v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Lengths and loop positions are counted in 16-bit words; a loop of one word means none.
void put_sample_record(std::vector<uint8_t>& out, const ModSample* s)
{
    put_text(out, s ? s->name : "", SAMPLE_NAME_BYTES);
    const int words = s ? static_cast<int>(s->data.size() / 2) : 0;
    put_u16_be(out, words);
    out.push_back(0);  // finetune
    out.push_back(static_cast<uint8_t>(s ? s->volume : 0));
    const bool looped = s && s->loop_start >= 0;
    put_u16_be(out, looped ? s->loop_start / 2 : 0);
    put_u16_be(out, looped ? words - s->loop_start / 2 : 1);
}

void put_cell(std::vector<uint8_t>& out, const ModCell& c)
{
    const int period = mod_period(c.note);
    out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (period >> 8)));
    out.push_back(static_cast<uint8_t>(period & 0xFF));
    out.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
    out.push_back(c.param);
}

}  // namespace

int mod_period(int note)
{
    return note >= 0 && note < MOD_NOTES ? PERIODS[note] : 0;
}

double mod_rate(int note)
{
    return MOD_CLOCK / (2 * mod_period(note));
}

std::vector<uint8_t> mod_bytes(const ModSong& song)
{
    std::vector<uint8_t> out;
    put_text(out, song.title, TITLE_BYTES);
    for (int i = 0; i < MOD_SAMPLE_SLOTS; ++i)
        put_sample_record(out, i < static_cast<int>(song.samples.size()) ? &song.samples[i] : nullptr);

    out.push_back(static_cast<uint8_t>(song.orders.size()));
    out.push_back(PROTRACKER_RESTART_MARK);
    for (int i = 0; i < MOD_ORDER_SLOTS; ++i)
        out.push_back(i < static_cast<int>(song.orders.size()) ? song.orders[i] : 0);
    out.insert(out.end(), SIGNATURE, SIGNATURE + 4);

    for (const ModPattern& p : song.patterns)
        for (const auto& row : p.cells)
            for (const ModCell& cell : row)
                put_cell(out, cell);
    for (const ModSample& s : song.samples)
        out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}
