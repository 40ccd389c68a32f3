#include "JovTech/System/Tonvel/TonvelCueManager.h"

#include "JovTech/System/Tonvel/tests/FakePlayable.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using Tonvel::Cue;
using Tonvel::CueManager;

// Cue names of the test builder: the name's last two digits are the frames
// its one leaf plays (00: until stopped); names from 1000 up are 3-D; name 99
// has no definition.
constexpr uint32_t kOneFrame = 1;
constexpr uint32_t kEndlessCue = 100;
constexpr uint32_t kThreeD = 1000;
constexpr uint32_t kUndefined = 99;

Tonvel::Result BuildTestCue(Cue& cue, uint32_t name, bool)
{
    if (name == kUndefined)
        return Tonvel::kErrCueDefNotFound;
    auto* leaf = new FakePlayable(int(name), nullptr, int(name % 100), 2.0f);
    cue.SetRoot(leaf);
    cue.SoundBuffers().push_back(leaf);
    cue.Set3D(name >= kThreeD);
    return Tonvel::kOk;
}

class CueManagerTest : public ::testing::Test {
protected:
    void TearDown() override { Tonvel::SetTickSource(nullptr); }

    TonvelCueHandle Create(uint32_t name)
    {
        TonvelCueHandle handle = 0;
        EXPECT_EQ(Tonvel::kOk, cues->Create(name, false, &handle));
        return handle;
    }

    std::unique_ptr<CueManager> cues = std::make_unique<CueManager>(&BuildTestCue, nullptr);
};

TEST_F(CueManagerTest, HandlesCarryTheSlotAndItsSerialAndGoStaleWhenTheSlotIsReused)
{
    const TonvelCueHandle first = Create(kOneFrame);
    EXPECT_EQ(0x10000u, first);
    Cue* cue = cues->Find(first);
    ASSERT_NE(nullptr, cue);
    cues->Free(*cue);
    EXPECT_EQ(nullptr, cues->Find(first));

    const TonvelCueHandle reused = Create(kOneFrame);
    EXPECT_EQ(0x20000u, reused);   // slot 0 again, serial 2
    EXPECT_EQ(nullptr, cues->Find(first));
    EXPECT_NE(nullptr, cues->Find(reused));
    for (const TonvelCueHandle bad : {0u, 1u, 0x20000u | 500u, 0x20000u | 1u})
        EXPECT_EQ(nullptr, cues->Find(bad)) << std::hex << bad;
}

TEST_F(CueManagerTest, TheSerialOfASlotWrapsToOneNeverZero)
{
    TonvelCueHandle handle = 0;
    for (int i = 0; i < 65535; ++i) {
        handle = Create(kOneFrame);
        cues->Free(*cues->Find(handle));
    }
    EXPECT_EQ(0xFFFF0000u, handle);
    EXPECT_EQ(0x10000u, Create(kOneFrame));   // the 65,536th allocation
}

TEST_F(CueManagerTest, AFullTableRefusesTheFiveHundredAndFirstCueAndAFailedBuildLeavesNoSlot)
{
    for (int i = 0; i < CueManager::kSlots; ++i)
        Create(kEndlessCue);
    TonvelCueHandle handle = 0x1234;
    EXPECT_EQ(Tonvel::kErrNoFreeCue, cues->Create(kOneFrame, false, &handle));
    EXPECT_EQ(0u, handle);
    EXPECT_EQ(CueManager::kSlots, cues->GetLiveCount());

    cues->DestroyAll();
    handle = 0x1234;
    EXPECT_EQ(Tonvel::kErrCueDefNotFound, cues->Create(kUndefined, false, &handle));
    EXPECT_EQ(0u, handle);
    EXPECT_EQ(0, cues->GetLiveCount());
}

TEST_F(CueManagerTest, SeventeenFinishedLRUCuesLeaveSixteenQueuedAndTheFirstFreed)
{
    std::vector<TonvelCueHandle> handles;
    for (int i = 0; i < 17; ++i) {
        handles.push_back(Create(kOneFrame));
        Cue* cue = cues->Find(handles.back());
        cue->Play(0.0f);
        cue->MarkDestroyWhenLRU();
    }
    cues->Update();   // every tree reaches its end
    cues->Update();   // the finished cues are queued
    EXPECT_EQ(CueManager::kLRUCapacity, cues->GetLRUCount());
    EXPECT_EQ(nullptr, cues->Find(handles[0]));
    for (size_t i = 1; i < handles.size(); ++i)
        EXPECT_NE(nullptr, cues->Find(handles[i])) << i;
}

