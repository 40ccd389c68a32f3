// Entity sounds, one-shots, ambience, mixer presets, moving-entity sounds
// and the pause, over the audio system's cue instances: the cues are catalog
// entries of the test's level pack, described to the audio system as their
// definitions would be.

#include "engine/world/tests/WorldTestSupport.h"

#include "game/components/AudioManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/root/EngineTime.h"

#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Morvek;

namespace {

constexpr float kFrame = 1.0f / 30.0f;

class AudioTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MorvekResetEngineTime();
        ASSERT_TRUE(Tonvel_Init("", "en", 0, nullptr, 0, nullptr, 0, nullptr, 0));
        gpCueHookManager = new CueHookManager;
        gpAudioManager = new AudioManager;
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* c : {"a", "b", "c", "d", "hum", "stream", "plain", "amb", "amb2", "far"})
            files.emplace_back(Path(c), "<Cue/>");
        OpenRoom(files);
        Listen(VintraMath::Vec4(0, 0, 0, 1));
    }
    void TearDown() override
    {
        delete gpAudioManager;
        gpAudioManager = nullptr;
        delete gpCueHookManager;
        gpCueHookManager = nullptr;
        TonvelShutdown();
        TonvelForgetCueDescs();
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }

    static std::string Path(const char* name) { return std::string("Sounds/") + name + ".cue.xml"; }
    static uint32_t Cue(const char* name) { return Key(Path(name)); }
    static void Describe(const char* name, bool threeD, float maxDistance, bool streamed, float duration = 0.0f)
    {
        TonvelCueDesc desc;
        desc.threeD = threeD;
        desc.maxDistance = maxDistance;
        desc.streamed = streamed;
        desc.duration = duration;
        TonvelDescribeCue(Cue(name), desc);
    }
    static void Listen(const VintraMath::Vec4& at)
    {
        const float position[3] = {at.x, at.y, at.z}, forward[3] = {0, 0, 1}, up[3] = {0, 1, 0};
        TonvelUpdate(0.0f, position, forward, up);
    }
    static RenID Make(const char* name, const VintraMath::Vec4& at = VintraMath::Vec4(0, 0, 0, 1))
    {
        Ren* ren = RenCreate(name, 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        RenRecordSetPosition(ren, at);
        return ren->renID;
    }
    static void Frames(int n, float dt = kFrame)
    {
        for (int i = 0; i < n; ++i)
            gpAudioManager->ThinkAll(dt);
    }
    // Live instances of a cue, and how many of them play.
    static int Live(uint32_t cue, bool playingOnly = false)
    {
        int n = 0;
        TonvelForEachCue([&](TonvelCueHandle, const TonvelCueState& s) {
            if (s.cueCrc == cue && (!playingOnly || (s.playing && !s.paused)))
                ++n;
        });
        return n;
    }
};

TEST_F(AudioTest, AFourthCueOnARenWithThreeBusyHooksIsIgnoredUntilOneEnds)
{
    const RenID ren = Make("speaker");
    for (const char* c : {"a", "b", "c"})
        ASSERT_TRUE(gpAudioManager->PlayCueOnRen(Cue(c), ren, 0.0f, 7));
    EXPECT_NE(RenGetRecord(ren)->flags2 & kRenHasAudio, 0u);
    Frames(1);
    for (const char* c : {"a", "b", "c"})
        EXPECT_EQ(Live(Cue(c), true), 1) << c;
    gpAudioManager->PlayCueOnRen(Cue("d"), ren, 0.0f, 0);
    Frames(1);
    EXPECT_EQ(Live(Cue("d")), 0);
    AudioComp* comp = gpAudioManager->FindAudioComp(ren);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->FindOrAssignHook(Cue("d")), -1);
    EXPECT_EQ(comp->values[0], 7);

    // Once b has ended its hook is free for d.
    TonvelCue_Stop(comp->hooks[1].cue);
    gpAudioManager->PlayCueOnRen(Cue("d"), ren, 0.0f, 0);
    Frames(1);
    EXPECT_EQ(Live(Cue("d"), true), 1);
    EXPECT_EQ(comp->hooks[1].cueDef, Cue("d"));

    // A dead Ren plays nothing; destroying the Ren stops its cues.
    EXPECT_FALSE(gpAudioManager->PlayCueOnRen(Cue("a"), kNoRen, 0.0f, 0));
    gpAudioManager->DestroyAudioComp(ren);
    EXPECT_EQ(TonvelLiveCueCount(), 0u);
    EXPECT_EQ(gpAudioManager->FindAudioComp(ren), nullptr);
}

