// Pre-baked destruction animations over a model of five keys from frame 10
// (two tets a key): the tet records of each key, playing forwards and
// backwards to an end or a stop frame, pause, resume and reset against the
// first frame, models whose arrays disagree, and the records of entities
// and worlds that go.
#include "simulation/destruction/tests/DMMTestSupport.h"

#include "simulation/destruction/DMMAnimManager.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using Morvek::DMMAnimComp;
using Morvek::RenID;

// The frames that have a key, rising and four apart. The range 10 to 26 spans 16 frames, and the
// tests count 30 frames to a second at speed 1.
constexpr int kKeys[5] = {10, 14, 18, 22, 26};
constexpr int kTets = 2;

// Corner c of tet t in key k: x = 100k + 10t + c, y = x + 0.25, z = x + 0.5.
float CornerX(int k, int t, int c) { return float(100 * k + 10 * t + c); }

// The fixture hangs a hand-built animation on the shared model, so that the manager can give one
// to an entity made by Breakable. The corner values differ from key to key, which lets ShownKey
// tell from the CPU buffer alone which key was written last.
class DMMAnimTest : public DMMTest::DMMFixture {
protected:
    void SetUp() override
    {
        DMMFixture::SetUp();
        auto* anim = new Morvek::ModelDMMAnim{};
        anim->firstFrame = 10;
        anim->lastFrame = 26;
        anim->frameCount = 5;
        anim->tetsPerFrame = kTets;
        // Counted in corners, not floats: 5 keys * 2 tets * 4 corners = 40, at 12 bytes each for
        // three floats, so 480 bytes.
        anim->positionCount = 5 * kTets * 4;
        anim->frames = static_cast<int*>(jov_alloc(16, sizeof kKeys, 7, "test", "", 0));
        std::copy(std::begin(kKeys), std::end(kKeys), anim->frames);
        anim->positions = static_cast<float*>(jov_alloc(16, size_t(anim->positionCount) * 12, 7, "test", "", 0));
        for (int k = 0; k < 5; ++k)
            for (int t = 0; t < kTets; ++t)
                for (int c = 0; c < 4; ++c) {
                    // Twelve floats a tet, its corners one after another. Key 1, tet 1, corner 2
                    // starts at (1 * 2 + 1) * 12 + 2 * 3 = 42 and has x = 112.
                    float* p = anim->positions + (size_t(k) * kTets + size_t(t)) * 12 + size_t(c) * 3;
                    p[0] = CornerX(k, t, c), p[1] = p[0] + 0.25f, p[2] = p[0] + 0.5f;
                }
        mModel.dmmAnim = anim;
        Morvek::gpDMMAnimManager = &anims;
    }
    void TearDown() override
    {
        // The animations go before the arrays they were made from are freed.
        anims.DestroyAllComps();
        Morvek::gpDMMAnimManager = nullptr;
        // The two arrays came from jov_alloc and the struct from new, so each is released in its
        // own way.
        jov_free(mModel.dmmAnim->frames);
        jov_free(mModel.dmmAnim->positions);
        delete mModel.dmmAnim;
        mModel.dmmAnim = nullptr;
        DMMFixture::TearDown();
    }
    // Keeps the entity's id in wreck, so that a test can look up or destroy the animation later.
    DMMAnimComp* Wreck()
    {
        wreck = Breakable("wreck", 0.0f, nullptr);
        return anims.GetOrCreateComp(wreck);
    }
    // The key whose corners the CPU buffer holds; -1 for none of them.
    static int ShownKey(const DMMAnimComp* anim)
    {
        for (int k = 0; k < 5; ++k) {
            bool all = true;
            for (int t = 0; t < kTets && all; ++t)
                for (int c = 0; c < 4 && all; ++c) {
                    // The buffer is laid out differently from the model: 16 floats a tet, the four
                    // x first, then four y, four z and four zeros. Exact comparison works because
                    // the expected values are small multiples of 0.25, which a float holds
                    // exactly.
                    const float* r = anim->cpuBuffer + t * 16;
                    all = r[c] == CornerX(k, t, c) && r[4 + c] == CornerX(k, t, c) + 0.25f &&
                          r[8 + c] == CornerX(k, t, c) + 0.5f && r[12 + c] == 0.0f;
                }
            if (all)
                return k;
        }
        return -1;
    }
    // Updates of a 30th of a second until it stops (at most 100); the frames seen.
    static std::vector<int> RunOut(DMMAnimComp* anim, float dt = 1.0f / 30.0f)
    {
        std::vector<int> frames;
        // The cap keeps an animation that fails to stop from hanging the test. The longest run
        // here, 22 down to 12 at half speed, needs only about 20 updates.
        for (int i = 0; i < 100 && anim->playing; ++i) {
            anim->Update(dt);
            frames.push_back(anim->frame);
        }
        return frames;
    }

