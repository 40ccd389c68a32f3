// Cilia and their manager over recorded services: registration by name,
// the manager's groups, the pull towards the player, blood on a hit
// fracture and the switch-off on a fracture.

#include "game/codescripts/tests/CodeScriptTestSupport.h"

#include "game/codescripts/CodeScripts.h"
#include "game/codescripts/QuorrlCilia.h"

#include "engine/base/GameMessages.h"

#include <cmath>

using namespace Morvek;
using namespace CodeScriptTest;

namespace {

// Each test starts with the player at the origin. MakeManager attaches its script at once, while
// MakeCilia only prepares the entity, so that a test can still add pieces, affectors or the
// destructible flag before it calls AttachQuorrlCilia.
class CiliaTest : public CodeScriptFixture {
protected:
    void SetUp() override
    {
        CodeScriptFixture::SetUp();
        player = MakeRen("player", Vec4(0, 0, 0, 1));
        gpPlayerManager->GetOrCreateComp(player, 0);
    }

    // The entity goes into the recorded name table under the same string that MakeCilia writes to
    // "cs_cilia_ManagerName", which is how a cilia finds it. The group count is set before the
    // attach.
    RenID MakeManager(int32_t groups)
    {
        const RenID ren = MakeRen("cilia_manager");
        SetGroup(ren, CodeScriptClass::QuorrlCiliaManager);
        SetInt(ren, "csm_ComputeGroups", groups);
        AttachQuorrlCiliaManager(ren);
        services.names["cilia_manager"] = ren;
        return ren;
    }
    RenID MakeCilia(const Vec4& at, float grabDistance = 10.0f, float maxVelocity = 10.0f)
    {
        const RenID ren = MakeRen("cilia", at);
        SetGroup(ren, CodeScriptClass::QuorrlCilia);
        SetString(ren, "cs_cilia_ManagerName", "cilia_manager");
        SetFloat(ren, "cs_cilia_GrabDistance", grabDistance);
        SetFloat(ren, "cs_cilia_MaxVelocity", maxVelocity);
        SetAsset(ren, "cs_cilia_BloodVFX", 55);
        // The fracture tests send their messages to this entity, so it gets its message component
        // here.
        gpGameMessageMgr->GetOrCreateMessageComp(ren);
        return ren;
    }
    static QuorrlCilia* Cilia(RenID ren)
    {
        return static_cast<QuorrlCilia*>(gpScriptManager->GetCodeScript(ren, QuorrlCilia::kTypeName));
    }
    static QuorrlCiliaManager* Manager(RenID ren)
    {
        return static_cast<QuorrlCiliaManager*>(gpScriptManager->GetCodeScript(ren, QuorrlCiliaManager::kTypeName));
    }
    // Frames until the registrations, delayed by a second, have arrived.
    static void RunPastRegistration()
    {
        // Twelve frames of 0.1 s make 1.2 s, past the one-second delay. Pumping after each frame
        // delivers a registration as soon as it is due.
        for (int i = 0; i < 12; ++i) {
            Frame(0.1f);
            gpGameMessageMgr->PumpAllDelayedMessages();
        }
    }

    RenID player = 0;
};

// Member i is asked in frame f when i and f leave the same remainder by the group count. With 7
// members in 3 groups that gives 0, 3, 6, then 1, 4, then 2, 5, and the fourth frame starts over.
TEST_F(CiliaTest, GroupsOfTheManagerAskTheirMembersInTurn)
{
    struct Row {
        int32_t groups;
        std::vector<std::vector<int>> frames;   // members asked in successive frames
    };
    const std::vector<Row> rows = {
        {1, {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}}},
        {3, {{0, 3, 6}, {1, 4}, {2, 5}, {0, 3, 6}}},
        {-3, {{0, 3, 6}, {1, 4}, {2, 5}}},   // the magnitude counts
        {0, {{0, 1, 2, 3, 4, 5, 6}}},        // no groups: one group, never a division by zero
    };
    for (const Row& row : rows) {
        const RenID manager = MakeManager(row.groups);
        std::vector<RenID> cilia;
        for (int i = 0; i < 7; ++i) {
            cilia.push_back(MakeCilia(Vec4(100, 0, 0, 1)));   // far from the player: asked, but no pull
            AttachQuorrlCilia(cilia.back());
            // The expected rows hold only if index i here is also place i in the manager's member
            // list, so a frame passes after each attach.
            Frame(0.01f);   // register in order
        }
        RunPastRegistration();
        ASSERT_EQ(Manager(manager)->members.size(), 7u) << row.groups;
        // The frames spent waiting have already asked some members and moved the group on, so both
        // are put back before counting starts.
        for (const RenID c : cilia)
            Cilia(c)->updateRequested = false;
        Manager(manager)->currentGroup = 0;
        for (size_t f = 0; f < row.frames.size(); ++f) {
            // RunGroup is called directly, with no frame in between, so the cilia do not act on
            // the request and the loop below has to clear the flag itself.
            Manager(manager)->RunGroup();
            std::vector<int> asked;
            for (int i = 0; i < 7; ++i)
                if (Cilia(cilia[i])->updateRequested) {
                    asked.push_back(i);
                    Cilia(cilia[i])->updateRequested = false;
                }
            EXPECT_EQ(asked, row.frames[f]) << "groups " << row.groups << " frame " << f;
        }
        // The next row makes a new manager under the same name, so the scripts of this row have to
        // go first.
        gpScriptManager->DestroyAll();
    }
}

