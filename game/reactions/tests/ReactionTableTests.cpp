// The reaction types by name, the parameter lookups through a definition,
// the descriptions' defaults and providers, the out signals a reaction clears
// and the one behaviour start a frame all reactions share.
#include "game/reactions/ReactionTable.h"

#include "game/locomotion/MicroState.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/entity/RenHooks.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using namespace Morvek;
using Param = ReactionDefData::Param;

// An unknown name gives index 0 and so Death's list, which means a misspelt reaction here does not
// fail by itself.
const ReactionParamDesc* Params(const char* reaction)
{
    return GetReactionTypeTable()[FindReactionType(NameCrc(reaction))].mParamDescs;
}

// Names match whatever their case. Index 0 is both Death and the answer for an unknown name, so
// the index alone cannot tell the two apart.
TEST(ReactionTable, TypesAreFoundByNameCrcAndAnUnknownOneRunsDeath)
{
    const struct {
        const char* name;
        int index;
    } cases[] = {
        {"Death", 0}, {"GetUp", 1}, {"GorvathAirborne", 3}, {"GORVATHAIRBORNE", 3}, {"Knockdown", 8},
        {"NoAgentsLeft", 9}, {"ApplyVuror", 11}, {"VurorLock", 19}, {"Synchronized", 21}, {"NoSuchReaction", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindReactionType(NameCrc(c.name)), c.index) << c.name;
    // A zero CRC also falls back to 0 and does not match the end record, whose own CRC is zero.
    EXPECT_EQ(FindReactionType(0), 0);
    const ReactionTypeEntry* table = GetReactionTypeTable();
    EXPECT_EQ(table[kReactionTypeCount].mNameCrc, 0u);  // the end record
    // Pointers are compared, not contents: the two types use the very same lists.
    EXPECT_EQ(table[3].mParamDescs, table[2].mParamDescs);  // GorvathAirborne shares Airborne's lists
    EXPECT_EQ(table[3].mOutSignals, table[2].mOutSignals);
}

// The description list and the definition are separate arguments: the same Airborne definition is
// read below with GetUp's list and with none, and its entries win each time.
TEST(ReactionTable, ADefinitionsFirstParameterOfTheNameAnswersWhateverItsKind)
{
    ReactionDefData def;
    def.reaction = NameCrc("Airborne");
    Param landing;
    // All bits of 0.0f are zero, so the same entry reads as 0 for a float and as false for a bool.
    landing.kind = Param::kFloat, landing.name = NameCrc("TryToLandOnFeet"), landing.f = 0.0f;
    Param later;  // a second entry of the name is never read
    later.kind = Param::kBool, later.name = NameCrc("TryToLandOnFeet"), later.b = true;
    Param up;
    up.kind = Param::kAnim, up.name = NameCrc("Upright"), up.anim = 11, up.block = 22;
    Param dir;
    dir.kind = Param::kVector, dir.name = NameCrc("Vazid Direction"), dir.v[0] = 1, dir.v[1] = 2, dir.v[2] = 3;
    def.params = {landing, later, up, dir};

    // Starts at the opposite of the expected answer, so the check proves that the output was
    // written.
    bool land = true;
    EXPECT_TRUE(ReactionParamGetBool(1, NameCrc("TryToLandOnFeet"), Params("Airborne"), &def, land));
    EXPECT_FALSE(land);  // the float's first word, 0
    float asFloat = -1.0f;
    EXPECT_TRUE(ReactionParamGetFloat(1, NameCrc("TryToLandOnFeet"), Params("Airborne"), &def, asFloat));
    EXPECT_EQ(asFloat, 0.0f);
    uint32_t chore = 0, block = 0;
    EXPECT_TRUE(ReactionParamGetAnim(1, NameCrc("Upright"), Params("GetUp"), &def, chore, block));
    EXPECT_EQ(chore, 11u);
    EXPECT_EQ(block, 22u);
    chore = 0;
    EXPECT_TRUE(ReactionParamGetAnimChore(1, NameCrc("Upright"), Params("GetUp"), &def, chore));
    EXPECT_EQ(chore, 11u);
    float v[3] = {};
    // With an entry in the definition no description list is needed.
    EXPECT_TRUE(ReactionParamGetVec(1, NameCrc("Vazid Direction"), nullptr, &def, v));
    EXPECT_EQ(v[2], 3.0f);
    // Without the definition's entry, the description's default.
    land = false;
    EXPECT_TRUE(ReactionParamGetBool(1, NameCrc("TryToLandOnFeet"), Params("Airborne"), nullptr, land));
    EXPECT_TRUE(land);
    float blend = 0.0f;
    // The definition is given but has no entry of this name, so GetUp's default of 0.75 answers.
    EXPECT_TRUE(ReactionParamGetFloat(1, NameCrc("Blend Out Percent"), Params("GetUp"), &def, blend));
    EXPECT_FLOAT_EQ(blend, 0.75f);
    float stiffness = 0.0f;
    EXPECT_TRUE(ReactionParamGetFloat(1, NameCrc("StartStiffness"), Params("Knockdown"), nullptr, stiffness));
    EXPECT_FLOAT_EQ(stiffness, 0.4f);
    // A name neither knows leaves the output alone; so does a null list.
    float untouched = 7.0f;
    EXPECT_FALSE(ReactionParamGetFloat(1, NameCrc("Nothing"), Params("GetUp"), &def, untouched));
    EXPECT_FALSE(ReactionParamGetFloat(1, NameCrc("StartStiffness"), nullptr, nullptr, untouched));
    EXPECT_EQ(untouched, 7.0f);
}

TEST(ReactionTable, ProvidersStandInForDefaultsOnceTheirCellsAreFilled)
{
    // One table of cells for the whole program; a cell left filled would change the defaults other
    // tests expect, so both are emptied at the end.
    ReactionParamProvider* cells = ReactionProviderCells();
    float force = -1.0f;
    // An empty cell: the stored default (0).
    EXPECT_TRUE(ReactionParamGetFloat(5, NameCrc("Vazid"), Params("Death"), nullptr, force));
    EXPECT_EQ(force, 0.0f);
    // Static, so that the provider below can write it without capturing anything.
    static RenID asked = 0;
    cells[kProvideHitForce] = [](RenID owner, ReactionParamValue& out) {
        asked = owner;
        // A float parameter is taken from the first component of the vector; an integer one from
        // the word.
        out.vec[0] = 250.0f;
    };
    cells[kProvideHitBone] = [](RenID, ReactionParamValue& out) { out.word = int32_t(NameCrc("Spine[2]")); };
    EXPECT_TRUE(ReactionParamGetFloat(5, NameCrc("Vazid"), Params("Death"), nullptr, force));
    EXPECT_EQ(force, 250.0f);
    EXPECT_EQ(asked, 5u);
    int32_t bone = 0;
    EXPECT_TRUE(ReactionParamGetInt(5, NameCrc("BodyPart"), Params("Knockdown"), nullptr, bone));
    EXPECT_EQ(uint32_t(bone), NameCrc("Spine[2]"));
    // An Airborne has no "Vazid".
    force = -1.0f;
    // The cell is filled, but a provider is reached only through a description that names the
    // parameter, and Airborne's has none.
    EXPECT_FALSE(ReactionParamGetFloat(5, NameCrc("Vazid"), Params("Airborne"), nullptr, force));
    EXPECT_EQ(force, -1.0f);
    cells[kProvideHitForce] = nullptr;
    cells[kProvideHitBone] = nullptr;
}

TEST(ReactionTable, OutSignalsClearTheirBitsAndNothingElse)
{
    MoveSetStateMachine moveSet;
    // Every bit starts set, so a bit cleared by mistake shows up in the loop below.
    std::memset(moveSet.outSignals, 0xFF, sizeof moveSet.outSignals);
    const ReactionTypeEntry& getUp = GetReactionTypeTable()[FindReactionType(NameCrc("GetUp"))];
    ApplyReactionOutSignals(getUp.mOutSignals, &moveSet);
    // 135 / 32 is word 4, with remainders 7 and 8 for signals 135 and 136, so that word must read
    // 0xFFFFFE7F.
    EXPECT_EQ(moveSet.outSignals[135 / 32], ~((1u << (135 % 32)) | (1u << (136 % 32))));
    for (int w = 0; w < kMoveSetOutSignalWords; ++w) {
        if (w != 135 / 32) {
            EXPECT_EQ(moveSet.outSignals[w], 0xFFFFFFFFu) << w;
        }
    }
    // The list is passed without a length, so the zero entry ends it.
    const ReactionOutSignal set[] = {{kOut_ReactionGetUp_Failed, true}, {999, true}, {0, false}};
    ApplyReactionOutSignals(set, &moveSet);  // a signal past the bits is passed over
    EXPECT_NE(moveSet.outSignals[136 / 32] & (1u << (136 % 32)), 0u);
    // A null state machine is accepted, and the list is simply not applied.
    ApplyReactionOutSignals(set, nullptr);
}

// The first question in a new frame answers from the old count and only then resets it. Started
// once in frame 100, the first question in 101 sees that start and says no; the second sees zero
// and says yes.
TEST(ReactionTable, OneBehaviourStartAFrameAndTheFrameAfterAStartAnswersNoFirst)
{
    gEngineFrameCount = 100;
    // Other tests may leave any stamp and count behind, so the questions before the asserted one
    // bring both to a known state.
    ReactionCanStartBehavior();  // settles the stamp on this frame
    ReactionCanStartBehavior();
    ASSERT_TRUE(ReactionCanStartBehavior());
    ReactionCountBehaviorStart();
    EXPECT_FALSE(ReactionCanStartBehavior());  // a second reaction this frame waits
    EXPECT_FALSE(ReactionCanStartBehavior());
    gEngineFrameCount = 101;
    EXPECT_FALSE(ReactionCanStartBehavior());  // the count read before the reset
    EXPECT_TRUE(ReactionCanStartBehavior());
    ReactionCountBehaviorStart();
    // Frame 102 is skipped: the old count holds until somebody asks, however many frames have gone
    // by.
    gEngineFrameCount = 103;
    EXPECT_FALSE(ReactionCanStartBehavior());
    EXPECT_TRUE(ReactionCanStartBehavior());
}

TEST(ReactionTable, AResetRecordStartsEveryTimerAtTheGameTimeAndKeepsTheVectorsW)
{
    // One field of each kind is dirtied, so Reset has to clear every one of them itself.
    ReactionStateData state;
    state.mChoreHandle[1] = 9;
    state.mFlagA = true;
    state.mWord = 4;
    state.mFloats[7] = 1.0f;
    state.mInts[2] = 3;
    state.mBools[0] = true;
    state.mVectors[5] = VintraMath::Vec4(1, 2, 3, 4);
    state.mElapsed = 2.0f;
    state.Reset(12.5f);
    EXPECT_EQ(state.mChoreHandle[1], 0u);
    EXPECT_FALSE(state.mFlagA);
    EXPECT_EQ(state.mWord, 0);
    EXPECT_EQ(state.mFloats[7], 0.0f);
    EXPECT_EQ(state.mInts[2], 0);
    EXPECT_FALSE(state.mBools[0]);
    EXPECT_EQ(state.mVectors[5].x, 0.0f);
    EXPECT_EQ(state.mVectors[5].w, 4.0f);
    EXPECT_EQ(state.mElapsed, 0.0f);
    for (const auto& t : state.mTimers) {
        EXPECT_EQ(t.start, 12.5f);
        EXPECT_EQ(t.now, 12.5f);
        // The start and the current time come from the argument, but the length goes to -1 and not
        // to 0.
        EXPECT_EQ(t.length, -1.0f);
    }
}


// What the reaction micro state hands the type's function, phase by phase.
struct Phases {
    std::vector<std::pair<ReactionExecutionState, ReactionStateData*>> calls;
    // -1 means that no Enter has been seen; a real elapsed time is never negative here.
    float elapsedAtEnter = -1.0f;
    bool answer = true;
};
// A global, because a reaction function is given no pointer to the test that installed it.
Phases gPhases;

// Records the phase and the address of the scratch record. The 5 written on Enter shows later
// whether the record lasted through the whole run.
bool RecordPhase(ReactionExecutionState phase, RenID, ReactionStateData* state, const ReactionDefData*)
{
    gPhases.calls.emplace_back(phase, state);
    if (phase == ReactionExecutionState::Enter) {
        gPhases.elapsedAtEnter = state->mElapsed;
        state->mInts[2] = 5;  // the run's own scratch
    }
    return gPhases.answer;
}

TEST(ReactionMicroState, RunsItsTypeThroughEnterUpdateAndExitOverAFreshScratchRecord)
{
    // The table as this test needs it: only its own type has a function
    // (other tests of the program install the game's); put back at the end.
    ReactionFunction saved[kReactionTypeCount] = {};
    for (int i = 0; i < kReactionTypeCount; ++i) {
        saved[i] = GetReactionTypeTable()[i].mFunction;
        SetReactionFunction(i, nullptr);
    }
    ReactionDefData def;
    def.reaction = NameCrc("GorvathAirborne");
    SetReactionFunction(3, RecordPhase);
    gPhases = {};
    MicroStateReaction micro(7, def);
    EXPECT_EQ(micro.reactionIndex, 3);
    EXPECT_EQ(micro.reactionCrc, NameCrc("GorvathAirborne"));
    EXPECT_EQ(micro.kind, MicroState::kReaction);
    // Finished until it is entered, so a state that never starts holds nothing up.
    EXPECT_TRUE(micro.finished);

    gEngineFrameTime = 0.25f;
    micro.OnEnterState();
    EXPECT_FALSE(micro.finished);
    micro.OnUpdateState();
    EXPECT_FALSE(micro.finished);
    // One update adds one frame time: 0 + 0.25.
    EXPECT_EQ(micro.state.mElapsed, 0.25f);
    gPhases.answer = false;
    micro.OnUpdateState();
    EXPECT_TRUE(micro.finished);  // an update answering false ends it
    micro.OnExitState();          // and the exit still follows
    // Enter, two updates and Exit. The update that answered false is counted, and finishing did
    // not add an Exit of its own.
    ASSERT_EQ(gPhases.calls.size(), 4u);
    EXPECT_EQ(gPhases.calls[0].first, ReactionExecutionState::Enter);
    EXPECT_EQ(gPhases.calls[3].first, ReactionExecutionState::Exit);
    for (const auto& call : gPhases.calls)
        EXPECT_EQ(call.second, &micro.state);  // one scratch record throughout
    // Read after the exit, so leaving the state does not wipe the record.
    EXPECT_EQ(micro.state.mInts[2], 5);

    // Entered again, it starts from the reset record.
    gPhases.answer = true;
    micro.OnEnterState();
    // The first run left time on the record, so a 0 seen inside Enter means the reset comes before
    // the function is called.
    EXPECT_EQ(gPhases.elapsedAtEnter, 0.0f);
    EXPECT_FALSE(micro.finished);
    SetReactionFunction(3, nullptr);

    // An unknown name runs Death; a type whose function is not there yet keeps running.
    def.reaction = NameCrc("NoSuchReaction");
    MicroStateReaction unknown(7, def);
    EXPECT_EQ(unknown.reactionIndex, 0);
    EXPECT_EQ(unknown.reactionCrc, NameCrc("Death"));
    unknown.OnEnterState();
    unknown.OnUpdateState();
    // With no function to answer false, nothing ends the state.
    EXPECT_FALSE(unknown.finished);
    unknown.OnExitState();
    // The frame time and the function table are global, so both are put back for the tests that
    // follow.
    gEngineFrameTime = 0.0f;
    for (int i = 0; i < kReactionTypeCount; ++i)
        SetReactionFunction(i, saved[i]);
}


// The game's providers read the character's last hit.
TEST(ReactionProviders, TheLastHitGivesTheForceDirectionBoneAndComboOfADeath)
{
    // This test has no fixture, so it builds the hooks, the Ren table and the game manager itself
    // and takes them down at the end.
    ResetRenHooks();
    RenInitTable(false);
    gpGameManager = new GameManager;
    const RenID ren = RenCreate("struck", 0)->renID;
    GameComp* comp = gpGameManager->GetOrCreateGameComp(ren);
    ASSERT_NE(comp, nullptr);
    // The Death parameter "Vazid" is read from this first extra float of the last hit.
    comp->lastDamage.extraFloat[0] = 250.0f;
    comp->lastDamage.SetHitInfoFromDirection(VintraMath::Vec4(0, 1, 0, 1), VintraMath::Vec4(0, 0, -1, 0), ren);
    // This bit is what makes "Is Combo Attack" answer true below.
    comp->lastDamage.typeWord |= kDamageFromAbility;
    InstallReactionProviders();

    const ReactionParamDesc* death = Params("Death");
    float force = 0.0f, direction[3] = {};
    int32_t bone = 0;
    bool combo = false;
    EXPECT_TRUE(ReactionParamGetFloat(ren, NameCrc("Vazid"), death, nullptr, force));
    EXPECT_EQ(force, 250.0f);
    EXPECT_TRUE(ReactionParamGetVec(ren, NameCrc("Vazid Direction"), death, nullptr, direction));
    EXPECT_EQ(direction[2], -1.0f);
    EXPECT_TRUE(ReactionParamGetInt(ren, NameCrc("BodyPart"), death, nullptr, bone));
    EXPECT_EQ(uint32_t(bone), NameCrc("Root"));  // no physical part was struck
    EXPECT_TRUE(ReactionParamGetBool(ren, NameCrc("Is Combo Attack"), death, nullptr, combo));
    EXPECT_TRUE(combo);
    // A character without a game component: no force, straight up, no combo.
    EXPECT_TRUE(ReactionParamGetFloat(ren + 1, NameCrc("Vazid"), death, nullptr, force));
    EXPECT_EQ(force, 0.0f);
    EXPECT_TRUE(ReactionParamGetVec(ren + 1, NameCrc("Vazid Direction"), death, nullptr, direction));
    EXPECT_EQ(direction[1], 1.0f);

    // The cells outlive the test, and the provider test above expects an empty one to give the
    // stored default.
    for (int c = 0; c < 4; ++c)
        ReactionProviderCells()[c] = nullptr;
    delete gpGameManager;
    gpGameManager = nullptr;
    RenDisposeTable();
    ResetRenHooks();
}

} // namespace
