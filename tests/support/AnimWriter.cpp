/*
 * Turns animation clips, built in memory or parsed from a line-based text, into the bytes of a
 * clip file. ParseDescription fills a Clip, WriteBlock lays its tracks out as one little-endian
 * block, and WriteContainer puts headers and optional padding around that block; StillRootClipFile
 * runs the three in that order. Inside WriteBlock a track's format word picks its time encoding
 * and either the plain or the bit-packed key encoder, unless the track brings raw bytes. The
 * writers append to a byte vector and patch offsets and sizes in afterwards, once the positions
 * are known.
 */
#include "tests/support/AnimWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <sstream>

namespace AnimWrite {

namespace {

using VintraMath::TQPair;

void PutU8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(uint8_t(v)); }
void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float f) { PutU32(out, std::bit_cast<uint32_t>(f)); }
// Overwrites four bytes that already exist, low byte first; `at + 4` must not pass the end of
// `out`. It fills in values that were not yet known when their place was reserved.
void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}
// Pads with zeros to a multiple of `to`, counted from the start of the vector, so the alignment
// holds relative to the block's first byte. `to` must not be zero.
void Align(std::vector<uint8_t>& out, size_t to)
{
    while (out.size() % to)
        out.push_back(0);
}

// Maps -1..1 to -32767..32767, rounding halves away from zero: 0.5 gives 16383.5 and so 16384.
// Values outside the range saturate, and -32768 is not produced, which keeps the scale symmetric.
int16_t Quantise(float v)
{
    const float q = std::round(v * 32767.0f);
    return int16_t(std::clamp(q, -32767.0f, 32767.0f));
}

uint32_t SwapBytes(uint32_t v) { return __builtin_bswap32(v); }

bool Has(uint16_t f, uint16_t bit) { return (f & bit) != 0; }
// Both two-bit width fields, bits 10-11 and 12-13, must be 3. PlainKeyData reads the same bits as
// separate rotation and translation widths.
bool Packed(uint16_t f) { return (f & 0x3C00) == 0x3C00; }
// Lists the components present in a three-bit mask whose highest bit stands for x: 5 (binary 101)
// gives {0, 2}, so x and z. This ascending order is also the order in which the values are stored.
std::vector<int> Components(unsigned bits3)
{
    std::vector<int> c;
    for (int i = 0; i < 3; ++i)
        if (bits3 & (4u >> i))
            c.push_back(i);
    return c;
}

// Rotations are stored in the w ≥ 0 hemisphere when w is not stored.
TQPair Hemisphere(TQPair k)
{
    // q and -q are the same rotation, so flipping all four signs loses nothing, and the sign of a
    // w left out is then known.
    if (k.q.w < 0.0f)
        k.q = VintraMath::Quat(-k.q.x, -k.q.y, -k.q.z, -k.q.w);
    return k;
}

float TranslationScale(Track const& t)
{
    // A scale set on the track wins even when keys exceed it; Quantise then saturates those keys.
    if (t.scale != 0.0f)
        return t.scale;
    float s = 0.0f;
    for (const TQPair& k : t.keys)
        s = std::max({s, std::fabs(k.t.x), std::fabs(k.t.y), std::fabs(k.t.z)});
    // Missing or all-zero keys would give a scale of 0, and the encoders divide by it.
    return s == 0.0f ? 1.0f : s;
}

// MSB-first bit stream.
struct BitWriter {
    std::vector<uint8_t> bytes;
    size_t bit = 0;
    // Appends the low `width` bits of `value`, highest first, and adds a byte when the next bit
    // begins one. Width 0 writes nothing. Putting 5 with width 3 into an empty stream gives 0xA0,
    // and the next field continues in the same byte, with no alignment between fields or keys.
    void Put(uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if (bit / 8 >= bytes.size())
                bytes.push_back(0);
            if ((value >> i) & 1u)
                bytes[bit / 8] |= uint8_t(0x80u >> (bit % 8));
            ++bit;
        }
    }
};

