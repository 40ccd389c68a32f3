// Voice lines over voice sets and voice parameters read from their files:
// who may speak which event, at what priority, the ally-only lines, the
// continuous voice that follows health, and bad events and definitions.

#include "engine/world/tests/WorldTestSupport.h"

#include "game/components/AudioManager.h"
#include "game/components/CharacterManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/VoiceManager.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include "tests/support/CueWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// Twenty priority hooks whose cues stay live until a test ends them.
class RecordingCueHooks : public CueHookManager {
public:
    // The priority and cueDef the voice manager sets stay in the hook after a line starts, so a
    // test can read back what was asked for. Each cue number comes from the owner's counter, so
    // two lines started in one test get different numbers.
    class Hook : public CueHook {
    public:
        void CreateCue() override
        {
            // With no cue definition set, the hook keeps whatever cue number it had and the
            // counter does not move.
            if (cueDef != 0)
                cue = owner->nextCue++;
        }
        RecordingCueHooks* owner = nullptr;
    };
    RecordingCueHooks()
    {
        // The hooks hold a pointer to this very object, so a copy of it would still draw its cue
        // numbers from the original.
        for (Hook& h : hooks)
            h.owner = this;
    }
    // Every grant hands out handle 1 and so the same hook, whoever asks: after two characters
    // speak, hooks[0] shows the later one. Handle 0 is the refusal, and a refused request does not
    // raise the acquired count.
    uint32_t AllocateHandleHook(uint32_t priority) override
    {
        if (!available)
            return 0;
        ++acquired;
        hooks[0].priority = priority;
        return 1;
    }
    CueHook* GetHook(uint32_t handle) override { return handle == 1 ? &hooks[0] : nullptr; }
    // One number is remembered as ended, so ending a second cue makes the first one valid again.
    // With ended at 100, cue 100 is over and 101 still plays. Tests therefore end a speaker's
    // current cue and call ThinkAll before they touch another.
    bool CueIsValid(TonvelCueHandle cue) override { return cue != 0 && cue != ended; }
    bool CueIsPlaying(TonvelCueHandle cue) override { return CueIsValid(cue); }

    std::array<Hook, 20> hooks;
    TonvelCueHandle nextCue = 100;
    TonvelCueHandle ended = 0;
    bool available = true;
    int acquired = 0;
};

class BusyAmbience : public AudioManager {
public:
    bool IsAmbienceIdle() override { return idle; }
    bool idle = true;
};

// The relation service bound in SetUp has no captures and reads this global, so a test can change
// the answer between two calls. In the ally test 1 lets the line through and 4 refuses it.
int gRelation = 2;

class VoiceTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MorvekResetEngineTime();
        // The services are reset before the two answers below are bound, so the fixed relation and
        // the fixed draw are the ones in force when a test starts.
        ResetQuorvaneServices();
        gpGameMessageMgr = new GameMessageMgr;
        gpGameManager = new GameManager;
        gpCharacterManager = new CharacterManager;
        gpPlayerManager = new PlayerManager;
        gpAudioManager = &audio;
        gpCueHookManager = &hooks;
        gRelation = 2;
        GetQuorvaneServices().relation = [](RenID, RenID) { return gRelation; };
        // A draw of 0 picks the first cue that is open to the speaker, which keeps the choice the
        // same from run to run unless a test binds another draw.
        GetQuorvaneServices().random = [] { return 0.0f; };
    }
    void TearDown() override
    {
        // The voice manager goes while the character, player and game managers still exist. A test
        // that never called Open leaves it null, and deleting null does nothing.
        delete gpVoiceManager;
        gpVoiceManager = nullptr;
        delete gpCharacterManager;
        gpCharacterManager = nullptr;
        delete gpPlayerManager;
        gpPlayerManager = nullptr;
        delete gpGameManager;
        gpGameManager = nullptr;
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        // The audio and hook objects are members of the fixture, so these two pointers are cleared
        // and not deleted.
        gpAudioManager = nullptr;
        gpCueHookManager = nullptr;
        ResetQuorvaneServices();
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }

    static std::string Cue(const char* name) { return std::string("Sounds/") + name + ".cue.xml"; }
    // An empty name leaves its element out altogether, so "" means that the item has no cue for
    // that listener. Item("Taunt", "") gives an item with an event and nothing to play.
    static std::string Item(const char* event, const char* self, const char* ally = "", const char* enemy = "")
    {
        std::string s = std::string("<E><mVoiceEvent>") + event + "</mVoiceEvent>";
        if (*self)
            s += "<mToSelfCueName>" + Cue(self) + "</mToSelfCueName>";
        if (*ally)
            s += "<mToAllyCueName>" + Cue(ally) + "</mToAllyCueName>";
        if (*enemy)
            s += "<mToEnemyCueName>" + Cue(enemy) + "</mToEnemyCueName>";
        return s + "</E>";
    }
    static std::string Rule(const char* event, const char* priority, float interval)
    {
        return std::string("<E><mVoiceEvent>") + event + "</mVoiceEvent><mVoicePriority>" + priority +
               "</mVoicePriority><mVoiceInterval>" + std::to_string(interval) + "</mVoiceInterval></E>";
    }

    // The parameter asset and the voice sets "grunt" and any others given.
    void Open(const std::string& gruntItems, const std::string& globalRules = "", const std::string& characterRules = "",
              std::vector<std::pair<std::string, std::string>> more = {})
    {
        std::vector<std::pair<std::string, std::string>> files = {
            {"Plenk/runtime/voice/def.voiceparam.xml",
             "<VoiceParams><mpGlobalIntervals>" + globalRules + "</mpGlobalIntervals><mpCharacterIntervals>" +
                 characterRules + "</mpCharacterIntervals></VoiceParams>"},
            {"Plenk/Voices/grunt.voice.xml", "<Voice><mpVoiceItems>" + gruntItems + "</mpVoiceItems></Voice>"},
        };
        // Every cue name the tests use gets a file here, so a line that is refused is not refused
        // for want of its sound.
        for (const char* c : {"die", "ouch", "heavy", "spot", "ally", "enemy", "hum", "pant", "idle"})
            files.emplace_back(Cue(c), CueWrite::Text(CueWrite::Plain2D()));
        for (auto& f : more)
            files.push_back(std::move(f));
        OpenRoom(files);
        // Make reaches through this pointer when a voice set is named, so a test has to call Open
        // before it makes a speaker. TearDown deletes it.
        gpVoiceManager = new VoiceManager;
    }

    // A character with a location, a game component at full health and,
    // when a voice set is named, a voice component.
    RenID Make(const char* name, const char* voiceSet = "grunt", const VintraMath::Vec4& at = VintraMath::Vec4(0, 0, 0, 1))
    {
        Ren* ren = RenCreate(name, 0);
        const RenID id = ren->renID;
        gpLocationManager->GetOrCreateLocationComp(id);
        RenRecordSetPosition(ren, at);
        GameComp* game = gpGameManager->GetOrCreateGameComp(id);
        // With a maximum of 100, the health values the tests write read directly as percentages.
        game->health.maximum = 100.0f;
        game->health.value = 100.0f;
        gpCharacterManager->CreateCharacterComp(id);
        if (voiceSet) {
            // The component finds its voice set through this attribute, so it is set before the
            // component is created and initialised. "grunt" becomes the key of
            // Plenk/Voices/grunt.voice.xml.
            RenAttribSetValue(id, NameCrc("voice_def_asset"), Def::DT_ASSET,
                              Key(std::string("Plenk/Voices/") + voiceSet + ".voice.xml"));
            gpVoiceManager->CreateVoiceComp(id);
            gpVoiceManager->InitVoiceComp(id);
        }
        return id;
    }
    // There is no null check here: the id must come from Make with a voice set and its component
    // must not have been destroyed.
    static VoiceComp& Voice(RenID id) { return *gpVoiceManager->GetVoiceComp(id); }
    static GameComp& Game(RenID id) { return *gpGameManager->FindGameComp(id); }
    static uint32_t CueKey(const char* name) { return Key(Cue(name)); }

    BusyAmbience audio;
    RecordingCueHooks hooks;
};

