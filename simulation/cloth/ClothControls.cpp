// The cloth controls of a component: what scripts, visual-script blocks and
// animation events change on the cloths of an entity, each cloth chosen by
// the name CRC of its sub-mesh (or all of them for 0).
#include "simulation/cloth/ClothComp.h"

#include "simulation/cloth/ClothMath.h"
#include "simulation/cloth/ClothPiece.h"

#include "animation/gamelayer/GameBlockEvents.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Morvek {

namespace {

// Each setter here funnels through one loop over the component's cloths and writes a flag or
// starts a ramp or wind on the skin, post, collision or force part of the pieces it selects. The
// animation-event handlers unpack an event's block and then call those same setters, so both
// routes end in the same state. Apart from that, a name table ties script tuning names to fields
// of the skin part, and the script getter and setter share its lookup. The fields are written
// directly with no locking here, so callers must not race a stage that reads them.
constexpr float kClothControlFrame = 1.0f / 30.0f;

// Every set-up, working cloth of the component that the selector names.
template <class Fn>
bool ForEachSelectedCloth(const std::vector<ClothEntity*>& entities, uint32_t selector, Fn&& fn)
{
    // The entity pointers are dereferenced unchecked, so the list must not hold null; an entity
    // without a piece is allowed and skipped.
    for (ClothEntity* entity : entities) {
        ClothPiece* piece = entity->mPiece;
        // A piece that failed or is not yet set up is passed over, so a control sent before set-up
        // leaves no trace and is not replayed later.
        if (!piece || piece->mFailed || !piece->mSetUp)
            continue;
        // Several cloths may share a name CRC; the loop does not stop at the first match, so they
        // are changed together.
        if (selector != 0 && piece->mSkin.mSubMeshNameCrc != selector)
            continue;
        // The callback runs before this function returns, which is why the setters' lambdas can
        // capture their arguments by reference.
        fn(*piece);
    }
    return false;
}

float ClothControlLength(const VintraMath::Vec4& v) { return std::sqrt(ClothDot3(v, v)); }

} // namespace

bool ClothComp::SetAccelMultiplier(uint32_t selector, float value, float seconds)
{
    // The time is already in seconds here, unlike the binding tweak below, which takes frames.
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mSkin.RampAccelMultiplier(value, seconds); });
}

bool ClothComp::SetBindingTweakOverFrames(uint32_t selector, float value, float frames)
{
    // Frames are converted at a fixed 30 per second whatever the real frame rate: 15 frames ramp
    // over 0.5 seconds.
    return ForEachSelectedCloth(mEntities, selector,
                                [&](ClothPiece& p) { p.mSkin.RampTweak(value, frames * kClothControlFrame); });
}

// Starts the same ramp as SetBindingTweakOverFrames, but decides per cloth, from the spine's
// motion, whether to start it. A cloth that does not qualify keeps its present tweak.
bool ClothComp::SpecialBindingCheck(uint32_t selector, float value, float frames)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) {
        const ClothWindState& w = p.mForces;
        const float s = ClothControlLength(w.mSpineLinearVelocity);
        const float turn = ClothControlLength(w.mSpineAngularVelocity);
        const VintraMath::Mat44& spine = w.mSpineWorldMatrix;
        const VintraMath::Mat44& owner = p.mSkin.mWorldMatrix;
        // Dot product of the third rows of the spine and owner matrices. With unit rows it is the
        // cosine of the angle between those axes: 1 when aligned, less as the spine turns away
        // from the owner.
        const float c = spine.m[2][0] * owner.m[2][0] + spine.m[2][1] * owner.m[2][1] + spine.m[2][2] * owner.m[2][2];
        bool moving = false;
        // One exceeded limit is enough. Mode 1 is the stricter: its 0.94 is about 20 degrees and
        // mode 3's 0.707 about 45, so a 30 degree twist (cosine 0.866) counts as moving in mode 1
        // but not in mode 3. In other modes moving stays false and no ramp starts.
        if (w.mCapeSpecialMode == 1)
            moving = s >= 2.0f || turn >= 1.0f || c < 0.94f;
        else if (w.mCapeSpecialMode == 3)
            moving = s >= 2.0f || turn >= 9.0f || c < 0.707f;
        if (moving)
            p.mSkin.RampTweak(value, frames * kClothControlFrame);
    });
}