// The speed is 5 times the squared distance to the player, up to the cilia's maximum. The far
// piece is 9 away: 5 × 81 = 405, cut to 10. The rock is attached but no affector, so it does not
// count as a piece.
TEST_F(CiliaTest, PiecesArePulledTowardsThePlayerBySquaredDistance)
{
    const RenID manager = MakeManager(1);
    const RenID cilia = MakeCilia(Vec4(1, 0, 0, 1));
    const RenID near = MakeRen("near", Vec4(std::sqrt(0.2f), 0, 0, 1));
    const RenID far = MakeRen("far", Vec4(0, 0, 9, 1));
    const RenID atAim = MakeRen("atAim", Vec4(0, 0, 0, 1));
    const RenID notAPiece = MakeRen("rock", Vec4(2, 0, 0, 1));
    services.affectors = {near, far, atAim};
    services.attachments[cilia] = {{"a", near}, {"b", far}, {"c", atAim}, {"d", notAPiece}};
    AttachQuorrlCilia(cilia);
    // The pieces are gathered during the attach, before a frame has run.
    ASSERT_EQ(Cilia(cilia)->pieces.size(), 3u);
    RunPastRegistration();
    ASSERT_EQ(Manager(manager)->members.size(), 1u);

    // Pulls recorded while the registration was under way are dropped, so the map holds just those
    // of the next two frames.
    services.velocities.clear();
    Frame(0.1f);   // the manager asks; the cilia pulls next frame
    Frame(0.1f);
    ASSERT_EQ(services.velocities.size(), 3u);
    const Vec4 v = services.velocities[near];
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-4f);   // 5 × 0.2
    // The piece lies at positive x and the player at the origin, so the pull points to negative x.
    EXPECT_LT(v.x, 0.0f);
    EXPECT_NEAR(services.velocities[far].z, -10.0f, 1e-3f);   // capped at the maximum
    // A piece already at the aim has no direction to normalise; it must get a plain zero velocity.
    EXPECT_EQ(Text(services.velocities[atAim]), "(0 0 0)");
}

// Two separate reasons not to pull: first the player is 50 away with a grab distance of 10, then
// the player is within reach but a fracture has switched the cilia off.
TEST_F(CiliaTest, ACiliaOutOfReachOrSwitchedOffDoesNotPull)
{
    MakeManager(1);
    const RenID cilia = MakeCilia(Vec4(50, 0, 0, 1), 10.0f);
    const RenID piece = MakeRen("piece", Vec4(50, 1, 0, 1));
    services.affectors = {piece};
    services.attachments[cilia] = {{"a", piece}};
    RenGetRecord(cilia)->flags2 |= kRenHasDestructible;
    AttachQuorrlCilia(cilia);
    RunPastRegistration();
    Frame(0.1f);
    EXPECT_TRUE(services.velocities.empty());   // the player is 50 away

    // With the player at the cilia's own position, distance can no longer explain a missing pull;
    // only the state can.
    RenRecordSetPosition(RenGetRecord(player), Vec4(50, 0, 0, 1));
    Send(MsgNotifyDMMFracture(), cilia);
    EXPECT_EQ(Cilia(cilia)->state, QuorrlCilia::kSwitchedOff);
    // A pull comes one frame after the manager asks, so a single frame would prove nothing.
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_TRUE(services.velocities.empty());
}

