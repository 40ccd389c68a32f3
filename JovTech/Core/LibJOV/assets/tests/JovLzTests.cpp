/*
 * Checks the compressor and decompressor by round trips, by the exact commands chosen, and against
 * a second, slower decoder. A stream mixes 16-bit flag words with the bytes their commands need:
 * ParseCommands turns one back into commands to show what the encoder chose, and ReferenceDecode
 * is the measure for damaged input. Random data comes from fixed seeds, so a failure repeats on
 * the next run. The last test covers the block transform, whose output is compared byte by byte.
 */
#include "JovTech/Core/LibJOV/assets/JovLz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An empty result means that the data did not shrink: the encoder then reports a size above the
// input's. The output has one byte more than the input, and callers must test for empty before
// they use the stream.
Bytes Compress(const Bytes& in)
{
    Bytes out(in.size() + 1);
    const size_t n = JovLzCompress(out.data(), in.data(), in.size());
    if (n > in.size())
        return {};
    out.resize(n);
    return out;
}

Bytes RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

// One command of a stream as the format defines it, for checking what the
// encoder chose.
struct Command {
    enum Kind { Literal, Short, Long, End } kind;
    size_t length;
    size_t distance;
    int extraByte;  // the length byte of a long match with a zero nibble, else -1
};

// Expects a well-formed stream that has an end command; on a shorter one at() throws and the test
// fails. It gathers lengths and distances but rebuilds no data.
std::vector<Command> ParseCommands(const Bytes& s)
{
    std::vector<Command> commands;
    size_t pos = 0;
    unsigned word = 0;
    int left = 0;
    auto fetch = [&] {
        // Flag words are stored low byte first and used from the lowest bit up.
        word = s.at(pos) | s.at(pos + 1) << 8;
        pos += 2;
        left = 16;
    };
    auto bit = [&] {
        const int b = word & 1;
        word >>= 1;
        // The next word is fetched as soon as the sixteenth bit is taken, not when a seventeenth
        // is needed. It therefore lies before the bytes of the command in progress, and a later
        // fetch would read those bytes as flags.
        if (--left == 0)
            fetch();
        return b;
    };
    fetch();
    for (;;) {
        if (bit()) {
            ++pos;
            commands.push_back({Command::Literal, 1, 0, -1});
        } else if (bit()) {
            const int lo = s.at(pos++);
            const int hi = s.at(pos++);
            // The high nibble of the second byte extends the first to 12 bits, counted back from
            // 4096. Bytes 0xFF 0xFF give 4096 - 4095 = 1, and the low nibble 15 gives length 18.
            const size_t distance = 4096 - (((hi >> 4) << 8) | lo);
            if (hi & 15) {
                commands.push_back({Command::Long, size_t(hi & 15) + 3, distance, -1});
                continue;
            }
            // A zero nibble means that a length byte follows. Its value plus one is the length, so
            // 2 gives 3 and 255 gives 256, while the value 0 is kept for the end of the stream.
            const int c = s.at(pos++);
            if (c == 0) {
                commands.push_back({Command::End, 0, 0, 0});
                return commands;
            }
            commands.push_back({Command::Long, size_t(c) + 1, distance, c});
        } else {
            const int x = bit();
            const int y = bit();
            // Two flag bits, high one first, give a length from 3 to 6, and a single byte gives a
            // distance from 1 to 256.
            commands.push_back({Command::Short, size_t(x * 2 + y) + 3, 256 - size_t(s.at(pos++)), -1});
        }
    }
}

