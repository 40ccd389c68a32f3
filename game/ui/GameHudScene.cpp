// The directly drawn HUD's view of the running game: the player manager and
// controller, the camera, the AI, physics, animation, game and character
// components, the encounter manager and the renderer.
#include "game/powers/TargetingManager.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Device/Device.h"
#include "JovTech/System/MorvekRenderer/MorvekGfx.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/camera/GameCamera.h"
#include "game/components/CharacterManager.h"
#include "game/components/FinishingMoveManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/components/MpEncounterMgr.h"
#include "game/components/MpGameMgr.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/powers/VurorGripComp.h"
#include "game/powers/VurorGripManager.h"
#include "game/schemas/MultiplayerSchema.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Morvek {

namespace {

using VintraMath::Vec4;

// Player 0 is looked up anew on each call and no pointer is kept, so a manager or player that
// changes is seen at the next query. A missing manager or a zero entity id gives null, which is
// why the callers test the result before using it.
PlayerDravn* HudFirstDravn()
{
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    return player ? GetPlayerDravn(player) : nullptr;
}

// The condition groups as (player and grip manager), so the lookup runs only when both exist and
// null stands for either one missing.
VurorGripComp* HudFirstGrip()
{
    const RenID player = gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
    return player && gpVurorGripManager ? gpVurorGripManager->GetVurorGripComp(player) : nullptr;
}

PhysicsComp* HudPhysics(RenID ren) { return gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(ren) : nullptr; }
const AIComp* HudAI(RenID ren) { return gpAIManager ? gpAIManager->GetAIComp(ren) : nullptr; }

// Uses x, y and z only and sets w to 0, as the result is a direction. A zero-length input gives
// the zero vector instead of a division by zero, so Camera hands out zero axes when its eye and
// target coincide.
Vec4 HudNormalised(const Vec4& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vec4(v.x / length, v.y / length, v.z / length, 0.0f) : Vec4(0, 0, 0, 0);
}

// The game rules' texts into the HUD's buffer, cut to fit.
bool HudCopy(const std::string& text, char* out, size_t size)
{
    if (!out || size == 0)
        return false;
    // snprintf ends the text within size: with size 4, "12345" becomes "123", and the cut text
    // still counts as success. Going through "%s" keeps a percent sign in the text from being read
    // as a format.
    std::snprintf(out, size, "%s", text.c_str());
    return true;
}

// Has no data members: its queries read the global managers and clocks at the time of the call. A
// missing manager or component becomes a neutral answer, mostly 0, false or null, so the HUD needs
// no null tests of its own and one shared instance is enough.
class GameScene final : public HudScene {
public:
    RenID FirstPlayer() const override { return gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0; }
    bool PlayerControlled() const override
    {
        const RenID player = FirstPlayer();
        // The zero test comes first, so the lookups after it are reached only with a real player.
        return player && HudFirstDravn() && HudFirstGrip() && FindFinishingMoveComp(player);
    }
    bool FinishingMoveRunning() const override
    {
        const FinishingMoveComp* move = FindFinishingMoveComp(FirstPlayer());
        return move && move->running;
    }
    RenID PlayerTarget() const override
    {
        const PlayerDravn* dravn = HudFirstDravn();
        return dravn ? dravn->mTargeting.mMeleeTarget : 0;
    }
    RenID BossRen() const override
    {
        const PlayerDravn* dravn = HudFirstDravn();
        return dravn ? dravn->mBossMeterRen : 0;
    }
    bool PlayerStrafing() const override
    {
        const PlayerDravn* dravn = HudFirstDravn();
        return dravn && dravn->mStrafeActive;
    }
    bool PlayerGrips(RenID ren) const override
    {
        const VurorGripComp* grip = HudFirstGrip();
        // FindGrippedSlot returns an index, and slot 0 is a valid one, so the test is for 0 or
        // above rather than for nonzero. Entity 0 is answered with false before the slots are
        // searched.
        return grip && ren && grip->FindGrippedSlot(ren) >= 0;
    }
    bool StatusBarsOption() const override
    {
        return gpProfilePersistanceMgr && gpProfilePersistanceMgr->GetOptions().mEnemyStatusBars != 0;
    }
    float GameClock() const override { return gEngineGameTime; }
    float TimeStep() const override { return gEngineFrameTime; }
    bool Camera(HudCamera& out) const override
    {
        const GameCamera* camera = Engine().ActiveCamera();
        if (!camera)
            return false;
        // The camera's own up need not be square to its view, so the axes are rebuilt: back is eye
        // minus target, right is up cross back, and the final up is back cross right. With the eye
        // at (0,0,5), the target at the origin and up (0,1,0), back is (0,0,1), right is (1,0,0)
        // and up stays (0,1,0). The last product needs no normalising because back and right are
        // already unit length and perpendicular.
        Vec4 eye, target, up;
        camera->GetEye(eye);
        camera->GetTarget(target);
        camera->GetUp(up);
        const Vec4 back = HudNormalised(Vec4(eye.x - target.x, eye.y - target.y, eye.z - target.z, 0));
        const Vec4 right = HudNormalised(
            Vec4(up.y * back.z - up.z * back.y, up.z * back.x - up.x * back.z, up.x * back.y - up.y * back.x, 0));
        out.right = right;
        out.up = Vec4(back.y * right.z - back.z * right.y, back.z * right.x - back.x * right.z,
                      back.x * right.y - back.y * right.x, 0);
        out.back = back;
        out.position = Vec4(eye.x, eye.y, eye.z, 1.0f);
        return true;
    }

