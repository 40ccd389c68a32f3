/*
 * Turns a contact or a request into a break, and undoes it again. The listener raises a hit flag
 * on its own copy of the settings; Update reads that flag or an accepted Break call and queues the
 * entity with the manager, which later runs DoBreak. DoBreak takes the whole out of the world and
 * places the break prefab, gathering the new Rens through a creation hook and two variables shared
 * by all components. Restore destroys those pieces and clears the state flags, so the cycle can
 * start again. PreparePieces runs the same break early and records it by prefab and scale for
 * reuse.
 */
#include "game/components/BreakableComp.h"

#include "engine/entity/RenPresence.h"
#include "game/components/AudioManager.h"
#include "game/components/BreakableManager.h"
#include "game/components/ComponentLookups.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"
#include "game/powers/VurorGripManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/base/EngineAccess.h"
#include "fx/effects/VfxManager.h"
#include "physics/MorvekPhysicsObjects.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Morvek {

namespace {

// A non-character contact with this bit and none of the bits in the next mask is ignored, however
// fast or heavy it is.
constexpr uint32_t kTypeFlagCharacterLike = 0x80;
constexpr uint32_t kTypeFlagsCharacterLikeGoesOn = 0x1C0000;
// Any of these bits skips the mass test only; the speed test has already been passed by then.
constexpr uint32_t kTypeFlagsBreakAtOnce = 0x30;
// Absolute tolerance for each axis: scales 1.0 and 1.000001 count as the same, 1.0 and 1.001 do
// not.
constexpr float kSameScale = 1e-5f;
const char* const kPieceFolder = "Breakable";

// Pieces made while a prefab is placed: the component that collects them.
BreakableComp* gCollecting = nullptr;
// The hook that was installed before the collection began. CollectPiece passes each id on to it,
// so the earlier listener misses no creation.
RenCreatedHook gOuterCreatedHook = nullptr;

void CollectPiece(RenID ren)
{
    if (gCollecting)
        gCollecting->pieces.push_back(ren);
    if (gOuterCreatedHook)
        gOuterCreatedHook(ren);
}

void SendBreakNotice(RenID ren)
{
    if (gpGameMessageMgr)
        gpGameMessageMgr->SendDelayedMessage(MsgNotifyBreak(), ren, ren, 0.0f);
}

// A vector shorter than about 1e-6 gives straight up instead of a division by almost zero, as for
// a piece lying exactly at the breakable's position. (3, 0, 4) has a squared length of 25 and
// becomes (0.6, 0, 0.8).
VintraMath::Vec4 NormalizedOrUp(const VintraMath::Vec4& v)
{
    const float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (lengthSq < 1e-12f)
        return VintraMath::Vec4(0, 1, 0, 0);
    const float inv = 1.0f / std::sqrt(lengthSq);
    return VintraMath::Vec4(v.x * inv, v.y * inv, v.z * inv, 0);
}

// Pieces prepared at an asset-gathering load, by prefab and scale: the
// breakable whose pieces serve every later breakable of the same kind.
struct PrefabData {
    VintraMath::Vec4 scale{1, 1, 1, 0};
    uint32_t prefab = 0;
    RenID breakable = 0;   // its pieces are looked up through it, never kept as a pointer
};
std::vector<PrefabData>& PrefabRecords()
{
    static std::vector<PrefabData> records;
    return records;
}

VintraMath::Vec4 ScaleOf(const Ren* ren)
{
    if (ren && ren->physics)
        return ren->physics->scale;
    return VintraMath::Vec4(1, 1, 1, 0);
}

bool PieceHasEjectGroup(const Ren* piece)
{
    return piece->actorItem && RenHasAttribOfClass(piece->renID, NameCrc("ATTRIB_GROUP_ACTOR_BREAKABLE_PIECE"));
}

} // namespace

// Forgets the records only; the pieces they lead to are left alone.
void ClearBreakablePrefabRecords() { PrefabRecords().clear(); }

