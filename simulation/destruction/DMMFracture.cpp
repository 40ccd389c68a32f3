// A destructible object's reaction to breaking: the fracture notice to its
// entity and one fracture effect when the kit added nodes, and the hit
// fracture that pushes and breaks the tets a blow struck.
#include "simulation/destruction/DMMComp.h"

#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMServices.h"

#include "engine/entity/RenAttribs.h"

#include "DMMMaterial.h"
#include "DMMObject.h"

#include <cfloat>
#include <cmath>

namespace Morvek {

namespace {

constexpr uint32_t kAttrHitNoFracture = 0x102EC3EF;
constexpr uint32_t kAttrHitPushStrength = 0xF8271C0D;
constexpr float kHitPushScale = 10000.0f;

} // namespace

void DMMComp::OnFractured(uint32_t nodes, uint32_t previousNodes)
{
    if (const auto send = GetDMMServices().sendFracture)
        send(mRenID, int32_t(nodes) - int32_t(previousNodes));
    if (!mObject || !gpDMMManager)
        return;

    // One fracture effect, at the first new node whose material has one.
    Pixelux::Node* all = mObject->BeginNodes();
    int started = 0;
    for (uint32_t i = previousNodes; all && i < nodes && i < mObject->GetNumNodes() && started == 0; ++i) {
        Pixelux::Node& node = all[i];
        Pixelux::Tet* const* tets = node.BeginTets();
        if (!tets || tets == node.EndTets() || !*tets || !(*tets)->GetMaterial())
            continue;
        const auto* info = static_cast<const DMMMaterialInfo*>((*tets)->GetMaterial()->GetUserData());
        if (!info || (!info->mFractureEffect && !info->mFractureAreaEffect))
            continue;
        VintraMath::Mat44 at;
        at.m[3][0] = node.GetPos().x, at.m[3][1] = node.GetPos().y, at.m[3][2] = node.GetPos().z;
        if (info->mFractureEffect) {
            gpDMMManager->TriggerEffect(info->mFractureEffect, at);
            ++started;
        }
        if (info->mFractureAreaEffect &&
            gpDMMManager->TriggerSpacedEffect(info->mFractureAreaEffect, info->mFractureAreaDistanceSq, at))
            ++started;
    }
}

void DMMComp::HitFracture(const VintraMath::Vec4* hitPoint, const Pixelux::Vector* fracture,
                          const VintraMath::Vec4* pushDirection)
{
    if (HasFlags(kDMMDisabled) && !(mFlags2 & kDMM2DisabledUntilImpact))
        return;
    if (!mObject || !mObject->BeginTets())
        return;
    const float strength = mRen ? RenRecordAttribGetFloat(mRen, kAttrHitPushStrength) : 0.0f;
    const bool noFracture = mRen && RenRecordAttribGetBoolean(mRen, kAttrHitNoFracture);
    const bool push = strength > FLT_MIN;
    if ((push || !noFracture) && !mHitTets.empty()) {
        mObject->ClearObjectState(kDMMObjectFrozen);
        if (mFlags2 & kDMM2DisabledUntilImpact) {
            SetDisabled(false);
            mFlags2 &= ~kDMM2DisabledUntilImpact;
        }
        const float f = strength * kHitPushScale;
        // A zero push direction pushes nothing rather than handing the kit a NaN.
        const float length = pushDirection ? std::sqrt(pushDirection->x * pushDirection->x +
                                                       pushDirection->y * pushDirection->y +
                                                       pushDirection->z * pushDirection->z)
                                           : 0.0f;
        Pixelux::Tet* tets = mObject->BeginTets();
        const uint32_t count = mObject->GetNumTets();
        for (const int index : mHitTets) {
            if (index < 0 || uint32_t(index) >= count)
                continue;
            Pixelux::Tet& tet = tets[index];
            if (push && length > 0.0f) {
                const Pixelux::Vector u{pushDirection->x / length, pushDirection->y / length,
                                        pushDirection->z / length, 0.0f};
                for (int k = 0; k < 4; ++k)
                    if (Pixelux::Node* n = tet.GetNode(k))
                        n->AddRepulsor(u, 0.0f, 0.0f, f);
                const float m = f * length;
                for (int k = 0; k < 4; ++k)
                    if (Pixelux::Node* n = tet.GetNode(k))
                        n->AddVuror({u.x * m, u.y * m, u.z * m, 0.0f});
            }
            if (!noFracture && fracture)
                for (int k = 0; k < 4; ++k)
                    if (Pixelux::Node* n = tet.GetNode(k))
                        n->Fracture(*fracture);
        }
    }
    if (!mHitTets.empty() && hitPoint)
        if (const auto send = GetDMMServices().sendHitFracture)
            send(mRenID, *hitPoint);
}

} // namespace Morvek
