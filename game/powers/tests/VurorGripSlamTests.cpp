// The grip's object smash in the abilities' test world: it turns the grip's
// steering straight down and tells the held character to slam until the
// character's reaction takes the slam (the grip's slam countdown runs) or the
// smash's time is up, and then lets go; a held thing without signals is let go
// at once, and a grip that holds nothing smashes nothing.
#include "game/powers/tests/GameTestWorld.h"

#include "game/locomotion/MoveSetSignals.h"
#include "game/powers/AbilityExecution.h"
#include "game/powers/AbilityManager.h"
#include "game/powers/VurorGripManager.h"
#include "game/powers/VurorPowerStarts.h"
#include "game/schemas/GameSchemas.h"

#include <gtest/gtest.h>

namespace {

using namespace Morvek;
using GameTestWorld::AbilityWorld;

constexpr uint32_t kSlamDuration = 0x26AE1494;

class GripSlamWorld : public AbilityWorld {
protected:
    void SetUp() override
    {
        RegisterGripAbilityAttribSchema();
        AbilityWorld::SetUp();
        gpVurorGripManager = new VurorGripManager;
        RegisterVurorPowerStarts();
        user = Make("user", VintraMath::Vec4(0, 0, 0, 1));
        grip = gpVurorGripManager->CreateVurorGripComp(user);
        gpVurorGripManager->InitVurorGripComp(user);
        Def("plain")->mExecution.funcAbility = ABILITYFUNC_VURORGRIP_OBJECT_SMASH_TARGET;
        SetFloat(Def("plain"), kSlamDuration, 0.5f);
    }
    void TearDown() override
    {
        AbilityManager::Get()->Clear();
        delete gpVurorGripManager;
        gpVurorGripManager = nullptr;
        AbilityWorld::TearDown();
    }
    // The grip holds `ren` in slot 2, its active slot.
    void Hold(RenID ren)
    {
        grip->slots[2].ren = ren;
        grip->slots[2].state = VurorGripParams::kHolding;
        grip->currentSlot = 2;
    }
    bool Smash()
    {
        AbilityData data;
        return ExecuteAbility(user, AbilityKey("plain"), &data);
    }
    // Still held: a slot of the grip has it and has not let it go.
    bool Held(RenID ren)
    {
        const int slot = grip->FindGrippedSlot(ren);
        return slot >= 0 && grip->slots[slot].state == VurorGripParams::kHolding;
    }

    RenID user = 0;
    VurorGripComp* grip = nullptr;
};

TEST_F(GripSlamWorld, TheHeldCharacterSlamsDownUntilItsReactionTakesTheSlamOrTheTimeIsUpThenItIsLetGo)
{
    struct Case {
        const char* name;
        bool taken;   // the held character's reaction takes the slam on the second frame
        int frames;   // frames of 0.1 s until the grip lets go
    };
    for (const Case& c : {Case{"taken", true, 2}, Case{"never taken", false, 5}}) {
        SCOPED_TRACE(c.name);
        const RenID held = Make(c.name, VintraMath::Vec4(0, 2, 3, 1));
        Hold(held);
        grip->slamTimer = 0.0f;
        grip->RecordInputDirection(VintraMath::Vec4(1.0f, 0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(Smash());
        const VintraMath::Vec4& d = grip->GetLastInputDirection();
        EXPECT_FLOAT_EQ(d.x, 0.0f);
        EXPECT_FLOAT_EQ(d.y, -1.0f) << "straight down";
        EXPECT_FLOAT_EQ(d.z, 0.0f);
        int frame = 0;
        while (Held(held) && frame < 10) {
            EXPECT_TRUE(InSignalOf(held, kIn_DoGripSlam)) << "told to slam while held, frame " << frame;
            if (c.taken && frame == 1)
                grip->slamTimer = 0.6f;
            Step(0.1f);
            ++frame;
        }
        EXPECT_EQ(frame, c.frames) << "let go";
        EXPECT_FALSE(InSignalOf(held, kIn_DoGripSlam)) << "and no longer told to slam";
    }
}

TEST_F(GripSlamWorld, AHeldThingWithoutSignalsIsLetGoAtOnceAndAnEmptyGripSmashesNothing)
{
    EXPECT_FALSE(Smash()) << "nothing held";
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0);
    const RenID crate = MakeAt("crate", VintraMath::Vec4(0, 2, 3, 1));
    Hold(crate);
    EXPECT_TRUE(Smash());
    EXPECT_FALSE(Held(crate)) << "let go at once";
    EXPECT_EQ(AbilityManager::Get()->LiveCount(), 0) << "no timer left behind";
}

} // namespace