    Morvek::DMMAnimManager anims;
    RenID wreck = Morvek::kNoRen;
};

TEST_F(DMMAnimTest, EachKeyWritesItsCornersAndBoundsAndFramesBetweenKeysKeepTheLastOne)
{
    DMMAnimComp* anim = Wreck();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->frame, 10);
    EXPECT_EQ(ShownKey(anim), 0) << "set to its first frame when made";
    EXPECT_NE(Morvek::RenGetRecord(wreck)->flags2 & Morvek::kRenHasDMM, 0u);
    for (int k = 0; k < 5; ++k) {
        anim->Reset(kKeys[k]);
        EXPECT_EQ(ShownKey(anim), k) << k;
        // The first corner of tet 0 has the smallest x and the last corner of tet 1 the largest z:
        // for key 2 that is 200 and 213 + 0.5 = 213.5.
        EXPECT_EQ(anim->box.mInitialBox.min.x, CornerX(k, 0, 0)) << k;
        EXPECT_EQ(anim->box.mInitialBox.max.z, CornerX(k, 1, 3) + 0.5f) << k;
        EXPECT_EQ(anim->box.mSelf, nullptr);
    }
    anim->Reset(14);
    anim->Reset(16);
    EXPECT_EQ(anim->frame, 16);
    EXPECT_EQ(ShownKey(anim), 1) << "no key at 16";
    // Frame 12 lies between the keys at 10 and 14, yet the corners of key 1 stay. A frame without
    // a key writes nothing, and no earlier key is looked up for it.
    anim->Reset(12);
    EXPECT_EQ(ShownKey(anim), 1);
}

TEST_F(DMMAnimTest, ANegativeSpeedRunsFromTheLastFrameToTheFirstAndStops)
{
    DMMAnimComp* anim = Wreck();
    ASSERT_NE(anim, nullptr);
    // A stop frame of -1 means a run to the end. Backwards the start is frame 26, and time counts
    // from the first frame: (26 - 10) / 30.
    anim->Play(-1.0f, -1);
    EXPECT_EQ(anim->frame, 26);
    EXPECT_EQ(ShownKey(anim), 4);
    EXPECT_FLOAT_EQ(anim->time, 16.0f / 30.0f);
    const std::vector<int> frames = RunOut(anim);
    ASSERT_FALSE(frames.empty());
    EXPECT_FALSE(anim->playing);
    EXPECT_EQ(anim->frame, 10);
    EXPECT_EQ(ShownKey(anim), 0);
    // Sorted when read from the back, so the frame never rises on the way down.
    EXPECT_TRUE(std::is_sorted(frames.rbegin(), frames.rend()));
    EXPECT_FLOAT_EQ(anim->time, 0.0f);
}

