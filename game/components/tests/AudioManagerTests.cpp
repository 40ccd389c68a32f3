// Entity sounds, one-shots, ambience, mixer presets, moving-entity sounds
// and the pause, over the audio system's cue instances: the cues are cue
// definitions in the test's level pack, written with the cue writer.

#include "engine/world/tests/WorldTestSupport.h"

#include "game/components/AudioManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "JovTech/System/Tonvel/PlaneManager.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/TonvelCueBuild.h"
#include "JovTech/System/Tonvel/TonvelDefinitions.h"
#include "JovTech/System/Tonvel/tests/AudioClockTicks.h"
#include "JovTech/System/Tonvel/tests/CueDefBuilder.h"

#include "tests/support/AudioWriter.h"
#include "tests/support/CueWriter.h"
#include "tests/support/MixerWriter.h"

#include "engine/root/AudioStartup.h"
#include <gtest/gtest.h>

#include <memory>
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
        // The presets the stack tests push, P1 to P40, beside "Default".
        TonvelRegisterDefinitionTypes(false);
        std::vector<std::string> presets = {"Default"};
        for (int p = 1; p <= 40; ++p)
            presets.push_back(PresetName(p));
        mixer = std::make_unique<MixerWrite::Definitions>(MixerWrite::LeastMixer(), MixerWrite::PresetsNamed(presets));
        ASSERT_TRUE(Morvek::StartAudioLibraryWithMixer("", "en", mixer->Mixer(), mixer->Presets(), true) == 0);
        gpCueHookManager = new CueHookManager;
        gpAudioManager = new AudioManager;
        std::vector<std::pair<std::string, std::string>> files;
        for (const char* c : {"a", "b", "c", "d", "amb"})
            files.emplace_back(Path(c), CueWrite::Text(CueWrite::Plain2D()));
        // A ten-second hum, outlasting the pause and its fades; a cue that
        // loops; a 3-D cue of one second; a 3-D cue heard up to 10 and culled
        // beyond.
        CueWrite::Cue hum = CueWrite::Plain2D(10.0f);
        hum.maxInstances = 0;   // as many hums as there are hooks
        files.emplace_back(Path("hum"), CueWrite::Text(hum));
        CueWrite::Cue cue = CueWrite::Plain2D();
        cue.loop = true;
        files.emplace_back(Path("loop"), CueWrite::Text(cue));
        cue = CueWrite::Cue();
        cue.silence = 1.0f;
        cue.maxInstances = 0;   // every listener cue of a frame plays
        files.emplace_back(Path("spot"), CueWrite::Text(cue));
        cue.maxInstances = -1;
        cue.maxDistance = 10.0f;
        cue.priority = 40;   // below 70: culled by range
        files.emplace_back(Path("far"), CueWrite::Text(cue));
        // Two 3-D cues heard up to 20, one of them on a streamed wave, and a
        // 2-D cue on the streamed wave: ten seconds of silence in the level's
        // streamed bank, whose entry tells the hooks that it streams.
        const std::string threeSeconds(3000, char(0x80));   // 8-bit silence at 1000 Hz
        AudioWrite::BankSample drone = AudioWrite::PcmSample("Waves/drone", 1, 1000, 8, threeSeconds);
        AudioWrite::BankSample knock = AudioWrite::PcmSample("Waves/knock", 1, 1000, 8, threeSeconds);
        AudioWrite::BankSample stream =
            AudioWrite::MsAdpcmSample("Waves/stream", 1, 8000, 36, AudioWrite::SineTone16(1, 8000, 440.0, 10.0, 0.0));
        ASSERT_TRUE(AudioWrite::WriteBankFiles("LevelPacks", "room.re.nv", AudioWrite::WriteBankPair({drone, knock})));
        ASSERT_TRUE(AudioWrite::WriteBankFiles("LevelPacks", "room.st.nv", AudioWrite::WriteBankPair({stream})));
        ASSERT_EQ(TonvelLoadBanks("room"), 0);
        cue = CueWrite::Cue();
        cue.silence = 10.0f;
        cue.maxDistance = 20.0f;
        files.emplace_back(Path("plain"), CueWrite::Text(cue));
        cue.waves = {"Waves/stream"};
        files.emplace_back(Path("stream"), CueWrite::Text(cue));
        cue = CueWrite::Cue();
        cue.waves = {"Waves/stream"};
        cue.threeD = 0;
        files.emplace_back(Path("amb2"), CueWrite::Text(cue));
        // Cues with definitions: a looping 3-D drone heard up to 12 that
        // plays a three-second wave, and one that leaves every field open.
        files.emplace_back(Path("drone"),
                           "<TonvelCue><mSamples><E><mWav>Waves/drone</mWav></E></mSamples>"
                           "<mNodes><E><mNodeType>Sample</mNodeType><mTypeIndex>0</mTypeIndex></E><E><mInputs><E>0</E></mInputs>"
                           "<mNodeType>Loop</mNodeType></E></mNodes><mPriority>40</mPriority>"
                           "<minDistance>2</minDistance><maxDistance>12</maxDistance></TonvelCue>");
        files.emplace_back(Path("knock"), "<TonvelCue><mSamples><E><mWav>Waves/knock</mWav></E></mSamples>"
                                          "<mNodes><E><mTypeIndex>0</mTypeIndex></E></mNodes></TonvelCue>");
        files.emplace_back(Path("broken"), "<TonvelCue><maxDistance>12");
        // Looping 3-D cues heard up to 10, of priorities either side of the culling bound.
        for (const int priority : {69, 70}) {
            cue = CueWrite::Cue();
            cue.silence = 1.0f;
            cue.loop = true;
            cue.maxDistance = 10.0f;
            cue.priority = priority;
            files.emplace_back(Path(priority == 69 ? "loop69" : "loop70"), CueWrite::Text(cue));
        }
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
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }

    static std::string PresetName(int p) { return "P" + std::to_string(p); }
    static uint32_t Preset(int p) { return NameCrc(PresetName(p).c_str()); }
    static std::string Path(const char* name) { return std::string("Sounds/") + name + ".cue.xml"; }
    static uint32_t Cue(const char* name) { return Key(Path(name)); }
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
        TonvelForEachLiveCue([&](TonvelCueHandle, const TonvelCueState& s) {
            if (s.cueCrc == cue && (!playingOnly || (s.playing && !s.paused)))
                ++n;
        });
        return n;
    }
    static int32_t Locks(const char* name)
    {
        const AssetCatalogItem* item = AssetCatalog::FindItem(Cue(name), ASSET_TYPE_CUE);
        return item ? item->mLockCount.load() : -1;
    }

    std::unique_ptr<MixerWrite::Definitions> mixer;
    AudioClockTicks ticks;   // silences end by the audio updates' steps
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
    for (int p = 1; p <= 16; ++p)
        gpAudioManager->ActivateMixerPreset(Preset(p), 1.0f);
    EXPECT_EQ(TonvelLastMixerPresetCrc(), Preset(16));  // no countdown runs: each is applied at once
    EXPECT_EQ(TonvelLastMixerPresetFade(), 1.0f);        // the manager's 1.0 is the mixer's fade time
    gpAudioManager->ActivateMixerPreset(Preset(17), 1.0f);
    gpAudioManager->ActivateMixerPreset(Preset(18), 1.0f);
    EXPECT_EQ(TonvelLastMixerPresetCrc(), Preset(18));   // the seventeenth reached the mixer
    const int expected[16] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18};
    for (int slot = 0; slot < 16; ++slot)
        EXPECT_EQ(gpAudioManager->PresetSlot(slot), Preset(expected[slot])) << slot;

    // After a world load the stack is applied whole on the second frame, not before.
    gpAudioManager->InitPostWorldLoad();
    gpAudioManager->ActivateMixerPreset(Preset(40), 1.0f);
    EXPECT_NE(TonvelLastMixerPresetCrc(), Preset(40));
    Frames(1);
    EXPECT_NE(TonvelLastMixerPresetCrc(), Preset(40));
    Frames(1);
    EXPECT_EQ(TonvelLastMixerPresetCrc(), Preset(40));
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
    gpAudioManager->PlayAmbience(Path("amb2").c_str(), false);
    EXPECT_EQ(gpCueHookManager->GetStreamingReserve(), 100u);
    gpAudioManager->StopAmbience();
    Frames(1);
    EXPECT_EQ(gpCueHookManager->GetStreamingReserve(), 0u);
}

