/*
 * Builds, at compile time, the preset pattern, arrangement, wave, tone and kit tables that CPreset
 * reads. The style pattern include file is expanded twice through QX_STYLE_PATTERN: once to define
 * each pattern's terminated note list, and once to emit its record into seqPresetPtnInfo. After
 * those records come 32 generated metronome records and one BREAK record. Arrangements 0 to 48 map
 * each style's six patterns onto nine measures, and arrangement 49 plays the 4/4 metronome. Every
 * note list and every arrangement map ends with a terminating entry.
 */
#include "General/Com/PresetTables.h"

#include <array>
#include <cstddef>
#include <utility>

// Everything here is built at compile time, so the tables exist before any static object of
// the program could ask for them.

namespace {

// This terminating entry ends every note list: Terminated appends it to each style pattern,
// metronome lists put it after their last click, and BREAK consists of it alone.
constexpr SEQNote kTerminateNote{0xFFFFFFFFu, 0xFFFF, 0xFF, 0xFF};
// This is the length of a whole note. A 4/4 style pattern of two measures is 2 × 384 = 768 long.
constexpr std::uint32_t kWholeNote = 384;
// This is a time-signature code in the metronome's encoding. Numerator(19) is (19 & 7) + 1 = 4 and
// Denominator(19) is 1 << (19 >> 3) = 4, so every style pattern and BREAK is 4/4.
constexpr std::uint8_t kFourFour = 19;
// Bytes the device's own tables carry at the end of every pattern record.
constexpr std::uint8_t kPatternRecordTail[4] = {0x08, 0x32, 0x00, 0x00};

// Copies a fixed note array into a std::array one element longer and puts kTerminateNote in the
// extra last slot.
template <std::size_t N>
constexpr std::array<SEQNote, N + 1> Terminated(const SEQNote (&notes)[N])
{
    std::array<SEQNote, N + 1> list{};
    for (std::size_t i = 0; i < N; ++i) {
        list[i] = notes[i];
    }
    list[N] = kTerminateNote;
    return list;
}

// --- style patterns 0..293 ---

#define QX_STYLE_PATTERN(index, name, measures, ...)                                                    \
    constexpr SEQNote kStyleRaw##index[] = __VA_ARGS__;                                                 \
    constexpr auto kStyleNotes##index = Terminated(kStyleRaw##index);
#include "General/Com/PresetStylePatterns.inc"
#undef QX_STYLE_PATTERN

// --- metronome patterns 294..325: one per time-signature code ---

constexpr long kMetronomeCount = 32;
// A code's numerator is at most (7 & 7) + 1 = 8, so each metronome list holds up to eight clicks
// plus its terminator.
constexpr std::size_t kMaxClicks = 8;

// The low three bits give the beat count minus one, and the bits above give the power of two of
// the beat unit. Code 10 is (10 & 7) + 1 = 3 beats of 1 << 1 = 2, that is 3/2; code 31 is 8/8.
constexpr long Numerator(long code) { return (code & 7) + 1; }
constexpr long Denominator(long code) { return 1L << (code >> 3); }

// Builds one list per code, with click k lying k × 384 / denominator into the measure. Code 19
// (4/4) clicks at 0, 96, 192 and 288, and code 26 (3/8) at 0, 48 and 96. Slots past the terminator
// stay value-initialised.
constexpr std::array<std::array<SEQNote, kMaxClicks + 1>, kMetronomeCount> MakeMetronomeNotes()
{
    std::array<std::array<SEQNote, kMaxClicks + 1>, kMetronomeCount> lists{};
    for (long code = 0; code < kMetronomeCount; ++code) {
        auto& list = lists[static_cast<std::size_t>(code)];
        const long clicks = Numerator(code);
        for (long k = 0; k < clicks; ++k) {
            // The first click of the measure is the accented one.
            list[static_cast<std::size_t>(k)] = SEQNote{
                static_cast<std::uint32_t>(k * static_cast<long>(kWholeNote) / Denominator(code)), 0,
                static_cast<std::uint8_t>(k == 0 ? 34 : 33), 100};
        }
        // The terminator goes right after the last click, at index numerator, which is at most 8
        // and so always within the nine slots.
        list[static_cast<std::size_t>(clicks)] = kTerminateNote;
    }
    return lists;
}
// Lives in static storage, so the pointer each metronome record keeps into it stays valid for the
// whole run.
constexpr auto kMetronomeNotes = MakeMetronomeNotes();

// Builds the record for metronome pattern 294 + code. It has the name "Metro", the code in the
// time-signature position, one measure, and a length of numerator × 384 / denominator, e.g. 4 ×
// 384 / 4 = 1536 for code 19.
constexpr _SEQPtnInfo_ MetronomeRecord(long code)
{
    return _SEQPtnInfo_{{'M', 'e', 't', 'r', 'o'},
                        static_cast<std::uint8_t>(code),
                        0,
                        1,
                        static_cast<std::uint32_t>(Numerator(code) * static_cast<long>(kWholeNote) / Denominator(code)),
                        kMetronomeNotes[static_cast<std::size_t>(code)].data(),
                        {kPatternRecordTail[0], kPatternRecordTail[1], kPatternRecordTail[2], kPatternRecordTail[3]}};
}

// BREAK, the last pattern (326), contains no notes: its list is the terminator alone, so it is one
// empty 4/4 measure.
constexpr SEQNote kBreakNotes[] = {kTerminateNote};

// This is the second expansion of the same include file. Each style pattern now becomes a 4/4
// record whose length is measures × 384 and whose notes are the list defined under the same index
// by the first expansion.
#define QX_STYLE_PATTERN(index, name, measures, ...)                                                    \
    _SEQPtnInfo_{name,                                                                                  \
                 kFourFour,                                                                             \
                 0,                                                                                     \
                 measures,                                                                              \
                 (measures) * kWholeNote,                                                               \
                 kStyleNotes##index.data(),                                                             \
                 {kPatternRecordTail[0], kPatternRecordTail[1], kPatternRecordTail[2], kPatternRecordTail[3]}},

constexpr _SEQPtnInfo_ seqPresetPtnInfo[] = {
#include "General/Com/PresetStylePatterns.inc"
    MetronomeRecord(0), MetronomeRecord(1), MetronomeRecord(2), MetronomeRecord(3),
    MetronomeRecord(4), MetronomeRecord(5), MetronomeRecord(6), MetronomeRecord(7),
    MetronomeRecord(8), MetronomeRecord(9), MetronomeRecord(10), MetronomeRecord(11),
    MetronomeRecord(12), MetronomeRecord(13), MetronomeRecord(14), MetronomeRecord(15),
    MetronomeRecord(16), MetronomeRecord(17), MetronomeRecord(18), MetronomeRecord(19),
    MetronomeRecord(20), MetronomeRecord(21), MetronomeRecord(22), MetronomeRecord(23),
    MetronomeRecord(24), MetronomeRecord(25), MetronomeRecord(26), MetronomeRecord(27),
    MetronomeRecord(28), MetronomeRecord(29), MetronomeRecord(30), MetronomeRecord(31),
    _SEQPtnInfo_{"BREAK", kFourFour, 0, 1, kWholeNote, kBreakNotes,
                 {kPatternRecordTail[0], kPatternRecordTail[1], kPatternRecordTail[2], kPatternRecordTail[3]}},
};

#undef QX_STYLE_PATTERN

// Fails the build unless the include file supplies exactly 294 style patterns, since 294 + 32 + 1
// must come to 327.
static_assert(std::size(seqPresetPtnInfo) == 327);

// --- arrangements ---

struct SArrangeRow {
    // ArrangeRecord pads or cuts this name to the record's name field.
    const char* name;
    // Drum kit number written into the arrangement record; the kit group is always 0.
    std::uint8_t kit;
    std::uint16_t tempo; // beats per minute times ten
    // Measure at which each of the nine map entries starts, in the part order of kOrder.
    std::uint16_t starts[9];
};

// Arrangements 0..48, one per style: IN, V1, F1, V2, F2, V2, E, BREAK, V1.
constexpr SArrangeRow kStyleArranges[] = {
    {"ROCK1", 2, 1300, {0, 1, 3, 5, 7, 9, 11, 15, 18}},
    {"ROCK2", 2, 1300, {0, 2, 4, 6, 8, 10, 12, 16, 19}},
    {"ROCK3", 2, 1180, {0, 2, 5, 6, 9, 10, 14, 16, 19}},
    {"ROCK4", 2, 1180, {0, 4, 7, 8, 11, 12, 14, 18, 21}},
    {"ROCK5", 2, 1040, {0, 4, 7, 8, 11, 12, 14, 16, 19}},
    {"ROCK6", 1, 860, {0, 1, 8, 9, 16, 17, 21, 23, 26}},
    {"HdRck1", 2, 1300, {0, 4, 7, 8, 11, 12, 14, 17, 20}},
    {"HdRck2", 3, 980, {0, 2, 9, 10, 17, 18, 22, 24, 27}},
    {"HdRck3", 2, 1260, {0, 4, 7, 8, 11, 12, 14, 19, 22}},
    {"HdRck4", 2, 1200, {0, 3, 6, 7, 10, 11, 14, 17, 20}},
    {"HdRck5", 2, 1180, {0, 1, 4, 5, 8, 9, 11, 12, 15}},
    {"HEAVY1", 3, 2100, {0, 4, 10, 12, 18, 20, 24, 28, 31}},
    {"HEAVY2", 3, 1200, {0, 2, 8, 10, 16, 18, 20, 22, 25}},
    {"HEAVY3", 3, 1200, {0, 2, 8, 10, 16, 18, 20, 23, 26}},
    {"HEAVY4", 2, 1620, {0, 2, 8, 10, 16, 18, 20, 23, 26}},
    {"HEAVY5", 2, 1090, {0, 4, 7, 8, 11, 12, 14, 15, 18}},
    {"POP1", 2, 1180, {0, 2, 5, 6, 9, 10, 12, 16, 19}},
    {"POP2", 0, 1180, {0, 2, 5, 6, 9, 10, 12, 14, 17}},
    {"POP3", 2, 1180, {0, 2, 5, 6, 9, 10, 12, 14, 17}},
    {"POP4", 2, 1180, {0, 2, 5, 6, 9, 10, 12, 16, 19}},
    {"POP5", 2, 1400, {0, 2, 5, 6, 9, 10, 12, 14, 17}},
    {"POP6", 0, 960, {0, 2, 5, 6, 9, 10, 12, 14, 17}},
    {"POP7", 1, 660, {0, 3, 6, 7, 10, 11, 13, 15, 18}},
    {"POP8", 0, 1510, {0, 4, 7, 8, 15, 16, 20, 23, 26}},
    {"BALLAD1", 2, 700, {0, 4, 7, 8, 11, 12, 14, 17, 20}},
    {"BALLAD2", 1, 890, {0, 1, 4, 5, 8, 9, 11, 13, 16}},
    {"BLUES1", 1, 1240, {0, 1, 4, 5, 8, 9, 12, 15, 18}},
    {"BLUES2", 0, 1920, {0, 4, 11, 12, 19, 20, 24, 28, 31}},
    {"BLUES3", 1, 1240, {0, 2, 9, 10, 17, 18, 22, 25, 28}},
    {"BLUES4", 0, 1480, {0, 4, 7, 8, 11, 12, 14, 16, 19}},
    {"R&B1", 0, 1100, {0, 4, 7, 8, 11, 12, 14, 17, 20}},
    {"R&B2", 0, 1540, {0, 2, 5, 6, 9, 10, 12, 17, 20}},
    {"R&B3", 1, 1080, {0, 4, 7, 8, 11, 12, 14, 17, 20}},
    {"R&B4", 0, 960, {0, 4, 11, 12, 19, 20, 24, 25, 28}},
    {"R&B5", 0, 940, {0, 4, 7, 8, 11, 12, 14, 18, 21}},
    {"JAZZ1", 4, 1400, {0, 2, 4, 6, 8, 10, 12, 14, 17}},
    {"JAZZ2", 4, 1400, {0, 4, 6, 8, 10, 12, 14, 16, 19}},
    {"JAZZ3", 4, 1400, {0, 4, 11, 12, 19, 20, 24, 29, 32}},
    {"FUSION1", 1, 1200, {0, 4, 11, 12, 19, 20, 24, 28, 31}},
    {"FUSION2", 2, 1180, {0, 1, 4, 5, 8, 9, 11, 14, 17}},
    {"HipHop1", 5, 930, {0, 1, 8, 9, 16, 17, 21, 22, 25}},
    {"HipHop2", 8, 1020, {0, 2, 9, 10, 17, 18, 22, 24, 27}},
    {"FUNK", 5, 1100, {0, 1, 3, 5, 7, 9, 11, 12, 15}},
    {"HOUSE", 6, 1140, {0, 2, 5, 6, 9, 10, 12, 14, 17}},
    {"Cntry1", 4, 1180, {0, 2, 5, 6, 9, 10, 12, 13, 16}},
    {"Cntry2", 4, 1180, {0, 1, 4, 5, 8, 9, 11, 13, 16}},
    {"Other1", 7, 960, {0, 1, 8, 9, 16, 17, 21, 23, 26}},
    {"Other2", 1, 1180, {0, 4, 6, 8, 10, 12, 14, 18, 21}},
    {"Other3", 2, 1250, {0, 1, 4, 5, 8, 9, 11, 13, 16}},
};
// Each style owns six consecutive patterns, and 49 × 6 = 294 fills exactly the style pattern
// range.
constexpr long kStyleCount = 49;
static_assert(std::size(kStyleArranges) == kStyleCount);

// The 294 style patterns plus 32 metronome patterns put BREAK at 326.
constexpr std::uint16_t kBreakPattern = 326;
// Metronome patterns start at 294 and the 4/4 code is 19, so this is 294 + 19 = 313.
constexpr std::uint16_t kFourFourMetronome = 313;
// Ends every arrangement map; its all-ones measure, tempo and pattern fields set it apart from any
// real entry.
constexpr _SEQArngMap_ kTerminateMap{0xFFFF, 0xFFFF, 0, 0, 0xFFFF, {0, 0, 0, 0}};

// Builds an arrangement map entry starting at a measure, with a tempo and a pattern number; the
// other fields stay zero.
constexpr _SEQArngMap_ Map(std::uint16_t measure, std::uint16_t tempo, std::uint16_t pattern)
{
    return _SEQArngMap_{measure, tempo, 0, 0, pattern, {0, 0, 0, 0}};
}

// Turns each style row into nine map entries plus a terminator, each entry carrying the row's
// tempo. Style s owns patterns 6s..6s+5, so for ROCK2 (s = 1) the fourth entry, part V2, plays
// pattern 6 + 3 = 9 from measure 6. Its eighth entry plays BREAK (326) from measure 16, at 1300,
// that is 130 beats per minute.
constexpr std::array<std::array<_SEQArngMap_, 10>, kStyleCount> MakeStyleMaps()
{
    // Parts of a style: 0 IN, 1 V1, 2 F1, 3 V2, 4 F2, 5 E; -1 the shared BREAK.
    constexpr int kOrder[9] = {0, 1, 2, 3, 4, 3, 5, -1, 1};
    std::array<std::array<_SEQArngMap_, 10>, kStyleCount> lists{};
    for (long s = 0; s < kStyleCount; ++s) {
        const SArrangeRow& row = kStyleArranges[s];
        auto& list = lists[static_cast<std::size_t>(s)];
        for (std::size_t m = 0; m < 9; ++m) {
            const std::uint16_t pattern =
                kOrder[m] < 0 ? kBreakPattern : static_cast<std::uint16_t>(6 * s + kOrder[m]);
            list[m] = Map(row.starts[m], row.tempo, pattern);
        }
        // The tenth slot, after the nine entries, ends the map.
        list[9] = kTerminateMap;
    }
    return lists;
}
constexpr auto kStyleMaps = MakeStyleMaps();
// This is the map of arrangement 49: one entry playing the 4/4 metronome pattern from measure 0 at
// 1200, that is 120 beats per minute, then the terminator.
constexpr _SEQArngMap_ kMetronomeMaps[] = {Map(0, 1200, kFourFourMetronome), kTerminateMap};

// Record names stand blank-padded to 12 bytes, without a terminating NUL.
constexpr _SEQArngInfo_ ArrangeRecord(const char* name, std::uint8_t kit)
{
    // Value-initialised, so every field not set below starts at zero.
    _SEQArngInfo_ record{};
    std::size_t i = 0;
    // Copies at most the field's size, so a longer name is cut and no NUL is written.
    for (; name[i] != '\0' && i < sizeof record.name; ++i) {
        record.name[i] = name[i];
    }
    // Blank-fills the rest of the field, so in the 12-byte field "ROCK1" is followed by seven
    // spaces.
    for (; i < sizeof record.name; ++i) {
        record.name[i] = ' ';
    }
    record.kitGroup = 0;
    record.kitNumber = kit;
    record.reserved[0] = 0;
    record.reserved[1] = 0;
    return record;
}

// Records 0..48 follow kStyleArranges. The record after them, at index kStyleCount = 49, is the
// metronome arrangement using kit 0.
constexpr std::array<_SEQArngInfo_, kPresetArrangeCount> MakeArrangeRecords()
{
    std::array<_SEQArngInfo_, kPresetArrangeCount> records{};
    for (long s = 0; s < kStyleCount; ++s) {
        records[static_cast<std::size_t>(s)] = ArrangeRecord(kStyleArranges[s].name, kStyleArranges[s].kit);
    }
    records[kStyleCount] = ArrangeRecord("Metro4/4", 0);
    return records;
}

// Expands to the 49 style map pointers in order, then the metronome map, so pointer i belongs to
// arrangement record i.
template <std::size_t... I>
constexpr std::array<const _SEQArngMap_*, kPresetArrangeCount> MakeArrangeMapPointers(std::index_sequence<I...>)
{
    return {kStyleMaps[I].data()..., kMetronomeMaps};
}

} // namespace