// Builds the bit-packed data: for translation a float scale, its bases and its widths, then the
// rotation's bases and widths, then one continuous bit stream, key by key. Bases given on the
// track skip the derivation; the widths and every row of fields must then be given too, with one
// entry per present component.
std::vector<uint8_t> PackedKeyData(Track const& t)
{
    const uint16_t f = t.format;
    std::vector<int> tc, rc;
    if (Has(f, 0x100))
        tc = Components(f & 7u);
    if (Has(f, 0x200))
        rc = Components((f >> 4) & 7u);
    const size_t n = tc.size() + rc.size();
    std::vector<uint16_t> bases = t.packedBases;
    std::vector<uint8_t> widths = t.packedWidths;
    std::vector<std::vector<uint32_t>> fields = t.packedFields;
    const float scale = TranslationScale(t);
    if (bases.empty()) {
        // Quantise every component, then give it the narrowest field.
        std::vector<std::vector<int>> values(t.keys.size());
        for (size_t k = 0; k < t.keys.size(); ++k) {
            // The mask covers x, y and z only, so w is not stored in this encoding and every
            // rotation needs the flip.
            const TQPair key = Hemisphere(t.keys[k]);
            for (int c : tc)
                values[k].push_back(Quantise(key.t[c] / scale));
            for (int c : rc)
                values[k].push_back(Quantise(key.q[c]));
        }
        bases.resize(n);
        widths.resize(n);
        fields.assign(t.keys.size(), std::vector<uint32_t>(n));
        for (size_t c = 0; c < n; ++c) {
            int lo = 32767, hi = -32767;
            for (const auto& v : values) {
                lo = std::min(lo, v[c]);
                hi = std::max(hi, v[c]);
            }
            // Without keys the limits still hold their start values; zeroing them gives base 0 and
            // width 0.
            if (values.empty())
                lo = hi = 0;
            int w = 0;
            // Finds the narrowest field that covers the spread. Quantised values differ by at most
            // 65534, so w stops at 16 and the shift stays in range.
            while ((1 << w) - 1 < hi - lo)
                ++w;
            widths[c] = uint8_t(w);
            // The base lies 2^(w-1) - 1 above the lowest value, so a value equals base + field -
            // (2^(w-1) - 1). Values from -3 to 6 have a spread of 9 and need w = 4; the base is -3
            // + 8 - 1 = 4, and 6 is stored as field 9, since 4 + 9 - 7 = 6. At width 0 the base is
            // the value itself.
            bases[c] = uint16_t(w == 0 ? lo : lo + (1 << (w - 1)) - 1);
            for (size_t k = 0; k < values.size(); ++k)
                fields[k][c] = uint32_t(values[k][c] - lo);
        }
    }
    std::vector<uint8_t> out;
    if (Has(f, 0x100)) {
        PutF32(out, scale);
        for (size_t i = 0; i < tc.size(); ++i)
            PutU16(out, bases[i]);
        for (size_t i = 0; i < tc.size(); ++i)
            PutU8(out, widths[i]);
    }
    // The lists hold translation first, so the rotation's part begins at tc.size(), which is 0
    // without translation.
    for (size_t i = tc.size(); i < n; ++i)
        PutU16(out, bases[i]);
    for (size_t i = tc.size(); i < n; ++i)
        PutU8(out, widths[i]);
    BitWriter bits;
    for (const auto& key : fields)
        for (size_t c = 0; c < n; ++c)
            bits.Put(key[c], widths[c]);
    out.insert(out.end(), bits.bytes.begin(), bits.bytes.end());
    return out;
}

