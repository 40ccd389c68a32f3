// The player after a death: the level's default checkpoint, the fade to
// black, and the respawn at the checkpoint, in place, or by a level reload.
#include "game/player/tests/PlayerDravnTestFixture.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenPresence.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "game/components/CampaignState.h"
#include "game/components/CheckpointManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MpEncounterMgr.h"
#include "game/hooks/QuorvaneGame.h"
#include "game/player/PlayerDravnPersistance.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

namespace {

using namespace PlayerDravnTesting;

// What the respawn asks of the engine, and the screen it fades.
class RecordingEngine : public EngineAccess {
public:
    bool Exists() const override { return true; }
    ScreenEffectMgr* ScreenEffects() const override { return screen; }
    int LoadCountdown() const override { return loadCountdown; }
    void SetLoadCountdown(int frames) override { loadCountdown = frames; }
    // Requests are only noted here, so no level is left or loaded during a test and the player can
    // still be inspected after a reload was asked for.
    void RequestLevelTransition(int kind, int argument) override { transitions.push_back({kind, argument}); }
    bool CheckpointRestartInPlace() const override { return inPlace; }

    ScreenEffectMgr* screen = nullptr;
    int loadCountdown = 0;
    bool inPlace = false;
    std::vector<std::pair<int, int>> transitions;
};

// The attribute's value of 0 is what the "no action reads as 0" case counts on, where the
// checkpoint never gets an action of its own.
const char kCheckpointSchema[] = R"(<MorvekDefs>
  <AttribGroup id="ATTRIB_GROUP_CHECKPOINT" name="Checkpoint" class1="ATTRIB_CLASS_MARKER">
    <Int name="checkpoint_action" value="0" flags="REN"/>
  </AttribGroup>
</MorvekDefs>)";

// These stand at namespace scope because the lambdas installed in SetUp capture nothing and can
// reach only static storage.
std::vector<uint32_t> gMusic;
std::vector<RenID> gRestarted;
uint32_t gVisitedSectors[CheckpointProgress::kSectorSlots];
uint32_t gCheckpointName, gCheckpointPath;
int32_t gCheckpointMusic;