TEST_F(VoiceTest, ADeadCharacterSaysOnlyItsDeathLine)
{
    Open(Item("Death", "die") + Item("DamageHeavy", "heavy"));
    const RenID id = Make("grunt");
    // Health is written directly and Kill is not called, so nothing but the two calls below asks
    // for a line.
    Game(id).health.value = 0.0f;
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(id, kVoiceEventDamageHeavy));
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(id, kVoiceEventDeath));
    EXPECT_EQ(Voice(id).lastCue, CueKey("die"));
    EXPECT_EQ(hooks.hooks[0].cueDef, CueKey("die"));
    EXPECT_EQ(Voice(id).currentEvent, kVoiceEventDeath);
}

// With the game's voice binding, a character the game kills says its death
// line: the game component's death reaches the voice manager.
TEST_F(VoiceTest, AKilledCharacterSaysItsDeathLineThroughTheGamesVoiceBinding)
{
    // The game component is created inside Make, so the install and the voice binding have to come
    // before it for the killed character to have them.
    InstallGameQuorvaneComp();
    BindVoiceServices();
    Open(Item("Death", "die") + Item("DamageHeavy", "heavy"));
    const RenID id = Make("grunt");
    Game(id).Kill(0);
    EXPECT_EQ(Voice(id).lastCue, CueKey("die"));
    EXPECT_EQ(Voice(id).currentEvent, kVoiceEventDeath);
    // The factory is set outside this fixture's SetUp and TearDown, so the test puts it back
    // itself. The checks above are EXPECTs, which let the test run on to this line when they fail.
    SetGameCompFactory(nullptr, 0);
}

TEST_F(VoiceTest, LightDamageLinesAreQuietUnderTheHealthMetersLockFlags)
{
    Open(Item("DamageLight", "ouch"));
    const struct {
        uint32_t flags;
        bool speaks;
    } cases[] = {{0x00, true}, {0x01, true}, {0x02, false}, {0x10, false}, {0x20, false}, {0x04, true}};
    // Each case gets a new character, so a line still playing from an earlier case cannot hold
    // this one back. The outcome then rests on the flags alone: 0x02, 0x10 and 0x20 silence the
    // line, 0x01 and 0x04 do not.
    for (const auto& c : cases) {
        const RenID id = Make("grunt");
        Game(id).SetHealthFlags(c.flags);
        EXPECT_EQ(gpVoiceManager->PlayVoiceEvent(id, kVoiceEventDamageLight), c.speaks) << std::hex << c.flags;
    }
}

TEST_F(VoiceTest, AnAllyOnlyLineNeedsAnAllyWithinFiftyUnits)
{
    Open(Item("EnemySpotted", "", "ally"));
    const RenID id = Make("grunt");
    // The friend has no voice set: it is there to be heard by, not to speak. It starts 60 units
    // away, beyond the limit of 50, and later moves to 30.
    const RenID friendRen = Make("friend", nullptr, VintraMath::Vec4(60, 0, 0, 1));
    gRelation = 1;
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(id, 0));  // too far
    RenRecordSetPosition(RenGetRecord(friendRen), VintraMath::Vec4(30, 0, 0, 1));
    gRelation = 4;
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(id, 0));  // near, but an enemy
    gRelation = 1;
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(id, 0));
    EXPECT_EQ(Voice(id).lastCue, CueKey("ally"));
}

TEST_F(VoiceTest, TheCueIsDrawnAmongEnemySelfAndAllyInThatOrder)
{
    Open(Item("Taunt", "spot", "", "enemy"));
    const RenID id = Make("grunt");
    // The draw is static so that a lambda without captures can read it and the test can change it
    // between lines.
    static float draw = 0.0f;
    GetQuorvaneServices().random = [] { return draw; };
    draw = 0.0f;
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(id, 30));
    EXPECT_EQ(Voice(id).lastCue, CueKey("enemy"));
    // The first line has to be over before the second is asked for, since a line of the same
    // priority is refused while one plays.
    hooks.ended = Voice(id).currentCue;
    gpVoiceManager->ThinkAll();
    // Two cues are open here, enemy then self, as the item has none for an ally. A draw of 0 took
    // the first, and 0.99 falls in the last share.
    draw = 0.99f;
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(id, 30));
    EXPECT_EQ(Voice(id).lastCue, CueKey("spot"));
}