// constinit makes the build fail unless these are constant-initialised, so other static objects
// may read the tables during their own construction.
constinit const SSeqPresetPatternInfoTable seqPresetPatternInfoTable{
    static_cast<std::int32_t>(std::size(seqPresetPtnInfo)), seqPresetPtnInfo};

constinit const std::array<_SEQArngInfo_, kPresetArrangeCount> gSeqPresetArngInfo = MakeArrangeRecords();
constinit const std::array<const _SEQArngMap_*, kPresetArrangeCount> gArngPtn_Preset =
    MakeArrangeMapPointers(std::make_index_sequence<kStyleCount>{});

// --- waves, tones and kits of the preset wave data file ---

constinit const SPresetWaveRow gPresetWaveRows[kPresetWaveCount] = {
    {"hiq.wav", 3300, 1378, 2754, 0},
    {"116natstk.wav", 6084, 17699, 17698, 0},
    {"metro_k.wav", 41508, 4018, 8034, 0},
    {"metro_b.wav", 49572, 4692, 4626, 1},
    {"7kdry1_3.wav", 58980, 10098, 5896, 3},
    {"7sreal13.wav", 79204, 9138, 5533, 0},
    {"137dbhdt2.wav", 97508, 27070, 24417, 1},
    {"chhd.wav", 151652, 5426, 10850, 0},
    {"lowtom.wav", 162532, 16669, 33336, 0},
    {"ohhzc.wav", 195876, 27346, 10957, 3},
    {"midtom.wav", 250596, 16504, 33006, 0},
    {"crash1cs.wav", 283620, 40994, 21565, 3},
    {"hitom.wav", 365636, 16308, 32614, 0},
    {"ride_cym.wav", 398276, 22586, 9419, 3},
    {"cow1s_2.wav", 443460, 2297, 4592, 0},
    {"clva.wav", 448068, 1689, 3376, 0},
    {"fat_snr.wav", 451460, 12354, 24706, 0},
    {"7kmdvrb3a.wav", 476196, 10758, 21514, 0},
    {"fish_7s3a.wav", 497732, 14117, 28232, 0},
    {"d01#35verbk_r.wav", 525988, 23221, 23228, 0},
    {"077wets_r2.wav", 572452, 29428, 29427, 0},
    {"brsltap.wav", 631332, 11538, 23074, 0},
    {"213bd60.wav", 654436, 12770, 25538, 0},
    {"hhsd460a.wav", 680004, 10090, 20178, 0},
    {"dnck960c.wav", 700196, 7874, 15746, 0},
    {"Q77ch60.wav", 715972, 4242, 8482, 0},
    {"Q77oho.wav", 724484, 16834, 33666, 0},
    {"Q77cy.wav", 758180, 19643, 12264, 1},
    {"hssn260a.wav", 797476, 12434, 24866, 0},
    {"8bdsh60a.wav", 822372, 16024, 32046, 0},
    {"Q77s460.wav", 854436, 15085, 30168, 0},
    {"150-4_Q77tom.wav", 884612, 7139, 6647, 1},
    {"150-3_Q77tom.wav", 898916, 5160, 4804, 1},
    {"150-2_Q77tom.wav", 909252, 4667, 4414, 1},
    {"150-1_Q77tom.wav", 918596, 4651, 4469, 1},
};

