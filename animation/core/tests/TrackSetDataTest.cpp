// Clip blocks written in every key-time kind and key encoding, checked,
// relocated and sampled before, on, between and after their keys.
#include "animation/core/TrackSetData.h"
#include "animation/core/PoseTasks.h"
#include "animation/core/tests/ClipTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "tests/support/AnimWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace {

using namespace Morvek::Animation;
using ClipTest::LoadedClip;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

// Divides by the length without a check for zero, so the argument must have some non-zero lane; a
// zero quaternion would come back as NaN in each lane.
Quat Normalised(Quat const& q)
{
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quat(q.x / n, q.y / n, q.z / n, q.w / n);
}

// Same rotation: q or −q, after normalising.
void ExpectSameRotation(Quat a, Quat b, float tolerance, const char* what)
{
    a = Normalised(a);
    b = Normalised(b);
    // The dot product of unit quaternions is the cosine of half the angle between them, and its
    // absolute value is the same for q and −q. A tolerance of 1e-3 therefore admits about 0.09
    // radians (cos 0.0447 ≈ 0.999), while 1e-6 admits about 0.003.
    const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    EXPECT_NEAR(d, 1.0f, tolerance) << what;
}

// Compares x, y and z and leaves w out. A tolerance of 0 demands equality, which is how the table
// test checks that a translation came from the default untouched.
void ExpectTranslation(Vec4 const& got, Vec4 const& want, float tolerance, const char* what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Normalises the rotation, so callers can write rough numbers. Encodings that rebuild a lane from
// the others rely on unit length, and the expected blends assume it too.
TQPair Key(float tx, float ty, float tz, Quat q) { return TQPair(Vec4(tx, ty, tz, 0.0f), Normalised(q)); }

// Neighbouring keys have positive dot products, so a blend between them needs no sign flip. The
// pinned digests further down depend on these values; changing one lane here moves them.
const TQPair kKeys[3] = {
    Key(0.5f, -1.0f, 2.0f, Quat(0.1f, 0.2f, 0.3f, 0.9f)),
    Key(1.5f, 0.0f, 1.0f, Quat(-0.2f, 0.4f, 0.1f, 0.85f)),
    Key(-0.5f, 2.0f, 0.0f, Quat(0.3f, -0.1f, 0.5f, 0.7f)),
};
// The translation lies well outside the range of the keys' lanes, so a lane taken from the default
// cannot be mistaken for one decoded from a key.
const TQPair kDefault(Vec4(7.0f, 8.0f, 9.0f, 0.0f), Normalised(Quat(0.0f, 0.6f, 0.0f, 0.8f)));

// The tolerances double as switches: a positive one compares the sample with the blended keys, and
// 0 compares it with kDefault. A format that stores a part must therefore be given a tolerance
// above 0 for it, even if it decodes exactly.
struct EncodingCase {
    const char* name;
    uint16_t format;
    float translationTolerance;  // 0: the track has no translation (the default's is expected)
    float rotationTolerance;     // 0: the track has no rotation
};

// Key times at frames 5, 15 and 25.
AnimWrite::Track TrackOf(EncodingCase const& c, uint32_t bone)
{
    AnimWrite::Track t;
    t.boneCrc = bone;
    t.format = c.format;
    // The top bit of the format chooses the unit of the key times: set means frame numbers, clear
    // means seconds at 30 frames a second. Frame 15 is thus written as 15 or as 0.5.
    const bool seconds = (c.format & 0x8000) == 0;
    for (int f : {5, 15, 25})
        t.times.push_back(seconds ? f / 30.0 : f);
    // Each track gets complete keys whatever its format stores. What the format leaves out has to
    // come back from the default, which is what the zero tolerances check.
    t.keys.assign(std::begin(kKeys), std::end(kKeys));
    return t;
}

// Holds no state of its own; it exists to carry the parameter, so that each row of the table runs
// and fails as a test of its own.
class EncodingTable : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTable, SamplesHoldTheEndKeysAndInterpolateBetween)
{
    const EncodingCase c = GetParam();
    AnimWrite::Clip clip;
    // The sampled track is written second on purpose of the index check below: reading it takes
    // correct offsets past another track's streams, which a lone track at index 0 would not
    // exercise.
    clip.tracks = {TrackOf(c, NameCrc("other[0]")), TrackOf(c, NameCrc("root[0]"))};
    LoadedClip loaded(AnimWrite::WriteBlock(clip));
    ASSERT_TRUE(loaded.ok) << loaded.why;
    const TrackSetData block = loaded.Block();
    ASSERT_EQ(block.FindTrackIndex("root[0]"), 1);

    // An expected sample is a pair of keys, key0 and key0 + 1, and the weight of the second. Since
    // key0 + 1 is read as well, key0 may be at most 1 with three keys; the last key is written as
    // key0 = 1 with weight 1.
    struct Sample {
        float time;
        int key0;
        float weight;
    };
    // Weights follow from the key frames 5, 15 and 25. For 22.5 / 30 seconds the frame is 22.5,
    // the pair is keys 1 and 2, and the weight is (22.5 − 15) / 10 = 0.75.
    const Sample samples[] = {
        {-1.0f, 0, 0.0f},              // before the start: key 0
        {0.0f, 0, 0.0f},               // before the first key (frame 5): key 0
        {15.0f / 30.0f, 1, 0.0f},      // on key 1
        {10.0f / 30.0f, 0, 0.5f},      // halfway between keys 0 and 1
        {22.5f / 30.0f, 1, 0.75f},     // three quarters from key 1 to key 2
        {25.0f / 30.0f, 1, 1.0f},      // on the last key
        {60.0f, 1, 1.0f},              // past the end: the last key
    };
    for (const Sample& s : samples) {
        TQPair out;
        ASSERT_TRUE(block.SampleTrack(1, s.time, &kDefault, out));
        const TQPair& a = kKeys[s.key0];
        const TQPair& b = kKeys[s.key0 + 1];
        const std::string what = std::string(c.name) + " at " + std::to_string(s.time);
        if (c.translationTolerance > 0.0f) {
            const Vec4 want(a.t.x + (b.t.x - a.t.x) * s.weight, a.t.y + (b.t.y - a.t.y) * s.weight,
                            a.t.z + (b.t.z - a.t.z) * s.weight);
            // Weights are whole 1/65536 steps of the frame time.
            ExpectTranslation(out.t, want, c.translationTolerance + 1e-3f, what.c_str());
        } else {
            // The default must arrive without passing through any arithmetic that rounds, hence a
            // tolerance of exactly 0.
            ExpectTranslation(out.t, kDefault.t, 0.0f, what.c_str());
        }
        if (c.rotationTolerance > 0.0f) {
            const float d = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w;
            // Flips the second key when the pair lies in opposite half-spaces, so that the blend
            // takes the shorter way round. The result is left unnormalised because
            // ExpectSameRotation normalises both sides.
            const float sign = d < 0 ? -1.0f : 1.0f;
            const Quat want(a.q.x * (1 - s.weight) + sign * b.q.x * s.weight, a.q.y * (1 - s.weight) + sign * b.q.y * s.weight,
                            a.q.z * (1 - s.weight) + sign * b.q.z * s.weight, a.q.w * (1 - s.weight) + sign * b.q.w * s.weight);
            ExpectSameRotation(out.q, want, c.rotationTolerance, what.c_str());
        } else {
            ExpectSameRotation(out.q, kDefault.q, 1e-6f, what.c_str());
        }
    }
}

