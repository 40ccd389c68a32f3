// Clip containers as the catalog hands them to the loader: every container
// form in both byte orders loads and frees from its first byte; damaged
// containers and blocks load nothing and say which asset they were.
#include "animation/core/AnimationAsset.h"
#include "animation/core/TrackSetData.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "tests/support/AnimWriter.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

using namespace Morvek::Animation;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

// One track stores its key times as frame numbers, the other as float seconds with packed keys, so
// a single clip reaches both ways of reading them. Frames run at 30 a second: frame 30 gives the
// clip its duration of 1.0, past the 0.5 where the second track ends. The damage cases below rely
// on these times and on the track order.
AnimWrite::Clip TwoTrackClip()
{
    AnimWrite::Clip clip;
    clip.name = "wave";
    AnimWrite::Track a;
    a.boneCrc = NameCrc("root[0]");
    a.format = 0x8311;
    a.times = {0, 10, 30};
    a.keys = {TQPair(Vec4(0, 0, 0), Quat(0, 0, 0, 1)), TQPair(Vec4(1, 0, 0), Quat(0, 0, 0, 1)),
              TQPair(Vec4(3, 0, 0), Quat(0, 0, 0, 1))};
    AnimWrite::Track b;
    b.boneCrc = NameCrc("arm[0]");
    b.format = 0x7FFF;  // packed, float times
    b.times = {0.0, 0.5};
    // The second rotation has unit length (0.36 + 0.64 = 1), so a sample taken on that key can be
    // compared with 0.6 directly.
    b.keys = {TQPair(Vec4(0, 1, 0), Quat(0, 0, 0, 1)), TQPair(Vec4(0, 2, 0), Quat(0, 0.6f, 0, 0.8f))};
    clip.tracks = {a, b};
    return clip;
}

// Container bytes in a catalog-style allocation.
struct Owned {
    explicit Owned(std::vector<uint8_t> const& bytes) : size(bytes.size())
    {
        // An empty container still gets one byte, but size stays 0, and that is the length the
        // loader is told.
        data = static_cast<uint8_t*>(jov_alloc(16, size == 0 ? 1 : size, 5, "test", __FILE__, __LINE__));
        if (size != 0)
            std::memcpy(data, bytes.data(), size);
    }
    ~Owned() { jov_free(data); }
    // Hands the bytes to the caller, who must free them from now on. The destructor then sees null
    // instead of freeing them a second time.
    void* Release()
    {
        void* d = data;
        data = nullptr;
        return d;
    }
    uint8_t* data;
    size_t size;
};

struct ContainerCase {
    AnimWrite::Container kind;
    bool swapped;
};

class ContainerTable : public testing::TestWithParam<ContainerCase> {};

// The block lies inside the container, so its address is not the one that was allocated. The
// record kept with the block has to lead back to the container's first byte, or the final free
// would get a wrong pointer.
TEST_P(ContainerTable, LoadsSamplesAndFreesTheContainerFromItsFirstByte)
{
    const auto bytes = AnimWrite::WriteContainer(AnimWrite::WriteBlock(TwoTrackClip()), GetParam().kind, GetParam().swapped);
    // The loader gets this copy and the block stays within it, so the copy has to outlive each use
    // of the clip.
    Owned owned(bytes);
    void* block = PrepareAnimBlock(owned.data, owned.size, 0xABCD1234, "Plenk/Anims/wave.anim");
    ASSERT_NE(block, nullptr);
    const ClipBlockRecord record = ReadClipBlockRecord(block);
    EXPECT_EQ(record.owner, owned.data);
    EXPECT_EQ(record.allocationSize % 128, 0u);
    EXPECT_GE(record.allocationSize, owned.size);
    const TrackSetData clip(block);
    EXPECT_EQ(clip.GetTag(), 0xABCD1234u);
    EXPECT_STREQ(clip.GetName(), "wave");
    EXPECT_FLOAT_EQ(clip.GetDuration(), 1.0f);
    TQPair out;
    // 20/30 of a second is frame 20, halfway between the keys at frames 10 (x = 1) and 30 (x = 3),
    // hence x = 2.
    ASSERT_TRUE(clip.SampleTrackByName("root[0]", 20.0f / 30.0f, nullptr, out));
    EXPECT_NEAR(out.t.x, 2.0f, 1e-3f);
    // 0.5 is the time of this track's last key, so the key itself must come back, within the
    // precision of its packed form.
    ASSERT_TRUE(clip.SampleTrackByName("arm[0]", 0.5f, nullptr, out));
    EXPECT_NEAR(out.t.y, 2.0f, 1e-3f);
    EXPECT_NEAR(out.q.y, 0.6f, 1e-3f);
    // Ownership has to leave the wrapper before FreeAnimBlock frees the container. Without this
    // the destructor would free the same bytes again.
    owned.Release();
    FreeAnimBlock(block);  // the sanitizer build checks that this frees the container itself
}