TEST_F(AudioTest, TheTwoHundredFiftySeventhListenerCueOfAFrameIsDropped)
{
    Listen(VintraMath::Vec4(1, 2, 3, 1));
    for (int i = 0; i < 257; ++i)   // 3-D: only a 3-D cue keeps a position
        EXPECT_TRUE(gpAudioManager->PlayCueAtListener(Cue("spot"), 0.0f));
    EXPECT_EQ(gpAudioManager->ListenerQueueSize(), 256u);
    gpAudioManager->FlushListenerQueue();
    EXPECT_EQ(gpAudioManager->ListenerQueueSize(), 0u);
    EXPECT_EQ(Live(Cue("spot"), true), 256);
    TonvelCueState state;
    TonvelForEachLiveCue([&](TonvelCueHandle, const TonvelCueState& s) { state = s; });
    EXPECT_EQ(state.position[2], 3.0f);

    // One-shots destroy themselves the frame after they end.
    TonvelUpdate(2.0f);   // past the one second of silence
    TonvelUpdate(0.0f);
    EXPECT_EQ(TonvelLiveCueCount(), 0u);
}

TEST_F(AudioTest, OneShotsAtAPositionRefuseStreamsAndCueZeroAndAreCulledOutOfRange)
{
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
        {"a", {50, 0, 0, 1}, true, 1},     // a 2-D cue of the default priority plays at any range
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

// An animation's sound event asks the bound check for its cue: a cue the
// banks hold is its CRC; a missing one plays nothing and is reported once for
// each name, but not while audio is off, when every cue reads as missing.
TEST_F(AudioTest, ASoundEventsMissingCuePlaysNothingAndIsReportedOnceForEachName)
{
    AudioManager::BindEngineHooks();
    const auto check = GetGameCompHooks().audioCue;
    ASSERT_NE(check, nullptr);
    const struct {
        const char* name;
        bool audioOff;
        uint32_t cue;
        int reports;   // lines naming the cue on standard error
    } cases[] = {
        {"Sounds/a.cue.xml", false, Cue("a"), 0},
        {"Sounds/none.cue.xml", false, 0, 1},
        {"Sounds/none.cue.xml", false, 0, 0},   // said once already
        {"Sounds/other.cue.xml", false, 0, 1},
        {"Sounds/quiet.cue.xml", true, 0, 0},
    };
    for (const auto& c : cases) {
        gEngineAudioOff = c.audioOff;
        testing::internal::CaptureStderr();
        EXPECT_EQ(check(c.name), c.cue) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        int reports = 0;
        for (size_t at = said.find(c.name); at != std::string::npos; at = said.find(c.name, at + 1))
            ++reports;
        EXPECT_EQ(reports, c.reports) << c.name << ": " << said;
    }
    gEngineAudioOff = false;
    ResetGameCompHooks();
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
    TonvelUpdate(0.0f);   // a fade takes its start at the first update after it is made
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
    TonvelUpdate(0.0f);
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
        const uint32_t handle = hooks.AllocateHandleHook(5 + i);
        ASSERT_NE(handle, 0u);
        CueHook* hook = hooks.GetHook(handle);
        hook->SetCueDef(Cue("hum"));
        hook->Play(nullptr, false);
        ASSERT_TRUE(hook->IsPlaying());
        handles.push_back(handle);
    }
    EXPECT_EQ(hooks.AllocateHandleHook(5), 0u);          // nothing lower than 5 is busy
    const uint32_t taken = hooks.AllocateHandleHook(10); // takes over the hook of priority 5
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
    EXPECT_EQ(hooks.AllocateHandleHook(3) & 0xFFFF, 1u);
    EXPECT_EQ(hooks.AllocateHandleHook(100) & 0xFFFF, 0u);
}