TEST_F(CueManagerTest, AReplayedQueuedCueLeavesTheQueueAndReentersItWhenItEnds)
{
    const TonvelCueHandle handle = Create(kOneFrame);
    Cue* cue = cues->Find(handle);
    cue->MarkDestroyWhenLRU();
    cues->Update();   // stopped: queued
    ASSERT_EQ(1, cues->GetLRUCount());
    cue->Play(0.0f);
    cues->Update();
    EXPECT_EQ(0, cues->GetLRUCount());
    EXPECT_EQ(0, cue->GetFlags() & Cue::kFlagQueuedLRU);
    cues->Update();   // its tree ended last frame
    EXPECT_EQ(1, cues->GetLRUCount());
    cues->Free(*cue);
    EXPECT_EQ(0, cues->GetLRUCount());
}

TEST_F(CueManagerTest, AnAutomaticCueIsFreedTheFrameAfterItsTreeEnds)
{
    const TonvelCueHandle handle = Create(kOneFrame);
    Cue* cue = cues->Find(handle);
    cue->MarkAutoDestroy();
    ASSERT_EQ(Tonvel::kOk, cue->Play(0.0f));
    cues->Update();
    ASSERT_NE(nullptr, cues->Find(handle));
    EXPECT_EQ(Cue::kFinished, cue->GetState());
    cues->Update();
    EXPECT_EQ(nullptr, cues->Find(handle));
}

TEST_F(CueManagerTest, ThreeDSettersStoreNothingOnATwoDCueAndClampDistances)
{
    Cue* flat = cues->Find(Create(kOneFrame));
    EXPECT_EQ(Tonvel::kOk, flat->Set3DPosition(1, 2, 3));
    EXPECT_EQ(0.0f, flat->GetPosition()[0]);
    EXPECT_EQ(Tonvel::kOk, flat->Set3DMinDistance(30.0f));
    EXPECT_FLOAT_EQ(Cue::kDefaultMinDistance, flat->GetMinDistance());

    Cue* spatial = cues->Find(Create(kThreeD + 1));
    auto* leaf = static_cast<FakePlayable*>(spatial->GetRoot());
    spatial->SetDopplerFactor(0.5f);
    spatial->Set3DPositionAndVelocity(std::array<float, 3>{1, 2, 3}.data(), std::array<float, 3>{4, 6, 8}.data());
    EXPECT_EQ(3.0f, leaf->position[2]);
    EXPECT_EQ(8.0f, spatial->GetVelocity()[2]);
    EXPECT_EQ(4.0f, leaf->velocity[2]);   // the sound buffers hear the Doppler factor
    spatial->Set3DMinDistance(0.0f);
    spatial->Set3DMaxDistance(0.0f);
    EXPECT_FLOAT_EQ(0.001f, spatial->GetMinDistance());
    EXPECT_FLOAT_EQ(0.1f, spatial->GetMaxDistance());
    EXPECT_FLOAT_EQ(0.1f, leaf->curve[1]);
}

TEST_F(CueManagerTest, VolumesAddUpUnlessOneIsSilent)
{
    Cue* cue = cues->Find(Create(kEndlessCue));
    cue->SetVolume(-6.0f);
    cue->SetFadeVolume(-80.0f);
    EXPECT_EQ(-50.0f, cue->GetFadeVolume());
    EXPECT_EQ(-50.0f, cue->GetTotalVolume());
    cue->SetFadeVolume(-3.0f);
    EXPECT_FLOAT_EQ(-9.0f, cue->GetTotalVolume());
    EXPECT_NE(0, cue->GetFlags() & Cue::kFlagVolumesChanged);
    cues->Update();
    EXPECT_EQ(0, cue->GetFlags() & Cue::kFlagVolumesChanged);
}

TEST_F(CueManagerTest, SweepsVisitPlayingAndPausedCuesAndResumeThePaused)
{
    Cue* playing = cues->Find(Create(kEndlessCue));
    Cue* paused = cues->Find(Create(kEndlessCue));
    Cue* fadingToPause = cues->Find(Create(kEndlessCue));
    Create(kEndlessCue);   // stopped
    playing->Play(0.0f);
    paused->Play(0.0f);
    paused->Pause();
    fadingToPause->Play(0.0f);
    fadingToPause->StartFade(-50.0f, 1.0f, Tonvel::kFadePause, Tonvel::kEnvelopeLinear, Tonvel::kKneeNone);

    std::vector<TonvelCueHandle> seen;
    auto note = [](void* user, TonvelCueHandle h) { static_cast<std::vector<TonvelCueHandle>*>(user)->push_back(h); };
    cues->ForEachPlaying(&seen, note);
    EXPECT_EQ((std::vector<TonvelCueHandle>{cues->HandleOf(*playing), cues->HandleOf(*fadingToPause)}), seen);
    seen.clear();
    cues->ForEachPaused(&seen, note);
    EXPECT_EQ((std::vector<TonvelCueHandle>{cues->HandleOf(*paused), cues->HandleOf(*fadingToPause)}), seen);

    EXPECT_EQ(Tonvel::kOk, cues->ResumeAll());
    EXPECT_EQ(Cue::kPlaying, paused->GetState());
    cues->StopAll();
    EXPECT_EQ(Cue::kStopped, playing->GetState());
    EXPECT_EQ(nullptr, fadingToPause->GetFade());
}

