// Object proxies against destructible material: the grip's pushes and lifts
// mirrored onto a proxy's nodes, the ray check that hands a fast body over
// to the destruction simulation, and the swept drag of the material a very
// fast body passes through.
#include "simulation/destruction/DMMComp.h"

#include "simulation/destruction/DMMManager.h"
#include "simulation/destruction/DMMRayCast.h"
#include "simulation/destruction/DMMServices.h"
#include "simulation/destruction/DMMSweptShape.h"

#include "DMMIsland.h"
#include "DMMMaterial.h"
#include "DMMNode.h"
#include "DMMObject.h"
#include "DMMTet.h"

#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include <cmath>

namespace Morvek {

namespace {

constexpr uint32_t kCastFilter = 4543;
constexpr uint32_t kRayCastFlags = 4543;
constexpr uint32_t kDragCastFlags = 0x4031BF;
constexpr uint32_t kRayKindMask = 73;        // kinds 0x1 and 0x8; 0x40 keeps out kinds 0x10 and 0x20
constexpr uint32_t kMaxDragHits = 32;
constexpr float kMinDragStep = 0.00001f;
constexpr uint32_t kDMM2TakeoverStrayed = kDMM2NoTakeover;  // the last takeover ended by straying

// An awake proxy of a physics body (not a character's).
bool TakesProxyForces(uint32_t flags)
{
    return (flags & (kDMMReactsToGrip | kDMMCharacterProxy | kDMMProxyAwake)) == (kDMMReactsToGrip | kDMMProxyAwake);
}

} // namespace

void DMMComp::ApplyProxyVuror(const VintraMath::Vec4& force)
{
    if (!TakesProxyForces(mFlags) || !mObject || !mObject->BeginNodes() || !(mMassScale != 0.0f))
        return;
    const float share = 1.0f / mMassScale / float(mObject->GetNumNodes());
    mObject->AddVurorToNodes(mObject->BeginNodes(), mObject->EndNodes(),
                             Pixelux::Vector{force.x * share, force.y * share, force.z * share});
    mFlags |= kDMMFullRefresh;
}

// Each tet's weight under the acceleration, shared among its four nodes.
void DMMComp::ApplyProxyAcceleration(const VintraMath::Vec4& acceleration)
{
    if (!TakesProxyForces(mFlags) || !mObject)
        return;
    Pixelux::Tet* tets = mObject->BeginTets();
    for (uint32_t i = 0; tets && i < mObject->GetNumTets(); ++i) {
        Pixelux::Tet& tet = tets[i];
        Pixelux::Node* n[4] = {tet.GetNode(0), tet.GetNode(1), tet.GetNode(2), tet.GetNode(3)};
        if (!n[0] || !n[1] || !n[2] || !n[3])
            continue;
        const Pixelux::Vector& p0 = n[0]->GetPos();
        const Pixelux::Vector& p1 = n[1]->GetPos();
        const Pixelux::Vector& p2 = n[2]->GetPos();
        const Pixelux::Vector& p3 = n[3]->GetPos();
        const float ax = p0.x - p3.x, ay = p0.y - p3.y, az = p0.z - p3.z;
        const float bx = p1.x - p3.x, by = p1.y - p3.y, bz = p1.z - p3.z;
        const float cx = p2.x - p3.x, cy = p2.y - p3.y, cz = p2.z - p3.z;
        const float volume = std::fabs(ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx)) / 6.0f;
        const float density = tet.GetMaterial() ? tet.GetMaterial()->Get(Pixelux::kDensity) : 0.0f;
        const float k = density * volume * 0.25f;
        const Pixelux::Vector f{acceleration.x * k, acceleration.y * k, acceleration.z * k};
        for (Pixelux::Node* node : n)
            node->AddVuror(f);
    }
    mFlags |= kDMMFullRefresh;
}

