/*
 * Supplies the operations that visual scripts can call. An operation is a small function with one
 * shared signature: it reads its argument cells, finds the entity or manager it needs, and acts on
 * the game or, for a query, writes one result cell. When what it needs is absent it generally does
 * nothing, or gives a neutral answer. Static tables tie these functions to their names, labels,
 * parameter letters and palettes. InstallMcGuffinLibrary hands the tables and a few callbacks to
 * McGuffinSystem, and lends the block names and signatures to the animation services.
 */
#include "game/mcguffin/McGuffinLibrary.h"

#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIScript.h"
#include "game/components/AudioManager.h"
#include "game/components/CheckpointManager.h"
#include "game/components/SocialManager.h"
#include "game/components/SpawnerManager.h"
#include "game/locomotion/NavManager.h"
#include "game/player/PlayerManager.h"

#include "engine/base/EngineAccess.h"
#include "engine/base/GameComp.h"
#include "input/MorvekInput.h"
#include "physics/CollisionTagger.h"
#include "physics/PhysicsComp.h"
#include "physics/PhysicsManager.h"
#include "simulation/cloth/ClothManager.h"
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/GameAnimServices.h"
#include "fx/boneblur/BoneBlurComp.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"
#include "engine/base/GameManager.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/math/LinearTimeCurve4.h"
#include "JovTech/System/MorvekRenderer/Display/DisplayManager.h"
#include "JovTech/System/MorvekRenderer/Environment/EnvironmentParameters.h"
#include "JovTech/System/MorvekRenderer/Scene/RenderGlobals.h"
#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/Transitioner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Morvek {

