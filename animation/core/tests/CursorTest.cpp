// Cursors: bone-to-track maps of clips bound to skeletons (at once or as
// tasks on several workers), the cursor pool and its heap overflow, and
// external channels.
#include "animation/core/Cursor.h"
#include "animation/core/AnimationAsset.h"
#include "animation/core/Skeleton.h"
#include "animation/core/TrackSetDataBuilder.h"
#include "animation/core/tests/TaskTestSupport.h"

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace Morvek::Animation;
using VintraMath::Quat;
using VintraMath::TQPair;
using VintraMath::Vec4;

// Bone i has CRC 1000 + i.
struct Bones {
    // The vectors are sized in the initializer list, so the loop below can assign by index.
    // Quat(0, 0, 0, 1) is the identity rotation.
    explicit Bones(int count) : parents(count), crcs(count), bind(count, TQPair(Vec4(), Quat(0, 0, 0, 1)))
    {
        for (int i = 0; i < count; ++i) {
            // A single chain: bone 0 gets parent -1 and so is the root, bone 1 hangs from 0, and
            // so on.
            parents[i] = i - 1;
            crcs[i] = 1000u + uint32_t(i);
        }
        skeleton = std::make_unique<Skeleton>(parents.data(), crcs.data(), bind.data(), count, nullptr, nullptr, nullptr,
                                              nullptr, 0, nullptr);
    }
    std::vector<int> parents;
    std::vector<uint32_t> crcs;
    std::vector<TQPair> bind;
    // Built from raw pointers into the vectors above. Declared after them, it is destroyed before
    // them, so keep this order.
    std::unique_ptr<Skeleton> skeleton;
};

// A built clip with one track per CRC; tracks come in increasing CRC order.
struct Clip {
    explicit Clip(std::vector<uint32_t> const& crcs)
    {
        TrackSetDataBuilder builder;
        for (uint32_t crc : crcs)
            builder.AddKey(crc, 0.0f, Vec4(), Quat(0, 0, 0, 1));
        block = builder.Build(1, nullptr);
    }
    ~Clip() { FreeAnimBlock(block); }
    void* block;
};

// Lets unique_ptr give a cursor back through Cursor::Destroy; a plain delete would be wrong for
// one that lives in a pool slot.
struct CursorDeleter {
    void operator()(Cursor* c) const { Cursor::Destroy(c); }
};
using CursorPtr = std::unique_ptr<Cursor, CursorDeleter>;

TEST(CursorTest, TracksMapOntoTheirBones)
{
    Bones bones(10);
    Clip clip({1003, 1007, 5, 1001});  // tracks: 5, 1001, 1003, 1007
    // Declared after the bones and the clip, so it is destroyed before what it is bound to.
    CursorPtr cursor(Cursor::Create());
    ASSERT_NE(cursor, nullptr);
    cursor->BindClip(clip.block, *bones.skeleton);
    EXPECT_EQ(cursor->GetClip(), clip.block);
    ASSERT_EQ(cursor->GetMapLength(), 10);
    // Indexed by bone, with 255 for no track. Bone 3 has CRC 1003, which is track 2 after sorting;
    // track 0 (CRC 5) belongs to no bone and appears nowhere.
    const uint8_t expected[10] = {255, 1, 255, 2, 255, 255, 255, 3, 255, 255};
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ(cursor->GetBoneToTrackMap()[b], expected[b]) << b;
}

TEST(CursorTest, SkeletonsOfMoreThan150BonesGetNoMap)
{
    for (int count : {150, 151}) {
        Bones bones(count);
        // CRC 1149 is bone 149, the last one a skeleton of 150 has, so the full map is checked at
        // both ends. At 151 bones the length is 0 and no entry is read.
        Clip clip({1000, 1149});
        CursorPtr cursor(Cursor::Create());
        cursor->BindClip(clip.block, *bones.skeleton);
        EXPECT_EQ(cursor->GetMapLength(), count == 150 ? 150 : 0);
        if (count == 150) {
            EXPECT_EQ(cursor->GetBoneToTrackMap()[0], 0);
            EXPECT_EQ(cursor->GetBoneToTrackMap()[149], 1);
        }
    }
}