// A hook keeps its cue's asset locked while it is bound: stopping,
// rebinding or dropping the hook lets it go, and a one-shot's cue holds it only while it lives.
TEST_F(AudioTest, AHookLocksItsCuesAssetWhileBoundAndNoOneShotKeepsALock)
{
    {
        CueHook hook;
        hook.SetCueDef(Cue("a"));
        EXPECT_TRUE(hook.IsPinned());
        EXPECT_EQ(Locks("a"), 1);
        hook.SetCueDef(Cue("b"));
        EXPECT_EQ(Locks("a"), 0);
        EXPECT_EQ(Locks("b"), 1);
        hook.Stop(true);
        EXPECT_EQ(Locks("b"), 0);
        hook.SetCueDef(Key("Sounds/none.cue.xml"));   // nothing in the catalog: nothing to lock
        EXPECT_FALSE(hook.IsPinned());
        hook.SetCueDef(Cue("c"));
    }
    EXPECT_EQ(Locks("c"), 0);

    // A one-shot's cue holds its definition while it lives, and lets it go
    // when it is destroyed the frame after its end.
    EXPECT_TRUE(gpAudioManager->PlayCueAtPosition(Cue("d"), VintraMath::Vec4(1, 0, 0, 1), 0.0f));
    EXPECT_EQ(Live(Cue("d"), true), 1);
    EXPECT_EQ(Locks("d"), 1);
    TonvelUpdate(2.0f);   // past the one second of silence
    TonvelUpdate(0.0f);
    EXPECT_EQ(Locks("d"), 0);

    const RenID ren = Make("speaker");
    gpAudioManager->PlayCueOnRen(Cue("hum"), ren, 0.0f, 0);
    EXPECT_EQ(Locks("hum"), 1);
    gpAudioManager->DestroyAudioComp(ren);
    EXPECT_EQ(Locks("hum"), 0);
}

