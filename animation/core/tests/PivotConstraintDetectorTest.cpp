/*
 * Finds the stretches of a clip in which a foot rests near the ground and writes them out as plant
 * constraints in XML. The fixture builds small clips that move a leg, so that the foot passes
 * given positions, and loads them under their names. DetectWindows works on one clip and one bone,
 * while the footplant and XML calls go through a block and turn each window into a begin and an
 * end event. The last test puts the written text into a chore file and reads it back, which ties
 * the writer to the reader.
 */
#include "animation/core/PivotConstraintDetector.h"

#include "animation/core/Constraint.h"
#include "animation/core/Skeleton.h"
#include "animation/core/tests/ChoreSetReaderTestSupport.h"
#include "animation/core/tests/PoseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Morvek::Animation;
using namespace ChoreSetTest;
using PoseTest::Move;
using VintraMath::TQPair;
using VintraMath::Vec4;

// A leg hanging one unit from its hip; the foot stands at the ground when
// the leg's own transform is at height 1.
struct StepSkeleton {
    StepSkeleton()
        : skeleton(parents, crcs, bind, 3, nullptr, nullptr, nullptr, nullptr, 0, nullptr)
    {
    }
    int parents[3] = {-1, 0, 1};
    uint32_t crcs[3] = {NameCrc("root[0]"), NameCrc("leg"), NameCrc("lFoot[0]")};
    TQPair bind[3] = {Move(0, 0, 0), Move(0, 1, 0), Move(0, -1, 0)};
    // Declared after the arrays on purpose: members are initialised in order of declaration, and
    // the constructor reads all three arrays.
    Skeleton skeleton;
};

struct Key {
    double time;
    float x, y;  // of the foot
};

class PivotConstraintDetectorTest : public ChoreSetReaderFixture {
protected:
    // A clip moving the leg so that the foot passes the keys.
    void StepClip(const char* name, std::vector<Key> const& keys)
    {
        // The foot has no track and keeps its bind offset of -1 below the leg. Raising each key by
        // 1 therefore puts the foot itself at the height given in the key.
        std::vector<double> times;
        std::vector<TQPair> values;
        for (Key const& k : keys) {
            times.push_back(k.time);
            values.push_back(Move(k.x, k.y + 1.0f, 0));
        }
        AnimWrite::Clip clip;
        clip.name = name;
        // The first track is taken relative to its start: the root stays put.
        clip.tracks = {PoseTest::RawTrack(NameCrc("root[0]"), {0.0, keys.back().time}, {Move(0, 0, 0), Move(0, 0, 0)}),
                       PoseTest::RawTrack(NameCrc("leg"), times, values)};
        AddLoadedClip(name, std::make_unique<ClipTest::LoadedClip>(AnimWrite::WriteBlock(clip)), false);
    }
    // Rests until 0.3, lifts, and rests again from 0.7 on, 0.4 further on.
    void WalkClip(const char* name, double scale)
    {
        // Scale stretches the times but not the distances. With scale 2 the first rest ends at 0.6
        // instead of 0.3, and the second begins at 1.4 instead of 0.7.
        StepClip(name, {{0, 0, 0}, {0.3 * scale, 0, 0}, {0.5 * scale, 0.2f, 0.2f}, {0.7 * scale, 0.4f, 0}, {1.0 * scale, 0.4f, 0}});
    }
    // A block of the clips over a two-key curve from 0 to each length.
    std::unique_ptr<Block> BlockOf(std::vector<std::pair<const char*, float>> const& clips)
    {
        auto block = std::make_unique<Block>("DT_RANIM_BLOCK");
        std::vector<DefRAnimAnimInfo> infos;
        // Holds one row of times per curve key. The first row stays 0 for every animation, and the
        // second, starting at clips.size(), receives the lengths.
        std::vector<float> points(clips.size() * 2, 0.0f);
        for (size_t i = 0; i < clips.size(); ++i) {
            DefRAnimAnimInfo info{};
            info.mAnimID = int32_t(NameCrc(clips[i].first));
            info.mLengthOverride = -1.0f;
            info.mTranslationScale = 1.0f;
            infos.push_back(info);
            points[clips.size() + i] = clips[i].second;
        }
        block->SetAnimInfos(infos.data(), int(infos.size()));
        block->SetTimewarpCurve(new TimewarpCurve(int(clips.size()), points.data(), 2, "DT_RANIM_TIMEWARP_CURVE"));
        return block;
    }
    StepSkeleton mLeg;
    PivotConstraintDetector mDetector;
};