TEST(JovLz, CompressibleDataRoundTrips)
{
    const std::string text = "the asset catalog finds every asset by name and type; the asset catalog loads it. ";
    Bytes repeated;
    for (int i = 0; i < 200; ++i)
        repeated.insert(repeated.end(), text.begin(), text.end());
    Bytes mixed = RandomBytes(3000, 7);
    mixed.insert(mixed.end(), 5000, 0x20);
    const Bytes more = RandomBytes(64, 9);
    // Prefixes of 3 to 62 bytes of one block follow each other, so the matches vary in length and
    // distance.
    for (int i = 0; i < 100; ++i)
        mixed.insert(mixed.end(), more.begin(), more.begin() + (i % 60) + 3);
    Bytes bigRandomRuns;  // longer than the window, so positions wrap around the ring
    for (int i = 0; i < 40; ++i) {
        // The seeds repeat after five chunks, so each chunk comes back 1500 bytes later, well
        // inside the reach of a long match.
        const Bytes chunk = RandomBytes(300, static_cast<uint32_t>(i % 5));
        bigRandomRuns.insert(bigRandomRuns.end(), chunk.begin(), chunk.end());
    }

    for (const Bytes* input : {&repeated, &mixed, &bigRandomRuns}) {
        const Bytes packed = Compress(*input);
        ASSERT_FALSE(packed.empty());
        ASSERT_LT(packed.size(), input->size());
        Bytes out(input->size());
        EXPECT_EQ(JovLzDecompress(out.data(), out.size(), packed.data(), packed.size()),
                  static_cast<int64_t>(input->size()));
        EXPECT_EQ(out, *input);
    }
}

TEST(JovLz, IncompressibleAndEmptyInputAreReportedAsNotSmaller)
{
    for (size_t n : {size_t{0}, size_t{1}, size_t{5}, size_t{4000}}) {
        const Bytes input = RandomBytes(n, 3);
        Bytes out(n + 1);
        // A size above n is the sign for "not smaller", and it holds for empty input too, where
        // the end command alone already takes more than 0 bytes.
        EXPECT_GT(JovLzCompress(out.data(), input.data(), n), n) << n;
    }
}

TEST(JovLz, RunOfEqualBytesIsOneLiteralThenLongestMatchesAtDistanceOne)
{
    const Bytes run(1000, 'a');
    const Bytes packed = Compress(run);
    ASSERT_EQ(packed.size(), 132u);  // 8 flag words, 1 literal byte, 56 two-byte matches, end
    // Read from the lowest bit, 0x55 is 1, then 0 1, 0 1, 0 1 and the first bit of another pair.
    EXPECT_EQ(packed[0], 0x55);     // literal, then match bits 0 1 ...
    EXPECT_EQ(packed[2], 'a');
    EXPECT_EQ(packed[3], 0xFF);     // distance 1
    EXPECT_EQ(packed[4], 0xFF);     // ... and length 18
    const std::vector<Command> commands = ParseCommands(packed);
    ASSERT_EQ(commands.size(), 58u);
    EXPECT_EQ(commands[0].kind, Command::Literal);
    for (size_t i = 1; i < 56; ++i) {
        EXPECT_EQ(commands[i].kind, Command::Long);
        EXPECT_EQ(commands[i].length, 18u);
        EXPECT_EQ(commands[i].distance, 1u);
    }
    // One literal and 55 matches of 18 cover 991 of the 1000 bytes, which leaves 9 for the last
    // match.
    EXPECT_EQ(commands[56].length, 9u);
    EXPECT_EQ(commands[57].kind, Command::End);
}

TEST(JovLz, ShortAndDistantMatchesUseTheirOwnCommands)
{
    // "abc" again 303 bytes later: too far for a short match, so a long
    // match whose length 3 needs the extra byte 2. "wxyz" again 10 bytes
    // later: a short match.
    Bytes input = {'a', 'b', 'c'};
    const Bytes filler = RandomBytes(300, 11);
    input.insert(input.end(), filler.begin(), filler.end());
    input.insert(input.end(), {'a', 'b', 'c', 'w', 'x', 'y', 'z', 1, 2, 3, 4, 5, 6, 'w', 'x', 'y', 'z'});
    // The random filler cannot shrink, so this long run of zeros is what makes the whole input
    // compress; without it Compress would return nothing to examine.
    input.insert(input.end(), 2000, 0);
    const Bytes packed = Compress(input);
    ASSERT_FALSE(packed.empty());
    const std::vector<Command> commands = ParseCommands(packed);
    ASSERT_GT(commands.size(), 315u);
    size_t at = 0;
    const Command* distant = nullptr;
    const Command* near = nullptr;
    for (const Command& c : commands) {
        if (at == 303)
            distant = &c;
        if (at == 316)
            near = &c;
        // The sum of the lengths is the output position at which the next command starts, so the
        // two commands are found by where they write, not by their index.
        at += c.length;
    }
    ASSERT_NE(distant, nullptr);
    EXPECT_EQ(distant->kind, Command::Long);
    EXPECT_EQ(distant->length, 3u);
    EXPECT_EQ(distant->distance, 303u);
    EXPECT_EQ(distant->extraByte, 2);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(near->kind, Command::Short);
    EXPECT_EQ(near->length, 4u);
    EXPECT_EQ(near->distance, 10u);
    Bytes out(input.size());
    EXPECT_EQ(JovLzDecompress(out.data(), out.size(), packed.data(), packed.size()), int64_t(input.size()));
    EXPECT_EQ(out, input);
}

