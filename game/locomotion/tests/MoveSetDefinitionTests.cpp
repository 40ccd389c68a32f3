// Move-set files become the runtime graph: every field of a macro state,
// signal names through their symbol maps, includes added once each.

#include "game/locomotion/tests/MoveSetTestSupport.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

using namespace MoveSetTest;
using Morvek::MoveSetStateMachine;
using Node = MoveSetStateMachine::MacroStateNode;
using MoveSetWrite::MacroState;

namespace {

class MoveSetDefinitionTest : public Fixture {
protected:
    // Adds the named file's move set and returns the list's own object, or null if none was built.
    // The pointer belongs to the list and is good only until the list is cleared.
    const MoveSetStateMachine::MoveSet* Build(const std::string& name)
    {
        AssetCatalogItem* item = AssetCatalog::FindItem(Key(MoveSetWrite::Path(name)), uint32_t(ASSET_TYPE_MOVESET));
        auto& list = MoveSetStateMachine::MoveSetManager::Instance();
        list.AddMoveSet(item);
        return list.FindMoveSet(item);
    }
    // Returns the ids in stored order, so that callers can check the sorting as well as the
    // content.
    static std::vector<uint32_t> Ids(const MoveSetStateMachine::MoveSet& m)
    {
        std::vector<uint32_t> ids;
        for (const Node& n : m.nodes)
            ids.push_back(n.id);
        return ids;
    }
};

TEST_F(MoveSetDefinitionTest, SignalConstantsMatchTheirSymbolMaps)
{
    // The code uses fixed numbers while files use names, so a shifted symbol map would silently
    // test the wrong signal. The names match the constants without their k, except
    // kWindow_GlaiveRequired, whose map name begins with In_.
    const std::pair<int, const char*> in[] = {
        {Morvek::kIn_Supported, "In_Supported"},
        {Morvek::kIn_JumpPressed, "In_JumpPressed"},
        {Morvek::kIn_RangedTargetOnRight, "In_RangedTargetOnRight"},
        {Morvek::kIn_AbilityFailed, "In_AbilityFailed"},
        {Morvek::kIn_DamageType_Set, "In_DamageType_Set"},
        {Morvek::kIn_DamageType_Poison_Gas, "In_DamageType_Poison_Gas"},
        {Morvek::kIn_BlockType_Launcher, "In_BlockType_Launcher"},
        {Morvek::kIn_VurorApplied, "In_VurorApplied"},
        {Morvek::kInOverlay_DamageType_Grapple_Lightning, "InOverlay_DamageType_Grapple_Lightning"},
        {Morvek::kInOverlay_HitReact_MainMovesetChangedState, "InOverlay_HitReact_MainMovesetChangedState"},
        {Morvek::kWindow_GlaiveRequired, "In_GlaiveRequired"},
        {Morvek::kWindow_NoHitReactToMediumDamage, "Window_NoHitReactToMediumDamage"},
        {Morvek::kWindow_NoHitReactToHeavyDamage, "Window_NoHitReactToHeavyDamage"},
    };
    for (const auto& [value, name] : in)
        EXPECT_EQ(InSignal(name), value) << name;
    // The last name in each map must sit at count - 1, which ties the signal counts to the length
    // of the maps.
    EXPECT_EQ(InSignal("In_AttckerGrappling"), Morvek::kMoveSetInSignalCount - 1);
    EXPECT_EQ(OutSignal("Out_HitReactOverlay_InAirUninteruptable"), Morvek::kOut_HitReactOverlay_InAirUninteruptable);
    EXPECT_EQ(OutSignal("Out_Gravity"), Morvek::kOut_Gravity);
    EXPECT_EQ(OutSignal("Out_IgnoreGrapplerIdentityChecks"), Morvek::kMoveSetOutSignalCount - 1);
}

TEST_F(MoveSetDefinitionTest, AMacroStateCarriesEveryFieldOfItsDefinition)
{
    // Each field gets a value of its own, so one that is dropped or copied to the wrong place
    // shows up in the checks below.
    MacroState s{"Attack"};
    s.flyingHitReactionExits = "AirHit";
    s.hitReactionExits = "GroundHit";
    // The empty name in the middle must be skipped, not hashed into an exit state: three names go
    // in and two ids come out.
    s.borrowedExits = {"Base", "", "Other"};
    s.exits = {{"Idle", {{"In_JumpPressed", true}, {"In_Supported", false}}, true}, {"Fall", {}}};
    s.chores = {{"swing", "start", true}};
    s.reactions = {{"Knockdown", {{"speed", 2.5f}}, {{"count", 3}}, {{"loop", true}}, {{"bone", "Head"}},
                    {{"clip", "fall", "b1"}}}};
    // The third value asks for a clear on exit. Out_Airborne has it and Out_Gravity does not, so
    // only the first adds to the on-exit list.
    s.onEnter = {{"Out_Airborne", true, true}, {"Out_Gravity", false, false}};
    s.onExit = {{"Out_Moving", true, false}};
    s.sameFrameChange = true;
    s.locomotionDisabled = true;
    // An entry reads as file name, then start state, list of states and, where given, the included
    // files.
    Open({{"full", {"Attack", {s}}}});
    const MoveSetStateMachine::MoveSet* m = Build("full");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->nodes.size(), 1u);
    const Node& n = m->nodes[0];
    EXPECT_EQ(m->startStateId, Crc("Attack"));
    EXPECT_EQ(n.id, Crc("Attack"));
    // The two hit-reaction names become one list with the flying one first, whatever order they
    // were assigned in.
    EXPECT_EQ(n.hitReactionExitStates, (std::vector<uint32_t>{Crc("AirHit"), Crc("GroundHit")}));
    EXPECT_EQ(n.borrowedExitStates, (std::vector<uint32_t>{Crc("Base"), Crc("Other")}));
    ASSERT_EQ(n.exits.size(), 2u);
    EXPECT_EQ(n.exits[0].target, Crc("Idle"));
    EXPECT_TRUE(n.exits[0].waitMicroStateFinished);
    ASSERT_EQ(n.exits[0].conditions.size(), 2u);
    // The plain numbers are the map values of In_JumpPressed (17) and In_Supported (9). Conditions
    // keep the order of the file.
    EXPECT_EQ(n.exits[0].conditions[0].signal, 17);
    EXPECT_TRUE(n.exits[0].conditions[0].whenTrue);
    EXPECT_EQ(n.exits[0].conditions[1].signal, 9);
    EXPECT_FALSE(n.exits[0].conditions[1].whenTrue);
    EXPECT_TRUE(n.exits[1].conditions.empty());
    ASSERT_EQ(n.chores.size(), 1u);
    EXPECT_EQ(n.chores[0].chore, Crc("swing"));
    EXPECT_EQ(n.chores[0].block, Crc("start"));
    EXPECT_TRUE(n.chores[0].overlay);
    // The clear-on-exit on-enter set adds a clear after the state's own on-exit sets.
    ASSERT_EQ(n.onEnterSignalSets.size(), 2u);
    // One written on-exit set plus one clear from Out_Airborne makes two.
    ASSERT_EQ(n.onExitSignalSets.size(), 2u);
    EXPECT_EQ(n.onExitSignalSets[0].signal, OutSignal("Out_Moving"));
    EXPECT_TRUE(n.onExitSignalSets[0].set);
    EXPECT_EQ(n.onExitSignalSets[1].signal, Morvek::kOut_Airborne);
    EXPECT_FALSE(n.onExitSignalSets[1].set);
    ASSERT_EQ(n.reactions.size(), 1u);
    const Morvek::ReactionDefData& r = n.reactions[0];
    EXPECT_EQ(r.reaction, Crc("Knockdown"));
    using P = Morvek::ReactionDefData::Param;
    // The five typed lists of the reaction, with one entry each, are joined into a single list in
    // the order float, int, bool, part, anim.
    ASSERT_EQ(r.params.size(), 5u);
    const P::Kind order[] = {P::kFloat, P::kInt, P::kBool, P::kPart, P::kAnim};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(r.params[i].kind, order[i]) << i;
    EXPECT_FLOAT_EQ(r.params[0].f, 2.5f);
    EXPECT_EQ(r.params[1].i, 3);
    EXPECT_TRUE(r.params[2].b);
    EXPECT_EQ(r.params[3].part, Crc("Head"));
    // The lookup takes the kind along with the name. An animation parameter carries two ids, the
    // clip's and the block's.
    const P* anim = r.FindParam(Crc("clip"), P::kAnim);
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->anim, Crc("fall"));
    EXPECT_EQ(anim->block, Crc("b1"));
    EXPECT_TRUE(n.sameFrameChange);
    EXPECT_TRUE(n.locomotionDisabled);
}