// A hook reads its cue from the definition it binds; bytes that are no
// definition give none, and the cue's length comes from its waves.
TEST_F(AudioTest, ACueDefinitionGivesItsRangeLoopAndLengthAndOpenFieldsTheirDefaults)
{
    const struct {
        const char* cue;
        bool defined, threeD;
        bool looping;
        float minDistance, maxDistance, duration;
        int priority;
    } cases[] = {
        {"drone", true, true, true, 2.0f, 12.0f, 3.0f, 40},   // a looped sample answers its own length
        {"knock", true, true, false, kTonvelCueDefaultMinDistance, kTonvelCueDefaultMaxDistance, 3.0f, kTonvelCueDefaultPriority},
        {"broken", false, false, false, 0.0f, 0.0f, 0.0f, 0},
        {"a", true, false, false, kTonvelCueDefaultMinDistance, kTonvelCueDefaultMaxDistance, 1.0f, kTonvelCueDefaultPriority},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cue);
        CueHook hook;
        hook.SetCueDef(Cue(c.cue));
        const DefTonvelCue* definition = Tonvel::CueDefinitionOfName(Cue(c.cue));
        ASSERT_EQ(definition != nullptr, c.defined);
        EXPECT_EQ(hook.IsThreeD(), c.threeD);
        EXPECT_EQ(hook.IsLooping(), c.looping);
        hook.CreateCue();
        EXPECT_EQ(hook.GetDuration(), c.duration);
        hook.Stop(true);
        if (!definition)
            continue;
        EXPECT_EQ(definition->minDistance, c.minDistance);
        EXPECT_EQ(definition->maxDistance, c.maxDistance);
        EXPECT_EQ(definition->mPriority, c.priority);
    }

    // The drone's range culls it beyond 12; the knock's priority of 80 plays anywhere.
    EXPECT_TRUE(gpAudioManager->PlayCueAtPosition(Cue("drone"), VintraMath::Vec4(20, 0, 0, 1), 0.0f));
    EXPECT_EQ(Live(Cue("drone")), 0);
    EXPECT_TRUE(gpAudioManager->PlayCueAtPosition(Cue("knock"), VintraMath::Vec4(500, 0, 0, 1), 0.0f));
    EXPECT_EQ(Live(Cue("knock"), true), 1);

    // Wave lengths come from the bank entries of the waves' file names, none
    // while audio is off.
    EXPECT_EQ(gpAudioManager->GetDurationFromWavName(NameCrc("knock")), 3.0f);
    EXPECT_EQ(gpAudioManager->GetDurationFromWavName(NameCrc("none")), 0.0f);
    gEngineAudioOff = true;
    EXPECT_EQ(gpAudioManager->GetDurationFromWavName(NameCrc("knock")), 0.0f);
    gEngineAudioOff = false;
}

// A hundred general hooks in three categories: a hook that finished its cue
// is reused once its ten frames of protection are over; otherwise a silent
// hook, or else the least recently taken one that does not loop.
TEST_F(AudioTest, GeneralHooksAreReusedAfterTheirProtectionAndTakenOverOldestFirst)
{
    CueHookManager& hooks = *gpCueHookManager;
    bool reused = true;
    CueHook* first = hooks.AcquireHook(0, Cue("a"), &reused);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(reused);
    first->Play(nullptr, false);
    CueHook* second = hooks.AcquireHook(0, Cue("a"), &reused);
    EXPECT_NE(second, first);
    EXPECT_FALSE(reused);

    TonvelCue_Stop(first->cue);   // finished, but still protected: taken as a silent hook, not reused
    EXPECT_EQ(hooks.AcquireHook(0, Cue("a"), &reused), first);
    EXPECT_FALSE(reused);
    first->Play(nullptr, false);
    TonvelCue_Stop(first->cue);
    for (int i = 0; i < int(CueHookManager::kProtectionFrames); ++i)
        hooks.Update(kFrame);
    EXPECT_EQ(hooks.AcquireHook(0, Cue("a"), &reused), first);
    EXPECT_TRUE(reused);
    EXPECT_EQ(hooks.AcquireHook(3, Cue("a"), &reused), nullptr);
    EXPECT_EQ(hooks.AcquireHook(-1, Cue("a"), &reused), nullptr);

    // Category 2 all busy: the oldest hook that does not loop goes.
    hooks.ResetAll();
    std::vector<CueHook*> taken;
    for (int i = 0; i < 80; ++i) {
        CueHook* hook = hooks.AcquireHook(2, Cue(i < 2 ? "loop" : "c"), &reused);
        ASSERT_NE(hook, nullptr);
        hook->Play(nullptr, false);
        taken.push_back(hook);
    }
    EXPECT_EQ(hooks.AcquireHook(2, Cue("d"), &reused), taken[2]);   // 0 and 1 loop
    EXPECT_EQ(hooks.GeneralHook(20), taken[0]);
    EXPECT_EQ(hooks.GeneralHook(100), nullptr);
}

