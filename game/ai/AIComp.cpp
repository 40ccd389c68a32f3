#include "game/ai/AIComp.h"

#include "game/ai/AIBrain.h"
#include "game/ai/AIManager.h"
#include "game/components/SpawnerManager.h"
#include "game/locomotion/MobilityComp.h"
#include "game/locomotion/MobilityManager.h"
#include "game/locomotion/SteeringCursor.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

const uint32_t kAIFailToFindPathEvent = NameCrc("FailToFindPath");

AIComp::AIComp(RenID ren) : renID(ren)
{
    if (RenAttribGetInt(ren, kAIBossTypeAttrib) == kAIBossTypeValue) {
        brain = new AIBrain(ren, eBrainBossOverwrite);
        mBossBrain = true;
    } else if (gpAIManager) {
        brain = gpAIManager->CreateBrain(ren);
    }
}

AIComp::~AIComp()
{
    if (mBossBrain)
        delete brain;
}

void AIComp::Init()
{
    if (gpAIManager && gpAIManager->AreAllBrainsDisabled())
        SetBrainDisabled(kAIBrainOff | kAIMoveSetOff);
    mayFly = RenAttribGetBoolean(renID, kAIMayFlyAttrib);
    mayJump = RenAttribGetBoolean(renID, kAIMayJumpAttrib);
    largeMover = RenAttribGetFloat(renID, kMoverRadiusAttrib) > kAILargeMoverRadius;
    thirdMovement = RenAttribGetBoolean(renID, kAIThirdMovementAttrib);
    // The AI's character set-up: it walks as a physical character where it stands.
    if (Ren* ren = RenGetRecord(renID); ren && ren->physics)
        ren->physics->CreateCharacter(ren->location ? ren->location->matrix : VintraMath::Mat44());
}

void AIComp::SetIsFlying(bool on)
{
    flying = on;
    if (MobilityComp* mobility = FindMobilityComp(renID))
        mobility->applyGravity = !on;
}

void AIComp::NotifyMobilityStuck(const VintraMath::Vec4& position)
{
    stuckAt.push_back(position);
    if (brain && !brain->HandleEvent(kAIFailToFindPathEvent, nullptr))
        brain->HandleEvent(kAIMoverStuckEvent, nullptr);
}

void AIComp::StartJumpTo(const VintraMath::Vec4& point, int, int) { jumpTargets.push_back(point); }

void AIComp::Think()
{
    if (IsPooled())
        return;
    ++thinks;
}

void AIComp::Move() { ++moves; }
void AIComp::React() { ++reacts; }

void AIComp::HandlePerceptionEvent(RenID source, const VintraMath::Vec4& position, uint32_t eventCrc)
{
    perceived.push_back({source, position, eventCrc});
}

void AIComp::Recycle()
{
    ++recycles;
    if (spawner != 0 && !IsPooled())
        LeaveSpawner(*this, false);
    if (groupId != 0 && gpAIManager)
        gpAIManager->RemoveFromAIGroup(int(groupId), renID);
    groupId = 0;
    spawner = 0;
    active = false;
}

int AIComp::GetBrainType() const { return brain ? brain->GetBrainType() : eBrainNone; }

bool AIComp::IsPooled() const
{
    const Ren* ren = RenGetRecord(renID);
    return ren && (ren->flags & kRenFlagPooled) != 0;
}

} // namespace Morvek
