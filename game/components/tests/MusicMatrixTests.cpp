// The music matrix and its transitions over the audio system's cue
// instances: a "music.music.xml" of the test's level pack read through the
// catalog, transitions played track after track, requests held back by the
// suspension, follow-ups on their timers, pinned transitions and transitions
// that share a name. The audio manager's frame runs the music's.

#include "engine/world/tests/WorldTestSupport.h"

#include "game/components/AudioManager.h"

#include "engine/base/EngineTime.h"
#include "JovTech/System/Tonvel/CueHookManager.h"
#include "JovTech/System/Tonvel/MusicManager.h"
#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/Tonvel/TonvelCue.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include "tests/support/AudioWriter.h"
#include "tests/support/CueWriter.h"

#include "engine/root/AudioStartup.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace Morvek;

namespace {

const char* gMusicLevel = "bridge";

// A transition's slot record: its cue (none when empty) and fades.
std::string Track(const char* cue, const char* inCurve = "Linear", const char* inKnee = "None", float inTime = 1.0f,
                  float outTime = 2.0f)
{
    std::string xml = "<E>";
    if (cue[0])
        xml += std::string("<mMusicCue>Sounds/") + cue + ".cue.xml</mMusicCue>";
    xml += std::string("<mInCurveName>") + inCurve + "</mInCurveName><mInCurveKnee>" + inKnee + "</mInCurveKnee>";
    xml += "<mInTime>" + std::to_string(inTime) + "</mInTime><mInVolume>-3</mInVolume>";
    xml += "<mOutCurveName>Exponential</mOutCurveName><mOutCurveKnee>ConcaveTwo</mOutCurveKnee>";
    xml += "<mOutTime>" + std::to_string(outTime) + "</mOutTime></E>";
    return xml;
}

std::string Transition(const char* name, const std::string& tracks, const char* followUp = "", float followUpTime = 0.0f)
{
    return std::string("<E><mTransitionName>") + name + "</mTransitionName><mAutoTransitionToo>" + followUp +
           "</mAutoTransitionToo><mAutoTransitionTime>" + std::to_string(followUpTime) +
           "</mAutoTransitionTime><mMusicTransitionSlotArray>" + tracks + "</mMusicTransitionSlotArray></E>";
}

std::string Level(const char* name, const std::string& transitions)
{
    return std::string("<E><mLevelName>") + name + "</mLevelName><mMusicTransitionArray>" + transitions +
           "</mMusicTransitionArray></E>";
}

class MusicTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MorvekResetEngineTime();
        VintraMath::SetRandomSeed(VintraMath::kRandomSeedStart);
        ASSERT_TRUE(Morvek::StartAudioLibrary("", "en", 0, true) == 0);
        gpCueHookManager = new CueHookManager;
        gpAudioManager = new AudioManager;
        gpMusicManager = &music;
        gMusicLevel = "bridge";
        music.currentLevel = [] { return gMusicLevel; };
        const std::string matrix =
            "<MusicList><mMusicLevelArray>" +
            Level("Global", Transition("duet", Track("theme") + Track("harmony") + Track("ignored")) +
                                Transition("calm", Track("calm", "Bogus", "Bogus")) +
                                Transition("battle", Track("drums")) + Transition("battle", Track("horns"))) +
            Level("bridge", Transition("storm", Track("thunder"), "calm", -2.0f) +
                                Transition("wind", Track("gust"), "battle", -2.0f) +
                                Transition("silence", Track(""))) +
            Level("cave", Transition("drip", Track("water"))) +
            Level("coast", Transition("tide", Track("surf"), "calm", -2.0f) +
                               Transition("credits", Track("mxGEN_rkEvilCredits_lp"))) +
            "</mMusicLevelArray></MusicList>";
        std::vector<std::pair<std::string, std::string>> files = {
            {"music.music.xml", matrix},
            {"empty.music.xml", "<MusicList/>"},
            // A level without a name, a transition without name or records, and a cut-off end.
            {"damaged.music.xml", "<MusicList><mMusicLevelArray><E><mMusicTransitionArray><E/></mMusicTransitionArray></E>"
                                  "<E><mLevelName>Global</mLevelName><mMusicTransitionArray><E><mTransitionName>bare"
                                  "</mTransitionName><mAutoTransitionTime>-5</mAutoTransitionTime></E><E/>"
                                  "</mMusicTransitionArray></E></mMusicLevelArray></MusicList>"},
            {"cut.music.xml", "<MusicList><mMusicLevelArray><E><mLevelName>Global</mLevelName><mMusicTrans"}};
        // Tracks outlast every test; the thunder and the calm last 30 s, the
        // gust and the battle's drums and horns loop.
        for (const char* cue : {"theme", "harmony", "ignored", "water"})
            files.emplace_back(Path(cue), CueWrite::Text(CueWrite::Plain2D(kLongTrackSeconds)));
        for (const char* cue : {"thunder", "calm"})
            files.emplace_back(Path(cue), CueWrite::Text(CueWrite::Plain2D(30.0f)));
        // The coast's tracks play waves of written banks: the surf a 30 s
        // wave of the level's bank, the credits a wave only the front end's
        // bank holds.
        for (const auto& [cue, wave] : {std::pair{"surf", "surf_wave"}, std::pair{"mxGEN_rkEvilCredits_lp", "credits_wave"}}) {
            CueWrite::Cue played;
            played.waves = {wave};
            played.threeD = 0;
            files.emplace_back(Path(cue), CueWrite::Text(played));
        }
        for (const char* cue : {"gust", "drums", "horns"}) {
            CueWrite::Cue looping = CueWrite::Plain2D();
            looping.loop = true;
            files.emplace_back(Path(cue), CueWrite::Text(looping));
        }
        OpenRoom(files);
    }
    void TearDown() override
    {
        music.Reset();
        gpMusicManager = nullptr;
        delete gpAudioManager;
        gpAudioManager = nullptr;
        delete gpCueHookManager;
        gpCueHookManager = nullptr;
        TonvelShutdown();
        MorvekResetEngineTime();
        WorldFixture::TearDown();
    }

    static std::string Path(const char* name) { return std::string("Sounds/") + name + ".cue.xml"; }
    static uint32_t Cue(const char* name) { return Key(Path(name)); }
    static constexpr float kLongTrackSeconds = 3600.0f;
    void Frames(int n, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < n; ++i)
            gpAudioManager->ThinkAll(dt);
    }
    uint32_t Playing(int slot) { return music.Slot(slot)->IsPlaying() ? music.Slot(slot)->cueDef : 0; }
    // The matrix read and the world in: transitions may play.
    void Ready()
    {
        ASSERT_TRUE(music.LoadMatrix());
        gpAudioManager->InitPostWorldLoad();
    }

    MusicManager music;
};