TEST_F(DMMAnimTest, AStopFrameInsideTheRangeStopsThereAndResumeWithSpeedZeroKeepsTheSpeed)
{
    DMMAnimComp* anim = Wreck();
    ASSERT_NE(anim, nullptr);
    anim->Play(1.0f, 20);
    RunOut(anim);
    EXPECT_EQ(anim->frame, 20);
    EXPECT_FALSE(anim->playing);
    // The stop is used up once reached, so it cannot hold back a later run.
    EXPECT_EQ(anim->stopFrame, -1);
    EXPECT_EQ(ShownKey(anim), 2) << "the key at 18";
    // Steps of three frames land on no key after the first (13, 16, 19) and
    // would pass the stop at 22: it stops on 20, still showing the first key.
    anim->Play(1.0f, 20);
    RunOut(anim, 0.1f);
    EXPECT_EQ(anim->frame, 20);
    EXPECT_EQ(ShownKey(anim), 0);

    // At speed 2 an update of 0.1 seconds is 0.1 * 30 * 2 = 6 frames: 10 to 16 here, and 16 to 22
    // after the pause.
    anim->Play(2.0f, -1);
    anim->Update(0.1f);
    EXPECT_EQ(anim->frame, 16);
    anim->Pause();
    anim->Resume(0.0f, -1);
    EXPECT_TRUE(anim->playing);
    EXPECT_EQ(anim->speed, 2.0f);
    anim->Update(0.1f);
    EXPECT_EQ(anim->frame, 22);
    // A speed other than zero replaces the old one, and no pause is needed first. Play starts over
    // from an end, while Resume goes on from the current frame, here from 22 down to 12.
    anim->Resume(-0.5f, 12);
    EXPECT_EQ(anim->speed, -0.5f);
    RunOut(anim);
    EXPECT_EQ(anim->frame, 12);
}

TEST_F(DMMAnimTest, AResetOutsideTheRangeShowsTheNearerEnd)
{
    DMMAnimComp* anim = Wreck();
    ASSERT_NE(anim, nullptr);
    struct Case {
        int frame;
        int shown;
        int key;
    };
    for (const Case& c : {Case{3, 10, 0}, Case{99, 26, 4}, Case{0, 10, 0}, Case{27, 26, 4}}) {
        // Set playing first, so that the check below shows that Reset also stops it.
        anim->Play(1.0f, -1);
        anim->Reset(c.frame);
        EXPECT_FALSE(anim->playing);
        EXPECT_EQ(anim->frame, c.shown) << c.frame;
        EXPECT_EQ(ShownKey(anim), c.key) << c.frame;
    }
}

TEST_F(DMMAnimTest, AFirstFrameOfTenKeepsTheTimeAcrossPauseResumeAndReset)
{
    DMMAnimComp* anim = Wreck();
    ASSERT_NE(anim, nullptr);
    anim->Play(1.0f, -1);
    // Time counts from the first frame, not from frame 0: 0.2 seconds are 6 frames, so frame 16.
    // Mixing up the two origins would show as a jump of ten frames on resume.
    anim->Update(0.2f);
    EXPECT_EQ(anim->frame, 16);
    anim->Pause();
    EXPECT_FLOAT_EQ(anim->time, 0.2f);
    anim->Update(0.5f);
    EXPECT_EQ(anim->frame, 16) << "paused";
    anim->Resume(0.0f, -1);
    anim->Update(0.1f);
    EXPECT_EQ(anim->frame, 19) << "no jump on resume";
    // Reset derives the time from the frame, (20 - 10) / 30, and leaves the animation stopped,
    // hence the Resume before the next Update.
    anim->Reset(20);
    EXPECT_FLOAT_EQ(anim->time, 10.0f / 30.0f);
    anim->Resume(0.0f, -1);
    anim->Update(0.1f);
    EXPECT_EQ(anim->frame, 23);
    // The manager's think pass moves every playing animation by the frame time.
    const float frameTime = 0.1f;
    // The manager reads the frame time through a pointer, so the variable has to outlive the
    // ThinkAll call. Three frames on from 23 is the end at 26.
    anims.frameTime = &frameTime;
    anims.ThinkAll();
    EXPECT_EQ(anim->frame, 26);
}

