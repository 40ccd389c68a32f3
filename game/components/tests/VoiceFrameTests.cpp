// Voice lines in the running world: an AI actor whose definition names a
// voice set is loaded by the actor loader, and the engine's world update
// plays its idle line on a priority cue hook of the audio system; the line
// ends with the audio system's frame and is said again.

#include "engine/world/tests/WorldTestSupport.h"

#include "game/components/AudioManager.h"
#include "game/components/VoiceManager.h"

#include "engine/root/EngineServices.h"
#include "engine/base/EngineTime.h"
#include "engine/root/MorvekEngine.h"
#include "engine/root/WorldUpdate.h"
#include "engine/world/ActorSpawn.h"

#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"
#include "JovTech/System/Tonvel/tests/AudioClockTicks.h"

#include "tests/support/CueWriter.h"

#include "engine/root/AudioStartup.h"
#include <gtest/gtest.h>

#include <string>

using namespace Morvek;

namespace {

class VoiceFrameTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MorvekResetEngineTime();
        ASSERT_TRUE(Morvek::StartAudioLibrary("", "en", 0, true) == 0);
        gpCueHookManager = new CueHookManager;
        gpAudioManager = new AudioManager;
        gpVoiceManager = new VoiceManager;
    }
    void TearDown() override
    {
        RenDestroyAll(false);
        delete gpVoiceManager;
        gpVoiceManager = nullptr;
        delete gpAudioManager;
        gpAudioManager = nullptr;
        delete gpCueHookManager;
        gpCueHookManager = nullptr;
        TonvelShutdown();
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }

    // One frame of the engine: the world update, then the audio system's
    // frame at the listener.
    static void Frame(float dt)
    {
        gEngineFrameTime = dt;
        gEngineGameTime += dt;
        MorvekWorldUpdate(gpMorvekEngine, dt);
        MorvekUpdateAudioListener(gpMorvekEngine);
    }
    // A guard at (1, 0, 2) whose voice set says a half-second 3-D line when
    // idle; its voice component, or null.
    static constexpr const char* kLinePath = "Sounds/mutter.cue.xml";
    VoiceComp* SpawnGuard()
    {
        CueWrite::Cue line;
        line.silence = 0.5f;
        OpenRoom({
            {"Plenk/Voices/guard.voice.xml",
             std::string("<Voice><mpVoiceItems><E><mVoiceEvent>Idle</mVoiceEvent><mToSelfCueName>") + kLinePath +
                 "</mToSelfCueName></E></mpVoiceItems></Voice>"},
            {kLinePath, CueWrite::Text(line)},
            {"Plenk/Actors/guard.actor.xml",
             "<?xml version=\"1.0\"?>\n<Actor ver=\"2\"><mActorType>AI</mActorType><mAttribs><ATTRIB_GROUP_ACTOR_MISC>"
             "<voice_def_asset>Plenk/Voices/guard.voice.xml</voice_def_asset></ATTRIB_GROUP_ACTOR_MISC></mAttribs>"
             "</Actor>\n"},
        });
        Ren* guard = SpawnActor("guard", "room", Key("Plenk/Actors/guard.actor.xml"), VintraMath::Vec4(1, 0, 2, 1),
                                VintraMath::Quat(), VintraMath::Vec4(1, 1, 1, 0));
        return guard ? gpVoiceManager->GetVoiceComp(guard->renID) : nullptr;
    }
    static int PlayingInstances(uint32_t cue)
    {
        int n = 0;
        TonvelForEachLiveCue([&](TonvelCueHandle, const TonvelCueState& s) { n += s.cueCrc == cue && s.playing; });
        return n;
    }

    AudioClockTicks ticks;   // the half-second line ends by the frames' steps
};

TEST_F(VoiceFrameTest, AnActorsIdleLinePlaysInTheWorldUpdateAndIsSaidAgainAfterItEnds)
{
    const uint32_t cue = Key(kLinePath);
    VoiceComp* voice = SpawnGuard();
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(voice->hasIdle);

    Frame(0.1f);
    EXPECT_EQ(PlayingInstances(cue), 1);
    EXPECT_TRUE(voice->playing);
    EXPECT_EQ(voice->lastCue, cue);
    TonvelCueState state;
    ASSERT_TRUE(TonvelCueGetState(voice->currentCue, &state));
    EXPECT_EQ(state.position[0], 1.0f);
    EXPECT_EQ(state.position[2], 2.0f);

    // The line lasts half a second; the idle line is tried every 31st update.
    int said = 1;
    bool ended = false;
    for (int frame = 0; frame < 40; ++frame) {
        const uint32_t before = voice->currentCue;
        Frame(0.1f);
        ended = ended || !voice->playing;
        if (voice->currentCue != before && voice->currentCue != 0)
            ++said;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(said, 2);
}

// The device plays in real time while the world may run faster or slower:
// a line of known length ends when that much game time has passed, whether
// or not the device has got to its end, so the lines a character says next
// follow the game's clock alone.
TEST_F(VoiceFrameTest, ALineEndsOnceItsLengthOfGameTimeHasPassedWhateverTheDeviceHasPlayed)
{
    const uint32_t cue = Key(kLinePath);
    VoiceComp* voice = SpawnGuard();
    ASSERT_NE(voice, nullptr);

    Frame(0.1f);
    ASSERT_TRUE(voice->playing);
    const float started = gEngineGameTime;
    // The world goes on without the audio system's frames: the device's clock
    // stands still and its instance of the line still plays.
    const auto worldOnly = [](float dt) {
        gEngineFrameTime = dt;
        gEngineGameTime += dt;
        MorvekWorldUpdate(gpMorvekEngine, dt);
    };
    worldOnly(0.2f);
    worldOnly(0.2f);
    EXPECT_TRUE(voice->playing) << "0.4 s of its half second";
    worldOnly(0.2f);
    EXPECT_FALSE(voice->playing) << "ended after " << gEngineGameTime - started << " s of game time";
    EXPECT_EQ(PlayingInstances(cue), 1) << "the device has not got to its end";
    EXPECT_NEAR(voice->anyEventTime, started + 0.6f, 1e-4f);
}

} // namespace