    // A record alone is not enough. Position answers the origin for an entity without a position,
    // so callers ask here first to keep bars and brackets from being placed there.
    bool IsLive(RenID ren) const override { return ren && RenGetRecord(ren) && RenGetPosition(ren); }
    bool InWorld(RenID ren) const override
    {
        const Ren* record = RenGetRecord(ren);
        return record && (record->flags & kRenFlagInWorld);
    }
    Vec4 Position(RenID ren) const override
    {
        const Vec4* p = RenGetPosition(ren);
        // The w of 1 marks a point, whatever the stored vector holds. The origin returned for a
        // missing position cannot be told from a real one.
        return p ? Vec4(p->x, p->y, p->z, 1.0f) : Vec4(0, 0, 0, 1);
    }
    Vec4 AimPoint(RenID ren) const override
    {
        // The position is the starting value, so it stands as the answer when there is no record
        // to take an aim point from.
        Vec4 out = Position(ren);
        if (const Ren* record = RenGetRecord(ren))
            RenGetAimPosition(record, out, nullptr, nullptr);
        return out;
    }
    float FloatAttribute(RenID ren, uint32_t crc) const override { return RenAttribGetFloat(ren, crc); }
    bool BoolAttribute(RenID ren, uint32_t crc) const override { return RenAttribGetBoolean(ren, crc); }