TEST_F(MoveSetDefinitionTest, NodesAreSortedAndFoundByIdAndAMoveSetIsBuiltOnce)
{
    Open({{"many", {"S0", {{"S0"}, {"S1"}, {"S2"}, {"S3"}, {"S4"}, {"S5"}}}}});
    const MoveSetStateMachine::MoveSet* m = Build("many");
    ASSERT_TRUE(m);
    const std::vector<uint32_t> ids = Ids(*m);
    // The order is by hashed id, so it need not follow the order of the states in the file.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // Adding the same asset again must give back the same object, because characters already bound
    // to it keep using it.
    EXPECT_EQ(Build("many"), m);
    EXPECT_EQ(MoveSetStateMachine::MoveSetManager::Instance().Count(), 1u);
    Morvek::MoveSetComp* comp = Character(1, "many");
    ASSERT_TRUE(comp);
    // Looking up all six covers the first and last node in sorted order too, where a faulty search
    // is most likely to slip.
    for (int i = 0; i < 6; ++i) {
        const Node* n = comp->Layer(0).FindMacroStateNode(Crc("S" + std::to_string(i)));
        ASSERT_TRUE(n) << i;
        EXPECT_EQ(n->id, Crc("S" + std::to_string(i)));
    }
    // An id that no node has gives null, not the nearest node.
    EXPECT_EQ(comp->Layer(0).FindMacroStateNode(Crc("S6")), nullptr);
}

