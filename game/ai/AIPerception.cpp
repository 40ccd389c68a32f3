#include "game/ai/AIPerception.h"

#include "game/ai/AIManager.h"
#include "game/components/Vec3Ops.h"

#include "engine/entity/LocationComp.h"
#include "physics/MorvekPhysicsCastInput.h"

namespace Morvek {

using VintraMath::Vec4;

void AIPerception::Refresh(RenID ai, float now)
{
    if (const Vec4* position = RenGetPosition(ai))
        eyePosition = Vec4(position->x, position->y + eyeHeight, position->z, 1.0f);
    lastUpdateTime = now;
}

void AIPerception::RememberUnreachable(const Vec4& position, float seconds, float now)
{
    Unreachable* slot = &unreachable[0];
    for (Unreachable& u : unreachable) {
        if (!u.used || u.timer.IsDone(now)) {
            slot = &u;
            break;
        }
        if (u.timer.startTime < slot->timer.startTime)
            slot = &u;
    }
    slot->position = position;
    slot->timer.Start(seconds, now);
    slot->used = true;
}

void AIPerception::ForgetUnreachableNear(const Vec4& point, float radius, float now)
{
    const float reach = kUnreachableReach + radius;
    for (Unreachable& u : unreachable) {
        if (u.used && !u.timer.IsDone(now) && DistanceSq3(u.position, point) <= reach * reach)
            u.timer.Start(0.0f, now);
    }
}

bool AIPerception::IsPositionReachable(RenID ai, const Vec4& position, float now) const
{
    for (const Unreachable& u : unreachable) {
        if (u.used && !u.timer.IsDone(now) &&
            DistanceSq3(u.position, position) < kUnreachableReach * kUnreachableReach)
            return false;
    }
    Vec4 tether;
    float leash = 0.0f;
    if (gpAIManager && gpAIManager->GetLeash(ai, &tether, &leash))
        return DistanceSq3(tether, position) <= leash * leash;
    return true;
}

void AIPerception::AddHate(RenID source, float amount)
{
    for (Hate& h : hate) {
        if (h.source == source && source != 0) {
            h.weight += amount;
            return;
        }
    }
    for (int i = 0; i < kHateEntries; ++i) {
        if (hate[i].source == 0 || hate[i].weight < amount) {
            for (int j = kHateEntries - 1; j > i; --j)
                hate[j] = hate[j - 1];
            hate[i] = {source, amount + 1.0f};
            return;
        }
    }
}

void AIPerception::DecayHate(float now, float decayTime)
{
    if (lastHateDecayTime >= 0.0f) {
        const float elapsed = now - lastHateDecayTime;
        if (elapsed > 0.0f && decayTime > 0.0f) {
            const float factor = decayTime / (elapsed + decayTime);
            for (Hate& h : hate) {
                h.weight *= factor;
                if (h.weight < 1.0f)
                    h.source = 0;
            }
        }
    }
    lastHateDecayTime = now;
}

float AIPerception::HateOf(RenID source) const
{
    for (const Hate& h : hate)
        if (h.source == source && source != 0)
            return h.weight;
    return 1.0f;
}

void AIPerception::SetupVisibilityCast(MorvekPhysics::CastInput& input, const Vec4& eye, const Vec4& target, RenID ai,
                                       RenID targetRen)
{
    input.from = Vec4(eye.x, eye.y, eye.z, 1.0f);
    input.to = Vec4(target.x, target.y, target.z, 1.0f);
    if (ai != kNoRen)
        MorvekPhysics::CastInput::IgnoreRen(ai, input, true);
    if (targetRen != kNoRen)
        MorvekPhysics::CastInput::IgnoreRen(targetRen, input, true);
}

} // namespace Morvek