// Row t becomes tone t, whose id ends in t. AddToneInfo scales the values, multiplying times by 16
// and dividing levels by 255.
constinit const SPresetToneRow gPresetToneRows[kPresetToneCount] = {
    {0, 240, 336, 182},   {1, 789, 339, 255},   {2, 759, 306, 255},   {3, 256, 2106, 170},
    {4, 328, 414, 213},   {5, 256, 384, 250},   {6, 500, 1400, 138},  {7, 758, 504, 182},
    {8, 384, 1296, 138},  {9, 304, 2239, 186},  {10, 296, 1200, 155}, {11, 1528, 3239, 122},
    {12, 368, 1056, 110}, {13, 360, 4130, 200}, {14, 96, 344, 65},    {15, 48, 328, 99},
    {0, 240, 336, 182},   {16, 2056, 720, 198}, {9, 304, 2239, 240},  {17, 2384, 630, 233},
    {18, 1152, 472, 230}, {19, 1182, 296, 255}, {20, 1498, 0, 255},   {7, 702, 458, 127},
    {4, 535, 430, 220},   {21, 792, 464, 221},  {22, 1246, 486, 217}, {23, 520, 432, 222},
    {24, 959, 502, 195},  {16, 539, 448, 55},   {25, 256, 290, 172},  {26, 312, 1088, 215},
    {27, 718, 2225, 205}, {13, 240, 3690, 213}, {28, 752, 608, 240},  {29, 1320, 638, 248},
    {30, 928, 440, 234},  {31, 306, 1021, 255}, {32, 306, 1021, 255}, {33, 284, 1021, 255},
    {34, 284, 1021, 255},
};