// The limiter: headroom is the reference distance less the distance, at
// least 2, and a sound is admitted while it exceeds level times scale.
// A looping 3-D sound of a priority below 70 is culled beyond its range from
// the camera's eye; the eye, when the game gives one, stands for the listener.
TEST_F(AudioTest, CulledAcquisitionDropsDistantLowPriorityLoopsMeasuredFromTheEye)
{
    CueHookManager& hooks = *gpCueHookManager;
    struct Case {
        const char* cue;
        VintraMath::Vec4 at;
        bool culled;
    };
    const Case cases[] = {
        {"loop69", VintraMath::Vec4(20, 0, 0), true},  {"loop69", VintraMath::Vec4(9, 0, 0), false},
        {"loop69", VintraMath::Vec4(0, 0, 0), false},  // the origin is no position
        {"loop70", VintraMath::Vec4(20, 0, 0), false},  // priority 70 plays anywhere
        {"far", VintraMath::Vec4(20, 0, 0), false},     // does not loop
    };
    for (const Case& c : cases) {
        bool reused = true, culled = !c.culled;
        const TonvelCueHandle cue = hooks.AcquireHookCulled(2, Cue(c.cue), &reused, &culled, nullptr, c.at);
        EXPECT_EQ(culled, c.culled) << c.cue << " at " << c.at.x;
        EXPECT_EQ(cue == 0, c.culled) << c.cue << " at " << c.at.x;
        EXPECT_FALSE(reused);
    }

    // The camera's eye far from the listener: culling follows the eye.
    static VintraMath::Vec4 eye;
    eye = VintraMath::Vec4(20, 0, 0);
    SetCueHookEye([](VintraMath::Vec4& out) { return out = eye, true; });
    bool culled = false;
    EXPECT_NE(hooks.AcquireHookCulled(2, Cue("loop69"), nullptr, &culled, nullptr, VintraMath::Vec4(21, 0, 0)), 0u);
    EXPECT_FALSE(culled);
    EXPECT_EQ(hooks.AcquireHookCulled(2, Cue("loop69"), nullptr, &culled, nullptr, VintraMath::Vec4(1, 0, 0)), 0u);
    EXPECT_TRUE(culled);
    CueHook near;
    near.SetCueDef(Cue("far"));
    const VintraMath::Vec4 atEye(20, 0, 0);
    near.Play(&atEye, true);   // 20 from the listener, at the eye: heard
    EXPECT_TRUE(near.IsPlaying());
    CueHook distant;
    distant.SetCueDef(Cue("far"));
    const VintraMath::Vec4 origin(0, 0, 0);
    distant.Play(&origin, true);   // at the listener, but 20 from the eye
    EXPECT_FALSE(distant.IsPlaying());
    EXPECT_EQ(distant.cueDef, 0u);
    // A game without a camera: the listener again.
    SetCueHookEye([](VintraMath::Vec4&) { return false; });
    distant.SetCueDef(Cue("far"));
    distant.Play(&origin, true);
    EXPECT_TRUE(distant.IsPlaying());
    SetCueHookEye(nullptr);
    near.Stop(true);
    distant.Stop(true);
}

TEST_F(AudioTest, FinishOrStopGivesALoopFiveFramesEndsOthersAtOnceAndReachesCuesNoHookHolds)
{
    CueHookManager& hooks = *gpCueHookManager;
    CueHook* loop = hooks.AcquireHook(0, Cue("loop"), nullptr);
    ASSERT_NE(loop, nullptr);
    loop->Play(nullptr, false);
    ASSERT_TRUE(loop->IsPlaying());
    hooks.FinishOrStopCue(loop->cue);
    EXPECT_EQ(loop->stopCountdown, CueHookManager::kFinishCountdownFrames);
    for (int frame = 1; frame <= 4; ++frame) {
        hooks.Update(kFrame);
        EXPECT_EQ(loop->stopCountdown, uint32_t(5 - frame));
    }
    EXPECT_TRUE(loop->IsPlaying()) << "four frames in, the loop still plays";
    hooks.Update(kFrame);
    EXPECT_EQ(loop->stopCountdown, 0u);

    CueHook* hum = hooks.AcquireHook(1, Cue("hum"), nullptr);
    ASSERT_NE(hum, nullptr);
    hum->Play(nullptr, false);
    ASSERT_TRUE(hum->IsPlaying());
    hooks.FinishOrStopCue(hum->cue);
    EXPECT_EQ(hum->stopCountdown, 0u);
    EXPECT_FALSE(hum->IsPlaying()) << "a cue that does not loop ends at once";

    // A cue of a handle hook: no general hook holds it, so it is ended directly.
    const uint32_t handle = hooks.AllocateHandleHook(5);
    CueHook* held = hooks.GetHook(handle);
    ASSERT_NE(held, nullptr);
    held->SetCueDef(Cue("hum"));
    held->Play(nullptr, false);
    ASSERT_TRUE(held->IsPlaying());
    EXPECT_TRUE(hooks.IsHandleHookCue(held->cue));
    EXPECT_FALSE(hooks.IsHandleHookCue(loop->cue));
    EXPECT_FALSE(hooks.IsHandleHookCue(0));
    hooks.FinishOrStopCue(held->cue);
    EXPECT_FALSE(held->IsPlaying());
}

