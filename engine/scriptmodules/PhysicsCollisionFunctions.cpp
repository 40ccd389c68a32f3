// "physics": what a Ren's bodies collide with, the Rens they pass through,
// the script's collision listener; and the world's questions: ray casts,
// sphere sweeps and the Rens with physics around a point, in a volume or
// anywhere.
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "physics/CollisionSystem.h"
#include "physics/MorvekPhysicsCastInput.h"
#include "physics/MorvekPhysicsCharacter_Havok.h"
#include "physics/PhysicsManager.h"
#include "physics/RenCollisionListener.h"

#include "JovTech/System/MorvekRenderer/Visibility/VolumeManager.h"
#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cstdint>
#include <memory>

namespace Morvek {
namespace PhysicsScript {
namespace {

// The word DisableCollisionExpectStaticObject writes to the bodies, so that this one flag is all
// that is left of what they collided with.
constexpr uint32_t kStaticFlag = 1;
// The default that OptionalMask returns when a script gives a cast no usable collision mask.
constexpr uint32_t kAllPhysicalFlags = 4543;
constexpr uint8_t kIgnoreBodiesAndCharacter = 3;

// Flags in a strict position: a number that fits 32 bits, else the bad-argument error.
uint32_t CheckFlags(lua_State* L, int index) { return uint32_t(MorvekLua::CheckLuaInt32(L, index)); }

// The flags are read before comp is tested, so a bad flags argument raises an error even for a Ren
// without physics. With good flags such a Ren gives false.
int IsCollisionEnabled(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const uint32_t flags = CheckFlags(L, 2);
    lua_pushboolean(L, comp && comp->IsCollisionEnabled(flags));
    return 1;
}

// Both arguments are read before the null test, so they are checked even when there is no
// component to change. The function returns no value, so a script can't tell from it whether
// anything was changed.
int EnableCollision(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const bool enable = Boolean(L, 2);
    const uint32_t flags = CheckFlags(L, 3);
    if (comp)
        comp->ModifyCollisionFlags(enable, flags);
    return 0;
}

// A Ren without physics gives 0, the same answer as bodies whose combined word is empty, so 0 does
// not prove that the component exists.
int GetCollisionFlags(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    lua_pushnumber(L, comp ? comp->GetCombinedCollisionFlags() : 0);
    return 1;
}

// Sets every collision (or type) word from the combined one and the argument.
template <uint32_t (PhysicsComp::*Get)() const, void (PhysicsComp::*Set)(uint32_t),
          uint32_t (*Combine)(uint32_t combined, uint32_t flags)>
int ChangeFlags(lua_State* L)
{
    // Combine works on one combined word, and the outcome goes to Set as one word, so differences
    // between the bodies' own words are not carried over. With Add, a combined 5 and flags 2 give
    // 7; with Remove, 7 and 2 give 5. The pushed boolean tells only that the Ren has a component.
    PhysicsComp* comp = PhysicsRen(L);
    const uint32_t flags = CheckFlags(L, 2);
    if (comp)
        (comp->*Set)(Combine((comp->*Get)(), flags));
    lua_pushboolean(L, comp != nullptr);
    return 1;
}

int GetCollisionType(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    lua_pushnumber(L, comp ? comp->GetCombinedTypeFlags() : 0);
    return 1;
}

// The combined word is ignored here. The parameter stays because ChangeFlags takes its Combine
// argument with this exact signature.
uint32_t Replace(uint32_t, uint32_t flags) { return flags; }
uint32_t Add(uint32_t combined, uint32_t flags) { return combined | flags; }
uint32_t Remove(uint32_t combined, uint32_t flags) { return combined & ~flags; }

using C = PhysicsComp;

// An ID of 0 stands for no Ren and is refused before AddIgnoredRen is called. The entry is added
// through the first Ren's component only; the second needs no component for the call to go ahead.
int DisableCollisionWith(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const RenID other = MorvekLua::ToRenID(L, 2);
    lua_pushboolean(L, comp && other != 0 && comp->AddIgnoredRen(other, kIgnoreBodiesAndCharacter));
    return 1;
}

// The third argument is read only once there is a component and a nonzero ID, because the && chain
// stops at the first failure. The result is then whatever RemoveIgnoredRen reports.
int EnableCollisionWith(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const RenID other = MorvekLua::ToRenID(L, 2);
    lua_pushboolean(L, comp && other != 0 && comp->RemoveIgnoredRen(other, StrictBoolean(L, 3)));
    return 1;
}

int DisableCollisionExpectStaticObject(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    if (comp == nullptr)
        return PushNil(L);
    // This must be read before the next call replaces the words, or the script would get the new
    // flags back instead of the old ones. It is one combined word, so handing it to
    // SetCollisionFlags later gives the bodies one common word, not the separate ones they may
    // have had.
    const uint32_t before = comp->GetCombinedCollisionFlags();
    comp->SetAllCollisionFlags(kStaticFlag);
    lua_pushnumber(L, before);
    return 1;
}

// Unlike SetCollisionFlags, this converts the argument with ToLuaInt32 rather than CheckLuaInt32,
// reads it only when there is a component, and returns nothing to the script.
int SetCollisionFlag(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    if (comp)
        comp->SetAllCollisionFlags(uint32_t(MorvekLua::ToLuaInt32(L, 2)));
    return 0;
}

int AddCollisionListener(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    // Without physics the call ends here with false, before the other arguments are looked at and
    // before anything is allocated.
    if (comp == nullptr) {
        lua_pushboolean(L, false);
        return 1;
    }
    // The arguments are read before the listener is allocated. A Lua error leaves the function at
    // once, so one raised while reading after the allocation would leave the listener without an
    // owner.
    const RenID interest = MorvekLua::ToRenID(L, 3);
    const float threshold = OptionalNumber(L, 2, 0.0f);
    const bool staticAndKeyframed = StrictBoolean(L, 5);
    auto* listener = new RenScriptCollisionListener;
    // The component gets the raw pointer and nothing here deletes it. The fields below are filled
    // through the same pointer after the hand-over, which works only while the component keeps
    // this very object.
    comp->SetScriptCollisionListener(listener);
    listener->minimumSpeed = threshold;
    listener->onlyWith = interest;
    // Argument 5 matters only for a listener that has a character listener; without one the value
    // is dropped and the call still returns true.
    if (auto* proxy = listener->GetCharacterListener())
        proxy->receiveStaticAndKeyframedEvents = staticAndKeyframed;
    lua_pushboolean(L, true);
    return 1;
}

// The result tells whether a script listener was there, so a second call in a row gives false.
// Only the script's listener is cleared here, while RemoveAllCollisionListeners asks the component
// to drop every one.
int RemoveCollisionListener(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    const bool had = comp && comp->GetScriptCollisionListener();
    if (had)
        comp->SetScriptCollisionListener(nullptr);
    lua_pushboolean(L, had);
    return 1;
}

int RemoveAllCollisionListeners(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    if (comp)
        comp->RemoveAllCollisionListeners();
    lua_pushboolean(L, comp != nullptr);
    return 1;
}

// The script listener of a Ren with a recorded contact, else null.
RenScriptCollisionListener* Contact(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    RenScriptCollisionListener* listener = comp ? comp->GetScriptCollisionListener() : nullptr;
    return listener && listener->collided ? listener : nullptr;
}

int Collided(lua_State* L)
{
    lua_pushboolean(L, Contact(L) != nullptr);
    return 1;
}

// False stands for no contact, so a script should test the result before using it as a Ren.
// GetColliderEntity, GetCollisionVelocity and GetCollisionBodyPart follow the same pattern.
int GetCollider(lua_State* L)
{
    if (RenScriptCollisionListener* contact = Contact(L))
        MorvekLua::lua_pushrenid(L, contact->collider);
    else
        lua_pushboolean(L, false);
    return 1;
}

int GetColliderEntity(lua_State* L)
{
    if (RenScriptCollisionListener* contact = Contact(L))
        PushHandle(L, contact->colliderEntity);
    else
        lua_pushboolean(L, false);
    return 1;
}

int GetCollisionVelocity(lua_State* L)
{
    if (RenScriptCollisionListener* contact = Contact(L))
        lua_pushnumber(L, contact->speed);
    else
        lua_pushboolean(L, false);
    return 1;
}

// Without a contact this gives the zero vector rather than false, so the result always has vector
// type. A script that must tell this from a contact at the origin has to ask Collided first.
int GetCollisionPoint(lua_State* L)
{
    RenScriptCollisionListener* contact = Contact(L);
    if (contact)
        PushVec3(L, contact->point[0], contact->point[1], contact->point[2]);
    else
        PushVec3(L, 0, 0, 0);
    return 1;
}

int GetCollisionBodyPart(lua_State* L)
{
    // The key is an integer carried in a pointer-sized handle. No memory stands behind it, so it
    // must never be dereferenced; GetBodyPartName turns it back into a number.
    if (RenScriptCollisionListener* contact = Contact(L))
        PushHandle(L, reinterpret_cast<void*>(uintptr_t(contact->bodyKey)));
    else
        lua_pushboolean(L, false);
    return 1;
}

// The listener stays attached and can record again, unlike after RemoveCollisionListener. The
// result is true whenever a listener exists, even if it held no contact.
int ResetCollisionListener(lua_State* L)
{
    PhysicsComp* comp = PhysicsRen(L);
    RenScriptCollisionListener* listener = comp ? comp->GetScriptCollisionListener() : nullptr;
    if (listener)
        listener->Reset();
    lua_pushboolean(L, listener != nullptr);
    return 1;
}

int GetBodyPartName(lua_State* L)
{
    // lua_touserdata gives null for anything that is not userdata, so such an argument is looked
    // up as key 0. Should CrcToName return null, lua_pushstring pushes nil.
    lua_pushstring(L, CrcToName(uint32_t(reinterpret_cast<uintptr_t>(lua_touserdata(L, 1)))));
    return 1;
}

// Casts.

// The ignore argument: one Ren, or a table of Ren handles (the first 128;
// a table with a "renID" field is one Ren).
void ReadIgnored(lua_State* L, int index, MorvekPhysics::CastInput& input)
{
    input.ignoredRenCount = 0;
    // The single-Ren reading comes first because a table with a "renID" field is a table too and
    // would otherwise be walked as a list.
    if (const RenID one = MorvekLua::ToRenID(L, index); one != 0) {
        input.ignoredRens[input.ignoredRenCount++] = one;
        return;
    }
    if (!lua_istable(L, index))
        return;
    const int n = int(lua_objlen(L, index));
    // The count limits the loop as well as n, so a longer table can't write past the fixed array;
    // the entries beyond kMaxIgnored are left out without an error.
    for (int i = 1; i <= n && input.ignoredRenCount < MorvekPhysics::CastInput::kMaxIgnored; ++i) {
        lua_rawgeti(L, index, i);
        // An entry that is not light userdata is stored as 0 and still uses up a slot, so it
        // counts towards the limit.
        input.ignoredRens[input.ignoredRenCount++] =
            lua_islightuserdata(L, -1) ? RenID(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1))) : 0;
        // Each pass removes the entry it pushed, so the Lua stack does not grow with the length of
        // the table.
        lua_pop(L, 1);
    }
}

// An optional mask: a whole 32-bit number; anything else, NaN and numbers
// past 32 bits included, counts as no mask given.
uint32_t OptionalMask(lua_State* L, int index)
{
    if (!lua_isnumber(L, index))
        return kAllPhysicalFlags;
    const lua_Number n = lua_tonumber(L, index);
    // The test is written as a negated "inside the range" because every comparison with NaN is
    // false, so NaN ends up in the default branch as well.
    if (!(n >= lua_Number(INT32_MIN) && n <= lua_Number(UINT32_MAX)))
        return kAllPhysicalFlags;
    // Going through int64_t keeps negative numbers well defined: -1 becomes 0xFFFFFFFF, the same
    // mask as 4294967295. Casting a negative floating-point number straight to uint32_t would be
    // undefined behaviour.
    return uint32_t(int64_t(n));
}

// The field names of a cast result, made into Lua strings once per state and
// kept in the registry: a cast then stores its fields without hashing and
// looking up each name again.
enum CastResultKey {
    kKeySuccess = 1,
    kKeyPos,
    kKeyNorm,
    kKeyDist,
    kKeyRenId,
    kKeyContactPoint,
    kCastResultKeys = kKeyContactPoint,
};
// The char's value is not used. Its address is unique in the process, so it can't clash with
// another registry key, and since each Lua state has its own registry the names are made
// separately for each.
char gCastResultKeysSlot = 0;   // its address keys the names in the registry

// Pushes the table of the names, making it the first time a state asks.
void PushCastResultKeys(lua_State* L)
{
    lua_pushlightuserdata(L, &gCastResultKeysSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // Both ways out leave exactly one new value on the stack, the key table, which is what
    // PushCastResult counts on when it takes the top index.
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    static const char* const kNames[kCastResultKeys] = {"success", "pos", "norm", "dist", "ren_id", "contactPoint"};
    lua_createtable(L, kCastResultKeys, 0);
    for (int i = 0; i < kCastResultKeys; ++i) {
        lua_pushstring(L, kNames[i]);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushlightuserdata(L, &gCastResultKeysSlot);
    // lua_rawset pops both the key and the value, so a copy is stored and the original stays on
    // the stack for the caller.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The cast's result: { success, pos, norm, dist, [ren_id], [contactPoint] },
// pushed on top. The table is fresh and has no metatable, so raw stores do
// what lua_setfield would; the names come from the state's key table and
// the vectors' metatable is looked up once.
void PushCastResult(lua_State* L, bool hit, const CollisionSystem::CollisionResult& result, bool contact)
{
    PushCastResultKeys(L);
    // Absolute indices are kept for the key table and the result, because each push below would
    // shift an index counted from the top.
    const int keys = lua_gettop(L);
    // This leaves the vectors' metatable on the stack, between the key table and the result; it
    // has to stay there until the last vector is pushed.
    const MorvekLua::VectorRun vectors(L);
    // Sized for the fields it gets.
    lua_createtable(L, 0, 4 + (result.ren ? 1 : 0) + (contact ? 1 : 0));
    const int table = lua_gettop(L);
    lua_rawgeti(L, keys, kKeySuccess);
    lua_pushboolean(L, hit);
    lua_rawset(L, table);
    lua_rawgeti(L, keys, kKeyPos);
    vectors.Push(result.position.x, result.position.y, result.position.z, 0.0f);
    lua_rawset(L, table);
    lua_rawgeti(L, keys, kKeyNorm);
    vectors.Push(result.normal.x, result.normal.y, result.normal.z, 0.0f);
    lua_rawset(L, table);
    lua_rawgeti(L, keys, kKeyDist);
    lua_pushnumber(L, result.distance);
    lua_rawset(L, table);
    // A missing ren_id is how a script sees that the hit, if there was one, belongs to no Ren.
    // With a Ren and a contact point the table has six fields, matching the size it was created
    // with.
    if (result.ren) {
        lua_rawgeti(L, keys, kKeyRenId);
        MorvekLua::lua_pushrenid(L, result.ren->id);
        lua_rawset(L, table);
    }
    if (contact) {
        lua_rawgeti(L, keys, kKeyContactPoint);
        vectors.Push(result.contactPoint.x, result.contactPoint.y, result.contactPoint.z, 0.0f);
        lua_rawset(L, table);
    }
    // The result takes the key table's slot, then lua_settop drops the metatable above it. The
    // stack is left exactly one value higher than on entry, as the callers' return of 1 needs.
    lua_replace(L, keys);
    lua_settop(L, keys);
}

// A cast's two ends, arguments 1 and 2, with one look-up of the vectors'
// metatable; raises as CheckVec.
void CheckCastEnds(lua_State* L, float from[4], float to[4])
{
    const MorvekLua::VectorRun vectors(L);
    const float* f = vectors.ToVector(1);
    const float* t = vectors.ToVector(2);
    // Only x, y and z come from the script. The fourth component is set to 1 whatever the script's
    // vector held, so both ends are points.
    from[0] = f[0], from[1] = f[1], from[2] = f[2], from[3] = 1.0f;
    to[0] = t[0], to[1] = t[1], to[2] = t[2], to[3] = 1.0f;
    // Removes the metatable that VectorRun pushed, so the arguments are again the only values on
    // the stack.
    lua_pop(L, 1);
}

// The cast record the casts fill, kept between calls (scripts run one at a
// time): everything a cast reads is set again, the lists by their counts.
MorvekPhysics::CastInput& ScratchInput()
{
    static auto input = std::make_unique<MorvekPhysics::CastInput>();
    MorvekPhysics::CastInput& in = *input;
    in.referenceBody = nullptr;
    in.sweptEntity = nullptr;
    in.character = nullptr;
    in.volume = nullptr;
    in.queryBuffer = nullptr;
    in.flags = 0;
    // The lists themselves are not wiped. A count of zero puts the entries of the last cast out of
    // reach, which is enough as long as readers keep to the counts.
    in.ignoredEntityCount = in.ignoredCharacterCount = in.ignoredRenCount = 0;
    return in;
}

int RayCast(lua_State* L)
{
    float f[4], t[4];
    CheckCastEnds(L, f, t);
    // The arguments that may raise an error for a wrong type are read before the shared record is
    // touched.
    const uint32_t typeMask = CheckFlags(L, 4);
    MorvekPhysics::CastInput& input = ScratchInput();
    input.range = 100.0f;
    ReadIgnored(L, 3, input);
    // The cast's collision word meets the bodies' types, its type word their collision flags.
    input.SetupInput(f, t, nullptr, OptionalMask(L, 5), typeMask, false, "Physics_RayCast");
    CollisionSystem::CollisionResult result;
    const bool hit = ScriptWorld() && CollisionSystem::RayCastClosest(input, result);
    // A miss passes a fresh CollisionResult, so nothing a failed cast may have written reaches the
    // script. The table is pushed in both cases, and scripts must look at its success field.
    PushCastResult(L, hit, hit ? result : CollisionSystem::CollisionResult(), false);
    return 1;
}

int SweptSphereCheck(lua_State* L)
{
    float f[4], t[4];
    CheckCastEnds(L, f, t);
    const float radius = Number(L, 3);
    const uint32_t typeMask = CheckFlags(L, 5);
    MorvekPhysics::CastInput& input = ScratchInput();
    input.range = 100.0f;
    ReadIgnored(L, 4, input);
    input.SetupInput(f, t, nullptr, OptionalMask(L, 6), typeMask, false, "Physics_SweptSphereCheck");
    // The argument has three states: true sets the flag, false clears it, and anything else leaves
    // what SetupInput chose. It has to come after SetupInput so that the script's choice is the
    // last one.
    if (lua_isboolean(L, 7)) {
        if (lua_toboolean(L, 7))
            input.flags |= MorvekPhysics::CastFlags::kStartHits;
        else
            input.flags &= ~MorvekPhysics::CastFlags::kStartHits;
    }
    CollisionSystem::CollisionResult result;
    // A zero, negative or NaN radius fails the comparison and counts as a miss without a cast. The
    // same goes for a missing world.
    const bool hit = ScriptWorld() && radius > 0.0f && CollisionSystem::SphereCastClosest(input, radius, result);
    PushCastResult(L, hit, hit ? result : CollisionSystem::CollisionResult(), true);
    return 1;
}

int GetAllInRadius(lua_State* L)
{
    const Vec4 centre = CheckVec(L, 1);
    const float radius = float(luaL_checknumber(L, 2));
    // The clamp keeps the request within what the buffer can hold: -5 becomes 0 and gives an empty
    // table, and a number above kCompsInRadiusMax is cut down to it.
    const int maximum = std::clamp(MorvekLua::CheckLuaInt32(L, 3), 0, kCompsInRadiusMax);
    // The table is pushed before any early return, so a script always gets a table it can loop
    // over, never nil.
    lua_newtable(L);
    if (gpPhysicsManager == nullptr || maximum <= 0)
        return 1;
    // Made at the first call that gets this far and used again by later ones. Its contents hold
    // only until the next query, so the IDs are copied into the Lua table straight away.
    static auto found = std::make_unique<CompsInRadius<PhysicsComp>>();
    const int count = gpPhysicsManager->GatherCompsInRadius(centre, radius, nullptr, *found, maximum, false);
    for (int i = 0; i < count; ++i) {
        MorvekLua::lua_pushrenid(L, found->comps[i]->renID);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int GetAllInVolume(lua_State* L)
{
    const RenID ren = MorvekLua::ToRenID(L, 1);
    lua_newtable(L);
    // RenIsValid is tested before the search. Without a manager, a valid Ren or a volume on it,
    // the script gets the empty table pushed above.
    VolumeComp* volume = gpVolumeManager && RenIsValid(ren) ? gpVolumeManager->Find(ren) : nullptr;
    if (volume == nullptr)
        return 1;
    int n = 0;
    for (PhysicsComp* comp = PhysicsComp::ListHead(); comp; comp = comp->next) {
        const VintraMath::Vec4* at = RenGetPosition(comp->renID);
        // A Ren without a position is skipped. The test uses the Ren's position alone, so a body
        // that reaches into the volume while its Ren's position lies outside does not count.
        if (at && VolumeComp::ContainsPoint(volume, *at, 0)) {
            MorvekLua::lua_pushrenid(L, comp->renID);
            lua_rawseti(L, -2, ++n);
        }
    }
    return 1;
}

// Walks the whole list of physics components without a filter, so the cost grows with their
// number. The order is that of the list.
int GetAllRens(lua_State* L)
{
    lua_newtable(L);
    int n = 0;
    for (PhysicsComp* comp = PhysicsComp::ListHead(); comp; comp = comp->next) {
        MorvekLua::lua_pushrenid(L, comp->renID);
        lua_rawseti(L, -2, ++n);
    }
    return 1;
}

} // namespace

void AddCollisionFunctions(std::vector<FunctionRecord>& out)
{
    // The set, add and remove entries share ChangeFlags and differ only in the getter, setter and
    // combining rule given to it. SetCollisionFlags and SetCollisionFlag are separate entries with
    // different argument checks, so one can't simply stand in for the other.
    const FunctionRecord records[] = {
        {"IsCollisionEnabled", IsCollisionEnabled, "( ren, flags ) = ( bool ) 'Some body collides with all the flags'"},
        {"EnableCollision", EnableCollision, "( ren, bEnable, flags ) = nil 'Adds or removes collision flags'"},
        {"GetCollisionFlags", GetCollisionFlags, "( ren ) = ( flags ) 'What the bodies collide with'"},
        {"SetCollisionFlags", ChangeFlags<&C::GetCombinedCollisionFlags, &C::SetAllCollisionFlags, &Replace>, "( ren, flags ) = ( bool ) 'Sets what the bodies collide with'"},
        {"AddCollisionFlags", ChangeFlags<&C::GetCombinedCollisionFlags, &C::SetAllCollisionFlags, &Add>, "( ren, flags ) = ( bool ) 'Adds to what the bodies collide with'"},
        {"RemoveCollisionFlags", ChangeFlags<&C::GetCombinedCollisionFlags, &C::SetAllCollisionFlags, &Remove>, "( ren, flags ) = ( bool ) 'Removes from what the bodies collide with'"},
        {"GetCollisionType", GetCollisionType, "( ren ) = ( flags ) 'What the bodies are'"},
        {"SetCollisionType", ChangeFlags<&C::GetCombinedTypeFlags, &C::SetBodyTypeFlags, &Replace>, "( ren, flags ) = ( bool ) 'Sets what the bodies are'"},
        {"AddCollisionType", ChangeFlags<&C::GetCombinedTypeFlags, &C::SetBodyTypeFlags, &Add>, "( ren, flags ) = ( bool ) 'Adds to what the bodies are'"},
        {"RemoveCollisionType", ChangeFlags<&C::GetCombinedTypeFlags, &C::SetBodyTypeFlags, &Remove>, "( ren, flags ) = ( bool ) 'Removes from what the bodies are'"},
        {"DisableCollisionWith", DisableCollisionWith, "( ren, other ) = ( bool ) 'The two Rens pass through each other'"},
        {"EnableCollisionWith", EnableCollisionWith, "( ren, other, [bForce] ) = ( bool ) 'The two Rens collide again'"},
        {"DisableCollisionExpectStaticObject", DisableCollisionExpectStaticObject, "( ren ) = ( flags ) 'Collides with static bodies only; the old flags'"},
        {"SetCollisionFlag", SetCollisionFlag, "( ren, flags ) = nil 'Sets what the bodies collide with'"},
        {"AddCollisionListener", AddCollisionListener, "( ren, [minSpeed], [renOfInterest], [bCharacters], [bStaticAndKeyframed] ) = ( bool ) 'Records the Ren's contacts'"},
        {"RemoveCollisionListener", RemoveCollisionListener, "( ren ) = ( bool ) 'Stops recording contacts'"},
        {"RemoveAllCollisionListeners", RemoveAllCollisionListeners, "( ren ) = ( bool ) 'Removes every contact listener'"},
        {"Collided", Collided, "( ren ) = ( bool ) 'A contact was recorded'"},
        {"GetCollider", GetCollider, "( ren ) = ( ren ) 'Who touched the Ren'"},
        {"GetColliderEntity", GetColliderEntity, "( ren ) = ( entity ) 'The body that touched the Ren'"},
        {"GetCollisionVelocity", GetCollisionVelocity, "( ren ) = ( speed ) 'How hard the contact was'"},
        {"GetCollisionPoint", GetCollisionPoint, "( ren ) = ( vec ) 'Where the contact was'"},
        {"GetCollisionBodyPart", GetCollisionBodyPart, "( ren ) = ( crc ) 'Which body part was touched'"},
        {"ResetCollisionListener", ResetCollisionListener, "( ren ) = ( bool ) 'Forgets the recorded contact'"},
        {"GetBodyPartName", GetBodyPartName, "( crc ) = ( string ) 'The name of a body part'"},
        {"RayCast", RayCast, "( vFrom, vTo, ignore, typeMask, [collisionMask] ) = ( { success, pos, norm, dist, ren_id } ) 'The closest hit along a line'"},
        {"SweptSphereCheck", SweptSphereCheck, "( vFrom, vTo, radius, ignore, typeMask, [collisionMask], [bStartHits] ) = ( { success, pos, norm, dist, ren_id, contactPoint } ) 'The closest hit of a moving sphere'"},
        {"GetAllInRadius", GetAllInRadius, "( vCentre, radius, maximum ) = ( { ren } ) 'The Rens with physics around a point'"},
        {"GetAllInVolume", GetAllInVolume, "( renVolume ) = ( { ren } ) 'The Rens with physics inside a volume'"},
        {"GetAllRens", GetAllRens, "( ) = ( { ren } ) 'Every Ren with physics'"},
    };
    // Appends copies, so records that other functions have already put in the list stay in front
    // and the local array may go away.
    out.insert(out.end(), std::begin(records), std::end(records));
}

} // namespace PhysicsScript
} // namespace Morvek