namespace {

using Args = McGuffinValue*;
using Slot = McGuffinScriptSlot;
using Result = McGuffinValue;

// Exclusive upper bound for a faction number given directly by a script: 15 is accepted, 16 is
// not.
constexpr int kFactionCount = 16;

// Resolves an entity argument for the running script, giving 0 when there is no script system. In
// this namespace the function hides the type of the same name, which is why the record type is
// written ::Morvek::Ren below.
RenID Ren(const Slot& slot, const McGuffinValue& cell)
{
    return gpMcGuffinSystem ? gpMcGuffinSystem->ReadRenArgument(slot, cell) : 0;
}
// Never returns null: a cell without text reads as an empty string, so callers can compare it or
// look at its first character directly.
const char* Text(const McGuffinValue& cell)
{
    return cell.Text() ? cell.Text() : "";
}
// Also handed to the script system as its firstPlayer callback. Gives 0 before there is a player
// manager.
RenID FirstPlayer()
{
    return gpPlayerManager ? gpPlayerManager->GetPlayerRen(0) : 0;
}
// Lua text run for a script: its own Ren first, then the text, at most 2,047 characters.
std::string LuaSource(const Slot& slot, const char* text)
{
    char buffer[2048];
    // The line defining me comes first so that the script's text can use it, and it counts toward
    // the limit, so the text itself has slightly less room. Null text leaves just that line.
    std::snprintf(buffer, sizeof buffer, "local me = str2renid('%d')\n%s\n", int(slot.me), text ? text : "");
    return buffer;
}

// --- flow control and scripting ---

void BlockWait(int, Slot& slot, Args a, Result&) { slot.hold = !a[0].Bool(); }
// Sets the flag on the running script's own slot, so other scripts are not affected.
void BlockDebug(int, Slot& slot, Args a, Result&) { slot.debug = a[0].Bool(); }
// Serves blocks that are meant to have no effect when run. Unlike kNotWired it is a real function,
// so the runtime calls it and does not count the block as skipped.
void BlockInert(int, Slot&, Args, Result&) {}
// Runs the text with me bound to the script's entity. The outcome of the run is not passed back to
// the script.
void BlockExecLuaString(int, Slot& slot, Args a, Result&)
{
    MorvekLua::DoString(LuaSource(slot, a[0].Text()).c_str(), "McGuffin");
}
// Markers of restart points: they do nothing when run.
void BlockRestartFromCheckpoint(int, Slot&, Args, Result&) {}
// Both markers are functions of their own although their bodies are empty, because
// InstallMcGuffinLibrary hands their addresses to the script system. Sharing BlockInert would make
// them impossible to tell from other blocks.
void BlockStartHereFromKnockdown(int, Slot&, Args, Result&) {}
// An end block: sends the script's slot back to its start, so the script runs again.
void EndRestart(int, Slot& slot, Args, Result&)
{
    if (gpMcGuffinSystem)
        gpMcGuffinSystem->GotoStart(slot);
}

// --- Rens ---

void BlockKill(int, Slot& slot, Args a, Result&)
{
    // Works through the game component, so an entity without one is left alone. The entity
    // argument is resolved only when there is a game manager.
    if (GameComp* game = gpGameManager ? gpGameManager->FindGameComp(Ren(slot, a[0])) : nullptr)
        game->Kill(0);
}
void BlockDelete(int, Slot& slot, Args a, Result&) { RenDestroy(Ren(slot, a[0])); }
// The cells are the receiver, the event's name and the sender, in that order. The event goes out
// only when the name is not empty and both entities resolve to something other than 0.
void BlockSendEvent(int, Slot& slot, Args a, Result&)
{
    const RenID target = Ren(slot, a[0]), source = Ren(slot, a[2]);
    if (*Text(a[1]) && target && source)
        SendNamedEvent(a[1].Text(), source, target, "a visual script's event");
}
// Moves the script's own entity; the block has no entity argument. An entity without a location is
// not given one here.
void BlockMoveRen(int, Slot& slot, Args a, Result&)
{
    ::Morvek::Ren* me = RenGetRecord(slot.me);
    if (me && me->location)
        RenRecordSetPosition(me, VintraMath::Vec4(a[0].Float(), a[1].Float(), a[2].Float(), 1.0f));
}
void BlockOrientRen(int, Slot& slot, Args a, Result&)
{
    // Scripts give degrees and the rotation call takes radians: 90 becomes about 1.5708.
    constexpr float kRadians = 0.017453292f;
    if (::Morvek::Ren* me = RenGetRecord(slot.me))
        RenRecordSetRotationEuler(me, a[0].Float() * kRadians, a[1].Float() * kRadians, a[2].Float() * kRadians);
}

// Copies the destination's whole matrix, so the moved entity takes over its orientation as well as
// its position. The destination must have a location, since that is where the matrix comes from.
void BlockTeleport(int, Slot& slot, Args a, Result&)
{
    ::Morvek::Ren* moved = RenGetRecord(Ren(slot, a[0]));
    const ::Morvek::Ren* to = RenGetRecord(Ren(slot, a[1]));
    if (!moved || !to || !to->location)
        return;
    RenRecordSetMatrix(moved, to->location->matrix);
    // Reported only after the new matrix is in place, so whatever reacts to the teleport sees the
    // new position.
    if (moved->location)
        moved->location->NotifyTeleported(1);
}
// Only a valid entity can become the last checkpoint, so a bad argument leaves the earlier
// checkpoint standing.
void BlockSetCheckpoint(int, Slot& slot, Args a, Result&)
{
    const RenID ren = Ren(slot, a[0]);
    if (gpCheckpointManager && RenIsValid(ren))
        gpCheckpointManager->SetLastCheckpoint(ren);
}

// --- sound ---

bool PositionOf(RenID ren, VintraMath::Vec4& out)
{
    // Reads the position from row 3 of the location's matrix, where the translation is kept, and
    // gives it w 1. On failure out is not written, so callers must test the result before using
    // it.
    const ::Morvek::Ren* record = RenGetRecord(ren);
    if (!record || !record->location)
        return false;
    const float* t = record->location->matrix.m[3];
    out = VintraMath::Vec4(t[0], t[1], t[2], 1.0f);
    return true;
}
// The cue travels as a 32-bit word, and 0 means that no sound was chosen. This form plays at the
// listener, so it needs no entity.
void BlockPlaySound(int, Slot&, Args a, Result&)
{
    if (gpAudioManager && a[0].Word())
        gpAudioManager->PlayCueAtListener(a[0].Word(), 1.0f);
}
// Plays at the script's own entity. The position is looked up last, and the play call is reached
// only when that has filled it in.
void BlockPlaySoundAtCurrentRen(int, Slot& slot, Args a, Result&)
{
    VintraMath::Vec4 at;
    if (gpAudioManager && a[0].Word() && PositionOf(slot.me, at))
        gpAudioManager->PlayCueAtPosition(a[0].Word(), at, 1.0f);
}
void BlockPlaySoundAt(int, Slot& slot, Args a, Result&)
{
    VintraMath::Vec4 at;
    // The volume is held between 0 and 1: 1.5 plays at 1 and -0.2 at 0. The comparison is written
    // so that NaN, which fails it, takes the silent branch.
    const float volume = a[2].Float() >= 0.0f ? std::min(a[2].Float(), 1.0f) : 0.0f;  // NaN gives 0
    if (gpAudioManager && a[0].Word() && PositionOf(Ren(slot, a[1]), at))
        gpAudioManager->PlayCueAtPosition(a[0].Word(), at, volume);
}

// --- AI orders: a valid actor with an AI component, and a valid second Ren where there is one ---

AIScriptHandler* OrdersFor(RenID actor)
{
    // The common gate for the orders below: it returns the handler only when the actor is a valid
    // entity with an AI component, and null otherwise. Callers therefore need just one test before
    // giving an order.
    AIScriptHandler* handler = GetAIScriptHandler();
    return handler && RenIsValid(actor) && gpAIManager && gpAIManager->GetAIComp(actor) ? handler : nullptr;
}
// The destination entity is turned into a position when the block runs, so the actor is sent to
// where that entity stood at that moment and the order does not follow it.
void BlockAIMoveTo(int, Slot& slot, Args a, Result&)
{
    const RenID actor = Ren(slot, a[0]);
    VintraMath::Vec4 at;
    if (AIScriptHandler* orders = OrdersFor(actor); orders && PositionOf(Ren(slot, a[1]), at))
        orders->MakeMoveTo(actor, at, a[2].Bool(), false, false, "");
}
// The same order as BlockAIMoveTo, but the script's own flag is fixed to false and the next flag,
// which BlockAIMoveTo leaves false, is set to true.
void BlockAIMoveToUntilTargetAcquired(int, Slot& slot, Args a, Result&)
{
    const RenID actor = Ren(slot, a[0]);
    VintraMath::Vec4 at;
    if (AIScriptHandler* orders = OrdersFor(actor); orders && PositionOf(Ren(slot, a[1]), at))
        orders->MakeMoveTo(actor, at, false, true, false, "");
}
void BlockAIIdle(int, Slot& slot, Args a, Result&)
{
    if (AIScriptHandler* orders = OrdersFor(Ren(slot, a[0])))
        orders->Idle(Ren(slot, a[0]), "");
}
// The second cell goes to the order as it is, without a range check here.
void BlockAIHoldPosition(int, Slot& slot, Args a, Result&)
{
    if (AIScriptHandler* orders = OrdersFor(Ren(slot, a[0])))
        orders->HoldPosition(Ren(slot, a[0]), a[1].Float(), "");
}
// Goes through the same gate as the orders, so an actor without an AI component is ignored.
void BlockAIRestore(int, Slot& slot, Args a, Result&)
{
    if (AIScriptHandler* orders = OrdersFor(Ren(slot, a[0])))
        orders->RestoreAI(Ren(slot, a[0]));
}
// One body for the orders that take an actor and a second entity. The method is a template
// argument, so each order becomes a plain function with the signature the block table needs;
// FaceTarget and AttackTarget are the two in use. The method's bool result is dropped.
template <bool (AIScriptHandler::*Order)(RenID, RenID, const char*)>
void BlockAITargetOrder(int, Slot& slot, Args a, Result&)
{
    const RenID actor = Ren(slot, a[0]), other = Ren(slot, a[1]);
    if (AIScriptHandler* orders = OrdersFor(actor); orders && RenIsValid(other))
        (orders->*Order)(actor, other, "");
}
// Serves both cover blocks: the table registers the false form as AIUseCover and the true form as
// AIAmbush, and that flag is the only difference between them.
template <bool ambush>
void BlockAICover(int, Slot& slot, Args a, Result&)
{
    const RenID actor = Ren(slot, a[0]), cover = Ren(slot, a[1]);
    if (AIScriptHandler* orders = OrdersFor(actor); orders && RenIsValid(cover))
        orders->UseCover(actor, cover, a[2].Float(), ambush, "");
}
// Written out separately because this order takes a further number, which does not fit the method
// signature that BlockAITargetOrder accepts.
void BlockAIHoldAndAttack(int, Slot& slot, Args a, Result&)
{
    const RenID actor = Ren(slot, a[0]), target = Ren(slot, a[1]);
    if (AIScriptHandler* orders = OrdersFor(actor); orders && RenIsValid(target))
        orders->HoldAndAttack(actor, target, a[2].Float(), "");
}

// --- visual effects ---

uint32_t EffectNamed(const McGuffinValue& name)
{
    // Turns an effect's name into the id the effect calls use. A missing or empty name gives 0,
    // which the callers below treat as no effect.
    return *Text(name) ? AssetCatalog::AssetNameCrc(name.Text(), false) : 0;
}
void BlockVfxTrigger(int, Slot& slot, Args a, Result&)
{
    const uint32_t effect = EffectNamed(a[0]);
    if (gpVfxManager && effect)
        gpVfxManager->StartEffectOnRen(effect, Ren(slot, a[1]));
}
// Takes a world position from three cells instead of an entity, so no script slot is needed. The w
// of 1 marks the vector as a point.
void BlockVfxTriggerAt(int, Slot&, Args a, Result&)
{
    const uint32_t effect = EffectNamed(a[0]);
    if (gpVfxManager && effect)
        gpVfxManager->TriggerAtPosition(effect, VintraMath::Vec4(a[1].Float(), a[2].Float(), a[3].Float(), 1.0f));
}
// The Ren's bone-blur trail.
void BlockBoneBlurStart(int, Slot& slot, Args a, Result&)
{
    // The component is looked up on every call and never kept, so a trail whose entity has gone is
    // simply not found. The other bone-blur blocks work the same way.
    if (BoneBlurComp* blur = GetBoneBlurComp(Ren(slot, a[0])))
        blur->Restart();
}
void BlockBoneBlurStop(int, Slot& slot, Args a, Result&)
{
    if (BoneBlurComp* blur = GetBoneBlurComp(Ren(slot, a[0])))
        blur->RequestStop();
}
void BlockBoneBlurSetLength(int, Slot& slot, Args a, Result&)
{
    if (BoneBlurComp* blur = GetBoneBlurComp(Ren(slot, a[0])))
        blur->SetMaxLength(a[1].Int());
}
void BlockBoneBlurSetAlpha(int, Slot& slot, Args a, Result&)
{
    if (BoneBlurComp* blur = GetBoneBlurComp(Ren(slot, a[0])))
        blur->SetAlpha(a[1].Float());
}

// Starts the effect on an effects component the entity already has; no component is made here.
// BlockVfxTrigger goes through the effects manager instead.
void BlockVfxStart(int, Slot& slot, Args a, Result&)
{
    const uint32_t effect = EffectNamed(a[1]);
    if (VfxComp* comp = FindVfxComp(Ren(slot, a[0])); comp && effect)
        comp->StartHook(effect);
}
// Finds the hook by the effect's id, so the name must be the one given to BlockVfxStart.
void BlockVfxStop(int, Slot& slot, Args a, Result&)
{
    const uint32_t effect = EffectNamed(a[1]);
    if (VfxComp* comp = FindVfxComp(Ren(slot, a[0])); comp && effect)
        comp->StopHook(effect);
}
// Each locator of the ':' list that is attached to the Ren; missing ones are skipped.
template <class Fn>
void ForEachLocator(RenID owner, const char* list, Fn fn)
{
    // The owner must be valid and have an attachment component; otherwise the callback is never
    // called. Neither that nor a missing list is reported.
    const AttachmentComp* attachments = gpAttachmentManager && RenIsValid(owner) ? gpAttachmentManager->FindComp(owner) : nullptr;
    if (!attachments || !list)
        return;
    std::string names(list);
    // Splits at each colon and skips empty pieces. For "a::b" the pieces are "a", an empty one and
    // "b", so the callback can run twice. When no colon is left, find returns its largest value,
    // which min cuts to the length; start then passes the end and the loop stops.
    for (size_t start = 0; start <= names.size();) {
        const size_t end = std::min(names.find(':', start), names.size());
        // Each piece is matched by the CRC of its exact text, so a space beside a colon becomes
        // part of the name and the locator is not found.
        const std::string name = names.substr(start, end - start);
        if (!name.empty())
            if (const RenID locator = attachments->FindAttachedRenByName(NameCrc(name.c_str())))
                fn(locator);
        start = end + 1;
    }
}
// Here the effect is an asset cell whose word is already the id, unlike the blocks above that hash
// a name. The locators hang on the script's own entity.
void BlockStartAttachedVfx(int, Slot& slot, Args a, Result&)
{
    const uint32_t effect = a[0].Word();
    if (!gpVfxManager || !effect)
        return;
    ForEachLocator(slot.me, a[1].Text(), [&](RenID locator) {
        // A locator without an effects component is given one, since starting needs a place to
        // keep the hook.
        if (VfxComp* comp = gpVfxManager->GetOrCreateComp(locator))
            comp->StartHook(effect);
    });
}
// Needs the same effect and locator list as the start. It only looks for existing components, so
// stopping never creates one, and a locator without one is passed over.
void BlockStopAttachedVfx(int, Slot& slot, Args a, Result&)
{
    const uint32_t effect = a[0].Word();
    if (!effect)
        return;
    ForEachLocator(slot.me, a[1].Text(), [&](RenID locator) {
        if (VfxComp* comp = FindVfxComp(locator))
            comp->StopHook(effect);
    });
}

// --- spawners and factions ---

void EnableSpawner(RenID ren, bool on, uint32_t wave, bool setWave)
{
    // Shared by the spawner blocks. An invalid entity, or one without a spawner component, is
    // ignored.
    if (AISpawnerComp* spawner = RenIsValid(ren) ? GetAISpawnerComp(ren) : nullptr) {
        // The wave is set before the spawner is switched on, so whatever it does on being enabled
        // already belongs to the right wave. Plain start and stop leave the existing wave alone.
        if (setWave)
            spawner->waveCrc = wave;
        spawner->SetEnabled(on);
    }
}
// Passes a wave of 0 with setWave false, so the 0 is never stored.
void BlockStartSpawn(int, Slot& slot, Args a, Result&) { EnableSpawner(Ren(slot, a[0]), true, 0, false); }
void BlockStopSpawn(int, Slot& slot, Args a, Result&) { EnableSpawner(Ren(slot, a[0]), false, 0, false); }
// The first cell names the wave and each further one is a spawner, up to the number of cells
// given: a count of 3 enables the spawners in cells 1 and 2. This is the one block here that uses
// its count, because its list varies in length.
void BlockSpawnWave(int count, Slot& slot, Args a, Result&)
{
    const uint32_t wave = NameCrc(a[0].Text());
    for (int i = 1; i < count; ++i)
        EnableSpawner(Ren(slot, a[i]), true, wave, true);
}
// Addresses the wave by the CRC of its name, the same key that BlockSpawnWave stores in the
// spawners.
void BlockRecycleWave(int, Slot&, Args a, Result&)
{
    if (gpAIManager)
        gpAIManager->RecycleWave(NameCrc(a[0].Text()));
}
// The call is made for its effect on the manager, and the returned index is dropped. An empty name
// is refused first.
void BlockAddFaction(int, Slot&, Args a, Result&)
{
    if (gpSocialManager && *Text(a[0]))
        gpSocialManager->GetFactionIndex(NameCrc(a[0].Text()));
}
void BlockSetFactionState(int, Slot&, Args a, Result&)
{
    // The state's word must match exactly, capitals included: Allies gives 1, Neutral 2 and
    // Enemies 4. Other text gives 0, which stops the block before it touches a relation.
    const char* state = Text(a[2]);
    const int value = std::strcmp(state, "Allies") == 0 ? 1 : std::strcmp(state, "Neutral") == 0 ? 2
                                                        : std::strcmp(state, "Enemies") == 0 ? 4 : 0;
    if (!gpSocialManager || value == 0)
        return;
    const uint32_t first = NameCrc(a[0].Text()), second = NameCrc(a[1].Text());
    // Both factions must already be known, so a misspelled name leaves the relation table
    // unchanged.
    if (gpSocialManager->FindFactionIndex(first) >= 0 && gpSocialManager->FindFactionIndex(second) >= 0)
        gpSocialManager->SetFactionState(first, second, value);
}
// Without a manager the index is -1, as it is for an unknown name, so one test covers both and the
// entity keeps its old faction.
void BlockSetRenFaction(int, Slot& slot, Args a, Result&)
{
    SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(Ren(slot, a[0])) : nullptr;
    const int index = gpSocialManager ? gpSocialManager->FindFactionIndex(NameCrc(a[1].Text())) : -1;
    if (social && index >= 0)
        social->faction = index;
}
void BlockSetRenFactionId(int, Slot& slot, Args a, Result&)
{
    // Only the 16 factions there are: another index would read past the relation table.
    SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(Ren(slot, a[0])) : nullptr;
    if (social && a[1].Int() >= 0 && a[1].Int() < kFactionCount)
        social->faction = a[1].Int();
}

// --- screen effects ---

const MorvekLua::EnvironmentParameter* FindParameter(const char* name)
{
    // Looks through the parameters one by one for an exact name. The result points into that list,
    // so it is good only as long as the list stays in place; null means that no parameter has the
    // name.
    for (const MorvekLua::EnvironmentParameter& parameter : fx::EnvironmentParameters())
        if (std::strcmp(parameter.name, name) == 0)
            return &parameter;
    return nullptr;
}
// Picks one end of a fog ramp. Override 1 takes the base value of layer zero, or the live value
// when no base is found; 2 takes the live value; other numbers take the given one. With no live
// density to read, overrides 1 and 2 both give 0.
float FogDensityFrom(float given, int override)
{
    const MorvekLua::EnvironmentParameter* density = FindParameter("FogDensity");
    float* live = density && density->slot ? density->slot(0) : nullptr;
    const float current = live ? *live : 0.0f;
    if (override == 1) {
        float base[4] = {};
        return live && fx::FindLayerZeroBase(live, base) ? base[0] : current;
    }
    return override == 2 ? current : given;
}
// The cells come as value and override for the start, the same for the end, then the two key
// times. Both densities are worked out before the ramp starts, so an end taken from the live value
// is the density before the ramp.
void BlockRampFogDensity(int, Slot&, Args a, Result&)
{
    const float start = FogDensityFrom(a[0].Float(), a[1].Int()), end = FogDensityFrom(a[2].Float(), a[3].Int());
    const float time1 = a[4].Float(), time2 = a[5].Float();
    const MorvekLua::EnvironmentParameter* density = FindParameter("FogDensity");
    // Written as negated comparisons so that a NaN time is refused together with a negative one.
    if (!density || !(time1 >= 0.0f) || !(time2 >= 0.0f))
        return;
    fx::LinearTimeCurve4<VintraMath::V4> curve;
    // This is the index of the last key, not a count, so two keys give 1.
    curve.lastKey = 1;
    // The curve holds four values per key while density is a single number, so it is repeated in
    // all four.
    curve.times[0] = time1, curve.values[0] = VintraMath::V4(start, start, start, start);
    curve.times[1] = time2, curve.values[1] = VintraMath::V4(end, end, end, end);
    fx::TriggerRamp(*density, curve, fx::Transitioner::kByTime, 0, false);
}

// The screen-effect settings a Tweak may set: the live HDR values the
// environment parameters drive, each with its inclusive range.
struct TweakSetting {
    // The label a script gives, compared exactly, so spaces and capitals count.
    const char* name;
    // The name under which FindParameter looks up the live value.
    const char* parameter;
    float minimum, maximum;
};
// Several labels differ from their parameter only by a prefix or by spaces. They have to stay as
// they are, because the scripts select a setting by this text.
constexpr TweakSetting kTweakSettings[] = {
    {"Exposure", "HdrExposure", -100.0f, 100.0f},
    {"Auto Exposure Clamp Min", "HdrAutoExposureClampMin", -100.0f, 100.0f},
    {"Auto Exposure Clamp Max", "HdrAutoExposureClampMax", -100.0f, 100.0f},
    {"BloomThreshold", "HdrBloomThreshold", 0.0f, 100.0f},
    {"BloomAmount", "HdrBloomAmount", 0.0f, 100.0f},
    {"Auto Exposure Range Min", "HdrAutoExposureRangeMin", 0.0f, 100.0f},
    {"Auto Exposure Range Max", "HdrAutoExposureRangeMax", 0.0f, 100.0f},
    {"ExposureLag", "HdrAutoExposureLag", 0.0f, 1.0f},
};
// Writes the amount straight into the live value, with no ramp and nothing kept of the old value.
void BlockTweak(int, Slot&, Args a, Result&)
{
    const float amount = a[1].Float();
    for (const TweakSetting& setting : kTweakSettings)
        if (std::strcmp(setting.name, Text(a[0])) == 0) {
            const MorvekLua::EnvironmentParameter* parameter = FindParameter(setting.parameter);
            float* live = parameter && parameter->slot ? parameter->slot(0) : nullptr;
            // An amount outside the range is ignored, not clamped: ExposureLag accepts 1.0, while
            // 1.5 leaves the old value in place.
            if (live && amount >= setting.minimum && amount <= setting.maximum)  // NaN fails both
                *live = amount;
            // The labels are distinct, so the search ends at the match even when the value was
            // refused.
            return;
        }
}

// Colour and density 0 to 1, 0 <= near < far, time >= 0 (a NaN anywhere fails).
void BlockChangeFog(int, Slot&, Args a, Result&)
{
    const float red = a[0].Float(), green = a[1].Float(), blue = a[2].Float(), nearDistance = a[3].Float(),
                farDistance = a[4].Float(), density = a[5].Float(), time = a[6].Float();
    // The inclusive test from 0 to 1, used for the three colour parts and the density; NaN fails
    // it.
    const auto unit = [](float v) { return v >= 0.0f && v <= 1.0f; };
    // The whole request is refused if one value is bad, so a transition never starts with only
    // part of its settings. Near and far must differ: 10 and 10 is refused. A time of 0 is
    // accepted.
    if (!gpDisplayManager || !unit(red) || !unit(green) || !unit(blue) || !unit(density) || !(nearDistance >= 0.0f) ||
        !(nearDistance < farDistance) || !(time >= 0.0f))
        return;
    RenderGlobals& globals = GetRenderGlobals();
    // A fog type of 0 is replaced before the transition starts, and another type already chosen is
    // kept.
    if (globals.fogType == 0.0f)
        globals.fogType = 1.0f;  // exponential
    const float colour[3] = {red, green, blue};
    gpDisplayManager->StartFogTransition(colour, nearDistance, farDistance, density, time);
}

// --- queries ---

void QueryEqualBool(int, Slot&, Args a, Result& r) { r.SetBool(a[0].Bool() == a[1].Bool()); }
void QueryEqualInt(int, Slot&, Args a, Result& r) { r.SetBool(a[0].Int() == a[1].Int()); }
// A cell without text compares as an empty string, so two such cells are equal.
void QueryEqualString(int, Slot&, Args a, Result& r) { r.SetBool(std::strcmp(Text(a[0]), Text(a[1])) == 0); }
// Compares exactly, so values reached by different sums can differ in their last bit and give
// false, and NaN is unequal even to itself.
void QueryEqualFloat(int, Slot&, Args a, Result& r) { r.SetBool(a[0].Float() == a[1].Float()); }
// Assets are compared by their id word, without loading or looking up the asset.
void QueryEqualAsset(int, Slot&, Args a, Result& r) { r.SetBool(a[0].Word() == a[1].Word()); }
void QueryLessInt(int, Slot&, Args a, Result& r) { r.SetBool(a[0].Int() < a[1].Int()); }
// With NaN on either side this is false, and so is QueryGreaterFloat, so both being false does not
// prove the values equal.
void QueryLessFloat(int, Slot&, Args a, Result& r) { r.SetBool(a[0].Float() < a[1].Float()); }
void QueryGreaterInt(int, Slot&, Args a, Result& r) { r.SetBool(a[0].Int() > a[1].Int()); }
void QueryGreaterFloat(int, Slot&, Args a, Result& r) { r.SetBool(a[0].Float() > a[1].Float()); }
void QueryNot(int, Slot&, Args a, Result& r) { r.SetBool(!a[0].Bool()); }
// True when the argument resolves to an id other than 0; no health or component is looked at.
void QueryExists(int, Slot& slot, Args a, Result& r) { r.SetBool(Ren(slot, a[0]) != 0); }
void QueryGetHealth(int, Slot&, Args a, Result& r)
{
    // Resolves its argument without the script's slot: an entity cell gives its id, text is looked
    // up by name, and another kind of cell stays at 0.
    RenID ren = a[0].Kind() == kMcGuffinRenID ? a[0].Word() : 0;
    if (a[0].Kind() == kMcGuffinString || a[0].Kind() == kMcGuffinStringDynamic)
        if (const ::Morvek::Ren* found = RenFind(a[0].Text(), 0, false))
            ren = found->id;
    const GameComp* game = gpGameManager ? gpGameManager->FindGameComp(ren) : nullptr;
    // The answer -1 means that no game component was found, which a script can tell apart from a
    // health of 0.
    r.SetFloat(game ? game->GetHealth() : -1.0f);
}
void QueryGetPlayer(int, Slot&, Args a, Result& r)
{
    const int number = a[0].Int();
    // Players are numbered from 1 in scripts and from 0 in the manager, so 1 to 3 become 0 to 2.
    // Other numbers answer 0, no entity.
    r.SetRen(number >= 1 && number <= 3 && gpPlayerManager ? gpPlayerManager->GetPlayerRen(number - 1) : 0);
}
// The owner is the entity the script runs on, taken from the slot, so it needs no argument.
void QueryGetOwner(int, Slot& slot, Args, Result& r) { r.SetRen(slot.me); }
// True for a Ren at health 0 or below: a dead one, as the editor's scripts expect.
void QueryIsAlive(int, Slot& slot, Args a, Result& r)
{
    // An entity that is not valid, or a missing game manager, also gives false, so false alone
    // does not show that the entity is there and living.
    const RenID ren = Ren(slot, a[0]);
    r.SetBool(RenIsValid(ren) && gpGameManager && gpGameManager->IsRenDead(ren));
}
void QueryGetRenFactionId(int, Slot& slot, Args a, Result& r)
{
    const SocialComp* social = gpSocialManager ? gpSocialManager->GetSocialComp(Ren(slot, a[0])) : nullptr;
    // The answer -1 marks an entity without a social component, since faction numbers start at 0.
    r.SetInt(social ? social->faction : -1);
}
// Evaluates the text with me bound to the script's entity. The value is used only when the
// evaluation succeeds; a failure answers 0, which looks the same as a real result of 0.
void QueryLuaExprInt(int, Slot& slot, Args a, Result& r)
{
    int value = 0;
    r.SetInt(MorvekLua::EvaluateInt(LuaSource(slot, a[0].Text()).c_str(), &value) ? value : 0);
}
void QueryLuaExprFloat(int, Slot& slot, Args a, Result& r)
{
    float value = 0.0f;
    r.SetFloat(MorvekLua::EvaluateFloat(LuaSource(slot, a[0].Text()).c_str(), &value) ? value : 0.0f);
}
// The wave's counts; an unknown wave is made with a total of 1 and answers 0.
bool WaveCounts(const McGuffinValue& name, int& total, int& dead)
{
    // Asking is not free of side effects: a name the spawner manager does not know yet is added to
    // it, so a query can be the first thing to register a wave. A wave id of 0 is never added.
    const uint32_t wave = NameCrc(name.Text());
    SpawnerManager::WaveInfo info;
    if (gpSpawnerManager && gpSpawnerManager->FindWaveInfo(wave, info)) {
        // Both counts are set on every way out of the function, so the queries below may leave
        // theirs uninitialised and ignore the result.
        total = info.spawned, dead = info.dead;
        return true;
    }
    if (gpSpawnerManager && wave != 0)
        gpSpawnerManager->AddWaveInfo(wave);
    total = dead = 0;
    return false;
}
void QueryWavePop(int, Slot&, Args a, Result& r) { int t, d; WaveCounts(a[0], t, d); r.SetInt(t); }
// The living are what the wave has spawned less its dead: 10 spawned and 3 dead answer 7.
void QueryLiveWavePop(int, Slot&, Args a, Result& r) { int t, d; WaveCounts(a[0], t, d); r.SetInt(t - d); }
void QueryDeadWavePop(int, Slot&, Args a, Result& r) { int t, d; WaveCounts(a[0], t, d); r.SetInt(d); }
// Fractions of the total; a total of 0 gives 0 rather than a NaN.
void QueryLiveWavePct(int, Slot&, Args a, Result& r)
{
    int t, d;
    WaveCounts(a[0], t, d);
    // A fraction from 0 to 1, not a number out of 100: 7 living of 10 give 0.7. The casts keep the
    // division from being done in whole numbers.
    r.SetFloat(t > 0 ? float(t - d) / float(t) : 0.0f);
}
void QueryDeadWavePct(int, Slot&, Args a, Result& r)
{
    int t, d;
    WaveCounts(a[0], t, d);
    // Together with the living fraction this makes 1 for a wave with members, while for an empty
    // or unknown wave both are 0.
    r.SetFloat(t > 0 ? float(d) / float(t) : 0.0f);
}

// --- cloth ---

// The entity's cloth component; null without a manager or a component.
ClothComp* BlockClothOf(RenID ren) { return gpClothManager && ren ? gpClothManager->FindComp(ren) : nullptr; }
// Names the part of the cloth by the CRC of its text. The DAS and Cin forms have no such cell and
// pass 0 in its place.
uint32_t BlockClothSubMesh(const McGuffinValue& cell) { return NameCrc(Text(cell)); }
// Reads three cells in a row starting at first. Callers pass w 0 for a direction and 1 for a
// position.
VintraMath::Vec4 BlockClothVector(Args a, int first, float w)
{
    return VintraMath::Vec4(a[first].Float(), a[first + 1].Float(), a[first + 2].Float(), w);
}
// The fixed point that goes with the axis of cylinder and vortex winds, so a script can set the
// axis direction but not where the axis lies.
const VintraMath::Vec4 kBlockClothAxisPoint(0.0f, 1.0f, 0.0f, 0.0f);

// One block per operation: the sub-mesh form, on the script's own entity (DAS) and on an actor (Cin).
template <class Fn>
void BlockClothNamed(Slot& slot, Args a, Fn&& fn)
{
    // Cell 0 is the sub-mesh name, so an operation's own values start at cell 1. The cloth is that
    // of the script's entity, and without one the callback does not run.
    if (ClothComp* comp = BlockClothOf(slot.me))
        fn(*comp, BlockClothSubMesh(a[0]));
}
// No cell is used up for a target, so the values of a DAS block start at cell 0, one earlier than
// in the other two forms.
template <class Fn>
void BlockClothOwn(Slot& slot, Fn&& fn)
{
    if (ClothComp* comp = BlockClothOf(slot.me))
        fn(*comp);
}
// Cell 0 is the actor whose cloth is changed, so the values start at cell 1, as in the sub-mesh
// form.
template <class Fn>
void BlockClothActor(Slot& slot, Args a, Fn&& fn)
{
    if (ClothComp* comp = BlockClothOf(Ren(slot, a[0])))
        fn(*comp);
}

// Exists only in the sub-mesh form. The lambda captures by reference, which is fine because
// BlockClothNamed calls it before returning.
void BlockClothSelfCollision(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) { c.SetSelfCollision(m, a[1].Bool()); });
}
void BlockClothBodyRepulsion(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) { c.SetBodyRepulsion(m, a[1].Bool()); });
}
// Sub-mesh 0 with the flag in cell 0; the Cin form below reads its flag from cell 1, after the
// actor.
void BlockClothBodyRepulsionDAS(int, Slot& s, Args a, Result&)
{
    BlockClothOwn(s, [&](ClothComp& c) { c.SetBodyRepulsion(0, a[0].Bool()); });
}
void BlockClothBodyRepulsionCin(int, Slot& s, Args a, Result&)
{
    BlockClothActor(s, a, [&](ClothComp& c) { c.SetBodyRepulsion(0, a[1].Bool()); });
}
// Two numbers are passed on as given, from cells 1 and 2 here and in the Cin form, and from cells
// 0 and 1 in the DAS form.
void BlockClothAccelMultiplier(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) { c.SetAccelMultiplier(m, a[1].Float(), a[2].Float()); });
}
void BlockClothAccelMultiplierDAS(int, Slot& s, Args a, Result&)
{
    BlockClothOwn(s, [&](ClothComp& c) { c.SetAccelMultiplier(0, a[0].Float(), a[1].Float()); });
}
void BlockClothAccelMultiplierCin(int, Slot& s, Args a, Result&)
{
    BlockClothActor(s, a, [&](ClothComp& c) { c.SetAccelMultiplier(0, a[1].Float(), a[2].Float()); });
}
// The second number is a count of frames, so the tweak is spread over time instead of being set at
// once.
void BlockClothBindingTweakValue(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) { c.SetBindingTweakOverFrames(m, a[1].Float(), a[2].Float()); });
}
void BlockClothBindingTweakValueDAS(int, Slot& s, Args a, Result&)
{
    BlockClothOwn(s, [&](ClothComp& c) { c.SetBindingTweakOverFrames(0, a[0].Float(), a[1].Float()); });
}
void BlockClothBindingTweakValueCin(int, Slot& s, Args a, Result&)
{
    BlockClothActor(s, a, [&](ClothComp& c) { c.SetBindingTweakOverFrames(0, a[1].Float(), a[2].Float()); });
}
// Cells 1 to 3 are the wind's direction, 4 a number and 5 a flag. The two shorter forms have no
// cell for the flag and always pass true.
void BlockClothDirectWind(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) {
        c.StartDirectionalWind(m, BlockClothVector(a, 1, 0.0f), a[4].Float(), a[5].Bool());
    });
}
void BlockClothDirectWindDAS(int, Slot& s, Args a, Result&)
{
    BlockClothOwn(s, [&](ClothComp& c) { c.StartDirectionalWind(0, BlockClothVector(a, 0, 0.0f), a[3].Float(), true); });
}
void BlockClothDirectWindCin(int, Slot& s, Args a, Result&)
{
    BlockClothActor(s, a, [&](ClothComp& c) { c.StartDirectionalWind(0, BlockClothVector(a, 1, 0.0f), a[4].Float(), true); });
}
// Cells 1 to 3 are a position here, hence the w of 1, where directional wind passes a direction
// with w 0. Three numbers and a flag follow.
void BlockClothRadialWind(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) {
        c.StartRadialWind(m, BlockClothVector(a, 1, 1.0f), a[4].Float(), a[5].Float(), a[6].Float(), a[7].Bool());
    });
}
// The shorter forms take only the position and the first number; the other values are fixed at 1,
// 0 and true, as in the Cin form below.
void BlockClothRadialWindDAS(int, Slot& s, Args a, Result&)
{
    BlockClothOwn(s, [&](ClothComp& c) { c.StartRadialWind(0, BlockClothVector(a, 0, 1.0f), a[3].Float(), 1.0f, 0.0f, true); });
}
void BlockClothRadialWindCin(int, Slot& s, Args a, Result&)
{
    BlockClothActor(s, a, [&](ClothComp& c) { c.StartRadialWind(0, BlockClothVector(a, 1, 1.0f), a[4].Float(), 1.0f, 0.0f, true); });
}
// Cells 1 to 3 give the axis direction, and the point comes from kBlockClothAxisPoint. The rest is
// laid out as for radial wind, and the shorter forms fix the same three values.
void BlockClothCylinderWind(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) {
        c.StartCylinderWind(m, kBlockClothAxisPoint, BlockClothVector(a, 1, 0.0f), a[4].Float(), a[5].Float(), a[6].Float(),
                            a[7].Bool());
    });
}
void BlockClothCylinderWindDAS(int, Slot& s, Args a, Result&)
{
    BlockClothOwn(s, [&](ClothComp& c) {
        c.StartCylinderWind(0, kBlockClothAxisPoint, BlockClothVector(a, 0, 0.0f), a[3].Float(), 1.0f, 0.0f, true);
    });
}
void BlockClothCylinderWindCin(int, Slot& s, Args a, Result&)
{
    BlockClothActor(s, a, [&](ClothComp& c) {
        c.StartCylinderWind(0, kBlockClothAxisPoint, BlockClothVector(a, 1, 0.0f), a[4].Float(), 1.0f, 0.0f, true);
    });
}
// Takes the same cells as the cylinder wind. There is no DAS or Cin form of this one.
void BlockClothVortexWind(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) {
        c.StartVortexWind(m, kBlockClothAxisPoint, BlockClothVector(a, 1, 0.0f), a[4].Float(), a[5].Float(), a[6].Float(),
                          a[7].Bool());
    });
}
// Stops the winds under the given sub-mesh id, whichever of the wind blocks started them; the
// shorter forms pass the same 0 that their start blocks use.
void BlockClothStopWind(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [](ClothComp& c, uint32_t m) { c.StopWinds(m); });
}
void BlockClothStopWindDAS(int, Slot& s, Args, Result&) { BlockClothOwn(s, [](ClothComp& c) { c.StopWinds(0); }); }
void BlockClothStopWindCin(int, Slot& s, Args a, Result&) { BlockClothActor(s, a, [](ClothComp& c) { c.StopWinds(0); }); }