// The audio manager tells whether a definition loops, through the cue
// sources it names, and remembers the answer in the definition; its channel
// count is the widest wave it or its cue sources play.
TEST_F(AudioTest, ADefinitionLoopsThroughItsCueSourcesOnceWorkedOutAndCountsItsWidestWave)
{
    const std::string twoSeconds(4000, char(0x80));   // 8-bit stereo silence at 1000 Hz
    ASSERT_TRUE(AudioWrite::WriteBankFiles("LevelPacks", "wide.re.nv",
                                           AudioWrite::WriteBankPair({AudioWrite::PcmSample("Waves/wide", 2, 1000, 8, twoSeconds)})));
    ASSERT_EQ(TonvelLoadBanks("wide"), 0);
    struct Case {
        const char* name;
        void (*build)(CueDef& def);
        bool looping;
        uint32_t channels;
    };
    const Case cases[] = {
        {"a looped wave", [](CueDef& d) { d.Node(Tonvel::kNodeLoop, -1, {d.Sample("Waves/drone")}); }, true, 1},
        {"a plain wave", [](CueDef& d) { d.Sample("Waves/knock"); }, false, 1},
        {"a mono and a stereo wave",
         [](CueDef& d) { d.Node(Tonvel::kNodeSum, -1, {d.Sample("Waves/knock"), d.Sample("Waves/wide")}); }, false, 2},
        {"a cue source that loops", [](CueDef& d) { d.CueSource(Key("Sounds/drone.cue.xml")); }, true, 1},
        {"a cue source that does not",
         [](CueDef& d) { d.Node(Tonvel::kNodeSum, -1, {d.CueSource(Key("Sounds/knock.cue.xml")), d.Sample("Waves/wide")}); },
         false, 2},
        {"a cue source not loaded", [](CueDef& d) { d.CueSource(NameCrc("Sounds/none.cue.xml")); }, false, 0},
        {"a wave no bank holds", [](CueDef& d) { d.Sample("Waves/none"); }, false, 0},
    };
    const int32_t sourceLocks = Locks("drone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CueDef def;
        c.build(def);
        const DefTonvelCue* definition = def.Finish();
        EXPECT_FALSE(definition->mbHasIsLoopBeenDetermined);
        EXPECT_EQ(AudioManager::IsCueDefLooping(definition), c.looping);
        EXPECT_TRUE(definition->mbHasIsLoopBeenDetermined);
        EXPECT_EQ(definition->mbIsLoop != 0, c.looping);
        EXPECT_EQ(AudioManager::GetCueDefChannelCount(definition), c.channels);
        // Once worked out, the definition's answer stands.
        def.def.mbIsLoop = !c.looping;
        EXPECT_EQ(AudioManager::IsCueDefLooping(definition), !c.looping);
    }
    EXPECT_EQ(Locks("drone"), sourceLocks) << "a cue source is held only while it is asked";

    // The hooks ask the manager once the game binds it; unbound, they read
    // the definition alone and count one channel.
    CueHook hook;
    hook.SetCueDef(Cue("drone"));
    EXPECT_TRUE(hook.IsLooping());
    EXPECT_EQ(hook.GetNumChannels(), 1u);
    CueDef wide;
    wide.Sample("Waves/wide");
    const DefTonvelCue* definition = wide.Finish();
    CueHookServices& services = GetCueHookServices();
    const CueHookServices unbound = services;
    services.isCueDefLooping = &AudioManager::IsCueDefLooping;
    services.cueDefChannelCount = [](const DefTonvelCue*) { return 2u; };
    EXPECT_EQ(hook.GetNumChannels(), 2u);
    services.cueDefChannelCount = &AudioManager::GetCueDefChannelCount;
    const DefTonvelCue* drone = Tonvel::CueDefinitionOfName(Cue("drone"));
    ASSERT_NE(drone, nullptr);
    EXPECT_TRUE(hook.IsLooping());
    EXPECT_TRUE(drone->mbHasIsLoopBeenDetermined);
    EXPECT_EQ(hook.GetNumChannels(), 1u);
    CueHook none;
    EXPECT_FALSE(none.IsLooping());
    EXPECT_EQ(none.GetNumChannels(), 0u);

    // Audio off: nothing loops, nothing is remembered, one channel.
    gEngineAudioOff = true;
    CueDef loop;
    loop.Node(Tonvel::kNodeLoop, -1, {loop.Sample("Waves/drone")});
    const DefTonvelCue* looped = loop.Finish();
    EXPECT_FALSE(AudioManager::IsCueDefLooping(looped));
    EXPECT_FALSE(looped->mbHasIsLoopBeenDetermined);
    EXPECT_EQ(AudioManager::GetCueDefChannelCount(definition), 1u);
    gEngineAudioOff = false;
    services = unbound;
    hook.Stop(true);
}

// With audio off the hook manager's cue calls touch no hook and answer nothing.
TEST_F(AudioTest, WithoutAudioTheHookManagersCueCallsDoNothing)
{
    CueHookManager& hooks = *gpCueHookManager;
    CueHook* loop = hooks.AcquireHook(0, Cue("loop"), nullptr);
    ASSERT_NE(loop, nullptr);
    loop->Play(nullptr, false);
    const TonvelCueHandle looping = loop->cue;
    const uint32_t handle = hooks.AllocateHandleHook(10);
    ASSERT_EQ(handle & 0xFFFF, 0u);
    CueHook* first = hooks.GetHook(handle);
    first->SetCueDef(Cue("hum"));
    first->Play(nullptr, false);
    const TonvelCueHandle held = first->cue;
    ASSERT_NE(held, 0u);

    gEngineAudioOff = true;
    TonvelShutdown();   // the engine never starts audio while it is off
    hooks.FinishOrStopCue(looping);
    EXPECT_EQ(loop->stopCountdown, 0u);
    hooks.ResetFirstHandleHookBelow(50);
    EXPECT_EQ(first->cueDef, Cue("hum")) << "hook 0 is not reset";
    EXPECT_EQ(first->cue, held);
    EXPECT_FALSE(hooks.IsHandleHookCue(held));
    bool reused = true, culled = true;
    EXPECT_EQ(hooks.AcquireHookCulled(1, Cue("loop69"), &reused, &culled, nullptr, VintraMath::Vec4(20, 0, 0)), 0u);
    EXPECT_FALSE(reused);
    EXPECT_FALSE(culled);
    for (uint32_t i = 10; i < 20; ++i)
        EXPECT_EQ(hooks.GeneralHook(i)->cueDef, 0u) << "hook " << i << " was bound";
    EXPECT_EQ(TonvelLiveCueCount(), 0u);
    gEngineAudioOff = false;
}