// BreakableCollisionListener

void BreakableCollisionListener::ContactCallback(const MorvekPhysics::CollisionData& data,
                                                 MorvekPhysics::CollisionResult&, unsigned)
{
    // After one accepted contact the rest are ignored until Restore clears the flag, so the
    // callback runs once per hit.
    if (!enabled || hit)
        return;
    if (data.otherCharacter) {
        // For characters the speed and mass thresholds do not apply: contact alone is enough,
        // limited at most to the local player.
        if (!characterContact)
            return;
        const RenID other = data.otherCharacter->owner;
        if (requiredCharacter == kBreakLocalPlayer && !RenIsLocalPlayer(other))
            return;
    } else {
        const RenID other = data.otherEntity ? data.otherEntity->owner : 0;
        // An object held by a gripper skips the speed, type and mass tests altogether.
        const bool gripped = gripContact && other != 0 && gpVurorGripManager && gpVurorGripManager->FindGripperOf(other);
        if (!gripped) {
            if (data.speed < breakVelocity)
                return;
            // A null or differently typed entity gives type 0, which leaves it to the ordinary
            // mass test.
            const auto* body = dynamic_cast<const MorvekPhysicsEntity_Havok*>(data.otherEntity);
            const uint32_t type = body ? body->GetTypeFlags() : 0;
            bool atOnce = false;
            if (type & kTypeFlagCharacterLike) {
                if ((type & kTypeFlagsCharacterLikeGoesOn) == 0)
                    return;
            } else {
                atOnce = (type & kTypeFlagsBreakAtOnce) != 0;
            }
            // A mass of zero or less is let through instead of being compared. With minMass 2, a
            // mass of 1.5 is ignored, while 0 and 2 both count as hits.
            if (!atOnce && data.otherMass > 0.0f && data.otherMass < minMass)
                return;
        }
    }
    if (hitCallback)
        hitCallback(owner);
    hit = true;
}

// BreakableComp

BreakableComp::BreakableComp(RenID ren) : renID(ren) {}

BreakableComp::~BreakableComp() { ReleaseListener(); }

void BreakableComp::SetBreakVelocity(float v)
{
    breakVelocity = v;
    if (listener)
        listener->breakVelocity = v;
}

void BreakableComp::SetMinMass(float m)
{
    minMass = m;
    if (listener)
        listener->minMass = m;
}

// Switching contact breaks off leaves the required character as it was; the argument is read only
// when switching on.
void BreakableComp::SetCharacterContactBreak(bool on, int required)
{
    characterContact = on;
    if (on)
        requiredCharacter = required;
    if (listener) {
        listener->characterContact = on;
        if (on)
            listener->requiredCharacter = required;
    }
}

void BreakableComp::SetGripContactBreak(bool on)
{
    gripContact = on;
    if (listener)
        listener->gripContact = on;
}

// Changes the listener alone. Before Init there is none and the call has no effect; Init then
// copies the component's own enabled flag.
void BreakableComp::SetListenerEnabled(bool on)
{
    if (listener)
        listener->enabled = on;
}

// Gates hits only: Break and TryBreak do not look at this flag, so a request still breaks a
// disabled breakable.
void BreakableComp::SetEnabled(bool on)
{
    enabled = on;
    SetListenerEnabled(on);
}

// Null or an empty name stores 0, which DoBreak reads as having no replacement piece to look for.
void BreakableComp::SetReplacementName(const char* name) { replacementNameCrc = name && *name ? NameCrc(name) : 0; }

// A key of 0 or an unknown one leaves the earlier prefab in place, so this cannot be used to clear
// it.
void BreakableComp::SetBreakPrefab(uint32_t prefab)
{
    if (prefab != 0 && AssetCatalog::FindItem(prefab, ASSET_TYPE_PREFAB))
        breakPrefab = prefab;
}