TEST_F(MusicTest, TheMatrixGivesTheGlobalAndTheLevelsTransitionsOncePerLevel)
{
    ASSERT_TRUE(music.LoadMatrix());
    const std::vector<MusicManager::MusicTransitionInfo>& all = music.Transitions();
    ASSERT_EQ(all.size(), 7u);   // four global, three of the bridge; none of the cave
    const MusicManager::MusicTransitionInfo& duet = all[0];
    EXPECT_EQ(duet.name, NameCrc("duet"));
    EXPECT_EQ(duet.tracks[0].cue, Cue("theme"));
    EXPECT_EQ(duet.tracks[1].cue, Cue("harmony"));   // the third record is not read
    EXPECT_EQ(duet.tracks[0].inType, 1);             // "Linear"
    EXPECT_EQ(duet.tracks[0].inKnee, 3);             // "None"
    EXPECT_EQ(duet.tracks[0].outType, 2);            // "Exponential"
    EXPECT_EQ(duet.tracks[0].outKnee, 5);            // "ConcaveTwo"
    EXPECT_FLOAT_EQ(duet.tracks[0].inVolume, -3.0f);
    EXPECT_FLOAT_EQ(duet.tracks[0].outTime, 2.0f);
    EXPECT_EQ(all[1].tracks[0].inType, 2);           // unknown names give the defaults
    EXPECT_EQ(all[1].tracks[0].inKnee, 3);
    EXPECT_EQ(all[1].tracks[1].cue, 0u);
    EXPECT_EQ(all[4].followUp, NameCrc("calm"));
    EXPECT_FLOAT_EQ(all[4].followUpTime, -2.0f);
    EXPECT_EQ(all[6].tracks[0].cue, 0u);             // an empty cue plays nothing

    ASSERT_TRUE(music.LoadMatrix());                 // the same level: not read again
    EXPECT_EQ(music.Transitions().size(), 7u);
    gMusicLevel = "cave";
    ASSERT_TRUE(music.LoadMatrix());
    ASSERT_EQ(music.Transitions().size(), 5u);
    EXPECT_EQ(music.Transitions()[4].name, NameCrc("drip"));

    // Nothing is read while the audio system is down.
    TonvelShutdown();
    gMusicLevel = "bridge";
    EXPECT_FALSE(music.LoadMatrix());
}