TEST_F(AudioTest, ResettingTheFirstHandleHookBelowAPriorityTouchesHookZeroOnly)
{
    CueHookManager& hooks = *gpCueHookManager;
    uint32_t handles[2] = {};
    for (int i = 0; i < 2; ++i) {
        handles[i] = hooks.AllocateHandleHook(i == 0 ? 50 : 10);
        ASSERT_EQ(handles[i] & 0xFFFF, uint32_t(i));
        hooks.GetHook(handles[i])->SetCueDef(Cue("hum"));
        hooks.GetHook(handles[i])->Play(nullptr, false);
    }
    const uint32_t first = handles[0], second = handles[1];
    hooks.ResetFirstHandleHookBelow(50);   // hook 0's priority is not below 50
    EXPECT_TRUE(hooks.GetHook(first)->IsPlaying());
    hooks.ResetFirstHandleHookBelow(60);
    EXPECT_FALSE(hooks.GetHook(first)->IsPlaying());
    EXPECT_EQ(hooks.GetHook(first)->cueDef, 0u);
    EXPECT_TRUE(hooks.GetHook(second)->IsPlaying()) << "hook 1, of priority 10, is left alone";
}

TEST_F(AudioTest, TheLimiterRefusesASoundWhoseHeadroomTheLevelHasUsedAndForgetsOverTime)
{
    CueHookManager& hooks = *gpCueHookManager;
    EXPECT_TRUE(hooks.Admit(0, 38.0f, 10.0f));    // level 0: admitted, level 10
    EXPECT_FALSE(hooks.Admit(0, 38.0f, 1.0f));    // headroom 2 against 10 x 0.3
    EXPECT_TRUE(hooks.Admit(0, 5.0f, 1.0f));      // headroom 35
    EXPECT_EQ(hooks.CategoryLevel(0), 11.0f);
    EXPECT_TRUE(hooks.Admit(1, 0.0f, 5.0f));      // another category has its own level
    hooks.Update(0.25f);                           // category 0 decays over 0.5 s
    EXPECT_FLOAT_EQ(hooks.CategoryLevel(0), 5.5f);
    EXPECT_FLOAT_EQ(hooks.CategoryLevel(1), 3.75f);
    hooks.SetGroupParameter(0, CueHookManager::kLevelScale, 0.1f);
    EXPECT_TRUE(hooks.Admit(0, 38.0f, 0.0f));     // 5.5 x 0.1 is below 2
    EXPECT_FALSE(hooks.Admit(5, 0.0f, 0.0f));

    // Through the audio manager: the distance is the camera's, the value the weight.
    Listen(VintraMath::Vec4(0, 0, 0, 1));
    const VintraMath::Vec4 near(1, 0, 0, 1);
    EXPECT_TRUE(gpAudioManager->PlayCueIfAudible(2, Cue("a"), near, 200));
    EXPECT_EQ(Live(Cue("a"), true), 1);
    EXPECT_FALSE(gpAudioManager->PlayCueIfAudible(2, Cue("b"), near, 1));   // 200 x 0.3 uses the headroom of 39
    EXPECT_EQ(Live(Cue("b")), 0);
    gEngineAudioOff = true;
    EXPECT_FALSE(gpAudioManager->PlayCueIfAudible(1, Cue("b"), near, 1));
    gEngineAudioOff = false;

    // A hook taken anew gets the volume; one reused keeps its own.
    gpAudioManager->PlayCueOnHook(0, Cue("c"), near, -6.0f);
    CueHook* hook = hooks.GeneralHook(0);
    ASSERT_EQ(hook->cueDef, Cue("c"));
    EXPECT_EQ(hook->volume, -6.0f);
    TonvelCue_Stop(hook->cue);
    for (int i = 0; i < int(CueHookManager::kProtectionFrames); ++i)
        hooks.Update(kFrame);
    gpAudioManager->PlayCueOnHook(0, Cue("c"), near, -20.0f);
    EXPECT_EQ(hook->volume, -6.0f);
    EXPECT_TRUE(hook->IsPlaying());
}