TEST_F(AudioTest, AStreamedThreeDCueResumesBackInRangeAPlainOneDoesNot)
{
    Describe("stream", true, 20.0f, true);
    Describe("plain", true, 20.0f, false);
    const RenID ren = Make("radio");
    gpAudioManager->PlayCueOnRen(Cue("stream"), ren, 0.0f, 0);
    gpAudioManager->PlayCueOnRen(Cue("plain"), ren, 0.0f, 0);
    Frames(1);
    ASSERT_EQ(Live(Cue("stream"), true), 1);
    ASSERT_EQ(Live(Cue("plain"), true), 1);

    // The distance to the listener is measured again every eleventh frame.
    Listen(VintraMath::Vec4(100, 0, 0, 1));
    Frames(11);
    EXPECT_EQ(Live(Cue("stream")), 0);
    EXPECT_EQ(Live(Cue("plain")), 0);
    EXPECT_TRUE(gpAudioManager->FindAudioComp(ren)->hooks[0].culled);

    Listen(VintraMath::Vec4(5, 0, 0, 1));
    Frames(11);
    EXPECT_EQ(Live(Cue("stream"), true), 1);
    EXPECT_EQ(Live(Cue("plain")), 0);
    EXPECT_FALSE(gpAudioManager->FindAudioComp(ren)->hooks[0].culled);
}

TEST_F(AudioTest, TheSeventeenthPresetLandsInSlotFifteenAndTheFirstEightNeverMove)
{
    for (uint32_t p = 1; p <= 16; ++p)
        gpAudioManager->ActivateMixerPreset(p, 1.0f);
    EXPECT_EQ(TonvelLastMixerPresetCrc(), 16u);  // no countdown runs: each is applied at once
    gpAudioManager->ActivateMixerPreset(17, 1.0f);
    gpAudioManager->ActivateMixerPreset(18, 1.0f);
    const uint32_t expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18};
    for (int slot = 0; slot < 16; ++slot)
        EXPECT_EQ(gpAudioManager->PresetSlot(slot), expected[slot]) << slot;

    // After a world load the stack is applied whole on the second frame, not before.
    gpAudioManager->InitPostWorldLoad();
    gpAudioManager->ActivateMixerPreset(40, 1.0f);
    EXPECT_NE(TonvelLastMixerPresetCrc(), 40u);
    Frames(1);
    EXPECT_NE(TonvelLastMixerPresetCrc(), 40u);
    Frames(1);
    EXPECT_EQ(TonvelLastMixerPresetCrc(), 40u);
}