// These streams are written by hand, so they hold the decoder to the format even if the encoder
// and decoder were to change together.
TEST(JovLz, HandMadeStreamsDecode)
{
    // In the first stream 0xA3 gives, from the lowest bit, 1 and 1 for two literals, 0 0 for a
    // short match, 0 1 for length 4, then 0 1 for the end. The byte 0xFE means distance 256 - 254
    // = 2. The match is longer than its distance, so it copies bytes it has just written: "AB"
    // becomes "ABABAB".
    struct Case {
        const char* what;
        Bytes stream;
        std::string expected;
    } cases[] = {
        // literal A, literal B, short match length 4 distance 2, end
        {"short match", {0xA3, 0x00, 'A', 'B', 0xFE, 0, 0, 0}, "ABABAB"},
        // literal x, long match distance 1 with length byte 9 (length 10), end
        {"long match with length byte", {0x15, 0x00, 'x', 0xFF, 0xF0, 9, 0, 0, 0}, std::string(11, 'x')},
        // just the end command
        {"empty", {0x02, 0x00, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        char out[64] = {};
        EXPECT_EQ(JovLzDecompress(out, sizeof out, c.stream.data(), c.stream.size()),
                  static_cast<int64_t>(c.expected.size()))
            << c.what;
        EXPECT_EQ(std::string(out, c.expected.size()), c.expected) << c.what;
    }
}

TEST(JovLz, TruncatedOrLyingStreamsAreRefused)
{
    const std::string text = "level pack level pack level pack level pack level pack, twice: level pack";
    const Bytes input(text.begin(), text.end());
    const Bytes packed = Compress(input);
    ASSERT_FALSE(packed.empty());
    Bytes out(input.size());
    // Every proper prefix must be refused, even one that has already produced all the output,
    // because a stream is complete only with its end command.
    for (size_t n = 0; n < packed.size(); ++n)
        EXPECT_EQ(JovLzDecompress(out.data(), out.size(), packed.data(), n), -1) << "cut at " << n;
    // The output would not fit.
    EXPECT_EQ(JovLzDecompress(out.data(), input.size() - 1, packed.data(), packed.size()), -1);

    const Bytes lies[] = {
        {0x00, 0x00, 0xFE, 0, 0, 0},             // a match before anything was written
        {0x05, 0x00, 'A', 0x00, 0xF1, 0, 0, 0},  // literal, then a match 256 back
        {0xFF, 0xFF, 'A', 'B'},                  // literals that run out of bytes
    };
    // In the second stream the bytes 0x00 0xF1 mean distance 4096 - 3840 = 256 when one byte has
    // been written, so the copy would start before the output.
    for (const Bytes& lie : lies)
        EXPECT_EQ(JovLzDecompress(out.data(), out.size(), lie.data(), lie.size()), -1);
}

// The stream sits at the end of the buffer while the output grows from the front, and output must
// not cover stream bytes still to be read. The margin makes up for stretches where the rest of the
// stream is longer than the rest of the output: the end command, for one, takes three bytes and
// writes none.
TEST(JovLz, InPlaceMarginLetsTheStreamDecodeOverItself)
{
    Bytes input;
    for (int i = 0; i < 3000; ++i)
        input.push_back(static_cast<uint8_t>((i * 7) % 13 + (i / 500)));
    const Bytes literalHeavy = RandomBytes(200, 5);
    input.insert(input.begin(), literalHeavy.begin(), literalHeavy.end());
    const Bytes packed = Compress(input);
    ASSERT_FALSE(packed.empty());
    const size_t margin = JovLzInPlaceMargin(packed.data(), packed.size());
    Bytes buffer(input.size() + margin);
    const size_t at = buffer.size() - packed.size();
    std::memcpy(&buffer[at], packed.data(), packed.size());
    ASSERT_EQ(JovLzDecompress(buffer.data(), buffer.size(), &buffer[at], packed.size()), int64_t(input.size()));
    EXPECT_TRUE(std::equal(input.begin(), input.end(), buffer.begin()));
}

// The format read one bit and one byte at a time, every read checked: the
// decoder must give the same result (length or refusal) and the same bytes
// for any stream and any capacity.
int64_t ReferenceDecode(uint8_t* out, size_t capacity, const Bytes& s)
{
    size_t pos = 0, written = 0;
    unsigned word = 0;
    int left = 0;
    bool ok = true;
    auto fetch = [&] {
        // The position never passes the end of the stream, so this subtraction cannot wrap below
        // zero.
        if (s.size() - pos < 2) {
            ok = false;
            return;
        }
        word = s[pos] | s[pos + 1] << 8;
        pos += 2;
        left = 16;
    };
    auto bit = [&] {
        const int b = word & 1;
        word >>= 1;
        // A failed fetch clears ok, but the bit already taken is still returned. Callers must
        // therefore test ok before they act on it.
        if (--left == 0)
            fetch();
        return b;
    };
    auto byte = [&] {
        if (pos >= s.size()) {
            ok = false;
            return 0;
        }
        return int(s[pos++]);
    };
    fetch();
    while (ok) {
        size_t length = 0, distance = 0;
        if (bit()) {
            const int c = byte();
            if (!ok || written >= capacity)
                return -1;
            out[written++] = uint8_t(c);
            continue;
        }
        if (!ok)
            return -1;
        if (bit()) {
            if (!ok)
                return -1;
            const int lo = byte();
            const int hi = byte();
            distance = 4096 - (((hi >> 4) << 8) | lo);
            length = (hi & 15) + 3;
            if ((hi & 15) == 0) {
                const int c = byte();
                // The end counts only if its bytes were really there: a missing byte also reads as
                // 0, and ok tells the two apart.
                if (ok && c == 0)
                    return int64_t(written);
                length = size_t(c) + 1;
            }
        } else {
            if (!ok)
                return -1;
            const int x = bit();
            if (!ok)
                return -1;
            const int y = bit();
            if (!ok)
                return -1;
            length = size_t(x * 2 + y) + 3;
            distance = 256 - size_t(byte());
        }
        // All limits are checked before the copy, so a refused match writes nothing at all. The
        // written count never exceeds the capacity, so the subtraction cannot wrap.
        if (!ok || distance > written || length > capacity - written)
            return -1;
        // Copying one byte at a time lets a match read its own output; at distance 1 it repeats
        // the last byte.
        for (size_t i = 0; i < length; ++i, ++written)
            out[written] = out[written - distance];
    }
    return -1;
}

TEST(JovLz, DecoderAgreesWithTheBitwiseReadingOnValidAndDamagedStreams)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        // Data with runs, near repeats at short and long distances, and noise.
        Bytes input;
        const size_t size = 1 + rng() % 6000;
        while (input.size() < size) {
            const unsigned kind = rng() % 4;
            // A copy needs earlier bytes to refer to, so the input starts with plain ones.
            if (kind == 0 || input.size() < 2) {
                input.push_back(uint8_t(rng()));
            } else if (kind == 1) {
                input.insert(input.end(), 1 + rng() % 300, uint8_t(rng()));
            } else {
                // Kind 2 reaches back at most 16 bytes and kind 3 at most 4000, so both short and
                // long matches turn up.
                const size_t distance = 1 + rng() % std::min<size_t>(input.size(), kind == 2 ? 16 : 4000);
                const size_t length = 1 + rng() % 40;
                for (size_t i = 0; i < length; ++i)
                    input.push_back(input[input.size() - distance]);
            }
        }
        // The last step may run past the chosen size, so the excess is cut off.
        input.resize(size);
        Bytes stream = Compress(input);
        if (stream.empty())
            continue;
        // The 64 spare bytes take in the largest capacity used below, size + 63, and leave room to
        // notice writes past the end.
        Bytes a(size + 64), b(size + 64);
        ASSERT_EQ(JovLzDecompress(a.data(), size, stream.data(), stream.size()), int64_t(size));
        ASSERT_TRUE(std::equal(input.begin(), input.end(), a.begin()));
        // Damaged: flipped bytes, a cut, a capacity too small or too large.
        for (int damage = 0; damage < 8; ++damage) {
            Bytes bad = stream;
            // One to three bytes are changed. The value combined with a byte is never 0, so each
            // step does alter it.
            for (int k = 0; k < 1 + damage % 3; ++k)
                bad[rng() % bad.size()] ^= uint8_t(1 + rng() % 255);
            if (damage % 2)
                bad.resize(rng() % bad.size());
            // Round 5 of the damage offers half the space the data needs; the others offer at
            // least enough for the undamaged data.
            const size_t capacity = damage == 5 ? size / 2 : size + rng() % 64;
            // Both buffers start with the same filler, so comparing them whole also shows a byte
            // that just one decoder wrote, even after a refusal.
            std::fill(a.begin(), a.end(), 0xAA);
            std::fill(b.begin(), b.end(), 0xAA);
            const int64_t got = JovLzDecompress(a.data(), capacity, bad.data(), bad.size());
            const int64_t want = ReferenceDecode(b.data(), capacity, bad);
            ASSERT_EQ(got, want) << "round " << round << " damage " << damage;
            // The same bytes, refused or not, and nothing past them.
            ASSERT_TRUE(a == b) << "round " << round << " damage " << damage;
        }
    }
}