TEST_F(PivotConstraintDetectorTest, RestingStretchesOfTheFootBecomeWindows)
{
    WalkClip("walk", 1.0);
    std::vector<PivotConstraintDetector::ConstraintInfo> windows;
    mDetector.DetectWindows(NameCrc("walk"), mLeg.skeleton, "lFoot[0]", Vec4(0, 0, 0), windows);
    // Asserted first, since the checks below index both windows. At 0.5 the foot is 0.2 above the
    // ground, which separates the two rests.
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_NEAR(windows[0].begin, 0.0f, 1e-5f);
    EXPECT_NEAR(windows[0].end, 0.3f, 1e-5f);
    EXPECT_NEAR(windows[0].position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(windows[1].begin, 0.7f, 1e-5f);
    EXPECT_NEAR(windows[1].end, 1.0f, 1e-5f);
    EXPECT_NEAR(windows[1].position.x, 0.4f, 1e-3f);
    EXPECT_NEAR(windows[1].position.y, 0.0f, 1e-3f);

    // A point off the bone: raised by 0.1, it still rests below the threshold
    // of 0.04 only when lowered instead.
    mDetector.DetectWindows(NameCrc("walk"), mLeg.skeleton, "lFoot[0]", Vec4(0, 0.1f, 0), windows);
    // The vector still held two windows from the first call, so DetectWindows has to empty it
    // before it writes.
    EXPECT_TRUE(windows.empty());
    mDetector.DetectWindows(NameCrc("walk"), mLeg.skeleton, "lFoot[0]", Vec4(0, 0.03f, 0), windows);
    EXPECT_EQ(windows.size(), 2u);
}

TEST_F(PivotConstraintDetectorTest, NothingComesFromAFootNeverLowAMissingBoneOrAMissingClip)
{
    // The foot does not move at all here, but it stays 0.5 above the ground. Rest alone is not
    // enough for a window.
    StepClip("high", {{0, 0, 0.5f}, {1, 0, 0.5f}});
    std::vector<PivotConstraintDetector::ConstraintInfo> windows;
    mDetector.DetectWindows(NameCrc("high"), mLeg.skeleton, "lFoot[0]", Vec4(), windows);
    EXPECT_TRUE(windows.empty());
    auto block = BlockOf({{"high", 1.0f}});
    EXPECT_TRUE(mDetector.DetectFootplants(*block, mLeg.skeleton).empty());

    WalkClip("walk", 1.0);
    // The skeleton has no bone of this name, and the next call names a clip that was never loaded.
    // Both give an empty result and no failure.
    mDetector.DetectWindows(NameCrc("walk"), mLeg.skeleton, "rFoot[0]", Vec4(), windows);
    EXPECT_TRUE(windows.empty());
    mDetector.DetectWindows(NameCrc("absent"), mLeg.skeleton, "lFoot[0]", Vec4(), windows);
    EXPECT_TRUE(windows.empty());
}

TEST_F(PivotConstraintDetectorTest, WindowsOneSampleApartMergeIntoOne)
{
    // At rest, then 0.006 further on from one sample to the next: two
    // windows that touch.
    double const step = 1.0 / 60.0;
    StepClip("slip", {{0, 0, 0}, {0.5, 0, 0}, {0.5 + step, 0.006f, 0}, {1, 0.006f, 0}});
    std::vector<PivotConstraintDetector::ConstraintInfo> windows;
    mDetector.DetectWindows(NameCrc("slip"), mLeg.skeleton, "lFoot[0]", Vec4(), windows);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NEAR(windows[0].begin, 0.0f, 1e-5f);
    EXPECT_NEAR(windows[0].end, 1.0f, 1e-5f);
    // The clip is sampled 60 times a second, which gives 61 samples. The first 31 have x = 0 and
    // the other 30 have 0.006, so the merged position is the average over all samples, about
    // 0.00295.
    EXPECT_NEAR(windows[0].position.x, 0.006f * 30.0f / 61.0f, 1e-4f);
}

TEST_F(PivotConstraintDetectorTest, OneAnimationWritesFixedEventsAndTheEndsOnBeginAndOnEnd)
{
    WalkClip("walk", 1.0);
    auto block = BlockOf({{"walk", 1.0f}});
    std::vector<std::string> texts = mDetector.DetectFootplants(*block, mLeg.skeleton);
    ASSERT_EQ(texts.size(), 4u);  // two windows for each of the two left-foot points
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix and leaves the votes that follow open.
    EXPECT_EQ(texts[0].rfind("\t<CONSTRAINT Type=\"Plant\" Bone=\"lFoot[0]\" BoneOffset=\"-0.010 -0.011 -0.113\" "
                             "PositionVotes=\"",
                             0),
              0u)
        << texts[0];
    // A window that starts with the clip is written as OnBegin without a frame. One that starts or
    // ends inside it gets a frame at 30 per second: 0.3 gives 9 and 0.7 gives 21.
    EXPECT_NE(texts[0].find("\t\t<EVENT Type=\"Constraint\" WindowBegin=\"True\" OnBegin=\"True\" />\n"),
              std::string::npos)
        << texts[0];
    EXPECT_NE(texts[0].find("\t\t<EVENT Type=\"Constraint\" WindowEnd=\"True\" Timing=\"Fixed\" Frame=\"9.000\" "
                            "AnimID=\"walk\" />\n"),
              std::string::npos)
        << texts[0];
    EXPECT_NE(texts[1].find("WindowBegin=\"True\" Timing=\"Fixed\" Frame=\"21.000\""), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("WindowEnd=\"True\" OnEnd=\"True\" />"), std::string::npos) << texts[1];
    EXPECT_EQ(texts[0].substr(texts[0].size() - 15), "\t</CONSTRAINT>\n");
    // Here the end effector is the bone itself, so the attribute is left out.
    EXPECT_EQ(texts[0].find("EndEffector"), std::string::npos);

    // The trace output gets the texts one after another.
    std::FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    PivotConstraintDetector::TraceConstraints(texts, trace);
    // The file position is at the end after writing, so it must go back before the text can be
    // read.
    std::rewind(trace);
    std::string written;
    for (int ch; (ch = std::fgetc(trace)) != EOF;)
        written.push_back(char(ch));
    std::fclose(trace);
    EXPECT_EQ(written, texts[0] + texts[1] + texts[2] + texts[3]);
}

TEST_F(PivotConstraintDetectorTest, OneClipIsDetectedOverABlockOfItAloneTimedToItsDuration)
{
    WalkClip("walk2", 2.0);
    auto block = BlockOf({{"walk2", 2.0f}});
    std::vector<std::string> const texts = mDetector.DetectClipFootplants(NameCrc("walk2"), mLeg.skeleton);
    ASSERT_EQ(texts.size(), 4u);
    // Equal texts show that the clip's own duration of 2 was used as the block's length. The
    // second rest begins at 1.4, which is frame 42.
    EXPECT_EQ(texts, mDetector.DetectFootplants(*block, mLeg.skeleton));
    EXPECT_NE(texts[1].find("WindowBegin=\"True\" Timing=\"Fixed\" Frame=\"42.000\""), std::string::npos) << texts[1];
    EXPECT_TRUE(mDetector.DetectClipFootplants(NameCrc("absent"), mLeg.skeleton).empty());
}

TEST_F(PivotConstraintDetectorTest, SeveralAnimationsWriteVariableEventsWithOneEntryEach)
{
    WalkClip("walk", 1.0);
    WalkClip("stroll", 2.0);
    auto block = BlockOf({{"walk", 1.0f}, {"stroll", 2.0f}});
    std::vector<std::string> texts =
        mDetector.WriteConstraintXml(*block, mLeg.skeleton, "lFoot[0]", "leg", Vec4(0, 0, 0));
    ASSERT_EQ(texts.size(), 2u);
    // The bone and the end effector differ, so the attribute is written. The six votes are three
    // coordinates for each of the two animations.
    EXPECT_NE(texts[0].find(" EndEffector=\"leg\" PositionVotes=\"0.000 0.000 0.000 0.000 0.000 0.000\" >\n"),
              std::string::npos)
        << texts[0];
    // With several animations the event has no single frame. The same window ends at 0.3 in one
    // clip and 0.6 in the other, so each gets its own entry, frames 9 and 18.
    EXPECT_NE(texts[0].find("\t\t<EVENT Type=\"Constraint\" WindowEnd=\"True\" Timing=\"Variable\" >\n"
                            "\t\t\t<EVENTANIM AnimID=\"walk\" Frame=\"9.000\" />\n"
                            "\t\t\t<EVENTANIM AnimID=\"stroll\" Frame=\"18.000\" />\n\t</EVENT>\n"),
              std::string::npos)
        << texts[0];

    // Animations that disagree about the number of windows give nothing.
    StepClip("still", {{0, 0, 0}, {1, 0, 0}});
    // One clip has two windows and the other has one, so the windows cannot be paired.
    auto mixed = BlockOf({{"walk", 1.0f}, {"still", 1.0f}});
    EXPECT_TRUE(mDetector.WriteConstraintXml(*mixed, mLeg.skeleton, "lFoot[0]", "lFoot[0]", Vec4()).empty());
    // The same names in another case leave the end effector out.
    EXPECT_EQ(mDetector.WriteConstraintXml(*block, mLeg.skeleton, "lFoot[0]", "LFOOT[0]", Vec4())[0].find("EndEffector"),
              std::string::npos);
}

TEST_F(PivotConstraintDetectorTest, TheReaderTakesTheTextsBackAsEquivalentPlants)
{
    WalkClip("walk", 1.0);
    auto block = BlockOf({{"walk", 1.0f}});
    // An offset along x does not raise the point, so both windows are still found.
    std::vector<std::string> texts = mDetector.WriteConstraintXml(*block, mLeg.skeleton, "lFoot[0]", "leg", Vec4(0.1f, 0, 0));
    ASSERT_EQ(texts.size(), 2u);

    std::string doc = W::Write(W::ChoreSet({W::Chore("C", {W::Block("step", {}, {W::AnimData("walk")})})}));
    size_t const at = doc.find("</CHOREDATABLOCK>");
    ASSERT_NE(at, std::string::npos) << doc;
    // The texts go just before the closing tag, so that the reader sees them as children of the
    // data block.
    doc.insert(at, texts[0] + texts[1]);
    Def::Definition* file = Read(doc);
    ASSERT_NE(file, nullptr) << doc;
    Block* read = FileBlock(file, "C", "step");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(int(read->Def()->mConstraintsCount), 2) << doc;
    // Built by hand with the bone, end effector and offset, but without events. Equivalence must
    // therefore ignore the events, and the loop checks separately that both were read.
    PlantConstraint expected("DT_RANIM_PLANT_CONSTRAINT");
    expected.PlantBlock()->mBone = int32_t(NameCrc("lFoot[0]"));
    expected.PlantBlock()->mEndEffector = int32_t(NameCrc("leg"));
    expected.SetBoneOffset(0.1f, 0, 0);
    for (int i = 0; i < 2; ++i) {
        auto* plant = dynamic_cast<PlantConstraint*>(
            static_cast<Constraint*>(Def::DefBlockObject(read->Def()->mConstraints[i].mBlock)));
        ASSERT_NE(plant, nullptr);
        EXPECT_TRUE(plant->IsEquivalent(&expected)) << i;
        EXPECT_NE(plant->GetBeginEvent(), nullptr) << i;
        EXPECT_NE(plant->GetEndEvent(), nullptr) << i;
    }
}

} // namespace
