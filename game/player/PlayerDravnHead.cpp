// Head tracking (an overlay block and a smoothed look point) and the
// player's half of grapples.
#include "game/player/PlayerDravn.h"

#include "animation/gamelayer/AnimationComp.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenPresence.h"
#include "game/components/CharacterComp.h"
#include "game/player/PlayerAimHelpers.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cmath>

namespace Morvek {

using VintraMath::Vec4;

namespace {

struct HeadNames {
    uint32_t idleFaceChore = NameCrc("CHORE_IDLE_FACE"), idleFaceBlock = NameCrc("IdleFace");
    uint32_t neck = NameCrc("neck[0]");
    uint32_t enabled = NameCrc("Orsek_HeadTracking_Enabled"), lerpRate = NameCrc("Orsek_HeadTracking_LerpRate");
    uint32_t groundChoreAttrib = NameCrc("GrappleGround_PlayerChore"),
             groundBlockAttrib = NameCrc("GrappleGround_PlayerBlock");
    uint32_t comboChore = NameCrc("GrappleComboAtk"), groundBlock = NameCrc("Grapple_Ground");
    uint32_t launcherChoreAttrib = NameCrc("GrappleLauncher_PlayerChore"),
             launcherBlockAttrib = NameCrc("GrappleLauncher_PlayerBlock");
    uint32_t launcherBlock = NameCrc("Grapple_Launcher");
    uint32_t hitReactChoreAttrib = NameCrc("GrappleGround_HitReact_PlayerChore"),
             hitReactBlockAttrib = NameCrc("GrappleGround_HitReact_PlayerBlock");
    uint32_t hitReactChore = NameCrc("CHORE_GRAPPLE_HIT_REACT"), hitReactBlock = NameCrc("HitReactGrappleGround");
};
const HeadNames& HeadNamesOnce()
{
    static const HeadNames names;
    return names;
}

bool HeadBlockPlays(const AnimationComp* animation, const Animation::PlaybackHandle& handle)
{
    return handle.IsValid() && animation && animation->choreManager &&
           animation->choreManager->IsBlockPlaying(handle.mSerial);
}

} // namespace

void PlayerDravn::StartHeadTracking()
{
    const HeadNames& names = HeadNamesOnce();
    if (!mAnimation || HeadBlockPlays(mAnimation, mHeadTrackChore) || !RenAttribGetBoolean(mOwner, names.enabled))
        return;
    mHeadTrackPrimed = false;
    mHeadTrackChore = mAnimation->PlayChoreBlock(names.idleFaceChore, names.idleFaceBlock, false);
}

void PlayerDravn::StopHeadTracking()
{
    if (!mAnimation || !HeadBlockPlays(mAnimation, mHeadTrackChore))
        return;
    mAnimation->choreManager->FadeOutHandle(mHeadTrackChore, true);
    mHeadTrackChore = Animation::PlaybackHandle();
}

bool PlayerDravn::GetHeadTrackPoint(Vec4& out)
{
    const Ren* self = RenGetRecord(mOwner);
    Vec4 aim;
    if (self)
        RenGetAimPosition(self, aim, nullptr, nullptr);
    const LocationComp* location = RenGetMatrix(mOwner);
    const Vec4 forward = location ? Vec4(location->matrix.m[2][0], location->matrix.m[2][1], location->matrix.m[2][2])
                                  : Vec4(0.0f, 0.0f, 1.0f);
    const Vec4 ahead(aim.x + forward.x, aim.y + forward.y, aim.z + forward.z);
    const RenID target = mTargeting.mRangedTarget;
    if (target == 0) {
        out = ahead;
    } else if (const Ren* targetRecord = RenGetRecord(target)) {
        RenID point = mTargeting.mRangedTargetPoint;   // a copy: the query may fill it in
        RenGetAimPosition(targetRecord, out, self, &point);
        // Without a neck bone the Ren's own aim point and forward stand in.
        Vec4 neckAt = aim, neckAxis = forward;
        VintraMath::Mat44 neck;
        if (GetBoneWorldMatrix(neck, mOwner, HeadNamesOnce().neck, nullptr)) {
            neckAt = Vec4(neck.m[3][0], neck.m[3][1], neck.m[3][2]);
            neckAxis = Vec4(neck.m[2][0], neck.m[2][1], neck.m[2][2]);
        }
        Vec4 n(out.x - neckAt.x, out.y - neckAt.y, out.z - neckAt.z);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0.0f)
            n = Vec4(n.x / length, n.y / length, n.z / length);
        // The neck's axis with its height taken from the look direction.
        const float c = n.x * neckAxis.x + n.y * n.y + n.z * neckAxis.z;
        if (c < 0.707f)   // a NaN keeps the target
            out = ahead;
    }
    if (!mHeadTrackPrimed) {
        mHeadTrackPoint = out;
        mHeadTrackPrimed = true;
        return true;
    }
    const float r = RenAttribGetFloat(mOwner, HeadNamesOnce().lerpRate);
    out = Vec4(out.x + (mHeadTrackPoint.x - out.x) * r, out.y + (mHeadTrackPoint.y - out.y) * r,
               out.z + (mHeadTrackPoint.z - out.z) * r, out.w);
    mHeadTrackPoint = out;
    return true;
}

void PlayerDravn::GetGrappleChoreNames(RenID other, uint32_t choreAttrib, uint32_t blockAttrib, uint32_t defaultChore,
                                       uint32_t defaultBlock, uint32_t& chore, uint32_t& block)
{
    chore = defaultChore;
    block = defaultBlock;
    const char* choreName = RenAttribGetString(other, choreAttrib);
    if (!choreName || !*choreName)
        return;
    chore = NameCrc(choreName);
    const char* blockName = RenAttribGetString(other, blockAttrib);
    if (blockName && *blockName)
        block = NameCrc(blockName);
}

void PlayerDravn::PlayGrappleChores()
{
    const HeadNames& names = HeadNamesOnce();
    const auto play = [&](int signal, RenID other, uint32_t choreAttrib, uint32_t blockAttrib, uint32_t defaultChore,
                          uint32_t defaultBlock) {
        if (!SignalOut(signal))
            return;
        SetOut(signal, false);
        if (other == 0 || !mAnimation)
            return;
        uint32_t chore = 0, block = 0;
        GetGrappleChoreNames(other, choreAttrib, blockAttrib, defaultChore, defaultBlock, chore, block);
        mGrappleChore = mAnimation->PlayChoreBlock(chore, block, false);
    };
    const RenID target = mCharacter ? mCharacter->grapplePartner : 0;
    const RenID grappler = mCharacter ? mCharacter->grappledBy : 0;
    play(kOut_QueryTargetForGrappleGroundData, target, names.groundChoreAttrib, names.groundBlockAttrib,
         names.comboChore, names.groundBlock);
    play(kOut_QueryTargetForGrappleLauncherData, target, names.launcherChoreAttrib, names.launcherBlockAttrib,
         names.comboChore, names.launcherBlock);
    play(kOut_QueryGrapplerForGrappleHitReactData, grappler, names.hitReactChoreAttrib, names.hitReactBlockAttrib,
         names.hitReactChore, names.hitReactBlock);
}

} // namespace Morvek