TEST_F(AudioTest, OneAmbienceAskedTwiceWithin150FramesIsQueuedOnce)
{
    EXPECT_TRUE(gpAudioManager->IsAmbienceIdle());
    gpAudioManager->PlayAmbience(Path("amb").c_str(), false);
    Frames(10);
    gpAudioManager->PlayAmbience(Path("amb").c_str(), false);
    Frames(1);
    EXPECT_EQ(Live(Cue("amb")), 1);
    EXPECT_FALSE(gpAudioManager->IsAmbienceIdle());
    ASSERT_NE(gpAudioManager->AmbienceHook(0), nullptr);
    EXPECT_EQ(gpAudioManager->AmbienceHook(0)->cueDef, Cue("amb"));
    EXPECT_EQ(gpAudioManager->AmbienceHook(1), nullptr);

    // Once the request has aged out, asking again is heard.
    Frames(AudioManager::kRecentAmbienceFrames);
    gpAudioManager->PlayAmbience(Path("amb").c_str(), false);
    EXPECT_EQ(Live(Cue("amb")), 2);

    // A name that is no cue queues nothing; stopping frees both hooks.
    gpAudioManager->PlayAmbience("Sounds/none.cue.xml", false);
    EXPECT_EQ(gpAudioManager->PendingAmbience(0), 0u);
    gpAudioManager->StopAmbience();
    EXPECT_TRUE(gpAudioManager->IsAmbienceIdle());
    EXPECT_EQ(Live(Cue("amb")), 0);
}

TEST_F(AudioTest, AStreamedAmbienceKeepsTheFirstPriorityHookForItself)
{
    Describe("amb2", false, 0.0f, true);
    gpAudioManager->PlayAmbience(Path("amb2").c_str(), false);
    EXPECT_EQ(gpCueHookManager->GetStreamingReserve(), 100u);
    gpAudioManager->StopAmbience();
    Frames(1);
    EXPECT_EQ(gpCueHookManager->GetStreamingReserve(), 0u);
}

TEST_F(AudioTest, TheTwoHundredFiftySeventhListenerCueOfAFrameIsDropped)
{
    Listen(VintraMath::Vec4(1, 2, 3, 1));
    for (int i = 0; i < 257; ++i)
        EXPECT_TRUE(gpAudioManager->PlayCueAtListener(Cue("a"), 0.0f));
    EXPECT_EQ(gpAudioManager->ListenerQueueSize(), 256u);
    gpAudioManager->FlushListenerQueue();
    EXPECT_EQ(gpAudioManager->ListenerQueueSize(), 0u);
    EXPECT_EQ(Live(Cue("a"), true), 256);
    TonvelCueState state;
    TonvelForEachCue([&](TonvelCueHandle, const TonvelCueState& s) { state = s; });
    EXPECT_EQ(state.position[2], 3.0f);

    // One-shots destroy themselves when they end.
    TonvelUpdate(2.0f * kDefaultCueSeconds);
    EXPECT_EQ(TonvelLiveCueCount(), 0u);
}

TEST_F(AudioTest, OneShotsAtAPositionRefuseStreamsAndCueZeroAndAreCulledOutOfRange)
{
    Describe("stream", false, 0.0f, true);
    Describe("far", true, 10.0f, false);
    const struct {
        const char* cue;
        VintraMath::Vec4 at;
        bool accepted;
        int playing;
    } cases[] = {
        {"a", {1, 0, 0, 1}, true, 1},
        {"stream", {1, 0, 0, 1}, false, 0},
        {"far", {5, 0, 0, 1}, true, 1},
        {"far", {50, 0, 0, 1}, true, 0},   // beyond its range of 10: taken, but nothing plays
        {"a", {50, 0, 0, 1}, true, 0},     // a cue without a range is heard up to 30
    };
    for (const auto& c : cases) {
        TonvelDestroyAllCues();
        EXPECT_EQ(gpAudioManager->PlayCueAtPosition(Cue(c.cue), c.at, 0.0f), c.accepted) << c.cue << " " << c.at.x;
        EXPECT_EQ(Live(Cue(c.cue), true), c.playing) << c.cue << " " << c.at.x;
    }
    EXPECT_FALSE(gpAudioManager->PlayCueAtPosition(0, VintraMath::Vec4(0, 0, 0, 1), 0.0f));
    gEngineAudioOff = true;
    EXPECT_FALSE(gpAudioManager->PlayCueAtPosition(Cue("a"), VintraMath::Vec4(0, 0, 0, 1), 0.0f));
    EXPECT_EQ(gpAudioManager->GetAudioCueCrc(Path("a").c_str()), 0u);
    gEngineAudioOff = false;
    EXPECT_EQ(gpAudioManager->GetAudioCueCrc(Path("a").c_str()), Cue("a"));
    EXPECT_EQ(gpAudioManager->GetAudioCueCrc("Sounds/none.cue.xml"), 0u);
    EXPECT_EQ(gpAudioManager->GetAudioCueCrc(nullptr), 0u);
}