// Builds the unpacked data: an optional scale, then for each key its translation followed by its
// rotation, without padding. A channel's nibble is either a code (1 for four floats, others for
// 16-bit values) or, with its top bit set, a mask of present components whose element type comes
// from the width field.
std::vector<uint8_t> PlainKeyData(Track const& t)
{
    const uint16_t f = t.format;
    const bool hasT = Has(f, 0x100), hasR = Has(f, 0x200);
    const bool tPresence = Has(f, 0x8), rPresence = Has(f, 0x80);
    const int tWidth = (f >> 12) & 3, rWidth = (f >> 10) & 3;
    const int tCode = f & 0xF, rCode = (f >> 4) & 0xF;
    const float scale = TranslationScale(t);
    std::vector<uint8_t> out;
    // The scale goes out once, ahead of the keys, for code 2 or a mask with 16-bit elements; float
    // translations are stored unscaled.
    if (hasT && ((!tPresence && tCode == 2) || (tPresence && tWidth == 1)))
        PutF32(out, scale);
    for (const TQPair& raw : t.keys) {
        // Only a component mask or code 3 can leave w out. Rotations stored with all four
        // components by code keep the signs they were given.
        const bool reconstructs = hasR && (rPresence || rCode == 3);
        const TQPair k = reconstructs ? Hemisphere(raw) : raw;
        if (hasT) {
            if (!tPresence && tCode == 1) {
                for (int c = 0; c < 4; ++c)
                    PutF32(out, k.t[c]);
            } else if (!tPresence) {
                for (int c = 0; c < 3; ++c)
                    PutU16(out, uint16_t(Quantise(k.t[c] / scale)));
            } else {
                for (int c : Components(f & 7u)) {
                    if (tWidth == 1)
                        PutU16(out, uint16_t(Quantise(k.t[c] / scale)));
                    else
                        PutF32(out, k.t[c]);
                }
            }
        }
        if (hasR) {
            if (!rPresence && rCode == 1) {
                for (int c = 0; c < 4; ++c)
                    PutF32(out, k.q[c]);
            } else if (!rPresence) {
                for (int c = 0; c < (rCode == 2 ? 4 : 3); ++c)
                    PutU16(out, uint16_t(Quantise(k.q[c])));
            } else {
                for (int c : Components((f >> 4) & 7u)) {
                    if (rWidth == 1)
                        PutU16(out, uint16_t(Quantise(k.q[c])));
                    else
                        PutF32(out, k.q[c]);
                }
            }
        }
    }
    return out;
}

std::vector<uint8_t> KeyTimes(Track const& t)
{
    if (!t.rawKeyTimes.empty())
        return t.rawKeyTimes;
    std::vector<uint8_t> out;
    for (double time : t.times) {
        // The top two bits pick the type of a time. The integer kinds drop the fraction, so 2.9 is
        // stored as 2.
        switch (t.format & 0xC000) {
        case 0xC000: PutU8(out, uint32_t(time)); break;
        case 0x8000: PutU16(out, uint32_t(time)); break;
        default: PutF32(out, float(time)); break;
        }
    }
    return out;
}

} // namespace

