// "audio" through the script host over the audio and voice managers: the
// fades' curve and knee names, voice cues under their priorities, the music
// slots and transitions and the strict arguments. The cue player, the
// audio library's fades and durations and the music system are recording
// stand-ins; the voice component is the real one.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "game/components/AudioManager.h"
#include "game/components/VoiceManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/MusicManager.h"

#include <array>
#include <string>
#include <vector>

using namespace Morvek;

namespace AudioModuleTesting {

// What the audio library would do with a request, written down.
class RecordingAudio : public AudioManager {
public:
    // Keeps the curve and knee as the numbers the script layer made of their names. The Ren is not
    // recorded, so tests can tell fades apart by cue but not by owner.
    void PlayWithFadeInOnRen(RenID, uint32_t cue, float volume, float time, int curve, int knee) override
    {
        fades.push_back({cue, volume, time, curve, knee});
    }
    void FadeOutCueOnRen(RenID, uint32_t cue, float time, int curve, int knee) override
    {
        // A fade-out carries no volume, so 0 fills that place in the shared record.
        fades.push_back({cue, 0.0f, time, curve, knee});
    }
    uint32_t GetAudioCueCrc(const char* name) const override
    {
        // rfind from position 0 tests the start of the name alone. 'Sounds/a' gives its hash,
        // while 'Nowhere/x' and null give 0, which the script functions report as a cue not found.
        return name && std::string(name).rfind("Sounds/", 0) == 0 ? NameCrc(name) : 0;
    }
    // One wave has a length; 0 for the rest lets a test see the 5 that the script function gives
    // for an unknown wave.
    float GetDurationFromWavName(uint32_t wave) const override { return wave == NameCrc("long.wav") ? 7.5f : 0.0f; }

    struct Fade {
        uint32_t cue;
        float volume, time;
        int curve, knee;
    };
    std::vector<Fade> fades;
};

class RecordingMusic : public MusicManager {
public:
    void PlayMusic(int slot, uint32_t cue, int curve, int knee, float volume, float time) override
    {
        // Text lets one comparison check both the order and the values of the calls. The cue is
        // reduced to 1 or 0 and the floats lose their fractions: slot 1, a found cue, curve 1,
        // knee 2, volume 1 and time 4 become "play 1 1 1 2 1 4".
        calls.push_back("play " + std::to_string(slot) + " " + std::to_string(cue != 0) + " " + std::to_string(curve) +
                        " " + std::to_string(knee) + " " + std::to_string(int(volume)) + " " + std::to_string(int(time)));
    }
    void StopMusic(int slot, int curve, int knee, float time) override
    {
        calls.push_back("stop " + std::to_string(slot) + " " + std::to_string(curve) + " " + std::to_string(knee) + " " +
                        std::to_string(int(time)));
    }
    void MusicTransition(const char* name) override { calls.push_back(std::string("transition ") + name); }
    std::vector<std::string> calls;
};

// One priority hook whose cue stays live until a test ends it.
class RecordingCueHooks : public CueHookManager {
public:
    class Hook : public CueHook {
    public:
        void CreateCue() override
        {
            // Handles run 101, 102 and so on, so created counts the cues begun. A hook without a
            // cue definition creates none and leaves the count alone.
            if (cueDef != 0)
                cue = 100 + ++owner->created;
        }
        // Set by the constructor of RecordingCueHooks; CreateCue counts through it and must not
        // run before that.
        RecordingCueHooks* owner = nullptr;
    };
    RecordingCueHooks() { hook.owner = this; }
    // One hook stands behind handle 1, so a second allocation gets the same hook and overwrites
    // its priority.
    uint32_t AllocateHandleHook(uint32_t priority) override
    {
        hook.priority = priority;
        return 1;
    }
    CueHook* GetHook(uint32_t handle) override { return handle == 1 ? &hook : nullptr; }
    // Any handle but 0 counts as valid and playing, so no cue ends by itself and a later voice
    // line always meets one that still runs.
    bool CueIsValid(TonvelCueHandle cue) override { return cue != 0; }
    bool CueIsPlaying(TonvelCueHandle cue) override { return cue != 0; }

