/*
 * Runs chore set and group documents through their parsers and checks the records that come out. A
 * test builds elements or raw text, parses it into a definition, and then looks at chores, blocks,
 * events and connections through the typed structs and objects behind it. The tests about loading
 * go on to publish the record in the asset catalog and load it by name, since names are resolved
 * and clips locked only in the loaded copy. Times follow from 30 frames per second and clips of
 * one and two seconds. Parsing is expected to drop an incomplete record and keep what surrounds
 * it; a null definition is for text that is not well formed.
 */
#include "animation/core/tests/ChoreSetReaderTestSupport.h"

#include "animation/core/BlockConnection.h"
#include "animation/core/BlockSelecter.h"
#include "animation/core/Constraint.h"
#include "animation/core/ParamMaps.h"
#include "animation/core/ParamSetter.h"
#include "animation/core/TimewarpCurve.h"
#include "tests/support/Mutator.h"

#include <cfloat>
#include <climits>
#include <fstream>
#include <iterator>

namespace ChoreSetTest {
namespace {

using W::Attributes;
using W::Element;

class ChoreSetReaderTest : public ChoreSetReaderFixture {};

// Gives a default table both for a null block and for a block without a curve, so callers can pass
// an unchecked lookup and test IsValid() alone.
TimewarpTable CurveOf(Block const* block)
{
    const TimewarpCurve* curve = block ? GetBlockCurve(*block) : nullptr;
    return curve ? curve->GetTable() : TimewarpTable();
}

// --- a whole file ----------------------------------------------------------------------

TEST_F(ChoreSetReaderTest, AWrittenFileReadsIntoChoresBlocksAndAConnectionThatASetLoadsAndBinds)
{
    // The document uses a clip of one second and one of two. The two lengths keep the expected
    // values apart: the same frame gives a different fraction in each clip.
    Def::Definition* file = Read(W::FullChoreSet("clip_1s", "clip_2s"));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ChoreCount(file), 2);
    Block* walk = FileBlock(file, "Locomotion", "walk");
    Block* run = FileBlock(file, "Locomotion", "run");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(run, nullptr);
    ASSERT_NE(FileBlock(file, "Idle", "stand"), nullptr);

    DefRAnimBlock const* w = walk->Def();
    // -1 is the loop count of a block that loops without end.
    EXPECT_EQ(w->mLoopCount, -1);
    EXPECT_EQ(w->mDefaultTransitionType, 1);
    EXPECT_TRUE(walk->HasDescriptor(NameCrc("calm")));
    EXPECT_TRUE(walk->HasDescriptor(NameCrc("slow")));
    EXPECT_EQ(w->mOverlayClass, int32_t(NameCrc("upper")));
    ASSERT_EQ(walk->GetAnimCount(), 2);
    EXPECT_FLOAT_EQ(w->mAnimInfos[0].mTranslationScale, 0.5f);
    EXPECT_FLOAT_EQ(w->mAnimInfos[1].mLengthOverride, 2.0f);
    EXPECT_EQ(w->mParamType, int32_t(mPrototype.GetTypeId()));

