// Clips built at run time from keys and from ranges of other clips.
#include "animation/core/TrackSetDataBuilder.h"
#include "animation/core/AnimationAsset.h"
#include "animation/core/tests/ClipTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "tests/support/AnimWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Morvek::Animation;
using ClipTest::LoadedClip;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

// Frees a block from TrackSetDataBuilder::Build at the end of the scope, also when an ASSERT
// leaves the test early. Each block belongs to just one BuiltBlock, since every destructor frees
// its pointer.
struct BuiltBlock {
    explicit BuiltBlock(void* b) : block(b) {}
    ~BuiltBlock() { FreeAnimBlock(block); }
    // Makes a new TrackSetData on the block with each call; use it only while this BuiltBlock
    // lives.
    TrackSetData Data() const { return TrackSetData(block); }
    void* block;
};

// The x value alone tells which source key, or which blend of two keys, a copied key came from.
TQPair KeyX(float x) { return TQPair(Vec4(x, 0, 0, 0), Quat(0, 0, 0, 1)); }

// A source clip: bone A with both channels at frames 0, 10, ..., 90 (x = frame
// / 10), bone B with rotation only.
LoadedClip SourceClip()
{
    AnimWrite::Clip clip;
    AnimWrite::Track a;
    a.boneCrc = NameCrc("a");
    a.format = 0x8311;
    for (int k = 0; k < 10; ++k) {
        // Times in this format are frames, while the 0x4311 tracks below take seconds. Ten frames
        // come out as 1/3 s, so there are 30 frames to the second and the last key is at 3 s.
        a.times.push_back(10 * k);
        a.keys.push_back(KeyX(float(k)));
    }
    AnimWrite::Track b;
    b.boneCrc = NameCrc("b");
    b.format = 0x8210;
    b.times = {0, 30};
    b.keys = {KeyX(0), KeyX(0)};
    clip.tracks = {a, b};
    return LoadedClip(AnimWrite::WriteBlock(clip));
}

// Gives an empty list when the bone has no track, so a size check fails before anything is
// indexed. The result is a copy and does not follow later changes to the builder.
std::vector<float> TimesOf(TrackSetDataBuilder& builder, const char* bone)
{
    TrackBuilderTQ* t = builder.FindTrack(NameCrc(bone));
    return t ? t->mKeyTimes : std::vector<float>{};
}

