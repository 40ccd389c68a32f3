// Paired animations on characters of a real chore set: the finishing move's
// chores, restarts, marks and end (against a character and a breakable
// object), and the synchronised animation's roles, placement, chore choice,
// its wait for the partner, its end on both sides, and a partner that is
// missing or destroyed.
#include "game/reactions/tests/ReactionChoreFixture.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/BreakableComp.h"
#include "game/components/BreakableManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityManager.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace ReactionChoreTests {
namespace {

using Morvek::ReactionExecutionState;
using Morvek::RenID;
using Param = Morvek::ReactionDefData::Param;

// Tags of two string attributes made up for these tests. A reaction parameter carries the tag, and
// the chore or block name is then read from the entity's attribute.
constexpr uint32_t kChoreAttr = 0x51A1C001u, kBlockAttr = 0x51A1C002u;

void RegisterPairTags()
{
    using namespace Def;
    // Static because the group keeps the array's address after this call; the entry with tag zero
    // closes the list.
    static AttribTagSpec specs[] = {
        {kChoreAttr, nullptr, DT_STRING, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {kBlockAttr, nullptr, DT_STRING, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static AttribTagGroup group{NameCrc("PairedAnimationTest"), "PairedAnimationTest", "Paired animation", 0,
                                {0, 0, 0, 0}, specs, 0, nullptr, nullptr, nullptr};
    RegisterAttribTagGroup(&group);  // again for every test: the fixture forgets the tags
}

// This and the three helpers below each build one parameter of a definition, filling in its kind,
// its name and the value that belongs to that kind. Here the value is a pair: a chore and a block
// inside it.
Param AnimParam(const char* name, const char* chore, const char* block)
{
    Param p;
    p.kind = Param::kAnim, p.name = NameCrc(name), p.anim = NameCrc(chore), p.block = NameCrc(block);
    return p;
}
Param FloatParam(const char* name, float value)
{
    Param p;
    p.kind = Param::kFloat, p.name = NameCrc(name), p.f = value;
    return p;
}
// Takes a finished CRC and not a string, because the attribute parameters carry an attribute's tag
// in the field that otherwise names a body part.
Param PartParam(const char* name, uint32_t crc)
{
    Param p;
    p.kind = Param::kPart, p.name = NameCrc(name), p.part = crc;
    return p;
}
Param BoolParam(const char* name, bool value)
{
    Param p;
    p.kind = Param::kBool, p.name = NameCrc(name), p.b = value;
    return p;
}

// The Rens whose abilities were stopped, in order.
class AbilityStops : public Morvek::AbilityManager {
public:
    // Only takes note of the id. The base class is not called, so the order of the calls can be
    // compared without any ability being involved.
    void StopAbilitiesOfRen(RenID owner) override { stopped.push_back(owner); }
    std::vector<RenID> stopped;
};

// Adds to the chore fixture what paired animations need: a chore whose blocks serve both sides,
// the string attributes, and the finishing move, breakable and AI managers. Tests drive one side's
// reaction directly and move its animation on with Animate.
class ReactionPairedAnimationTest : public ReactionChoreFixture {
protected:
    void SetUp() override
    {
        ReactionChoreFixture::SetUp();
        // Every block has length 1.0. The tests rely on it: a block 0.5 in is still playing, and
        // one moved on by 1.2 has ended.
        AddChore("pair", {{"Master", 1.0f}, {"Slave", 1.0f}, {"Named", 1.0f}, {"Stage2", 1.0f}, {"Victim2", 1.0f}});
        // Has to follow the base SetUp, since the fixture drops the tags registered by the test
        // before.
        RegisterPairTags();
        Morvek::gpFinishingMoveManager = new Morvek::FinishingMoveManager;
        Morvek::gpBreakableManager = new Morvek::BreakableManager;
        Morvek::gpAIManager = new Morvek::AIManager;
        mState.Reset(0.0f);
    }
    // Takes the managers down in the reverse of the order they were made, and the base fixture
    // last, because it holds the characters they refer to.
    void TearDown() override
    {
        Morvek::gpAIManager->DestroyAll();
        delete Morvek::gpAIManager;
        Morvek::gpAIManager = nullptr;
        delete Morvek::gpBreakableManager;
        Morvek::gpBreakableManager = nullptr;
        delete Morvek::gpFinishingMoveManager;
        Morvek::gpFinishingMoveManager = nullptr;
        ReactionChoreFixture::TearDown();
    }
    static Morvek::CharacterComp* CharacterOf(RenID ren) { return Morvek::gpCharacterManager->GetCharacterComp(ren); }
    // Looks only at blocks of the chore "pair". The entity must have an animation component with a
    // chore manager, as neither is checked for null.
    static bool Playing(RenID ren, const char* block)
    {
        return Morvek::gpAnimationManager->GetAnimationComp(ren)->choreManager->IsChoreBlockPlaying(NameCrc("pair"),
                                                                                                     NameCrc(block));
    }
    // A finishing move of the attacker against the target, in its first stage.
    Morvek::FinishingMoveComp* Move(RenID attacker, RenID target)
    {
        // Fills in by hand what the reaction reads: the partner and, for each side, the chore and
        // block of the current stage. The component stays with the manager, and tests change it
        // through the returned pointer to move to another stage.
        Morvek::gpFinishingMoveManager->CreateFinishingMoveComp(attacker);
        Morvek::FinishingMoveComp* move = Morvek::FindFinishingMoveComp(attacker);
        move->partner = target;
        move->stageCrcs[Morvek::kMasterChore] = NameCrc("pair"), move->stageCrcs[Morvek::kMasterBlock] = NameCrc("Master");
        move->stageCrcs[Morvek::kSlaveChore] = NameCrc("pair"), move->stageCrcs[Morvek::kSlaveBlock] = NameCrc("Slave");
        return move;
    }
    // Passes no definition: a finishing move takes its chores and its partner from the attacker's
    // component.
    bool Finishing(RenID owner, ReactionExecutionState phase)
    {
        return Morvek::ReactionFinishingMove(phase, owner, &mState, nullptr);
    }
    // Every call uses the one mState, so it serves one side's reaction at a time. A test that also
    // runs the other side needs a second record.
    bool Sync(RenID owner, ReactionExecutionState phase, const Morvek::ReactionDefData* def)
    {
        return Morvek::ReactionSynchronized(phase, owner, &mState, def);
    }
    // Sets the signal by which a character says it can follow. The master's Update holds back both
    // chores until its partner shows it. An entity without a move set in the fixture is passed
    // over silently.
    void CanSync(RenID ren)
    {
        for (auto& moveSet : mMoveSets)
            if (moveSet->owner == ren)
                moveSet->Layer(Morvek::MoveSetComp::kMainLayer).outSignals[Morvek::kOut_CanBeSynchronized / 32] |=
                    1u << (Morvek::kOut_CanBeSynchronized % 32);
    }
    Morvek::AnimationComp* Anim(RenID ren) const { return mManager->GetAnimationComp(ren); }

    // For the synchronised reaction, mInts[0] holds the step reached: 1 while waiting for the
    // partner, 2 once both chores have been started.
    Morvek::ReactionStateData mState;
};

// Follows one move through Enter, a change of stage, the last stage and Exit. Only the attacker's
// reaction is run; it also starts the victim's chores and sets and clears the victim's marks.
TEST_F(ReactionPairedAnimationTest, AFinishingMoveMarksBothPlaysBothChoresRestartsThemAndEndsWhenTheLastBlockHasPlayed)
{
    const RenID attacker = Character("attacker", Vec4())->owner;
    const RenID victim = Character("victim", Vec4(0, 0, 1.5f))->owner;
    // The victim gets an AI so that the mark on its brain can be checked along with the one on its
    // character.
    Morvek::AIComp* ai = Morvek::gpAIManager->GetOrCreateAIComp(victim);
    Morvek::FinishingMoveComp* move = Move(attacker, victim);
    AbilityStops abilities;
    Morvek::AbilityManager* const previous = Morvek::AbilityManager::Get();
    // The recorder is a local object, so the former manager is put back right after Enter, before
    // anything else could reach it.
    Morvek::AbilityManager::Set(&abilities);
    ASSERT_TRUE(Finishing(attacker, ReactionExecutionState::Enter));
    Morvek::AbilityManager::Set(previous);
    EXPECT_EQ(abilities.stopped, (std::vector<RenID>{attacker, victim})) << "both Rens' abilities stop as it starts";
    EXPECT_TRUE(CharacterOf(attacker)->inFinishingMove);
    EXPECT_TRUE(CharacterOf(victim)->inFinishingMove);
    EXPECT_TRUE(ai->brainInFinishingMove);
    EXPECT_TRUE(Playing(attacker, "Master"));
    EXPECT_TRUE(Playing(victim, "Slave"));

    // The move enters its next stage: both chores start again in that update.
    move->stageCrcs[Morvek::kMasterBlock] = NameCrc("Stage2");
    move->stageCrcs[Morvek::kSlaveBlock] = NameCrc("Victim2");
    // Changing the CRCs alone restarts nothing; this flag is what tells the next Update to play
    // them.
    move->stageChanged = true;
    Animate(Anim(attacker), 0.1f);
    EXPECT_TRUE(Finishing(attacker, ReactionExecutionState::Update));
    EXPECT_TRUE(Playing(attacker, "Stage2"));
    EXPECT_TRUE(Playing(victim, "Victim2"));
    // Update takes the flag back, so one change of stage gives one restart and not one in every
    // frame.
    EXPECT_FALSE(move->stageChanged);

    // Not the last stage: its block's end does not finish the move.
    Animate(Anim(attacker), 1.2f);
    EXPECT_TRUE(Finishing(attacker, ReactionExecutionState::Update));
    // The block has already run out at this point. Being the last stage would end the move at once
    // if the restart asked for by stageChanged did not come first.
    move->lastStage = true;
    move->stageChanged = true;
    EXPECT_TRUE(Finishing(attacker, ReactionExecutionState::Update));  // the last stage plays first
    // 0.5 into a block of 1.0, so the move goes on; the 0.7 that follows brings it to 1.2, past
    // the end.
    Animate(Anim(attacker), 0.5f);
    EXPECT_TRUE(Finishing(attacker, ReactionExecutionState::Update));
    Animate(Anim(attacker), 0.7f);
    EXPECT_FALSE(Finishing(attacker, ReactionExecutionState::Update));

    EXPECT_FALSE(Finishing(attacker, ReactionExecutionState::Exit));
    EXPECT_FALSE(CharacterOf(attacker)->inFinishingMove);
    EXPECT_FALSE(CharacterOf(victim)->inFinishingMove);
    EXPECT_FALSE(ai->brainInFinishingMove);
}

// The end needs two things, a broken object and a finished block on the attacker's side. They are
// brought about one at a time to show that breaking alone is not enough.
TEST_F(ReactionPairedAnimationTest, ABreakableMoveEndsOnlyOnceTheObjectHasBrokenAndTheAttackersBlockHasEnded)
{
    const RenID attacker = Character("attacker", Vec4())->owner;
    // A bare entity with no character or animation component, so the reaction has to recognise its
    // target by the breakable component.
    const RenID crate = mWorld.Entity("crate", Vec4(0, 0, 1.5f));
    Morvek::gpBreakableManager->CreateBreakableComp(crate, Morvek::BreakableSettings());
    Morvek::BreakableComp* breakable = Morvek::gpBreakableManager->GetBreakableComp(crate);
    ASSERT_NE(breakable, nullptr);
    Morvek::FinishingMoveComp* move = Move(attacker, crate);
    ASSERT_TRUE(Finishing(attacker, ReactionExecutionState::Enter));
    EXPECT_FALSE(CharacterOf(attacker)->inFinishingMove);  // no character to finish: nothing marked or played
    // Enter played nothing, so the test starts the attacker's block itself and stores its handle
    // in the move, where Update looks to see whether the block has ended.
    const Morvek::Animation::PlaybackHandle playing = Anim(attacker)->PlayChoreBlock(NameCrc("pair"), NameCrc("Master"), true);
    std::memcpy(move->playback, &playing, sizeof playing);

    EXPECT_TRUE(Finishing(attacker, ReactionExecutionState::Update));  // whole, playing
    breakable->broken = true;
    EXPECT_TRUE(Finishing(attacker, ReactionExecutionState::Update));  // broken, still playing
    Animate(Anim(attacker), 1.2f);
    EXPECT_FALSE(Finishing(attacker, ReactionExecutionState::Update));

    // Its target destroyed mid-move, the move has nothing to wait for.
    Morvek::gpBreakableManager->DestroyComp(crate);
    Morvek::RenDestroy(crate);
    EXPECT_TRUE(Finishing(attacker, ReactionExecutionState::Update));
    EXPECT_FALSE(Finishing(attacker, ReactionExecutionState::Exit));
}

// Enter alone settles roles, facing and distance. With SyncDistance 1.5 the partner is brought
// from z = 4 to z = 1.5; with the parameter left out it keeps its place at 4.
TEST_F(ReactionPairedAnimationTest, TheMasterSetsUpTheRolesFacesItsPartnerAndPlacesItAtTheSyncDistance)
{
    const struct {
        const char* what;
        float distance;  // -1: the default
        float expectedZ;
    } cases[] = {
        {"at 1.5", 1.5f, 1.5f},
        {"where it stands", -1.0f, 4.0f},
    };
    // Raised by 10 before each use, so the pairs stand at x = 0 and x = 10 and do not get in each
    // other's way.
    float x = -10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID master = Character(("master" + std::string(c.what)).c_str(), Vec4(x += 10.0f, 0, 0))->owner;
        const RenID slave = Character(("slave" + std::string(c.what)).c_str(), Vec4(x, 0, 4))->owner;
        // Only the master is told of its partner; the slave's role has to come from the master's
        // Enter.
        CharacterOf(master)->syncTarget = slave;
        Morvek::ReactionDefData def;
        def.reaction = NameCrc("Synchronized");
        if (c.distance != -1.0f)
            def.params = {FloatParam("SyncDistance", c.distance)};
        mState.Reset(0.0f);
        ASSERT_TRUE(Sync(master, ReactionExecutionState::Enter, &def));
        EXPECT_EQ(CharacterOf(master)->syncRole, Morvek::CharacterComp::kSyncMaster);
        EXPECT_EQ(CharacterOf(slave)->syncRole, Morvek::CharacterComp::kSyncSlave);
        EXPECT_TRUE(Events(master)->TestState(Morvek::kIn_SyncMaster));
        EXPECT_FALSE(Events(slave)->TestState(Morvek::kIn_SyncMaster));
        // Row 3 of the matrix holds the position and row 2 the forward axis, so m[3][2] is the
        // slave's z and m[2][2] tells which way it faces along z.
        const Morvek::LocationComp* placed = Morvek::RenGetMatrix(slave);
        EXPECT_NEAR(placed->matrix.m[3][0], x, 1e-4f);
        EXPECT_NEAR(placed->matrix.m[3][2], c.expectedZ, 1e-4f);
        // Facing each other along z.
        EXPECT_NEAR(Morvek::RenGetMatrix(master)->matrix.m[2][2], 1.0f, 1e-3f);
        EXPECT_NEAR(placed->matrix.m[2][2], -1.0f, 1e-3f);
    }
}

// The rows show the order of preference: attributes win over SyncAnim and SlaveAnim even when all
// are given, and a slave without an animation of its own plays the master's.
TEST_F(ReactionPairedAnimationTest, TheChoresComeFromTheAttributesTheParametersOrTheMastersAndBothEndTogether)
{
    const struct {
        const char* what;
        bool attributes, slaveAnim;
        const char* masterBlock;
        const char* slaveBlock;
    } cases[] = {
        {"named by attributes", true, true, "Named", "Named"},
        {"from the parameters", false, true, "Master", "Slave"},
        {"the slave's falls back to the master's", false, false, "Master", "Master"},
    };
    float x = -10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RenID master = Character(("m" + std::string(c.what)).c_str(), Vec4(x += 10.0f, 0, 0))->owner;
        const RenID slave = Character(("s" + std::string(c.what)).c_str(), Vec4(x, 0, 2))->owner;
        CharacterOf(master)->syncTarget = slave;
        // Both characters carry the attributes in every row, so it is the parameters naming them,
        // and not their mere presence, that decide the choice.
        for (RenID ren : {master, slave}) {
            Morvek::RenAttribSetString(ren, kChoreAttr, "pair");
            Morvek::RenAttribSetString(ren, kBlockAttr, "Named");
        }
        Morvek::ReactionDefData def;
        def.reaction = NameCrc("Synchronized");
        def.params = {AnimParam("SyncAnim", "pair", "Master")};
        if (c.slaveAnim)
            def.params.push_back(AnimParam("SlaveAnim", "pair", "Slave"));
        // A separate parameter names the attribute for each side: one for the target's chore and
        // one for the slave's, and likewise for the blocks below.
        if (c.attributes)
            for (const char* name : {"AttribForChoreNameFromTarget", "AttribForChoreNameForSlave"})
                def.params.push_back(PartParam(name, kChoreAttr));
        if (c.attributes)
            for (const char* name : {"AttribForBlockNameFromTarget", "AttribForBlockNameForslave"})
                def.params.push_back(PartParam(name, kBlockAttr));
        mState.Reset(0.0f);
        ASSERT_TRUE(Sync(master, ReactionExecutionState::Enter, &def));
        // The slave has not yet signalled that it can follow, so the reaction stays alive without
        // playing anything.
        EXPECT_TRUE(Sync(master, ReactionExecutionState::Update, &def));
        EXPECT_EQ(mState.mInts[0], 1);  // waiting: the partner cannot follow yet
        CanSync(slave);
        EXPECT_TRUE(Sync(master, ReactionExecutionState::Update, &def));
        EXPECT_EQ(mState.mInts[0], 2);
        EXPECT_TRUE(Playing(master, c.masterBlock));
        EXPECT_TRUE(Playing(slave, c.slaveBlock));

        // Only the master's animation is moved on. Its end is enough to finish the pair, and the
        // signal goes to both sides.
        Animate(Anim(master), 1.2f);
        EXPECT_FALSE(Sync(master, ReactionExecutionState::Update, &def));
        EXPECT_TRUE(Events(master)->TestState(Morvek::kIn_SyncFinished));
        EXPECT_TRUE(Events(slave)->TestState(Morvek::kIn_SyncFinished));
        EXPECT_FALSE(Sync(master, ReactionExecutionState::Exit, &def));
        EXPECT_EQ(CharacterOf(master)->syncRole, Morvek::CharacterComp::kSyncNone);
        EXPECT_FALSE(Events(master)->TestState(Morvek::kIn_SyncMaster));

        // The slave's own reaction ends on its next update.
        Morvek::ReactionStateData slaveState;
        // The slave's reaction is one of its own, so it gets a fresh record; mState still holds
        // the master's steps.
        slaveState.Reset(0.0f);
        EXPECT_FALSE(Morvek::ReactionSynchronized(ReactionExecutionState::Update, slave, &slaveState, nullptr));
        EXPECT_EQ(CharacterOf(slave)->syncRole, Morvek::CharacterComp::kSyncNone);
    }
}

// No master exists here, so the only way out is the slave's own animation ending, and that counts
// only when the definition passed to that Update asks for it.
TEST_F(ReactionPairedAnimationTest, ASlaveFinishingOnItsAnimationsEndEndsWhenItsChoreManagerHasNoActiveBlock)
{
    const RenID slave = Character("slave", Vec4())->owner;
    // Set by hand, as there is no master whose Enter would assign the role.
    CharacterOf(slave)->syncRole = Morvek::CharacterComp::kSyncSlave;
    Morvek::ReactionDefData def;
    def.reaction = NameCrc("Synchronized");
    def.params = {BoolParam("FinishImmediatelyOnAnimEnd", true)};
    // Started before Enter for the same reason: a slave's chore is otherwise started by its
    // master.
    Anim(slave)->PlayChoreBlock(NameCrc("pair"), NameCrc("Slave"), true);
    Animate(Anim(slave), 0.1f);
    ASSERT_TRUE(Sync(slave, ReactionExecutionState::Enter, &def));
    EXPECT_TRUE(Sync(slave, ReactionExecutionState::Update, &def));
    EXPECT_TRUE(Sync(slave, ReactionExecutionState::Update, nullptr));  // without it the slave waits for the master
    Animate(Anim(slave), 1.2f);
    // Makes sure the block is really over, so that the two updates below differ in nothing but the
    // definition they are given.
    ASSERT_FALSE(Anim(slave)->choreManager->HasActiveBlock());
    EXPECT_TRUE(Sync(slave, ReactionExecutionState::Update, nullptr));
    // The same state ends now that the definition is passed again: the option is read at each
    // Update and not remembered from Enter.
    EXPECT_FALSE(Sync(slave, ReactionExecutionState::Update, &def));
    EXPECT_EQ(CharacterOf(slave)->syncRole, Morvek::CharacterComp::kSyncNone);
}

// Two ways to be left alone: never having had a partner, and losing it while the chores play.
// Neither may leave the master stuck in its reaction.
TEST_F(ReactionPairedAnimationTest, WithoutAPartnerTheMasterEndsAtItsFirstUpdateAndADestroyedPartnerIsNotWaitedFor)
{
    const RenID master = Character("alone", Vec4())->owner;
    Morvek::ReactionDefData def;
    def.reaction = NameCrc("Synchronized");
    def.params = {AnimParam("SyncAnim", "pair", "Master")};
    EXPECT_FALSE(Sync(master, ReactionExecutionState::Enter, &def));
    EXPECT_FALSE(Sync(master, ReactionExecutionState::Update, &def));  // not held in the reaction for ever

    const RenID slave = Character("doomed", Vec4(0, 0, 2))->owner;
    CharacterOf(master)->syncTarget = slave;
    mState.Reset(0.0f);
    ASSERT_TRUE(Sync(master, ReactionExecutionState::Enter, &def));
    // Given before the first Update, so that a single call gets past the wait and starts the
    // chores.
    CanSync(slave);
    ASSERT_TRUE(Sync(master, ReactionExecutionState::Update, &def));
    // The slave's components go before its entity. The master still holds the id of the destroyed
    // partner, so its next calls have to cope with a lookup that finds nothing.
    Morvek::gpEventManager->DestroyEventComp(slave);
    Morvek::gpCharacterManager->DestroyCharacterComp(slave);
    Morvek::RenDestroy(slave);
    Animate(Anim(master), 1.2f);
    // The master's own block has run out, and that ends the reaction although there is no partner
    // left to notify.
    EXPECT_FALSE(Sync(master, ReactionExecutionState::Update, &def));
    EXPECT_FALSE(Sync(master, ReactionExecutionState::Exit, &def));
}

} // namespace
} // namespace ReactionChoreTests
