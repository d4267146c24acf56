// The score as tables, one text per bar and part, turned into patterns.
#include "tools/music_score.h"

#include "tools/chip_samples.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum Channel { CH_DRUMS, CH_BASS, CH_LEAD, CH_CHORDS };

constexpr int BARS = 4;          // bars in a pattern
constexpr int ROWS_PER_BAR = 16;  // sixteenth notes
constexpr int VIBRATO_AFTER = 2;  // rows a lead note is held before it wobbles
constexpr uint8_t LEAD_VIBRATO = 0x43;

struct Chord {
    const char* name;
    int root;       // note number of the bass and chord root
    uint8_t arp;    // the other two chord notes, in semitones above the root
};

constexpr Chord CHORDS[] = {
    {"Am", 9, 0x37}, {"F", 5, 0x47}, {"C", 12, 0x47}, {"G", 7, 0x47}, {"Dm", 14, 0x37}, {"E", 4, 0x47},
};

// Drums, one character a row: K kick, S snare, h hat, . nothing.
constexpr const char* KICKS = "K...K...K...K.h.";
constexpr const char* BEAT = "K.h.S.h.K.K.S.h.";
constexpr const char* BEAT_SKIP = "K.h.S.h.K.h.S.Sh";
constexpr const char* FILL = "K.h.S.h.K.S.SSSS";
// Bass: R root, O octave above, . held. Chords: x struck, . held, - silent.
constexpr const char* OCTAVES = "R.O.R.O.R.O.R.O.";
constexpr const char* STABS = "x..x..x.x..x..x.";
constexpr const char* REST = "----------------";

// Lead, one token a row: a note (the tracker names it two octaves below how it sounds),
// ... held, ^^^ stopped.
constexpr const char* HOOK[BARS] = {
    "A-2 ... ... C-3 ... ... E-3 ... A-3 ... ... ... G-3 ... E-3 ...",
    "F-3 ... ... E-3 ... ... C-3 ... A-2 ... ... ... C-3 ... D-3 ...",
    "G-2 ... ... C-3 ... ... E-3 ... G-3 ... ... ... A-3 ... G-3 ...",
    "D-3 ... ... B-2 ... ... G-2 ... B-2 ... D-3 ... ... ... ^^^ ...",
};
constexpr const char* BRIDGE[BARS] = {
    "F-3 ... E-3 ... D-3 ... A-2 ... ... ... D-3 ... F-3 ... A-3 ...",
    "G-3 ... ... ... F-3 ... D-3 ... B-2 ... ... ... D-3 ... G-3 ...",
    "E-3 ... D-3 ... C-3 ... E-3 ... G-3 ... ... ... A-3 ... G-3 ...",
    "G#3 ... ... ... ... ... ... ... E-3 ... B-2 ... G#2 ... B-2 ...",
};
constexpr const char* TURN[BARS] = {
    BRIDGE[0], BRIDGE[1], BRIDGE[2],
    "G#3 ... ... ... B-3 ... ... ... E-3 ... ... ... ... ... ^^^ ...",
};

struct Section {
    const char* chords[BARS];
    const char* drums[BARS];
    const char* bass[BARS];
    const char* stabs[BARS];
    const char* const* lead;  // null: the lead rests
};

// One section per pattern, in pattern number order.
constexpr Section SECTIONS[MUSIC_PATTERN_COUNT] = {
    {{"Am", "F", "C", "G"}, {KICKS, BEAT, BEAT, FILL}, {OCTAVES, OCTAVES, OCTAVES, OCTAVES},
     {REST, STABS, STABS, STABS}, nullptr},
    {{"Am", "F", "C", "G"}, {BEAT, BEAT, BEAT, BEAT_SKIP}, {OCTAVES, OCTAVES, OCTAVES, OCTAVES},
     {STABS, STABS, STABS, STABS}, HOOK},
    {{"Dm", "G", "C", "E"}, {BEAT, BEAT, BEAT, FILL}, {OCTAVES, OCTAVES, OCTAVES, OCTAVES},
     {STABS, STABS, STABS, STABS}, BRIDGE},
    {{"Dm", "G", "C", "E"}, {BEAT, BEAT, BEAT, FILL}, {OCTAVES, OCTAVES, OCTAVES, OCTAVES},
     {STABS, STABS, STABS, STABS}, TURN},
};

// Settings at the top of the first pattern, so a restart of the loop sets them again. Row 1
// carries the drum and bass panning because row 0 of those channels sets speed and tempo;
// the lead and chords are silent in the first bar.
struct Setting {
    int row;
    Channel channel;
    uint8_t effect;
    uint8_t param;
};
constexpr Setting SETTINGS[] = {
    {0, CH_DRUMS, FX_SPEED, MUSIC_SPEED}, {0, CH_BASS, FX_SPEED, MUSIC_TEMPO},
    {1, CH_DRUMS, FX_PANNING, 0x78},      {1, CH_BASS, FX_PANNING, 0x88},
    {0, CH_LEAD, FX_PANNING, 0xB0},       {0, CH_CHORDS, FX_PANNING, 0x48},
};