// The clock of this test: a hit at 0 s shows blood, a hit at 4 s shows none, "StopBlood" has
// arrived by 4 + 1.5 = 5.5 s, and the hit after it shows blood again.
TEST_F(CiliaTest, ASecondHitFractureWithinFiveSecondsShowsNoBlood)
{
    // Each spawned effect is a real entity, so the three in the pool have different IDs and can be
    // given a position.
    static RenID nextEffect = 0;
    services.spawnEffect = [](uint32_t) { return nextEffect = Morvek::RenCreate("blood", 0)->renID; };
    const RenID cilia = MakeCilia(Vec4(0, 0, 0, 1));
    RenGetRecord(cilia)->flags2 |= kRenHasDestructible;
    const RenID piece = MakeRen("piece");
    services.attachments[cilia] = {{"a", piece}};
    AttachQuorrlCilia(cilia);
    ASSERT_EQ(Cilia(cilia)->bloodPool.size(), 3u);
    // The effects need an effect component to be started and a location component to be moved to
    // the hit.
    for (const RenID blood : Cilia(cilia)->bloodPool) {
        services.effectComps.insert(blood);
        gpLocationManager->GetOrCreateLocationComp(blood);
    }
    const RenID first = Cilia(cilia)->bloodPool[0];

    services.calls.clear();
    Send(MsgNotifyDMMHitFracture(Vec4(1, 2, 3, 1)), cilia, piece);
    // The whole list is compared, so the order counts too: the effect starts, the struck piece
    // comes off, then the effect is attached to the cilia.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"start hook " + services.Ren(first),
                                                        "detach " + services.Ren(piece) + " from " + services.Ren(cilia),
                                                        "attach " + services.Ren(first) + " to " + services.Ren(cilia)}));
    EXPECT_EQ(Text(*RenGetPosition(first)), "(1 2 3)");
    EXPECT_FALSE(Cilia(cilia)->bloodReady);
    // The effect in use has left the pool until its stop message brings it back.
    EXPECT_EQ(Cilia(cilia)->bloodPool.size(), 2u);

    services.calls.clear();
    Frame(4.0f);
    gpGameMessageMgr->PumpAllDelayedMessages();
    Send(MsgNotifyDMMHitFracture(Vec4(0, 0, 0, 1)), cilia, piece);
    EXPECT_TRUE(services.calls.empty());   // no blood within 5 s

    Frame(1.5f);
    gpGameMessageMgr->PumpAllDelayedMessages();   // "StopBlood" arrives
    EXPECT_EQ(services.calls, (std::vector<std::string>{"stop hook " + services.Ren(first)}));
    EXPECT_TRUE(Cilia(cilia)->bloodReady);
    EXPECT_EQ(Cilia(cilia)->bloodPool.size(), 3u);
    Send(MsgNotifyDMMHitFracture(Vec4(0, 0, 0, 1)), cilia, piece);
    // The calls were not cleared after the stop, but that list held no start, so the one counted
    // belongs to this last hit.
    EXPECT_EQ(services.Count("start hook"), 1);
}

// The handlers are called directly for an entity without the script. Both fracture handlers return
// false, which leaves the message to others, while the general one returns true.
TEST_F(CiliaTest, FractureMessagesForAnEntityWithoutCiliaAreLeftToTheCatchAll)
{
    const RenID other = MakeRen("other");
    RenGetRecord(other)->flags2 |= kRenHasDestructible;
    EXPECT_FALSE(QuorrlCilia::OnFracture(MsgNotifyDMMFracture(), 0, other));
    EXPECT_FALSE(QuorrlCilia::OnHitFracture(MsgNotifyDMMHitFracture(Vec4(0, 0, 0, 1)), 0, other));
    EXPECT_TRUE(QuorrlCilia::OnGenMessage(MsgNotifyGenMessage(0), 0, other));
}

// A missing manager is no failure: the cilia looks again each frame, and one frame after the name
// appears it is running and holds that manager.
TEST_F(CiliaTest, ACiliaKeepsSearchingForAManagerThatIsNotThere)
{
    const RenID cilia = MakeCilia(Vec4(0, 0, 0, 1));
    AttachQuorrlCilia(cilia);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Cilia(cilia)->state, QuorrlCilia::kSearching);
    const RenID manager = MakeManager(2);
    Frame(0.1f);
    EXPECT_EQ(Cilia(cilia)->state, QuorrlCilia::kRunning);
    EXPECT_EQ(Cilia(cilia)->manager, manager);
}

} // namespace