// "Silence" stops the music: the playing slot hands its track to its fading
// copy, which fades out and stops; music keeps playing through a pause in
// the game states that keep it.
TEST_F(AudioTest, SilenceFadesTheMusicOutAndAPauseInStateFourKeepsItPlaying)
{
    MusicManager music;
    gpMusicManager = &music;
    music.PlayMusic(0, Cue("hum"), 1, 3, 0.0f, 0.0f);
    CueHook* slot = music.Slot(0);
    ASSERT_TRUE(slot->IsPlaying());
    const TonvelCueHandle track = slot->cue;
    EXPECT_TRUE(music.IsMusicCue(track));

    gpAudioManager->SetGameState(4);
    gEngineTimeMode = kTimePaused;
    Frames(1);
    TonvelUpdate(0.5f);
    TonvelCueState state;
    ASSERT_TRUE(TonvelCueGetState(track, &state));
    EXPECT_FALSE(state.paused);
    gEngineTimeMode = kTimeRunning;
    Frames(1);

    gpAudioManager->ActivateSilence();
    EXPECT_EQ(TonvelLastMixerPresetCrc(), NameCrc("Silence"));
    EXPECT_EQ(slot->cue, 0u);
    EXPECT_TRUE(music.IsMusicCue(track));   // fading out on the copy
    TonvelUpdate(0.0f);
    TonvelUpdate(MusicManager::kShortestFade + 0.01f);
    ASSERT_TRUE(TonvelCueGetState(track, &state));
    EXPECT_FALSE(state.playing);
    EXPECT_EQ(Locks("hum"), 2);             // the copy and its stopped cue hold the track's asset until it is cleared
    music.Reset();
    EXPECT_EQ(Locks("hum"), 0);
    gpMusicManager = nullptr;
}

// An entity whose attributes name audio events gets its component, and the
// cues its attributes name are loaded ahead.
TEST_F(AudioTest, AnEntityWithAudioEventsGetsAComponentAndItsCuesPreloaded)
{
    static bool schemaRead = false;
    if (!schemaRead) {
        schemaRead = true;
        WorldTest::ReadSchemaText(R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_AUDIO_EVENT" name="Audio Events" class1="ATTRIB_CLASS_MARKER">
    <String name="audio_event_land" flags="REN"/>
    <Asset name="audio_event_land_cue" asset="ASSET_TYPE_CUE" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)", "audio event schema");
    }
    const RenID loud = Make("loud");
    const RenID quiet = Make("quiet");
    Def::AttribMapSetString(RenGetRecord(loud)->attribs, NameCrc("audio_event_land"), "thud");
    Def::AttribMapSetAsset(RenGetRecord(loud)->attribs, NameCrc("audio_event_land_cue"), Cue("knock"));
    ASSERT_EQ(AssetCatalog::FindItem(Cue("knock"), ASSET_TYPE_CUE)->mData, nullptr);

    gpAudioManager->RegisterAudioEvents(loud);
    gpAudioManager->RegisterAudioEvents(quiet);
    gpAudioManager->RegisterAudioEvents(kNoRen);
    EXPECT_NE(gpAudioManager->FindAudioComp(loud), nullptr);
    EXPECT_EQ(gpAudioManager->FindAudioComp(quiet), nullptr);
    EXPECT_EQ(gpAudioManager->CompCount(), 1u);
    EXPECT_NE(AssetCatalog::FindItem(Cue("knock"), ASSET_TYPE_CUE)->mData, nullptr);
    EXPECT_EQ(AssetCatalog::FindItem(Cue("a"), ASSET_TYPE_CUE)->mData, nullptr);
}

// An ordinary volume hooked to an audio source starts the source's cue when
// something enters it and stops it when that leaves; a world unload forgets
// the volumes.
TEST_F(AudioTest, EnteringAVolumeStartsItsSourcesCueAndLeavingStopsIt)
{
    GameMessageMgr messages;
    PlaneManager planes;
    gpGameMessageMgr = &messages;
    gpPlaneManager = &planes;
    const RenID volume = Make("room_volume");
    const RenID source = Make("fountain");
    const RenID walker = Make("walker");
    gpAudioManager->GetOrCreateAudioComp(source)->SetDefaultCue(Cue("hum"), 0);
    gpAudioManager->HookVolumeMixerPreset(volume, source);
    gpAudioManager->HookVolumeMixerPreset(volume, source);
    EXPECT_EQ(planes.SourcesOf(volume), std::vector<uint32_t>{source});
    Frames(1);
    EXPECT_EQ(Live(Cue("hum")), 0);

    messages.SendMessage(MsgNotifyEnterVolume(), volume, walker);
    Frames(1);
    EXPECT_EQ(Live(Cue("hum"), true), 1);
    messages.SendMessage(MsgNotifyExitVolume(), volume, walker);
    EXPECT_EQ(Live(Cue("hum")), 0);
    messages.SendMessage(MsgNotifyEnterVolume(), volume, walker);   // entering again starts it again
    Frames(1);
    EXPECT_EQ(Live(Cue("hum"), true), 1);

    gpAudioManager->ResetForUnload();
    EXPECT_TRUE(planes.SourcesOf(volume).empty());
    gpAudioManager->HookVolumeMixerPreset(kNoRen, source);   // no such volume: nothing is kept
    EXPECT_TRUE(planes.SourcesOf(kNoRen).empty());
    gpPlaneManager = nullptr;
    gpGameMessageMgr = nullptr;
}

} // namespace