    Hook hook;
    int created = 0;
};

class AudioModuleTest : public GameScriptTest::Fixture {
protected:
    void SetUp() override
    {
        GameScriptTest::Fixture::SetUp();
        gpAudioManager = &audio;
        gpMusicManager = &music;
        gpCueHookManager = &hooks;
        gpVoiceManager = new VoiceManager;
        StartHost();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, so the voice manager goes while the cue hooks are
        // still there. The other pointers are cleared, not deleted, because they point at members
        // of the fixture.
        delete gpVoiceManager;
        gpVoiceManager = nullptr;
        gpCueHookManager = nullptr;
        gpMusicManager = nullptr;
        gpAudioManager = nullptr;
        GameScriptTest::Fixture::TearDown();
    }
    // The script's error text, or "" when it ran.
    std::string ErrorOf(const std::string& call)
    {
        // pcall catches the error inside the script, so Run still succeeds and err holds the text.
        // If Run itself fails, the snippet did not even compile or start, and the special text
        // keeps that from passing as a call without an error.
        if (!Run("local ok, e = pcall(function() " + call + " end) err = ok and '' or tostring(e)"))
            return "<did not run>";
        return Eval("err");
    }
    // Finds the text anywhere in a trace line. Lines from earlier calls count too, so a test that
    // needs fresh messages clears the trace first.
    static bool Logged(const std::string& text)
    {
        for (const std::string& line : GameScriptTest::Trace())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    RecordingAudio audio;
    RecordingMusic music;
    RecordingCueHooks hooks;
};

TEST_F(AudioModuleTest, FadesPassTheCurveAndKneeOfTheirNamesEachWithItsOwnDefault)
{
    const RenID hero = MakeCharacter("hero");
    ASSERT_NE(audio.GetOrCreateAudioComp(hero), nullptr);
    // The rows fix the numbers behind the names: curve Linear is 1 and Curvy or Exponential 2,
    // knee Sharp is 3 and ConcaveTwo 5. In the last row neither name matches, and FadeOut falls
    // back to curve 2 and knee 3.
    const struct {
        const char* call;
        int curve, knee;
    } cases[] = {
        {"audio.FadeIn(hero, 'Sounds/a', 1, 2, 'Linear', 'Sharp')", 1, 3},
        {"audio.FadeIn(hero, 'Sounds/a', 1, 2, 'Curvy', 'ConcaveTwo')", 2, 5},
        {"audio.FadeIn(hero, 'Sounds/a', 1, 2, 'None', 'ConvexThree')", 0, 0},
        {"audio.FadeOut(hero, 'Sounds/a', 2, 'Exponential', 'Default')", 2, 3},
        {"audio.FadeOut(hero, 'Sounds/a', 2, 'linear', 'concavetwo')", 2, 3},   // the names are case-sensitive
    };
    for (const auto& c : cases) {
        // Emptied for each row, so the size of 1 below proves that this call faded exactly once.
        audio.fades.clear();
        ASSERT_TRUE(Run(c.call)) << c.call;
        ASSERT_EQ(audio.fades.size(), 1u) << c.call;
        EXPECT_EQ(audio.fades[0].curve, c.curve) << c.call;
        EXPECT_EQ(audio.fades[0].knee, c.knee) << c.call;
        EXPECT_EQ(audio.fades[0].cue, NameCrc("Sounds/a")) << c.call;
    }
    // The time is required: leaving it out raises instead of fading at once.
    EXPECT_NE(ErrorOf("audio.FadeOut(hero, 'Sounds/a')").find("bad argument #3"), std::string::npos);
    // A Ren without an audio component fades nothing, yet its arguments are read.
    audio.fades.clear();
    MakePlain("rock");
    ASSERT_TRUE(Run("audio.FadeIn(rock, 'Sounds/a', 1, 2, 'Linear', 'None')"));
    EXPECT_TRUE(audio.fades.empty());
}

// A smaller number is more urgent. The first cue starts at the default 4, a second at 4 starts
// nothing, and AIDeath, which is 2, cuts in, so created goes 1, 1, 2.
TEST_F(AudioModuleTest, AVoiceCueCutsOffOnlyALessUrgentOne)
{
    const RenID hero = MakeCharacter("hero");
    gpVoiceManager->CreateVoiceComp(hero);
    VoiceComp* voice = gpVoiceManager->GetVoiceComp(hero);
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(Run("audio.PlayVoiceCue(hero, 'Sounds/first')"));
    EXPECT_TRUE(voice->playing);
    EXPECT_EQ(voice->currentPriority, 4) << "Combat2 by default";
    EXPECT_EQ(hooks.created, 1);
    ASSERT_TRUE(Run("audio.PlayVoiceCue(hero, 'Sounds/second', 4)"));
    EXPECT_EQ(hooks.created, 1) << "an equally urgent line waits its turn";
    ASSERT_TRUE(Run("audio.PlayVoiceCue(hero, 'Sounds/third', audio.VoicePriority.AIDeath)"));
    EXPECT_EQ(hooks.created, 2);
    EXPECT_EQ(voice->currentPriority, 2);
    // 0/0 is not a number and 9 lies past the 8 priorities; both must raise and not be clamped to
    // the nearest one.
    EXPECT_NE(ErrorOf("audio.PlayVoiceCue(hero, 'Sounds/x', 0/0)").find("bad argument #3"), std::string::npos);
    EXPECT_NE(ErrorOf("audio.PlayVoiceCue(hero, 'Sounds/x', 9)").find("bad argument #3"), std::string::npos);

    // Emptied so that the messages must come from the calls below. These fail in three ways, with
    // no cue, an unknown cue and no voice component, and each logs a line and lets the script go
    // on.
    GameScriptTest::Trace().clear();
    ASSERT_TRUE(Run("audio.PlayVoiceCue(hero) audio.PlayVoiceCue(hero, 'Nowhere/x') audio.PlayVoiceCue(nil, 'Sounds/x')"));
    EXPECT_TRUE(Logged("audio.PlayVoiceCue: No cue specified, cannot play anything"));
    EXPECT_TRUE(Logged("audio.PlayVoiceCue: Couldn't find asset for cue Nowhere/x"));
    EXPECT_TRUE(Logged("audio.PlayVoiceCue: Trying to play cue Sounds/x on  who doesn't have a voice component"));
    ASSERT_TRUE(Run("audio.PlayVoiceEvent(hero, 'NoSuchEvent')"));
    EXPECT_TRUE(Logged("ai.PlayVoiceEvent: Unknown voice event NoSuchEvent"));
}

TEST_F(AudioModuleTest, MusicSlotsStopTogetherAndTransitionsGoByName)
{
    // One call becomes a stop for each of the three slots, with curve 1, knee 3 and time 0.
    ASSERT_TRUE(Run("audio.StopAllMusic()"));
    EXPECT_EQ(music.calls, (std::vector<std::string>{"stop 0 1 3 0", "stop 1 1 3 0", "stop 2 1 3 0"}));
    music.calls.clear();
    // The number 3 is accepted as a transition name and arrives as the text "3". The unknown names
    // 'x' and 'y' become curve 2 and knee 3, while the slot and time pass unchanged.
    ASSERT_TRUE(Run("audio.MusicTransition('battle') audio.MusicTransition(3) "
                    "audio.PlayMusic(1, 'Sounds/theme', 'Linear', 'ConvexOne', 1, 4) audio.StopMusic(2, 'x', 'y', 2)"));
    EXPECT_EQ(music.calls,
              (std::vector<std::string>{"transition battle", "transition 3", "play 1 1 1 2 1 4", "stop 2 2 3 2"}));
    // Slots run from 0 to 2, so 3 and -1 lie just outside; 0/0 checks that a NaN is refused as
    // well.
    for (const char* bad : {"audio.PlayMusic(3, 'Sounds/theme', 'Linear', 'None', 1, 1)",
                            "audio.StopMusic(0/0, 'Linear', 'None', 1)", "audio.StopMusic(-1, 'Linear', 'None', 1)"})
        EXPECT_NE(ErrorOf(bad).find("bad argument #1"), std::string::npos) << bad;
}

TEST_F(AudioModuleTest, DurationsConstantsAndTheTablesShape)
{
    // Eval gives results as text, hence the quoted numbers.
    EXPECT_EQ(Eval("audio.GetDurationFromWavName('unknown.wav')"), "5");
    EXPECT_EQ(Eval("audio.GetDurationFromWavName('long.wav')"), "7.5");
    EXPECT_EQ(Eval("audio.VoicePriority.Idle .. ' ' .. audio.VoicePriority._NumVoicePriorities"), "7 8");
    EXPECT_EQ(Eval("audio.GetDuration(nil)"), "0");
    // Adding or removing an audio function means changing this count. The loop then checks that
    // each entry reached the script's audio table as a function.
    EXPECT_EQ(AudioScriptFunctions().size(), 33u);
    for (const MorvekLua::FunctionRecord& f : AudioScriptFunctions())
        EXPECT_EQ(Eval("type(audio." + std::string(f.name) + ")"), "function") << f.name;
    EXPECT_NE(ErrorOf("audio.GetDurationFromWavName()").find("bad argument #1"), std::string::npos);
    EXPECT_NE(ErrorOf("audio.Setdcp(1, 0/0, 2)").find("bad argument #2"), std::string::npos);
}

TEST_F(AudioModuleTest, EDLsPlayPreRollAndStopOnTheAmbienceHooks)
{
    // A pre-roll loads the cue silent on an ambience hook; a play of the
    // same cue then starts it there instead of queueing it again.
    ASSERT_TRUE(Run("audio.PrerollEDL('Sounds/edl_gate')"));
    // The hook is read through the audio manager's own list, where the pre-roll must have taken
    // the first place.
    const CueHook* hook = audio.AmbienceHook(0);
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->cueDef, NameCrc("Sounds/edl_gate"));
    EXPECT_TRUE(hook->pending);
    ASSERT_TRUE(Run("audio.PlayEDL('Sounds/edl_gate') audio.StopEDL('Sounds/edl_gate')"));
    EXPECT_EQ(audio.AmbienceHook(1), nullptr) << "no second hook for the same cue";
    EXPECT_EQ(audio.PendingAmbience(0), 0u);
    EXPECT_NE(audio.AmbienceHook(0), nullptr) << "StopEDL stops nothing";
    ASSERT_TRUE(Run("audio.StopAllEDLs()"));
    EXPECT_EQ(audio.AmbienceHook(0), nullptr);
    // Read from the recording hook itself, since the audio manager no longer hands it out after
    // the stop.
    EXPECT_EQ(hooks.hook.cueDef, 0u) << "stopped and released";
    EXPECT_NE(ErrorOf("audio.PlayEDL()").find("bad argument #1"), std::string::npos);
}

TEST_F(AudioModuleTest, CullingValuesAndCachedSoundFilesReachTheirOwners)
{
    // The arguments are group, parameter and value; parameter 0 reaches the decay time and 2 the
    // reference distance. The last call, for group 5, only has to run without an error.
    ASSERT_TRUE(Run("audio.Setdcp(1, 0, 2.5) audio.Setdcp(2, 2, 60) audio.Setdcp(0, 3, 9) audio.Setdcp(5, 0, 9)"));
    EXPECT_EQ(hooks.GroupParameter(1, CueHookManager::kDecayTime), 2.5f);
    EXPECT_EQ(hooks.GroupParameter(2, CueHookManager::kReferenceDistance), 60.0f);
    // Group 0 was sent a 9 under parameter 3, so finding 0.5 and 0.3 here shows that the value did
    // not land in either of these parameters.
    EXPECT_EQ(hooks.GroupParameter(0, CueHookManager::kDecayTime), 0.5f) << "parameter 3 changes nothing";
    EXPECT_EQ(hooks.GroupParameter(0, CueHookManager::kLevelScale), 0.3f);

    // An empty file name is accepted but must not enter the cache list, while a missing one
    // raises.
    ASSERT_TRUE(Run("audio.CacheAudioWav('vo/gate_open.wav') audio.CacheAudioWav('')"));
    EXPECT_TRUE(AssetCatalog::IsWavInCacheList("vo/gate_open.wav"));
    EXPECT_FALSE(AssetCatalog::IsWavInCacheList(""));
    EXPECT_NE(ErrorOf("audio.CacheAudioWav()").find("bad argument #1"), std::string::npos);
}

} // namespace AudioModuleTesting