// A hit hands the body over to the destruction simulation for five frames.
void DMMComp::DoHavokVsDmmRaycastCheck(const VintraMath::Vec4& from, const VintraMath::Vec4& to)
{
    MorvekPhysics::CastInput cast;
    cast.SetupInput(&from.x, &to.x, nullptr, kCastFilter, kRayCastFlags, false, "DoHavokVsDmmRaycastCheck");
    VintraMath::Vec4 point, normal;
    float distance = 0.0f;
    RenID owner = kNoRen;
    if (DMMCastRay(gpDMMManager, cast, &point, &normal, &distance, &owner, kRayKindMask)) {
        mFlags2 |= kDMM2TakeoverRequested;
        mTakeoverFrames = 5;
    }
}

void DMMComp::DoHavokSweptShapeDragger(const VintraMath::Vec4& from, const VintraMath::Vec4& to)
{
    DMMDragAlongSweptBody(mPhysicsComp ? mPhysicsComp->FirstBody() : nullptr, from, to, "DoHavokSweptShapeDragger");
}

void DMMDragAlongSweptBody(MorvekPhysicsEntity_Base* body, const VintraMath::Vec4& from, const VintraMath::Vec4& to,
                           const char* tag)
{
    const float dt = DMMFrameTime();
    if (!(dt >= kMinDragStep) || !gpDMMManager)
        return;
    const VintraMath::Vec4 v((to.x - from.x) / dt, (to.y - from.y) / dt, (to.z - from.z) / dt, 0.0f);
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const VintraMath::Vec4 unit = speed > 0.0f ? VintraMath::Vec4(v.x / speed, v.y / speed, v.z / speed, 0.0f)
                                               : VintraMath::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    if (!body)
        return;
    MorvekPhysics::CastInput cast;
    cast.SetupInput(&from.x, &to.x, nullptr, kCastFilter, kDragCastFlags, false, tag);
    cast.sweptEntity = body;
    MorvekPhysics::CastHit hits[kMaxDragHits];
    Ren* objects[kMaxDragHits] = {};
    uint32_t count = 0;
    if (!DMMCastSweptShape(gpDMMManager, cast, hits, objects, kMaxDragHits, &count) || count == 0)
        return;
    for (uint32_t i = 0; i < count && i < kMaxDragHits; ++i) {
        DMMComp* hit = objects[i] ? static_cast<DMMComp*>(objects[i]->destructible) : nullptr;
        if (!hit)
            continue;
        if (!hit->HasFlags(kDMMGroup2 | kDMMReactsToGrip)) {
            if (hit->mFlags2 & kDMM2DisabledUntilImpact) {   // asleep until something strikes it
                hit->SetDisabled(false);
                hit->mFlags2 &= ~kDMM2DisabledUntilImpact;
            }
            hit->DragHitTets(unit, speed);
        }
        hit->mHitTets.clear();
    }
}

} // namespace Morvek