// The generator at the end names each case by its format in decimal, so 0x4311 runs as
// Format17169. Test names must be unique and may not hold spaces, which rules out the descriptive
// names and means that a format can appear in this list once.
INSTANTIATE_TEST_SUITE_P(
    EveryEncoding, EncodingTable,
    testing::Values(EncodingCase{"raw both, float times", 0x4311, 1e-6f, 1e-6f},
                    EncodingCase{"raw both, 8-bit frames", 0xC311, 1e-6f, 1e-6f},
                    EncodingCase{"raw both, 16-bit frames", 0x8311, 1e-6f, 1e-6f},
                    EncodingCase{"raw both, time kind 00", 0x0311, 1e-6f, 1e-6f},
                    EncodingCase{"rotation 16-bit x4", 0x4220, 0.0f, 1e-4f},
                    EncodingCase{"rotation raw", 0xC210, 0.0f, 1e-6f},
                    EncodingCase{"rotation code 3", 0x8230, 0.0f, 1e-3f},
                    EncodingCase{"translation raw only", 0x4101, 1e-6f, 0.0f},
                    EncodingCase{"translation code 2, rotation code 3", 0x8332, 1e-3f, 1e-3f},
                    EncodingCase{"translation raw, rotation code 2", 0xC321, 1e-6f, 1e-4f},
                    EncodingCase{"present xyz, 16-bit", 0x57FF, 1e-3f, 1e-3f},
                    EncodingCase{"present xyz, floats", 0x6BFF, 1e-6f, 1e-3f},
                    EncodingCase{"packed both, 16-bit frames", 0xBFFF, 1e-3f, 1e-3f},
                    EncodingCase{"packed both, float times", 0x7FFF, 1e-3f, 1e-3f},
                    EncodingCase{"packed rotation only, 8-bit frames", 0xFEF0, 0.0f, 1e-3f},
                    EncodingCase{"packed translation only", 0x7D0F, 1e-3f, 0.0f}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return "Format" + std::to_string(info.param.format); });

// Every encoding's samples, bit for bit, as a digest of 64 samples from
// before the first key to past the last: the decoding may get faster, its
// results may not move.
TEST(TrackSetDataTest, EveryEncodingSamplesToItsPinnedBits)
{
    // Pairs a format with the hash of its samples. The digest also covers kKeys, kDefault,
    // TrackOf's key frames and the sample times below, so a change to any of these moves the
    // numbers without the decoder having changed.
    struct Case {
        uint16_t format;
        uint32_t digest;
    };
    // Rows with equal digests are formats that must decode to identical bits. The four formats
    // ending in 311 differ in how key times are stored and all round to frames 5, 15 and 25;
    // 0x8332, 0x57FF, 0x97FF, 0xBFFF and 0x7FFF agree likewise. If one row of such a group moves
    // alone, look at that format's own path.
    const Case cases[] = {
        {0x4311, 259085425u},
        {0xC311, 259085425u},
        {0x8311, 259085425u},
        {0x0311, 259085425u},
        {0x4220, 3283884498u},
        {0xC210, 195788145u},
        {0x8230, 4103273550u},
        {0x4101, 2269119781u},
        {0x8332, 2481334268u},
        {0xC321, 2808723999u},
        {0x4102, 2825185047u},
        {0x57FF, 2481334268u},
        {0x6BFF, 3127866921u},
        {0x57DD, 3010739800u},
        {0x6BAA, 3042069058u},
        {0x97FF, 2481334268u},
        {0xBFFF, 2481334268u},
        {0x7FFF, 2481334268u},
        {0xFEF0, 3198985157u},
        {0x7D0F, 2825185047u},
        {0x7FDD, 3010739800u},
    };
    for (const Case& c : cases) {
        AnimWrite::Clip clip;
        // TrackOf reads just the format from the case, so the empty name and zero tolerances have
        // no effect here.
        clip.tracks = {TrackOf(EncodingCase{"", c.format, 0, 0}, NameCrc("root[0]"))};
        LoadedClip loaded(AnimWrite::WriteBlock(clip));
        ASSERT_TRUE(loaded.ok) << std::hex << c.format << ": " << loaded.why;
        uint32_t digest = 2166136261u;
        for (int i = 0; i < 64; ++i) {
            TQPair out;
            // Steps of 0.0171 s are about half a frame. The first six samples lie before time 0,
            // and from i = 55 (0.8405 s) on they lie past the last key at 25 / 30 = 0.8333 s; the
            // last is at about 0.977 s.
            ASSERT_TRUE(loaded.Block().SampleTrack(0, -0.1f + 0.0171f * float(i), &kDefault, out));
            // The translation's w is hashed too, so a decoder that leaves something else in the
            // unused lane fails. Since each step multiplies what came before, the order of lanes
            // and samples is part of the digest.
            const float lanes[8] = {out.t.x, out.t.y, out.t.z, out.t.w, out.q.x, out.q.y, out.q.z, out.q.w};
            for (float f : lanes)
                digest = (digest ^ std::bit_cast<uint32_t>(f)) * 16777619u;
        }
        EXPECT_EQ(digest, c.digest) << "format 0x" << std::hex << c.format;
    }
}