// Every cue the matrix names is looked up as the level's transitions are
// read, once per level.
TEST_F(MusicTest, TheMatrixsCuesAreLookedUpOncePerLevel)
{
    static std::vector<uint32_t> looked;
    looked.clear();
    music.lookupCue = [](uint32_t cue) { looked.push_back(cue); };
    ASSERT_TRUE(music.LoadMatrix());
    EXPECT_EQ(looked, (std::vector<uint32_t>{Cue("theme"), Cue("harmony"), Cue("calm"), Cue("drums"), Cue("horns"),
                                             Cue("thunder"), Cue("gust")}));
    ASSERT_TRUE(music.LoadMatrix());
    EXPECT_EQ(looked.size(), 7u) << "the same level is not read again";
    gMusicLevel = "cave";
    ASSERT_TRUE(music.LoadMatrix());
    EXPECT_EQ(looked.size(), 13u);   // the five global cues and the cave's one
    EXPECT_EQ(looked.back(), Cue("water"));
    music.lookupCue = nullptr;
}

// Matrices without levels, with empty records or cut off read clean: what
// they give is taken, and a transition without tracks plays nothing.
TEST_F(MusicTest, EmptyDamagedAndCutOffMatricesReadCleanAndGiveWhatTheyHold)
{
    struct Case {
        const char* file;
        size_t transitions;
    } const cases[] = {{"empty.music.xml", 0}, {"damaged.music.xml", 2}, {"cut.music.xml", 0}, {"missing.music.xml", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MusicManager fresh;
        fresh.currentLevel = music.currentLevel;
        gpMusicManager = &fresh;
        EXPECT_TRUE(fresh.LoadMusicSet(c.file));
        EXPECT_EQ(fresh.Transitions().size(), c.transitions);
        fresh.SetSuspended(false);
        fresh.MusicTransition("bare");
        for (int i = 0; i < 3; ++i)
            fresh.Update(0.5f);
        EXPECT_FALSE(fresh.Slot(0)->IsPlaying());
        gpMusicManager = &music;
    }
}

// A transition plays its first track on slot 0, then its second on slot 1;
// asking for the current transition again changes nothing, and the next
// transition fades the second track out before starting.
TEST_F(MusicTest, ATransitionPlaysItsTracksInTurnAndTheNextFadesThemOutFirst)
{
    Ready();
    music.MusicTransition("duet");
    EXPECT_TRUE(music.IsTransitionPending());
    Frames(1);
    EXPECT_EQ(music.GetState(), MusicManager::kFirstStarted);
    EXPECT_EQ(Playing(0), Cue("theme"));
    EXPECT_EQ(Playing(1), 0u);
    Frames(1);
    EXPECT_EQ(music.GetState(), MusicManager::kSecondPlaying);
    EXPECT_EQ(Playing(1), Cue("harmony"));
    EXPECT_EQ(music.GetCurrentTransition(), NameCrc("duet"));
    music.MusicTransition("duet");
    EXPECT_FALSE(music.IsTransitionPending());

    music.MusicTransition("calm");
    Frames(1);
    EXPECT_EQ(music.GetState(), MusicManager::kSecondFadingOut);
    EXPECT_EQ(Playing(1), 0u);                       // handed to its fading copy
    Frames(1);
    EXPECT_EQ(Playing(0), Cue("theme"));             // waits for the fade
    TonvelUpdate(0.0f);                              // the fade takes its start
    TonvelUpdate(2.5f);
    Frames(1);
    EXPECT_EQ(Playing(0), Cue("calm"));
    EXPECT_EQ(music.GetCurrentTransition(), NameCrc("calm"));
    music.MusicTransition("nowhere");                // not in the matrix
    EXPECT_FALSE(music.IsTransitionPending());
}

TEST_F(MusicTest, WhileSuspendedARequestWaitsAndStartsWhenTheSuspensionIsLifted)
{
    ASSERT_TRUE(music.LoadMatrix());
    EXPECT_TRUE(music.IsSuspended());                // until the world is in
    music.MusicTransition("calm");
    Frames(5);
    EXPECT_TRUE(music.IsTransitionPending());
    EXPECT_EQ(Playing(0), 0u);
    gpAudioManager->InitPostWorldLoad();
    Frames(1);
    EXPECT_FALSE(music.IsTransitionPending());
    EXPECT_EQ(Playing(0), Cue("calm"));
    gpAudioManager->ResetForUnload();                // a world unload suspends it again
    EXPECT_TRUE(music.IsSuspended());
    EXPECT_EQ(Playing(0), 0u);
}

// A follow-up time of -2 fires the follow-up its first track's length less
// 2 s after the transition: 28 s for a 30-s track, 18 s for an endless one.
TEST_F(MusicTest, AFollowUpFiresItsLengthLessTwoSecondsAfterTheTransition)
{
    struct Case {
        const char* transition;
        const char* followUp;
        const char* tracks[2];                       // what the follow-up may play
        int frames;                                  // of half a second
    } const cases[] = {{"storm", "calm", {"calm", "calm"}, 56}, {"wind", "battle", {"drums", "horns"}, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transition);
        Ready();
        music.MusicTransition(c.transition);
        EXPECT_FLOAT_EQ(music.FollowUpTimer(), c.frames * 0.5f);
        Frames(c.frames - 1, 0.5f);
        EXPECT_EQ(music.GetCurrentTransition(), NameCrc(c.transition));
        Frames(1, 0.5f);
        EXPECT_EQ(music.GetCurrentTransition(), NameCrc(c.followUp));
        Frames(1, 0.5f);
        EXPECT_TRUE(Playing(0) == Cue(c.tracks[0]) || Playing(0) == Cue(c.tracks[1]));
        gpAudioManager->ResetForUnload();
    }
}

// On written banks: a follow-up at -2 after a first track of a 30 s wave
// fires after 28 s; the credits track has the front end's banks loaded
// before it starts, so that its wave, which only they hold, plays.
TEST_F(MusicTest, OnWrittenBanksTheSurfsFollowUpFiresAfter28SecondsAndTheCreditsLoadTheFrontEnd)
{
    ASSERT_TRUE(AudioWrite::WriteBankFiles(
        "LevelPacks", "coast.re.nv",
        AudioWrite::WriteBankPair({AudioWrite::PcmSample("surf_wave", 1, 1000, 8, std::string(1000 * 30, char(0x80)))})));
    ASSERT_TRUE(AudioWrite::WriteBankFiles(
        "LevelPacks", "qv_frontend.xni.re.nv",
        AudioWrite::WriteBankPair({AudioWrite::PcmSample("credits_wave", 1, 1000, 8, std::string(1000, char(0x80)))})));
    gMusicLevel = "coast";
    ASSERT_EQ(TonvelLoadBanks("coast"), 0);
    Ready();

    music.MusicTransition("tide");
    EXPECT_NEAR(music.FollowUpTimer(), 28.0f, 0.01f);
    Frames(2, 0.5f);
    EXPECT_EQ(Playing(0), Cue("surf"));
    Frames(53, 0.5f);
    EXPECT_EQ(music.GetCurrentTransition(), NameCrc("tide")) << "27.5 s after the request";
    Frames(1, 0.5f);
    EXPECT_EQ(music.GetCurrentTransition(), NameCrc("calm"));

    const auto frontEnd = [] {
        const std::vector<std::string> banks = TonvelLoadedBanks();
        return std::find(banks.begin(), banks.end(), "qv_frontend.xni.re.nv") != banks.end();
    };
    EXPECT_FALSE(frontEnd()) << "no other track loads the front end";
    Frames(2, 0.5f);
    EXPECT_EQ(Playing(0), Cue("calm"));
    music.MusicTransition("credits");
    for (int i = 0; i < 4; ++i) {   // the calm fades out with the audio system's time, then the credits start
        TonvelUpdate(0.0f);
        TonvelUpdate(0.5f);
        Frames(1, 0.5f);
    }
    EXPECT_TRUE(frontEnd());
    EXPECT_EQ(Playing(0), Cue("mxGEN_rkEvilCredits_lp")) << "its wave is found in the front end's bank";
}

TEST_F(MusicTest, APinnedTransitionBlocksOthersUntilItsTenFramesRunOutAndItStarts)
{
    Ready();
    music.SetPinnedTransition(NameCrc("calm"), true);
    music.MusicTransition("duet");
    EXPECT_FALSE(music.IsTransitionPending());
    Frames(9);
    EXPECT_EQ(music.GetCurrentTransition(), 0u);
    Frames(1);                                       // the tenth frame starts it
    EXPECT_EQ(music.GetCurrentTransition(), NameCrc("calm"));
    Frames(1);
    EXPECT_EQ(Playing(0), Cue("calm"));
    music.MusicTransition("duet");                   // the pin is gone
    EXPECT_EQ(music.GetCurrentTransition(), NameCrc("duet"));
}

TEST_F(MusicTest, TransitionsThatShareANameAreChosenAboutEquallyOften)
{
    Ready();
    int drums = 0, horns = 0;
    for (int i = 0; i < 400; ++i) {
        music.MusicTransition("battle");
        const int index = music.CurrentIndex();
        ASSERT_GE(index, 0);
        const uint32_t cue = music.Transitions()[size_t(index)].tracks[0].cue;
        drums += cue == Cue("drums");
        horns += cue == Cue("horns");
        music.MusicTransition("calm");               // away, so that the next request is a change
    }
    EXPECT_EQ(drums + horns, 400);
    EXPECT_GT(drums, 150);
    EXPECT_GT(horns, 150);
}

} // namespace