    // The default curve runs both clips from start to end.
    const TimewarpTable curve = CurveOf(walk);
    // Rows are control points and columns are clips, with times in seconds. The two rows are (0,
    // 0) and (1, 2), so the last row holds the two clip lengths.
    ASSERT_TRUE(curve.IsValid());
    EXPECT_EQ(curve.count, 2);
    EXPECT_FLOAT_EQ(curve.At(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(curve.At(1, 1), 2.0f);

    // Fades: frame 6 of the 1 s clip, and 15 frames before the end of the 2 s one.
    ASSERT_NE(walk->GetFadeInEvent(), nullptr);
    // Frame 6 is 6 / 30 = 0.2 s, which is also 0.2 of a clip that lasts one second.
    EXPECT_NEAR(walk->GetFadeInEvent()->Block()->mEventU, 0.2f, 1e-5f);
    EXPECT_TRUE(walk->GetFadeInEvent()->FadeInBlock()->mIsFixedDuration);
    EXPECT_NEAR(walk->GetFadeInEvent()->FadeInBlock()->mFixedDuration, 0.2f, 1e-6f);
    ASSERT_NE(walk->GetFadeOutEvent(), nullptr);
    // 15 frames are 0.5 s, so the fade starts at 1.5 s of 2 s, which is 0.75.
    EXPECT_NEAR(walk->GetFadeOutEvent()->Block()->mEventU, 0.75f, 1e-5f);

    // The factory's events: one at the beginning, one at a time per clip.
    ASSERT_EQ(walk->GetEventCount(), 2);
    EXPECT_FLOAT_EQ(walk->GetEvent(0)->Block()->mEventU, 0.0f);
    EXPECT_TRUE(walk->GetEvent(0)->IsOnBegin());
    // Only the presence of a source line is checked, so the layout of the written text can change
    // freely.
    EXPECT_GT(walk->GetEvent(0)->Block()->mDebugLineNumber, 0);
    // The argument is the clip's index in the block. Each clip has its own time for the event,
    // given as a fraction of that clip's length.
    EXPECT_NEAR(walk->GetEvent(1)->GetAnimEventU(0), 0.5f, 1e-5f);
    EXPECT_NEAR(walk->GetEvent(1)->GetAnimEventU(1), 0.5f, 1e-5f);

    // The plant: a ground plant over frames 3 to 12 of each clip.
    ASSERT_EQ(int(w->mConstraintsCount), 1);
    // The static_cast goes to the base class, and only from there can dynamic_cast tell which kind
    // of constraint the reader built.
    auto* plant = dynamic_cast<GroundPlantConstraint*>(static_cast<Constraint*>(Def::DefBlockObject(w->mConstraints[0].mBlock)));
    ASSERT_NE(plant, nullptr);
    DefRAnimPlantConstraint const* p = plant->PlantBlock();
    EXPECT_EQ(p->mBone, int32_t(NameCrc("lFoot[0]")));
    // The document's bone also serves as the end effector.
    EXPECT_EQ(p->mEndEffector, p->mBone);
    EXPECT_EQ(p->mTarget, int32_t(NameCrc("ground")));
    EXPECT_EQ(p->mRootBone, int32_t(NameCrc("root[0]")));
    EXPECT_FLOAT_EQ(p->mBoneOffset.y, 0.1f);
    ASSERT_EQ(int(p->mPositionsCount), 2);
    EXPECT_FLOAT_EQ(p->mPositions[1].x, 1.0f);
    ASSERT_NE(plant->GetBeginEvent(), nullptr);
    ASSERT_NE(plant->GetEndEvent(), nullptr);
    EXPECT_EQ(plant->GetBeginEvent()->WindowType(), kWindowBegin);
    EXPECT_EQ(plant->GetEndEvent()->WindowType(), kWindowEnd);
    // Frame 3 is 0.1 s, which is 0.05 of the two second clip. Frame 12 is 0.4 s, which is 0.4 of
    // the one second clip.
    EXPECT_NEAR(plant->GetBeginEvent()->GetAnimEventU(1), 0.05f, 1e-5f);
    EXPECT_NEAR(plant->GetEndEvent()->GetAnimEventU(0), 0.4f, 1e-5f);

    // Parameters, modifier, auto layer and the block's own random selecter.
    ASSERT_EQ(int(w->mParamComputersCount), 1);
    auto* fixed = dynamic_cast<ParamCompFixed*>(static_cast<ParamComputer*>(Def::DefBlockObject(w->mParamComputers[0].mBlock)));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(int(fixed->FixedBlock()->mParamValsCount), 2);
    auto* map = dynamic_cast<ParamMapGrid1D*>(walk->GetParamMap());
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(map->GridBlock()->mExtrap, 0.25f);
    ASSERT_EQ(int(w->mModifiersCount), 1);
    // Modifiers, selecters and auto transitions are checked through their plain definition
    // structs; no object is needed to read the fields.
    auto const* ik = static_cast<DefRAnimBlockModifier const*>(w->mModifiers[0].mBlock);
    EXPECT_EQ(ik->mWhenActive, 5);
    EXPECT_EQ(ik->mNodePlacement, 4);
    EXPECT_TRUE(ik->mPreventDuplicates);
    EXPECT_EQ(w->mAutoLayerName.mChoreCrc, int32_t(NameCrc("Locomotion")));
    EXPECT_EQ(w->mAutoLayerName.mBlockCrc, int32_t(NameCrc("breathe")));
    ASSERT_EQ(int(w->mBlockSelectersCount), 1);
    auto const* random = static_cast<DefRAnimBlockSelecterRandom const*>(w->mBlockSelecters[0].mBlock);
    ASSERT_EQ(int(random->mProbabilitiesCount), 2);
    // Probabilities are stored as running totals, so the second entry is 1.0 and not its own share
    // of 0.75. A reader of these fields has to compare against them in order.
    EXPECT_FLOAT_EQ(random->mProbabilities[0], 0.25f);
    EXPECT_FLOAT_EQ(random->mProbabilities[1], 1.0f);
    EXPECT_EQ(random->mSelectionNameCrc.mChoreCrc, int32_t(NameCrc("Locomotion")));

    ASSERT_EQ(int(run->Def()->mAutoTransitionCount), 1);
    auto const* out = static_cast<DefRAnimAutoTransitionFromU const*>(run->Def()->mAutoTransition[0].mBlock);
    EXPECT_EQ(out->mOutName.mChoreCrc, int32_t(NameCrc("Idle")));
    EXPECT_EQ(out->mOutName.mBlockCrc, int32_t(NameCrc("stand")));

    Chore* locomotion = FileChore(file, "Locomotion");
    EXPECT_NE(locomotion->FindBlockGroup(NameCrc("move")), nullptr);
    EXPECT_NE(locomotion->FindBlockSelecter(NameCrc("go")), nullptr);
    EXPECT_NE(locomotion->FindBlockSelecter(NameCrc("pick")), nullptr);

    BlockConnection* connection = FileConnection(file, 0);
    ASSERT_NE(connection, nullptr);
    DefRAnimBlockConnection const* c = connection->Block();
    // The connection starts at "move", which is a group and not a block. The file keeps only the
    // names; they turn into blocks when a set loads the file.
    EXPECT_EQ(c->mStartBlock.mBlockCrc, int32_t(NameCrc("move")));
    EXPECT_EQ(c->mEndBlock.mChoreCrc, int32_t(NameCrc("Idle")));
    EXPECT_FLOAT_EQ(c->mTransitionDuration, 0.4f);
    EXPECT_EQ(c->mTransitionType, 1);
    EXPECT_EQ(c->mConstraintMergeType, 1);
    ASSERT_NE(connection->GetRegistration(), nullptr);
    EXPECT_EQ(connection->GetRegistration()->GetTimewarpBase()->mNumCtrlPts, 2);
    auto* init = dynamic_cast<BlockInitCopyParams*>(connection->GetBlockInitializer());
    ASSERT_NE(init, nullptr);
    DefRAnimBlockInitCopyParams const* ip = init->CopyParamsBlock();
    ASSERT_EQ(int(ip->mParamInitInfosCount), 2);
    // An entry either sets a constant or copies a parameter. A constant has -1 as its input index,
    // and a copied parameter has FLT_MAX in the value field.
    EXPECT_EQ(ip->mParamInitInfos[0].mInParamIdx, -1);
    EXPECT_FLOAT_EQ(ip->mParamInitInfos[0].mVal, 1.5f);
    EXPECT_EQ(ip->mParamInitInfos[1].mOutParamIdx, 1);
    EXPECT_EQ(ip->mParamInitInfos[1].mInParamIdx, 2);
    EXPECT_EQ(ip->mParamInitInfos[1].mVal, FLT_MAX);

    // Loaded into a set: the copies are bound and the connection reaches the group's first block.
    ASSERT_NO_FATAL_FAILURE(Publish("full.choreset.xml", file));
    ASSERT_TRUE(Load("full.choreset.xml", "hero"));
    ChoreSet* hero = Loaded("hero");
    Block* loadedWalk = hero->FindBlock(NameCrc("Locomotion"), NameCrc("walk"));
    ASSERT_NE(loadedWalk, nullptr);
    // A set works on its own copy of the block. The record in the catalog stays as it was read, so
    // pointers into one must not be used for the other.
    EXPECT_NE(loadedWalk, walk);
    EXPECT_TRUE(loadedWalk->IsBound());
    EXPECT_NE(loadedWalk->GetAnimClip(1), nullptr);
    EXPECT_EQ(int(loadedWalk->Def()->mConnectionsCount), 1);
    EXPECT_EQ(LockCount(NameCrc("clip_1s")), 2);   // walk and stand
}

// --- the builders ------------------------------------------------------------------------

TEST_F(ChoreSetReaderTest, TheDemosColumnChoreSetReadsIntoItsLoopingBlock)
{
    // Every field the reader fills goes through a definition handle's find.
    std::ifstream in(QO_DEMO_ANIMS "/column.choreset.xml", std::ios::binary);
    ASSERT_TRUE(in) << QO_DEMO_ANIMS "/column.choreset.xml";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The clip is registered under the path the file names, and before the read, because a block
    // takes its curve from the lengths of its clips. The last argument keeps the clip out of the
    // fixture's own block.
    AddClip("Shared/Anims/Swing.animations", 2.0, false);
    Def::Definition* file = Read(text);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(ChoreCount(file), 1);
    Block* swing = FileBlock(file, "Swing", "swing");
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->Def()->mLoopCount, -1);
    ASSERT_EQ(swing->GetAnimCount(), 1);
    EXPECT_EQ(swing->Def()->mAnimInfos[0].mAnimID, int32_t(NameCrc("Shared/Anims/Swing.animations")));
}

// Each row puts its elements into a block "b" of a chore "C" and reads it afresh, so that one
// row's events and curve cannot reach the next.
TEST_F(ChoreSetReaderTest, BlocksGetTheirCurveAndEventTimesFromTheirClips)
{
    struct Case {
        const char* what;
        std::vector<Element> block;   // children of a block "b"
        bool kept;
        // 0 stands for a block without a valid curve.
        int curveRows;
        int events;
        float eventU;   // of the first event, fade-outs included
    } const cases[] = {
        {"no animation", {W::Event({{"Type", "Footstep"}, {"OnBegin", "true"}})}, false, 0, 0, 0.0f},
        {"correspondences on one clip only",
         {W::AnimData("clip_1s", {{"Correspondences", "0 0.5 1"}}), W::AnimData("clip_2s"),
          W::Event({{"Type", "Footstep"}, {"OnBegin", "true"}})},
         true, 0, 0, 0.0f},
        {"frame 15 of the 1 s clip",
         {W::AnimData("clip_1s"), W::AnimData("clip_2s"),
          W::Event({{"Type", "Footstep"}, {"Timing", "Fixed"}, {"AnimID", "clip_1s"}, {"Frame", "15"}})},
         true, 2, 1, 0.5f},
        {"a fade-out at frame 15 of the 2 s clip",
         {W::AnimData("clip_1s"), W::AnimData("clip_2s"),
          W::Event({{"Type", "FadeOut"}, {"Timing", "Fixed"}, {"AnimID", "clip_2s"}, {"Frame", "15"}})},
         true, 2, 0, 0.75f},
        {"a clip that is not the block's",
         {W::AnimData("clip_1s"),
          W::Event({{"Type", "Footstep"}, {"Timing", "Fixed"}, {"AnimID", "clip_2s"}, {"Frame", "15"}})},
         true, 2, 0, 0.0f},
        {"correspondences in the middle",
         {W::AnimData("clip_1s", {{"Correspondences", "0.25 0.5"}}), W::AnimData("clip_2s", {{"Correspondences", "0.5 1"}})},
         true, 4, 0, 0.0f},
        {"correspondences from start to end",
         {W::AnimData("clip_1s", {{"Correspondences", "0 0.5 1"}}), W::AnimData("clip_2s", {{"Correspondences", "0 1 2"}})},
         true, 3, 0, 0.0f},
        {"no alignment and no correspondences",
         {W::AnimData("clip_1s")}, false, 0, 0, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Attributes attributes;
        // This row is picked out by its label, here and again below. The label has to change in
        // all these places together, or the row loses its attribute and its own checks.
        if (std::string(c.what) == "no alignment and no correspondences")
            attributes = {{"TimeAlignBoundaries", "False"}};
        Def::Definition* file = ReadChore({W::Block("b", attributes, c.block)});
        ASSERT_NE(file, nullptr);
        Block* block = FileBlock(file, "C", "b");
        if (std::string(c.what) == "no alignment and no correspondences") {
            // Kept, but with no curve to play along.
            ASSERT_NE(block, nullptr);
            // With the ends not aligned and no correspondences given, there is no control point to
            // build a curve from.
            EXPECT_FALSE(CurveOf(block).IsValid());
            continue;
        }
        // A block without clips is dropped as a whole, and its event with it.
        ASSERT_EQ(block != nullptr, c.kept);
        if (!block)
            continue;
        // The aligned ends are added as rows unless the lists already hold them. "0.25 0.5" with
        // "0.5 1" grows from two rows to four, while "0 0.5 1" with "0 1 2" stays at three.
        // Correspondences on one clip only cannot be paired with the other clip, so they give no
        // curve at all.
        EXPECT_EQ(CurveOf(block).IsValid() ? CurveOf(block).count : 0, c.curveRows);
        // Without a curve an event has no place in the block, so the row with one-sided
        // correspondences also loses its OnBegin event. An event tied to a clip the block does not
        // have is dropped too, though the curve stays.
        EXPECT_EQ(block->GetEventCount(), c.events);
        if (c.events > 0) {
            EXPECT_NEAR(block->GetEvent(0)->Block()->mEventU, c.eventU, 1e-5f);
        }
        // A fade-out is held apart from the event list, which is why its row expects no events but
        // still gives a time. Its frames count back from the end: 2 s less 15 / 30 s is 1.5 s, and
        // 1.5 / 2 is 0.75.
        if (block->GetFadeOutEvent()) {
            EXPECT_NEAR(block->GetFadeOutEvent()->Block()->mEventU, c.eventU, 1e-5f);
        }
    }
}

TEST_F(ChoreSetReaderTest, TheTimewarpTableKeepsEveryCorrespondence)
{
    // 150 times for each of two clips: 300 values between the aligned ends.
    std::string a, b;
    // Both lists rise steadily and stay inside their clips: the last times are 0.746 s of 1 s and
    // 1.492 s of 2 s. No given time coincides with a start or an end, so both end rows have to be
    // added.
    for (int i = 0; i < 150; ++i) {
        a += std::to_string(0.001f + 0.005f * float(i)) + " ";
        b += std::to_string(0.002f + 0.01f * float(i)) + " ";
    }
    Def::Definition* file = ReadChore({W::Block("b", {}, {W::AnimData("clip_1s", {{"Correspondences", a}}),
                                                         W::AnimData("clip_2s", {{"Correspondences", b}})})});
    const TimewarpTable curve = CurveOf(FileBlock(file, "C", "b"));
    ASSERT_TRUE(curve.IsValid());
    // 150 given rows and the two aligned ends. A fixed limit on the number of values would show up
    // here as a smaller count.
    ASSERT_EQ(curve.count, 152);
    EXPECT_FLOAT_EQ(curve.At(0, 1), 0.0f);
    // The start row moves the given times down by one, so row 150 holds the time written for i =
    // 149.
    EXPECT_NEAR(curve.At(150, 1), 0.002f + 0.01f * 149.0f, 1e-5f);
    EXPECT_FLOAT_EQ(curve.At(151, 0), 1.0f);
    EXPECT_FLOAT_EQ(curve.At(151, 1), 2.0f);
}

TEST_F(ChoreSetReaderTest, WindowEventsPairWithTheNearestLaterEndOfTheirWindow)
{
    // The side is the name of the attribute to set, WindowBegin or WindowEnd. AlwaysAtFrame needs
    // no clip name, so the frame alone places the event.
    auto window = [](const char* side, const char* id, const char* frame) {
        return W::Event({{"Type", "Footstep"}, {"Timing", "AlwaysAtFrame"}, {"Frame", frame}, {side, "true"}, {"WindowID", id}});
    };
    Def::Definition* file = ReadChore({W::Block(
        "b", {},
        {W::AnimData("clip_1s"), window("WindowBegin", "w", "3"), window("WindowBegin", "w", "12"),
         window("WindowEnd", "w", "15"), window("WindowEnd", "w", "6"), window("WindowBegin", "lonely", "9"),
         window("WindowBegin", "x", "18"), window("WindowEnd", "x", "21")})});
    Block* block = FileBlock(file, "C", "b");
    ASSERT_NE(block, nullptr);
    // Events keep the order in which they were written, not the order of their times. The indices
    // below are therefore positions in the document: index 3 is the end at frame 6, written after
    // the one at frame 15.
    ASSERT_EQ(block->GetEventCount(), 7);
    // Both ends of window "w" come later than frame 3, and the nearer one wins, although the other
    // stands first in the document.
    EXPECT_EQ(block->GetEvent(0)->GetPair(), block->GetEvent(3));   // frame 3 with 6
    EXPECT_EQ(block->GetEvent(1)->GetPair(), block->GetEvent(2));   // frame 12 with 15
    EXPECT_EQ(block->GetEvent(0)->WindowType(), kWindowBegin);
    EXPECT_EQ(block->GetEvent(3)->WindowType(), kWindowEnd);
    // The begin without an end stops the pairing: the later window stays open.
    EXPECT_EQ(block->GetEvent(4)->GetPair(), nullptr);
    EXPECT_EQ(block->GetEvent(5)->GetPair(), nullptr);
    // A window begin starts out as kWindowPreBegin and becomes kWindowBegin when it gets its
    // partner, so the type alone tells whether a window was closed.
    EXPECT_EQ(block->GetEvent(5)->WindowType(), kWindowPreBegin);
}

// One chore holds complete and incomplete records side by side. This also shows that a dropped
// selecter, computer or constraint does not take its block or chore with it.
TEST_F(ChoreSetReaderTest, SelectersComputersAndConstraintsAreBuiltOnlyFromCompleteRecords)
{
    // Writes a random selecter named "r" from pairs of weight and value. The weights are text, as
    // they would stand in the file.
    auto randomWeights = [](std::vector<std::pair<const char*, const char*>> const& choices) {
        std::vector<Element> children;
        for (auto const& [weight, value] : choices)
            children.push_back(W::RandomBlock({{"Weight", weight}, {"Value", value}}));
        return W::Selecter({{"OutBlockName", "r"}, {"Type", "Random"}}, children);
    };
    Def::Definition* file = ReadChore({
        W::Block("stand", {}, {W::AnimData("clip_1s")}),
        randomWeights({{"1", "a"}, {"3", "b"}}),
        W::Selecter({{"OutBlockName", "zero"}, {"Type", "Random"}},
                    {W::RandomBlock({{"Weight", "0"}, {"Value", "a"}}), W::RandomBlock({{"Weight", "0"}, {"Value", "b"}})}),
        W::Selecter({{"OutBlockName", "noweight"}, {"Type", "Random"}},
                    {W::RandomBlock({{"Value", "a"}}), W::RandomBlock({{"Weight", "2"}, {"Value", "b"}})}),
        W::Selecter({{"OutBlockName", "early"}, {"Type", "Grid"}},
                    {W::GridCell({{"Bounds", "0 1"}, {"Value", "a"}}), W::GridDimension({{"Type", "U"}}),
                     W::GridCell({{"Bounds", "0 1"}, {"Value", "b"}})}),
        W::Selecter({{"OutBlockName", "nodefault"}}),
        W::Selecter({{"OutBlockName", "odd"}, {"Type", "Sideways"}, {"DefaultBlock", "stand"}}),
        W::Block("fixed3", {{"Param", "SpeedAngle"}},
                 {W::AnimData("clip_1s", {{"FixedParams", "1 2"}}), W::AnimData("clip_2s", {{"FixedParams", "3"}}),
                  W::ParamComputer({{"Type", "Fixed"}, {"Indices", "0 1"}})}),
        W::Block("fixed4", {{"Param", "SpeedAngle"}},
                 {W::AnimData("clip_1s", {{"FixedParams", "1 2"}}), W::AnimData("clip_2s", {{"FixedParams", "3 4"}}),
                  W::ParamComputer({{"Type", "Fixed"}})}),
        W::Block("votes5", {},
                 {W::AnimData("clip_1s"), W::AnimData("clip_2s"),
                  W::Constraint({{"Type", "Plant"}, {"Bone", "foot"}, {"PositionVotes", "0 0 0 1 0"}},
                                {W::Event({{"Frame", "3"}, {"Timing", "AlwaysAtFrame"}, {"WindowBegin", "1"}}),
                                 W::Event({{"Frame", "9"}, {"Timing", "AlwaysAtFrame"}, {"WindowEnd", "1"}})})}),
        W::Block("plain", {},
                 {W::AnimData("clip_1s"),
                  W::Constraint({{"VurorOnGround", "False"}, {"Bone", "foot"}, {"PositionVotes", "0 0 0"}},
                                {W::Event({{"Frame", "3"}, {"Timing", "AlwaysAtFrame"}, {"WindowBegin", "1"}}),
                                 W::Event({{"Frame", "9"}, {"Timing", "AlwaysAtFrame"}, {"WindowEnd", "1"}})}),
                  W::Constraint({{"VurorOnGround", "False"}, {"Type", "Plant"}, {"Bone", "foot"}, {"PositionVotes", "0 0 0"}},
                                {W::Event({{"Frame", "3"}, {"Timing", "AlwaysAtFrame"}, {"WindowBegin", "1"}}),
                                 W::Event({{"Frame", "9"}, {"Timing", "AlwaysAtFrame"}, {"WindowEnd", "1"}})}),
                  W::Constraint({{"Type", "Plant"}, {"Bone", "foot"}, {"PositionVotes", "0 0 0"}},
                                {W::Event({{"Frame", "3"}, {"Timing", "AlwaysAtFrame"}, {"WindowBegin", "1"}}),
                                 W::Event({{"Frame", "5"}, {"Timing", "AlwaysAtFrame"}}),
                                 W::Event({{"Frame", "9"}, {"Timing", "AlwaysAtFrame"}, {"WindowEnd", "1"}})})}),
    });
    Chore* chore = FileChore(file, "C");
    ASSERT_NE(chore, nullptr);
    // The cast does not check the type, so this is only for selecters written with Type "Random".
    // A dropped selecter comes back as null.
    auto random = [&](const char* name) {
        BlockSelecter* s = chore->FindBlockSelecter(NameCrc(name));
        return s ? static_cast<DefRAnimBlockSelecterRandom const*>(s->mDefBlock) : nullptr;
    };
    ASSERT_NE(random("r"), nullptr);
    // Weights 1 and 3 add up to 4. The running totals are 1 / 4 = 0.25 and 4 / 4 = 1.
    EXPECT_FLOAT_EQ(random("r")->mProbabilities[0], 0.25f);
    EXPECT_FLOAT_EQ(random("r")->mProbabilities[1], 1.0f);
    ASSERT_NE(random("zero"), nullptr);   // weights totalling 0 count as equal
    EXPECT_FLOAT_EQ(random("zero")->mProbabilities[0], 0.5f);
    EXPECT_FLOAT_EQ(random("zero")->mProbabilities[1], 1.0f);
    // One choice without a weight drops the whole selecter; the remaining choice is not used on
    // its own.
    EXPECT_EQ(random("noweight"), nullptr);
    auto* grid = dynamic_cast<BlockSelecterGrid*>(chore->FindBlockSelecter(NameCrc("early")));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(int(grid->GridBlock()->mCellDataCount), 1);   // the cell before the dimension is dropped
    EXPECT_EQ(grid->GridBlock()->mCellData[0].mBlockName, int32_t(NameCrc("b")));
    // A selecter with neither a type nor a default block has nothing to select. The one named
    // "odd" has a default block, but its unknown type still rules it out.
    EXPECT_EQ(chore->FindBlockSelecter(NameCrc("nodefault")), nullptr);
    EXPECT_EQ(chore->FindBlockSelecter(NameCrc("odd")), nullptr);

    ASSERT_NE(chore->FindBlock(NameCrc("fixed3")), nullptr);
    // Two indices for two clips need four values, and the clips give only three. The computer is
    // dropped rather than filled up, and the block stays.
    EXPECT_EQ(int(chore->FindBlock(NameCrc("fixed3"))->Def()->mParamComputersCount), 0);
    Block* fixed4 = chore->FindBlock(NameCrc("fixed4"));
    // Without an Indices attribute the computer covers both parameters of the block, so the four
    // values are enough.
    ASSERT_EQ(int(fixed4->Def()->mParamComputersCount), 1);
    float out[2] = {};
    const int indices[] = {0, 1};
    // Clip 1 is the second clip, whose fixed values are "3 4". Asking for the first clip would
    // give 1 and 2.
    fixed4->ComputeAnimParams(1, indices, 2, 0.0f, out);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[1], 4.0f);

    // Positions are read in threes. Five numbers leave the second position unfinished, and that
    // costs the constraint.
    EXPECT_EQ(int(chore->FindBlock(NameCrc("votes5"))->Def()->mConstraintsCount), 0);
    Block* plain = chore->FindBlock(NameCrc("plain"));
    ASSERT_EQ(int(plain->Def()->mConstraintsCount), 2);   // the one with a stray event is dropped
    // The index counts the constraints that were kept, in document order, so a dropped one leaves
    // no gap.
    auto kindOf = [&](int i) { return static_cast<Constraint*>(Def::DefBlockObject(plain->Def()->mConstraints[i].mBlock)); };
    // Attributes take effect in the order they are written. VurorOnGround "False" alone gives a
    // plain plant, but a Type "Plant" after it makes the constraint a ground plant again.
    EXPECT_EQ(dynamic_cast<GroundPlantConstraint*>(kindOf(0)), nullptr);
    EXPECT_NE(dynamic_cast<PlantConstraint*>(kindOf(0)), nullptr);
    EXPECT_NE(dynamic_cast<GroundPlantConstraint*>(kindOf(1)), nullptr);   // "VurorOnGround", then "Type"
}

// --- the format ------------------------------------------------------------------------------

TEST_F(ChoreSetReaderTest, ElementsReadWithoutCaseAndExactKeywordsWithIt)
{
    // Raw text is used here so that element and attribute names can be in lower case. The two
    // blocks differ in the case of the map's type and in the indices.
    const std::string text = R"(<choreset><choredata name="C">
        <choredatablock name="b"><choreanimdata animid="clip_1s"/><parammap type="1dgrid"/></choredatablock>
        <choredatablock name="m"><choreanimdata animid="clip_1s"/><parammap type="1DGrid" indices="0"/></choredatablock>
        </choredata></choreset>)";
    Def::Definition* file = Read(text);
    ASSERT_NE(file, nullptr);
    Block* b = FileBlock(file, "C", "b");
    ASSERT_NE(b, nullptr);
    // "1dgrid" is not the keyword "1DGrid", so no map is made. The block itself is kept.
    EXPECT_EQ(b->GetParamMap(), nullptr);
    ASSERT_NE(FileBlock(file, "C", "m"), nullptr);
    EXPECT_NE(FileBlock(file, "C", "m")->GetParamMap(), nullptr);
}

TEST_F(ChoreSetReaderTest, UnnamedBlocksTakeTheirOnlyClipsNameOrGo)
{
    Def::Definition* file = ReadChore({W::Block("", {}, {W::AnimData("clip_1s")}),
                                       W::Block("", {}, {W::AnimData("clip_1s"), W::AnimData("clip_2s")}),
                                       W::Block("clip_1s", {}, {W::AnimData("clip_2s")})});   // a second of the name
    Chore* chore = FileChore(file, "C");
    // The unnamed block with two clips has no single clip to take a name from, so it is dropped.
    // The third block repeats a name that is already taken and is dropped as well.
    ASSERT_EQ(chore->GetBlockCount(), 1);
    EXPECT_EQ(chore->GetBlock(0)->Def()->mNameCrc, int32_t(NameCrc("clip_1s")));
    // The block that is left plays clip_1s. The later one of the same name plays clip_2s, so this
    // shows that the first of the name wins.
    EXPECT_EQ(chore->GetBlock(0)->Def()->mAnimInfos[0].mAnimID, int32_t(NameCrc("clip_1s")));
}

TEST_F(ChoreSetReaderTest, EventTimingAttributesFollowTheirOrder)
{
    struct Case {
        const char* what;
        Attributes attributes;
        // For a row that makes no event the remaining expectations are not looked at.
        bool made;
        bool onEnd;
        int32_t window;
        float u;
    } const cases[] = {
        {"no timing fires at the end", {{"Type", "Footstep"}}, true, true, kWindowNone, 1.0f},
        {"an unknown timing keeps what came before",
         {{"Type", "Footstep"}, {"WindowBegin", "true"}, {"Timing", "Sometimes"}, {"OnBegin", "true"}, {"Frame", "15"}},
         false, false, kWindowPreBegin, 0.0f},
        {"OnBegin", {{"Type", "Footstep"}, {"OnBegin", "1"}}, true, false, kWindowNone, 0.0f},
        {"a fixed frame", {{"Type", "Footstep"}, {"AnimID", "clip_1s"}, {"Frame", "6"}}, true, false, kWindowNone, 0.2f},
        {"tied to a clip", {{"Type", "Footstep"}, {"Timing", "TiedToAnim"}, {"AnimID", "clip_1s"}, {"Frame", "6"}},
         true, false, kWindowNone, 0.2f},
        {"no type", {{"OnBegin", "true"}}, false, false, kWindowNone, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Def::Definition* file = ReadChore({W::Block("b", {}, {W::AnimData("clip_1s"), W::Event(c.attributes)})});
        Block* block = FileBlock(file, "C", "b");
        ASSERT_NE(block, nullptr);
        // Reading stops at the unknown "Sometimes", so the OnBegin and Frame written after it
        // cannot supply a time any more. The event without a type fails for a different reason:
        // nothing says what to make.
        if (!c.made) {
            // The unknown timing leaves a PreBegin event without time: it is not valid.
            EXPECT_EQ(block->GetEventCount(), 0);
            continue;
        }
        ASSERT_EQ(block->GetEventCount(), 1);
        BlockEvent* event = block->GetEvent(0);
        EXPECT_EQ(event->IsOnEnd(), c.onEnd);
        EXPECT_EQ(event->WindowType(), c.window);
        // Frame 6 of the one second clip is 0.2, both with a fixed frame and when tied to the
        // clip. Without any timing the event lands on the end, at 1.
        EXPECT_NEAR(event->Block()->mEventU, c.u, 1e-5f);
    }
}

TEST_F(ChoreSetReaderTest, NumberListsEndAtTheFirstTextThatIsNotANumber)
{
    struct Case {
        const char* text;
        std::vector<float> values;
    } const cases[] = {
        {"1 2 3", {1, 2, 3}}, {"1, 2, 3", {1}}, {"  4\t5\n6 ", {4, 5, 6}}, {"x 1", {}}, {"", {}}, {"7 8 end 9", {7, 8}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // Blanks, tabs and line breaks separate numbers, but a comma does not: "1, 2, 3" ends
        // after the 1. Numbers that follow a word are not picked up again, so "7 8 end 9" gives
        // two values.
        EXPECT_EQ(ChoreSetParser::ParseFloatList(c.text), c.values);
    }
    // Integers may carry a base prefix: 0x10 is 16 and 010 is octal for 8. A leading zero in a
    // list of indices therefore changes its meaning.
    EXPECT_EQ(ChoreSetParser::ParseIntList("0x10 010 9"), (std::vector<int>{16, 8, 9}));
    // Names are split at commas. Blanks before a name are skipped, blanks after it belong to it,
    // and an empty name between two commas is left out.
    EXPECT_EQ(ChoreSetParser::ParseNameList("\t a, b ,,c"),
              (std::vector<uint32_t>{NameCrc("a"), NameCrc("b "), NameCrc("c")}));
    // The array starts with nines, so the 0 in the last place proves that missing components are
    // written and not just left alone.
    float v[3] = {9, 9, 9};
    ChoreSetParser::ParseVec3("1 2", v);
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{1, 2, 0}));
    // 15 frames at 30 frames per second.
    EXPECT_NEAR(ChoreSetParser::ParseFrame("15"), 0.5f, 1e-6f);
}

// --- the document --------------------------------------------------------------------------

TEST_F(ChoreSetReaderTest, ChoreSetsAreFoundAtAnyDepthAndOnlyTheirOwnElementsAreRead)
{
    // Shared by the rows below, so that each expected chore has exactly one block to count.
    const Element stand = W::Block("stand", {}, {W::AnimData("clip_1s")});
    struct Case {
        const char* what;
        Element root;
        std::vector<const char*> chores;
        // The number of connections kept in the file record. They are counted before any loading,
        // so the blocks they name need not exist.
        int connections;
    } const cases[] = {
        {"one level down", W::Make("LEVEL", {}, {W::ChoreSet({W::Chore("A", {stand})})}), {"A"}, 0},
        {"two chore sets", W::Make("ROOT", {}, {W::ChoreSet({W::Chore("A", {stand})}), W::ChoreSet({W::Chore("B", {stand})})}),
         {"A", "B"}, 0},
        {"a block outside a chore", W::ChoreSet({stand, W::Chore("A", {stand})}), {"A"}, 0},
        {"an initializer without correspondences",
         W::ChoreSet({W::Connection({{"StartBlock", "stand"}, {"EndBlock", "stand"}},
                                    {W::Initializer({{"DefaultValues", "0 1"}})}),
                      W::Chore("A", {stand})}),
         {"A"}, 0},
        {"odd correspondences",
         W::ChoreSet({W::Connection({{"StartBlock", "stand"}, {"EndBlock", "stand"}, {"Correspondences", "0 0 1"}},
                                    {W::Initializer({{"CopiedValues", "0 1"}})}),
                      W::Connection({{"StartBlock", "stand"}, {"EndBlock", "stand"}, {"Correspondences", "0 0"}})}),
         {}, 1},
        {"a connection without an end", W::ChoreSet({W::Connection({{"StartBlock", "stand"}, {"Correspondences", "0 0"}})}), {}, 0},
        {"a random choice with an extra attribute",
         W::ChoreSet({W::Chore("A", {W::Selecter({{"OutBlockName", "r"}, {"Type", "Random"}},
                                                 {W::RandomBlock({{"Weight", "1"}, {"Value", "stand"}, {"Mood", "odd"}})}),
                                     stand})}),
         {"A"}, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Def::Definition* file = Read(c.root);
        ASSERT_NE(file, nullptr);
        // A chore set nested under another element is found, and the chores of two sets in one
        // document end up in the same record.
        ASSERT_EQ(ChoreCount(file), int(c.chores.size()));
        for (const char* name : c.chores) {
            ASSERT_NE(FileChore(file, name), nullptr) << name;
            // A count of one also shows that the block written directly under the chore set was
            // not added to a chore.
            EXPECT_EQ(FileChore(file, name)->GetBlockCount(), 1) << name;
        }
        // Correspondences are pairs. "0 0 1" leaves one number over and drops its connection,
        // while "0 0" keeps the other, even though that document has no chore at all. An
        // initializer does not make up for missing correspondences.
        EXPECT_EQ(int(File(file)->mBlockConnectionsCount), c.connections);
    }
}

TEST_F(ChoreSetReaderTest, ADocumentCutAtAnyElementGivesNothing)
{
    const std::string text = W::Write(W::FullChoreSet("clip_1s", "clip_2s"));
    // The whole text has to read first, or the failures below would say nothing about the cuts.
    ASSERT_NE(Read(text), nullptr);
    const std::vector<size_t> cuts = W::TagOffsets(text);
    // Guards against a loop that hardly runs, should the written document shrink or the offsets
    // come back empty.
    ASSERT_GT(cuts.size(), 40u);
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        // The first cut falls just before a tag and the second inside it. Both leave the root
        // element open, so the chores read up to there must not be handed out as a record.
        EXPECT_EQ(Read(text.substr(0, cut)), nullptr);
        EXPECT_EQ(Read(text.substr(0, cut + 3)), nullptr);
    }
}

TEST_F(ChoreSetReaderTest, DefaultValueIndicesPastTheIntRangeNameNoParameter)
{
    const Element stand = W::Block("stand", {}, {W::AnimData("clip_1s")});
    // DefaultValues holds pairs of an index and a value. Two of the four indices lie outside the
    // range of an int, one on each side.
    Def::Definition* file = Read(W::ChoreSet(
        {W::Connection({{"StartBlock", "stand"}, {"EndBlock", "stand"}, {"Correspondences", "0 0"}},
                       {W::Initializer({{"DefaultValues", "2147483648 1 -2147483648 2 -2147483904 3 7 4"}})}),
         W::Chore("A", {stand})}));
    ASSERT_NE(file, nullptr);
    BlockConnection* connection = FileConnection(file, 0);
    ASSERT_NE(connection, nullptr);
    auto* init = dynamic_cast<BlockInitCopyParams*>(connection->GetBlockInitializer());
    ASSERT_NE(init, nullptr);
    DefRAnimBlockInitCopyParams const* ip = init->CopyParamsBlock();
    // A pair with an index out of range still takes its place in the list, so the entries after it
    // keep their positions.
    ASSERT_EQ(int(ip->mParamInitInfosCount), 4);
    // 2147483648 is one more than INT_MAX and becomes -1. -2147483648 is INT_MIN itself and has to
    // survive. -2147483904 is the next float below that, so it is the nearest value that is out of
    // range even at float precision.
    const int expected[] = {-1, INT_MIN, -1, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ip->mParamInitInfos[i].mOutParamIdx, expected[i]) << i;
        EXPECT_FLOAT_EQ(ip->mParamInitInfos[i].mVal, float(i + 1)) << i;
    }
}

