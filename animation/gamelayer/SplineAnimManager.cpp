/*
 * Moves entities along splines. A component's tracks each name a spline and a time on it: track 0
 * gives the position, track 1 the rotation and track 3 the point to look at. ThinkAll lets each
 * component advance its playing tracks, deal with those that left their range, and then call its
 * controller, which turns the times into a matrix, a velocity, a camera request or an affector
 * offset. Physics, audio and messages go through one shared service table whose entries are tested
 * before use. Such calls can destroy the component being served, so Think checks for that and
 * returns early.
 */
#include "animation/gamelayer/SplineAnimManager.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/SplineManager.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Trig.h"

#include <cmath>

namespace Morvek {

SplineAnimManager* gpSplineAnimManager = nullptr;

namespace {

// Shared by all components. An unset entry skips its step; without inSight, entities count as in
// sight.
SplineAnimServices gSplineAnimServices;

constexpr float kSplineAnimEpsilon = 1.1920929e-7f;
constexpr float kPassbyHysteresis = 1.2f;  // the pass-by cue plays again beyond this times the radius
constexpr float kMoveCueFadeSeconds = 0.5f;

struct AudioTags {
    uint32_t group = NameCrc("ATTRIB_GROUP_AUDIO_EVENT");
    uint32_t start = NameCrc("audio_event_spline_start");
    uint32_t move = NameCrc("audio_event_spline_move");
    uint32_t end = NameCrc("audio_event_spline_end");
    uint32_t passby = NameCrc("audio_event_spline_passby");
    uint32_t passbyRadius = NameCrc("audio_event_spline_passby_radius");
};
// Built on the first call, so the names are hashed once and then shared.
const AudioTags& AudioEventTags()
{
    static const AudioTags tags;
    return tags;
}

// Without a frame time source the step is 0 and no track advances.
float SplineAnimFrameTime() { return gSplineAnimServices.frameTime ? *gSplineAnimServices.frameTime : 0.0f; }

// Tracks keep the spline's entity id and look the component up at each use, so a spline that has
// gone shows up as null instead of as a stale pointer.
SplineComp* SplineOf(RenID ren) { return gpSplineManager ? gpSplineManager->FindComp(ren) : nullptr; }

bool HasAudio(RenID ren) { return gSplineAnimServices.hasAudio && gSplineAnimServices.hasAudio(ren); }

// v / |v| over x, y and z; a squared length below epsilon gives (0, 0, 1).
VintraMath::Vec4 UnitOrForward(const VintraMath::Vec4& v)
{
    VintraMath::Vec4 out;
    if (!VintraMath::Vec3NormalizeSafe(out, v))
        out = VintraMath::Vec4(0.0f, 0.0f, 1.0f, 0.0f);
    return out;
}

VintraMath::Mat44 EulerMatrix(const VintraMath::Vec4& degrees)
{
    VintraMath::Mat44 m;
    VintraMath::EulerDegToMat(m, degrees.x, degrees.y, degrees.z);
    return m;
}

// An entity that has no record or no location gives a default-constructed matrix.
VintraMath::Mat44 OwnerMatrix(RenID owner)
{
    const Ren* ren = RenGetRecord(owner);
    return ren && ren->location ? ren->location->matrix : VintraMath::Mat44();
}

VintraMath::Vec4 OwnerPosition(RenID owner)
{
    const VintraMath::Mat44 m = OwnerMatrix(owner);
    // Row 3 of a matrix holds the translation.
    return VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
}

} // namespace

SplineAnimServices& GetSplineAnimServices() { return gSplineAnimServices; }
void ResetSplineAnimServices() { gSplineAnimServices = SplineAnimServices{}; }

// --- the component -----------------------------------------------------------

SplineAnimComp::SplineAnimComp(RenID owner) : renID(owner)
{
    // Remembered because Think sends spline-end messages only for entities whose handlers were
    // registered.
    mHasMessageComp = gSplineAnimServices.registerDetachHandlers && gSplineAnimServices.registerDetachHandlers(owner);
    // Its sectors follow its movement.
    if (Ren* ren = RenGetRecord(owner); ren && ren->location)
        ren->location->SetSectorMobile(true);
}

// Calls fn for one track, or for all of them with kAllTracks. A track whose spline id finds no
// component is skipped, which is what lets fn take the spline by reference.
template <class Fn>
void SplineAnimComp::ForSelected(int selector, Fn fn)
{
    const int first = selector == kAllTracks ? 0 : selector;
    const int last = selector == kAllTracks ? kTrackCount - 1 : selector;
    if (first < 0 || last >= kTrackCount)
        return;  // an unknown selector selects nothing
    for (int k = first; k <= last; ++k)
        if (SplineComp* spline = SplineOf(mTracks[k].mSpline))
            fn(mTracks[k], *spline, k);
}

// A cue of 0 means there is none.
void SplineAnimComp::StartCue(int32_t cue) const
{
    if (cue != 0 && HasAudio(renID) && gSplineAnimServices.startCue)
        gSplineAnimServices.startCue(renID, cue);
}

// Does more than store the pointer: it makes the bodies keyframed where physics allows it, reads
// the entity's audio cues and copies the marker matrices. All of this also happens when the
// controller is null.
void SplineAnimComp::SetController(Controller controller)
{
    mController = controller;
    Ren* ren = RenGetRecord(renID);
    if (ren && ren->physics && gSplineAnimServices.physicsCanKeyframe && gSplineAnimServices.physicsCanKeyframe(ren) &&
        gSplineAnimServices.physicsMakeAllKeyframed)
        gSplineAnimServices.physicsMakeAllKeyframed(ren);
    const bool audioOff = gSplineAnimServices.audioOff && *gSplineAnimServices.audioOff;
    // Either the group tag itself or any tag of the group is enough. Otherwise the cue fields keep
    // their values.
    if (ren && !audioOff &&
        (Def::AttribMapContains(ren->attribs, AudioEventTags().group) || Def::AttribMapHasTagInGroup(ren->attribs, AudioEventTags().group))) {
        if (gSplineAnimServices.createAudio)
            gSplineAnimServices.createAudio(renID);
        mStartCue = Def::AttribMapGetInt(ren->attribs, AudioEventTags().start);
        mMoveCue = Def::AttribMapGetInt(ren->attribs, AudioEventTags().move);
        mEndCue = Def::AttribMapGetInt(ren->attribs, AudioEventTags().end);
        mPassbyCue = Def::AttribMapGetInt(ren->attribs, AudioEventTags().passby);
        mPassbyRadius = Def::AttribMapGetFloat(ren->attribs, AudioEventTags().passbyRadius);
    }
    // These matrices come from a spline component on the entity itself, not from a track's spline.
    // UpdateTransform needs them to place an attached entity.
    if (const SplineComp* own = SplineOf(renID)) {
        mMarkerMatrix = own->mMarkerMatrix;
        mStaticInverse = own->mStaticInverse;
    }
}

// Puts the track at the start of the spline's full range. If the id finds no spline component, it
// is still stored but the times stay as they were.
void SplineAnimComp::SetTrackSpline(int track, RenID spline)
{
    if (track < 0 || track >= kTrackCount)
        return;
    Track& t = mTracks[track];
    t.mSpline = spline;
    if (Ren* ren = RenGetRecord(renID); ren && ren->location)
        ren->location->InheritSectors(spline);
    if (const SplineComp* s = SplineOf(spline)) {
        t.mTime = t.mMinTime = s->mTMin;
        t.mMaxTime = s->mTMax;
    }
}

void SplineAnimComp::SetTrackSpeed(int selector, float speed, bool constant)
{
    ForSelected(selector, [&](Track& t, SplineComp&, int) {
        t.mSpeed = speed;
        t.mConstantSpeed = constant;
    });
}

void SplineAnimComp::SetOffset(int selector, const float* offset)
{
    ForSelected(selector, [&](Track& t, SplineComp&, int) {
        for (int i = 0; i < 3; ++i)
            t.mOffset[i] = offset[i];
    });
}

// Common start of Play, Loop and Oscillate: sets each selected track's range, rewinds it and
// places the entity at once. The times must be set before StopMotion, because its snap evaluates
// the tracks.
void SplineAnimComp::StartTracks(int selector, int behavior, uint32_t frameNameCrc)
{
    ForSelected(selector, [&](Track& t, SplineComp& s, int) {
        t.mBehavior = behavior;
        t.mPlaying = true;
        // Only kPlay can be narrowed to a named frame; the other behaviours run over the whole
        // spline.
        if (behavior == kPlay && frameNameCrc != 0) {
            s.FindNamedFrame(frameNameCrc, t.mMinTime, t.mMaxTime);
        } else {
            t.mMinTime = s.mTMin;
            t.mMaxTime = s.mTMax;
        }
        t.mTime = t.mMinTime;
    });
    // Starting the look-at track alone clears both linear and angular velocity (5); other
    // selectors clear the linear one only (0).
    const bool lookAt = selector == 3 && SplineOf(mTracks[3].mSpline);
    StopMotion(true, lookAt ? 5 : 0);
    StartCue(mStartCue);
    StartCue(mMoveCue);
    // Forgetting the last node lets it fire again in the new run, and the flag makes the next
    // think include a node lying exactly on the start time.
    mLastMcGuffinNode = nullptr;
    mNodesFromStart = true;
}

void SplineAnimComp::Play(int selector, uint32_t frameNameCrc) { StartTracks(selector, kPlay, frameNameCrc); }
void SplineAnimComp::Loop(int selector) { StartTracks(selector, kLoop, 0); }
void SplineAnimComp::Oscillate(int selector) { StartTracks(selector, kOscillate, 0); }

// The track times are kept and nothing is snapped, so Continue goes on from the same point.
void SplineAnimComp::Pause(int selector)
{
    ForSelected(selector, [](Track& t, SplineComp&, int) { t.mPlaying = false; });
    StopMotion(false, selector == 3 && SplineOf(mTracks[3].mSpline) ? 5 : 0);
    if (mMoveCue != 0 && HasAudio(renID) && gSplineAnimServices.pauseCue)
        gSplineAnimServices.pauseCue(renID, mMoveCue);
}

void SplineAnimComp::Continue(int selector)
{
    ForSelected(selector, [](Track& t, SplineComp&, int) { t.mPlaying = true; });
    StartCue(mMoveCue);
}

// Rewinds to the spline's full range, which also drops a range set by a named frame. The rewind
// comes before StopMotion so that the snap shows the start.
void SplineAnimComp::Stop(int selector)
{
    ForSelected(selector, [](Track& t, SplineComp& s, int) {
        t.mTime = t.mMinTime = s.mTMin;
        t.mMaxTime = s.mTMax;
        t.mPlaying = false;
    });
    StopMotion(true, selector == 3 && SplineOf(mTracks[3].mSpline) ? 5 : 0);
    for (const int32_t cue : {mMoveCue, mEndCue})
        if (cue != 0 && HasAudio(renID) && gSplineAnimServices.stopCue)
            gSplineAnimServices.stopCue(renID, cue);
}

// The time is not clamped to the track's range; a playing track outside it is handled by the next
// think that advances it.
void SplineAnimComp::SetTime(int selector, float time)
{
    ForSelected(selector, [&](Track& t, SplineComp&, int) {
        mTeleported = true;
        t.mTime = time;
    });
    // A second pass, because placing the entity inside the first would combine tracks already
    // moved with tracks still at their old times.
    ForSelected(selector, [&](Track&, SplineComp&, int) { UpdateTransform(0.0f, true); });
}

// Gives 0 for a bad index or a track whose spline is not found, as do the two range getters below.
float SplineAnimComp::GetTime(int track) const
{
    return track >= 0 && track < kTrackCount && SplineOf(mTracks[track].mSpline) ? mTracks[track].mTime : 0.0f;
}

float SplineAnimComp::GetMinTime(int track) const
{
    return track >= 0 && track < kTrackCount && SplineOf(mTracks[track].mSpline) ? mTracks[track].mMinTime : 0.0f;
}

float SplineAnimComp::GetMaxTime(int track) const
{
    return track >= 0 && track < kTrackCount && SplineOf(mTracks[track].mSpline) ? mTracks[track].mMaxTime : 0.0f;
}

void SplineAnimComp::AssignLoadGroupsToSpline(RenID spline)
{
    // An id without a spline component leaves the earlier groups in place.
    if (SplineComp* s = SplineOf(spline))
        mLoadGroups = s->GetLoadGroupsAlongSpline();
}

uint32_t SplineAnimComp::GetLoadGroups() const
{
    SplineComp* s = SplineOf(mTracks[0].mSpline);
    // The groups are bits: 0x1 assigned and 0x4 along the position spline give 0x5.
    return mLoadGroups | (s ? s->GetLoadGroupsAlongSpline() : 0u);
}

// The spline's point plus the track's offset, the offset being turned by the spline's orientation
// there. A point (5, 0, 0) with no rotation and an offset of (0, 2, 0) gives (5, 2, 0). A bad
// index or a missing spline gives all zeros.
VintraMath::Vec4 SplineAnimComp::GetTrackPosition(int track) const
{
    if (track < 0 || track >= kTrackCount)
        return VintraMath::Vec4(0, 0, 0, 0);
    const Track& t = mTracks[track];
    SplineComp* s = SplineOf(t.mSpline);
    if (s == nullptr)
        return VintraMath::Vec4(0, 0, 0, 0);
    const VintraMath::Vec4 p = s->EvaluatePosition(t.mTime);
    const VintraMath::Vec4 e = s->EvaluateOrientation(t.mTime);
    VintraMath::Vec4 result = p;
    // With all angles exactly 0 the offset needs no turning and is added as it is.
    if (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f) {
        for (int i = 0; i < 3; ++i)
            result[i] += t.mOffset[i];
        return result;
    }
    const VintraMath::Mat44 r = EulerMatrix(e);
    alignas(16) float offset[4] = {t.mOffset[0], t.mOffset[1], t.mOffset[2], 0.0f};
    alignas(16) float rotated[4] = {0, 0, 0, 0};
    VintraMath::Mat33MulVec3(rotated, r, offset);
    for (int i = 0; i < 3; ++i)
        result[i] += rotated[i];
    return result;
}

// The motion value picks what is cleared: 0 the linear velocity, 3 the angular, 5 both, and others
// neither. Think passes the track index here, so an ending position track clears the linear
// velocity and an ending look-at track the angular one, while track 1 clears nothing.
void SplineAnimComp::StopMotion(bool snap, int motion)
{
    if (Ren* ren = RenGetRecord(renID)) {
        const VintraMath::Vec4 zero(0, 0, 0, 0);
        if (ren->physics && (motion == 0 || motion == 5) && gSplineAnimServices.physicsSetVelocity)
            gSplineAnimServices.physicsSetVelocity(ren, zero, 0.0f);
        if (ren->physics && (motion == 3 || motion == 5) && gSplineAnimServices.physicsSetAngularVelocityAll)
            gSplineAnimServices.physicsSetAngularVelocityAll(ren, zero, 0.0f);
        // A snap places entities without bodies too: a stopped track puts them back at its start.
        if (snap)
            UpdateTransform(0.0f, true);
    }
    if (gSplineAnimServices.stopBrain)
        gSplineAnimServices.stopBrain(renID);
}

// Places the entity from its tracks. With direct set, the matrix is written without a keyframed
// physics move and attached entities follow at once; otherwise an entity with a single keyframed
// body is moved through physics over dt. The order is position and rotation first, then the
// look-at track, which may replace that rotation.
void SplineAnimComp::UpdateTransform(float dt, bool direct)
{
    Ren* owner = RenGetRecord(renID);
    if (owner == nullptr)
        return;
    VintraMath::Mat44 m;
    bool keyframed = false;
    if (!direct && owner->physics && gSplineAnimServices.physicsSingleKeyframedBody && gSplineAnimServices.physicsSingleKeyframedBody(owner)) {
        // For a keyframed body m collects the target, which is handed to physics at the end
        // instead of being written here.
        m = OwnerMatrix(renID);
        keyframed = true;
    }
    // A character that physics moves dynamically is not placed by matrix; CharacterController
    // drives it by velocity.
    if (owner->physics && gSplineAnimServices.physicsCharacterDynamic && gSplineAnimServices.physicsCharacterDynamic(owner))
        return;

    VintraMath::Mat44 r;
    const Track& rotationTrack = mTracks[1];
    // Without a rotation track the present orientation is kept and only the translation row below
    // is replaced. A rotation track whose spline is missing uses zero angles.
    if (rotationTrack.mSpline != kNoRen) {
        SplineComp* s = SplineOf(rotationTrack.mSpline);
        r = EulerMatrix(s ? s->EvaluateOrientation(rotationTrack.mTime) : VintraMath::Vec4(0, 0, 0, 0));
    } else {
        r = OwnerMatrix(renID);
    }
    const VintraMath::Vec4 p = GetTrackPosition(0);
    r.m[3][0] = p.x, r.m[3][1] = p.y, r.m[3][2] = p.z;

    if (const AttacheeComp* attachee = gpAttacheeManager ? gpAttacheeManager->FindComp(renID) : nullptr) {
        // An attached entity is moved through its attach point. The result is combined with the
        // two matrices copied by SetController, so that call has to come first.
        if (AttachPoint* point = attachee->GetAttachPoint()) {
            VintraMath::Mat44 a, offset;
            VintraMath::Mat44Mul(a, r, mStaticInverse);
            VintraMath::Mat44Mul(offset, a, mMarkerMatrix);
            point->CopyMatrix(offset);
        }
    } else if (keyframed) {
        m = r;
    } else if (mTracks[0].mPlaying || mTracks[1].mPlaying || owner->destructible == nullptr) {
        // A destructible entity whose position and rotation tracks are both stopped is left where
        // it is.
        RenRecordSetMatrix(owner, r);
    }

    // Tells the physics move at the end whether the orientation is being driven. If it is not, the
    // body's spin is saved and put back.
    bool rotation = mTracks[1].mSpline != kNoRen;
    bool placed = false;
    Track& look = mTracks[3];
    if (look.mSpline != kNoRen) {
        if (SplineOf(look.mSpline) == nullptr) {
            rotation = true;
        } else {
            // On the same spline at the same time, the target would be the entity's own position
            // and give no direction. With a speed of 2 and a dt of 0.05 the look track moves 0.1
            // ahead.
            if (look.mSpline == mTracks[0].mSpline && look.mTime == mTracks[0].mTime)
                look.mTime += dt * look.mSpeed;  // look slightly ahead along the path
            const VintraMath::Vec4 target = GetTrackPosition(3);
            // A keyframed body has not moved yet, so the view starts from its target position in m
            // rather than from the entity's present one.
            const VintraMath::Vec4 from =
                keyframed ? VintraMath::Vec4(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f) : OwnerPosition(renID);
            VintraMath::Vec4 f;
            VintraMath::Vec3Sub(f, target, from);
            const float length = VintraMath::Vec3Mag(f);
            VintraMath::Vec4 side;
            if (length > 0.0f) {
                VintraMath::Vec3Scale(f, f, 1.0f / length);
                VintraMath::Vec3Cross(side, VintraMath::Vec4(0, 1, 0, 0), f);
            }
            // The side vector is computed only for a positive length, so the length is tested
            // first. It vanishes when the view is straight up or down, and then no look-at matrix
            // can be built.
            if (length > 0.0f && VintraMath::Vec3Mag(side) > kSplineAnimEpsilon) {
                const VintraMath::Vec4 s = UnitOrForward(side);
                VintraMath::Vec4 up;
                // The rows are side, up, forward and position. For a forward of (0, 0, 1) the side
                // is (1, 0, 0) and the up vector (0, 1, 0).
                VintraMath::Vec3Cross(up, f, s);
                up = UnitOrForward(up);
                VintraMath::Mat44 lookAt(VintraMath::V4(s.x, s.y, s.z, 0), VintraMath::V4(up.x, up.y, up.z, 0),
                                         VintraMath::V4(f.x, f.y, f.z, 0), VintraMath::V4(from.x, from.y, from.z, 1));
                if (!keyframed)
                    RenRecordSetMatrix(owner, lookAt);
                else if (gSplineAnimServices.physicsMoveAllToKeyframe)
                    gSplineAnimServices.physicsMoveAllToKeyframe(owner, lookAt, dt);
                // Keeps the block below from moving a keyframed body a second time with the matrix
                // that lacks the look-at rotation.
                placed = true;
            } else {
                rotation = true;
            }
        }
    }
    if (!placed && keyframed && gSplineAnimServices.physicsMoveAllToKeyframe) {
        if (rotation) {
            gSplineAnimServices.physicsMoveAllToKeyframe(owner, m, dt);
        } else {
            // Keep the body's own spin.
            VintraMath::Vec4 axis(0, 0, 0, 0);
            float speed = 0.0f;
            // The spin has to be read before the move, as it is set again after it.
            if (gSplineAnimServices.physicsGetAngularVelocity)
                gSplineAnimServices.physicsGetAngularVelocity(owner, axis, speed);
            gSplineAnimServices.physicsMoveAllToKeyframe(owner, m, dt);
            if (gSplineAnimServices.physicsSetAngularVelocityAll)
                gSplineAnimServices.physicsSetAngularVelocityAll(owner, axis, speed);
        }
    }
    // A direct placement carries the attached entities along in the same call.
    if (direct && gpAttachmentManager)
        if (AttachmentComp* attachments = gpAttachmentManager->FindComp(renID))
            attachments->PlaceAttachedRecursive();
}

// Runs the nodes on the position spline that this step passed. The start is left out and the end
// included: a step from 1.0 to 1.5 fires a node at 1.5 but not one at 1.0, which belonged to the
// step before. Moving backward mirrors this, and fromInclusive adds the start for the first step
// of a run.
void SplineAnimComp::FireNodes(float from, float to, float speed, bool fromInclusive)
{
    SplineComp* s = SplineOf(mTracks[0].mSpline);
    if (s == nullptr)
        return;
    // A node fires once as the time passes it in the direction of travel.
    for (size_t i = 0; i < s->mMcGuffinNodes.size(); ++i) {
        // Copied, because running the node may change the list it comes from.
        const SplineMcGuffinNode node = s->mMcGuffinNodes[i];
        const bool reached = speed > 0.0f ? (node.time <= to && (node.time > from || (fromInclusive && node.time == from)))
                                          : (node.time >= to && (node.time < from || (fromInclusive && node.time == from)));
        // The node fired last is not fired again until another one fires or the tracks are
        // restarted. An oscillating track that turns just after a node therefore does not repeat
        // it on the way back.
        if (!reached || node.node == mLastMcGuffinNode)
            continue;
        mLastMcGuffinNode = node.node;
        if (gSplineAnimServices.runNode)
            gSplineAnimServices.runNode(node.node, renID);
        // The node may have destroyed this component, so this test has to come before any member
        // is read again.
        if (gpSplineAnimManager && gpSplineAnimManager->ThinkingCompGone())
            return;
        s = SplineOf(mTracks[0].mSpline);  // a node may have changed the splines
        if (s == nullptr)
            return;
    }
}

// Returns false once the component has been destroyed during its own think; from then on no member
// may be touched.
bool SplineAnimComp::Think()
{
    // A local copy that can still be used after the component is gone.
    const RenID owner = renID;
    const float dt = SplineAnimFrameTime();
    const auto gone = [] { return gpSplineAnimManager && gpSplineAnimManager->ThinkingCompGone(); };

    if (Ren* ren = RenGetRecord(owner); ren && ren->location) {
        if (gSplineAnimServices.inSight && !gSplineAnimServices.inSight(ren->location)) {
            // The motion is stopped once, on going out of sight, and not on each later frame.
            // Until the entity is in sight again its tracks do not advance.
            if (!mOutOfSight) {
                StopMotion(true, 5);
                if (gone())
                    return false;
                mOutOfSight = true;
            }
            return true;
        }
        mOutOfSight = false;
    }
    if (mController != nullptr) {
        // Taken and cleared before any node runs, so that a node restarting the tracks can set it
        // again for the next think.
        const bool fromStart = mNodesFromStart;
        mNodesFromStart = false;
        for (int k = 0; k < kTrackCount; ++k) {
            Track& t = mTracks[k];
            SplineComp* s = SplineOf(t.mSpline);
            if (!t.mPlaying || s == nullptr || t.mSpeed == 0.0f)
                continue;
            const float before = t.mTime;
            // A constant speed is in units of length and is converted to spline time. With a speed
            // of 3, a length of 30, a time range of 10 and a dt of 0.1, the time grows by 3 * 10 *
            // 0.1 / 30 = 0.1. A spline of length 0 does not advance, which avoids the division.
            if (!t.mConstantSpeed)
                t.mTime += t.mSpeed * dt;
            else if (s->mLength > 0.0f)
                t.mTime += t.mSpeed * (s->mTMax - s->mTMin) * dt / s->mLength;

            if (mPassbyRadius > 0.0f && mPassbyCue != 0) {
                VintraMath::Vec4 player;
                if (gSplineAnimServices.playerPosition && gSplineAnimServices.playerPosition(player)) {
                    const VintraMath::Vec4 at = OwnerPosition(owner);
                    const float dx = at.x - player.x, dy = at.y - player.y, dz = at.z - player.z;
                    const float d2 = dx * dx + dy * dy + dz * dz;
                    const float far = kPassbyHysteresis * mPassbyRadius;
                    // Two distances keep the cue from repeating at the edge. With a radius of 10
                    // it plays below 10 and is ready again only beyond 12. Squared values are
                    // compared, so no root is needed.
                    if (!mPassbyPlayed && d2 < mPassbyRadius * mPassbyRadius) {
                        StartCue(mPassbyCue);
                        mPassbyPlayed = true;
                    } else if (mPassbyPlayed && d2 > far * far) {
                        mPassbyPlayed = false;
                    }
                }
            }
            // Only the position track runs nodes.
            if (k == 0) {
                FireNodes(before, t.mTime, t.mSpeed, fromStart);
                if (gone())
                    return false;
            }
            // Both ends belong to the range, so a track exactly on its end is still running and
            // finishes on a later step.
            if (t.mTime >= t.mMinTime && t.mTime <= t.mMaxTime)
                continue;
            mPassbyPlayed = false;
            switch (t.mBehavior) {
            // Ends without a snap: the entity stays where the tracks have brought it.
            case kPlay:
                t.mPlaying = false;
                StopMotion(false, k);
                if (mMoveCue != 0 && HasAudio(owner) && gSplineAnimServices.fadeOutCue)
                    gSplineAnimServices.fadeOutCue(owner, mMoveCue, kMoveCueFadeSeconds);
                StartCue(mEndCue);
                break;
            // Jumps to the opposite end and drops the overshoot: in a range of 0 to 10, a time of
            // 10.3 becomes 0, and -0.2 becomes 10. The snap shows the jump at once.
            case kLoop:
                t.mTime = t.mTime <= t.mMinTime ? t.mMaxTime : t.mMinTime;
                StopMotion(true, k);
                StartCue(mEndCue);
                StartCue(mStartCue);
                break;
            // Turns around at the end it crossed: 10.3 in a range of 0 to 10 becomes 10, and a
            // speed of 2 becomes -2.
            case kOscillate:
                t.mSpeed = -t.mSpeed;
                t.mTime = t.mTime <= t.mMinTime ? t.mMinTime : t.mMaxTime;
                StartCue(mEndCue);
                StartCue(mStartCue);
                break;
            default:
                break;
            }
            // Covers the stops and cues of the switch above, before members are read for the
            // message.
            if (gone())
                return false;
            if (mHasMessageComp && gSplineAnimServices.sendSplineEnd) {
                gSplineAnimServices.sendSplineEnd(owner, k, t.mBehavior);
                // A handler may have destroyed the entity and this component with it.
                if (gone() || !RenIsValid(owner))
                    return false;
            }
        }
        // Tested again because a message handler or a node may have cleared the controller. It
        // runs after all tracks have advanced, so it sees the times of one and the same frame.
        if (mController != nullptr)
            mController(*this);
        if (gone())
            return false;
    }
    // SetTime only raises this flag; the location hears of the jump here, once, however many times
    // the time was set since the last think. The flag is cleared after the check, as the
    // notification may destroy the component.
    if (mTeleported) {
        if (Ren* ren = RenGetRecord(owner); ren && ren->location)
            ren->location->NotifyTeleported(1);
        if (gone())
            return false;
        mTeleported = false;
    }
    return true;
}

// --- controllers -------------------------------------------------------------

void SplineAnimComp::LocationController(SplineAnimComp& comp) { comp.UpdateTransform(SplineAnimFrameTime(), false); }
void SplineAnimComp::MarkerController(SplineAnimComp& comp) { comp.UpdateTransform(SplineAnimFrameTime(), false); }

// Steers by velocity instead of writing a matrix. A track point 0.5 away with a dt of 0.05 asks
// for a speed of 10.
void SplineAnimComp::CharacterController(SplineAnimComp& comp)
{
    if (comp.mTracks[0].mSpline == kNoRen)
        return;
    const VintraMath::Vec4 target = comp.GetTrackPosition(0);
    const VintraMath::Vec4 at = OwnerPosition(comp.renID);
    VintraMath::Vec4 d;
    VintraMath::Vec3Sub(d, target, at);
    float distance = VintraMath::Vec3Mag(d);
    // Too close to normalize: a fixed direction with speed 0 avoids dividing by almost nothing and
    // brings the character to rest.
    if (distance < kSplineAnimEpsilon) {
        d = VintraMath::Vec4(1, 0, 0, 0);
        distance = 0.0f;
    } else {
        d = VintraMath::Vec4(d.x / distance, d.y / distance, d.z / distance, 0.0f);
    }
    const float dt = SplineAnimFrameTime();
    Ren* ren = RenGetRecord(comp.renID);
    // The distance is divided by dt, so a frame of no length sets no velocity.
    if (dt > kSplineAnimEpsilon && ren && ren->physics && gSplineAnimServices.physicsSetVelocity)
        gSplineAnimServices.physicsSetVelocity(ren, d, distance / dt);  // reaches the track point in one frame
}

// Passes on the step from the entity to its track point, not the point itself.
void SplineAnimComp::DMMAffectorController(SplineAnimComp& comp)
{
    if (comp.mTracks[0].mSpline == kNoRen || gSplineAnimServices.moveAffectorNodes == nullptr)
        return;
    const VintraMath::Vec4 target = comp.GetTrackPosition(0);
    const VintraMath::Vec4 at = OwnerPosition(comp.renID);
    gSplineAnimServices.moveAffectorNodes(comp.renID, VintraMath::Vec4(target.x - at.x, target.y - at.y, target.z - at.z, 0.0f));
}

void SplineAnimComp::DMMAffectorKeyframedController(SplineAnimComp& comp)
{
    if (comp.mTracks[0].mSpline == kNoRen || gSplineAnimServices.moveAffectorNodes == nullptr)
        return;
    VintraMath::Vec4 target = comp.GetTrackPosition(0);
    // On an attach point the track point is in the parent's space.
    const AttacheeComp* attachee = gpAttacheeManager ? gpAttacheeManager->FindComp(comp.renID) : nullptr;
    if (attachee && attachee->GetAttachPoint()) {
        VintraMath::Mat44 inverse;
        // If the parent's matrix cannot be inverted, the target stays as it was.
        if (VintraMath::Mat44Invert(inverse, OwnerMatrix(attachee->parent))) {
            VintraMath::Vec4 local(0, 0, 0, 1);
            for (int i = 0; i < 3; ++i)
                local[i] = target.x * inverse.m[0][i] + target.y * inverse.m[1][i] + target.z * inverse.m[2][i] + inverse.m[3][i];
            target = local;
        }
    }
    const VintraMath::Vec4 at = OwnerPosition(comp.renID);
    gSplineAnimServices.moveAffectorNodes(comp.renID, VintraMath::Vec4(target.x - at.x, target.y - at.y, target.z - at.z, 0.0f));
}

// A null pointer tells the camera service that the eye or the target has no track. The zeros
// GetTrackPosition returns could not be told from a real point at the origin.
void SplineAnimComp::CameraController(SplineAnimComp& comp)
{
    if (gSplineAnimServices.cameraRequest == nullptr)
        return;
    const VintraMath::Vec4 eye = comp.GetTrackPosition(0);
    const VintraMath::Vec4 target = comp.GetTrackPosition(3);
    gSplineAnimServices.cameraRequest(comp.mTracks[0].mSpline != kNoRen ? &eye : nullptr,
                            comp.mTracks[3].mSpline != kNoRen ? &target : nullptr);
}

// --- the manager -------------------------------------------------------------

SplineAnimManager::SplineAnimManager() = default;

SplineAnimManager::~SplineAnimManager()
{
    DestroyAllComps();
}

// An existing component is returned without checking the entity; only a new one needs a valid id.
// Null means that none could be made.
SplineAnimComp* SplineAnimManager::GetOrCreateComp(RenID ren)
{
    if (SplineAnimComp* comp = mComps.find(ren))
        return comp;
    if (!RenIsValid(ren))
        return nullptr;
    auto* comp = new SplineAnimComp(ren);
    mComps.insert(comp);
    return comp;
}

SplineAnimComp* SplineAnimManager::FindComp(RenID ren) const
{
    return const_cast<SplineAnimComp*>(mComps.find(ren));
}

void SplineAnimManager::ThinkAll()
{
    // Steps on from the owner just served, so a component removed or added
    // during a think neither repeats an owner nor skips one.
    for (size_t i = 0; i < mComps.size();) {
        SplineAnimComp* comp = mComps[i];
        // Read before the think, since the component may be deleted by the time the next index is
        // looked up.
        const RenID owner = comp->renID;
        // Set only around the think, so that Forget can recognise the running component and
        // ThinkingCompGone can report its loss.
        mThinking = comp;
        mThinkingGone = false;
        comp->Think();
        mThinking = nullptr;
        mThinkingGone = false;
        i = mComps.indexAfter(owner);
    }
}

// Flags the loss if the component is the one thinking, then deletes it. Taking it out of mComps is
// left to the caller.
void SplineAnimManager::Forget(SplineAnimComp* comp)
{
    if (comp == mThinking)
        mThinkingGone = true;
    delete comp;
}

void SplineAnimManager::DestroyComp(RenID ren)
{
    if (SplineAnimComp* comp = mComps.find(ren)) {
        // Taken out while the object still exists, then deleted.
        mComps.erase(comp);
        Forget(comp);
    }
}

void SplineAnimManager::DestroyAllComps()
{
    // The list is emptied after the loop, since erasing entries one by one would disturb the
    // iteration.
    for (SplineAnimComp* comp : mComps)
        Forget(comp);
    mComps.clear();
}

// With its controller null the component no longer advances its tracks. SetController may make the
// bodies keyframed again, so turning them dynamic has to come after it. The result is true whether
// or not anything was detached.
bool SplineAnimManager::OnDetachMessage(RenID receiver)
{
    SplineAnimComp* comp = FindComp(receiver);
    if (comp && comp->mAutoDetach) {
        comp->SetController(nullptr);
        if (Ren* ren = RenGetRecord(receiver); ren && ren->physics && gSplineAnimServices.physicsMakeAllDynamic)
            gSplineAnimServices.physicsMakeAllDynamic(ren);
    }
    return true;
}

} // namespace Morvek

std::span<const jov::ServiceSlot> Morvek::SplineAnimServices::Slots()
{
    // A static array, so the returned span stays valid after the call.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, frameTime),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, audioOff),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, physicsCanKeyframe),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, physicsSingleKeyframedBody),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, physicsCharacterDynamic),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, physicsMakeAllKeyframed),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, physicsMakeAllDynamic),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, physicsSetVelocity),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, physicsSetAngularVelocityAll),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, physicsGetAngularVelocity),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, physicsMoveAllToKeyframe),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, hasAudio),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, createAudio),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, startCue),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, stopCue),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, pauseCue),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, fadeOutCue),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, playerPosition),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, inSight),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, stopBrain),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, runNode),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, registerDetachHandlers),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, sendSplineEnd),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, cameraRequest),
        JOV_SERVICE_SLOT(Morvek::SplineAnimServices, moveAffectorNodes),
    };
    return kSlots;
}
