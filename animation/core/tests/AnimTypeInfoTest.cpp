/*
 * Checks the run-time type records of the animation classes, whose lists hold the ids of a class's
 * base chain with the root first. The table test turns ids back into names through a hand-kept set
 * of records, so that a mismatch reads as class names and not as numbers. The remaining tests
 * cover what the table cannot show: a first request from several threads, a list with no room
 * left, and queries made through an object. A record hands out one stored list, so addresses are
 * compared as well as contents.
 */
#include "animation/core/AnimTypeInfo.h"

#include "animation/core/StaticUpdateContext.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Morvek::Animation;

// An id without a record in known comes out as "?", which makes the comparison with the expected
// chain fail visibly. The search does not stop at a hit, so a later record with the same id would
// win.
std::vector<std::string> Names(const TypeIdList& list, const std::vector<const AnimTypeInfo*>& known)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.mCount; ++i) {
        std::string name = "?";
        for (const AnimTypeInfo* info : known)
            if (info->Id() == list.mIds[i])
                name = info->Name();
        names.push_back(name);
    }
    return names;
}

TEST(AnimTypeInfo, ListsHoldTheBaseChainRootFirst)
{
    namespace T = AnimTypes;
    // A class named in a chain below must be here, its bases included.
    const std::vector<const AnimTypeInfo*> known = {
        &T::PlaybackNode, &T::DummyNode, &T::AnimSourceNode, &T::BlockNode, &T::ProceduralAnimNode, &T::ModifierNode, &T::FadeNode,
        &T::IKNode, &T::OverrideTransformNode, &T::TrackTargetNode, &T::TransitionNode, &T::TransitionBlendNode, &T::TransitionSpliceNode,
        &T::OverlayNode, &T::Params, &T::SmoothLocomoteParams, &T::StrafeParams, &T::SpeedParams, &T::AngleParams, &T::SpeedAngleParams,
        &T::AimParams, &T::LungeParams, &T::TurnAngleParams, &T::SpeedTurnAngleParams, &T::Pos3DParams, &T::Pos3DSphericalParams,
        &T::AngleHitReactionParams, &T::LungeHitReactionParams, &T::BlockEvent, &T::BlockEventFadeIn, &T::BlockEventFadeOut,
        &T::BlockEventWithAttrs, &T::BlockModifier, &T::BlockModifierIK, &T::BlockModifierOverrideTransform, &T::BlockModifierTrackTarget,
        &T::Constraint, &T::PlantConstraint, &T::GroundPlantConstraint, &T::ParamSetter, &T::StaticUpdateContext};
    struct Case {
        const AnimTypeInfo& info;
        std::vector<std::string> chain;
    };
    // The rows cover chains of one, two and three ids. A class registered under the wrong base
    // shows up as a wrong entry before its own name.
    const Case cases[] = {
        {T::PlaybackNode, {"PlaybackNode"}},
        {T::DummyNode, {"PlaybackNode", "DummyNode"}},
        {T::OverlayNode, {"PlaybackNode", "OverlayNode"}},
        {T::BlockNode, {"PlaybackNode", "AnimSourceNode", "BlockNode"}},
        {T::ProceduralAnimNode, {"PlaybackNode", "AnimSourceNode", "ProceduralAnimNode"}},
        {T::FadeNode, {"PlaybackNode", "ModifierNode", "FadeNode"}},
        {T::TrackTargetNode, {"PlaybackNode", "ModifierNode", "TrackTargetNode"}},
        {T::TransitionBlendNode, {"PlaybackNode", "TransitionNode", "TransitionBlendNode"}},
        {T::TransitionSpliceNode, {"PlaybackNode", "TransitionNode", "TransitionSpliceNode"}},
        {T::SpeedParams, {"Params", "SpeedParams"}},
        {T::Pos3DSphericalParams, {"Params", "Pos3DSphericalParams"}},
        {T::AngleHitReactionParams, {"Params", "AngleParams", "AngleHitReactionParams"}},
        {T::LungeHitReactionParams, {"Params", "LungeParams", "LungeHitReactionParams"}},
        {T::BlockEventWithAttrs, {"BlockEvent", "BlockEventWithAttrs"}},
        {T::BlockModifierOverrideTransform, {"BlockModifier", "BlockModifierOverrideTransform"}},
        {T::GroundPlantConstraint, {"Constraint", "PlantConstraint", "GroundPlantConstraint"}},
        {T::ParamSetter, {"ParamSetter"}},
        {T::StaticUpdateContext, {"StaticUpdateContext"}},
    };
    for (const Case& c : cases) {
        const TypeIdList& list = c.info.List();
        EXPECT_EQ(list.mCount, int32_t(c.chain.size())) << c.info.Name();
        EXPECT_EQ(Names(list, known), c.chain) << c.info.Name();
        // Ties the id to the name: changing one without the other fails here.
        EXPECT_EQ(c.info.Id(), NameCrc(c.info.Name())) << c.info.Name();
        EXPECT_EQ(&c.info.List(), &list) << c.info.Name();  // built once
    }
    // Containment runs one way: a derived list holds the ids of its bases, while a base's list
    // knows nothing of what derives from it.
    EXPECT_TRUE(T::TransitionBlendNode.List().Contains(T::TransitionNode.Id()));
    EXPECT_FALSE(T::TransitionBlendNode.List().Contains(T::ModifierNode.Id()));
    EXPECT_TRUE(T::GroundPlantConstraint.List().Contains(T::PlantConstraint.Id()));
    EXPECT_FALSE(T::PlantConstraint.List().Contains(T::GroundPlantConstraint.Id()));
    EXPECT_EQ(T::AngleHitReactionParams.List().mCount, 3);
    EXPECT_EQ(T::SpeedParams.List().mCount, 2);
    EXPECT_EQ(T::ParamSetter.List().mIds[0], NameCrc("ParamSetter"));
}