TEST_F(MoveSetDefinitionTest, IncludedMoveSetsAddTheirStatesOnceEachEvenInACycle)
{
    // a includes b and itself; b includes a and c; c includes b.
    Open({{"a", {"A", {{"A"}}, {MoveSetWrite::Path("b"), MoveSetWrite::Path("a")}}},
          {"b", {"B", {{"B"}}, {MoveSetWrite::Path("a"), MoveSetWrite::Path("c")}}},
          {"c", {"C", {{"C1"}, {"C2"}}, {MoveSetWrite::Path("b")}}},
          {"self", {"S", {{"S"}}, {MoveSetWrite::Path("self")}}}});
    const MoveSetStateMachine::MoveSet* a = Build("a");
    ASSERT_TRUE(a);
    // Starting from a, the walk adds A, then B from b, then C1 and C2 from c. The includes that
    // lead back to a and b add nothing, so four ids remain.
    std::vector<uint32_t> expected = {Crc("A"), Crc("B"), Crc("C1"), Crc("C2")};
    // Nodes are stored by id, so the expected list has to be sorted the same way before the two
    // are compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Ids(*a), expected);
    const MoveSetStateMachine::MoveSet* self = Build("self");
    ASSERT_TRUE(self);
    // A file that includes itself is the shortest cycle, and it still yields its single state
    // once.
    EXPECT_EQ(Ids(*self), std::vector<uint32_t>{Crc("S")});
}

TEST_F(MoveSetDefinitionTest, AMissingAssetLeavesTheLayerInactive)
{
    // Layer 1 asks for "ghost", which is not in the pack. Layer 2 asks for a file that exists but
    // whose start state, "Nowhere", is not among its states.
    Open({{"real", {"Idle", {{"Idle"}}}}, {"nostart", {"Nowhere", {{"Idle"}}}}});
    Morvek::MoveSetComp* comp = Character(1, "real", "ghost", "nostart");
    ASSERT_TRUE(comp);
    EXPECT_TRUE(comp->Layer(0).IsActive());
    EXPECT_FALSE(comp->Layer(1).IsActive());
    EXPECT_FALSE(comp->Layer(2).IsActive());
    EXPECT_EQ(comp->GetCurrentStateId(0), Crc("Idle"));
    // An inactive layer reports state id 0, so callers can ask without checking IsActive first.
    EXPECT_EQ(comp->GetCurrentStateId(1), 0u);
    comp->Think(0.1f);   // inactive layers are skipped
    EXPECT_EQ(comp->GetCurrentStateId(2), 0u);
}

TEST_F(MoveSetDefinitionTest, AMoveSetLoadedFromThePackIsBuiltWithTheNextOneAddedUnlessItNamesNoStartState)
{
    Open({{"loaded", {"Idle", {{"Idle"}}}}, {"blank", {"", {{"Idle"}}}}, {"bound", {"Idle", {{"Idle"}}}}});
    auto& list = MoveSetStateMachine::MoveSetManager::Instance();
    AssetCatalogItem* loaded = AssetCatalog::FindItem(Key(MoveSetWrite::Path("loaded")), uint32_t(ASSET_TYPE_MOVESET));
    AssetCatalogItem* blank = AssetCatalog::FindItem(Key(MoveSetWrite::Path("blank")), uint32_t(ASSET_TYPE_MOVESET));
    ASSERT_TRUE(loaded && blank);
    for (AssetCatalogItem* item : {loaded, blank}) {
        // The global MoveSet is the definition as loaded from the file, not the runtime
        // MoveSetStateMachine::MoveSet that is built from it.
        const ::MoveSet* def = nullptr;
        // Locking the definition makes it load. The lock ends with each pass of the loop, so the
        // test holds none when the building happens later.
        AutoLockDefAsset lock(item->mNameCrc, int(ASSET_TYPE_MOVESET), &def, kAutoLockNone);
        ASSERT_NE(def, nullptr);
    }
    EXPECT_EQ(list.Count(), 0u);   // nothing is built while a file loads
    // Binding "bound" adds a move set, and that also builds the ones loaded earlier and still
    // waiting.
    Morvek::MoveSetComp* comp = Character(1, "bound");
    ASSERT_TRUE(comp);
    const MoveSetStateMachine::MoveSet* m = list.FindMoveSet(loaded);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->startStateId, Crc("Idle"));
    // The empty start name keeps "blank" out of the list, so the count of 2 is made up of "loaded"
    // and "bound".
    EXPECT_EQ(list.FindMoveSet(blank), nullptr);
    EXPECT_EQ(list.Count(), 2u);
    Character(2, "loaded");   // binding finds the one built
    EXPECT_EQ(list.Count(), 2u);
    // Clearing frees the list for good, so m must not be used after this.
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

} // namespace
