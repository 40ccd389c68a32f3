// The choice of the Ren a thrown object flies at: characters and other
// social Rens near the object, inside a cone or a targeting pyramid along the
// throw, scored by their priority, their angle off the throw and their
// distance; never the thrower, the object, what the thrower holds or its own
// weapon.

#include "game/components/GameQuorvaneComp.h"

#include "game/ai/AIManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/components/SocialManager.h"
#include "game/player/TargetingPyramid.h"
#include "game/powers/VurorGripManager.h"

#include "engine/entity/LocationComp.h"

#include <algorithm>
#include <cmath>

namespace Morvek {

namespace {

// Lengths below this count as zero, both for the throw direction and for the gap to a candidate,
// so visit never divides by a distance close to zero.
constexpr float kNoLength = 1.1920929e-7f;
constexpr float kHalfPi = 1.5707964f;
constexpr int kMaxAIs = 100;
constexpr int kMaxGridComps = 100;
constexpr int kMaxListedComps = 50;

} // namespace

RenID GameQuorvaneComp::FindThrowTarget(RenID thrower, RenID origin, const float direction[3], float range,
                                        float coneAngle, float horizontalAngle, float verticalAngle)
{
    const Ren* originRecord = RenGetRecord(origin);
    const VintraMath::Vec4* at = RenRecordGetPosition(originRecord);
    // A missing position or a direction without length ends the search with 0, the same answer as
    // when no candidate scores.
    if (!at || VintraMath::Vec3Mag(direction) < kNoLength)
        return 0;
    float d[3];
    VintraMath::Vec3NormalizeSafe(d, direction);
    const VintraMath::Vec4 o = *at;

    const VurorGripComp* grip = FindVurorGripComp(thrower);
    const QuorvaneServices& services = GetQuorvaneServices();
    // Stays 0 when the thrower is not a player or the service is not bound, and then it rules out
    // no weapon.
    const RenID excludedWeapon =
        IsPlayerRen(thrower) && services.playerHeldMeleeWeapon ? services.playerHeldMeleeWeapon(thrower) : 0;

    // Every candidate list lives on the stack for this one choice.
    RenID ais[kMaxAIs];
    // The count is capped at the array's size so that the loop over ais cannot run past its end.
    const int aiCount = gpAIManager ? std::min(gpAIManager->GetAIsInRadius(o, range, nullptr, ais, kMaxAIs), kMaxAIs) : 0;
    CompsInRadius<SocialComp> grid, listed;
    grid.Reset(range, o, kMaxGridComps);
    listed.Reset(range, o, kMaxListedComps);
    if (gpSocialManager) {
        gpSocialManager->GetGridSocialCompsInRadius(o, range, nullptr, grid, kMaxGridComps);
        gpSocialManager->GetListedSocialCompsInRadius(o, range, nullptr, listed, kMaxListedComps);
    }
    if (aiCount <= 0 && grid.count == 0 && listed.count == 0)
        return 0;

    TargetingPyramid pyramid(std::cos(horizontalAngle), std::cos(verticalAngle), range, 0.0f, 1.0f);
    TargetingPyramid::SetFrame(pyramid.frame, d);
    const QuorvaneTargetPrefs& prefs = services.targetPrefs;

    // Starting at 0 with a strict comparison means a candidate must score above 0 to win, and on a
    // tie the one visited first stays, so AIs come before the Rens from the social lists.
    float best = 0.0f;
    RenID result = 0;
    auto visit = [&](const SocialComp* q) {
        const RenID r = q->renID;
        if (q->targetPriorityWeight <= 0.0f || r == origin || r == thrower || r == excludedWeapon)
            return;
        VintraMath::Vec4 p;
        const Ren* record = RenGetRecord(r);
        if (!record)
            return;
        RenGetAimPosition(record, p, originRecord, nullptr);
        float v[3];
        VintraMath::Vec3Sub(v, p, o);
        const float dist = VintraMath::Vec3Mag(v);
        // The candidate's own radius stretches the range. With range 10 and radius 1 a Ren at
        // distance 11 still passes with a distance score of 0, and one at 5.5 gets 0.5.
        const float limit = range + q->targetRadius;
        if (dist < kNoLength || dist > limit)
            return;
        const float distScore = 1.0f - dist / limit;
        // Rounding can push the cosine slightly past 1, where asin has no result, hence the clamp.
        const float cosine = std::clamp((v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dist, -1.0f, 1.0f);
        // This equals the arc cosine: straight ahead gives 0, sideways half pi, straight behind
        // pi.
        const float angle = kHalfPi - std::asin(cosine);
        float angleLimit = coneAngle;
        // A negative cone angle selects the pyramid test, and the angle score is then measured
        // against the horizontal angle. The negated comparison in the cone branch also turns away
        // an angle that is not a number.
        if (coneAngle >= 0.0f) {
            if (!(coneAngle >= angle))
                return;
        } else {
            if (!pyramid.Contains(&o.x, d, &p.x, q->targetRadius, pyramid.frame))
                return;
            angleLimit = horizontalAngle;
        }
        if (grip && grip->FindGrippedSlot(r) >= 0)
            return;
        // An angle at half the limit contributes half of the angle influence, and one at the limit
        // contributes nothing.
        const float score = prefs.autoTargetPriorityInfluence * q->autoTargetWeightOffset +
                            (1.0f - angle / angleLimit) * prefs.autoTargetAngleInfluence +
                            distScore * prefs.autoTargetDistInfluence;
        if (score > best) {
            best = score;
            result = r;
        }
    };
    for (int i = 0; i < aiCount; ++i)
        if (const SocialComp* q = gpSocialManager ? gpSocialManager->GetSocialComp(ais[i]) : nullptr)
            visit(q);
    // An AI that the social lists return as well was scored above.
    for (const CompsInRadius<SocialComp>* list : {&grid, &listed})
        for (int i = 0; i < list->count; ++i)
            if (!gpAIManager || !gpAIManager->HasAIComp(list->comps[i]->renID))
                visit(list->comps[i]);
    return result;
}

} // namespace Morvek