bool ClothComp::SetBodyRepulsion(uint32_t selector, bool on)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mSkin.mBodyAccurateRepulsionsOn = on; });
}

bool ClothComp::SetSelfCollision(uint32_t selector, bool on)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mSkin.mUsesSelfCollision = on; });
}

bool ClothComp::SetStrongSelfCollideMode(uint32_t selector, bool on)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mSkin.mStrongSelfCollideMode = on; });
}

bool ClothComp::SetDetangleMode(uint32_t selector, bool on)
{
    // Detangling is requested through the skin part as 1 or 0 rather than written to a flag like
    // its neighbours.
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mSkin.RequestDetangleMode(on ? 1 : 0); });
}

bool ClothComp::SetVurorOutMode(uint32_t selector, bool mode)
{
    // The stored flag has the opposite sense to the argument: passing true clears
    // mVurorOutDisabled.
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mSkin.mVurorOutDisabled = !mode; });
}

bool ClothComp::SetVurorOutWrongSideMode(uint32_t selector, bool on)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mSkin.mVurorOutWrongSide = on; });
}

bool ClothComp::SetRotateCompensatorMode(uint32_t selector, bool on)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mSkin.mRotateCompensatorMode = on; });
}

bool ClothComp::SetVurorRotateFrames(uint32_t selector, float frames)
{
    // The value is stored as frames, without the conversion to seconds that the ramps get.
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mSkinPost.mVurorRotateFrames = frames; });
}

bool ClothComp::SetCinematicFloorCheck(uint32_t selector, bool on)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mCollision.mCinematicFloorCheck = on; });
}

bool ClothComp::SetCapeCorrectionMode(uint32_t selector, bool on)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mForces.mCapeCorrectionMode = on; });
}

bool ClothComp::SetIgnoreBlockingMode(uint32_t selector, bool on)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) { p.mForces.mIgnoreBlockingMode = on; });
}

bool ClothComp::StartDirectionalWind(uint32_t selector, const VintraMath::Vec4& direction, float intensity,
                                     bool useNormals)
{
    return ForEachSelectedCloth(mEntities, selector,
                                [&](ClothPiece& p) { p.mForces.StartDirectionalWind(direction, intensity, useNormals); });
}

bool ClothComp::StartRadialWind(uint32_t selector, const VintraMath::Vec4& centre, float intensity, float baseRadius,
                                float slope, bool useNormals)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) {
        p.mForces.StartRadialWind(centre, intensity, baseRadius, slope, useNormals);
    });
}

bool ClothComp::StartCylinderWind(uint32_t selector, const VintraMath::Vec4& point, const VintraMath::Vec4& axis,
                                  float intensity, float baseRadius, float slope, bool useNormals)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) {
        p.mForces.StartCylinderWind(point, axis, intensity, baseRadius, slope, useNormals);
    });
}

bool ClothComp::StartVortexWind(uint32_t selector, const VintraMath::Vec4& point, const VintraMath::Vec4& axis,
                                float intensity, float baseRadius, float slope, bool useNormals)
{
    return ForEachSelectedCloth(mEntities, selector, [&](ClothPiece& p) {
        p.mForces.StartVortexWind(point, axis, intensity, baseRadius, slope, useNormals);
    });
}

bool ClothComp::StopWinds(uint32_t selector)
{
    return ForEachSelectedCloth(mEntities, selector, [](ClothPiece& p) { p.mForces.StopAllWinds(); });
}

// Puts a fixed group of controls back through their own setters, so the selector means the same as
// there and 0 resets the whole component. Self-collision, the binding tweak, the cape modes and
// the cinematic floor check are not part of the group and keep their values.
bool ClothComp::BulkReset(uint32_t selector)
{
    SetVurorOutWrongSideMode(selector, false);
    SetRotateCompensatorMode(selector, true);
    SetStrongSelfCollideMode(selector, false);
    SetDetangleMode(selector, false);
    StopWinds(selector);
    // A ramp to 0 over 0 seconds, so no ramp time is asked for.
    SetAccelMultiplier(selector, 0.0f, 0.0f);
    return SetBodyRepulsion(selector, true);
}