// Mutated files, each in a block of exactly its length: refused with a
// line naming the file, or read into chores whose every block, clip entry
// and event is walked.
TEST_F(ChoreSetReaderTest, MutatedFilesReadIntoWholeChoresOrAreRefusedNamingTheFile)
{
    const std::string good = W::Write(W::FullChoreSet("clip_1s", "clip_2s"));
    int read = 0, refused = 0;
    // The callback runs once for each mutated copy. A return inside it, also from a failed ASSERT,
    // ends the work on that copy only.
    Mutate::Mutator(std::string_view(good)).ForEach(2500, [&](const Mutate::Copy& copy) {
        // The capture covers nothing but the parse and is taken back at once, on both outcomes,
        // because a second capture cannot start while one is open.
        testing::internal::CaptureStderr();
        ChoreSetParser parser;
        Def::Definition* record = parser.ParseBytesToDef(copy.data(), copy.size(), "test.choreset.xml");
        const std::string said = testing::internal::GetCapturedStderr();
        if (!record) {
            ++refused;
            // A copy of length zero may be refused without a message, so only longer ones have to
            // name the file.
            if (copy.size() != 0) {
                EXPECT_NE(said.find("\"test.choreset.xml\""), std::string::npos) << copy.what() << ": " << said;
            }
            return;
        }
        // The record is put with the fixture's unpublished ones, as it never goes into the
        // catalog.
        mUnpublished.push_back(record);
        ++read;
        DefRAnimChoreFile* f = File(record);
        // The sum has no meaning of its own. Adding up the fields makes the test touch each of
        // them, so that a bad pointer or count left by a damaged file shows itself here.
        uint64_t walked = 0;
        for (uint32_t i = 0; i < f->mChoresCount; ++i) {
            auto* chore = static_cast<Chore*>(Def::DefBlockObject(f->mChores[i].mBlock));
            ASSERT_NE(chore, nullptr) << copy.what();
            for (int b = 0; b < chore->GetBlockCount(); ++b) {
                Block* block = chore->GetBlock(b);
                // A chore may hold an empty slot for a block, which is passed over.
                if (!block)
                    continue;
                for (int a = 0; a < block->GetAnimCount(); ++a)
                    walked += uint32_t(block->Def()->mAnimInfos[a].mAnimID);
                walked += uint32_t(block->GetEventCount()) + uint32_t(block->Def()->mLoopCount);
            }
        }
        for (uint32_t i = 0; i < f->mBlockConnectionsCount; ++i)
            walked += FileConnection(record, int(i)) != nullptr;
        EXPECT_GT(walked + 1, 0u);
    });
    // Both outcomes have to occur. If all copies were refused, the walk above would never run.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(ChoreSetReaderTest, DamagedDocumentsFailSoftly)
{
    // One text of a megabyte serves as name, descriptor, clip name and number list, to reach any
    // place that assumes short strings.
    const std::string megabyte(1u << 20, 'x');
    std::string deep;
    // Well formed but 5000 levels deep, so a reader that calls itself for each level needs a lot
    // of stack.
    for (int i = 0; i < 5000; ++i)
        deep += "<CHORESET>";
    for (int i = 0; i < 5000; ++i)
        deep += "</CHORESET>";
    struct Case {
        const char* what;
        std::string text;
        // Says only whether a record comes back, not what it holds. A well formed document reads
        // even when none of its content is usable.
        bool reads;
    } const cases[] = {
        {"not well formed", "<CHORESET><CHOREDATA Name=\"A\"></CHORESET>", false},
        {"not XML", "\x01\x02 binary", false},
        {"empty", "", false},
        {"a 1 MB attribute",
         W::Write(W::ChoreSet({W::Chore(megabyte, {W::Block(megabyte, {{"Descriptors", megabyte}},
                                                            {W::AnimData(megabyte, {{"Correspondences", megabyte}})})})})),
         true},
        {"huge lists",
         W::Write(W::ChoreSet({W::Chore("A", {W::Block("b", {}, {W::AnimData("clip_1s", {{"Correspondences", W::NumberList(200000, 0.5f)},
                                                                                            {"FixedParams", W::NumberList(200000, 1.0f)}}),
                                                                  W::Constraint({{"Type", "Plant"}, {"PositionVotes", W::NumberList(200000, 1.0f)}}, {})})}),
                               W::Connection({{"StartBlock", "b"}, {"EndBlock", "b"}, {"Correspondences", W::NumberList(200000, 1.0f)}},
                                             {W::Initializer({{"DefaultValues", W::NumberList(200000, 1.0f)}})})})),
         true},
        {"cyclic groups",
         W::Write(W::ChoreSet({W::Chore("A", {W::Group("g", {"h"}), W::Group("h", {"g"}),
                                              W::Block("g", {}, {W::AnimData("clip_1s")})})})),
         true},
        {"deep nesting", deep, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Def::Definition* file = Read(c.text);
        EXPECT_EQ(file != nullptr, c.reads);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Read("<CHORESET>\n<CHOREDATA Name=\"A\"></CHORESET>"), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("\"test.choreset.xml\""), std::string::npos) << said;
    EXPECT_NE(said.find("line 2"), std::string::npos) << said;
}

} // namespace
} // namespace ChoreSetTest

