// A destructible object's reaction to breaking: the fracture notice to its
// entity and one fracture effect when the kit added nodes, and the hit
// fracture that pushes and breaks the tets a blow struck.
#include "simulation/destruction/DMMComp.h"

#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMReporting.h"
#include "simulation/destruction/DMMServices.h"

#include "simulation/destruction/DMMAffectorManager.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/math/Random.h"

#include "DMMMaterial.h"
#include "DMMObject.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

namespace Morvek {

namespace {

constexpr uint32_t kAttrHitNoFracture = 0x102EC3EF;
constexpr uint32_t kAttrHitPushStrength = 0xF8271C0D;
constexpr float kHitPushScale = 10000.0f;

} // namespace

// Handles the nodes from previousNodes up to nodes, which are the ones a break added. With 100
// before and 120 now the notice carries 20 and the loops visit 100 to 119. The notice goes out
// before the checks, so it is sent even without a kit object or manager.
void DMMComp::OnFractured(uint32_t nodes, uint32_t previousNodes)
{
    if (const auto send = GetDMMServices().sendFracture)
        send(mRenID, int32_t(nodes) - int32_t(previousNodes));
    if (!mObject || !gpDMMManager)
        return;

    Pixelux::Node* all = mObject->BeginNodes();
    // One report a new node that lies in a tet.
    DMMReporting::PriorityFilteredReport& reports = DMMReporting::Reports::Instance().mFractures;
    // The object's own count is a second bound, in case the number passed in is larger than what
    // the buffer holds.
    for (uint32_t i = previousNodes; all && i < nodes && i < mObject->GetNumNodes(); ++i) {
        Pixelux::Tet* const* tets = all[i].BeginTets();
        if (!tets || tets == all[i].EndTets() || !*tets)
            continue;
        const Pixelux::Vector& p = all[i].GetPos();
        const float position[3] = {p.x, p.y, p.z};
        reports.Add(DMMReporting::PriorityFilteredEntry(position, mAudioMaterial, VintraMath::RandomFloat()));
    }

    // One fracture effect, at the first new node whose material has one.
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
        // A spaced effect may be turned down; if nothing started at this node, the search moves on
        // to the next one. Both kinds can start at the same node.
        if (info->mFractureAreaEffect &&
            gpDMMManager->TriggerSpacedEffect(info->mFractureAreaEffect, info->mFractureAreaDistanceSq, at))
            ++started;
    }

    if (HasFlags(kDMMGrippablePieces))
        MakeGripHandles();
}

namespace {

// Destroys the handles of an earlier fracture, but not the one the player holds.
void ClearGripHandles(AttachmentComp& attachments, RenID held)
{
    // Gathered first and destroyed afterwards, because destroying an attached entity could change
    // the list of points being walked.
    std::vector<RenID> doomed;
    for (const AttachPoint& point : attachments.points) {
        const RenID ren = point.GetAttachedRen();
        // Only entities with an affector component count as handles, which is what MakeGripHandles
        // gives them; other attachments stay.
        if (ren != kNoRen && ren != held && gpDMMAffectorManager && gpDMMAffectorManager->GetDMMAffectorComp(ren))
            doomed.push_back(ren);
    }
    for (const RenID ren : doomed)
        RenDestroy(ren);
}

} // namespace

