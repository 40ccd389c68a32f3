// The reaction parameters that default to what last hit the character: its
// game component's last damage gives the direction, the force, the bone its
// body was struck on and the combo flag.
#include "game/reactions/ReactionTable.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameDamage.h"
#include "engine/base/GameManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace Morvek {

namespace {

const GameDamage* LastDamageOf(RenID owner)
{
    GameComp* comp = gpGameManager ? gpGameManager->FindGameComp(owner) : nullptr;
    return comp ? &comp->LastDamage() : nullptr;
}

void ProvideHitDirection(RenID owner, ReactionParamValue& out)
{
    const GameDamage* damage = LastDamageOf(owner);
    const VintraMath::Vec4 d = damage ? damage->GetHitDirection() : VintraMath::Vec4(0, 1, 0, 1);
    out.vec[0] = d.x, out.vec[1] = d.y, out.vec[2] = d.z;
}

void ProvideHitForce(RenID owner, ReactionParamValue& out)
{
    const GameDamage* damage = LastDamageOf(owner);
    out.vec[0] = damage ? damage->extraFloat[0] : 0.0f;
}

// The bone of the physical part the hit struck, "Root" when it struck none.
void ProvideHitBone(RenID owner, ReactionParamValue& out)
{
    const GameDamage* damage = LastDamageOf(owner);
    const auto* body = damage ? static_cast<const MorvekPhysicsEntity_Base*>(damage->GetHitEntity()) : nullptr;
    const AnimationComp* anim = gpAnimationManager && body ? gpAnimationManager->GetAnimationComp(owner) : nullptr;
    const uint32_t bone = anim ? anim->GetPhysicalPartForEntity(body) : 0u;
    out.word = int32_t(bone != 0 ? bone : NameCrc("Root"));
}

void ProvideCombo(RenID owner, ReactionParamValue& out)
{
    const GameDamage* damage = LastDamageOf(owner);
    out.flag = damage && (damage->typeWord & kDamageFromAbility) != 0;
}

} // namespace

void InstallReactionProviders()
{
    ReactionParamProvider* cells = ReactionProviderCells();
    cells[kProvideHitForce] = ProvideHitForce;
    cells[kProvideHitBone] = ProvideHitBone;
    cells[kProvideHitDirection] = ProvideHitDirection;
    cells[kProvideCombo] = ProvideCombo;
}

} // namespace Morvek