namespace ChoreSetTest {
namespace {

// One entry of a group file, copied out of the record so that it can be compared as a value. If
// alternate is false, the file goes to the set named after the group and the set name here is
// empty.
struct GroupEntry {
    std::string file;
    bool alternate;
    std::string set;
    bool operator==(GroupEntry const& o) const { return file == o.file && alternate == o.alternate && set == o.set; }
};

// Stands in the namespace of the type, where gtest finds it when a comparison of entry lists
// fails.
std::ostream& operator<<(std::ostream& out, GroupEntry const& e)
{
    return out << "{" << e.file << ", " << e.alternate << ", " << e.set << "}";
}

// Adds group records to the reader fixture. A group that is published belongs to the fixture from
// then on, and one that is only read has to be deleted by its test.
class ChoreSetGroupTest : public ChoreSetReaderFixture {
protected:
    void TearDown() override
    {
        for (uint32_t crc : mGroupCrcs)
            if (AssetCatalogItem* item = AssetCatalog::FindItem(crc, ASSET_TYPE_CHORE_SET_GROUP)) {
                // The order matters: the lock is cleared, the record is deleted, and the pointer
                // is emptied before the item is removed, so that the catalog never holds a pointer
                // to a deleted record. The base class is torn down only after this.
                item->mLockCount = 0;
                Def::DefinitionDelete(static_cast<Def::Definition*>(item->mData));
                item->mData = nullptr;
                AssetCatalog::RemoveItem(crc, ASSET_TYPE_CHORE_SET_GROUP);
            }
        ChoreSetReaderFixture::TearDown();
    }
    // The name is more than a label for messages. It becomes the target set of entries that are
    // not autoloaded and give no load condition.
    static Def::Definition* ReadGroup(std::string const& text, const char* name = "hero.choresetgroup.xml")
    {
        ChoreSetGroupParser parser;
        return parser.ParseBytesToDef(text.data(), text.size(), name);
    }
    // Null strings turn into empty ones, so an entry without an alternate set can be compared with
    // a literal.
    static std::vector<GroupEntry> Entries(Def::Definition* record)
    {
        std::vector<GroupEntry> out;
        auto const* d = static_cast<DefRAnimChoreGroupFile const*>(record->mData);
        for (uint32_t i = 0; i < d->mChoreSetFilesCount; ++i) {
            auto const* ref = static_cast<DefRAnimChoreSetRef const*>(d->mChoreSetFiles[i].mBlock);
            out.push_back({ref->mChoreSetFile ? ref->mChoreSetFile : "", ref->mLoadToAlternateGroup != 0,
                           ref->mAlternateGroup ? ref->mAlternateGroup : ""});
        }
        return out;
    }
    void PublishGroup(const char* name, Def::Definition* record)
    {
        // The key is made by AssetNameCrc with the same flag that the lookups in the tests use. A
        // different hash would leave the group unfindable.
        const uint32_t crc = AssetCatalog::AssetNameCrc(name, false);
        ASSERT_NE(AssetCatalog::GetOrAddItem(crc, ASSET_TYPE_CHORE_SET_GROUP, 0, record, 16), nullptr);
        mGroupCrcs.push_back(crc);
    }
    std::vector<uint32_t> mGroupCrcs;
};

// Compares the list of entries only; nothing is published or loaded, so the files named here need
// not exist.
TEST_F(ChoreSetGroupTest, GroupFilesListAutoloadEntriesFirst)
{
    using W::ChoreSetGroup;
    struct Case {
        const char* what;
        std::string text;
        std::vector<GroupEntry> entries;   // none with a null record
        bool reads;
    } const cases[] = {
        {"A, B for another set, C",
         W::Write(ChoreSetGroup({{{"Path", "a.choreset.xml"}},
                                 {{"Path", "b.choreset.xml"}, {"Autoload", "FALSE"}, {"LoadCondition", "other"}},
                                 {{"Path", "c.choreset.xml"}, {"Autoload", "yes"}}})),
         {{"a.choreset.xml", false, ""}, {"c.choreset.xml", false, ""}, {"b.choreset.xml", true, "other"}},
         true},
        {"no load condition: the group's own set",
         W::Write(ChoreSetGroup({{{"Path", "b.choreset.xml"}, {"autoload", "false"}}, {{"Path", "a.choreset.xml"}}})),
         {{"a.choreset.xml", false, ""}, {"b.choreset.xml", true, "hero.choresetgroup.xml"}},
         true},
        {"an entry without a path", W::Write(ChoreSetGroup({{{"Autoload", "true"}}, {{"path", "a.choreset.xml"}}})),
         {{"a.choreset.xml", false, ""}}, true},
        {"a wrong root", W::Write(W::Make("CHORESETS", {}, {W::Make("CHORESET", {{"Path", "a.choreset.xml"}})})), {}, true},
        {"other children and grandchildren",
         W::Write(W::Make("CHORESETGROUP", {}, {W::Make("NOTE", {}, {W::Make("CHORESET", {{"Path", "x"}})}),
                                                 W::Make("CHORESET", {{"Path", "a.choreset.xml"}},
                                                         {W::Make("CHORESET", {{"Path", "y"}})})})),
         {{"a.choreset.xml", false, ""}}, true},
        {"not well formed", "<CHORESETGROUP><CHORESET Path=\"a\">", {}, false},
        {"empty", "", {}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Def::Definition* record = ReadGroup(c.text);
        // A wrong root element still gives a record, one without entries. Only text that is not
        // well formed gives null.
        ASSERT_EQ(record != nullptr, c.reads);
        if (record == nullptr)
            continue;
        // Entries that are not autoloaded move behind the others, and order is otherwise kept: a,
        // b, c with b switched off becomes a, c, b. "FALSE" counts as false just as "false" does.
        // Entries without a path are skipped, and so are CHORESET elements that are not direct
        // children of the root.
        EXPECT_EQ(Entries(record), c.entries);
        Def::DefinitionDelete(record);
    }
}

TEST_F(ChoreSetGroupTest, AGroupLoadsItsFilesInOrderIntoTheirSets)
{
    // Each file holds one chore named after the file, so that the sets can later be asked which
    // file they got.
    for (const char* name : {"a.choreset.xml", "b.choreset.xml", "c.choreset.xml"}) {
        Def::Definition* file = Read(W::ChoreSet({W::Chore(name, {W::Block("stand", {}, {W::AnimData("clip_1s")})})}));
        ASSERT_NO_FATAL_FAILURE(Publish(name, file));
    }
    Def::Definition* group = ReadGroup(W::Write(W::ChoreSetGroup(
        {{{"Path", "a.choreset.xml"}},
         {{"Path", "b.choreset.xml"}, {"Autoload", "False"}, {"LoadCondition", "other"}},
         {{"Path", "c.choreset.xml"}},
         {{"Path", "missing.choreset.xml"}}})));
    ASSERT_NE(group, nullptr);
    ASSERT_NO_FATAL_FAILURE(PublishGroup("hero.choresetgroup.xml", group));

    // The result is true although one of the four files is missing. The missing one is passed over
    // and the others still load.
    EXPECT_TRUE(LoadChoreSetsByName("hero.choresetgroup.xml"));
    ChoreSetList const& sets = ChoreSet::GetLoadedChoreSets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0], Loaded("hero.choresetgroup.xml"));   // made first, for A
    EXPECT_EQ(sets[1], Loaded("other"));                    // made after C, for B
    DefRAnimChoreSet const* hero = sets[0]->Block();
    // Only a and c count for this set. The file that could not be found leaves no entry behind.
    ASSERT_EQ(int(hero->mFilesCount), 2);
    EXPECT_EQ(uint32_t(hero->mFiles[0]), AssetCatalog::AssetNameCrc("a.choreset.xml", false));
    EXPECT_EQ(uint32_t(hero->mFiles[1]), AssetCatalog::AssetNameCrc("c.choreset.xml", false));
    EXPECT_NE(sets[1]->FindChore(NameCrc("b.choreset.xml")), nullptr);