// Four container forms times two byte orders give eight runs.
INSTANTIATE_TEST_SUITE_P(EveryContainer, ContainerTable,
                         testing::Values(ContainerCase{AnimWrite::Container::Bare, false},
                                         ContainerCase{AnimWrite::Container::Bare, true},
                                         ContainerCase{AnimWrite::Container::Outer, false},
                                         ContainerCase{AnimWrite::Container::Outer, true},
                                         ContainerCase{AnimWrite::Container::Packed, false},
                                         ContainerCase{AnimWrite::Container::Packed, true},
                                         ContainerCase{AnimWrite::Container::PackedPadded, false},
                                         ContainerCase{AnimWrite::Container::PackedPadded, true}));

// Tells whether a container loads, and on a refusal also checks that the message names the asset,
// so the tests that expect false check the message too. The loader works on a copy, which leaves
// the caller's bytes as they were for the next attempt.
bool Loads(std::vector<uint8_t> const& bytes)
{
    Owned owned(bytes);
    // Captured around this one call, so the message can only come from this load.
    testing::internal::CaptureStderr();
    void* block = PrepareAnimBlock(owned.data, owned.size, 0, "Plenk/Anims/bad.anim");
    const std::string message = testing::internal::GetCapturedStderr();
    if (block == nullptr) {
        EXPECT_NE(message.find("Plenk/Anims/bad.anim"), std::string::npos) << message;
        return false;
    }
    // Has to run before owned goes out of scope, since the block is part of those bytes.
    FreePackedLayouts(static_cast<uint8_t*>(block));  // the owner goes with `owned`
    return true;
}

TEST(AnimationAssetTest, EveryCutOfAContainerLoadsNothing)
{
    for (auto kind : {AnimWrite::Container::Bare, AnimWrite::Container::Packed, AnimWrite::Container::PackedPadded}) {
        const auto bytes = AnimWrite::WriteContainer(AnimWrite::WriteBlock(TwoTrackClip()), kind);
        // The whole container must load first; otherwise the refusals below could have some other
        // cause than the cut.
        ASSERT_TRUE(Loads(bytes));
        // Starts at 0, the empty container, and stops one byte short of the full length, so even a
        // single missing byte must be noticed.
        for (size_t n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(Loads(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n))) << "cut at " << n;
    }
}

// Overwrites four bytes in place, lowest first: 1000 (0x3E8) becomes E8 03 00 00. The caller makes
// sure that at + 3 is inside the vector.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

TEST(AnimationAssetTest, DamagedFieldsLoadNothing)
{
    AnimWrite::BlockLayout layout;
    const auto block = AnimWrite::WriteBlock(TwoTrackClip(), &layout);
    // The layout counts offsets from the start of the block, which follows 16 bytes of container
    // header.
    const size_t r0 = 16 + layout.records;      // first record inside a bare container
    const size_t r1 = r0 + 16;                  // the packed track's record
    const size_t b = 16;                        // the block inside a bare container
    // Each case breaks one thing in an otherwise good container. The time cases work on known
    // keys: the repeated frame turns 0, 10, 30 into 0, 0, 30, the falling one into 0, 10, 5, and
    // 0.01 seconds is only 0.3 of a frame after the key at 0. The block size is tried one byte off
    // in both directions.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } const cases[] = {
        {"magic", [&](auto& d) { d[b] = 'x'; }},
        {"negative track count", [&](auto& d) { PutU32(d, b + 20, 0xFFFFFFFF); }},
        {"track count past the block", [&](auto& d) { PutU32(d, b + 20, 1000); }},
        {"records offset", [&](auto& d) { PutU32(d, b + 48, 0x7FFFFFF0); }},
        {"table header size", [&](auto& d) { PutU32(d, b + 36, 0xFFFFFFF0); }},
        {"key-time base", [&](auto& d) { PutU32(d, b + 52, 0xFFFFFFF0); }},
        {"key-data base", [&](auto& d) { PutU32(d, b + 56, uint32_t(block.size())); }},
        {"name offset", [&](auto& d) { PutU32(d, b + 60, uint32_t(block.size())); }},
        {"unterminated name", [&](auto& d) { std::fill(d.begin() + b + layout.name, d.end(), 'n'); }},
        {"key-time offset", [&](auto& d) { PutU32(d, r0 + 4, 0x10000); }},
        {"key-data offset", [&](auto& d) { PutU32(d, r1 + 8, 0xFFFFFF00); }},
        {"key count past the data", [&](auto& d) { PutU16(d, r0 + 12, 3000); }},
        {"one key", [&](auto& d) { PutU16(d, r0 + 12, 1); }},
        {"no keys", [&](auto& d) { PutU16(d, r0 + 12, 0); }},
        {"negative key count", [&](auto& d) { PutU16(d, r0 + 12, 0xFFFF); }},
        {"format without channels", [&](auto& d) { PutU16(d, r0 + 14, 0x8011); }},
        {"translation code 3", [&](auto& d) { PutU16(d, r0 + 14, 0x8313); }},
        {"rotation code 4", [&](auto& d) { PutU16(d, r0 + 14, 0x8341); }},
        {"presence without width", [&](auto& d) { PutU16(d, r0 + 14, 0x83FF); }},
        {"packed rotation without presence bit", [&](auto& d) { PutU16(d, r1 + 14, 0x7F7F); }},
        {"packed width 17", [&](auto& d) { d[b + layout.trackKeyData[1] + 10] = 17; }},
        {"repeated frame", [&](auto& d) { PutU16(d, b + layout.trackKeyTimes[0] + 2, 0); }},
        {"falling frames", [&](auto& d) { PutU16(d, b + layout.trackKeyTimes[0] + 4, 5); }},
        {"float times on one frame", [&](auto& d) { PutU32(d, b + layout.trackKeyTimes[1] + 4, std::bit_cast<uint32_t>(0.01f)); }},
        {"NaN time", [&](auto& d) { PutU32(d, b + layout.trackKeyTimes[1] + 4, 0x7FC00000); }},
        {"block size too large", [&](auto& d) { PutU32(d, 12, uint32_t(block.size() + 1)); }},
        {"block size too small", [&](auto& d) { PutU32(d, 12, uint32_t(block.size() - 1)); }},
        {"container tag", [&](auto& d) { d[0] = 'Y'; }},
    };
    const auto bare = AnimWrite::WriteContainer(block, AnimWrite::Container::Bare);
    ASSERT_TRUE(Loads(bare));
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up and a refusal belongs to the
        // case named in the message.
        auto damaged = bare;
        c.damage(damaged);
        EXPECT_FALSE(Loads(damaged)) << c.what;
    }
}