TEST_F(AudioTest, AMovingRensCueStopsAfterItRestsAndTheEntryGoesAfterTenSeconds)
{
    const RenID cart = Make("cart");
    gpAudioManager->AddMovingRenSound(Cue("hum"), cart);
    gpAudioManager->AddMovingRenSound(Cue("hum"), cart);
    ASSERT_EQ(gpAudioManager->MovingRenSounds().size(), 1u);

    auto moveBy = [&](float dx) {
        VintraMath::Vec4 p = *RenGetPosition(cart);
        p.x += dx;
        RenRecordSetPosition(RenGetRecord(cart), p);
    };
    moveBy(0.01f);
    Frames(1, 0.0f);   // the move starts the cue; it plays from the next update
    Frames(1, 0.0f);
    EXPECT_EQ(Live(Cue("hum"), true), 1);
    EXPECT_TRUE(gpAudioManager->MovingRenSounds()[0].moving);

    Frames(1, 0.03f);
    EXPECT_EQ(Live(Cue("hum"), true), 1);   // 0.03 s at rest
    Frames(1, 0.03f);
    EXPECT_EQ(Live(Cue("hum"), true), 0);   // 0.06 s
    EXPECT_FALSE(gpAudioManager->MovingRenSounds()[0].moving);

    // The resting time goes on from where it stopped: the entry goes after 10 s.
    Frames(1, 9.0f);
    ASSERT_EQ(gpAudioManager->MovingRenSounds().size(), 1u);
    Frames(1, 1.0f);
    EXPECT_TRUE(gpAudioManager->MovingRenSounds().empty());
}

TEST_F(AudioTest, AWorldPauseFadesCuesOutAndTheEndOfItBringsThemBack)
{
    const RenID ren = Make("speaker");
    gpAudioManager->PlayCueOnRen(Cue("hum"), ren, 0.0f, 0);
    Frames(1);
    const TonvelCueHandle cue = gpAudioManager->FindAudioComp(ren)->hooks[0].cue;
    gEngineTimeMode = kTimePaused;
    Frames(1);
    EXPECT_TRUE(gpAudioManager->IsPaused());
    TonvelUpdate(0.5f);
    TonvelCueState state;
    ASSERT_TRUE(TonvelCueGetState(cue, &state));
    EXPECT_TRUE(state.paused);
    EXPECT_EQ(state.fadeVolume, kTonvelSilentDb);
    gpAudioManager->SetGameState(3);   // ignored while paused
    EXPECT_EQ(gpAudioManager->GameState(), 0);

    gEngineTimeMode = kTimeRunning;
    Frames(1);
    EXPECT_FALSE(gpAudioManager->IsPaused());
    ASSERT_TRUE(TonvelCueGetState(cue, &state));
    EXPECT_FALSE(state.paused);
    TonvelUpdate(0.5f);
    ASSERT_TRUE(TonvelCueGetState(cue, &state));
    EXPECT_EQ(state.fadeVolume, 0.0f);
    EXPECT_TRUE(state.playing);
}

