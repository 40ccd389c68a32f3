/*
 * Builds physics constraints in a fixed sequence: resolve the two named objects to bodies and
 * frames, invert those frames, carry the marker's world anchor and axes through the inverses, fill
 * the constraint info, and pass the result to Track. A side without a body gets the identity as
 * its inverse, so its pivot and axes simply stay in world space. The stiff spring takes its own
 * route, because its anchors come as offsets from the two objects and it needs a rest length.
 */
#include "engine/world/ConstraintMarkers.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenFind.h"
#include "engine/base/EngineAccess.h"
#include "physics/MorvekPhysicsWorld_Havok.h"
#include "physics/PhysicsManager.h"

#include "JovTech/Core/LibJOV/math/Trig.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Morvek {

namespace {

using MorvekPhysics::Vec3;
using VintraMath::Mat44;
using VintraMath::Vec4;

bool HasName(const char* name) { return name && *name; }

// Gives a body only when the record is the one its own id leads back to; a record that fails this
// test is treated as having no body.
MorvekPhysicsEntity_Base* FirstBodyOf(const Ren* ren)
{
    if (!ren || !gpPhysicsManager || RenGetRecord(ren->renID) != ren)
        return nullptr;
    const PhysicsComp* comp = gpPhysicsManager->FindPhysicsComp(ren->renID);
    return comp ? comp->FirstBody() : nullptr;
}

// p·M, a point (rotation and translation).
Vec4 TransformPoint(const Vec4& p, const Mat44& m)
{
    // Row-vector convention: the translation sits in row 3. With no rotation and row 3 holding
    // (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3).
    Vec4 out;
    for (int c = 0; c < 3; ++c)
        (&out.x)[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return out;
}

// d·M without the translation, normalised.
Vec4 TransformAxis(const Vec4& d, const Mat44& m)
{
    Vec4 out;
    for (int c = 0; c < 3; ++c)
        (&out.x)[c] = d.x * m.m[0][c] + d.y * m.m[1][c] + d.z * m.m[2][c];
    // Scale in the matrix would otherwise leak into the axis. A zero vector is left as it is,
    // which avoids a division by zero.
    const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
    if (length > 0.0f)
        out.x /= length, out.y /= length, out.z /= length;
    return out;
}

Vec3 ToVec3(const Vec4& v) { return Vec3{v.x, v.y, v.z}; }

// The inverse of a side's frame when it is a body, else the identity.
Mat44 InverseFrame(const MorvekPhysicsEntity_Base* entity, const Mat44& frame)
{
    // A frame that cannot be inverted also ends as the identity, whatever the failed call left in
    // the matrix.
    Mat44 inverse;
    if (entity && !VintraMath::Mat44InvertAffine_UA(inverse, frame))
        inverse = Mat44();
    return inverse;
}

void Track(MorvekPhysicsConstraint_Base* constraint, const char* name, const char* folder)
{
    // The creators pass on whatever the physics world returned, so a constraint that was not made
    // ends here quietly.
    if (!constraint)
        return;
    if (!Engine().TrackConstraint(constraint, name, folder))
        delete constraint;  // nobody would own it
}

MorvekPhysicsWorld_Base* World()
{
    return Engine().PhysicsWorld();
}

// Both objects of a marker resolved; false stops the creator.
struct Sides {
    // Both start null because GetConstraintBody writes the entity only when it finds a body; the
    // null tests below rely on that.
    MorvekPhysicsEntity_Base* a = nullptr;
    MorvekPhysicsEntity_Base* b = nullptr;
    Mat44 frameA, frameB;
    Mat44 inverseA, inverseB;
};

bool ResolveSides(const char* object1, const char* object2, const char* folder, Sides& sides)
{
    // A named object that cannot be found stops the marker, while an unnamed one passes as a side
    // without a body.
    if (!GetConstraintBody(object1, folder, sides.a, sides.frameA) || !GetConstraintBody(object2, folder, sides.b, sides.frameB))
        return false;
    // A constraint needs at least one body to act on. One body is enough: with a body only on side
    // A, side B is a fixed place in the world.
    if (!sides.a && !sides.b)
        return false;
    sides.inverseA = InverseFrame(sides.a, sides.frameA);
    sides.inverseB = InverseFrame(sides.b, sides.frameB);
    return true;
}

// The marker's local X and Z axes in world space.
void MarkerAxes(const VintraMath::Quat& rotation, Vec4& x, Vec4& z)
{
    // The matrix holds rotation only, so both axes come out relative to the world and not to
    // either object.
    Mat44 r;
    VintraMath::QuatToMat44_UA(r, rotation);
    x = TransformAxis(Vec4(1, 0, 0), r);
    z = TransformAxis(Vec4(0, 0, 1), r);
}

// The marker's anchor and its local X (the axis) and Z (the perpendicular)
// axes in each side's space.
struct AxisFrame {
    Vec3 pivotA, pivotB, axisA, axisB, perpAxisA, perpAxisB;
};

AxisFrame ExpressInSides(const Sides& sides, const Vec4& worldPosition, const VintraMath::Quat& worldRotation)
{
    Vec4 axis, perpendicular;
    MarkerAxes(worldRotation, axis, perpendicular);
    AxisFrame f;
    // The same world point is expressed once per side. For an unrotated body at (10, 0, 0), the
    // anchor (12, 1, 0) becomes (2, 1, 0); for a side without a body it stays (12, 1, 0).
    f.pivotA = ToVec3(TransformPoint(worldPosition, sides.inverseA));
    f.pivotB = ToVec3(TransformPoint(worldPosition, sides.inverseB));
    f.axisA = ToVec3(TransformAxis(axis, sides.inverseA));
    f.axisB = ToVec3(TransformAxis(axis, sides.inverseB));
    f.perpAxisA = ToVec3(TransformAxis(perpendicular, sides.inverseA));
    f.perpAxisB = ToVec3(TransformAxis(perpendicular, sides.inverseB));
    return f;
}

// A template because the constraint infos and the marker definitions are separate types that
// merely use the same field names; a new pair has to keep those names to be used here.
template <class Info, class Marker>
void FillShared(Info& info, const Sides& sides, const Marker& marker)
{
    info.entityA = sides.a, info.entityB = sides.b;
    info.breakThreshold = marker.mBreakThreshold;
    info.strength = ClampConstraintStrength(marker.mStrength);
}

// Kept apart from FillPerpendicularAxes because the unlimited hinge has no use for the
// perpendicular axes, while the limited hinge and the slider take both sets.
template <class Info>
void FillPivotsAndAxes(Info& info, const AxisFrame& f)
{
    info.pivotA = f.pivotA, info.pivotB = f.pivotB, info.axisA = f.axisA, info.axisB = f.axisB;
}

template <class Info>
void FillPerpendicularAxes(Info& info, const AxisFrame& f)
{
    info.perpAxisA = f.perpAxisA, info.perpAxisB = f.perpAxisB;
}

} // namespace

// Values inside the range pass unchanged: -0.5 gives 0, 0.3 stays 0.3, and 1.7 gives 1.
float ClampConstraintStrength(float strength)
{
    if (strength < 0.0f)
        return 0.0f;
    if (strength > 1.0f)
        return 1.0f;
    return strength;
}

// A true result does not promise a body. The caller has to look at entity to tell a body from a
// bare frame, since entity is left untouched in the latter case.
bool GetConstraintBody(const char* objectName, const char* folder, MorvekPhysicsEntity_Base*& entity, Mat44& frame)
{
    if (!HasName(objectName)) {
        frame = Mat44();
        return true;
    }
    Ren* ren = RenFindByNameCrcPath(objectName, folder);
    if (!ren)
        return false;
    if (MorvekPhysicsEntity_Base* body = FirstBodyOf(ren)) {
        entity = body;
        body->GetTransform(frame);
        return true;
    }
    // Without a body the entity still supplies a place, and one without a location component falls
    // back to the identity.
    const LocationComp* location = RenGetLocationComp(ren);
    frame = location ? location->matrix : Mat44();
    return true;
}

PhysicsComp* GetPathRenPhysicsComp(const char* objectName)
{
    if (!objectName || !gpPhysicsManager)
        return nullptr;
    // The path is cut up in place below, so the work is done on a copy and the caller's text stays
    // whole; the copy holds at most 1023 characters.
    char copy[1024];
    std::snprintf(copy, sizeof copy, "%s", objectName);
    const char* leaf = "";
    const char* folderText = copy;
    if (char* slash = std::strrchr(copy, '/')) {
        *slash = '\0';
        if (char* second = std::strrchr(copy, '/')) {
            *second = '\0';
            leaf = second + 1;
        } else {
            leaf = copy;
            folderText = "";
        }
    }
    Ren* ren = RenFindByNameCrcPath(leaf, folderText);
    if (!ren || RenGetRecord(ren->renID) != ren)
        return nullptr;
    return gpPhysicsManager->FindPhysicsComp(ren->renID);
}

void CreateBallAndSocketFromMarker(const BallAndSocketConstraintDef* marker, const char* name, const Vec4& worldPosition,
                                   const char* folder)
{
    MorvekPhysicsWorld_Base* world = World();
    // ResolveSides is tested last in the condition, since it reads the marker's fields and so
    // needs the null test before it.
    Sides sides;
    if (!marker || !world || !ResolveSides(marker->mObject1, marker->mObject2, folder, sides))
        return;
    MorvekPhysics::BallAndSocketConstraintInfo info;
    FillShared(info, sides, *marker);
    // A ball and socket turns freely around its anchor, so only the pivots are needed and the
    // marker's rotation is not even a parameter.
    info.pivotA = ToVec3(TransformPoint(worldPosition, sides.inverseA));
    info.pivotB = ToVec3(TransformPoint(worldPosition, sides.inverseB));
    Track(world->CreateBallAndSocketConstraint(info), name, folder);
}

// Here the anchors come from the two objects and their offsets, not from a marker position. Each
// side ends either with a body and an anchor in that body's space, or with no body and an anchor
// in world space; the rest length below depends on this rule.
void CreateStiffSpringFromMarker(const StiffSpringConstraintDef* marker, const char* name, const DefSchemaVector* offset1,
                                 const DefSchemaVector* offset2, const char* folder)
{
    MorvekPhysicsWorld_Base* world = World();
    if (!marker || !world)
        return;
    struct Side {
        MorvekPhysicsEntity_Base* entity = nullptr;
        Mat44 frame;
        Vec4 anchor;
    } side[2];
    const char* objects[2] = {marker->mObject1, marker->mObject2};
    const DefSchemaVector* offsets[2] = {offset1, offset2};
    for (int i = 0; i < 2; ++i) {
        Side& s = side[i];
        const Vec4 offset = offsets[i] ? Vec4(offsets[i]->x, offsets[i]->y, offsets[i]->z) : Vec4();
        s.anchor = offset;
        if (!GetConstraintBody(objects[i], folder, s.entity, s.frame))
            return;
        // A body found directly needs nothing more: the offset already counts as a point in its
        // space.
        if (s.entity)
            continue;
        const PhysicsComp* comp = HasName(objects[i]) ? GetPathRenPhysicsComp(objects[i]) : nullptr;
        if (comp && comp->FirstBody()) {
            if (const Ren* ren = RenFindByNameCrcPath(objects[i], folder)) {
                const Vec4* position = RenRecordGetPosition(ren);
                // The offset is added to the entity's position along the world axes, so the sum is
                // a world point and has to go through the body's inverse frame to become an
                // anchor.
                const Vec4 worldAnchor = position ? Vec4(position->x + offset.x, position->y + offset.y, position->z + offset.z)
                                                  : offset;
                s.entity = comp->FirstBody();
                s.entity->GetTransform(s.frame);
                s.anchor = TransformPoint(worldAnchor, InverseFrame(s.entity, s.frame));
            }
        } else {
            // Only the frame's translation is used, not its rotation: a frame at (4, 0, 0) with
            // offset (0, 1, 0) anchors at (4, 1, 0). For an unnamed object the frame is the
            // identity, so the offset itself is the world anchor.
            s.anchor = Vec4(s.frame.m[3][0] + offset.x, s.frame.m[3][1] + offset.y, s.frame.m[3][2] + offset.z);
        }
    }
    if (!side[0].entity && !side[1].entity)
        return;
    // Both anchors must be in world space before they can be compared. An unrotated body at (10,
    // 0, 0) with anchor (1, 0, 0) gives (11, 0, 0); against a world anchor at (11, 3, 0) the rest
    // length is 3, so the spring starts out at rest.
    const Vec4 worldA = side[0].entity ? TransformPoint(side[0].anchor, side[0].frame) : side[0].anchor;
    const Vec4 worldB = side[1].entity ? TransformPoint(side[1].anchor, side[1].frame) : side[1].anchor;
    MorvekPhysics::StiffSpringConstraintInfo info;
    info.entityA = side[0].entity, info.entityB = side[1].entity;
    info.pivotA = ToVec3(side[0].anchor), info.pivotB = ToVec3(side[1].anchor);
    info.restLength = VintraMath::Vec3Dist(worldA, worldB);
    info.breakThreshold = marker->mBreakThreshold;
    info.strength = ClampConstraintStrength(marker->mStrength);
    Track(world->CreateStiffSpringConstraint(info), name, folder);
}

void CreateHingeFromMarker(const HingeConstraintDef* marker, const char* name, const Vec4& worldPosition,
                           const VintraMath::Quat& worldRotation, const char* folder)
{
    MorvekPhysicsWorld_Base* world = World();
    Sides sides;
    if (!marker || !world || !ResolveSides(marker->mObject1, marker->mObject2, folder, sides))
        return;
    const AxisFrame frame = ExpressInSides(sides, worldPosition, worldRotation);
    MorvekPhysicsConstraint_Base* constraint = nullptr;
    // The unlimited hinge ignores the marker's friction and angular limit; only the other branch
    // reads them.
    if (!marker->mIsLimited) {
        MorvekPhysics::HingeConstraintInfo info;
        FillShared(info, sides, *marker);
        FillPivotsAndAxes(info, frame);
        constraint = world->CreateHingeConstraint(info);
    } else {
        MorvekPhysics::LimitedHingeConstraintInfo info;
        FillShared(info, sides, *marker);
        FillPivotsAndAxes(info, frame);
        FillPerpendicularAxes(info, frame);
        info.friction = marker->mFriction;
        // The marker gives one angle in degrees, used to both sides: 90 becomes a range of about
        // -1.571 to 1.571 radians.
        const float limit = VintraMath::DegToRad(marker->mAngularLimit);
        info.minAngle = -limit, info.maxAngle = limit;
        constraint = world->CreateLimitedHingeConstraint(info);
    }
    Track(constraint, name, folder);
}

void CreateSliderFromMarker(const SliderConstraintDef* marker, const char* name, const Vec4& worldPosition,
                            const VintraMath::Quat& worldRotation, const char* folder)
{
    MorvekPhysicsWorld_Base* world = World();
    Sides sides;
    if (!marker || !world || !ResolveSides(marker->mObject1, marker->mObject2, folder, sides))
        return;
    const AxisFrame frame = ExpressInSides(sides, worldPosition, worldRotation);
    MorvekPhysics::SliderConstraintInfo info;
    FillShared(info, sides, *marker);
    FillPivotsAndAxes(info, frame);
    FillPerpendicularAxes(info, frame);
    // Unlike the hinge's angle, the slider's limits are two separate distances and are passed on
    // without conversion.
    info.lowerLimit = marker->mMinLinearLimit;
    info.upperLimit = marker->mMaxLinearLimit;
    info.maxFrictionForce = marker->mMaxFrictionVuror;
    Track(world->CreatePrismaticConstraint(info), name, folder);
}

} // namespace Morvek