// A sub-mesh and one flag: the operation that takes them.
template <bool (ClothComp::*Op)(uint32_t, bool)>
void BlockClothFlag(int, Slot& s, Args a, Result&)
{
    // The operation is a template argument, so a further switch of the same shape needs just a
    // table line and no function of its own.
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) { (c.*Op)(m, a[1].Bool()); });
}
// The number of frames comes from a float cell, as the block's signature "sf" says.
void BlockClothVurorRotateFrames(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) { c.SetVurorRotateFrames(m, a[1].Float()); });
}
void BlockClothBulkReset(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [](ClothComp& c, uint32_t m) { c.BulkReset(m); });
}
// Passes two numbers from cells 1 and 2 and leaves the decision about whether the check applies to
// the cloth component.
void BlockClothSpecialBinding(int, Slot& s, Args a, Result&)
{
    BlockClothNamed(s, a, [&](ClothComp& c, uint32_t m) { c.SpecialBindingCheck(m, a[1].Float(), a[2].Float()); });
}

// A footstep of the block's kind (0 a step, whose sound the walker's speed
// picks, 1 a scuff, 2 a landing, 3 a slide, 4 a heavy and 5 a light step):
// the walker's shoes on what it stands on, with the foot's effect when the
// argument names a foot ("L" or "R"). A body a physical behaviour drives
// takes no steps.
template <int Kind>
void BlockFootstep(int, Slot& slot, Args a, Result&)
{
    const RenID me = slot.me;
    // The record is tested before its position is read; an entity without either makes no sound.
    const VintraMath::Vec4* at = RenGetRecord(me) ? RenGetPosition(me) : nullptr;
    if (!at)
        return;
    if (const AnimationComp* animation = gpAnimationManager ? gpAnimationManager->GetAnimationComp(me) : nullptr;
        animation && animation->IsBehaviorActiveAndDriving())
        return;
    // The walker must be supported by something whose record still exists, because the surface
    // material is asked of that support next. In mid-air, or without a physics component, there is
    // no step.
    const PhysicsComp* physics = gpPhysicsManager ? gpPhysicsManager->FindPhysicsComp(me) : nullptr;
    VintraMath::Vec4 point;
    uint32_t support = 0, surface = 0;
    MorvekPhysicsEntity_Base* entity = nullptr;
    MorvekPhysicsPhantomObject* character = nullptr;
    if (!physics || !physics->IsSupported(&point, &support, &entity, &character, nullptr, nullptr, &surface) ||
        !RenGetRecord(support))
        return;
    // The shoe comes from an attribute of the walker, so the same block sounds different on
    // different characters.
    const uint32_t shoe = uint32_t(RenAttribGetInt(me, NameCrc("shoe_type")));
    // Only the first character of the argument is passed on, so "L" and "Left" mean the same foot.
    // A missing argument gives the terminating zero, which names no foot.
    CollisionTagger::Get().PlayFootstep(shoe, CollisionTagger::SupportMaterial(support, surface), *at, me, Kind,
                                        Text(a[0])[0]);
}