// Sampling decodes the two keys around the time in one pass per format; what
// it blends must be what DecodeKey gives for each key alone. Five keys of
// unlike sizes (so packed fields take unlike widths and cross bytes),
// sampled on and between every pair of keys, every lane compared bit for bit.
TEST(TrackSetDataTest, SamplingBlendsWhatDecodeKeyGivesForEveryFormat)
{
    // Two blends that agree to within rounding can still differ in their last bits, so the
    // expected value has to use the same one as the sampler does for the format.
    struct Case {
        uint16_t format;
        bool normalised;  // the blended rotation is renormalised
    };
    // The flag belongs to the format as a whole and cannot be read off one part: 0x4311 blends raw
    // translation and rotation plainly, while 0x4101, which stores no rotation, goes through the
    // renormalising blend. A new format needs its flag set to match the sampler.
    const Case cases[] = {
        {0x4311, false}, {0xC311, false}, {0x8311, false}, {0x0311, false}, {0x4220, false}, {0xC210, false},
        {0x8230, true},  {0x4101, true},  {0x8332, true},  {0xC321, true},  {0x4102, true},  {0x57FF, true},
        {0x6BFF, true},  {0x57DD, true},  {0x6BAA, true},  {0x97FF, true},  {0xBFFF, true},  {0x7FFF, true},
        {0xFEF0, false}, {0x7D0F, true},  {0x7FDD, true},  {0xFED0, false}, {0xBD0A, true},  {0x4312, true},
        {0x4331, true},  {0x8321, true},  {0x47B1, true},
    };
    // As written, the last two pairs (keys 2 and 3, keys 3 and 4) have negative dot products and
    // the first two have positive ones, so both signs of the rotation blend are met.
    const TQPair keys[5] = {
        Key(0.5f, -1.0f, 2.0f, Quat(0.1f, 0.2f, 0.3f, 0.9f)),   Key(1.5f, 0.0f, 1.03f, Quat(-0.2f, 0.4f, 0.1f, 0.85f)),
        Key(-3.25f, 2.0f, 0.0f, Quat(0.3f, -0.1f, 0.5f, 0.7f)), Key(0.01f, 0.02f, -7.5f, Quat(-0.6f, 0.01f, -0.2f, 0.3f)),
        Key(2.0f, -0.3f, 0.4f, Quat(0.05f, 0.9f, -0.02f, -0.4f)),
    };
    for (const Case& c : cases) {
        AnimWrite::Track track;
        track.boneCrc = NameCrc("root[0]");
        track.format = c.format;
        // Keys sit at frames 0, 4, 8, 12 and 16. The gap of four puts each quarter weight on a
        // whole frame, so no rounding of the sample time enters the comparison.
        const bool seconds = (c.format & 0x8000) == 0;
        for (int k = 0; k < 5; ++k)
            track.times.push_back(seconds ? 4 * k / 30.0 : 4 * k);
        track.keys.assign(std::begin(keys), std::end(keys));
        AnimWrite::Clip clip;
        clip.tracks = {track};
        LoadedClip loaded(AnimWrite::WriteBlock(clip));
        ASSERT_TRUE(loaded.ok) << std::hex << c.format << ": " << loaded.why;
        const TrackSetData block = loaded.Block();
        const uint8_t* times = block.GetTrackKeyTimes(0);
        const uint8_t* data = block.GetTrackKeyData(0);
        // Stops at 3 because each pass also decodes key k + 1, and the fifth key is the last.
        for (int k = 0; k < 4; ++k) {
            TQPair a, b;
            DecodeKey(a, c.format, data, k, kDefault);
            DecodeKey(b, c.format, data, k + 1, kDefault);
            for (int quarter = 0; quarter < 4; ++quarter) {
                // Frame 4k plus a quarter of the four frames to the next key:
                // the weight is exactly quarter / 4.
                const uint32_t frameTime = (uint32_t(4 * k) << 16) + uint32_t(quarter) * 0x10000u;
                // Frame times carry the frame in the upper 16 bits and its fraction in the lower
                // 16. For k = 2 and quarter = 3 the frame is 11, and (11 − 8) / 4 = 0.75.
                const float w = 0.25f * float(quarter);
                TQPair out;
                // Takes the frame time directly, so the conversion from seconds, tested separately
                // below, cannot blur which weight is being checked.
                SampleTrackKeys(out, c.format, times, data, 5, frameTime, kDefault);
                TQPair want;
                if (c.normalised) {
                    VintraMath::LerpTQPairs(want, a, b, w);
                } else {
                    // The form a + (b − a) · w is part of the expectation: a · (1 − w) + b · w is
                    // equal on paper but may round differently, and the lanes are compared as
                    // bits.
                    want.t = Vec4(a.t.x + (b.t.x - a.t.x) * w, a.t.y + (b.t.y - a.t.y) * w, a.t.z + (b.t.z - a.t.z) * w,
                                  a.t.w + (b.t.w - a.t.w) * w);
                    const float d = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w;
                    // On a negative dot product the first key's weight changes sign, not the
                    // second's: w = 0.25 gives −0.75 instead of 0.75. Flipping the second key
                    // would describe the same rotation but with opposite signs in the lanes, and
                    // the bit comparison would fail.
                    const float w0 = d < 0.0f ? w - 1.0f : 1.0f - w;
                    want.q = Quat(b.q.x * w + a.q.x * w0, b.q.y * w + a.q.y * w0, b.q.z * w + a.q.z * w0,
                                  b.q.w * w + a.q.w * w0);
                }
                const float got[8] = {out.t.x, out.t.y, out.t.z, out.t.w, out.q.x, out.q.y, out.q.z, out.q.w};
                const float expected[8] = {want.t.x, want.t.y, want.t.z, want.t.w, want.q.x, want.q.y, want.q.z, want.q.w};
                // Comparing bit patterns instead of floats tells −0 from +0 and lets a NaN equal
                // itself, so the check is for identical output and not for numeric equality.
                for (int lane = 0; lane < 8; ++lane)
                    EXPECT_EQ(std::bit_cast<uint32_t>(got[lane]), std::bit_cast<uint32_t>(expected[lane]))
                        << "format 0x" << std::hex << c.format << std::dec << ", key " << k << ", quarter " << quarter
                        << ", lane " << lane;
            }
        }
    }
}