void BreakableComp::SetBreakSound(uint32_t cue)
{
    if (cue != 0 && gpAudioManager && gpAudioManager->LookupAudioCue(cue))
        breakSound = cue;
}

void BreakableComp::SetBreakEffect(uint32_t effect)
{
    AssetCatalogItem* item = effect != 0 ? AssetCatalog::FindItem(effect, ASSET_TYPE_VISUALFX) : nullptr;
    if (!item)
        return;
    breakEffect = effect;
    AssetCatalog::PreloadItem(item, false);
}

// Copies the settings made so far into a new listener; later changes reach it through the setters.
// A second call does nothing while a listener exists.
void BreakableComp::Init()
{
    PhysicsComp* physics = PhysicsOf(renID);
    if (!physics || listener)
        return;
    listener = new BreakableCollisionListener(renID);
    listener->breakVelocity = breakVelocity;
    listener->minMass = minMass;
    listener->characterContact = characterContact;
    if (characterContact)
        listener->requiredCharacter = requiredCharacter;
    listener->gripContact = gripContact;
    listener->enabled = enabled;
    physics->AddCollisionListener(listener);
}

void BreakableComp::ReleaseListener()
{
    if (!listener)
        return;
    // The listener is taken off the physics component before it is deleted, or the component would
    // be left with a dangling pointer.
    if (PhysicsComp* physics = listener->GetOwner())
        physics->RemoveCollisionListener(listener);
    delete listener;
    listener = nullptr;
}

// Only marks the request; the next Update queues it. The state flags make a repeated request
// return false.
bool BreakableComp::Break()
{
    if (broken || breaking)
        return false;
    breaking = true;
    // The negated test also catches the default of -1 and 0, so an AI's pieces get 5 seconds
    // unless a positive time was set.
    if (IsAIRen(renID) && !(cleanupTime > 0.0f))
        cleanupTime = kAIBreakableCleanupTime;
    return true;
}

// With breakVelocity 5 and minMass 2, (4, 10) fails on velocity, while (-1, 3) skips that test,
// passes on mass and goes on to Break.
bool BreakableComp::TryBreak(float velocity, float mass)
{
    if (velocity >= 0.0f && velocity < breakVelocity)
        return false;
    if (mass >= 0.0f && mass < minMass)
        return false;
    return Break();
}

void BreakableComp::Update()
{
    // An AI's breakable breaks on request only.
    const bool hitNow = enabled && listener && listener->hit && !IsAIRen(renID);
    if (!hitNow && !breaking)
        return;
    if (broken)
        return;
    // In this mode the entity stays whole: one notice goes out and nothing is queued, until
    // Restore clears both flags.
    if (notifyOnly) {
        if (!notified) {
            notified = true;
            SendBreakNotice(renID);
        }
        return;
    }
    // Repeated at each update until DoBreak sets broken; the manager keeps a single entry per
    // entity.
    if (gpBreakableManager)
        gpBreakableManager->QueueBreak(renID);
}