// A line's choice draws from the character's own stream, as the program
// binds the draws: the world's generator stays where it was, and one
// character's lines leave another's choices as they were.
TEST_F(VoiceTest, ALinesChoiceDrawsFromTheCharactersOwnStreamNotTheWorlds)
{
    Open(Item("Taunt", "spot", "", "enemy"));
    const RenID first = Make("grunt");
    const RenID second = Make("brute");
    // This is the generator the world shares, in place of the fixture's fixed 0. A choice drawn
    // outside the character's own stream would step it and fail the seed check at the end of the
    // case.
    GetQuorvaneServices().random = VintraMath::RandomFloat;
    struct Case {
        const char* what;
        int secondLines;   // lines the other character speaks first
    };
    std::vector<uint32_t> reference;
    for (const Case& c : {Case{"alone", 0}, Case{"after the other's lines", 3}}) {
        SCOPED_TRACE(c.what);
        VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
        // Both cases start the first character's stream from the same seed, so its six picks must
        // match whether the other character spoke no lines or three before it.
        Voice(first).draws.SetSeed(1234u);
        for (int i = 0; i < c.secondLines; ++i) {
            gEngineGameTime += 20.0f;
            hooks.ended = Voice(second).currentCue;
            gpVoiceManager->ThinkAll();
            ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(second, 30));
        }
        std::vector<uint32_t> picks;
        for (int i = 0; i < 6; ++i) {
            gEngineGameTime += 20.0f;
            // This marks the first character's own previous cue as over. The other's last cue
            // counts as playing again from here, which does not matter because that character says
            // nothing more in this case.
            hooks.ended = Voice(first).currentCue;
            gpVoiceManager->ThinkAll();
            ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(first, 30));
            picks.push_back(Voice(first).lastCue);
        }
        EXPECT_EQ(VintraMath::GetRandomSeed(), VintraMath::kRandomSeedStart) << "the world's generator never moved";
        // The first case fills the reference and the second is compared with it.
        if (reference.empty())
            reference = picks;
        else
            EXPECT_EQ(picks, reference);
    }
}

TEST_F(VoiceTest, ThePlayerSpeaksAtTheLowestPriorityAndSkipsTheWorldRules)
{
    // The world-wide rule makes the line a combat line, repeated at most every 10 s.
    Open(Item("EnemySpotted", "spot"), Rule("EnemySpotted", "Combat1", 10.0f));
    const RenID ai = Make("grunt");
    const RenID player = Make("hero");
    gpPlayerManager->GetOrCreateComp(player, 0);
    // World times start at 0, so at 11 s the 10 s rule lets the AI speak. The player then asks at
    // the same instant, 0 s after that line, which the rule would refuse.
    gEngineGameTime = 11.0f;
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(ai, 0));
    EXPECT_EQ(Voice(ai).currentPriority, 3);
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(player, 0));  // the 10 s rule is not the player's
    EXPECT_EQ(Voice(player).currentPriority, kNumVoicePriorities);
    // Both speakers were given the same hook, so it now holds the player's priority over the 3 the
    // AI left there.
    EXPECT_EQ(hooks.hooks[0].priority, uint32_t(kNumVoicePriorities));
}

TEST_F(VoiceTest, WorldAndCharacterIntervalsAndTheAmbienceHoldLinesBack)
{
    Open(Item("Taunt", "spot") + Item("EnemySpotted", "spot"), Rule("Taunt", "Combat2", 5.0f),
         Rule("EnemySpotted", "Combat1", 4.0f));
    const RenID a = Make("a");
    const RenID b = Make("b");
    // 4 s since time 0 is short of the taunt's 5 s interval.
    gEngineGameTime = 4.0f;
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(a, 30));  // the world's taunt time starts at 0
    gEngineGameTime = 6.0f;
    audio.idle = false;
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(a, 30));  // ambience plays: only urgent lines
    audio.idle = true;
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(a, 30));
    // The world's time is stamped when the line starts, at 6 s. The refused tries before it left
    // no mark that could hold this one back.
    EXPECT_EQ(gpVoiceManager->WorldEventTime(30), 6.0f);
    gEngineGameTime = 8.0f;
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(b, 30));  // the world said it 2 s ago
    // 11.5 - 6 is 5.5 s, past the 5 s interval. Another character's taunt that is still playing
    // does not stop b.
    gEngineGameTime = 11.5f;
    EXPECT_TRUE(gpVoiceManager->PlayVoiceEvent(b, 30));

    // Per character: a's spotted line ends at 12, so a may say it again from 16.
    hooks.ended = Voice(a).currentCue;  // a's taunt is over
    gpVoiceManager->ThinkAll();
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(a, 0));
    hooks.ended = Voice(a).currentCue;
    gEngineGameTime = 12.0f;
    gpVoiceManager->ThinkAll();
    // A character's own times are stamped when the line ends, as ThinkAll finds its cue over. The
    // line began at 11.5 s, yet the time kept is 12.
    EXPECT_EQ(Voice(a).eventTimes[0], 12.0f);
    EXPECT_EQ(Voice(a).anyEventTime, 12.0f);
    EXPECT_FALSE(Voice(a).playing);
    // 15 - 12 is 3 s, short of the 4 s character rule; at 16.5 s the gap is 4.5 s and the line may
    // come again.
    gEngineGameTime = 15.0f;
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(a, 0));
    gEngineGameTime = 16.5f;
    EXPECT_TRUE(gpVoiceManager->PlayVoiceEvent(a, 0));
}