    bool HasAI(RenID ren) const override { return HudAI(ren) != nullptr; }
    bool IsLargeAI(RenID ren) const override
    {
        const AIComp* ai = HudAI(ren);
        return ai && ai->largeMover;
    }
    int BrainType(RenID ren) const override
    {
        const AIComp* ai = HudAI(ren);
        return ai ? ai->GetBrainType() : 0;
    }
    bool HasAnimation(RenID ren) const override
    {
        return gpAnimationManager && gpAnimationManager->GetAnimationComp(ren);
    }
    // The box encloses the origins of the parts, not their shapes, so the thickness of the
    // outermost parts is left out. Row 3 of each transform holds the translation.
    bool PartsBox(RenID ren, Vec4& low, Vec4& high) const override
    {
        const AnimationComp* anim = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
        if (!anim || !anim->HasPhysicalCharacter())
            return false;
        bool any = false;
        for (int i = 0; i < anim->GetPhysicalPartCount(); ++i) {
            const MorvekPhysicsEntity_Base* part = anim->GetPhysicalPart(i);
            if (!part)
                continue;
            VintraMath::Mat44 transform;
            part->GetTransform(transform);
            const Vec4 at(transform.m[3][0], transform.m[3][1], transform.m[3][2], 1.0f);
            // The first part found seeds both corners, so the caller's low and high need no start
            // values and null parts before it do no harm. Parts at y 0.2, 1.7 and 0.9 end with
            // low.y 0.2 and high.y 1.7; a single part gives a box of zero size and still counts as
            // success.
            if (!any) {
                low = high = Vec4(at.x, at.y, at.z, 1.0f);
                any = true;
                continue;
            }
            low = Vec4(std::min(low.x, at.x), std::min(low.y, at.y), std::min(low.z, at.z), 1.0f);
            high = Vec4(std::max(high.x, at.x), std::max(high.y, at.y), std::max(high.z, at.z), 1.0f);
        }
        // False here means there was no usable part, and low and high are then as the caller left
        // them.
        return any;
    }
    bool PhysicsBoxHeight(RenID ren, float& height) const override
    {
        const PhysicsComp* physics = HudPhysics(ren);
        Vec4 low, high;
        if (!physics)
            return false;
        // The measured box is preferred and the capsule height stands in when GetAabb reports
        // none. A box from y 0.1 to 1.9 gives 1.8; either way the call succeeds once a physics
        // component exists.
        height = physics->GetAabb(low, high) ? high.y - low.y : physics->capsuleHeight;
        return true;
    }
    bool CharacterSize(RenID ren, float& height, float& radius) const override
    {
        const PhysicsComp* physics = HudPhysics(ren);
        if (!physics)
            return false;
        height = physics->capsuleHeight;
        radius = physics->capsuleRadius;
        return true;
    }
    bool BoundingRadius(RenID ren, float& radius) const override
    {
        const PhysicsComp* physics = HudPhysics(ren);
        if (!physics)
            return false;
        radius = physics->GetBoundingRadius();
        return true;
    }
    bool HasPlayerComp(RenID ren) const override { return gpPlayerManager && gpPlayerManager->GetPlayerComp(ren); }
    bool HasGameComp(RenID ren) const override { return GetGameQuorvaneComp(ren) != nullptr; }
    bool Health(RenID ren, float& value, float& maximum) const override
    {
        // Value and maximum are written only on success, so callers must test the result or set
        // both beforehand.
        const GameQuorvaneComp* game = GetGameQuorvaneComp(ren);
        if (!game)
            return false;
        value = game->health.GetValue();
        maximum = game->health.GetMax();
        return true;
    }
    bool HasCharacterComp(RenID ren) const override
    {
        return gpCharacterManager && gpCharacterManager->GetCharacterComp(ren);
    }

    int PlayerCount() const override { return gpPlayerManager ? gpPlayerManager->mPlayerCount : 0; }
    RenID PlayerRen(int index) const override { return gpPlayerManager ? gpPlayerManager->GetPlayerRen(index) : 0; }
    bool IsLocalPlayer(RenID ren) const override
    {
        const PlayerComp* comp = gpPlayerManager ? gpPlayerManager->GetPlayerComp(ren) : nullptr;
        return comp && comp->IsLocal();
    }
    bool IsPlayerCharacter(RenID ren) const override { return GetPlayerDravn(ren) != nullptr; }
    bool Multiplayer() const override
    {
        return gpPlayerManager && (gpPlayerManager->mMultiplayerFlag || gpPlayerManager->mPlayerCount > 1);
    }
    // A missing renderer counts as enabled, the reverse of the usual false in this class, so only
    // an existing renderer can switch the HUD off.
    bool HudEnabled() const override { return !gpMorvekGfx || gpMorvekGfx->hudEnabled; }
    bool HideEncounterPanel() const override { return false; }
    void ScreenSize(float& width, float& height) const override
    {
        const Device* device = Device::Instance();
        // Without a device both sizes are 0, so a caller that divides by them has to check first.
        width = device ? float(device->GetBackBufferWidth()) : 0.0f;
        height = device ? float(device->GetBackBufferHeight()) : 0.0f;
    }
    bool ScoreString(int index, char* out, size_t size) const override
    {
        std::string text;
        // The three steps run in order and stop at the first failure, so the buffer is written
        // only once the manager has supplied a text. A null or zero-sized buffer also gives false,
        // which a caller walking the list reads as its end.
        return gpMpGameMgr && gpMpGameMgr->GetScoreString(index, text) && HudCopy(text, out, size);
    }
    bool StatusString(char* out, size_t size) const override
    {
        std::string text;
        return gpMpGameMgr && gpMpGameMgr->GetStatusString(text) && HudCopy(text, out, size);
    }
    bool Encounter(int player, EncounterPanel& out) const override
    {
        // The index is checked against the manager's own player count before Player is called with
        // it; out stays unchanged on failure.
        if (!gpMpEncounterMgr || player < 0 || player >= MpEncounterMgr::kPlayers)
            return false;
        const MpEncounterMgr::PlayerState& state = gpMpEncounterMgr->Player(player);
        out.maximum = float(gpMpEncounterMgr->MaxEnergyPoints());
        out.energy = state.energyProgress;
        out.points = state.energyPoints;
        // The 4 is the size of EncounterPanel::slots as well as the number of cards read from the
        // hand, so the two must change together.
        for (int k = 0; k < 4; ++k) {
            const MpEncounterMgr::Card& card = state.hand[k];
            // The name is passed on as a pointer and not copied, so the panel must be used while
            // the card definition's text still exists. A card without a definition leaves a null
            // name and the number 0.
            out.slots[k].name = card.def ? card.def->strName : nullptr;
            out.slots[k].number = card.def ? card.def->energyCost : 0;
            out.slots[k].flag = card.canTrigger;
        }
        return true;
    }
    AssetCatalogItem* EnergyBarTexture() const override
    {
        // The name is hashed once, on the first call, while the catalog is asked every time, so
        // the answer follows what the catalog holds at that moment.
        static const uint32_t crc = AssetCatalog::AssetNameCrc("bar_energy", false);
        return AssetCatalog::GetAsset(crc, ASSET_TYPE_TEXTURE, true);
    }
};

} // namespace