// Fills one table row for a block: the return letter is 0 because a block gives no value, and the
// two other unused text fields stay empty. The fields are set by position, so the order must
// follow McGuffinBlockEntry.
#define MG_BLOCK(name, display, fn, params, palette) {name, display, fn, params, 0, "", palette, ""}

// Blocks with no function are named for the editor but not wired to their
// game operation yet: the runtime skips their calls and counts them.
constexpr McGuffinFunction kNotWired = nullptr;

// The letters state the cells a function receives: PlaySoundAt has "arf" and reads an asset, an
// entity and a number. Apart from BlockSpawnWave the functions do not look at the count, so a
// signature must cover every cell its function reads. Saved scripts and animation events refer to
// the first name, so that name matters more than the label.
const McGuffinBlockEntry kBlocks[] = {
    MG_BLOCK("CameraShake", "Do Camera Shake", BlockInert, "ff", "camera"),
    MG_BLOCK("PayOffCamera", "Go To PayOff Camera", BlockInert, "s", "camera"),
    MG_BLOCK("DebugPrint", "DebugPrint", BlockInert, "s", "output"),
    MG_BLOCK("Debug", "Debug", BlockDebug, "b", "output"),
    MG_BLOCK("DisplayText", "DisplayText", BlockInert, "sffffuu", "output"),
    MG_BLOCK("Kill", "Kill", BlockKill, "r", "ren"),
    MG_BLOCK("DoAnim", "Do Anim", kNotWired, "sr", "ren"),
    MG_BLOCK("PlaySound", "Sound Play", BlockPlaySound, "a", "sfx"),
    MG_BLOCK("PlaySoundAtCurrentRen", "Sound Play At Current Ren", BlockPlaySoundAtCurrentRen, "a", "sfx"),
    MG_BLOCK("PlaySoundAt", "Sound Play At", BlockPlaySoundAt, "arf", "sfx"),
    MG_BLOCK("VfxTrigger", "Vfx On Actor", BlockVfxTrigger, "sr", "vfx"),
    MG_BLOCK("VfxTriggerAt", "Vfx In World", BlockVfxTriggerAt, "sfff", "vfx"),
    MG_BLOCK("VfxTriggerAtCamera", "Vfx At Camera", kNotWired, "s", "vfx"),
    MG_BLOCK("VfxStart", "Vfx Start", BlockVfxStart, "rs", "vfx"),
    MG_BLOCK("VfxStop", "Vfx Stop", BlockVfxStop, "rs", "vfx"),
    MG_BLOCK("StartLightningOnCharcter", "Start Lightning On Character", kNotWired, "", "vfx"),
    MG_BLOCK("StopLightningOnCharcter", "Stop Lightning On Character", kNotWired, "", "vfx"),
    MG_BLOCK("TrailAnimCreate", "MotiontrailA Create", kNotWired, "sa", "vfx"),
    MG_BLOCK("TrailAnimDestroy", "MotiontrailA Destroy", kNotWired, "sa", "vfx"),
    MG_BLOCK("TrailAnimActivate", "MotiontrailA Activate", kNotWired, "sab", "vfx"),
    MG_BLOCK("TrailCreate", "Motiontrail Create", kNotWired, "rsa", "vfx"),
    MG_BLOCK("TrailDestroy", "Motiontrail Destroy", kNotWired, "rsa", "vfx"),
    MG_BLOCK("TrailActivate", "Motiontrail Activate", kNotWired, "rsb", "vfx"),
    MG_BLOCK("TrailSetDuration", "Motiontrail SetDuration", kNotWired, "saif", "vfx"),
    MG_BLOCK("BoneBlurStart", "BoneBlur Start", BlockBoneBlurStart, "r", "vfx"),
    MG_BLOCK("BoneBlurStop", "BoneBlur Stop", BlockBoneBlurStop, "r", "vfx"),
    MG_BLOCK("BoneBlurSetLength", "BoneBlur SetLength", BlockBoneBlurSetLength, "ri", "vfx"),
    MG_BLOCK("BoneBlurSetAlpha", "BoneBlur SetAlpha", BlockBoneBlurSetAlpha, "rf", "vfx"),
    MG_BLOCK("StartAttachedGlaiveColorVfx", "Attached Vfx Glaive Color Start", kNotWired, "as", "glaive"),
    MG_BLOCK("StartAttachedVfx", "Attached Vfx Start", BlockStartAttachedVfx, "as", "vfx"),
    MG_BLOCK("StopAttachedVfx", "Attached Vfx Stop", BlockStopAttachedVfx, "as", "vfx"),
    MG_BLOCK("SetWeaponAttachmentPoint", "Specify weapon attachment point", kNotWired, "s", "ren"),
    MG_BLOCK("StartManualBreak", "Manual call Break in breakable comp", kNotWired, "", "physics"),
    MG_BLOCK("SimulateExplosion", "Simulate Explosion", kNotWired, "fffffS", "physics"),
    MG_BLOCK("StartDetachedVfx", "Detached Vfx Start", kNotWired, "as", "vfx"),
    MG_BLOCK("McGuffinCinematicGlaiveStart", "Start Cinematic Glaive Mode", kNotWired, "rbA", "ren"),
    MG_BLOCK("McGuffinCinematicGlaiveExtend", "Extend Cinematic Glaive", kNotWired, "r", "ren"),
    MG_BLOCK("McGuffinCinematicGlaiveRetract", "Retract Cinematic Glaive", kNotWired, "r", "ren"),
    MG_BLOCK("McGuffinCinematicGlaiveEnd", "End Cinematic Glaive Mode", kNotWired, "r", "ren"),
    MG_BLOCK("StartWeaponAttachedVfx", "Weapon-Attached Vfx Start", kNotWired, "ass", "vfx"),
    MG_BLOCK("StopWeaponAttachedVfx", "Weapon-Attached Vfx Stop", kNotWired, "ass", "vfx"),
    MG_BLOCK("StartWeaponAttachedLightningVfx", "Weapon-Attached Lightning Start", kNotWired, "asssfffSB", "vfx"),
    MG_BLOCK("StopWeaponAttachedLightningVfx", "Weapon-Attached Lightning Stop", kNotWired, "asss", "vfx"),
    MG_BLOCK("ZapFinishing", "Lightning Finishingmove Target Start", kNotWired, "AssfF", "vfx"),
    MG_BLOCK("StopZapFinishing", "Lightning Finishingmove Target Stop", kNotWired, "Ass", "vfx"),
    MG_BLOCK("ZapFinishingBG", "Lightning Finishingmove Background Start", kNotWired, "AssfF", "vfx"),
    MG_BLOCK("StopZapFinishingBG", "Lightning Finishingmove Background Stop", kNotWired, "Ass", "vfx"),
    MG_BLOCK("Create", "Create", kNotWired, "rar", "ren"),
    MG_BLOCK("Delete", "Delete", BlockDelete, "r", "ren"),
    MG_BLOCK("SendEvent", "Send Event", BlockSendEvent, "rer", "ren"),
    MG_BLOCK("RunScript", "Run Lua", kNotWired, "sr", "prototype"),
    MG_BLOCK("EnableLight", "Enable Light", kNotWired, "rb", "fsfx"),
    MG_BLOCK("ChangeFog", "Change Fog", BlockChangeFog, "fffffff", "fsfx"),
    MG_BLOCK("RampFogDensity", "Ramp Fog Density", BlockRampFogDensity, "fififf", "fsfx"),
    MG_BLOCK("SetCheckpoint", "Set Checkpoint", BlockSetCheckpoint, "r", "objective"),
    MG_BLOCK("RestartFromCheckpoint", "Restart From Checkpoint", BlockRestartFromCheckpoint, "r", "objective"),
    MG_BLOCK("StartHereFromKnockdown", "Start Here From Knockdown", BlockStartHereFromKnockdown, "s", "objective"),
    MG_BLOCK("StartSpawn", "Start Spawner", BlockStartSpawn, "r", "ai"),
    MG_BLOCK("StopSpawn", "Stop Spawner", BlockStopSpawn, "r", "ai"),
    MG_BLOCK("CreateMarkerController", "Create Marker Controller", kNotWired, "r", "anim"),
    MG_BLOCK("CreateDMMAffectorController", "Create DMMAffector Controller", kNotWired, "r", "anim"),
    MG_BLOCK("PlayKeyframed", "Play Keyframed", kNotWired, "rfbbb", "anim"),
    MG_BLOCK("McGuffinPlayFrame", "Play Named Frame", kNotWired, "rs", "anim"),
    MG_BLOCK("AttachToSpline", "Attach to Spline", kNotWired, "rrr", "anim"),
    MG_BLOCK("FollowSpline", "Follow Spline", kNotWired, "rfbbb", "anim"),
    MG_BLOCK("Teleport", "Teleport", BlockTeleport, "rr", "ren"),
    MG_BLOCK("VoicePlay", "Voice Play", kNotWired, "s", "sfx"),
    MG_BLOCK("Rumble", "Rumble", kNotWired, "iff", ""),
    MG_BLOCK("Shake", "Shake", kNotWired, "a", "camera"),
    MG_BLOCK("ShakeFromChoreSet", "ShakeFromChoreSet", kNotWired, "a", ""),
    MG_BLOCK("ClothSelfCollision", "Cloth Self Collision", BlockClothSelfCollision, "sb", ""),
    MG_BLOCK("ClothBodyRepulsion", "Cloth Repulsion", BlockClothBodyRepulsion, "sb", ""),
    MG_BLOCK("ClothAccelMultiplier", "Cloth Accel Multiplier", BlockClothAccelMultiplier, "sff", ""),
    MG_BLOCK("ClothBindingTweakValue", "Cloth Binding Tweak Value", BlockClothBindingTweakValue, "sff", ""),
    MG_BLOCK("ClothDirectWindEffect", "Cloth Direct Wind Effect", BlockClothDirectWind, "sffffb", ""),
    MG_BLOCK("ClothRadialWindEffect", "Cloth Radial Wind Effect", BlockClothRadialWind, "sffffffb", ""),
    MG_BLOCK("ClothCylinderWindEffect", "Cloth Cylinder Wind Effect", BlockClothCylinderWind, "sffffffb", ""),
    MG_BLOCK("ClothVortexWindEffect", "Cloth Vortex Wind Effect", BlockClothVortexWind, "sffffffb", ""),
    MG_BLOCK("ClothStopWind", "Cloth Stop Wind", BlockClothStopWind, "s", ""),
    MG_BLOCK("ClothSetDetangleMode", "Cloth Set Detangle Mode", BlockClothFlag<&ClothComp::SetDetangleMode>, "sb", ""),
    MG_BLOCK("ClothSetStrongSelfCollideMode", "Cloth Set Strong Self Collide Mode", BlockClothFlag<&ClothComp::SetStrongSelfCollideMode>, "sb", ""),
    MG_BLOCK("ClothSetVurorOutMode", "Cloth set force-out-mode", BlockClothFlag<&ClothComp::SetVurorOutMode>, "sb", ""),
    MG_BLOCK("ClothSetRotateCompensatorMode", "Cloth rotation compensator mode", BlockClothFlag<&ClothComp::SetRotateCompensatorMode>, "sb", ""),
    MG_BLOCK("ClothSetForceoutWrongSideMode", "Cloth set mode to force out from wrong side", BlockClothFlag<&ClothComp::SetVurorOutWrongSideMode>, "sb", ""),
    MG_BLOCK("ClothVurorRotateFrames", "Set number of force-rotate-compensate frames", BlockClothVurorRotateFrames, "sf", ""),
    MG_BLOCK("ClothBulkReset", "Resets a number of cloth parameters", BlockClothBulkReset, "s", ""),
    MG_BLOCK("ClothUlvethSpecialBinding", "Special binding tweak check for Ulveth only", BlockClothSpecialBinding, "sff", ""),
    MG_BLOCK("ClothVurorFloorMode", "Enables/disables cinematics floor override", BlockClothFlag<&ClothComp::SetCinematicFloorCheck>, "sb", ""),
    MG_BLOCK("ClothCapeCorrectionMode", "Enables/disables cape-correction mode on certain caped characters", BlockClothFlag<&ClothComp::SetCapeCorrectionMode>, "sb", ""),
    MG_BLOCK("ClothIgnoreBlockingMode", "Enables/disables cape-correction blocking mode special case", BlockClothFlag<&ClothComp::SetIgnoreBlockingMode>, "sb", ""),
    MG_BLOCK("ClothBodyRepulsionDAS", "Cloth Repulsion", BlockClothBodyRepulsionDAS, "b", "clothDAS"),
    MG_BLOCK("ClothAccelMultiplierDAS", "Cloth Accel Multiplier", BlockClothAccelMultiplierDAS, "ff", "clothDAS"),
    MG_BLOCK("ClothBindingTweakValueDAS", "Cloth Binding Tweak Value", BlockClothBindingTweakValueDAS, "ff", "clothDAS"),
    MG_BLOCK("ClothDirectWindEffectDAS", "Cloth Direct Wind Effect", BlockClothDirectWindDAS, "ffff", "clothDAS"),
    MG_BLOCK("ClothRadialWindEffectDAS", "Cloth Radial Wind Effect", BlockClothRadialWindDAS, "ffff", "clothDAS"),
    MG_BLOCK("ClothCylinderWindEffectDAS", "Cloth Cylinder Wind Effect", BlockClothCylinderWindDAS, "ffff", "clothDAS"),
    MG_BLOCK("ClothStopWindDAS", "Cloth Stop Wind", BlockClothStopWindDAS, "", "clothDAS"),
    MG_BLOCK("ClothBodyRepulsionCin", "Cloth Repulsion", BlockClothBodyRepulsionCin, "rb", "clothCinematic"),
    MG_BLOCK("ClothAccelMultiplierCin", "Cloth Accel Multiplier", BlockClothAccelMultiplierCin, "rff", "clothCinematic"),
    MG_BLOCK("ClothBindingTweakValueCin", "Cloth Binding Tweak Value", BlockClothBindingTweakValueCin, "rff", "clothCinematic"),
    MG_BLOCK("ClothDirectWindEffectCin", "Cloth Direct Wind Effect", BlockClothDirectWindCin, "rffff", "clothCinematic"),
    MG_BLOCK("ClothRadialWindEffectCin", "Cloth Radial Wind Effect", BlockClothRadialWindCin, "rffff", "clothCinematic"),
    MG_BLOCK("ClothCylinderWindEffectCin", "Cloth Cylinder Wind Effect", BlockClothCylinderWindCin, "rffff", "clothCinematic"),
    MG_BLOCK("ClothStopWindCin", "Cloth Stop Wind", BlockClothStopWindCin, "r", "clothCinematic"),
    MG_BLOCK("GlaiveTrailStart", "Start Glaive Trail", kNotWired, "af", "glaive"),
    MG_BLOCK("GlaiveColorTrailStart", "Start Glaive Color Trail", kNotWired, "f", "glaive"),
    MG_BLOCK("GlaiveTrailStop", "Stop Glaive Trail", kNotWired, "a", "glaive"),
    MG_BLOCK("GlaiveColorTrailStop", "Stop Glaive Color Trail", kNotWired, "", "glaive"),
    MG_BLOCK("AnimWindowBegin", "Window Begin", kNotWired, "sf", ""),
    MG_BLOCK("AnimWindowEnd", "Window End", kNotWired, "s", ""),
    MG_BLOCK("AnimStateSet", "Anim State Set", kNotWired, "s", ""),
    MG_BLOCK("AnimStateClear", "Anim State Clear", kNotWired, "s", ""),
    MG_BLOCK("AnimCue", "Anim Cue", kNotWired, "s", ""),
    MG_BLOCK("AnimAbilityCue", "Anim Ability Cue", kNotWired, "sss", ""),
    MG_BLOCK("AnimTimescale", "Anim Timescale", kNotWired, "f", ""),
    MG_BLOCK("AnimAIEvent", "Anim AI Event", kNotWired, "s", ""),
    MG_BLOCK("MoveRen", "Move Ren", BlockMoveRen, "fff", "anim"),
    MG_BLOCK("OrientRen", "Orient Ren", BlockOrientRen, "fff", "anim"),
    MG_BLOCK("Particle", "Particle", BlockInert, "as", "vfx"),
    MG_BLOCK("LuaScript", "LuaScript", BlockInert, "s", "prototype"),
    MG_BLOCK("ExecLuaString", "Exec Lua String", BlockExecLuaString, "s", "prototype"),
    MG_BLOCK("Footstep", "Footstep", BlockFootstep<0>, "s", "ren"),
    MG_BLOCK("FootstepScuff", "FootstepScuff", BlockFootstep<1>, "s", "ren"),
    MG_BLOCK("FootstepLand", "FootstepLand", BlockFootstep<2>, "s", "ren"),
    MG_BLOCK("FootstepSlide", "FootstepSlide", BlockFootstep<3>, "s", "ren"),
    MG_BLOCK("FootstepHeavy", "FootstepHeavy", BlockFootstep<4>, "s", "ren"),
    MG_BLOCK("FootstepLight", "FootstepLight", BlockFootstep<5>, "s", "ren"),
    MG_BLOCK("DoMultipleDamageOnTarget", "Do continuous damage", kNotWired, "asi", "ren"),
    MG_BLOCK("AIMoveToPosition", "Move To", BlockAIMoveTo, "rrb", "ai"),
    MG_BLOCK("AIMoveToPositionUntilTargetAcquired", "Move To (Until Target Acquired)", BlockAIMoveToUntilTargetAcquired, "rr", "ai"),
    MG_BLOCK("AIIdle", "Idle", BlockAIIdle, "r", "ai"),
    MG_BLOCK("AIHoldPosition", "Hold Position", BlockAIHoldPosition, "rf", "ai"),
    MG_BLOCK("AIRestore", "Restore AI", BlockAIRestore, "r", "ai"),
    MG_BLOCK("AIFaceTarget", "Face Target", BlockAITargetOrder<&AIScriptHandler::FaceTarget>, "rr", "ai"),
    MG_BLOCK("AIAttackTarget", "Attack Target", BlockAITargetOrder<&AIScriptHandler::AttackTarget>, "rr", "ai"),
    MG_BLOCK("AIUseCover", "Use Cover", BlockAICover<false>, "rrf", "ai"),
    MG_BLOCK("AIAmbush", "Ambush", BlockAICover<true>, "rrf", "ai"),
    MG_BLOCK("AIHoldAndAttack", "Hold and Attack Target", BlockAIHoldAndAttack, "rrf", "ai"),
    MG_BLOCK("AISetMindState", "Set Mind State", kNotWired, "rs", "ai"),
    MG_BLOCK("TestGenMarker", "Test Gen Marker", BlockInert, "r", "ai"),
    MG_BLOCK("StartAIAnimation", "StartAIAnimation", kNotWired, "rss", "ai"),
    MG_BLOCK("SendAIBehaviorMsg", "Send a behavior message to the AI", kNotWired, "s", "ai"),
    MG_BLOCK("AddFaction", "Add Faction", BlockAddFaction, "s", "social"),
    MG_BLOCK("SetFactionState", "Set Faction State", BlockSetFactionState, "sss", "social"),
    MG_BLOCK("SetRenFaction", "Set Ren Faction", BlockSetRenFaction, "rs", "social"),
    MG_BLOCK("SetRenFactionId", "Set Ren Faction Id", BlockSetRenFactionId, "ri", "social"),
    MG_BLOCK("SetTargetPriority", "Set Target Priority", kNotWired, "rs", "social"),
    MG_BLOCK("Tweak", "Tweak HDR", BlockTweak, "sf", "fsfx"),
    MG_BLOCK("TweakStore", "Tweak Store", kNotWired, "s", "fsfx"),
    MG_BLOCK("TweakStoreAndGoTo", "Tweak Store &Go To", kNotWired, "sff", "fsfx"),
    MG_BLOCK("TweakTo", "Tweak To", kNotWired, "sff", "fsfx"),
    MG_BLOCK("TweakRestore", "Tweak Restore", kNotWired, "sf", "fsfx"),
    MG_BLOCK("TweakRestoreAll", "Tweak Restore All", kNotWired, "f", "fsfx"),
    MG_BLOCK("EnablePathNodesInVolume", "Enable Path Nodes in Volume", kNotWired, "rb", "nav"),
    MG_BLOCK("Wait", "Wait On Condition", BlockWait, "b", "Flow Control"),
    MG_BLOCK("SpawnWave", "Spawn Wave", BlockSpawnWave, "srRRRRRRRRRRRRRRRRRRRRRRRR", "ai"),
    MG_BLOCK("RecycleWave", "Recycle Everyone In Wave", BlockRecycleWave, "s", "ai"),
    MG_BLOCK("SetObjectiveHighlight", "Set Objective Highlight", kNotWired, "rb", "objective"),
    MG_BLOCK("ActivatePhysics", "Activate Physics", BlockInert, "r", "physics"),
    MG_BLOCK("DeActivatePhysics", "DeActivate Physics", BlockInert, "r", "physics"),
    MG_BLOCK("ApplyVuror", "Apply Vazid", BlockInert, "rffff", "physics"),
    MG_BLOCK("WayfarrowCharacterHandCollisionsBegin", "Disable Hands Collisions", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCharacterHandCollisionsEnd", "Re-enable Hands Collisions", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatComboBegin", "Combo Window Begin", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatComboEnd", "Combo Window End", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatEvadeBegin", "Evade Window Begin", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatEvadeEnd", "Evade Window End", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatProtectedBegin", "Protected Window Begin", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatProtectedEnd", "Protected Window End", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatDeadZone", "DeadZone", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatStrike", "Combat Tag", BlockInert, "s", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatTag", "Combat Tag", BlockInert, "s", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatTransition", "Transition", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatReadyForNext", "Ready For Next", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatRumble", "Combat Rumble", BlockInert, "iff", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatAlignBegin", "Align Begin", BlockInert, "ssi", "wayfarrow combat"),
    MG_BLOCK("WayfarrowCombatAlignEnd", "Align End", BlockInert, "", "wayfarrow combat"),
    MG_BLOCK("WayfarrowVurizizeAnimation", "End", BlockInert, "s", "wayfarrow vurizize animation"),
    MG_BLOCK("WayfarrowLashSetLashAttractStr", "Lash Anim Attract Str", BlockInert, "f", "WayfarrowLash"),
    MG_BLOCK("WayfarrowLashSetLashAttractDamp", "Lash Anim Attract Damp", BlockInert, "f", "WayfarrowLash"),
    MG_BLOCK("WayfarrowLashSetLashStrMult", "Lash Coherency Mult", BlockInert, "f", "WayfarrowLash"),
};