void BreakableComp::DoBreak()
{
    Ren* ren = RenGetRecord(renID);
    if (broken || !ren)
        return;
    // Position and motion are read before the whole leaves the world, since the pieces start from
    // them. Without physics the direction stays up and the speed 0.
    const VintraMath::Vec4 position = RenGetPositionOrOrigin(renID);
    VintraMath::Vec4 direction(0, 1, 0, 0);
    float speed = 0.0f;
    if (ren->physics)
        ren->physics->GetVelocityDirectionAndSpeed(direction, speed);
    replacementPiece = 0;

    const QuorvaneServices& services = GetQuorvaneServices();
    if (breakSound && gpAudioManager)
        gpAudioManager->PlayCueAtPosition(breakSound, position, 1.0f);
    if (breakEffect && services.triggerEffect)
        services.triggerEffect(breakEffect, position);
    // Stops what is tied to this Ren's id. The break's own sound and effect were started with a
    // position instead.
    if (services.stopAllEffects)
        services.stopAllEffects(renID);
    if (AudioComp* audio = gpAudioManager ? gpAudioManager->FindAudioComp(renID) : nullptr)
        audio->StopAll(false);

    RenSetVisible(renID, false, true);
    RenRemoveFromWorld(ren);
    // Update may already have sent the notice in notify-only mode; the flag holds it to one per
    // cycle.
    if (!notified) {
        notified = true;
        SendBreakNotice(renID);
    }

    if (breakPrefab) {
        VintraMath::TQPair placement;
        placement.q = VintraMath::Quat(0, 0, 0, 1);
        if (ren->location)
            placement.FromMatrix(ren->location->matrix);
        // Only the rotation comes from the matrix; the position read at the start is used for
        // placing. Without a location the rotation is identity.
        const VintraMath::Quat rotation = placement.q;
        const VintraMath::Vec4 scale = ScaleOf(ren);
        const AssetCatalogItem* item = AssetCatalog::FindItem(breakPrefab, ASSET_TYPE_PREFAB);
        const char* prefabName = item && item->mName ? item->mName : "prefab";
        // Keeps what follows the last slash of either kind: "props/crates/box" becomes "box".
        for (const char* p = prefabName; *p; ++p)
            if (*p == '/' || *p == '\\')
                prefabName = p + 1;
        char base[kRenNameBufferSize];
        // The table keeps no names, only their CRCs.
        std::snprintf(base, sizeof(base), "%s_Breakable_%08x", prefabName, ren->nameCrc);
        char name[kRenNameBufferSize];
        if (!RenMakeUniqueName(name, base))
            std::snprintf(name, sizeof(name), "%s", base);

        pieces.clear();
        gCollecting = this;
        // The old hook must be saved before CollectPiece is installed, because CollectPiece calls
        // it. Only Rens created during the instantiate call are gathered, as the old hook is put
        // back right after it.
        gOuterCreatedHook = GetRenCreatedHook();
        SetRenCreatedHook(CollectPiece);
        Engine().InstantiatePrefab(name, breakPrefab, position, rotation, scale, kPieceFolder);
        SetRenCreatedHook(gOuterCreatedHook);
        gOuterCreatedHook = nullptr;
        gCollecting = nullptr;

        const bool inherit = RenAttribGetBoolean(renID, NameCrc("sebble_inheritVelocity"));
        for (const RenID id : pieces) {
            Ren* piece = RenGetRecord(id);
            if (!piece)
                continue;
            piece->flags |= kRenFlagBreakablePiece;
            if (PhysicsComp* physics = piece->physics) {
                VintraMath::Vec4 out = direction;
                float eject = 0.0f;
                // A piece with the eject group flies between the break's motion and its own way
                // out from the centre: up (0, 1, 0) and away (1, 0, 0) give about (0.71, 0.71, 0).
                // It keeps its own cleanup settings; other pieces take the breakable's.
                if (PieceHasEjectGroup(piece)) {
                    eject = RenAttribGetFloat(id, NameCrc("breakPieceEjectSpeed"));
                    const VintraMath::Vec4 at = RenGetPositionOrOrigin(id);
                    const VintraMath::Vec4 away =
                        NormalizedOrUp(VintraMath::Vec4(at.x - position.x, at.y - position.y, at.z - position.z, 0));
                    out = NormalizedOrUp(
                        VintraMath::Vec4(direction.x + away.x, direction.y + away.y, direction.z + away.z, 0));
                } else {
                    physics->SetCleanupTime(cleanupTime);
                    physics->SetCleanupMaxVelocity(cleanupMaxVelocity);
                    physics->SetCleanupFadeOutTime(fadeOutTime);
                }
                physics->StartCleanupTimer(true);
                // Direction and eject speed both depend on the inherit attribute, which is read
                // from the breakable. An eject speed of 3 and a break speed of 2 give 5.
                if (inherit && physics->IsCharacterOrAllDynamic())
                    physics->SetVelocity(out, eject + speed);
            }
            // A piece is in the breakable's sectors, wherever it flies.
            if (piece->location)
                piece->location->InheritSectors(renID);
            // When several pieces carry the name, the last one created is kept.
            if (replacementNameCrc != 0 && piece->nameCrc == replacementNameCrc)
                replacementPiece = id;
        }
    }
    // Set even without a prefab: the whole then simply vanishes and leaves no pieces.
    broken = true;
}