// Writes header, track records, key times, key data and name in that order, then patches the
// offsets. For one track with two 16-bit times and two keys of eight floats, the records start at
// 64, the times at 80, the key data at 96 and the name at 160. These positions go to `layout` if
// it is not null.
std::vector<uint8_t> WriteBlock(Clip const& clip, BlockLayout* layout)
{
    const size_t n = clip.tracks.size();
    std::vector<uint8_t> out;
    PutU32(out, 0x616E696D);
    PutU32(out, 0);
    PutU32(out, clip.tag);
    PutU32(out, 0);
    PutU32(out, 0);                  // name offset: written at load
    PutU32(out, uint32_t(n));
    PutF32(out, 0.0f);               // duration: computed at load
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 28);                 // table header size
    PutU32(out, 0);
    PutU32(out, 0x7777);             // base: ignored, set at load
    // Four offset words are still to come, 16 bytes, so `table` is 64 and equals the position of
    // the first record. That is why the records offset is 0; the other three offsets are counted
    // from here as well.
    const size_t table = out.size() + 16;  // 36 + 28
    PutU32(out, 0);                  // records offset
    const size_t keyTimeBaseAt = out.size();
    PutU32(out, 0);
    const size_t keyDataBaseAt = out.size();
    PutU32(out, 0);
    const size_t nameAt = out.size();
    PutU32(out, 0);

    BlockLayout l;
    l.records = out.size();
    // Reserves 16 zeroed bytes per track, so everything behind the records gets its final position
    // before their contents are known.
    out.resize(out.size() + 16 * n);
    l.keyTimes = out.size();
    for (size_t i = 0; i < n; ++i) {
        Align(out, 4);
        l.trackKeyTimes.push_back(out.size());
        const std::vector<uint8_t> times = KeyTimes(clip.tracks[i]);
        out.insert(out.end(), times.begin(), times.end());
    }
    Align(out, 16);
    l.keyData = out.size();
    for (size_t i = 0; i < n; ++i) {
        Align(out, 4);
        l.trackKeyData.push_back(out.size());
        Track const& t = clip.tracks[i];
        // Raw bytes win over both encoders; an empty rawKeyData counts as not given.
        const std::vector<uint8_t> data =
            !t.rawKeyData.empty() ? t.rawKeyData : Packed(t.format) ? PackedKeyData(t) : PlainKeyData(t);
        out.insert(out.end(), data.begin(), data.end());
    }
    l.name = out.size();
    out.insert(out.end(), clip.name.begin(), clip.name.end());
    out.push_back(0);
    Align(out, 4);

    SetU32(out, keyTimeBaseAt, uint32_t(l.keyTimes - table));
    SetU32(out, keyDataBaseAt, uint32_t(l.keyData - table));
    SetU32(out, nameAt, uint32_t(l.name - table));
    // Offsets in a record count from the key-time or key-data base, not from `table`, so a reader
    // has to add both.
    for (size_t i = 0; i < n; ++i) {
        Track const& t = clip.tracks[i];
        const size_t r = l.records + 16 * i;
        SetU32(out, r, t.boneCrc);
        SetU32(out, r + 4, uint32_t(l.trackKeyTimes[i] - l.keyTimes));
        SetU32(out, r + 8, uint32_t(l.trackKeyData[i] - l.keyData));
        // A keyCount of 0 or more is written even when it disagrees with the number of times.
        const int16_t count = t.keyCount >= 0 ? t.keyCount : int16_t(t.times.size());
        out[r + 12] = uint8_t(uint16_t(count));
        out[r + 13] = uint8_t(uint16_t(count) >> 8);
        out[r + 14] = uint8_t(t.format);
        out[r + 15] = uint8_t(t.format >> 8);
    }
    if (layout)
        *layout = l;
    return out;
}