    // The group stays unlocked between loads; an unknown group or file loads nothing.
    AssetCatalogItem* item = AssetCatalog::FindItem(AssetCatalog::AssetNameCrc("hero.choresetgroup.xml", false),
                                                    ASSET_TYPE_CHORE_SET_GROUP);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->mLockCount.load(), 0);
    // A name that is neither a known group nor a known file fails, unlike a known group with a
    // missing file.
    EXPECT_FALSE(LoadChoreSetsByName("nobody.choresetgroup.xml"));
    // The name of a plain chore set works too, and makes a third set under its own name, although
    // the same file is already part of the group's set.
    EXPECT_TRUE(LoadChoreSetsByName("a.choreset.xml"));
    EXPECT_NE(Loaded("a.choreset.xml"), nullptr);
    EXPECT_EQ(ChoreSet::GetLoadedChoreSets().size(), 3u);
}

} // namespace
} // namespace ChoreSetTest

namespace ChoreSetTest {
namespace {

TEST_F(ChoreSetGroupTest, DamagedGroupFilesFailSoftly)
{
    const std::string megabyte(1u << 20, 'p');
    const std::string good = W::Write(W::ChoreSetGroup({{{"Path", "a.choreset.xml"}},
                                                        {{"Path", "b.choreset.xml"}, {"Autoload", "false"}}}));
    // As with chore sets, a document that ends before its root is closed gives no record, even if
    // whole entries were read before the cut.
    for (size_t cut : W::TagOffsets(good)) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(ReadGroup(good.substr(0, cut)), nullptr);
    }
    // All entries name the same file. The expected 20000 shows that the list has no upper limit at
    // this size and that duplicates are kept.
    std::vector<W::Attributes> many(20000, W::Attributes{{"Path", "a.choreset.xml"}});
    // 5000 entries nested in one another, each with a path. Only the outermost is a direct child
    // of the root, so a single entry is expected.
    std::string deep = "<CHORESETGROUP>";
    for (int i = 0; i < 5000; ++i)
        deep += "<CHORESET Path=\"x\">";
    for (int i = 0; i < 5000; ++i)
        deep += "</CHORESET>";
    deep += "</CHORESETGROUP>";
    struct Case {
        const char* what;
        std::string text;
        size_t entries;
    } const cases[] = {
        {"a 1 MB path", W::Write(W::ChoreSetGroup({{{"Path", megabyte}, {"LoadCondition", megabyte}, {"Autoload", "false"}}})), 1},
        {"twenty thousand entries", W::Write(W::ChoreSetGroup(many)), 20000},
        {"deep nesting", deep, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Def::Definition* record = ReadGroup(c.text);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Entries(record).size(), c.entries);
        Def::DefinitionDelete(record);
    }