void BreakableComp::DestroyPieces()
{
    // Destroying a piece may end other components: the list is taken first.
    std::vector<RenID> gone;
    gone.swap(pieces);
    for (const RenID id : gone) {
        const Ren* piece = RenGetRecord(id);
        // A piece that has already gone, or no longer carries the flag, is passed over.
        if (piece && (piece->flags & kRenFlagBreakablePiece))
            RenDestroy(id);
    }
    replacementPiece = 0;
}

void BreakableComp::Restore()
{
    DestroyPieces();
    if (Ren* ren = RenGetRecord(renID)) {
        RenAddToWorld(ren, RenGetPositionOrOrigin(renID));
        RenSetVisible(renID, true, true);
        // The break killed its effects: the main effect comes back with it.
        if (gpVfxManager)
            gpVfxManager->ResetHooksOnRen(renID);
    }
    // notifyOnly is cleared as well, so it has to be set again for each cycle that should only
    // notify.
    broken = breaking = notifyOnly = notified = false;
    if (listener)
        listener->hit = false;
}

void BreakableComp::Reset()
{
    Restore();
    SetEnabled(false);
}

RenID BreakableComp::GetPiece(int index) const
{
    return index >= 0 && index < int(pieces.size()) ? pieces[size_t(index)] : 0;
}

// Returns the number written, which may be less than the piece count: a capacity of 2 with 5
// pieces writes 2.
int BreakableComp::GetPieceRenIDs(RenID* out, int capacity) const
{
    int n = 0;
    for (; n < capacity && n < int(pieces.size()); ++n)
        out[n] = pieces[size_t(n)];
    return n;
}

void BreakableComp::PreparePieces()
{
    const Ren* ren = RenGetRecord(renID);
    if (!ren || !breakPrefab)
        return;
    const VintraMath::Vec4 scale = ScaleOf(ren);
    const BreakableComp* source = nullptr;
    for (const PrefabData& record : PrefabRecords()) {
        if (record.prefab != breakPrefab || std::fabs(record.scale.x - scale.x) > kSameScale ||
            std::fabs(record.scale.y - scale.y) > kSameScale || std::fabs(record.scale.z - scale.z) > kSameScale)
            continue;
        // A record whose breakable no longer exists is passed over and the search goes on.
        source = gpBreakableManager ? gpBreakableManager->GetBreakableComp(record.breakable) : nullptr;
        if (source)
            break;
    }
    // Without a usable record this breakable really breaks here, at once and not through the
    // queue, and becomes the source for later ones with the same prefab and scale.
    if (!source) {
        DoBreak();
        PrefabRecords().push_back({scale, breakPrefab, renID});
        source = this;
    }
    // Walks a copy, so the loop stays valid if preparing an inner breakable changes the source's
    // list.
    for (const RenID id : std::vector<RenID>(source->pieces)) {
        // Pieces shared between breakables are in the sectors of all of them.
        const Ren* piece = RenGetRecord(id);
        if (piece && piece->location && ren->location)
            piece->location->sectors.AddSectorsFrom(id, ren->location->sectors);
        // A piece may itself be breakable, so preparation goes down into it; the id test keeps a
        // breakable from recursing into itself.
        if (gpBreakableManager && id != renID)
            if (BreakableComp* inner = gpBreakableManager->GetBreakableComp(id))
                inner->PreparePieces();
    }
}

} // namespace Morvek
