// "vfx": the effects on entities and one-shot effects, effect entities,
// lightning between entities and over characters, trails on markers, camera
// shakes at running effects, effect lights, the screen transitions, gusts of
// wind and the effect artists' console functions. Each function checks its
// arguments and forwards to the visual-effect manager, the effect manager,
// the trail list, the game camera, the screen-effect manager or the wind.
// The environment-parameter functions of the module and "SetFogPlane" are
// the script engine's own.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"
#include "engine/scriptmodules/PlayerCameras.h"

#include "fx/effects/EffectSystems.h"
#include "fx/effects/ScreenEffectMgr.h"
#include "fx/effects/TrailEffect.h"
#include "fx/effects/VfxManager.h"
#include "game/camera/GameCamera.h"
#include "game/player/PlayerManager.h"

#include "engine/base/EngineAccess.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/MorvekRenderer/Scene/WindSettings.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

namespace Morvek {
namespace VfxScript {
namespace {

using MorvekLua::ToRenID;
using PhysicsScript::CheckVec;
using VintraMath::Mat44;
using VintraMath::Vec4;

// Names the Ren attribute that holds a character's lightning definition. StartLightningOnCharcter
// reads it and takes the value as the address of a CharcterLightningDef.
constexpr uint32_t kCharacterLightningAttribute = 0xEF637A13;
// The lifetime TriggerLightning passes on when its fourth argument is missing or not a number.
constexpr float kLightningLifetime = 10.0f;

// The asset key of an effect, lightning, trail or shake name.
uint32_t AssetKey(const char* name)
{
    return AssetCatalog::AssetNameCrc(name, false);
}

// A name marked strict: a string or a number, else Lua's bad-argument error.
const char* StrictName(lua_State* L, int index)
{
    // Lua raises the error by leaving the function, so nothing after a failed check runs and
    // callers need no test of the result. A number is turned into text in its stack slot, and the
    // text belongs to Lua, so use it while the argument is still on the stack.
    return luaL_checklstring(L, index, nullptr);
}

// An optional effect name: its key when argument is a string (or a number,
// read as its text); 0, the main effect, otherwise.
uint32_t OptionalEffect(lua_State* L, int index)
{
    // lua_isstring is also true for numbers, so 12 is hashed as the text "12", while nil, a
    // missing argument or a boolean gives 0 and raises nothing.
    return lua_isstring(L, index) ? AssetKey(lua_tostring(L, index)) : 0;
}

// Lenient reading: lua_isnumber also accepts text that converts, so "2.5" gives 2.5, while nil, a
// missing argument or a boolean gives the fallback.
float OptionalNumber(lua_State* L, int index, float otherwise)
{
    return lua_isnumber(L, index) ? float(lua_tonumber(L, index)) : otherwise;
}

// Read anew at each use and may be null, so callers test the result before they go through it.
VfxManager* Manager()
{
    return gpVfxManager;
}

// Null means that the Ren has no effect component. Start may then create one, Stop and Terminate
// turn to the manager, and StopAll, SetAsset and SetScale do nothing.
VfxComp* CompOf(RenID ren)
{
    return FindVfxComp(ren);
}

// ---- effects on Rens ------------------------------------------------------

int Start(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t effect = OptionalEffect(L, 2);
    // An existing component is started even with effect 0, its main effect. Without a component
    // there is no main effect to start, so one is made just for a named effect on a live Ren:
    // Start(ren) on a bare Ren changes nothing, while Start(ren, 'fx') creates the component and
    // starts that effect.
    if (VfxComp* comp = CompOf(ren))
        comp->StartHook(effect);
    else if (effect != 0 && RenIsValid(ren) && Manager())
        if (VfxComp* made = Manager()->GetOrCreateComp(ren))
            made->StartHook(effect);
    return 0;
}

// Stop and Terminate share this body and differ in the two member functions given as template
// arguments: one for a Ren with an effect component, one on the manager for a Ren without. The two
// must match, stop with stop and kill with kill, or the outcome would depend on whether the Ren
// has a component.
template <void (VfxComp::*Hook)(uint32_t), bool (VfxManager::*WithoutComp)(uint32_t, RenID)>
int EndHook(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t effect = OptionalEffect(L, 2);
    if (VfxComp* comp = CompOf(ren))
        (comp->*Hook)(effect);
    else if (Manager())
        (Manager()->*WithoutComp)(effect, ren);
    return 0;
}

// The result tells whether a Ren was given, not whether something ended: handle 0 gives false, and
// any other handle gives true even if no effect was running on it.
int TerminateAll(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (ren == 0) {
        lua_pushboolean(L, 0);
        return 1;
    }
    if (Manager())
        Manager()->KillEffectsOnRen(ren);
    lua_pushboolean(L, 1);
    return 1;
}

// Goes through the component alone; the manager is not asked, unlike in TerminateAll, and a Ren
// without a component is passed over silently.
int StopAll(lua_State* L)
{
    if (VfxComp* comp = CompOf(ToRenID(L, 1)))
        comp->StopAll();
    return 0;
}

int SetAsset(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    // The name is checked before the component is looked up, so a missing name raises even for a
    // Ren without one.
    const uint32_t effect = AssetKey(StrictName(L, 2));
    // Handing mainOn back keeps the main effect's on or off state, so changing the asset is not
    // meant to switch it.
    if (VfxComp* comp = CompOf(ren))
        comp->SetMainEffect(effect, Vec4(1, 1, 1, 1), comp->mainOn);
    return 0;
}

int SetScale(lua_State* L)
{
    // A bad vector raises before the Ren is looked at. The 0 given to SetHookScale is the main
    // effect's key, the same one OptionalEffect gives for a missing name.
    const Vec4 scale = CheckVec(L, 2);
    if (VfxComp* comp = CompOf(ToRenID(L, 1)))
        comp->SetHookScale(scale, 0);
    return 0;
}

// The character's disintegration: the effect once at each of its body bones.
int TriggerDisintegrateVFX(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t effect = AssetKey(StrictName(L, 2));
    if (gpVfxManager)
        gpVfxManager->TriggerDisintegrate(ren, effect);
    return 0;
}

// ---- one-shot effects and effect entities ---------------------------------

// An unknown effect, a stale Ren and a second argument that is neither a
// vector nor a Ren handle fire nothing and give false: there is no place to
// fire at.
int Trigger(lua_State* L)
{
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    // An empty name gets key 0 by hand and is not hashed, so the test below refuses it whatever
    // its hash would be.
    const uint32_t effect = length > 0 ? AssetKey(name) : 0;
    bool started = false;
    // The catalogue is asked because any text hashes to some key; a misspelled name has a key but
    // no visual effect behind it.
    if (effect != 0 && AssetCatalog::FindItem(effect, ASSET_TYPE_VISUALFX) != nullptr && Manager()) {
        // The type of argument 2 picks the call: a vector fires at that point, a handle fires on
        // the Ren. If the handle is 0 or its Ren is gone, started keeps its false.
        if (MorvekLua::IsLuaVector(L, 2)) {
            started = Manager()->TriggerAtPosition(effect, CheckVec(L, 2));
        } else if (const RenID ren = ToRenID(L, 2); ren != 0) {
            started = RenIsValid(ren) && Manager()->StartEffectOnRen(effect, ren);
        }
    }
    lua_pushboolean(L, started);
    return 1;
}

int Create(lua_State* L)
{
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    const uint32_t effect = length > 0 ? AssetKey(name) : 0;
    // An empty name or a missing manager gives nil, so a script can test the result before it uses
    // the new entity.
    if (effect == 0 || !Manager()) {
        lua_pushnil(L);
        return 1;
    }
    MorvekLua::lua_pushrenid(L, Manager()->SpawnEffectRen(effect));
    return 1;
}

// ---- lightning --------------------------------------------------------------

int TriggerLightning(lua_State* L)
{
    const uint32_t spark = AssetKey(StrictName(L, 1));
    const RenID from = ToRenID(L, 2), to = ToRenID(L, 3);
    // TriggerLightning('spark', a, b) runs with lifetime 10 and fade 0; with 2, 0.5, true added it
    // runs with those values and the centre flag set. The flag is read by Lua's rule of truth: a
    // missing argument is false, but the number 0 is true.
    const float lifetime = OptionalNumber(L, 4, kLightningLifetime);
    const float fade = OptionalNumber(L, 5, 0.0f);
    const bool atCentre = lua_toboolean(L, 6) != 0;
    // Both ends must be alive at the moment of the call; otherwise nothing starts and no error is
    // raised.
    if (RenIsValid(from) && RenIsValid(to) && Manager())
        Manager()->StartLightningBetween(from, to, spark, lifetime, fade, atCentre, "SCRIPT");
    return 0;
}

// The name is required but selects nothing: every link from the first Ren
// to the second, or to no Ren, ends.
int StopLightning(lua_State* L)
{
    (void)StrictName(L, 1);
    const RenID from = ToRenID(L, 2), to = ToRenID(L, 3);
    if (RenIsValid(from) && RenIsValid(to) && Manager())
        Manager()->StopLightningBetween(from, to);
    return 0;
}

int StartLightningOnCharcter(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (!RenIsValid(ren) || !Manager())
        return 0;
    // The attribute's value is read as an address with 0 as the fallback, so a character without
    // the attribute yields null and gets no lightning. The definition is thus chosen by the Ren
    // and not by a script argument.
    const auto* lightning =
        reinterpret_cast<const CharcterLightningDef*>(RenAttribGet(ren, kCharacterLightningAttribute, 0));
    if (lightning)
        Manager()->StartLightningOnCharcter(ren, lightning, false, 0);
    return 0;
}

int StopLightningOnCharcter(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (RenIsValid(ren) && Manager())
        Manager()->StopLightningOnRens(ren, nullptr);
    return 0;
}

// ---- trails -----------------------------------------------------------------

struct TrailKey {
    RenID ren;
    uint32_t marker;
    uint32_t asset;
};

// The four trail functions build their key here, so a trail made by CreateTrail is found again
// under the same Ren, marker and asset. The marker is hashed with NameCrc but the asset with
// AssetKey; changing a hash for one caller alone would make its lookups miss. Both names are
// strict, so a missing one raises before the trail list is touched.
TrailKey ReadTrail(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t marker = NameCrc(StrictName(L, 2));
    const uint32_t asset = AssetKey(StrictName(L, 3));
    return {ren, marker, asset};
}

int CreateTrail(lua_State* L)
{
    const TrailKey key = ReadTrail(L);
    // The trail that comes back is not kept or handed to the script; later calls name it again by
    // the same three values.
    TrailEffectManager::Instance().FindOrCreate(key.ren, key.marker, key.asset);
    return 0;
}

int TrailDestroy(lua_State* L)
{
    const TrailKey key = ReadTrail(L);
    TrailEffectManager::Instance().Destroy(key.ren, key.marker, key.asset);
    return 0;
}

int TrailActivate(lua_State* L)
{
    // Argument 4 is read by truth, so leaving it out switches the trail off. Switching on a trail
    // that was not created does not create it.
    const TrailKey key = ReadTrail(L);
    if (TrailEffect* trail = TrailEffectManager::Instance().Find(key.ren, key.marker, key.asset))
        trail->SetActive(lua_toboolean(L, 4) != 0);
    return 0;
}

int TrailSetDuration(lua_State* L)
{
    // The script gives the trail number before the duration, while SetDuration takes the duration
    // first: (ren, 'm', 't', -1, 2.5) becomes SetDuration(2.5, -1). Both numbers are checked
    // before the lookup, so a bad one raises even if there is no such trail.
    const TrailKey key = ReadTrail(L);
    const int32_t number = MorvekLua::CheckLuaInt32(L, 4);
    const float duration = float(luaL_checknumber(L, 5));
    if (TrailEffect* trail = TrailEffectManager::Instance().Find(key.ren, key.marker, key.asset))
        trail->SetDuration(duration, number);
    return 0;
}

// ---- camera shakes ----------------------------------------------------------

// An effect handle is the index of a running effect of the effect manager,
// checked against the list every call; it must follow a parent transform.
// The shake starts where the effect stands.
bool ShakeOrigin(lua_State* L, Vec4& origin)
{
    // A vector is turned away with a plain false before the integer check, which would raise for
    // an argument it cannot accept.
    if (MorvekLua::IsLuaVector(L, 1))
        return false;
    const int32_t handle = MorvekLua::CheckLuaInt32(L, 1);
    const fx::Manager* effects = GetVisualEffectMgr();
    // With three running effects the handles 0 to 2 pass, while -1 and 3 give false. A handle is a
    // place in the list and no lasting identity: it stands for whichever effect holds that place
    // during this call.
    if (handle < 0 || size_t(handle) >= effects->running.size())
        return false;
    const fx::Effect* effect = effects->running[size_t(handle)];
    if (effect == nullptr || effect->parent == nullptr)
        return false;
    // Row 3 of the world matrix holds the translation, the same row that FireAt fills; w is 1
    // because this is a point.
    origin = Vec4(effect->world.m[3][0], effect->world.m[3][1], effect->world.m[3][2], 1.0f);
    return true;
}

int StartCameraShake(lua_State* L)
{
    Vec4 origin;
    const bool placed = ShakeOrigin(L, origin);
    // 0 tells the script that no shake started. The shake's name is read after this test, so a
    // missing name raises only when the effect handle was good.
    if (!placed) {
        lua_pushinteger(L, 0);
        return 1;
    }
    const uint32_t shake = AssetKey(StrictName(L, 2));
    // One handle is taken before the loop and shared by the player cameras, so a single
    // StopCameraShake reaches the shake on each of them. Taken inside the loop, there would be
    // several handles and just one to return.
    const int32_t handle = GameCamera::NewShakeHandle();
    ForEachPlayerCamera([&](GameCamera& camera) { camera.StartShake(handle, origin, shake); });
    lua_pushinteger(L, handle);
    return 1;
}

int StopCameraShake(lua_State* L)
{
    // Expects the number StartCameraShake returned, not the effect handle that started the shake.
    const int32_t handle = MorvekLua::CheckLuaInt32(L, 1);
    ForEachPlayerCamera([&](GameCamera& camera) { camera.StopShake(handle); });
    return 0;
}

// Finds its origin as StartCameraShake does but draws no shake handle, so the script gets nothing
// it could pass to StopCameraShake.
int TriggerCameraShake(lua_State* L)
{
    Vec4 origin;
    if (!ShakeOrigin(L, origin))
        return 0;
    const uint32_t shake = AssetKey(StrictName(L, 2));
    ForEachPlayerCamera([&](GameCamera& camera) { camera.TriggerShake(origin, shake); });
    return 0;
}

// ---- effect lights ----------------------------------------------------------

struct LightValues {
    // The values both light functions share, in the order of the script arguments. The help texts
    // call riseTime fadeInTime and startFraction intensityStart.
    float lifetime, riseTime, intensity, startFraction;
    Vec4 colour;
    float innerRadius, outerRadius;
};

// Reads seven required arguments in a row, beginning at first. TriggerVfxLight keeps argument 1
// for the place and passes 2, so the colour is argument 6 and the outer radius argument 8;
// TriggerVfxLightFromFx passes 1, which puts them at 5 and 7.
LightValues ReadLight(lua_State* L, int first)
{
    LightValues v;
    v.lifetime = float(luaL_checknumber(L, first));
    v.riseTime = float(luaL_checknumber(L, first + 1));
    v.intensity = float(luaL_checknumber(L, first + 2));
    v.startFraction = float(luaL_checknumber(L, first + 3));
    v.colour = CheckVec(L, first + 4);
    v.innerRadius = float(luaL_checknumber(L, first + 5));
    v.outerRadius = float(luaL_checknumber(L, first + 6));
    return v;
}

void SpawnLight(const Vec4& position, bool relative, const LightValues& v)
{
    if (Manager())
        Manager()->SpawnLight(position, relative, v.lifetime, v.riseTime, v.intensity, v.startFraction, v.colour,
                              v.innerRadius, v.outerRadius);
}

int TriggerVfxLight(lua_State* L)
{
    // Read before the place, so a bad number raises even when the Ren in argument 1 is gone.
    const LightValues values = ReadLight(L, 2);
    Vec4 position;
    // A vector is the place itself, while a Ren is lit at its aim position. A handle without a
    // record ends the call with no light and no error.
    if (MorvekLua::IsLuaVector(L, 1)) {
        position = CheckVec(L, 1);
    } else if (const Ren* ren = RenGetRecord(ToRenID(L, 1))) {
        RenGetAimPosition(ren, position, nullptr, nullptr);
    } else {
        return 0;
    }
    SpawnLight(position, false, values);
    return 0;
}

int TriggerVfxLightFromFx(lua_State* L)
{
    // There is no place argument here: the position is zero and marked relative, where
    // TriggerVfxLight passes a position of its own and false.
    SpawnLight(Vec4(0, 0, 0, 0), true, ReadLight(L, 1));
    return 0;
}

// ---- screen transitions -----------------------------------------------------

AssetCatalogItem* OptionalTexture(lua_State* L, int index)
{
    if (!lua_isstring(L, index))
        return nullptr;
    // Texture names are hashed with NameCrc, not with AssetKey as effect names are. The result
    // goes to the screen effects as it is, and null is also what a missing name gives.
    return AssetCatalog::GetAsset(NameCrc(lua_tostring(L, index)), ASSET_TYPE_TEXTURE, false);
}

int Cover(lua_State* L)
{
    // Checked before the screen-effect manager is fetched, so a bad colour raises even when there
    // is no manager to draw it.
    const Vec4 colour = CheckVec(L, 1);
    AssetCatalogItem* texture = OptionalTexture(L, 2);
    if (ScreenEffectMgr* screen = Engine().ScreenEffects())
        screen->Cover(colour, texture);
    return 0;
}

int UnCover(lua_State*)
{
    if (ScreenEffectMgr* screen = Engine().ScreenEffects())
        screen->UnCover();
    return 0;
}

// ( time, colour [, texture] ): the colour first, then the texture, then a
// lenient time (a missing or non-numeric time is 0 seconds).
template <void (ScreenEffectMgr::*Transition)(float, const Vec4&, AssetCatalogItem*)>
int ScreenTransition(lua_State* L)
{
    // The transition is a template argument, so each table entry gets a Lua function of its own; a
    // new one needs a ScreenEffectMgr method with the same three parameters and an entry.
    // FadeIn(1.5, colour) becomes FadeIn(1.5, colour, null) on the manager.
    const Vec4 colour = CheckVec(L, 2);
    AssetCatalogItem* texture = OptionalTexture(L, 3);
    const float seconds = float(lua_tonumber(L, 1));
    if (ScreenEffectMgr* screen = Engine().ScreenEffects())
        (screen->*Transition)(seconds, colour, texture);
    return 0;
}

// ---- wind -------------------------------------------------------------------

int Gust(lua_State* L)
{
    const float strength = OptionalNumber(L, 1, 0.1f);
    const float velocity = OptionalNumber(L, 2, 15.0f);
    const float tilt = OptionalNumber(L, 3, -1.1f);
    const float duration = OptionalNumber(L, 4, 3.0f);
    // TriggerGust takes the duration first while the script gives it last: Gust(0.2) becomes
    // TriggerGust(3, 0.2, 15, -1.1). To change the duration alone, a script passes nil for the
    // others, as in Gust(nil, nil, nil, 5).
    fx::GetWindSettings().TriggerGust(duration, strength, velocity, tilt);
    return 0;
}

// ---- the console functions ----------------------------------------------------

int FireAt(lua_State* L)
{
    Vec4 position(0, 0, 0, 1);
    // Argument 2 alone decides whether a place was given. y and z are then read leniently, so
    // t('fx', 5) fires at (5, 0, 0) and t('fx') at the origin.
    if (lua_isnumber(L, 2))
        position = Vec4(float(lua_tonumber(L, 2)), float(lua_tonumber(L, 3)), float(lua_tonumber(L, 4)), 1.0f);
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    if (length == 0) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // Only the translation row is filled in, so the effect starts without rotation and at its own
    // scale.
    Mat44 matrix = Mat44::Identity();
    matrix.m[3][0] = position.x, matrix.m[3][1] = position.y, matrix.m[3][2] = position.z;
    lua_pushboolean(L, GetVisualEffectMgr()->Trigger(name, matrix) != nullptr);
    return 1;
}

// Every running effect stops (or goes at once), whatever the name; the name
// only has to be there.
template <bool Kill>
int EndAllEffects(lua_State* L)
{
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    if (length == 0) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // The console entry k passes true here and s passes false. The script gets true for any name
    // that is not empty, whether or not an effect was running.
    GetVisualEffectMgr()->StopAll(name, Kill);
    lua_pushboolean(L, 1);
    return 1;
}

// clang-format off
const MorvekLua::FunctionRecord kVfxFunctions[] = {
    {"Trigger", Trigger, "( effectName, ren or vec ) = ( bool ) 'fires the effect once on the Ren or at the point'"},
    {"SetAsset", SetAsset, "( ren, effectName ) = nil 'makes the effect the Ren's main effect'"},
    {"Start", Start, "( ren, [effectName] ) = nil 'starts the effect (the main one without a name) on the Ren'"},
    {"Stop", EndHook<&VfxComp::StopHook, &VfxManager::StopEffectOnRen>,
     "( ren, [effectName] ) = nil 'stops the effect on the Ren, letting its particles finish'"},
    {"Terminate", EndHook<&VfxComp::KillHook, &VfxManager::KillEffectOnRen>,
     "( ren, [effectName] ) = nil 'ends the effect on the Ren at once'"},
    {"TerminateAll", TerminateAll, "( ren ) = ( bool ) 'ends every effect on the Ren at once'"},
    {"Create", Create, "( effectName ) = ( ren ) 'makes an effect entity whose main effect is the effect'"},
    {"StopAll", StopAll, "( ren ) = nil 'stops every effect on the Ren'"},
    {"TriggerLightning", TriggerLightning,
     "( sparkDefName, fromRen, toRen, [lifetime], [fadeOutTime], bEndAtCenter ) = nil 'lightning between two Rens'"},
    {"StopLightning", StopLightning, "( name, fromRen, toRen ) = nil 'ends the lightning between two Rens'"},
    {"StartLightningOnCharcter", StartLightningOnCharcter, "( ren, charcterLightningAsset, bLocal ) = nil ''"},
    {"StopLightningOnCharcter", StopLightningOnCharcter, "( ren ) = nil ''"},
    {"CreateTrail", CreateTrail, "( ren, markerName, trailAsset ) = nil 'makes the trail on the marker'"},
    {"TrailDestroy", TrailDestroy, "( ren, markerName, trailAsset ) = nil 'removes the trail'"},
    {"TrailActivate", TrailActivate, "( ren, markerName, trailAsset, bOn ) = nil 'switches the trail on or off'"},
    {"TrailSetDuration", TrailSetDuration,
     "( ren, markerName, trailAsset, trailNumber, duration ) = nil 'how long the trail lasts (-1: every trail)'"},
    {"StartCameraShake", StartCameraShake, "( fx, shake-asset, returns a handle )"},
    {"StopCameraShake", StopCameraShake, "( handle )"},
    {"TriggerCameraShake", TriggerCameraShake, "( fx, shake-asset )"},
    {"TriggerVfxLight", TriggerVfxLight,
     "( ren or vec, lifetime, fadeInTime, intensity, intensityStart, vColour, innerRadius, outerRadius ) = nil "
     "'a short-lived effect light'"},
    {"TriggerVfxLightFromFx", TriggerVfxLightFromFx,
     "( lifetime, fadeInTime, intensity, intensityStart, vColour, innerRadius, outerRadius ) = nil "
     "'a short-lived effect light at the effect running the command'"},
    {"TriggerDisintegrateVFX", TriggerDisintegrateVFX, "( ren, effectName ) = nil 'the effect over the character's body'"},
    {"SetScale", SetScale, "( ren, vScale ) = nil 'scales the Ren's main effect'"},
    {"t", FireAt, "( effectName, [x, y, z] ) = ( bool ) 'fires the effect at the point'"},
    {"k", EndAllEffects<true>, "( effectName ) = ( bool ) 'ends the running effects at once'"},
    {"s", EndAllEffects<false>, "( effectName ) = ( bool ) 'stops the running effects'"},
    {"Cover", Cover, "( vColour, [texture] ) = nil 'covers the screen'"},
    {"UnCover", UnCover, "( ) = nil 'takes the cover away'"},
    {"FadeIn", ScreenTransition<&ScreenEffectMgr::FadeIn>, "( time, vColour, [texture] ) = nil 'fades in from the colour'"},
    {"FadeOut", ScreenTransition<&ScreenEffectMgr::FadeOut>, "( time, vColour, [texture] ) = nil 'fades out to the colour'"},
    {"IrisIn", ScreenTransition<&ScreenEffectMgr::IrisIn>, "( time, vColour, [texture] ) = nil 'closes an iris'"},
    {"IrisOut", ScreenTransition<&ScreenEffectMgr::IrisOut>, "( time, vColour, [texture] ) = nil 'opens an iris'"},
    {"UnwipeLeft", ScreenTransition<&ScreenEffectMgr::UnwipeLeft>, "( time, vColour, [texture] ) = nil 'unwipes to the left'"},
    {"UnwipeRight", ScreenTransition<&ScreenEffectMgr::UnwipeRight>, "( time, vColour, [texture] ) = nil 'unwipes to the right'"},
    {"WipeLeft", ScreenTransition<&ScreenEffectMgr::WipeLeft>, "( time, vColour, [texture] ) = nil 'wipes to the left'"},
    {"WipeRight", ScreenTransition<&ScreenEffectMgr::WipeRight>, "( time, vColour, [texture] ) = nil 'wipes to the right'"},
    {"Gust", Gust, "( [strength], [velocity], [tilt], [duration] ) = nil 'a gust of wind'"},
};
// clang-format on

} // namespace
} // namespace VfxScript

// The handlers stand in an unnamed namespace and leave it through this table, so a new function is
// seen by scripts only once it has an entry. The table is a constant that lasts for the whole
// program, so the span stays valid.
std::span<const MorvekLua::FunctionRecord> VfxScriptFunctions()
{
    return VfxScript::kVfxFunctions;
}

} // namespace Morvek