// A campaign whose first level state restarts from checkpoints and whose
// second does not; the engine seen through a recording stand-in.
class PlayerRespawnTest : public PlayerCampaignTest {
protected:
    // Apart from their names, the two level states differ only in mSaveLevel, which the second
    // sets to 0. Their order gives the indices AtLevelState takes.
    PlayerRespawnTest()
        : PlayerCampaignTest("<E><mType>LevelStateType_Level</mType><mName>saves</mName></E>"
                             "<E><mType>LevelStateType_Level</mType><mName>plain</mName><mSaveLevel>0</mSaveLevel></E>")
    {
    }
    void SetUp() override
    {
        PlayerCampaignTest::SetUp();
        WorldTest::ReadSchemaTextOnce(kCheckpointSchema, "checkpoint schema");
        gpCheckpointManager = &checkpoints;
        gpSpawnerManager = &spawners;
        // Player 0's record as the checkpoints see it.
        GetQuorvaneServices().checkpointProgress = [](CheckpointProgress& out) {
            // Both sector pointers lead into the same array, so a write through either is seen
            // through the other.
            out.sectors = gVisitedSectors;
            out.firstSector = &gVisitedSectors[0];
            out.checkpointName = &gCheckpointName;
            out.checkpointPath = &gCheckpointPath;
            out.musicTransition = &gCheckpointMusic;
            return true;
        };
        gMusic.clear();
        gRestarted.clear();
        GetPlayerRespawnHooks().switchMusic = [](uint32_t transition) { gMusic.push_back(transition); };
        GetPlayerRespawnHooks().restartVisualScripts = [](RenID checkpoint) { gRestarted.push_back(checkpoint); };
        // The engine in place has to be noted before the recording one goes in, since TearDown
        // puts this pointer back.
        previous = &Engine();
        recording.screen = &screen;
        InstallEngineAccess(&recording);
    }
    void TearDown() override
    {
        // The recording engine is a member of the fixture and dies with it, so the previous engine
        // must be back before that.
        InstallEngineAccess(previous);
        GetPlayerRespawnHooks() = PlayerRespawnHooks();
        // Players go first, while the checkpoint and spawner managers are still reachable through
        // their globals. Each global is cleared only after its manager has destroyed its
        // components.
        gpPlayerManager->DestroyAll();
        checkpoints.DestroyAllComps();
        gpCheckpointManager = nullptr;
        spawners.DestroyAllComps();
        gpSpawnerManager = nullptr;
        GetQuorvaneServices().checkpointProgress = nullptr;
        PlayerCampaignTest::TearDown();
    }
    // The campaign's current level state: 0 restarts from checkpoints, 1 does not.
    void AtLevelState(int index) { ASSERT_TRUE(GameManager::GetCampaignState()->StartCampaignLevel(index, false, false, false)); }
    // A checkpoint Ren at the place, facing +x, with its action (none for -1) and music.
    RenID Checkpoint(const Vec4& at, int action, int music)
    {
        Ren* ren = RenCreate("checkpoint", 0);
        const RenID id = ren->renID;
        gpLocationManager->GetOrCreateLocationComp(id);
        VintraMath::Mat44 m;
        // The rows hold the x, y and z axes and then the position. The z axis is the facing, and
        // here it is (1, 0, 0), so a player turned like this has 1 in m[2][0].
        const float rows[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {at.x, at.y, at.z, 1}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m.m[r][c] = rows[r][c];
        RenRecordSetMatrix(ren, m);
        // With a negative action the attribute is not set at all, which differs from setting it to
        // 0 explicitly.
        if (action >= 0)
            RenAttribSetInt(id, CheckpointActionTag(), action);
        checkpoints.CreateCheckpointComp(id)->musicState = music;
        return id;
    }
    // One frame of game time: the pass, then the screen's overlays.
    void Frame(PlayerDravn* dravn, float dt)
    {
        // The clock moves before the pass, so Think sees the new time. The screen renders last, so
        // what a test reads after a frame already includes any fade that this pass started.
        gEngineGameTime += dt;
        gEngineFrameTime = dt;
        dravn->Think();
        screen.Render(dt);
    }

    // The player, on controller 0, where checkpoints can be set.
    PlayerDravn* Player(const Vec4& at)
    {
        PlayerDravn* dravn = MakePlayer("hero", at);
        dravn->SetPlayerIndex(0);
        return dravn;
    }

    CheckpointManager checkpoints;
    SpawnerManager spawners;
    ScreenEffectMgr screen;
    RecordingEngine recording;
    EngineAccess* previous = nullptr;
};

// Runs a whole death in small frames and notes when the screen passes each stage, then compares
// those moments with the times set on the player.
TEST_F(PlayerRespawnTest, TheScreenStaysClearThenFadesToBlackAndThePlayerComesBackInTheFirstFrameAfter)
{
    PlayerDravn* dravn = Player(Vec4(2, 0, 3, 1));
    ASSERT_NE(dravn->mGameComp, nullptr);
    // The wait and the fade get the same length, so the fade should run from 2.5 s to 5 s after
    // the death and be half done at 2.5 + 1.25 = 3.75 s.
    dravn->mDeathTimeBeforeFadeOut = dravn->mDeathFadeOutTime = 2.5f;
    dravn->mGameComp->SetHealth(0.0f);
    dravn->OnPlayerKilled(kNoRen);
    const float died = gEngineGameTime;
    constexpr float kStep = 1.0f / 30.0f;
    float clearestBefore = 0.0f, black = -1.0f, respawned = -1.0f, halfway = -1.0f;
    // 240 frames of 1/30 s make 8 s, well past the expected 5 s. If no respawn comes, the loop
    // still ends and respawned stays at -1, which fails the comparison with black.
    for (int frame = 0; frame < 240 && respawned < 0.0f; ++frame) {
        Frame(dravn, kStep);
        const float t = gEngineGameTime - died;
        // Full cover is tested first and counts as 1. Otherwise the fade colour's alpha counts
        // while a fade runs, and a screen with neither counts as clear.
        const float opacity = screen.cover == 1 ? 1.0f : screen.IsFading() ? screen.fadeColour.w : 0.0f;
        // Keeps the highest opacity of the wait, its darkest moment. The window closes 0.05 s
        // before the fade is due, so a fade starting a frame early through rounding does not
        // count.
        if (t < 2.45f)
            clearestBefore = std::max(clearestBefore, opacity);
        if (halfway < 0.0f && opacity >= 0.5f)
            halfway = t;
        if (black < 0.0f && screen.cover == 1)
            black = t;
        // A pause time of zero or more means the respawn timer has stopped, which is taken as the
        // moment of the respawn. The timer must be running from the first frame, or the loop would
        // end at once.
        if (dravn->mRespawnTimer.pauseTime >= 0.0f)
            respawned = t;
    }
    EXPECT_LT(clearestBefore, 0.02f) << "the screen stays clear while the wait runs";
    EXPECT_NEAR(halfway, 3.75f, 3.0f * kStep) << "half black half-way through the fade";
    EXPECT_NEAR(black, 5.0f, 3.0f * kStep) << "the fade lasts about the fade-out time";
    EXPECT_GE(respawned, black);
    // One and a half steps allow the same frame or the next one and leave room for float rounding;
    // two frames later would fail.
    EXPECT_LE(respawned, black + 1.5f * kStep) << "the respawn comes in the first frame after the fade";
    EXPECT_GT(dravn->mGameComp->health.GetValue(), 0.0f) << "revived";
    EXPECT_FALSE(dravn->SignalIn(kIn_Dead));
}

// Each row calls Respawn directly, without a death or a timer, so only the choice of where and how
// to come back is under test.
TEST_F(PlayerRespawnTest, TheCheckpointsActionDecidesBetweenARestoreAReloadAndStayingInPlace)
{
    struct Case {
        const char* name;
        int action;          // -1: no checkpoint
        bool inPlace;
        int levelState;      // 0 restarts from checkpoints, 1 does not
        // At most one of the two is true in a row; when both are false the player stays in place
        // and no reload is requested.
        bool restored, reloaded;
    } cases[] = {
        {"action 1 restores", 1, false, 1, true, false},
        {"action 0 with the in-place switch restores", 0, true, 1, true, false},
        {"action 0 without it reloads", 0, false, 1, false, true},
        {"no action reads as 0", -1 - 1, false, 1, false, true},
        {"action 2 stays where the player died", 2, false, 1, false, false},
        {"no checkpoint, a level without checkpoints reloads", -1, false, 1, false, true},
        {"no checkpoint, a checkpoint level stays", -1, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtLevelState(c.levelState);
        // All rows share one fixture, so whatever the previous row recorded is cleared before the
        // next respawn.
        recording.inPlace = c.inPlace;
        recording.transitions.clear();
        recording.loadCountdown = 0;
        gMusic.clear();
        gRestarted.clear();
        PlayerDravn* dravn = Player(Vec4(5, 0, 5, 1));
        RenID checkpoint = kNoRen;
        if (c.action != -1) {
            // An action of -2 stands for a checkpoint without an action: it becomes -1 here,
            // Checkpoint then leaves the attribute unset, and the row expects the same reload as
            // for action 0.
            checkpoint = Checkpoint(Vec4(-3, 1, 4, 1), c.action < -1 ? -1 : c.action, 0x1234);
            checkpoints.SetLastCheckpoint(checkpoint);
            ASSERT_EQ(checkpoints.GetLastCheckpoint(), checkpoint);
        }
        // A velocity other than zero, so that the check for 0 after the respawn proves a reset.
        dravn->mMoveVelocity = Vec4(1, 0, 0, 0);
        dravn->Respawn(false, false);
        const Vec4 at = RenGetPositionOrOrigin(dravn->Owner());
        if (c.restored) {
            EXPECT_EQ(at.x, -3.0f);
            EXPECT_EQ(at.z, 4.0f);
            EXPECT_NEAR(RenGetMatrix(dravn->Owner())->matrix.m[2][0], 1.0f, 1e-6f) << "turned as the checkpoint is";
            EXPECT_EQ(recording.loadCountdown, 3);
            EXPECT_EQ(gRestarted, std::vector<RenID>{checkpoint});
        } else {
            // The player was made at x = 5. A reload does not move him either, as the request is
            // merely recorded.
            EXPECT_EQ(at.x, 5.0f);
            EXPECT_TRUE(gRestarted.empty());
        }
        EXPECT_EQ(recording.transitions.size(), c.reloaded ? 1u : 0u);
        if (c.reloaded) {
            EXPECT_EQ(recording.transitions[0], std::make_pair(0, 0));
        }
        // The music is asked for with every checkpoint, even where the action reloads the level or
        // leaves the player in place.
        EXPECT_EQ(gMusic.size(), checkpoint ? 1u : 0u) << "a checkpoint asks for its music";
        EXPECT_EQ(dravn->mMoveVelocity.x, 0.0f) << "the spawn state is reset";
        // The last two rows need a state without a last checkpoint, so the components go after
        // each row, and then the checkpoint's Ren.
        gpPlayerManager->DestroyAll();
        checkpoints.DestroyAllComps();
        if (checkpoint)
            RenDestroy(checkpoint);
    }
}

TEST_F(PlayerRespawnTest, AResurrectionComesBackWhereItWasGrantedAndLeavesCheckpointLockAndCamera)
{
    AtLevelState(1);
    PlayerDravn* dravn = Player(Vec4(5, 0, 5, 1));
    // Action 1 would take the player to (-3, 1, 4), as the table above shows, so arriving at (8,
    // 0, -2) proves that the resurrection came first.
    const RenID checkpoint = Checkpoint(Vec4(-3, 1, 4, 1), 1, 7);
    checkpoints.SetLastCheckpoint(checkpoint);
    CharacterComp* character = FindCharacterComp(dravn->Owner());
    ASSERT_NE(character, nullptr);
    character->resurrectMode = 1;
    character->resurrectPosition = Vec4(8, 0, -2, 1);
    character->resurrectDirection = Vec4(0, 0, -1, 0);
    dravn->mStrafeRequests = 1;
    dravn->mMoveVelocity = Vec4(1, 0, 0, 0);
    // A timer of zero length is due at once, so the single update below already reaches the
    // respawn.
    dravn->mRespawnTimer.Start(0.0f, gEngineGameTime);
    dravn->UpdateCheckpointsAndRespawn();
    const Vec4 at = RenGetPositionOrOrigin(dravn->Owner());
    EXPECT_EQ(at.x, 8.0f);
    EXPECT_EQ(at.z, -2.0f);
    EXPECT_NEAR(RenGetMatrix(dravn->Owner())->matrix.m[2][2], -1.0f, 1e-6f);
    EXPECT_EQ(character->resurrectMode, 0) << "the resurrection is used up";
    EXPECT_TRUE(gMusic.empty());
    EXPECT_TRUE(recording.transitions.empty());
    EXPECT_EQ(recording.loadCountdown, 0);
    EXPECT_EQ(dravn->mStrafeRequests, 1) << "the lock-on stays";
    EXPECT_EQ(dravn->mMoveVelocity.x, 0.0f) << "the spawn state is reset";
    EXPECT_EQ(checkpoints.GetLastCheckpoint(), checkpoint);
}

// The timer is due and the player is marked dead, so an update outside an encounter would have its
// reason to respawn him.
TEST_F(PlayerRespawnTest, InAMultiplayerEncounterTheTimerStopsAndNobodyRespawns)
{
    PlayerDravn* dravn = Player(Vec4(0, 0, 0, 1));
    gpPlayerManager->mMultiplayerFlag = true;
    MpEncounterMgr encounters;
    gpMpEncounterMgr = &encounters;
    dravn->SetIn(kIn_Dead, true);
    dravn->mRespawnTimer.Start(0.0f, gEngineGameTime);
    dravn->UpdateCheckpointsAndRespawn();
    // The manager is a local of this test, so the global is cleared before it goes out of scope;
    // the checks below need neither it nor the multiplayer flag.
    gpMpEncounterMgr = nullptr;
    gpPlayerManager->mMultiplayerFlag = false;
    EXPECT_GE(dravn->mRespawnTimer.pauseTime, 0.0f);
    EXPECT_TRUE(dravn->SignalIn(kIn_Dead)) << "not revived";
    EXPECT_EQ(checkpoints.GetLastCheckpoint(), kNoRen) << "no default checkpoint in multiplayer";
}

// The same update runs three times on one player, and only the level state and the start point
// change in between.
TEST_F(PlayerRespawnTest, ALevelThatRestartsFromCheckpointsMakesThePlayersStartItsCheckpoint)
{
    PlayerDravn* dravn = Player(Vec4(1, 0, 1, 1));
    // A level state that does not restart from checkpoints gets none.
    AtLevelState(1);
    dravn->UpdateCheckpointsAndRespawn();
    EXPECT_EQ(checkpoints.GetLastCheckpoint(), kNoRen);
    // Without a start a point of the level's own is made.
    AtLevelState(0);
    dravn->UpdateCheckpointsAndRespawn();
    const RenID made = checkpoints.GetLastCheckpoint();
    ASSERT_NE(made, kNoRen);
    EXPECT_EQ(RenGetRecord(made)->nameCrc, NameCrc("default_player_checkpoint"));
    // The made point has to be gone before the third update, so that the start is chosen afresh
    // instead of an existing checkpoint being kept.
    checkpoints.DestroyAllComps();
    RenDestroy(made);
    // With one the start is the checkpoint.
    Ren* start = RenCreate("start", 0);
    gpLocationManager->GetOrCreateLocationComp(start->renID);
    gpPlayerManager->AddStartPoint(spawners.CreatePlayerSpawner(start->renID, nullptr), true);
    dravn->UpdateCheckpointsAndRespawn();
    // The start's own Ren becomes the checkpoint; no separate point is made beside it.
    EXPECT_EQ(checkpoints.GetLastCheckpoint(), start->renID);
}

} // namespace