    // A path no catalog name can be made of loads nothing.
    Def::Definition* group = ReadGroup(W::Write(W::ChoreSetGroup({{{"Path", megabyte}}})));
    ASSERT_NE(group, nullptr);
    ASSERT_NO_FATAL_FAILURE(PublishGroup("hero.choresetgroup.xml", group));
    // Finding the group is enough for true. No set is made for it, since sets come into being only
    // when a file really loads into them.
    EXPECT_TRUE(LoadChoreSetsByName("hero.choresetgroup.xml"));
    EXPECT_TRUE(ChoreSet::GetLoadedChoreSets().empty());
}

TEST_F(ChoreSetReaderTest, CyclicGroupsOfALoadedFileFindNoBlockAndHoldNoConnection)
{
    // Group "g" refers to "h" and "h" back to "g", with no block in either. A search that follows
    // groups has to notice the circle or it would never end.
    Def::Definition* file = Read(W::ChoreSet(
        {W::Chore("A", {W::Group("g", {"h"}), W::Group("h", {"g"}), W::Block("stand", {}, {W::AnimData("clip_1s")})}),
         W::Connection({{"StartChore", "A"}, {"StartBlock", "g"}, {"EndChore", "A"}, {"EndBlock", "stand"},
                        {"Correspondences", "0 0"}})}));
    ASSERT_NE(file, nullptr);
    // The file keeps the connection, because at this stage its start is only a name.
    EXPECT_EQ(int(File(file)->mBlockConnectionsCount), 1);
    ASSERT_NO_FATAL_FAILURE(Publish("cyclic.choreset.xml", file));
    ASSERT_TRUE(Load("cyclic.choreset.xml", "hero"));
    ChoreSet* hero = Loaded("hero");
    // The circle ends the search with null, and the block beside the groups is still found.
    EXPECT_EQ(hero->FindBlock(NameCrc("A"), NameCrc("g")), nullptr);
    Block* stand = hero->FindBlock(NameCrc("A"), NameCrc("stand"));
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(int(stand->Def()->mConnectionsCount), 0);   // its start never resolved: dropped
}

} // namespace
} // namespace ChoreSetTest