// Kept apart from the blocks because these finish a script's run. This table is not offered to
// animation events.
const McGuffinBlockEntry kEndBlocks[] = {
    {"Restart", "Restart Script", EndRestart, "", 0, "", "end", ""},
};

// Like MG_BLOCK, but with a return letter and a note for the editor. The arguments come in a
// different order from the fields they fill.
#define MG_QUERY(name, ret, display, fn, params, palette, doc) {name, display, fn, params, ret, "", palette, doc}

// The return letter must agree with the setter the function calls: 'b' with SetBool, 'i' with
// SetInt, 'f' with SetFloat and 'r' with SetRen.
const McGuffinBlockEntry kQueries[] = {
    MG_QUERY("EqualBool", 'b', "Equal Bool", QueryEqualBool, "bb", "comparison", ""),
    MG_QUERY("EqualInt", 'b', "Equal Int", QueryEqualInt, "ii", "comparison", ""),
    MG_QUERY("EqualString", 'b', "Equal String", QueryEqualString, "dd", "comparison",
             "takes only dynamic strings, which no literal gives: with literals it is always false"),
    MG_QUERY("EqualFloat", 'b', "Equal Float", QueryEqualFloat, "ff", "comparison", ""),
    MG_QUERY("EqualAsset", 'b', "Equal Asset", QueryEqualAsset, "aa", "comparison", ""),
    MG_QUERY("LessInt", 'b', "Less Int", QueryLessInt, "ii", "comparison", ""),
    MG_QUERY("LessFloat", 'b', "Less Float", QueryLessFloat, "ff", "comparison", ""),
    MG_QUERY("GreaterInt", 'b', "Greater Int", QueryGreaterInt, "ii", "comparison", ""),
    MG_QUERY("GreaterFloat", 'b', "Greater Float", QueryGreaterFloat, "ff", "comparison", ""),
    MG_QUERY("Not", 'b', "Not", QueryNot, "b", "comparison", ""),
    MG_QUERY("Exists", 'b', "Exists", QueryExists, "r", "ren", ""),
    MG_QUERY("GetHealth", 'f', "Get Health", QueryGetHealth, "r", "ren", ""),
    MG_QUERY("GetPlayer", 'r', "Player", QueryGetPlayer, "i", "ren", ""),
    MG_QUERY("GetOwner", 'r', "Owner", QueryGetOwner, "", "ren", ""),
    MG_QUERY("IsAlive", 'b', "Is Alive", QueryIsAlive, "r", "ren",
             "true for a Ren at health 0 or below (a dead one); false for a living one"),
    MG_QUERY("IsInVolume", 'b', "Is In Volume", kNotWired, "rr", "ren", ""),
    MG_QUERY("GetRenFactionId", 'i', "Get Ren Faction Id", QueryGetRenFactionId, "r", "social", ""),
    MG_QUERY("LuaExprInt", 'i', "Lua Expression Int", QueryLuaExprInt, "s", "prototype", ""),
    MG_QUERY("LuaExprFloat", 'f', "Lua Expression Float", QueryLuaExprFloat, "s", "prototype", ""),
    MG_QUERY("WavePop", 'i', "Wave Population", QueryWavePop, "S", "spawn", ""),
    MG_QUERY("LiveWavePop", 'i', "Live Wave Population", QueryLiveWavePop, "S", "spawn", ""),
    MG_QUERY("DeadWavePop", 'i', "Dead Wave Population", QueryDeadWavePop, "S", "spawn", ""),
    MG_QUERY("LiveWavePct", 'f', "Live Wave Percentage", QueryLiveWavePct, "S", "spawn", ""),
    MG_QUERY("DeadWavePct", 'f', "Dead Wave Percentage", QueryDeadWavePct, "S", "spawn", ""),
};

} // namespace