TEST_F(DMMAnimTest, AModelWhoseArraysDisagreeGetsNoAnimation)
{
    struct Case {
        const char* what;
        void (*damage)(Morvek::ModelDMMAnim&);
    };
    const Case cases[] = {
        {"positions for fewer keys", [](Morvek::ModelDMMAnim& a) { a.positionCount = 4 * kTets * 4; }},
        {"no positions", [](Morvek::ModelDMMAnim& a) { a.positionCount = 0; }},
        {"keys out of order", [](Morvek::ModelDMMAnim& a) { std::swap(a.frames[1], a.frames[2]); }},
        {"the first key after the first frame", [](Morvek::ModelDMMAnim& a) { a.firstFrame = 9; }},
        {"the last key before the last frame", [](Morvek::ModelDMMAnim& a) { a.lastFrame = 27; }},
        {"no keys", [](Morvek::ModelDMMAnim& a) { a.frameCount = 0; }},
        {"the last frame before the first", [](Morvek::ModelDMMAnim& a) { a.firstFrame = 10, a.lastFrame = 5; }},
    };
    // The copy keeps the counts and limits but shares the frames array with the model, so swapped
    // keys show through it too. That is why each pass copies the keys back from kKeys.
    const Morvek::ModelDMMAnim good = *mModel.dmmAnim;
    int n = 0;
    for (const Case& c : cases) {
        Morvek::ModelDMMAnim& a = *mModel.dmmAnim;
        std::copy(std::begin(kKeys), std::end(kKeys), a.frames);
        a.firstFrame = good.firstFrame, a.lastFrame = good.lastFrame;
        a.frameCount = good.frameCount, a.positionCount = good.positionCount;
        c.damage(a);
        char name[16];
        std::snprintf(name, sizeof name, "bad%d", n++);
        // A new entity for each case, so that an earlier refusal has no part in this one. FindComp
        // then shows that nothing half-made was kept.
        const RenID ren = Breakable(name, 0.0f, nullptr);
        EXPECT_EQ(anims.GetOrCreateComp(ren), nullptr) << c.what;
        EXPECT_EQ(anims.FindComp(ren), nullptr) << c.what;
    }
    const RenID plain = Morvek::RenCreate("plain", 0)->renID;
    EXPECT_EQ(anims.GetOrCreateComp(plain), nullptr) << "no display";
}

TEST_F(DMMAnimTest, AnAnimationGoesWithItsEntityAndWithTheWorldAndTakesItsTextureEntryAlong)
{
    DMMAnimComp* anim = Wreck();
    ASSERT_NE(anim, nullptr);
    char name[32];
    // Has to match the name under which the animation's texture is entered, with the entity's id
    // in hex, because the lookup goes by the CRC of that name.
    std::snprintf(name, sizeof name, "DMM_tet_anim_%x", unsigned(wreck));
    EXPECT_EQ(anim->textureItem, AssetCatalog::FindItem(NameCrc(name), ASSET_TYPE_TEXTURE));
    // Taken with one animation alive, so one less is the count with none. The last check expects
    // that again after two animations on the same model have gone.
    const int32_t locks = mModelItem->mLockCount.load();
    EXPECT_GE(locks, 1) << "the model stays loaded under its keys";

    anims.DestroyComp(wreck);
    EXPECT_EQ(anims.FindComp(wreck), nullptr);
    EXPECT_EQ(AssetCatalog::FindItem(NameCrc(name), ASSET_TYPE_TEXTURE), nullptr);
    EXPECT_EQ(mModelItem->mLockCount.load(), locks - 1);
    anims.DestroyComp(wreck);   // nothing left to go

    ASSERT_NE(anims.GetOrCreateComp(wreck), nullptr);
    const RenID other = Breakable("other", 1.0f, nullptr);
    ASSERT_NE(anims.GetOrCreateComp(other), nullptr);
    EXPECT_EQ(anims.GetOrCreateComp(other), anims.FindComp(other)) << "one a entity";
    EXPECT_EQ(anims.Comps().size(), 2u);
    anims.PlayAll(1.0f, -1);
    anims.UpdateAll(0.1f);
    EXPECT_EQ(anims.FindComp(other)->frame, 13);
    anims.DestroyAllComps();
    EXPECT_EQ(anims.Comps().size(), 0u);
    EXPECT_EQ(mModelItem->mLockCount.load(), locks - 1);
}

} // namespace