TEST(JovBwt, BlocksAreTransformedWithTheirPrimaryIndex)
{
    const std::string banana = "banana";
    // The bound is 8 bytes, 2 more for each block, and the data: 8 + 2 + 6 = 16 here, and 8 + 4 +
    // 6 = 18 for the two blocks below.
    Bytes out(JovBwtEncodeBound(banana.size(), 4096));
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(JovBwtEncodeBlocks(out.data(), banana.data(), banana.size(), 4096), 16u);
    // The second number is 6 rather than 4096, so the block size is stored no larger than the
    // input. The sorted rotations of "banana" start at 5, 3, 1, 0, 4 and 2, and their last letters
    // give "nnbaaa". The index 2 is the row of the rotation that starts at byte 1, not that of the
    // word itself, which is row 3.
    const Bytes expected = {6, 0, 0, 0, 6, 0, 0, 0, 2, 0, 'n', 'n', 'b', 'a', 'a', 'a'};
    EXPECT_EQ(out, expected);

    // Two blocks of 4 and 2 bytes.
    Bytes two(JovBwtEncodeBound(6, 4));
    ASSERT_EQ(two.size(), 18u);
    EXPECT_EQ(JovBwtEncodeBlocks(two.data(), "abcaxy", 6, 4), 18u);
    EXPECT_EQ(two[4], 4);
    // "abca": rotations sorted aabc(3) abca(0) bcaa(1) caab(2); "xy": xy(0) yx(1).
    const Bytes blocks = {'c', 'a', 'a', 'b', 'y', 'x'};
    // The data of the blocks follows all the indices, so it starts at 8 + 2 * 2 = 12.
    EXPECT_EQ(Bytes(two.begin() + 12, two.end()), blocks);
    EXPECT_EQ(two[8], 2);   // rotation from 1 is row 2
    EXPECT_EQ(two[10], 1);  // rotation from 1 is row 1
}

}  // namespace