// Fades run on the audio clock; each case advances it by the given steps.
struct FadeCase {
    const char* name;
    int32_t type;
    int32_t knee;
    float expectedAtOneSecond;
};

class FadeTest : public CueManagerTest, public ::testing::WithParamInterface<FadeCase> {
protected:
    void Advance(Cue* cue, float seconds)
    {
        Tonvel::AdvanceAudioClock(seconds);
        cue->Update();
    }
};

TEST_P(FadeTest, FadesFromZeroToSilenceOverTwoSecondsAlongTheEnvelope)
{
    const FadeCase& c = GetParam();
    Cue* cue = cues->Find(Create(kEndlessCue));
    cue->Play(0.0f);
    cue->StartFade(-50.0f, 2.0f, Tonvel::kFadeKeepPlaying, c.type, c.knee);
    Advance(cue, 0.0f);   // the fade takes its start time
    Advance(cue, 1.0f);
    EXPECT_NEAR(c.expectedAtOneSecond, cue->GetFadeVolume(), 0.01f);
    Advance(cue, 1.0f);
    EXPECT_EQ(-50.0f, cue->GetFadeVolume());
    EXPECT_EQ(nullptr, cue->GetFade());
    EXPECT_EQ(Cue::kPlaying, cue->GetState());
}

INSTANTIATE_TEST_SUITE_P(Envelopes, FadeTest,
                         ::testing::Values(FadeCase{"LinearNone", Tonvel::kEnvelopeLinear, Tonvel::kKneeNone, -25.0f},
                                           FadeCase{"ExponentialConcaveOne", Tonvel::kEnvelopeExponential,
                                                    Tonvel::kKneeConcaveOne, -6.25f},
                                           FadeCase{"LinearConvexOne", Tonvel::kEnvelopeLinear,
                                                    Tonvel::kKneeConvexOne, -50.0f * (0.875f + 0.125f * (0.25f / 0.75f))}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a week of frames a float sum of the audio clock could no longer take
// a 1/60 s step (its spacing there is 1/16 s): fades froze. The clock keeps
// its precision, so a one-second fade still ends after 60 frames.
TEST_F(FadeTest, AOneSecondFadeTakesSixtyFramesAfterAWeekOfRunning)
{
    Tonvel::AdvanceAudioClock(7.0f * 24.0f * 3600.0f);
    Cue* cue = cues->Find(Create(kEndlessCue));
    cue->Play(0.0f);
    cue->StartFade(-50.0f, 1.0f, Tonvel::kFadeKeepPlaying, Tonvel::kEnvelopeLinear, Tonvel::kKneeNone);
    Advance(cue, 0.0f);
    int frames = 0;
    while (cue->GetFade() && frames < 120) {
        Advance(cue, 1.0f / 60.0f);
        ++frames;
    }
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 61);
    EXPECT_EQ(-50.0f, cue->GetFadeVolume());
}

TEST_F(FadeTest, PausingFreezesAFadeAndAStoppingFadeStopsTheCue)
{
    Cue* cue = cues->Find(Create(kEndlessCue));
    cue->Play(0.0f);
    cue->StartFade(-50.0f, 2.0f, Tonvel::kFadeStop, Tonvel::kEnvelopeLinear, Tonvel::kKneeNone);
    Advance(cue, 0.0f);
    Advance(cue, 0.5f);
    const float before = cue->GetFadeVolume();
    // A fade towards a stop is kept when a pausing one is asked for, and a
    // pause during it stops the cue: use a pausing fade to test the freeze.
    cue->StartFade(-50.0f, 2.0f, Tonvel::kFadePause, Tonvel::kEnvelopeLinear, Tonvel::kKneeNone);
    EXPECT_EQ(Tonvel::kFadeStop, cue->GetFade()->GetAfterFadeOperation());

    cue->Pause();
    EXPECT_EQ(Cue::kStopped, cue->GetState());
    EXPECT_NE(0.0f, before);

    cue->Play(0.0f);
    cue->SetFadeVolume(0.0f);
    cue->StartFade(-50.0f, 2.0f, Tonvel::kFadePause, Tonvel::kEnvelopeLinear, Tonvel::kKneeNone);
    Advance(cue, 0.0f);
    Advance(cue, 0.5f);
    const float atHalf = cue->GetFadeVolume();
    cue->Pause();
    Advance(cue, 5.0f);
    EXPECT_EQ(atHalf, cue->GetFadeVolume());
    cue->Play(0.0f);
    Advance(cue, 0.0f);   // the fade takes its time again: the paused stretch does not count
    Advance(cue, 0.5f);
    EXPECT_NEAR(-25.0f, cue->GetFadeVolume(), 0.5f);
    Advance(cue, 1.0f);
    EXPECT_EQ(Cue::kPaused, cue->GetState());   // the fade ended in a pause
}

} // namespace