TEST(AnimationAssetTest, KeyDataOverlappingATrackRecordLoadsNothing)
{
    // One packed track, translation x only: a 7-byte header (scale, base,
    // width) and no key bits while the width is 0.
    AnimWrite::Clip clip;
    AnimWrite::Track t;
    t.boneCrc = NameCrc("root[0]");
    t.format = 0xBD0C;
    t.times = {0, 10};
    t.keys = {TQPair(Vec4(1, 0, 0), Quat(0, 0, 0, 1)), TQPair(Vec4(1, 0, 0), Quat(0, 0, 0, 1))};
    clip.tracks = {t};
    AnimWrite::BlockLayout layout;
    auto block = AnimWrite::WriteBlock(clip, &layout);
    // Key data moved onto the record so that its width byte is the record's
    // key-data offset: 0 as stored, the distance to the data once relocated.
    const size_t table = 36 + (block[36] | block[37] << 8);
    // The key-data base counts from the track table, hence the subtraction. With the data at
    // records + 2, its width byte (offset 6 of the 7-byte header) falls on records + 8, the low
    // byte of the record's key-data offset.
    PutU32(block, 56, uint32_t(layout.records + 2 - table));
    // Confirms the setup: the width reads as 0 here, so the track passes for one without key bits
    // until relocation rewrites that byte.
    ASSERT_EQ(block[layout.records + 8], 0);

    std::string why;
    // Validate is asked directly first, because the reason matters: a refusal on other grounds
    // would not show that the overlap was noticed.
    EXPECT_FALSE(TrackSetData::Validate(block.data(), block.size(), &why));
    EXPECT_NE(why.find("overlaps"), std::string::npos) << why;
    EXPECT_FALSE(Loads(AnimWrite::WriteContainer(block, AnimWrite::Container::Bare)));
}