// Puts headers in front of the block. `swapped` changes the header words alone; the block's bytes
// are copied as they stand. With a pack header the block starts at byte 64: 16 bytes of outer
// header, 32 of pack header and 16 of block header.
std::vector<uint8_t> WriteContainer(std::vector<uint8_t> const& block, Container kind, bool swapped)
{
    constexpr uint32_t kTag = 0x514E3458;   // "QN4X"
    constexpr uint32_t kPack = 0x7061636B;  // "pack"
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v) {
        if (swapped)
            v = SwapBytes(v);
        PutU32(out, v);
    };
    if (kind != Container::Bare) {
        word(kTag);
        word(kind == Container::Outer ? 0x64617461u /* "data" */ : kPack);
        word(0);
        word(0);
    }
    size_t totalAt = 0;
    if (kind == Container::Packed || kind == Container::PackedPadded) {
        word(kPack);
        word(0);
        word(0);
        word(kind == Container::PackedPadded ? 1 : 0);
        word(0);
        word(0);
        totalAt = out.size();
        word(0);
        word(0);
    }
    word(kTag);
    word(0);
    word(0);
    // Counts the block alone, without padding, whereas the pack header's total covers the whole
    // output, padding included.
    word(uint32_t(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    if (kind == Container::PackedPadded) {
        // Padding: zeros, then a byte that counts them; the reader drops it
        // and two more bytes.
        const uint8_t pad = uint8_t(13);
        // Adds 14 zeros and then the count 13, 15 bytes in all: the counted 13 plus the two more.
        out.insert(out.end(), size_t(pad) + 1, 0);
        out.push_back(pad);
    }
    // Zero can mean "no pack header" because a real position is 40, behind the outer header.
    // SetU32 bypasses `word`, so the total has to be swapped here.
    if (totalAt) {
        uint32_t total = uint32_t(out.size());
        if (swapped)
            total = SwapBytes(total);
        SetU32(out, totalAt, total);
    }
    return out;
}

// Stops at the first error. `clip` is reset beforehand and can be left partly filled on failure;
// `error` may be null. Lines with times or keys add to the most recent track, so several `times`
// lines accumulate.
bool ParseDescription(std::string const& text, Clip* clip, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](std::string const& what) {
        if (error)
            *error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    auto number = [](std::string const& s, double* v) {
        try {
            size_t used = 0;
            if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0)
                *v = double(std::stoul(s, &used, 16));
            else
                *v = std::stod(s, &used);
            // The whole word must be consumed, so "12x" is refused. The conversions throw on text
            // without a number or on a value out of range, and the catch turns that into false.
            return used == s.size();
        } catch (...) {
            return false;
        }
    };
    *clip = Clip{};
    while (std::getline(in, line)) {
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string keyword;
        // Blank lines and lines with only a comment still count towards the line number.
        if (!(words >> keyword))
            continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;)
            args.push_back(w);
        if (keyword == "name") {
            if (args.size() != 1)
                return fail("name takes one word");
            clip->name = args[0];
        } else if (keyword == "tag") {
            double v = 0;
            if (args.size() != 1 || !number(args[0], &v))
                return fail("tag takes one number");
            clip->tag = uint32_t(v);
        } else if (keyword == "track") {
            double format = 0;
            if (args.size() != 2 || !number(args[1], &format) || format < 0 || format > 0xFFFF)
                return fail("track takes a bone name and a format word");
            Track t;
            t.boneCrc = NameCrc(args[0].c_str());
            t.format = uint16_t(format);
            clip->tracks.push_back(t);
        } else if (keyword == "times" || keyword == "key") {
            if (clip->tracks.empty())
                return fail(keyword + " before any track");
            std::vector<double> values;
            for (const std::string& a : args) {
                double v = 0;
                if (!number(a, &v))
                    return fail("\"" + a + "\" is not a number");
                values.push_back(v);
            }
            Track& t = clip->tracks.back();
            if (keyword == "times") {
                t.times.insert(t.times.end(), values.begin(), values.end());
            } else {
                if (values.size() != 7)
                    return fail("key takes seven numbers: tx ty tz qx qy qz qw");
                t.keys.emplace_back(VintraMath::Vec4(float(values[0]), float(values[1]), float(values[2]), 0.0f),
                                    VintraMath::Quat(float(values[3]), float(values[4]), float(values[5]),
                                                     float(values[6])));
            }
        } else {
            return fail("unknown keyword \"" + keyword + "\"");
        }
    }
    // Times and keys may come in any order within a track, so their counts are compared only at
    // the end; the message then carries the number of the last line.
    for (size_t i = 0; i < clip->tracks.size(); ++i)
        if (clip->tracks[i].times.size() != clip->tracks[i].keys.size())
            return fail("track " + std::to_string(i) + " has " + std::to_string(clip->tracks[i].times.size()) +
                        " times and " + std::to_string(clip->tracks[i].keys.size()) + " keys");
    return true;
}

// The name passes through the text parser and must be a single word: a space in it also gives an
// empty result. Format 0x8311 selects 16-bit times and four floats each for translation and
// rotation.
std::string StillRootClipFile(std::string const& name)
{
    Clip clip;
    std::string error;
    if (!ParseDescription("name " + name + "\ntrack root[0] 0x8311\ntimes 0 30\n"
                          "key 0 0 0  0 0 0 1\nkey 0 0 0  0 0 0 1\n",
                          &clip, &error))
        return std::string();  // a name with a line break: no clip, and its load fails
    const std::vector<uint8_t> bytes = WriteContainer(WriteBlock(clip), Container::PackedPadded, true);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace AnimWrite
