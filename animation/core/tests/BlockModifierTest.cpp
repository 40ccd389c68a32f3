/*
 * Exercises how block modifiers turn lists of attribute names and values into settings, how two
 * modifiers are compared, and how creators are found by name CRC. The fixture registers the
 * definition schemas afresh before a test and empties the creator table after it, so registrations
 * do not carry over. Most tests follow one path: Make builds a modifier, feeds it attributes, and
 * the test reads the outcome from the modifier's definition block. The creator test goes through
 * the registry and Create instead.
 */
#include "animation/core/AnimationDefCallbacks.h"
#include "animation/core/BlockModifier.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

namespace {

using namespace Morvek::Animation;

class BlockModifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Def::ClearDefSchemas();
        RegisterChoreSetSchema();
        RegisterAnimationDefCallbacks();
    }
    void TearDown() override
    {
        GetCreators().clear();
        Def::ClearDefSchemas();
    }
    template <class T>
    std::unique_ptr<T> Make(std::vector<const char*> attributes)
    {
        // Attributes are read as name/value pairs, so the list is closed by a null pair rather
        // than a single null. An empty list becomes just that pair and leaves the defaults in
        // place.
        attributes.push_back(nullptr);
        attributes.push_back(nullptr);
        // The first argument ends up in mWhenActive, which the IK defaults test expects to be 5.
        auto modifier = std::make_unique<T>(5, 1);
        modifier->SetAttributes(attributes.data(), "block");
        return modifier;
    }
};

TEST_F(BlockModifierTest, IKDefaultsHoldWithoutAttributes)
{
    auto ik = Make<BlockModifierIK>({"TargetID", "door", "AuxTargetPosOffset", "1 2 3"});
    EXPECT_EQ(ik->IKBlock()->mEndEffector, 0);
    // Name CRCs sit in signed fields while NameCrc gives an unsigned value, hence the cast before
    // comparing.
    EXPECT_EQ(uint32_t(ik->IKBlock()->mBodyRoot), NameCrc("Hips[0]"));
    EXPECT_EQ(uint32_t(ik->IKBlock()->mTargetID), NameCrc("door"));
    EXPECT_EQ(ik->IKBlock()->mHasAuxTargetOffset, 1);
    EXPECT_FLOAT_EQ(ik->IKBlock()->mAuxTargetOffset.mPos.z, 3.0f);
    EXPECT_FLOAT_EQ(ik->IKBlock()->mTargetOffset.mQuat.w, 1.0f);
    EXPECT_EQ(ik->IKBlock()->mWhenActive, 5);
}

TEST_F(BlockModifierTest, ChannelLettersReplaceOnlyTheirGroup)
{
    struct Case {
        const char* name;
        const char* value;
        int32_t flags;
    };
    // The low three bits (7) are translation x, y, z and the next three (56) are rotation.
    // Starting from 63, "xz" gives 1 + 4 + 56 = 61, "Y" gives 2 + 56 = 58, and rotation "x" gives
    // 7 + 8 = 15. An empty value clears its own group and leaves 56. Attribute names and channel
    // letters are matched without regard to case.
    const Case cases[] = {{"TranslationChannels", "xz", 61}, {"translationchannels", "Y", 58},
                          {"RotationChannels", "x", 15},     {"TranslationChannels", "", 56}};
    for (Case const& c : cases) {
        auto o = Make<BlockModifierOverrideTransform>({c.name, c.value});
        EXPECT_EQ(o->OverrideBlock()->mChannelFlags, c.flags) << c.name << " " << c.value;
    }
    auto o = Make<BlockModifierOverrideTransform>({"DampIfBlendingOut", "maybe", "CoordType", "model"});
    EXPECT_EQ(o->OverrideBlock()->mDampIfBlendingOut, 1);   // unknown keyword leaves it
    EXPECT_EQ(o->OverrideBlock()->mCoordType, 1);
}