// Tracks sampled four at a time against each sampled alone, bit for bit,
// before, between, on and after their keys: four tracks of one format with
// 5, 3, 7, 5 and 40 keys, and groups that mix in a raw track or repeat one, with
// and without the packed tracks' load-time layouts (alone: without them,
// and one by one through them). Then a pose sum over bones of both kinds and
// bones without a track, against the same sum made one bone at a time.
TEST(TrackSetDataTest, SamplingFourTracksAtOnceGivesEachTheBitsItGetsAlone)
{
    // These are the same formats as in the test above, where each was checked against its decoded
    // keys. That lets this test take the single-track sampler as its reference.
    const uint16_t formats[] = {0x4311, 0xC311, 0x8311, 0x0311, 0x4220, 0xC210, 0x8230, 0x4101, 0x8332, 0xC321,
                                0x4102, 0x57FF, 0x6BFF, 0x57DD, 0x6BAA, 0x97FF, 0xBFFF, 0x7FFF, 0xFEF0, 0x7D0F,
                                0x7FDD, 0xFED0, 0xBD0A, 0x4312, 0x4331, 0x8321, 0x47B1};
    // Turns all eight lanes into one comparable value, so that a single assertion covers a whole
    // sample.
    auto bits = [](TQPair const& q) {
        return std::array<uint32_t, 8>{std::bit_cast<uint32_t>(q.t.x), std::bit_cast<uint32_t>(q.t.y),
                                       std::bit_cast<uint32_t>(q.t.z), std::bit_cast<uint32_t>(q.t.w),
                                       std::bit_cast<uint32_t>(q.q.x), std::bit_cast<uint32_t>(q.q.y),
                                       std::bit_cast<uint32_t>(q.q.z), std::bit_cast<uint32_t>(q.q.w)};
    };
    // Builds smooth keys from the seed, which also makes the bone's id unique within the clip. The
    // last key lies at spacing × (keys − 1) frames; the longest track here ends at 4 × 39 = 156,
    // which still fits the formats that store key frames in 8 bits.
    auto track = [](uint16_t format, int keys, int seed, int spacing = 4) {
        AnimWrite::Track t;
        t.boneCrc = 100u + uint32_t(seed);
        t.format = format;
        for (int k = 0; k < keys; ++k) {
            const float a = 0.7f * float(k) + 1.3f * float(seed);
            t.times.push_back((format & 0x8000) == 0 ? spacing * k / 30.0 : spacing * k);
            t.keys.push_back(Key(std::sin(a) * 2.0f, std::cos(a * 1.1f), 0.5f - std::sin(a * 0.4f),
                                 Quat(std::sin(a), std::cos(a * 0.6f), 0.3f * std::sin(a * 1.7f), 0.4f + std::cos(a))));
        }
        return t;
    };
    for (uint16_t format : formats) {
        AnimWrite::Clip clip;
        // The group table below refers to these tracks by position: 0 to 3 are short, 4 is the raw
        // one, and 5 to 10 are long. Inserting a track means renumbering the groups.
        clip.tracks = {track(format, 5, 0), track(format, 3, 1), track(format, 7, 2), track(format, 5, 3),
                       track(0x8311, 5, 4), track(format, 40, 5), track(format, 40, 6), track(format, 40, 7),
                       track(format, 40, 8), track(format, 40, 9, 3), track(format, 30, 10, 5)};
        LoadedClip loaded(AnimWrite::WriteBlock(clip));
        ASSERT_TRUE(loaded.ok) << std::hex << format << ": " << loaded.why;
        const TrackSetData block = loaded.Block();
        // Packed formats have all four bits of 0x3C00 set. 0xFEF0 does; 0x57FF keeps just 0x1400
        // of them, so a clip of that format is expected to get no layouts even after the attach
        // call.
        const bool packed = (format & 0x3C00) == 0x3C00;
        AttachPackedLayouts(loaded.BlockBytes());
        const PackedTrackLayout* layouts = PackedLayoutsOf(loaded.BlockBytes());
        EXPECT_EQ(layouts != nullptr, packed) << std::hex << format;
        // Tracks 5 to 10's keys far from their streams' end are read in place;
        // 9 and 10 are keyed on other frames than the rest, so the key a
        // track before found is not theirs (nor theirs the next's).
        const int groups[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {0, 4, 1, 2}, {2, 2, 2, 2}, {5, 0, 5, 2},
                                 {5, 6, 7, 8}, {5, 9, 6, 10}, {9, 10, 9, 5}};
        // The layouts stay attached in both passes. The first pass hides them by handing over a
        // null layout, so both routes read the very same block.
        for (bool withLayouts : {false, true})
            for (auto const& group : groups)
                for (uint32_t frame = 0; frame < 4 * 32; ++frame) {
                    const uint32_t frameTime = frame << 14;  // quarter frames, to past the last key
                    // Layouts are indexed by track number within the clip, not by the position in
                    // the group, hence layouts + i and not layouts + k.
                    TrackKeys tracks[4];
                    alignas(16) TQPair together[4];
                    TQPair* out[4];
                    for (int k = 0; k < 4; ++k) {
                        const int i = group[k];
                        // With layouts, the 16-bit and raw tracks are known to rise too.
                        tracks[k] = TrackKeys{block.GetTrackFormat(i), block.GetTrackKeyTimes(i), block.GetTrackKeyData(i),
                                              block.GetTrackKeyCount(i), &kDefault,
                                              withLayouts && layouts ? layouts + i : nullptr, withLayouts};
                        // Each slot gets its own output even when a group repeats a track, so {2,
                        // 2, 2, 2} reads one set of keys and writes four separate results.
                        out[k] = &together[k];
                    }
                    SampleFourTracks(tracks, frameTime, out);
                    for (int k = 0; k < 4; ++k) {
                        TQPair alone, throughLayout;
                        // The reference call takes no layout and knows nothing of the other three
                        // tracks. Both other routes are held to it, which also makes them equal to
                        // each other.
                        SampleTrackKeys(alone, tracks[k].format, tracks[k].keyTimes, tracks[k].keyData,
                                        tracks[k].keyCount, frameTime, kDefault);
                        SampleTrackKeysWithLayout(throughLayout, tracks[k], frameTime);
                        ASSERT_EQ(bits(together[k]), bits(alone))
                            << "format 0x" << std::hex << format << std::dec << ", track " << group[k]
                            << ", frame time " << frameTime << (withLayouts ? ", with layouts" : "");
                        ASSERT_EQ(bits(throughLayout), bits(alone))
                            << "format 0x" << std::hex << format << std::dec << ", track " << group[k]
                            << ", frame time " << frameTime << (withLayouts ? ", with layouts" : "");
                    }
                }
        // Ends the use of the layouts pointer taken above; nothing may read through it after this
        // call. The check that follows confirms that the block no longer refers to them.
        FreePackedLayouts(loaded.BlockBytes());
        EXPECT_EQ(PackedLayoutsOf(loaded.BlockBytes()), nullptr);
    }

    // A pose sum: 16-bit or bit-packed tracks and raw ones in turn, some
    // keyed on other frames than the rest, and two bones without one.
    for (uint16_t compressed : {uint16_t(0x97FF), uint16_t(0xBFFF)}) {
        for (float time : {0.05f, 0.37f, 0.61f}) {
            AnimWrite::Clip clip;
            // Tracks 2, 5 and 8 are raw, and tracks 1, 5 and 9 are keyed every 3 frames instead of
            // 4. At 0.61 s, frame 18.3, the tracks ending at frames 12, 15, 16 and 18 hold their
            // last key while those ending at 20 and 24 still blend.
            for (int i = 0; i < 11; ++i)
                clip.tracks.push_back(track(i % 3 == 2 ? 0x8311 : compressed, 5 + i % 3, i, i % 4 == 1 ? 3 : 4));
            LoadedClip loaded(AnimWrite::WriteBlock(clip));
            ASSERT_TRUE(loaded.ok) << loaded.why;
            AttachPackedLayouts(loaded.BlockBytes());
            // Records in the block's flags that the key frames rise. The next line insists on the
            // flag, so that the sum below is known to run on a clip marked this way.
            NoteRisingKeyFrames(loaded.BlockBytes());
            ASSERT_TRUE(ReadClipBlockRecord(loaded.BlockBytes()).flags & kClipBlockRisingKeys);
            constexpr int kBones = 13;
            // Bones 2 and 8 have no track, which shifts the later bones against their tracks: bone
            // 3 uses track 2 and bone 12 uses track 10. A sum that confused the two numberings
            // would differ from the bone-by-bone one.
            const uint8_t map[kBones] = {0, 1, kNoTrack, 2, 3, 4, 5, 6, kNoTrack, 7, 8, 9, 10};
            std::vector<TQPair> def(kBones, kDefault);
            for (bool accumulate : {false, true}) {
                // The starting sum differs from bone to bone, so a result that picked up another
                // bone's start would show when accumulating.
                std::vector<TQPair> start(kBones), sum(kBones), alone(kBones), scratch(kBones);
                for (int b = 0; b < kBones; ++b)
                    start[size_t(b)] = TQPair(Vec4(0.1f * float(b), 1.0f, -2.0f, 0.0f), Quat(0.2f, 0.1f * float(b), 0.3f, 0.9f));
                // Both runs start from equal rotations but work on separate arrays. Sharing one
                // would let what the full run leaves behind reach the single-bone runs and spoil
                // the comparison.
                std::vector<Vec4> last(kBones, Vec4(0.5f, -0.5f, 0.5f, -0.5f)), lastAlone(last);
                Task::SampleAnimIntoPoseParams p;
                p.clip = loaded.BlockBytes();
                p.time = time;
                p.boneToTrack = map;
                p.defaultPose = def.data();
                p.boneCount = kBones;
                p.translationScale = 2.0f;
                p.weight = 0.5f;
                p.accumulate = accumulate;
                p.sumIn = start.data();
                p.sumOut = sum.data();
                p.lastRotations = last.data();
                Task::SampleAnimIntoPose(p);
                for (int b = 0; b < kBones; ++b) {
                    // Narrows the same parameters to one bone and sends the output to scratch,
                    // from which just that bone is kept. Everything else in p has to stay as it
                    // was for the full run, or the two sums would answer different questions.
                    const uint8_t one[] = {uint8_t(b)};
                    p.subset = one;
                    p.subsetCount = 1;
                    p.sumOut = scratch.data();
                    p.lastRotations = lastAlone.data();
                    Task::SampleAnimIntoPose(p);
                    alone[size_t(b)] = scratch[size_t(b)];
                }
                for (int b = 0; b < kBones; ++b) {
                    EXPECT_EQ(bits(sum[size_t(b)]), bits(alone[size_t(b)]))
                        << std::hex << compressed << std::dec << " at " << time << (accumulate ? ", adding" : ", starting")
                        << ", bone " << b;
                    // Wraps each rotation in a pair with a default quaternion to reuse the lane
                    // comparison; the added half is equal on both sides and cannot affect the
                    // outcome.
                    EXPECT_EQ(bits(TQPair(last[size_t(b)], Quat())), bits(TQPair(lastAlone[size_t(b)], Quat()))) << "bone " << b;
                }
            }
            FreePackedLayouts(loaded.BlockBytes());
        }
    }
}