namespace Morvek {

void DMMComp::UpdateProxyTakeover()
{
    if (!mObject || HasFlags(kDMMDisabled))
        return;
    if (mPhysicsComp && mFilterRefreshFrames != 0) {
        --mFilterRefreshFrames;
        mPhysicsComp->RefreshIgnoredRens();
    }
    if (mFlags2 & kDMM2TakeoverRequested) {
        if (const auto release = GetDMMServices().releaseGrips)
            release(mRenID);
        if (mTakeoverFrames == 0)
            mFlags2 &= ~kDMM2TakeoverRequested;
    }
    VintraMath::BoundingBox box = mInitialBox;
    const float dt = DMMFrameTime();
    const auto endTakeover = [this] {
        mTakeoverFrames = 0;
        SetCollisionGroup(1);
        if (mPhysicsComp)
            mPhysicsComp->SetAngularVelocityAll(VintraMath::Vec4(0, 0, 0, 0), 0.0f);
    };
    if (mTakeoverFrames == 0) {
        mFlags2 &= ~kDMM2TakeoverStrayed;
        VintraMath::Vec4 lo, hi;
        const MorvekPhysicsEntity_Base* first = mPhysicsComp ? mPhysicsComp->FirstBody() : nullptr;
        const auto* kit = dynamic_cast<const MorvekPhysicsEntity_Havok*>(first);
        if (mPhysicsComp && ((kit && kit->IsActive()) || mPhysicsComp->TestCollisionFlags(0x100)) &&
            mPhysicsComp->GetAabb(lo, hi))
            box = VintraMath::BoundingBox(lo, hi);
    } else {
        const Pixelux::Island* island = mObject->BeginIslands();
        if (!island || !(island->GetIslandState() & 0x40))
            --mTakeoverFrames;
        Pixelux::Vector lo, hi;
        if (mObject->GetBoundingBox(&lo, &hi))
            box = VintraMath::BoundingBox(VintraMath::Vec4(lo.x, lo.y, lo.z, 0), VintraMath::Vec4(hi.x, hi.y, hi.z, 0));
        const Pixelux::Tet* tet = mObject->BeginTets();
        if (tet && mPhysicsComp && tet->GetNode(0) && tet->GetNode(1) && tet->GetNode(2) && tet->GetNode(3)) {
            // The body's pose from the first tet's frame (origin at its first corner).
            const Pixelux::Vector& p0 = tet->GetNode(0)->GetPos();
            const Pixelux::Vector& p1 = tet->GetNode(1)->GetPos();
            const Pixelux::Vector& p2 = tet->GetNode(2)->GetPos();
            const Pixelux::Vector& p3 = tet->GetNode(3)->GetPos();
            const auto unit = [](float x, float y, float z) {
                const float r = 1.0f / std::sqrt(x * x + y * y + z * z);
                return VintraMath::Vec4(x * r, y * r, z * r, 0.0f);
            };
            const VintraMath::Vec4 x = unit(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
            const float ax = p2.x - p0.x, ay = p2.y - p0.y, az = p2.z - p0.z;
            const float bx = p1.x - p0.x, by = p1.y - p0.y, bz = p1.z - p0.z;
            float nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
            if ((p3.x - p0.x) * nx + (p3.y - p0.y) * ny + (p3.z - p0.z) * nz < 0.0f)
                nx = -nx, ny = -ny, nz = -nz;
            const VintraMath::Vec4 z = unit(nx, ny, nz);
            const VintraMath::Vec4 y = unit(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
            VintraMath::Mat44 frame;
            const VintraMath::Vec4 rows[4] = {x, y, z, VintraMath::Vec4(p0.x, p0.y, p0.z, 1.0f)};
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    frame.m[r][c] = c == 3 ? (r == 3 ? 1.0f : 0.0f) : (&rows[r].x)[c];
            VintraMath::Mat44 target;
            VintraMath::Mat44Mul(&target.m[0][0], &mProxyBodyFrame.m[0][0], &frame.m[0][0]);
            bool finite = true;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    finite = finite && !std::isnan(target.m[r][c]);
            if (!finite) {
                endTakeover();
            } else {
                mPhysicsComp->MoveAllToKeyframe(target, dt);
                if (const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(mPhysicsComp->FirstBody())) {
                    VintraMath::Mat44 at;
                    body->GetTransform(at);
                    const VintraMath::Vec4 v = body->GetLinearVelocity();
                    const float dx = at.m[3][0] + v.x * dt - target.m[3][0];
                    const float dy = at.m[3][1] + v.y * dt - target.m[3][1];
                    const float dz = at.m[3][2] + v.z * dt - target.m[3][2];
                    // A fresh hit this frame keeps the takeover whatever the body does.
                    if (!(mFlags2 & kDMM2TakeoverRequested) && dx * dx + dy * dy + dz * dz > 0.02f * 0.02f) {
                        endTakeover();
                        mFlags2 |= kDMM2TakeoverStrayed;
                    }
                }
            }
        }
    }
    mWorldBox.min = box.min;
    mWorldBox.max = box.max;
    mInitialBox.min = VintraMath::Vec4(box.min.x, box.min.y, box.min.z, mInitialBox.min.w);
    mInitialBox.max = VintraMath::Vec4(box.max.x, box.max.y, box.max.z, mInitialBox.max.w);
    mFlags2 &= ~kDMM2TakeoverRequested;
}

} // namespace Morvek
