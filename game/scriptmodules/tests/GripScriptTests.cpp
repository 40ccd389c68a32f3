// The grip through the scripts' road into the abilities: a world script's
// "Lift" of a group lifts a crate of the physics world off the floor, and a
// later "Throw" sends it flying along the gripper's facing, while the frames
// run the grip, the physics and the AI manager's think pass.
#include "game/scriptmodules/tests/GameScriptTestSupport.h"

#include "engine/base/EngineTime.h"
#include "engine/entity/RenAttribs.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/schemas/GameSchemas.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "physics/tests/CharacterRoom.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Morvek;

constexpr char kGroup[] = "Plenk/Abilities/grip.abilityGroup.xml";
constexpr float kFrame = 1.0f / 30.0f;

// "Lift" with slow caps and a still hold; "Throw" at the grip's default speed.
const char kGroupXml[] = R"(<?xml version="1.0"?>
<AbilityGroup><mAbilities>
<Ability ver="1"><strName>Lift</strName><mExecution><funcAbility>Vazid Grip Lift</funcAbility></mExecution>
<mAbilityAttribs><ATTRIB_GROUP_ABILITY_VURORGRIP>
<ability_lift_magic_havok_counter_vuror_scaler>1</ability_lift_magic_havok_counter_vuror_scaler>
<ability_lift_havok_linear_damping>1</ability_lift_havok_linear_damping>
<ability_lift_havok_angular_damping>1</ability_lift_havok_angular_damping>
<ability_lift_havok_max_linear_velocity>4</ability_lift_havok_max_linear_velocity>
<ability_lift_havok_max_angular_velocity>4</ability_lift_havok_max_angular_velocity>
<ability_hold_havok_linear_damping>20</ability_hold_havok_linear_damping>
<ability_hold_havok_angular_damping>20</ability_hold_havok_angular_damping>
<ability_hold_havok_max_linear_velocity>1</ability_hold_havok_max_linear_velocity>
<ability_hold_havok_max_angular_velocity>1</ability_hold_havok_max_angular_velocity>
</ATTRIB_GROUP_ABILITY_VURORGRIP></mAbilityAttribs></Ability>
<Ability ver="1"><strName>Throw</strName><mExecution><funcAbility>Vazid Grip Throw</funcAbility></mExecution></Ability>
</mAbilities></AbilityGroup>
)";

class GripScriptTest : public GameScriptTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        RegisterAbilityAttribSchema();
        RegisterGripAbilityAttribSchema();
        StartHostWithFiles({{kGroup, kGroupXml}});
        BindAbilityServices();
        RegisterVurorPowerStarts();
        AbilityManager::Get()->Clear();
        gpVurorGripManager = new VurorGripManager;
        CharacterRoom::Floor(*rig.world);
    }
    void TearDown() override
    {
        AbilityManager::Get()->Clear();
        ResetAbilityStarts();
        delete gpVurorGripManager;
        gpVurorGripManager = nullptr;
        Fixture::TearDown();
    }
    // A 12 kg crate half a metre on a side resting on the floor.
    RenID Crate(const VintraMath::Vec4& at)
    {
        const RenID id = MakePlain("crate", at);
        PhysicsComp* comp = gpPhysicsManager->GetOrCreatePhysicsComp(id);
        CharacterRoom::DynamicBodyOf(*rig.world, *comp, id, at.x, at.y, at.z, 0.25f, 12.0f);
        return id;
    }
    // Frames of the game: the grip, the physics and the AI manager's think pass.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            gEngineFrameTime = kFrame;
            gEngineRealFrameTime = kFrame;
            gEngineGameTime += kFrame;
            gpVurorGripManager->ThinkAll();
            rig.world->Step(kFrame, false);
            gpPhysicsManager->UpdateAll(kFrame);
            gpAIManager->ThinkAll(kFrame);
        }
    }
    static VintraMath::Vec4 At(RenID ren) { return *RenGetPosition(ren); }
};

TEST_F(GripScriptTest, AScriptsLiftRaisesACrateAndALaterThrowSendsItAlongTheGrippersFacing)
{
    const RenID gripper = MakeAI("gripper", VintraMath::Vec4(0, 0, 0, 1));
    ASSERT_NE(gpVurorGripManager->CreateVurorGripComp(gripper), nullptr);
    gpVurorGripManager->InitVurorGripComp(gripper);
    const RenID crate = Crate(VintraMath::Vec4(0, 0.25f, 4, 1));
    Frames(15);
    const float resting = At(crate).y;
    ASSERT_NEAR(resting, 0.25f, 0.05f);
    ASSERT_TRUE(Run(std::string("game.ExecuteAbilityGroup(gripper, '") + kGroup + "', 'Lift', crate)"));
    const VurorGripComp* grip = gpVurorGripManager->GetVurorGripComp(gripper);
    ASSERT_EQ(grip->FindGrippedSlot(crate), grip->currentSlot);
    ASSERT_GE(grip->currentSlot, 0);
    Frames(45);
    EXPECT_GT(At(crate).y, resting + 1.0f) << "lifted";
    const float heldZ = At(crate).z;
    ASSERT_TRUE(Run(std::string("game.ExecuteAbilityGroup(gripper, '") + kGroup + "', 'Throw', nil)"));
    Frames(20);
    EXPECT_GT(At(crate).z, heldZ + 1.5f) << "thrown along the gripper's facing (+z)";
    EXPECT_EQ(grip->FindGrippedSlot(crate), -1) << "the grip let it go";
}

} // namespace