// The spans from these three functions refer to static tables, so they stay valid for the life of
// the program and nobody has to free them.
std::span<const McGuffinBlockEntry> McGuffinBlockTable() { return kBlocks; }
std::span<const McGuffinBlockEntry> McGuffinEndBlockTable() { return kEndBlocks; }
std::span<const McGuffinBlockEntry> McGuffinQueryTable() { return kQueries; }

// Fills in one library record and installs it. The callbacks capture nothing and read the manager
// globals when they are called, so a manager may be created or removed after the installation.
void InstallMcGuffinLibrary()
{
    McGuffinLibrary library;
    library.blocks = kBlocks;
    library.endBlocks = kEndBlocks;
    library.queries = kQueries;
    library.firstPlayer = FirstPlayer;
    // A name no entity answers to may be a navigation node's: the node gets
    // a Ren at its floor under that name, which later look-ups find.
    library.navigationNode = [](uint32_t folder, const char* name) {
        // The callback receives the folder first and the name second, while the manager takes them
        // the other way round. Without a navigation manager the answer is kNoRen.
        return gpNavManager ? gpNavManager->CreateRenAtNavComp(name, folder) : RenID(kNoRen);
    };
    library.switchBrainOn = [](RenID receiver) {
        // Clears the disabled state with 0. A receiver without an AI component is left as it is.
        if (AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(receiver) : nullptr)
            ai->SetBrainDisabled(0);
    };
    library.menuActionPressed = [](uint32_t action) {
        // The call reports its status and the key state separately, so both must agree. The status
        // is tested first, which means pressed is read only after a successful call has had its
        // chance to set it.
        MorvekInput* input = Engine().Input();
        bool pressed = false;
        return input && input->WasActionPressed(&pressed, action, 0) == kInputOk && pressed;
    };
    // Answers false when there is no volume manager, so a missing manager looks like an entity
    // without a volume.
    library.hasTriggerVolume = [](RenID ren) { return gpVolumeManager && gpVolumeManager->Find(ren) != nullptr; };
    library.startLuaModule = [] {
        if (!MorvekLua::GetState())
            return;
        // Held until the callback returns, so adding the module and running its file happen under
        // one lock. It is taken only after the Lua state is known to exist.
        MorvekLua::StateLock lock("mcguffinLua");
        // The module is added before its file runs, so the script finds it in place. The file
        // itself is optional: without it the module is still there.
        MorvekLua::AddModule("mcguffinLua", nullptr);
        if (MorvekLua::ScriptExists("mcguffinLua"))
            MorvekLua::RunFile("mcguffinLua");
    };
    // The addresses let the script system recognise restart points among a script's blocks,
    // although the functions themselves do nothing.
    library.restartFromCheckpointBlock = BlockRestartFromCheckpoint;
    library.startHereFromKnockdownBlock = BlockStartHereFromKnockdown;
    McGuffinSystem::InstallLibrary(library);
    // Animation events name the function of their node block from the same
    // table, by its name and its parameters' signature.
    static const std::vector<McGuffinFunctionEntry> functions = [] {
        std::vector<McGuffinFunctionEntry> list;
        // Every row of the block table is listed in its own order, including blocks that are not
        // wired. End blocks and queries are left out.
        for (const McGuffinBlockEntry& block : kBlocks)
            list.push_back({block.name, block.params});
        return list;
    }();
    GameAnimServices& anim = GetGameAnimServices();
    // The services get a bare pointer and a count, so the list has to outlive this call. It is
    // static, built on the first call and never changed afterwards, so the pointer stays valid; a
    // local or growing list would leave it dangling.
    anim.functionTable = functions.data();
    anim.functionCount = int(functions.size());
}

// The entry point for code outside the library, which need not test for the script system itself:
// without one the call does nothing.
void RestartVisualScriptsFromCheckpoint(RenID checkpoint)
{
    if (gpMcGuffinSystem)
        gpMcGuffinSystem->RestartFromCheckpoint(checkpoint);
}

} // namespace Morvek