// No default pose is passed, and the keys hold y = 2, so a zero in y can come neither from a
// fallback nor from the data. The two keys are alike, which takes the weight out of the question.
TEST(TrackSetDataTest, ComponentsATrackDoesNotStoreAreZero)
{
    AnimWrite::Track t;
    t.boneCrc = 1;
    t.format = 0x4000 | 0x2000 | 0x0800 | 0x0300 | 0x000D | 0x00D0;  // floats: translation x, z; rotation x, z
    t.times = {0.0, 1.0};
    t.keys = {Key(1.0f, 2.0f, 3.0f, Quat(0.6f, 0.0f, 0.0f, 0.8f)), Key(1.0f, 2.0f, 3.0f, Quat(0.6f, 0.0f, 0.0f, 0.8f))};
    AnimWrite::Clip clip;
    clip.tracks = {t};
    LoadedClip loaded(AnimWrite::WriteBlock(clip));
    ASSERT_TRUE(loaded.ok) << loaded.why;
    TQPair out;
    ASSERT_TRUE(loaded.Block().SampleTrack(0, 0.0f, nullptr, out));
    EXPECT_EQ(out.t.x, 1.0f);
    EXPECT_EQ(out.t.y, 0.0f);  // not stored
    EXPECT_EQ(out.t.z, 3.0f);
    // The rotation's y is 0 in the keys themselves, so leaving it out loses nothing and the full
    // rotation can be expected back.
    const Quat want = Normalised(Quat(0.6f, 0.0f, 0.0f, 0.8f));
    ExpectSameRotation(out.q, want, 1e-5f, "x and z of the rotation");
}

TEST(TrackSetDataTest, FloatKeyTimesOffTheFrameGridGiveAWeightAboveOne)
{
    AnimWrite::Track t;
    t.boneCrc = NameCrc("root[0]");
    t.format = 0x4311;
    t.times = {0.0, 0.04};
    t.keys = {Key(0, 0, 0, Quat(0, 0, 0, 1)), Key(1, 0, 0, Quat(0, 0, 0, 1))};
    AnimWrite::Clip clip;
    clip.tracks = {t};
    LoadedClip loaded(AnimWrite::WriteBlock(clip));
    ASSERT_TRUE(loaded.ok) << loaded.why;
    // 0.035 × 30 × 65536 = 68812.8, and the fraction is dropped, not rounded. The key at 0.04 s
    // lies at frame 1.2, which rounds to 1.
    EXPECT_EQ(TimeToFrameTime(0.035f), 68812u);
    TQPair out;
    // x runs from 0 at key 0 to 1 at key 1, so the sampled x is the weight itself. A weight
    // clamped to 1 would give exactly 1 here; the expected value requires the blend to run on past
    // the key.
    ASSERT_TRUE(loaded.Block().SampleTrack(0, 0.035f, nullptr, out));
    // Key 1 rounds to frame 1; 68812 / 1 × 2^−16 ≈ 1.05 lies past it.
    EXPECT_FLOAT_EQ(out.t.x, 68812.0f / 65536.0f);
}