bool ClothComp::OnAccelMultiplierEvent(const GameBlockEvent& event)
{
    const GameClothParamEvent* e = GameClothParamEvent::Cast(&event);
    // An event of another kind, or one without its data block, changes nothing; the block is
    // dereferenced only after both tests.
    if (!e || !e->EventBlock())
        return false;
    const DefRAnimGameClothParamEvent& d = *e->EventBlock();
    return SetAccelMultiplier(uint32_t(d.mTarget), d.mValue, d.mTimeToValue);
}

bool ClothComp::OnBindingTweakValueEvent(const GameBlockEvent& event)
{
    const GameClothParamEvent* e = GameClothParamEvent::Cast(&event);
    if (!e || !e->EventBlock())
        return false;
    const DefRAnimGameClothParamEvent& d = *e->EventBlock();
    // The event's time is passed on as frames, so a value of 30 ramps over one second, while the
    // acceleration event above passes the same field as seconds.
    return SetBindingTweakOverFrames(uint32_t(d.mTarget), d.mValue, d.mTimeToValue);
}

bool ClothComp::OnSelfCollisionEvent(const GameBlockEvent& event)
{
    const GameClothStateEvent* e = GameClothStateEvent::Cast(&event);
    if (!e || !e->EventBlock())
        return false;
    // The event carries a number; zero switches off and other values switch on.
    return SetSelfCollision(uint32_t(e->EventBlock()->mTarget), e->EventBlock()->mValue != 0);
}

bool ClothComp::OnBodyRepulsionEvent(const GameBlockEvent& event)
{
    const GameClothStateEvent* e = GameClothStateEvent::Cast(&event);
    if (!e || !e->EventBlock())
        return false;
    return SetBodyRepulsion(uint32_t(e->EventBlock()->mTarget), e->EventBlock()->mValue != 0);
}

// Applies the same readiness rules as the selector loop, so null can mean a bad index or a cloth
// that is not usable yet. Callers have to test the result even for an index within range.
ClothPiece* ClothComp::PieceAt(int32_t index) const
{
    // The sign is tested before the cast, since a negative index would become a huge size_t.
    if (index < 0 || size_t(index) >= mEntities.size())
        return nullptr;
    ClothPiece* piece = mEntities[size_t(index)]->mPiece;
    return piece && piece->mSetUp && !piece->mFailed ? piece : nullptr;
}