bool fail(const std::string& what)
{
    std::puts(("make_music: " + what).c_str());
    return false;
}

const Chord* chord_named(const char* name)
{
    for (const Chord& c : CHORDS)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

// "C-2", "G#3": note number, or NO_NOTE for anything else.
int parse_note(const char* token)
{
    static constexpr char LETTERS[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    for (int i = 0; i < 12; ++i)
        if (token[0] == LETTERS[2 * i] && token[1] == LETTERS[2 * i + 1] && token[2] >= '1' && token[2] <= '3')
            return (token[2] - '1') * 12 + i;
    return NO_NOTE;
}

bool put_drums(ModPattern& p, int bar, const char* beat)
{
    for (int r = 0; r < ROWS_PER_BAR; ++r) {
        ModCell& cell = p.cells[bar * ROWS_PER_BAR + r][CH_DRUMS];
        switch (beat[r]) {
        case 'K': cell = {DRUM_NOTE, SLOT_KICK, 0, 0}; break;
        case 'S': cell = {DRUM_NOTE, SLOT_SNARE, 0, 0}; break;
        case 'h': cell = {HAT_NOTE, SLOT_HAT, 0, 0}; break;
        case '.': break;
        default: return fail(std::string("unknown drum '") + beat[r] + "'");
        }
    }
    return true;
}

bool put_bass(ModPattern& p, int bar, const char* line, const Chord& chord)
{
    for (int r = 0; r < ROWS_PER_BAR; ++r) {
        ModCell& cell = p.cells[bar * ROWS_PER_BAR + r][CH_BASS];
        if (line[r] == 'R' || line[r] == 'O')
            cell = {chord.root + (line[r] == 'O' ? 12 : 0), SLOT_BASS, 0, 0};
        else if (line[r] != '.')
            return fail(std::string("unknown bass step '") + line[r] + "'");
    }
    return true;
}

// Struck chords are arpeggios: the effect cycles root and chord notes every tick, and it has
// to be repeated on every row the chord sounds.
bool put_stabs(ModPattern& p, int bar, const char* line, const Chord& chord)
{
    for (int r = 0; r < ROWS_PER_BAR; ++r) {
        ModCell& cell = p.cells[bar * ROWS_PER_BAR + r][CH_CHORDS];
        if (line[r] == 'x')
            cell = {chord.root, SLOT_CHORD, FX_ARPEGGIO, chord.arp};
        else if (line[r] == '.')
            cell = {NO_NOTE, 0, FX_ARPEGGIO, chord.arp};
        else if (line[r] != '-')
            return fail(std::string("unknown chord step '") + line[r] + "'");
    }
    return true;
}

bool put_lead(ModPattern& p, int bar, const char* line)
{
    if (std::strlen(line) != ROWS_PER_BAR * 4 - 1)
        return fail(std::string("a lead bar needs 16 tokens: ") + line);
    int held = -1;  // rows the current note has sounded; -1 while silent
    for (int r = 0; r < ROWS_PER_BAR; ++r) {
        const char* token = line + 4 * r;
        ModCell& cell = p.cells[bar * ROWS_PER_BAR + r][CH_LEAD];
        if (std::strncmp(token, "...", 3) == 0) {
            if (held >= 0 && ++held >= VIBRATO_AFTER)
                cell = {NO_NOTE, 0, FX_VIBRATO, LEAD_VIBRATO};
        } else if (std::strncmp(token, "^^^", 3) == 0) {
            cell = {NO_NOTE, 0, FX_VOLUME, 0};
            held = -1;
        } else {
            const int note = parse_note(token);
            if (note == NO_NOTE)
                return fail("unknown lead note " + std::string(token, 3));
            cell = {note, SLOT_LEAD, 0, 0};
            held = 0;
        }
    }
    return true;
}

bool put_section(ModPattern& p, const Section& s)
{
    for (int bar = 0; bar < BARS; ++bar) {
        const Chord* chord = chord_named(s.chords[bar]);
        if (!chord)
            return fail(std::string("unknown chord ") + s.chords[bar]);
        if (!put_drums(p, bar, s.drums[bar]) || !put_bass(p, bar, s.bass[bar], *chord) ||
            !put_stabs(p, bar, s.stabs[bar], *chord) || (s.lead && !put_lead(p, bar, s.lead[bar])))
            return false;
    }
    return true;
}

}  // namespace

bool music_song(ModSong& song)
{
    song.title = "klavix";
    song.samples = chip_samples();
    song.orders.assign(MUSIC_ORDERS, MUSIC_ORDERS + MUSIC_ORDER_COUNT);
    song.patterns.assign(MUSIC_PATTERN_COUNT, ModPattern{});
    for (int i = 0; i < MUSIC_PATTERN_COUNT; ++i)
        if (!put_section(song.patterns[i], SECTIONS[i]))
            return false;
    for (const Setting& s : SETTINGS) {
        ModCell& cell = song.patterns[MUSIC_ORDERS[0]].cells[s.row][s.channel];
        if (cell.effect != 0 || cell.param != 0)
            return fail("a setting would replace an effect of the first pattern");
        cell.effect = s.effect;
        cell.param = s.param;
    }
    return true;
}
