/*
 * Works out where a game character's track-target and IK modifiers should point, from the current
 * player, AI and damage state. The factory picks a node by the modifier's type and leaves other
 * modifiers to its base class. On each request the track-target node switches on the modifier's
 * target name; melee goes to a stick-aware method for players and to a turn-rate-limited one for
 * AIs, which may lead a moving target. State that outlasts a call, such as the AI's remaining
 * turn, lives behind the game world and not in the nodes' code here.
 */
#include "animation/gamelayer/GameAnimPlaybackNodeFactoryPlenk.h"

#include "animation/core/BlockModifier.h"
#include "animation/core/ConstraintSolver.h"
#include "animation/core/SourceNodes.h"
#include "animation/core/VecOps.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/ChoreManager.h"
#include "animation/gamelayer/GameAnimParamSetterBases.h"
#include "animation/gamelayer/GameAnimPlaybackNodes.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameAnimWorld.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Sphere.h"

#include <cmath>

namespace Morvek {

namespace GameAnimTypes {
// Each entry names its core type as parent. Constant initialisation makes both usable from any
// static initialiser, whatever order the source files start up in.
constinit const Animation::AnimTypeInfo GameAnimTrackTargetNodePlenk{"GameAnimTrackTargetNodePlenk",
                                                                     &Animation::AnimTypes::TrackTargetNode};
constinit const Animation::AnimTypeInfo GameAnimIKNodePlenk{"GameAnimIKNodePlenk", &Animation::AnimTypes::IKNode};
} // namespace GameAnimTypes

using namespace Animation::VecOps;

namespace {

// Compared with a squared length, so the real cut-off is a length of about 0.00035.
constexpr float kNoInputSq = 1.1920929e-7f;   // a stick direction shorter than this is no input
using VintraMath::kPi;
constexpr float kMeleeDropAngle = 0.34906584f;   // 20°: past it the feet are no longer planted

// R's position when it is live and placed, else one unit ahead of the fallback.
Vec4 PositionOrAhead(RenID entity, RenID fallback)
{
    Vec4 position;
    // The entity's position counts only if the lookup succeeds. Otherwise a fallback at (2, 0, 5)
    // facing (0, 0, 1) yields (2, 0, 6).
    if (GameAnimIsLiveEntity(entity) && GameAnimGetPosition(entity, position))
        return position;
    GameAnimGetPosition(fallback, position);
    return Add(position, GameAnimForwardOf(fallback));
}

// O plus the left stick's direction, or plus F with the stick at rest.
Vec4 AheadByStick(GameAnimPlayerState const& player, Vec4 const& O, Vec4 const& F)
{
    Vec4 const& stick = player.leftStickDir2D;
    const Vec4 dir(stick.x, stick.y, stick.z);
    return Add(O, LengthSq(dir) < kNoInputSq ? F : dir);
}

} // namespace

// --- track-target node -----------------------------------------------------------------------

void GameAnimTrackTargetNodePlenk::GetTarget(TQPair& target)
{
    // Reset first, so that every path that finds nothing leaves the caller a default transform and
    // not a stale one.
    target = TQPair();
    Animation::BlockModifierTrackTarget const* modifier = GetModifier();
    Vec4 O;
    if (!modifier || !GameAnimGetPosition(mOwner, O))
        return;
    GameAnimWorld& world = GetGameAnimWorld();
    const Vec4 F = GameAnimForwardOf(mOwner);
    GameAnimPlayerState* player = world.GetPlayer(mOwner);
    // The aim, melee and ranged cases test for a player before an AI, so an owner that is both is
    // handled as a player there.
    const bool ai = GameAnimHasAIComp(mOwner);
    Vec4 point;
    bool found = false;
    switch (uint32_t(modifier->TrackTargetBlock()->mTargetName)) {
    case kTrackTargetPlayer:
        // Despite the name, this follows whatever entity the AI currently targets, and yields
        // nothing for an owner without an AI. The point is raised one unit: (3, 0, 4) becomes (3,
        // 1, 4).
        if (const RenID aimed = ai ? world.GetAICurrentTarget(mOwner) : 0; GameAnimIsLiveEntity(aimed)) {
            point = Add(PositionOrAhead(aimed, mOwner), Vec4(0.0f, 1.0f, 0.0f));
            found = true;
        }
        break;
    case kTrackTargetAimPos:
        if (player) {
            point = AheadByStick(*player, O, F);
            found = true;
        } else if (ai && world.GetAIAimTarget(mOwner, point)) {
            found = true;
            if (const RenID secondary = world.GetAISecondaryAimRen(mOwner)) {
                // Keep the aim's horizontal reach and height, turned toward the secondary entity.
                const Vec4 offset = Sub(point, O);
                // With an aim offset of (3, 1.5, 4) the reach is 5, so a secondary entity due +x
                // moves the aim to O + (5, 1.5, 0).
                const float reach = std::sqrt(offset.x * offset.x + offset.z * offset.z);
                Vec4 toward = Sub(PositionOrAhead(secondary, mOwner), O);
                toward.y = 0.0f;
                const float length = Length(toward);
                // A secondary entity straight above, below or on the owner gives no heading; the
                // AI's own aim point then stands, and the division by zero is avoided.
                if (length > 0.0f)
                    point = Add(O, Vec4(toward.x / length * reach, offset.y, toward.z / length * reach));
            }
        }
        break;
    case kTrackTargetLookAtPos: found = ai && world.GetAILookAtPos(mOwner, point); break;
    case kTrackTargetHitPos: {
        GameAnimDamageInfo damage;
        found = world.GetLastDamage(mOwner, damage) && damage.hitFlagSet;
        // Copied even when there is no hit; found decides whether it is used.
        point = damage.hitPosition;
        break;
    }
    case kTrackTargetMelee:
        if (player)
            found = MeleeTarget(point);
        else if (ai)
            found = TurningTarget(point);
        break;
    case kTrackTargetRanged:
        if (player) {
            found = GameAnimIsLiveEntity(player->rangedTarget) &&
                    world.GetAimPosition(player->rangedTarget, mOwner, &player->rangedAimHint, point);
            // Without a usable target the player aims straight ahead; unlike melee, the stick has
            // no say here.
            if (!found) {
                point = Add(O, F);
                found = true;
            }
        } else if (const RenID aimed = ai ? world.GetAICurrentTarget(mOwner) : 0; GameAnimIsLiveEntity(aimed)) {
            // The AI's ranged aim uses the plain position, with neither the lead nor the turn
            // limit of its melee aim.
            point = PositionOrAhead(aimed, mOwner);
            found = true;
        }
        break;
    case kTrackTargetVurorLocked:
        // Here and for the last attacker a target is always reported: with no live entity it is
        // the point ahead of the owner.
        point = PositionOrAhead(world.GetVurorLockedRen(mOwner), mOwner);
        found = true;
        break;
    case kTrackTargetLastHitBy:
        point = PositionOrAhead(world.GetLastHitBy(mOwner), mOwner);
        found = true;
        break;
    default: break;
    }
    if (found)
        target.t = Vec4(point.x, point.y, point.z);
}

// Needs an owner with a player state, which is used unchecked; GetTarget calls it only after
// finding one. It always yields a point, since a missing target falls back to the stick or the
// facing.
bool GameAnimTrackTargetNodePlenk::MeleeTarget(Vec4& out)
{
    GameAnimWorld& world = GetGameAnimWorld();
    GameAnimPlayerState* player = world.GetPlayer(mOwner);
    Vec4 O;
    GameAnimGetPosition(mOwner, O);
    const Vec4 F = GameAnimForwardOf(mOwner);
    player->meleeTargetRequested = true;
    if (!GameAnimIsLiveEntity(player->meleeTarget) ||
        !world.GetAimPosition(player->meleeTarget, mOwner, &player->meleeAimHint, out))
        out = AheadByStick(*player, O, F);
    if (ChoreManager* chores = AnimationManager::GetChoreManager(mOwner)) {
        const Vec4 toTarget = Sub(out, O);
        const float length = Length(toTarget);
        if (length > 0.0f) {
            const Vec4 D = Scale(toTarget, 1.0f / length);
            // The angle between two unit vectors, precise near 0° and 180° where an arccosine is
            // not. For F (0, 0, 1) and D (1, 0, 0) both lengths are √2, giving 2 × 45° = 90°.
            // Height counts too, as the vectors are not flattened.
            const float angle = 2.0f * std::atan2(Length(Sub(D, F)), Length(Add(D, F)));
            // Turning this far to the target: the planted feet let go.
            if (angle > kMeleeDropAngle)
                if (Animation::ConstraintSolver* solver = chores->GetConstraintSolver())
                    solver->Clear();
        }
    }
    return true;
}

Vec4 GameAnimTrackTargetNodePlenk::PredictedTargetPosition(RenID target)
{
    GameAnimWorld& world = GetGameAnimWorld();
    const Vec4 T = PositionOrAhead(target, mOwner);
    float lead = GetModifier()->TrackTargetBlock()->mPredictiveTargetingFrame;
    // Written as a negation so that NaN, like zero and negative leads, also means no prediction.
    if (!(lead > 0.0f))
        return T;
    // Frames at 30 per second become seconds: 15 frames are 0.5 s. A target at (0, 0, 10) moving
    // at (2, 0, 0) is then taken to be at (1, 0, 10).
    lead /= 30.0f;
    Vec4 velocity;
    if (!world.GetVelocity(target, velocity))
        return T;
    const float speed = Length(velocity);
    if (speed <= 0.0f)
        return T;
    const Vec4 V = Scale(velocity, 1.0f / speed);
    Vec4 O;
    GameAnimGetPosition(mOwner, O);
    // The target is traced as a point, so the sphere carries both radii. Two radii of 0.5 give
    // 0.9, a little under touching distance, so a path that merely grazes the owner keeps its
    // lead.
    const VintraMath::Sphere sphere(O.x, O.y, O.z,
                                    0.9f * (world.GetPhysicsRadius(mOwner) + world.GetPhysicsRadius(target)));
    float distance = 0.0f;
    // A target that would run into the owner within the lead is taken where it is.
    if (sphere.Intersects(distance, T, V, speed * lead))
        return T;
    return Add(T, Scale(V, speed * lead));
}

// Turns toward the target at a limited rate. The whole angle is measured once, on the first
// update, and later calls pay it off, so target movement after that is not followed. Each call
// that gets as far as the step uses one up, so a second call in the same frame would turn the
// owner's aim twice.
bool GameAnimTrackTargetNodePlenk::TurningTarget(Vec4& out)
{
    GameAnimWorld& world = GetGameAnimWorld();
    Vec4 O;
    GameAnimGetPosition(mOwner, O);
    const Vec4 F = GameAnimForwardOf(mOwner);
    const RenID aimed = world.GetAICurrentTarget(mOwner);
    if (!GameAnimIsLiveEntity(aimed) || world.GetAIPerceptionCounter(mOwner) > 0) {
        out = Add(O, F);
        return true;
    }
    const float rate = GetModifier()->TrackTargetBlock()->mBlendOrientAnglePerFrame;   // degrees per 1/30 s
    // A full circle per frame is no limit at all, so the stored turn is bypassed and the target is
    // followed afresh on each call.
    if (rate >= 360.0f) {
        out = PredictedTargetPosition(aimed);
        return true;
    }
    float* remaining = world.GetAIRemainingTurn(mOwner);
    if (!remaining) {
        out = Add(O, F);
        return true;
    }
    if (IsFirstUpdate()) {
        const Vec4 toTarget = Sub(PredictedTargetPosition(aimed), O);
        *remaining = GameAnimWrapAngle(VintraMath::Vec3SignedAngleXZ(F, toTarget));
    }
    // At rate 6 and a frame of 1/60 s the step is 6° × 0.5 = 3°, in radians and with the sign of
    // the turn left.
    const float step = std::copysign(rate * kPi / 180.0f * GameAnimFrameTime() * 30.0f, *remaining);
    // The last step is cut to what remains, so the turn never overshoots: with 2° left and a 3°
    // step it turns 2°.
    const float turn = std::fabs(*remaining) < std::fabs(step) ? *remaining : step;
    Vec4 turned;
    VintraMath::Vec3RotateY_UA(turned, F, turn);
    // The point lies three units out along the turned facing, so it carries a direction and not
    // the target's distance.
    out = Add(O, Scale(Vec4(turned.x, turned.y, turned.z), 3.0f));
    *remaining -= turn;
    return true;
}

// --- IK node ---------------------------------------------------------------------------------

int32_t GameAnimIKNodePlenk::HasSecondaryTarget(Animation::BlockModifierIK const* modifier, TQPair& goal)
{
    static const uint32_t kProjectile = NameCrc("Projectile");
    Animation::BlockNode const* block = GetBlockNode();
    // The type is checked before the cast; a block node of another kind gives owner 0, and so no
    // player and no target.
    const RenID owner = block && block->Is(GameAnimTypes::GameAnimBlockNode)
                            ? static_cast<GameAnimBlockNode const*>(block)->GetOwner()
                            : 0;
    if (!modifier || uint32_t(modifier->IKBlock()->mTargetID) != kProjectile)
        return kNoTarget;
    GameAnimPlayerState const* player = owner ? GetGameAnimWorld().GetPlayer(owner) : nullptr;
    if (!player)
        return kNoTarget;
    Vec4 const& reach = player->projectileReachPos;
    // Only the position is written, and the return value says so; the goal's rotation stays as the
    // caller left it. When there is no target the goal is untouched.
    goal.t = Vec4(reach.x, reach.y, reach.z);
    return kPositionOnly;
}

// --- factory ---------------------------------------------------------------------------------

Animation::ModifierNode* GameAnimPlaybackNodeFactoryPlenk::CreateModifierNode(Animation::PlaybackNode* child,
                                                                              Animation::BlockModifier const* modifier)
{
    // The type test is what makes the static_cast below valid. A null modifier fails both tests
    // and goes on to the base factory.
    if (modifier && modifier->IsOfType(Animation::AnimTypes::BlockModifierIK)) {
        auto* node = new GameAnimIKNodePlenk(child, GetOwner());
        node->SetModifier(static_cast<Animation::BlockModifierIK const*>(modifier));
        return node;
    }
    if (modifier && modifier->IsOfType(Animation::AnimTypes::BlockModifierTrackTarget)) {
        auto* node = new GameAnimTrackTargetNodePlenk(child, GetOwner());
        node->SetModifier(static_cast<Animation::BlockModifierTrackTarget const*>(modifier));
        return node;
    }
    return GameAnimPlaybackNodeFactory::CreateModifierNode(child, modifier);
}

} // namespace Morvek