TEST(TrackSetDataBuilderTest, CopyRequestsPlaceTheSourceKeysOnTheDestinationRange)
{
    LoadedClip source = SourceClip();
    ASSERT_TRUE(source.ok) << source.why;
    // The four numbers after the flags are source start, source end, destination start and
    // destination end; -1 fills those whose flag is not set. At 2.0 s the source is at frame 60,
    // hence x = 6; at 0.5 s it is at frame 15, halfway between x = 1 and x = 2. In the last case
    // 2/3 s is stretched to 4/3 s, a scale of 2, so the key at 2/3 s moves to (2/3 - 1/3) * 2 =
    // 2/3 s. Keys on either end of a range are included.
    struct Case {
        const char* what;
        CopyRanges request;
        std::vector<float> times;
        std::vector<float> xs;
    } const cases[] = {
        {"every key as it is", CopyRanges{}, {0.0f, 1.0f / 3, 2.0f / 3, 1.0f, 4.0f / 3, 5.0f / 3, 2.0f, 7.0f / 3, 8.0f / 3, 3.0f},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"one sample: 2.0 s placed at 0.5 s", CopyRanges{kCopySourceStart | kCopyDestStart, 2.0f, -1, 0.5f, -1},
         {0.5f}, {6.0f}},
        {"one sample between keys", CopyRanges{kCopySourceStart | kCopyDestStart, 0.5f, -1, 0.25f, -1}, {0.25f}, {1.5f}},
        {"0 s to 1 s into 2 s, scale 1", CopyRanges{kCopySourceStart | kCopySourceEnd | kCopyDestStart, 0, 1, 2, -1},
         {2.0f, 2.0f + 1.0f / 3, 2.0f + 2.0f / 3, 3.0f}, {0, 1, 2, 3}},
        {"1/3 s to 1 s stretched onto 0 s to 4/3 s",
         CopyRanges{kCopySourceStart | kCopySourceEnd | kCopyDestStart | kCopyDestEnd, 1.0f / 3, 1, 0, 4.0f / 3},
         {0.0f, 2.0f / 3, 4.0f / 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        TrackSetDataBuilder builder;
        ASSERT_TRUE(builder.CopyFromClip(source.Block(), &c.request)) << c.what;
        EXPECT_EQ(builder.FindTrack(NameCrc("b")), nullptr) << c.what << ": a rotation-only track is not copied";
        TrackBuilderTQ* a = builder.FindTrack(NameCrc("a"));
        ASSERT_NE(a, nullptr) << c.what;
        // Stops the test on a wrong count, since the loop below indexes the keys by the expected
        // number.
        ASSERT_EQ(a->mKeyTimes.size(), c.times.size()) << c.what;
        for (size_t k = 0; k < c.times.size(); ++k) {
            EXPECT_NEAR(a->mKeyTimes[k], c.times[k], 1e-5f) << c.what << " key " << k;
            EXPECT_NEAR(a->mKeys[k].t.x, c.xs[k], 1e-3f) << c.what << " key " << k;
        }
    }
}

TEST(TrackSetDataBuilderTest, ReversedRangesAddNothing)
{
    LoadedClip source = SourceClip();
    ASSERT_TRUE(source.ok) << source.why;
    TrackSetDataBuilder builder;
    // Each request reverses one range only and leaves the other unset, so the two checks are
    // tested apart.
    const CopyRanges reversedSource{kCopySourceStart | kCopySourceEnd, 0.8f, 0.2f, -1, -1};
    const CopyRanges reversedDest{kCopyDestStart | kCopyDestEnd, -1, -1, 2.0f, 1.0f};
    EXPECT_FALSE(builder.CopyFromClip(source.Block(), &reversedSource));
    EXPECT_FALSE(builder.CopyFromClip(source.Block(), &reversedDest));
    // A refused copy does not even leave an empty track behind.
    EXPECT_EQ(builder.FindTrack(NameCrc("a")), nullptr);
}

TEST(TrackSetDataBuilderTest, WithoutMergeABoneWithKeysKeepsThem)
{
    LoadedClip source = SourceClip();
    ASSERT_TRUE(source.ok) << source.why;
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merged" : "not merged");
        TrackSetDataBuilder builder;
        // This key lies after the source's last one at 3 s, so sorting by time would move it away
        // from index 0.
        builder.AddKey(NameCrc("a"), 5.0f, Vec4(9, 0, 0), Quat(0, 0, 0, 1));
        CopyRanges request;
        request.flags = merge ? 0u : uint32_t(kCopyNoMerge);
        // Succeeds in both cases: a bone skipped because it already has keys is not a failure.
        ASSERT_TRUE(builder.CopyFromClip(source.Block(), &request));
        const std::vector<float> times = TimesOf(builder, "a");
        // One key of its own plus the ten copied ones, or just its own.
        ASSERT_EQ(times.size(), merge ? 11u : 1u);
        EXPECT_EQ(times[0], 5.0f);  // appended after, never sorted
    }
}

TEST(TrackSetDataBuilderTest, BuiltRecordsFollowTheBoneCrcsAndKeepKeyOrder)
{
    TrackSetDataBuilder builder;
    // The order must be that of unsigned numbers: 0x90000000 has its top bit set and would come
    // first if the CRCs were compared as signed integers.
    const uint32_t crcs[] = {0x90000000u, 0x10u, 0x7FFFFFFFu};
    for (uint32_t crc : crcs) {
        // The later time is added first, to show that Build does not sort keys by time.
        builder.AddKey(crc, 1.0f, Vec4(1, 0, 0), Quat(0, 0, 0, 1));
        builder.AddKey(crc, 0.5f, Vec4(2, 0, 0), Quat(0, 0, 0, 1));
    }
    builder.GetOrCreateTrack(0x5u);  // no keys: left out
    uint32_t size = 0;
    BuiltBlock built(builder.Build(0xC0FFEE, &size));
    ASSERT_NE(built.block, nullptr);
    EXPECT_GT(size, 0u);
    const TrackSetData block = built.Data();
    ASSERT_EQ(block.GetTrackCount(), 3);
    EXPECT_EQ(block.GetTrackBoneCrc(0), 0x10u);
    EXPECT_EQ(block.GetTrackBoneCrc(1), 0x7FFFFFFFu);
    EXPECT_EQ(block.GetTrackBoneCrc(2), 0x90000000u);
    // Exact comparison works because 1.0 and 0.5 have exact float values.
    EXPECT_EQ(GetKeyTime(block.GetTrackFormat(0), block.GetTrackKeyTimes(0), 0), 1.0f);
    EXPECT_EQ(GetKeyTime(block.GetTrackFormat(0), block.GetTrackKeyTimes(0), 1), 0.5f);
    EXPECT_EQ(block.GetTrackFormat(0), 0x4311);
    EXPECT_EQ(block.GetTag(), 0xC0FFEEu);
    EXPECT_STREQ(block.GetName(), "Dynamic TrackSetData");
    // The last key is at 0.5 s, so the duration is not simply the time of the last key.
    EXPECT_EQ(block.GetDuration(), 1.0f);
    // The size handed back by Build is the same one recorded in the block itself.
    EXPECT_EQ(ReadClipBlockRecord(built.block).allocationSize, size);
}

TEST(TrackSetDataBuilderTest, NoKeysBuildNoBlock)
{
    TrackSetDataBuilder builder;
    // Starts at a value other than 0, so the check shows that Build writes the size even when it
    // returns no block.
    uint32_t size = 99;
    EXPECT_EQ(builder.Build(1, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // A track without keys counts for nothing. The size is set to 99 again because the first call
    // left it at 0.
    builder.GetOrCreateTrack(NameCrc("root[0]"));
    size = 99;
    EXPECT_EQ(builder.Build(1, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(TrackSetDataBuilderTest, MoreKeysThanARecordCountsBuildNothing)
{
    TrackSetDataBuilder builder;
    // One key more than a track may have: 32768 is refused, 32767 is accepted below.
    for (int k = 0; k < 32768; ++k)
        builder.AddKey(7, float(k) / 30.0f, Vec4(), Quat(0, 0, 0, 1));
    uint32_t size = 0;
    EXPECT_EQ(builder.Build(1, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // Keys and times are parallel lists and must shrink together. The same builder is used again,
    // so a refused Build leaves its keys in place.
    builder.FindTrack(7)->mKeys.pop_back();
    builder.FindTrack(7)->mKeyTimes.pop_back();
    BuiltBlock built(builder.Build(1, &size));
    ASSERT_NE(built.block, nullptr);
    EXPECT_EQ(built.Data().GetTrackKeyCount(0), 32767);
}

TEST(TrackSetDataBuilderTest, BuiltBlocksSampleLikeWrittenOnes)
{
    // The dot product of the last two rotations is 0.8 * -0.6 = -0.48. Sampling between them
    // therefore also covers how a pair of quaternions with opposite signs is blended.
    const TQPair keys[] = {
        TQPair(Vec4(0, 1, 2), Quat(0, 0, 0, 1)),
        TQPair(Vec4(1, 0, -1), Quat(0, 0.6f, 0, 0.8f)),
        TQPair(Vec4(3, 3, 3), Quat(0.8f, 0, 0, -0.6f)),
    };
    const float times[] = {0.1f, 0.6f, 1.5f};
    TrackSetDataBuilder builder;
    AnimWrite::Track track;
    track.boneCrc = NameCrc("spine[0]");
    track.format = 0x4311;
    for (int k = 0; k < 3; ++k) {
        builder.AddKey(track.boneCrc, times[k], keys[k].t, keys[k].q);
        // A float converts to double without loss, so both blocks start from the same times.
        track.times.push_back(times[k]);
        track.keys.push_back(keys[k]);
    }
    AnimWrite::Clip clip;
    clip.tracks = {track};
    LoadedClip written(AnimWrite::WriteBlock(clip));
    ASSERT_TRUE(written.ok) << written.why;
    // The size output is optional; null is passed when it is not wanted.
    BuiltBlock built(builder.Build(1, nullptr));
    ASSERT_NE(built.block, nullptr);
    EXPECT_EQ(built.Data().GetDuration(), written.Block().GetDuration());
    // Covers times before the first key, on each key, between keys and past the last one.
    for (float t : {-1.0f, 0.0f, 0.1f, 0.3f, 0.6f, 1.0f, 1.5f, 9.0f}) {
        TQPair a, b;
        ASSERT_TRUE(built.Data().SampleTrackByName("spine[0]", t, nullptr, a));
        ASSERT_TRUE(written.Block().SampleTrackByName("spine[0]", t, nullptr, b));
        for (int c = 0; c < 4; ++c) {
            // The comparison is exact and includes the sign of the rotation, because both blocks
            // hold the same keys in the same format and should sample to equal numbers.
            EXPECT_EQ(a.t[c], b.t[c]) << t;
            EXPECT_EQ(a.q[c], b.q[c]) << t;
        }
    }
}

} // namespace