namespace ChoreSetTest {
namespace {

// A setter that does nothing, just enough to see which one a block holds and in which mode.
class PlainSetter : public ParamSetter {
public:
    using ParamSetter::ParamSetter;
    // Supplies the definition type itself, so the creator has to pass on only the mode.
    explicit PlainSetter(int32_t whenActive) : ParamSetter(whenActive, "DT_RANIM_PARAM_SETTER") {}
    void Update(BlockNode&, PlaybackUpdateContext&) override {}
};

class PlainSetterCreator : public ParamSetterCreator {
public:
    // Hands a new setter to the caller; the block that takes it deletes it. The arguments and the
    // block are not needed here.
    ParamSetter* Create(const char* const*, int32_t whenActive, Block&) override { return new PlainSetter(whenActive); }
};

// Makes one setter type known to the reader, under the name "Plain", for blocks that use a
// ParamSetter element.
class ChoreSetBlockElementTest : public ChoreSetReaderFixture {
protected:
    void SetUp() override
    {
        ChoreSetReaderFixture::SetUp();
        // The block deletes the setter it holds through the type's callbacks.
        Def::RegisterDefCallbacks<DefRAnimParamSetter, PlainSetter>("DT_RANIM_PARAM_SETTER");
        RegisterParamSetterCreator(NameCrc("Plain"), new PlainSetterCreator);
    }
    void TearDown() override
    {
        // The creators are reached through a free function and not held by the fixture, so they
        // would otherwise carry over into the next test.
        GetParamSetterCreators().clear();
        ChoreSetReaderFixture::TearDown();
    }
    // Block "b" of chore "C" with one clip, the attributes and the elements.
    Block* ReadBlock(Attributes attributes, std::vector<Element> elements)
    {
        // The clip goes in first, since a block without one would be dropped and there would be
        // nothing left to check.
        elements.insert(elements.begin(), W::AnimData("clip_1s"));
        Def::Definition* file = ReadChore({W::Block("b", std::move(attributes), std::move(elements))});
        return file ? FileBlock(file, "C", "b") : nullptr;
    }
};

TEST_F(ChoreSetBlockElementTest, SettersMapsComputersAndTransitionsFillTheirFields)
{
    // Usable elements stand next to ones that should be refused, so the counts below show both
    // that a field was filled and that nothing else was added.
    Block* b = ReadBlock({{"Param", "SpeedAngle"}, {"Overlay", "Plenk/Anims/upper.animoverlay.xml"}},
                         {W::ParamSetter({{"Type", "Plain"}, {"DefaultWhenActive", "IfNotFadingOut"}}),
                          W::ParamMap({{"Type", "3DGrid"}, {"Indices", "2 1"}, {"Extrapolation", "0.1 0.2 0.3"},
                                       {"Dim0Stride", "4"}, {"Dim1Stride", "2"}}),
                          W::ParamComputer({{"Type", "TurnAngle"}, {"Indices", "1"}, {"Data", "TurnLeft"}}),
                          W::ParamComputer({{"Type", "TurnAngle"}, {"Data", "TurnRight"}}),   // two indices: none
                          W::Modifier({{"Type", "IK"}}),
                          W::Modifier({{"Type", "Sculpt"}}),
                          W::AutoLayer({{"ChoreName", "Face"}, {"BlockName", "blink"}}),
                          W::Make("BLOCKCONNECTER", {{"OutBlockName", "rest"}})});
    ASSERT_NE(b, nullptr);
    DefRAnimBlock const* d = b->Def();
    // The overlay is stored by the hash of its asset name, made in the same way as the catalog's
    // keys.
    EXPECT_EQ(d->mOverlayKey, int32_t(AssetCatalog::AssetNameCrc("Plenk/Anims/upper.animoverlay.xml", false)));
    ASSERT_NE(b->GetParamSetter(), nullptr);
    EXPECT_EQ(b->GetParamSetterMode(), kDefIfNotFadingOut);
    auto* grid = dynamic_cast<ParamMapGrid3D*>(b->GetParamMap());
    ASSERT_NE(grid, nullptr);
    DefRAnimParamMapGrid3D const* g = grid->GridBlock();
    // The map has no parameter type of its own in the document and takes the block's.
    EXPECT_EQ(g->mParamType, d->mParamType);
    ASSERT_EQ(int(g->mParamIdxsCount), 3);
    EXPECT_EQ(g->mParamIdxs[0], 0);   // fewer than three indices: 0, 1, 2
    EXPECT_EQ(g->mParamIdxs[2], 2);
    EXPECT_FLOAT_EQ(g->mExtrap[2], 0.3f);
    EXPECT_EQ(g->mDim0Stride, 4);
    // The second TurnAngle computer gives no indices and so gets both of the block's parameters,
    // but a turn angle fills just one. It is dropped, and the "TurnLeft" one stays.
    ASSERT_EQ(int(d->mParamComputersCount), 1);
    auto const* turn = static_cast<DefRAnimParamCompTurnAngle const*>(d->mParamComputers[0].mBlock);
    EXPECT_EQ(turn->mTurnType, kTurnLeft);
    ASSERT_EQ(int(d->mModifiersCount), 1);   // no creator for "Sculpt"
    auto const* ik = static_cast<DefRAnimBlockModifier const*>(d->mModifiers[0].mBlock);
    // The element gives no attributes besides its type, so these are the defaults. The whole-file
    // test above has a modifier with 5 and 4 here and with duplicates prevented.
    EXPECT_EQ(ik->mWhenActive, 0);
    EXPECT_EQ(ik->mNodePlacement, 3);   // above the overlay the block has
    EXPECT_FALSE(ik->mPreventDuplicates);
    EXPECT_EQ(d->mAutoLayerName.mChoreCrc, int32_t(NameCrc("Face")));
    ASSERT_EQ(int(d->mAutoTransitionCount), 1);
    auto const* out = static_cast<DefRAnimAutoTransitionFromU const*>(d->mAutoTransition[0].mBlock);
    // The element names only a block, so the block's own chore is filled in. An auto layer that
    // names its chore keeps that name, as "Face" shows.
    EXPECT_EQ(out->mOutName.mChoreCrc, int32_t(NameCrc("C")));
    EXPECT_EQ(out->mOutName.mBlockCrc, int32_t(NameCrc("rest")));
}

// Each value here is well formed text that matches no keyword or registered name. The block has to
// come through with its defaults, not be refused.
TEST_F(ChoreSetBlockElementTest, ElementsThatNameNothingUsableLeaveTheBlockAsItWas)
{
    Block* b = ReadBlock({{"Param", "Nothing"}, {"TransitionType", "Sideways"}, {"TimeAlignEnds", "maybe"}},
                         {W::ParamSetter({{"Type", "Unknown"}}), W::ParamMap({{"Type", "4DGrid"}}),
                          W::ParamComputer({{"Type", "fixed"}, {"Indices", "0"}}), W::AutoLayer({{"BlockName", ""}}),
                          W::Event({{"Type", "Thunder"}, {"OnBegin", "true"}})});
    ASSERT_NE(b, nullptr);
    DefRAnimBlock const* d = b->Def();
    EXPECT_EQ(d->mParamType, 0);
    // An unknown transition type leaves 0, the same as a block that does not mention one.
    EXPECT_EQ(d->mDefaultTransitionType, 0);
    EXPECT_EQ(b->GetParamSetter(), nullptr);
    EXPECT_EQ(b->GetParamMap(), nullptr);
    // "fixed" is in lower case and so is not the keyword "Fixed", although the element's own name
    // would be read in any case.
    EXPECT_EQ(int(d->mParamComputersCount), 0);
    EXPECT_EQ(d->mAutoLayerName.mBlockCrc, 0);
    EXPECT_EQ(b->GetEventCount(), 0);   // no factory makes "Thunder"
    const TimewarpTable curve = CurveOf(b);
    ASSERT_TRUE(curve.IsValid());
    // "maybe" is no clear "False", so alignment is not switched off, and the curve of the single
    // clip keeps its start and end rows.
    EXPECT_EQ(curve.count, 2);   // the ends stay aligned
}

} // namespace
} // namespace ChoreSetTest