TEST_F(VoiceTest, AMoreUrgentLineInterruptsAndALessUrgentOneWaits)
{
    // Intervals of 0 leave priority as the one thing that can refuse a line. A lower number is
    // more urgent: AIDeath is 2 and Combat3 is 5.
    Open(Item("Taunt", "spot") + Item("Death", "die"), Rule("Taunt", "Combat3", 0.0f) + Rule("Death", "AIDeath", 0.0f));
    const RenID id = Make("grunt");
    gEngineGameTime = 1.0f;
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(id, 30));
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(id, 30));  // same priority while it plays
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(id, kVoiceEventDeath));
    EXPECT_EQ(Voice(id).currentPriority, 2);
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(id, 30));
}

TEST_F(VoiceTest, ARefusedLineLeavesThePriorityOfTheLineInProgress)
{
    Open(Item("Taunt", "spot") + Item("Death", "die"), Rule("Taunt", "Combat3", 0.0f) + Rule("Death", "AIDeath", 0.0f));
    const RenID id = Make("grunt");
    gEngineGameTime = 1.0f;
    ASSERT_TRUE(gpVoiceManager->PlayVoiceEvent(id, 30));
    // The death line is urgent enough to interrupt but gets handle 0 and cannot start. The
    // priority must stay at 5: if it were stored before the handle was in hand it would read 2,
    // and later lines would be judged against a line that never played.
    hooks.available = false;
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(id, kVoiceEventDeath));
    EXPECT_EQ(Voice(id).currentPriority, 5);
    EXPECT_EQ(Voice(id).lastCue, CueKey("spot"));
}

TEST_F(VoiceTest, TheContinuousVoiceFollowsHealthAndChangesOnceEachWay)
{
    Open(Item("Continuous", "hum") + Item("ContinuousLowHealth", "pant"));
    const RenID id = Make("grunt");
    VoiceComp& v = Voice(id);
    // This hook belongs to the voice component and is not one of the recorded twenty, so the test
    // watches its cueDef and not the acquired count.
    CueHook& hook = v.continuousHook;
    gpVoiceManager->ThinkAll();
    EXPECT_EQ(hook.cueDef, CueKey("hum"));
    const struct {
        float health;
        uint32_t cue;  // what the hook holds after the update; 0 when nothing new started
    } steps[] = {{55, 0}, {40, CueKey("pant")}, {30, 0}, {55, 0}, {58, 0}, {70, CueKey("hum")}, {90, 0}};
    for (const auto& s : steps) {
        hook.cueDef = 0;  // a line that starts again shows here
        Game(id).health.value = s.health;
        gpVoiceManager->ThinkAll();
        EXPECT_EQ(hook.cueDef, s.cue) << s.health;
    }
    // Pausing drops the line; the one that fits starts again on resuming.
    gpVoiceManager->PauseAll(true);
    gpVoiceManager->ThinkAll();
    EXPECT_EQ(hook.cueDef, 0u);
    gpVoiceManager->PauseAll(false);
    gpVoiceManager->ThinkAll();
    // Health is still 90 from the last step, so the normal hum is the one that fits.
    EXPECT_EQ(hook.cueDef, CueKey("hum"));
}