TEST_F(AudioTest, WithoutAudioNothingPlays)
{
    const RenID ren = Make("speaker");
    gEngineAudioOff = true;
    EXPECT_TRUE(gpAudioManager->PlayCueOnRen(Cue("a"), ren, 0.0f, 0));
    Frames(2);
    EXPECT_EQ(TonvelLiveCueCount(), 0u);
    EXPECT_FALSE(gpAudioManager->Is3D(ren));
    gEngineAudioOff = false;
    TonvelShutdown();
    AudioComp* comp = gpAudioManager->GetOrCreateAudioComp(ren);
    ASSERT_NE(comp, nullptr);
    comp->SetDefaultCue(Cue("b"), 0);   // the system is down: nothing is bound
    EXPECT_EQ(comp->defaultCue, 0u);
    EXPECT_EQ(comp->GetCueDuration(Cue("a")), 0.0f);
    gpAudioManager->PlayCueOnRen(Cue("a"), ren, 0.0f, 0);
    Frames(2);
    EXPECT_EQ(TonvelLiveCueCount(), 0u);
}

// The actor loader's audio source: a default cue, started when asked, and
// only a cue the catalog holds.
TEST_F(AudioTest, TheDefaultCueIsBoundToTheFirstHookAndComesBackAfterStopAll)
{
    const RenID ren = Make("source");
    ASSERT_NE(gpAudioManager->GetOrCreateAudioComp(ren), nullptr);
    gpAudioManager->SetCue(ren, Key("Sounds/none.cue.xml"), true);
    EXPECT_EQ(gpAudioManager->FindAudioComp(ren)->GetDefaultCue(), 0u);
    gpAudioManager->SetCue(ren, Cue("hum"), true);
    Frames(1);
    EXPECT_EQ(Live(Cue("hum"), true), 1);
    gpAudioManager->StopAllOnRen(ren);
    EXPECT_EQ(Live(Cue("hum")), 0);
    AudioComp* comp = gpAudioManager->FindAudioComp(ren);
    EXPECT_EQ(comp->GetDefaultCue(), Cue("hum"));
    EXPECT_FALSE(comp->hooks[0].pending);
    gpAudioManager->PlayCueOnRen(0, ren, 0.0f, 0);   // cue 0: the default cue
    Frames(1);
    EXPECT_EQ(Live(Cue("hum"), true), 1);
}

// Twenty priority hooks: a free one first, then the least urgent busy one
// below the asked priority; handles go stale when their hook is taken again.
TEST_F(AudioTest, PriorityHooksTakeOverOnlyLowerPrioritiesAndStaleHandlesFindNothing)
{
    CueHookManager& hooks = *gpCueHookManager;
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < CueHookManager::kHandleHooks; ++i) {
        const uint32_t handle = hooks.AcquireHook(5 + i);
        ASSERT_NE(handle, 0u);
        CueHook* hook = hooks.GetHook(handle);
        hook->SetCueDef(Cue("hum"));
        hook->Play(nullptr, false);
        ASSERT_TRUE(hook->IsPlaying());
        handles.push_back(handle);
    }
    EXPECT_EQ(hooks.AcquireHook(5), 0u);          // nothing lower than 5 is busy
    const uint32_t taken = hooks.AcquireHook(10); // takes over the hook of priority 5
    ASSERT_NE(taken, 0u);
    EXPECT_EQ(taken & 0xFFFF, handles[0] & 0xFFFF);
    EXPECT_EQ(hooks.GetHook(handles[0]), nullptr);
    EXPECT_NE(hooks.GetHook(handles[1]), nullptr);
    EXPECT_EQ(hooks.GetHook(0), nullptr);
    EXPECT_EQ(hooks.GetHook(uint32_t(2) << 16 | 20), nullptr);
    EXPECT_EQ(Live(Cue("hum")), 19);

    // The first hook is kept for priorities of at least the streaming reserve.
    hooks.ResetAll();
    EXPECT_EQ(TonvelLiveCueCount(), 0u);
    hooks.SetStreamingReserve(100);
    EXPECT_EQ(hooks.AcquireHook(3) & 0xFFFF, 1u);
    EXPECT_EQ(hooks.AcquireHook(100) & 0xFFFF, 0u);
}

} // namespace