// Mutated containers, each in a block of exactly its length: refused with a
// line naming the asset, or loaded into a clip whose every track samples
// before, inside and past its keys.
TEST(AnimationAssetTest, MutatedContainersLoadNothingOrAClipThatSamplesEverywhere)
{
    const auto block = AnimWrite::WriteBlock(TwoTrackClip());
    // Two distant starting points: the plain form, and the packed, padded one in the other byte
    // order.
    const std::pair<AnimWrite::Container, bool> seeds[] = {{AnimWrite::Container::Bare, false}, {AnimWrite::Container::PackedPadded, true}};
    for (const auto& [kind, swapped] : seeds) {
        int loaded = 0, refused = 0;
        Mutate::Mutator(AnimWrite::WriteContainer(block, kind, swapped)).ForEach(3000, [&](Mutate::Copy& copy) {
            testing::internal::CaptureStderr();
            void* b = PrepareAnimBlock(copy.data(), copy.size(), 0, "Plenk/Anims/bad.anim");
            const std::string message = testing::internal::GetCapturedStderr();
            if (!b) {
                ++refused;
                EXPECT_NE(message.find("Plenk/Anims/bad.anim"), std::string::npos) << copy.what() << ": " << message;
                return;
            }
            ++loaded;
            const TrackSetData clip(b);
            // A name must end inside the container, even when the damage hit its offset or its
            // terminator.
            EXPECT_LT(std::strlen(clip.GetName()), copy.size()) << copy.what();
            const float duration = clip.GetDuration();
            // The sample times below are computed from the duration, so an infinite or NaN value
            // would make them meaningless. The assertion leaves only the lambda, and the next copy
            // still runs.
            ASSERT_TRUE(std::isfinite(duration)) << copy.what();
            for (int t = 0; t < clip.GetTrackCount(); ++t) {
                // Damage may give both tracks the same bone. Looking up track 1 then finds track
                // 0, which is why this is not a test for equality.
                EXPECT_LE(clip.FindTrackIndex(clip.GetTrackBoneCrc(t)), t) << copy.what();  // the first track of that bone
                for (const float time : {-1.0f, 0.0f, duration * 0.37f, duration, duration + 5.0f}) {
                    TQPair out;
                    EXPECT_TRUE(clip.SampleTrack(t, time, nullptr, out)) << copy.what();
                }
            }
            // Freed by the copy, not the clip: the block is no jov allocation;
            // its packed layouts are.
            FreePackedLayouts(static_cast<uint8_t*>(b));
        });
        // Both outcomes must occur, or one of the two branches above has checked nothing.
        EXPECT_GT(loaded, 0);
        EXPECT_GT(refused, 0);
    }
}

TEST(AnimationAssetTest, PackSizesAreCheckedAgainstTheData)
{
    const auto block = AnimWrite::WriteBlock(TwoTrackClip());
    const auto packed = AnimWrite::WriteContainer(block, AnimWrite::Container::PackedPadded);
    ASSERT_TRUE(Loads(packed));
    // Totals on both sides of the valid range: too small to leave any payload, larger than the
    // data that is there, and short enough to lose the end of the block.
    struct Case {
        const char* what;
        uint32_t total;
    } const cases[] = {
        {"total below the headers", 20},          // once an underflow to a huge payload
        {"total of the headers alone", 48},
        {"total past the data", uint32_t(packed.size() + 1)},
        {"total that cuts the block", uint32_t(packed.size() - 20)},
    };
    for (const Case& c : cases) {
        auto damaged = packed;
        // The pack header follows the 16-byte container header and holds its total at offset 24.
        PutU32(damaged, 16 + 24, c.total);
        EXPECT_FALSE(Loads(damaged)) << c.what;
    }
    // The last byte of the container tells how much padding there is, so 0xFF claims 255 bytes.
    auto padding = packed;
    padding.back() = 0xFF;  // more padding than payload
    EXPECT_FALSE(Loads(padding));
    auto pack = packed;
    pack[16] = 'q';
    EXPECT_FALSE(Loads(pack));
}

TEST(AnimationAssetTest, ADescriptionBecomesAClipOrAnErrorNamingItsLine)
{
    // The times of this format are seconds: keys at 0 and 1 with x = 0 and x = 2 give x = 1 at
    // 0.5.
    const char* text =
        "# a wave of the arm\n"
        "name wave\n"
        "track root[0] 0x4311\n"
        "  times 0 1\n"
        "  key 0 0 0  0 0 0 1\n"
        "  key 2 0 0  0 0 0 1\n";
    AnimWrite::Clip clip;
    std::string error;
    ASSERT_TRUE(AnimWrite::ParseDescription(text, &clip, &error)) << error;
    Owned owned(AnimWrite::WriteContainer(AnimWrite::WriteBlock(clip), AnimWrite::Container::Bare));
    void* block = PrepareAnimBlock(owned.data, owned.size, 0, "wave");
    ASSERT_NE(block, nullptr);
    TQPair out;
    ASSERT_TRUE(TrackSetData(block).SampleTrackByName("root[0]", 0.5f, nullptr, out));
    EXPECT_NEAR(out.t.x, 1.0f, 1e-4f);

    // A key before any track has nothing to belong to, and the error must point at the second
    // line, where the key stands.
    EXPECT_FALSE(AnimWrite::ParseDescription("name a\nkey 1 2 3 4 5 6 7\n", &clip, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // Two times but one key: the counts have to match.
    EXPECT_FALSE(AnimWrite::ParseDescription("track root[0] 0x4311\ntimes 0 1\nkey 0 0 0 0 0 0 1\n", &clip, &error));
}

} // namespace