TEST_F(VoiceTest, TheIdleLineIsTriedOnTheFirstUpdateThenEveryThirtyFirst)
{
    Open(Item("Idle", "idle"));
    const RenID id = Make("grunt");
    int plays = 0;
    // The tries are 31 updates apart, at frames 0, 31 and 62, so 63 updates are just enough to see
    // the third.
    for (int frame = 0; frame < 63; ++frame) {
        const int before = hooks.acquired;
        gpVoiceManager->ThinkAll();
        if (hooks.acquired != before) {
            ++plays;
            EXPECT_TRUE(frame == 0 || frame == 31 || frame == 62) << frame;
            // If the line were left playing, the next try would be refused as one of equal
            // priority and would not show in the acquired count.
            hooks.ended = Voice(id).currentCue;  // the line ends at once
        }
    }
    EXPECT_EQ(plays, 3);
}

TEST_F(VoiceTest, UnknownEventsAreRefusedBeforeAnyTimeIsTouched)
{
    Open(Item("Taunt", "spot"));
    const RenID id = Make("grunt");
    EXPECT_EQ(VoiceManager::GetVoiceEventIndex("Taunt"), 30);
    EXPECT_EQ(VoiceManager::GetVoiceEventIndex("ContinuousLowHealth"), 44);
    // Names are matched with their case. An unknown or null name gives kNumVoiceEvents, one past
    // the last valid index, which PlayVoiceEvent below must refuse along with 200 and -1.
    EXPECT_EQ(VoiceManager::GetVoiceEventIndex("taunt"), kNumVoiceEvents);
    EXPECT_EQ(VoiceManager::GetVoiceEventIndex("Shout"), kNumVoiceEvents);
    EXPECT_EQ(VoiceManager::GetVoiceEventIndex(nullptr), kNumVoiceEvents);
    gEngineGameTime = 2.0f;
    for (int event : {kNumVoiceEvents, VoiceManager::GetVoiceEventIndex("Shout"), 200, -1})
        EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(id, event)) << event;
    // No handle was granted, and the priority below still has its resting value, so a refused
    // event leaves the character as it was.
    EXPECT_EQ(hooks.acquired, 0);
    EXPECT_EQ(Voice(id).currentPriority, kNumVoicePriorities);
}

// Sets whose items name no event, an event past the list, or no cue at all
// play nothing and read nothing they do not own.
TEST_F(VoiceTest, BadVoiceDefinitionsPlayNothing)
{
    Open(Item("_NumVoiceEvents", "spot") + "<E><mVoiceEvent>200</mVoiceEvent></E>" + Item("Taunt", ""),
         Rule("_NumVoiceEvents", "Combat1", 1.0f), "",
         {{"Plenk/Voices/empty.voice.xml", "<Voice/>"}});
    const RenID id = Make("grunt");
    const RenID quiet = Make("quiet", "empty");
    // No file is opened for this set, unlike "empty", whose file is there but has no items.
    const RenID none = Make("none", "missing");
    gEngineGameTime = 2.0f;
    for (RenID ren : {id, quiet, none}) {
        for (int event = 0; event < kNumVoiceEvents; ++event)
            EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(ren, event)) << ren << " " << event;
        // The update also runs the idle and continuous lines, which must stay silent for these
        // sets too.
        gpVoiceManager->ThinkAll();
    }
    EXPECT_FALSE(Voice(id).hasIdle);
    EXPECT_FALSE(Voice(quiet).hasContinuous);
    EXPECT_EQ(hooks.acquired, 0);
    gpVoiceManager->DestroyVoiceComp(id);
    EXPECT_EQ(gpVoiceManager->GetVoiceComp(id), nullptr);
}

TEST_F(VoiceTest, WithoutAudioNoLineIsPlayed)
{
    Open(Item("Taunt", "spot"));
    const RenID id = Make("grunt");
    gEngineAudioOff = true;
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(id, 30));
    // Audio is switched back on before the next check, so that the missing hook manager is what
    // refuses the line there. The flag is a global that this fixture does not reset.
    gEngineAudioOff = false;
    gpCueHookManager = nullptr;
    EXPECT_FALSE(gpVoiceManager->PlayVoiceEvent(id, 30));
    gpCueHookManager = &hooks;
    // The same line plays once both are restored, which shows that the two refusals came from the
    // audio and not from the voice set.
    EXPECT_TRUE(gpVoiceManager->PlayVoiceEvent(id, 30));
}

} // namespace