// Indexed by kit number: Load names kit k from entry k.
constinit const char* const gPresetKitNames[kPresetKitCount] = {"STD 1", "STD 2",  "ROOM",   "HARD", "JAZZ",
                                                                 "HIP-HOP", "HOUSE", "REGGAE", "Q77"};

// Cells are {tone, level byte} for kits 0..8.
constinit const SPresetKitRow gPresetKitRows[kPresetKitNoteRowCount] = {
    {27, 64, false, {{0, 0}, {16, 0}, {16, 0}, {16, 93}, {16, 0}, {16, 93}, {16, 93}, {16, 0}, {16, 0}}},
    {31, 64, false, {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}},
    {33, 64, false, {{2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}}},
    {34, 64, false, {{3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}, {3, 0}}},
    {35, 64, false, {{4, 0}, {4, 0}, {19, 0}, {21, 0}, {24, 0}, {26, 16}, {28, 54}, {4, 0}, {35, 18}}},
    {36, 64, false, {{4, 0}, {4, 0}, {19, 0}, {21, 0}, {24, 0}, {26, 16}, {28, 54}, {4, 0}, {35, 18}}},
    {38, 64, false, {{5, 0}, {17, 0}, {20, 0}, {22, 0}, {25, 0}, {27, 34}, {29, 0}, {34, 32}, {36, 0}}},
    {40, 64, false, {{5, 0}, {17, 0}, {20, 0}, {22, 0}, {25, 0}, {27, 34}, {29, 0}, {34, 32}, {36, 0}}},
    {41, 96, false, {{6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {37, 0}}},
    {42, 47, true, {{7, 51}, {7, 51}, {7, 51}, {23, 51}, {7, 51}, {7, 51}, {30, 53}, {7, 16}, {30, 53}}},
    {45, 80, false, {{8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {8, 0}, {38, 0}}},
    {46, 47, true, {{9, 48}, {18, 48}, {18, 48}, {18, 51}, {18, 48}, {18, 48}, {31, 64}, {18, 16}, {31, 53}}},
    {48, 69, false, {{10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 0}, {39, 0}}},
    {49, 48, false, {{11, 48}, {11, 48}, {11, 48}, {11, 0}, {11, 80}, {11, 80}, {32, 21}, {11, 0}, {32, 21}}},
    {50, 37, false, {{12, 0}, {12, 0}, {12, 0}, {12, 0}, {12, 0}, {12, 0}, {12, 0}, {12, 0}, {40, 0}}},
    {51, 84, false, {{13, 27}, {13, 27}, {13, 27}, {13, 42}, {13, 119}, {13, 119}, {33, 128}, {13, 0}, {33, 128}}},
    {56, 56, false, {{14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}, {14, 0}}},
    {75, 64, false, {{15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}, {15, 0}}},
};