HudScene& GameHudScene()
{
    // Built on the first call and kept until the program ends; callers get a reference and own
    // nothing.
    static GameScene scene;
    return scene;
}

} // namespace Morvek

// --- advanced power icons ----------------------------------------------------------------

#include "JovTech/System/UI/KivraManager.h"
#include "game/components/CharacterComp.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/ui/AdvancedPowerIcons.h"

namespace Morvek {

void TargetingManager::ResetAdvancedPowerIcons()
{
    // The Morvek:: prefix is required: inside this member the bare name finds the member itself,
    // which takes no arguments, and the call would not compile. A null element is passed on when
    // there is no UI manager, so the cache can be reset even then.
    Morvek::ResetAdvancedPowerIcons(gpKivraManager ? gpKivraManager->FindUIContractElement() : nullptr, mIconFlags);
}

// Gathers player 0's state and passes it on with the manager's own cache, mIconFlags. When
// anything needed is missing it returns before touching the cache or the element, so the icons
// keep their last pushed values until a later call succeeds.
void UIUpdatePlayerStatus(TargetingManager* manager, bool show)
{
    Kivra::CElement* contract = gpKivraManager ? gpKivraManager->FindUIContractElement() : nullptr;
    if (!manager || !contract || !gpProfilePersistanceMgr || !gpPlayerManager)
        return;
    const RenID player = gpPlayerManager->GetPlayerRen(0);
    const CharacterComp* character = player && gpCharacterManager ? gpCharacterManager->GetCharacterComp(player) : nullptr;
    const EventComp* events = player && gpEventManager ? gpEventManager->GetEventComp(player) : nullptr;
    const GameQuorvaneComp* game = player ? GetGameQuorvaneComp(player) : nullptr;
    const PlayerDravn* dravn = player ? GetPlayerDravn(player) : nullptr;
    // The character and event managers are not part of the first guard; their absence shows up
    // here as a null component.
    if (!character || !events || !game || !dravn)
        return;
    AdvancedPowerInputs in;
    in.health = game->health.GetValue();
    in.iconsOption = gpProfilePersistanceMgr->GetOptions().mAdvancedPowerIcons != 0;
    // Ranks are numbers and the inputs are switches: rank 0 means the power is not held, rank 1
    // and above that it is.
    in.canRepulse = character->GetVurorRepulseRank() > 0;
    in.canThrow = character->CanUseWeaponThrow() > 0;
    in.canLightning = character->GetVurorLightningRank() > 0;
    in.disabledMask = dravn->mDisabledPowerIcons;
    in.available = events->TestState(102);
    in.maelstrom = character->GetMaelstromRank() > 0;
    // This is the same array ResetAdvancedPowerIcons is given, so both work on one record of what
    // the element last received.
    UpdateAdvancedPowerIcons(contract, manager->mIconFlags, show, in);
}

} // namespace Morvek