// Gives each island of more than three nodes one handle, attached at one of its nodes, with an
// affector limited to that island. Handles from an earlier fracture go first, except the one in
// the player's hand.
void DMMComp::MakeGripHandles()
{
    if (!gpAttachmentManager || !mObject || !mRen)
        return;
    AttachmentComp* attachments = gpAttachmentManager->GetOrCreateComp(mRenID);
    if (!attachments)
        return;
    const auto heldHook = GetDMMServices().heldGripRen;
    const RenID held = heldHook ? heldHook() : kNoRen;
    if (!attachments->points.empty())
        ClearGripHandles(*attachments, held);

    VintraMath::Mat44 world, inverse;
    if (mRen->location)
        world = mRen->location->matrix;
    // Attach points are stored relative to the entity, so without an inverse no handle can be
    // placed.
    if (!VintraMath::Mat44Invert(inverse, world))
        return;
    static const uint32_t kRoot = NameCrc("root");
    const Pixelux::Island* islands = mObject->BeginIslands();
    const uint32_t islandCount = mObject->GetNumIslands();
    // Counts the islands large enough for a handle and serves only for names. If island 0 is too
    // small, island 1 gets the name DMMGrip000 while its affector is still limited to index 1.
    int piece = 0;
    for (uint32_t i = 0; islands && i < islandCount; ++i) {
        const Pixelux::Island& island = islands[i];
        if (!island.BeginNodes() || island.GetNumNodes() <= 3)
            continue;
        Pixelux::Vector lo, hi;
        island.GetBoundingBox(&lo, &hi);
        const float c[3] = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
        // The squared half diagonal of the box: sides of 2, 4 and 4 give 1 + 4 + 4 = 9, so the
        // affector's radius becomes 3.
        const float radiusSq = (lo.x - c[0]) * (lo.x - c[0]) + (lo.y - c[1]) * (lo.y - c[1]) + (lo.z - c[2]) * (lo.z - c[2]);
        for (Pixelux::Node* const* n = island.BeginNodes(); n != island.EndNodes(); ++n) {
            const Pixelux::Vector& p = (*n)->GetPos();
            const float d = (p.x - c[0]) * (p.x - c[0]) + (p.y - c[1]) * (p.y - c[1]) + (p.z - c[2]) * (p.z - c[2]);
            if (d > radiusSq)
                continue;
            VintraMath::Mat44 at, local;
            at.m[3][0] = p.x, at.m[3][1] = p.y, at.m[3][2] = p.z;
            VintraMath::Mat44Mul(local, at, inverse);
            AttachPoint* point = attachments->CreateAttachPoint(kRoot, kRoot, &local, true);
            // Without a point the next node of the island is tried, whereas a handle that cannot
            // be created ends the search for this island.
            if (!point)
                continue;
            char name[24];
            std::snprintf(name, sizeof name, "DMMGrip%03d", piece);
            Ren* handle = RenCreate(name, mRen->pathKey);
            if (!handle)
                break;
            if (gpLocationManager)
                if (LocationComp* location = gpLocationManager->GetOrCreateLocationComp(handle->renID)) {
                    location->matrix = local;
                    BumpLocationEpoch();
                }
            if (const auto setUp = GetDMMServices().setUpGripHandle)
                setUp(handle->renID);
            attachments->AttachToPoint(point, handle->renID);
            point->PlaceAttached(world, mRenID);
            if (gpDMMAffectorManager)
                if (DMMAffectorComp* affector = gpDMMAffectorManager->GetOrCreateComp(handle->renID)) {
                    affector->SetTarget(mRenID);
                    affector->radius = std::sqrt(radiusSq);
                    // The island the piece was made from, not the running number of the handle.
                    affector->RestrictToIsland(int(i));
                }
            // One handle is enough for an island, so its other nodes are skipped.
            break;
        }
        ++piece;
    }
}

bool DMMComp::IsPieceHeldByPlayer() const
{
    const auto heldHook = GetDMMServices().heldGripRen;
    const RenID held = heldHook ? heldHook() : kNoRen;
    const AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(mRenID) : nullptr;
    // Nothing held must end here, or an empty attach point could match kNoRen and count as a held
    // piece.
    if (held == kNoRen || !attachments)
        return false;
    for (const AttachPoint& point : attachments->points)
        if (point.GetAttachedRen() == held)
            return true;
    return false;
}

// Applies one blow to the tets in mHitTets, pushing their nodes, breaking them, or both, as the
// entity's attributes allow. A disabled object ignores the blow unless it was waiting for an
// impact, in which case the blow enables it. Without an entity record there is no push, but
// breaking is still allowed.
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
        // Thawing and enabling come before the forces, since nodes still frozen or anchored would
        // be held in place. A blow that may neither push nor break leaves the object frozen.
        ThawOnImpact();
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
                // The repulsor gets the unit direction and f, while this second push also grows
                // with the length. Strength 0.5 and direction (0, 3, 4) give f = 5000 and length
                // 5, so m = 25000 and the vector is (0, 15000, 20000).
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
    // Depends only on a struck tet and a hit point, so the notice is sent even when the attributes
    // allowed neither push nor fracture.
    if (!mHitTets.empty() && hitPoint)
        if (const auto send = GetDMMServices().sendHitFracture)
            send(mRenID, *hitPoint);
}

} // namespace Morvek