TEST_F(BlockModifierTest, TrackTargetAttributesInOrder)
{
    // RotateType "Pitch" also writes the rotation axis, setting it to x. A RotationAxis given
    // after it therefore wins, which makes the order of the attributes significant.
    auto pitch = Make<BlockModifierTrackTarget>({"RotateType", "Pitch"});
    EXPECT_EQ(pitch->TrackTargetBlock()->mRotateType, 1);
    EXPECT_FLOAT_EQ(pitch->TrackTargetBlock()->mRotationAxis.x, 1.0f);
    auto later = Make<BlockModifierTrackTarget>({"RotateType", "Pitch", "RotationAxis", "0 0 2"});
    EXPECT_FLOAT_EQ(later->TrackTargetBlock()->mRotationAxis.x, 0.0f);
    EXPECT_FLOAT_EQ(later->TrackTargetBlock()->mRotationAxis.z, 1.0f);   // normalised
    // A zero vector has no direction to normalise, so the axis ends up along z instead of holding
    // zeros or NaN.
    auto tiny = Make<BlockModifierTrackTarget>({"TranslationAxis", "0 0 0"});
    EXPECT_FLOAT_EQ(tiny->TrackTargetBlock()->mTranslationAxis.z, 1.0f);

    struct Case {
        const char* value;
        float weight;
    };
    // Weights are clamped to the range 0 to 1: 1.7 becomes 1, -3 becomes 0, and 0.25 passes
    // through.
    for (Case c : {Case{"1.7", 1.0f}, Case{"-3", 0.0f}, Case{"0.25", 0.25f}}) {
        auto t = Make<BlockModifierTrackTarget>({"TrackingWeight", c.value});
        EXPECT_FLOAT_EQ(t->TrackTargetBlock()->mTrackingWeight, c.weight) << c.value;
    }
    auto defaults = Make<BlockModifierTrackTarget>({});
    EXPECT_EQ(defaults->TrackTargetBlock()->mMaxRotation, FLT_MAX);
    EXPECT_FLOAT_EQ(defaults->TrackTargetBlock()->mPredictiveTargetingFrame, -1.0f);
}

TEST_F(BlockModifierTest, EquivalenceLooksAtWhatTheNodeUses)
{
    // With RotateType "Any" the rotation axis has no effect, so a and b match despite different
    // axes. With "AboutLocalAxis" the axis matters, and the same difference separates c from d.
    auto a = Make<BlockModifierTrackTarget>({"BoneName", "head", "RotateType", "Any", "RotationAxis", "1 0 0"});
    auto b = Make<BlockModifierTrackTarget>({"BoneName", "head", "RotateType", "Any", "RotationAxis", "0 1 0"});
    auto c = Make<BlockModifierTrackTarget>({"BoneName", "head", "RotateType", "AboutLocalAxis", "RotationAxis", "1 0 0"});
    auto d = Make<BlockModifierTrackTarget>({"BoneName", "head", "RotateType", "AboutLocalAxis", "RotationAxis", "0 1 0"});
    EXPECT_TRUE(a->IsEquivalentTo(b.get()));
    EXPECT_FALSE(c->IsEquivalentTo(d.get()));
    EXPECT_FALSE(a->IsEquivalentTo(nullptr));
    auto ik = Make<BlockModifierIK>({});
    EXPECT_FALSE(a->IsEquivalentTo(ik.get()));
    // A target offset of 0.01 does not break equivalence, whereas a different end effector does.
    auto ik2 = Make<BlockModifierIK>({"TargetPosOffset", "0.01 0 0"});
    EXPECT_TRUE(ik->IsEquivalentTo(ik2.get()));
    auto ik3 = Make<BlockModifierIK>({"EndEffector", "hand"});
    EXPECT_FALSE(ik->IsEquivalentTo(ik3.get()));
}

// Counts its own destructions through the caller's integer, so a test can tell when the registry
// lets go of a creator.
struct CountingCreator : BlockModifierCreatorIK {
    explicit CountingCreator(int* deleted) : deleted(deleted) {}
    ~CountingCreator() override { ++*deleted; }
    int* deleted;
};

TEST_F(BlockModifierTest, ASecondCreatorUnderTheSameNameReplacesTheFirst)
{
    int deleted = 0;
    RegisterCreator(NameCrc("IK"), new CountingCreator(&deleted));
    auto* second = new CountingCreator(&deleted);
    RegisterCreator(NameCrc("IK"), second);
    // The registry owns what it is given: the second registration under "IK" deletes the first
    // creator at once, and lookups then return the second.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(FindCreator(NameCrc("IK")), second);
    EXPECT_EQ(FindCreator(NameCrc("TrackTarget")), nullptr);
    const char* attributes[] = {"EndEffector", "hand", nullptr, nullptr};
    // Create passes its numbers on to the modifier, the second one becoming mNodePlacement, and
    // applies the attributes before returning, so the result needs no further setup. The caller
    // owns it.
    std::unique_ptr<BlockModifier> made(second->Create(2, 4, attributes, "block"));
    auto* ik = dynamic_cast<BlockModifierIK*>(made.get());
    ASSERT_NE(ik, nullptr);
    EXPECT_EQ(uint32_t(ik->IKBlock()->mEndEffector), NameCrc("hand"));
    EXPECT_EQ(ik->IKBlock()->mNodePlacement, 4);
}

} // namespace