TEST(AnimTypeInfo, ListsAreBuiltOnceWhicheverThreadAsksFirst)
{
    // Asking for a derived list first builds its bases' lists on the way.
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread writes its own element, and the vector never
    // reallocates under them.
    std::vector<const TypeIdList*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &AnimTypes::LungeHitReactionParams.List(); });
    for (std::thread& t : threads)
        t.join();
    // Read only after all joins, when no slot is still being written. Equal addresses mean that no
    // thread got a list of its own.
    for (const TypeIdList* list : seen) {
        ASSERT_EQ(list, seen[0]);
        EXPECT_EQ(list->mCount, 3);
    }
    // Building the derived list must not add its id to the base's own list, which still holds just
    // Params and LungeParams.
    EXPECT_EQ(AnimTypes::LungeParams.List().mCount, 2);
}

TEST(AnimTypeInfo, AFullListKeepsItsFirstThirtyTwoIds)
{
    TypeIdList list;
    // Ids 1 to 32 land in slots 0 to 31. Ids 33 to 40 find no room and are dropped, so the count
    // stays put and the last slot keeps 32.
    for (uint32_t id = 1; id <= 40; ++id)
        list = MakeTypeIdList(&list, id);
    EXPECT_EQ(list.mCount, kMaxTypeIds);
    EXPECT_EQ(list.mIds[kMaxTypeIds - 1], 32u);
    EXPECT_FALSE(list.Contains(33));
    // A null base starts a new root, so the list holds just the given id.
    const TypeIdList single = MakeTypeIdList(nullptr, 7);
    EXPECT_EQ(single.mCount, 1);
    EXPECT_TRUE(single.Contains(7));
}

TEST(AnimTypeInfo, ObjectsAnswerTheTypeQueriesOfTheirClass)
{
    const StaticUpdateContext context;
    // Asked through the base reference, so the answers must come from the object's own class.
    const TypedObject& object = context;
    EXPECT_STREQ(object.GetTypeName(), "StaticUpdateContext");
    EXPECT_EQ(object.GetTypeId(), NameCrc("StaticUpdateContext"));
    EXPECT_TRUE(object.IsOfType(AnimTypes::StaticUpdateContext));
    EXPECT_FALSE(object.IsOfType(AnimTypes::ParamSetter));
}

} // namespace