TEST(CursorTest, TracksFromIndex255StayUnmapped)
{
    // 255 tracks for bones the skeleton lacks (CRCs 1 to 255), then tracks
    // 255 to 259 for bones 0 to 4: an 8-bit index would wrap them onto 0 to 4.
    std::vector<uint32_t> crcs;
    for (uint32_t c = 1; c <= 255; ++c)
        crcs.push_back(c);
    for (uint32_t b = 0; b < 5; ++b)
        crcs.push_back(1000 + b);
    // Bone 5 (CRC 1005) has no track at all and must read the same 255 as bones 0 to 4, whose
    // tracks exist but have indices too high for the map.
    Bones bones(6);
    Clip clip(crcs);
    CursorPtr cursor(Cursor::Create());
    cursor->BindClip(clip.block, *bones.skeleton);
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(cursor->GetBoneToTrackMap()[b], 255) << b;
}

TEST(CursorTest, The501stCursorComesFromTheHeapAndGoesBackThere)
{
    JOVPoolAllocator& pool = CursorPool::GetInstance();
    // Slots already taken elsewhere are counted first, so the loop fills exactly what is left and
    // the next cursor finds the pool full.
    const uint32_t before = pool.UsedCount();
    std::vector<CursorPtr> cursors;
    for (uint32_t i = 0; i < CursorPool::kSlots - before; ++i) {
        cursors.emplace_back(Cursor::Create());
        EXPECT_TRUE(pool.Owns(cursors.back().get()));
    }
    cursors.emplace_back(Cursor::Create());
    ASSERT_NE(cursors.back(), nullptr);
    EXPECT_FALSE(pool.Owns(cursors.back().get()));
    cursors.clear();  // the sanitizer build checks the heap one is freed there
    EXPECT_EQ(pool.UsedCount(), before);
    Cursor::Destroy(nullptr);
}

TEST(CursorTest, ExternalChannelsStartAsIdentities)
{
    CursorPtr cursor(Cursor::Create());
    EXPECT_EQ(cursor->GetChannelCount(), 0);
    const uint8_t bones[] = {4, 9, 2};
    cursor->SetExternalChannels(bones, 3);
    ASSERT_EQ(cursor->GetChannelCount(), 3);
    EXPECT_EQ(cursor->GetChannelFlags(), 0);
    EXPECT_EQ(cursor->GetChannelBone(1), 9);
    EXPECT_EQ(cursor->GetChannelBone(3), -1);
    ASSERT_NE(cursor->GetChannelTransform(2), nullptr);
    EXPECT_EQ(cursor->GetChannelTransform(2)->q.w, 1.0f);
    // Aligned SIMD loads and stores of 16 bytes need this.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cursor->GetChannelTransform(0)) % 16, 0u);
    cursor->SetExternalChannels(bones, 1);  // replaces the old channels
    EXPECT_EQ(cursor->GetChannelCount(), 1);
    cursor->ReleaseChannels();
    EXPECT_EQ(cursor->GetChannelCount(), 0);
    EXPECT_EQ(cursor->GetChannelTransform(0), nullptr);
}

// Cursors made on several threads at once, their maps filled by tasks that
// several workers take from one list.
TEST(CursorTest, CursorsAndTheirBindTasksRunOnSeveralThreads)
{
    constexpr int kThreads = 4;
    constexpr int kCursorsPerThread = 16;
    Bones bones(40);
    Clip clip({1000, 1010, 1020, 1039});
    // Sized before the threads start, so no push_back can move the storage; each thread writes its
    // own 16 elements, thread 1 those from 16 to 31.
    std::vector<Cursor*> cursors(kThreads * kCursorsPerThread);
    {
        std::vector<std::thread> makers;
        // t is captured by value because the loop changes it while the threads run.
        for (int t = 0; t < kThreads; ++t)
            makers.emplace_back([&, t] {
                for (int i = 0; i < kCursorsPerThread; ++i)
                    cursors[t * kCursorsPerThread + i] = Cursor::Create();
            });
        for (auto& m : makers)
            m.join();
    }
    jov::TaskList list(256);
    jov::TaskBuilder builder(4096);
    for (Cursor* c : cursors)
        c->BindClip(clip.block, *bones.skeleton, &builder, &list);
    // The maps may be read only after this. A fatal failure inside the helper returns just from
    // the helper; the macro then ends the test here as well.
    ASSERT_NO_FATAL_FAILURE(TaskTest::DrainOnWorkers(list, kThreads));
    for (Cursor* c : cursors) {
        EXPECT_EQ(c->GetBoneToTrackMap()[0], 0);
        EXPECT_EQ(c->GetBoneToTrackMap()[10], 1);
        EXPECT_EQ(c->GetBoneToTrackMap()[39], 3);
        EXPECT_EQ(c->GetBoneToTrackMap()[1], 255);
        Cursor::Destroy(c);
    }
}

} // namespace