// Guards the conversion's edges: negative times and NaN give 0, and 2184.6 s, which is frame 65538
// and too large for 16 whole-frame bits, gives the largest value instead of wrapping round to the
// start of the clip.
TEST(TrackSetDataTest, FrameTimesClampBelowZeroAndSaturateAt2184Seconds)
{
    struct Case {
        float seconds;
        uint32_t frameTime;
    } const cases[] = {
        {-1.0f, 0u}, {0.0f, 0u}, {1.0f, 30u * 65536u}, {2184.6f, 0xFFFFFFFFu}, {1e9f, 0xFFFFFFFFu}, {std::nanf(""), 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeToFrameTime(c.seconds), c.frameTime) << c.seconds;
    // 2184.5 s is exactly frame 65535, the last whole frame below 2^32.
    EXPECT_EQ(TimeToFrameTime(2184.5f), 0xFFFF0000u);

    // A saturated frame time samples the last key.
    AnimWrite::Track t;
    t.format = 0x8311;
    t.times = {0, 250};
    t.keys = {kKeys[0], kKeys[1]};
    AnimWrite::Clip clip;
    clip.tracks = {t};
    LoadedClip loaded(AnimWrite::WriteBlock(clip));
    ASSERT_TRUE(loaded.ok) << loaded.why;
    TQPair out;
    // 3000 s would be frame 90000. Had it wrapped, the sample would fall at frame 90000 − 65536 =
    // 24464, which is also past key 1, so the table above is what pins saturation; this shows that
    // the sampler copes with the largest frame time.
    ASSERT_TRUE(loaded.Block().SampleTrack(0, 3000.0f, nullptr, out));
    EXPECT_EQ(out.t.x, kKeys[1].t.x);
}

TEST(TrackSetDataTest, PackedFieldsOfWidthZeroFiveAndSixteen)
{
    AnimWrite::Track t;
    t.format = 0xBEF0;  // 16-bit frames, packed, rotation x, y, z
    t.times = {0, 10};
    // Supplies the packed form directly in place of keys: one base and one width for each stored
    // component, then one list of fields for each key. A field must fit its width, as 23 does in 5
    // bits. Both keys are equal, so blending cannot alter the decoded value.
    t.packedBases = {1000, 100, 200};
    t.packedWidths = {0, 5, 16};
    t.packedFields = {{0, 23, 0}, {0, 23, 0}};  // 23 = 10111
    AnimWrite::Clip clip;
    clip.tracks = {t};
    LoadedClip loaded(AnimWrite::WriteBlock(clip));
    ASSERT_TRUE(loaded.ok) << loaded.why;
    // Given as a bit pattern because the lanes below are compared exactly, and a factor one
    // rounding step away could fail them.
    const float inv = std::bit_cast<float>(0x38000100u);
    for (bool withLayouts : {false, true}) {  // read per sample, then through the load-time layout
        // The layouts are attached between the two passes, so the same block is first read without
        // them and then with them, against the same expected numbers.
        if (withLayouts)
            AttachPackedLayouts(loaded.BlockBytes());
        ASSERT_EQ(PackedLayoutsOf(loaded.BlockBytes()) != nullptr, withLayouts);
        TQPair out;
        ASSERT_TRUE(loaded.Block().SampleTrack(0, 0.0f, nullptr, out));
        EXPECT_EQ(out.q.x, 1000.0f * inv);              // width 0: the base
        EXPECT_EQ(out.q.y, 108.0f * inv);               // 23 − 15 + 100
        EXPECT_EQ(out.q.z, float(200 - 32767) * inv);   // width 16, field 0: base − 32767
    }
    FreePackedLayouts(loaded.BlockBytes());
}

// Packed tracks read through their load-time layouts against the same
// tracks read without them and against DecodeKey's keys blended, bit for
// bit, one by one and four at a time, at
// quarter frames over all their keys: fields of 0 to 16 bits, keys of none,
// of up to 28 bits (both keys of a pair read at once) and wider, in place and
// near the stream's end; the clips' blocks are exactly their length.
TEST(TrackSetDataTest, PackedLayoutsSampleTheBitsOfTheTrackAlone)
{
    // Holds one width for each component the format stores: six for 0xBFFF, four for 0xBFDD, three
    // for the formats with one part. The writer gets them as they are, so a list of the wrong
    // length would not describe the track.
    struct Case {
        uint16_t format;
        std::vector<uint8_t> widths;
    };
    const Case cases[] = {
        {0xBEF0, {0, 5, 16}},                   // rotation only, 21 bits a key
        {0xBFFF, {3, 0, 7, 0, 9, 4}},           // 23 bits
        {0xBFFF, {1, 16, 0, 11, 16, 2}},        // 46 bits
        {0xBFFF, {16, 16, 16, 16, 16, 16}},     // 96 bits
        {0xBFDD, {13, 9, 0, 16}},               // translation x, z; rotation x, z
        {0xBD0F, {16, 7, 12}},                  // translation only
        {0xBEF0, {0, 0, 0}},                    // no bits at all: an empty stream at the clip's end
    };
    auto bits = [](TQPair const& q) {
        return std::array<uint32_t, 8>{std::bit_cast<uint32_t>(q.t.x), std::bit_cast<uint32_t>(q.t.y),
                                       std::bit_cast<uint32_t>(q.t.z), std::bit_cast<uint32_t>(q.t.w),
                                       std::bit_cast<uint32_t>(q.q.x), std::bit_cast<uint32_t>(q.q.y),
                                       std::bit_cast<uint32_t>(q.q.z), std::bit_cast<uint32_t>(q.q.w)};
    };
    constexpr int kKeyCount = 37;
    // One generator runs on through all cases, and unsigned arithmetic wraps by definition, so the
    // values are the same on each run. Adding or reordering cases changes the bases and fields of
    // those that follow.
    uint32_t seed = 12345u;
    for (const Case& c : cases) {
        AnimWrite::Clip clip;
        for (int t = 0; t < 4; ++t) {
            AnimWrite::Track track;
            track.boneCrc = 500u + uint32_t(t);
            track.format = c.format;
            for (int k = 0; k < kKeyCount; ++k)
                track.times.push_back(2 * k);
            track.packedWidths = c.widths;
            for (uint8_t w : c.widths) {
                seed = seed * 1664525u + 1013904223u;
                track.packedBases.push_back(uint16_t(seed >> 16) & 0x3FFF);
                (void)w;
            }
            for (int k = 0; k < kKeyCount; ++k) {
                std::vector<uint32_t> fields;
                for (uint8_t w : c.widths) {
                    seed = seed * 1664525u + 1013904223u;
                    // Keeps as many bits as the width allows, so w = 5 gives fields from 0 to 31.
                    // Anything larger would not fit the space the key has for it.
                    fields.push_back(w == 0 ? 0u : (seed >> 8) & ((1u << w) - 1u));
                }
                track.packedFields.push_back(fields);
            }
            clip.tracks.push_back(track);
        }
        LoadedClip loaded(AnimWrite::WriteBlock(clip));
        ASSERT_TRUE(loaded.ok) << std::hex << c.format << ": " << loaded.why;
        AttachPackedLayouts(loaded.BlockBytes());
        const PackedTrackLayout* layouts = PackedLayoutsOf(loaded.BlockBytes());
        // Each case here is packed, so missing layouts would mean that the comparisons below had
        // nothing to test; the test stops instead of offsetting a null pointer.
        ASSERT_NE(layouts, nullptr);
        const TrackSetData block = loaded.Block();
        // Covers 296 quarter frames, up to frame 73.75. The last key is at frame 72, so the final
        // samples check the hold past the end as well.
        for (uint32_t frame = 0; frame < 4 * 2 * kKeyCount; ++frame) {
            const uint32_t frameTime = frame << 14;
            TrackKeys tracks[4];
            alignas(16) TQPair together[4];
            TQPair* out[4];
            for (int k = 0; k < 4; ++k) {
                // Leaves the last member at its default, unlike the test above, which sets it
                // along with the layouts. The layouts are therefore exercised here without the
                // promise that the key frames rise.
                tracks[k] = TrackKeys{block.GetTrackFormat(k), block.GetTrackKeyTimes(k), block.GetTrackKeyData(k),
                                      block.GetTrackKeyCount(k), &kDefault, layouts + k};
                out[k] = &together[k];
            }
            SampleFourTracks(tracks, frameTime, out);
            // The pair and weight the sampler takes: keys on even frames.
            const uint32_t i = std::min<uint32_t>((frameTime >> 16) / 2, kKeyCount - 1);
            // From the last key on there is no following key, so the pair stays at the last two
            // with weight 1, the same way the sampler holds its end.
            const int k0 = i >= kKeyCount - 1 ? kKeyCount - 2 : int(i);
            // At frame 5.5 the frame time is 360448 and i = 2, the key at frame 4. (360448 −
            // 262144) / 2 = 49152, and 49152 / 65536 = 0.75. Quarter frames are multiples of
            // 16384, so halving loses nothing.
            const float w = i >= kKeyCount - 1 ? 1.0f : float((frameTime - ((2 * i) << 16)) / 2) * (1.0f / 65536.0f);
            for (int k = 0; k < 4; ++k) {
                TQPair a, b, want;
                DecodeKey(a, c.format, tracks[k].keyData, k0, kDefault);
                DecodeKey(b, c.format, tracks[k].keyData, k0 + 1, kDefault);
                // The rotation-only format keeps the default translation and blends without
                // renormalising; the others go through LerpTQPairs. This matches the flags of the
                // packed formats in the earlier test, and a new case has to be placed in the right
                // branch.
                if (c.format == 0xBEF0) {
                    const float d = a.q.x * b.q.x + a.q.y * b.q.y + a.q.z * b.q.z + a.q.w * b.q.w;
                    const float w0 = d < 0.0f ? w - 1.0f : 1.0f - w;
                    want = TQPair(kDefault.t, Quat(b.q.x * w + a.q.x * w0, b.q.y * w + a.q.y * w0,
                                                   b.q.z * w + a.q.z * w0, b.q.w * w + a.q.w * w0));
                } else {
                    VintraMath::LerpTQPairs(want, a, b, w);
                }
                TQPair alone, throughLayout;
                SampleTrackKeys(alone, tracks[k].format, tracks[k].keyTimes, tracks[k].keyData, tracks[k].keyCount,
                                frameTime, kDefault);
                SampleTrackKeysWithLayout(throughLayout, tracks[k], frameTime);
                // Ties the single-track sampler to the decoded keys first. The next two assertions
                // compare with that sampler, so a failure tells whether the plain read or one of
                // the layout routes went astray.
                ASSERT_EQ(bits(alone), bits(want))
                    << "format 0x" << std::hex << c.format << std::dec << ", track " << k << ", frame time " << frameTime;
                ASSERT_EQ(bits(throughLayout), bits(alone))
                    << "format 0x" << std::hex << c.format << std::dec << ", track " << k << ", frame time " << frameTime;
                ASSERT_EQ(bits(together[k]), bits(alone))
                    << "format 0x" << std::hex << c.format << std::dec << ", track " << k << ", frame time " << frameTime;
            }
        }
        FreePackedLayouts(loaded.BlockBytes());
    }
}

TEST(TrackSetDataTest, AReconstructedWIsOneForAZeroVectorPartAndNeverNegative)
{
    const uint8_t zero[6] = {};
    TQPair out;
    DecodeKey(out, 0x0230, zero, 0, TQPair(Vec4(), Quat(0, 0, 0, 1)));
    // With x, y and z all zero, w = √(1 − 0) = 1. It is rebuilt from the six stored bytes, not
    // taken from them.
    EXPECT_NEAR(out.q.w, 1.0f, 1e-3f);
    // x = 32767: x² slightly above 1 still gives a small positive w.
    const uint8_t full[6] = {0xFF, 0x7F, 0x10, 0x00, 0, 0};
    DecodeKey(out, 0x0230, full, 0, TQPair());
    // Rounding can push x² + y² + z² past 1, and a plain square root would then be NaN.
    // Comparisons with NaN are false, so these two lines would fail on it too, not just on a
    // negative or large w.
    EXPECT_GE(out.q.w, 0.0f);
    EXPECT_LT(out.q.w, 0.01f);
}

TEST(TrackSetDataTest, ALast16BitKeyAt90IsTheDurationInSinglePrecision)
{
    AnimWrite::Clip clip;
    AnimWrite::Track a;
    a.format = 0x8311;
    a.times = {0, 90};
    a.keys = {kKeys[0], kKeys[1]};
    AnimWrite::Track b = a;
    b.times = {0, 45};
    // The longer track comes second, so a duration read from the first track alone would give
    // about 1.5 s and fail.
    clip.tracks = {b, a};
    LoadedClip loaded(AnimWrite::WriteBlock(clip));
    ASSERT_TRUE(loaded.ok) << loaded.why;
    // The duration is 90 times the single-precision frame step, which rounds to 3.0000002, and not
    // 90 / 30 = 3. Code that recomputes it by division would get a different float.
    EXPECT_EQ(GetTrackLastKeyTime(loaded.Block().GetTrackRecord(1)), 90.0f * 0.033333335f);
    EXPECT_EQ(loaded.Block().GetDuration(), 3.0000002f);

    AnimWrite::Clip empty;
    LoadedClip none(AnimWrite::WriteBlock(empty));
    ASSERT_TRUE(none.ok) << none.why;
    // A clip without tracks still loads, and its duration is 0.
    EXPECT_EQ(none.Block().GetDuration(), 0.0f);
}

// The dot product is −1, so the first key's weight becomes w − 1 and the blend is −q · w + q · (w
// − 1) = −q. At 0.1 s, frame 3, that is −0.3q − 0.7q. Even at weight 0 the result is −q and not
// key 0 as stored.
TEST(TrackSetDataTest, OppositeRawRotationKeysGiveTheFirstNegatedAtEveryWeight)
{
    const Quat q = Normalised(Quat(0.2f, 0.3f, -0.1f, 0.9f));
    AnimWrite::Track t;
    t.format = 0xC210;
    t.times = {0, 10};
    t.keys = {TQPair(Vec4(), q), TQPair(Vec4(), Quat(-q.x, -q.y, -q.z, -q.w))};
    AnimWrite::Clip clip;
    clip.tracks = {t};
    LoadedClip loaded(AnimWrite::WriteBlock(clip));
    ASSERT_TRUE(loaded.ok) << loaded.why;
    for (float time : {0.0f, 0.1f, 0.2f, 1.0f}) {
        TQPair out;
        ASSERT_TRUE(loaded.Block().SampleTrack(0, time, nullptr, out));
        // The lanes are compared one by one because ExpectSameRotation accepts either sign, and
        // the sign is the point here.
        EXPECT_NEAR(out.q.x, -q.x, 1e-6f) << time;
        EXPECT_NEAR(out.q.y, -q.y, 1e-6f) << time;
        EXPECT_NEAR(out.q.z, -q.z, 1e-6f) << time;
        EXPECT_NEAR(out.q.w, -q.w, 1e-6f) << time;
    }
}

TEST(TrackSetDataTest, OutOfRangeTracksAndUnknownBonesSampleNothing)
{
    AnimWrite::Track t = TrackOf({"raw", 0x4311, 0, 0}, NameCrc("root[0]"));
    AnimWrite::Clip clip;
    clip.tracks = {t};
    LoadedClip loaded(AnimWrite::WriteBlock(clip));
    ASSERT_TRUE(loaded.ok) << loaded.why;
    const TrackSetData block = loaded.Block();
    // Filled beforehand so that a failed call which still wrote to the output would show; x must
    // keep the default's 7.
    TQPair out = kDefault;
    EXPECT_FALSE(block.SampleTrack(-1, 0.0f, nullptr, out));
    EXPECT_FALSE(block.SampleTrack(1, 0.0f, nullptr, out));
    EXPECT_FALSE(block.SampleTrackByName("spine[0]", 0.0f, nullptr, out));
    EXPECT_EQ(out.t.x, kDefault.t.x);
    EXPECT_EQ(block.FindTrackIndex(NameCrc("ROOT[0]")), 0);  // names fold case
    // Time 0 lies before the first key at frame 5, so a successful lookup returns key 0 unblended
    // and x can be compared exactly.
    EXPECT_TRUE(block.SampleTrackByName("root[0]", 0.0f, nullptr, out));
    EXPECT_EQ(out.t.x, kKeys[0].t.x);
}

// Before the first key the answer is −1, not 0, so a caller has to handle that before using it as
// an index. Past the last key it stays at the last one. Frame 8 lies between the keys at 7 and 9
// and gives key 2.
TEST(TrackSetDataTest, TheKeySearchFindsTheLastKeyAtOrBeforeTheFrame)
{
    const uint8_t u8[] = {2, 4, 7, 9, 20};
    struct Case {
        int frame;
        int key;
    } const cases[] = {{0, -1}, {1, -1}, {2, 0}, {3, 0}, {4, 1}, {8, 2}, {9, 3}, {19, 3}, {20, 4}, {255, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(FindKeyIndex(c.frame, 0xC311, u8, 5), c.key) << c.frame;
    // With this format the byte pointer is read as floats in seconds, so the format passed must
    // match the array. Frame 2 is 0.067 s, before 0.1; frame 15 is exactly 0.5 s and counts as
    // reaching key 1; frame 40 is past 1.0 s.
    const float seconds[] = {0.1f, 0.5f, 1.0f};
    EXPECT_EQ(FindKeyIndex(2, 0x4311, reinterpret_cast<const uint8_t*>(seconds), 3), -1);
    EXPECT_EQ(FindKeyIndex(15, 0x4311, reinterpret_cast<const uint8_t*>(seconds), 3), 1);
    EXPECT_EQ(FindKeyIndex(40, 0x4311, reinterpret_cast<const uint8_t*>(seconds), 3), 2);
}

TEST(TrackSetDataTest, RelocationRunsOncePerBlock)
{
    AnimWrite::Clip clip;
    clip.name = "walk";
    clip.tracks = {TrackOf({"raw", 0x8311, 0, 0}, 5)};
    LoadedClip loaded(AnimWrite::WriteBlock(clip));
    ASSERT_TRUE(loaded.ok) << loaded.why;
    EXPECT_STREQ(loaded.Block().GetName(), "walk");
    // Loading has already relocated the block, so this call must refuse and leave it alone. The
    // sample below, past the last key, shows that the track can still be read afterwards.
    EXPECT_FALSE(TrackSetData::Relocate(loaded.BlockBytes()));  // a second pass would corrupt it
    TQPair out;
    ASSERT_TRUE(loaded.Block().SampleTrack(0, 100.0f, nullptr, out));
    EXPECT_EQ(out.t.x, kKeys[2].t.x);
}

} // namespace