namespace {

// Exactly one of the two member pointers is set in each row. The getter and setter test value
// alone and then use flag unchecked, so a row with neither would break them.
struct ClothScriptMember {
    const char* name;
    float ClothSkinPart::*value;     // null for a flag
    uint8_t ClothSkinPart::*flag;
};

// The names are what scripts look up and need not match the field: mClothDensity reaches
// mClothWindEffect, mGravityMult reaches mGravity, and mNeutralCompSpringCo reaches
// mNeutralCompLengthScale. Renaming a field must leave its string alone.
const ClothScriptMember kClothScriptMembers[] = {
    {"mUsesSelfCollision", nullptr, &ClothSkinPart::mUsesSelfCollision},
    {"mUsesBodyAccurateCollision", nullptr, &ClothSkinPart::mUsesBodyAccurateCollision},
    {"mBodyAccurateRepulsion", nullptr, &ClothSkinPart::mBodyAccurateRepulsionsOn},
    {"mBodyInterpenetrationsDisallowed", nullptr, &ClothSkinPart::mBodyInterpenetrationsDisallowed},
    {"mExpansionSpringCoMin", &ClothSkinPart::mExpansionSpringCoMin, nullptr},
    {"mExpansionSpringCoMax", &ClothSkinPart::mExpansionSpringCoMax, nullptr},
    {"mExpansionSpringAdjCo", &ClothSkinPart::mExpansionSpringAdjCo, nullptr},
    {"mNeutralExpLengthScale", &ClothSkinPart::mNeutralExpLengthScale, nullptr},
    {"mCompressionSpringCoMin", &ClothSkinPart::mCompressionSpringCoMin, nullptr},
    {"mCompressionSpringCoMax", &ClothSkinPart::mCompressionSpringCoMax, nullptr},
    {"mCompressionSpringAdjCo", &ClothSkinPart::mCompressionSpringAdjCo, nullptr},
    {"mNeutralCompSpringCo", &ClothSkinPart::mNeutralCompLengthScale, nullptr},
    {"mDampCo", &ClothSkinPart::mDampCo, nullptr},
    {"mBendingCompSpringCo", &ClothSkinPart::mBendingCompSpringCo, nullptr},
    {"mClothDensity", &ClothSkinPart::mClothWindEffect, nullptr},
    {"mGravityMult", &ClothSkinPart::mGravity, nullptr},
    {"mSkinnedVertRestorationStr", &ClothSkinPart::mSkinnedVertRestorationStr, nullptr},
    {"mSkinnedVertRestorationDamp", &ClothSkinPart::mSkinnedVertRestorationDamp, nullptr},
    {"mSkinnedVertRestorationRopeLen", &ClothSkinPart::mSkinnedVertRestorationRopeLen, nullptr},
    {"mSelfCollisionRepulsionDist", &ClothSkinPart::mSelfCollisionRepulseDist, nullptr},
    {"mSelfCollisionRepulseExclDist", &ClothSkinPart::mSelfCollisionRepulseExclDist, nullptr},
    {"mSelfCollisionRepulseStr", &ClothSkinPart::mSelfCollisionRepulseStr, nullptr},
    {"mMaxPostCollisionAdjust", &ClothSkinPart::mMaxPostCollisionAdjust, nullptr},
    {"mFrictionCoeff", &ClothSkinPart::mFrictionCoeff, nullptr},
    {"mCollideRepulsionMaxDist", &ClothSkinPart::mCollideRepulsionMaxDist, nullptr},
    {"mCollideRepulsionSprStr", &ClothSkinPart::mCollideRepulsionSprStr, nullptr},
    {"mBindingSkinningThreshold", &ClothSkinPart::mBindingSkinningThreshold, nullptr},
    {"mBindingFreezeThreshold", &ClothSkinPart::mBindingFreezeThreshold, nullptr},
    {"mBracketBindingMinVal", &ClothSkinPart::mBracketBindingMinVal, nullptr},
    {"mBracketBindingMaxVal", &ClothSkinPart::mBracketBindingMaxVal, nullptr},
    {"mBindingSkinningTweakValue", &ClothSkinPart::mBindingSkinningTweakValue, nullptr},
};

const ClothScriptMember* ClothFindScriptMember(const char* name)
{
    // Linear search with an exact, case-sensitive match; a null name matches no row and falls
    // through to null.
    for (const ClothScriptMember& m : kClothScriptMembers)
        if (name && std::strcmp(m.name, name) == 0)
            return &m;
    return nullptr;
}

} // namespace

bool ClothGetScriptTuning(const ClothSkinPart& skin, const char* member, float& out)
{
    const ClothScriptMember* m = ClothFindScriptMember(member);
    if (!m)
        return false;
    // Flags are reported as 1.0 or 0.0, so a script sees one number type for both kinds. On an
    // unknown name out is left untouched.
    out = m->value ? skin.*(m->value) : (skin.*(m->flag) ? 1.0f : 0.0f);
    return true;
}

bool ClothSetScriptTuning(ClothSkinPart& skin, const char* member, float value)
{
    const ClothScriptMember* m = ClothFindScriptMember(member);
    if (!m)
        return false;
    if (!m->value) {
        // Flags are normalised to 0 or 1, so 0.5 is stored as 1.
        skin.*(m->flag) = value != 0.0f ? 1 : 0;
        return true;
    }
    skin.*(m->value) = value;
    // Three lengths have derived values stored beside them, and these must change together with
    // the length. A rope length of 0.5 gives a reciprocal of 2 and a square of 0.25. A new table
    // row whose field has such a companion needs its own branch here.
    if (m->value == &ClothSkinPart::mSkinnedVertRestorationRopeLen) {
        // A rope of length 0 has an infinite reciprocal.
        skin.mInvRopeLen = value != 0.0f ? 1.0f / value : std::numeric_limits<float>::infinity();
        skin.mRopeLenSq = value * value;
    } else if (m->value == &ClothSkinPart::mSelfCollisionRepulseDist) {
        skin.mSelfCollisionRepulseDistSq = value * value;
    } else if (m->value == &ClothSkinPart::mMaxPostCollisionAdjust) {
        skin.mMaxPostCollisionAdjustSq = value * value;
    }
    return true;
}

} // namespace Morvek
