// "attachment", "breakable" and "social": entities hung on the named points
// and bones of others, breakables broken, restored and switched, and the
// factions, their relations and multipliers, an entity's faction, flags and
// target priority, and the members of a relation near a point.
#include "engine/scriptmodules/EngineScriptTables.h"
#include "engine/scriptmodules/PhysicsScriptSupport.h"

#include "animation/gamelayer/AttacheeManager.h"
#include "animation/gamelayer/AttachmentManager.h"
#include "game/components/BreakableComp.h"
#include "game/components/BreakableManager.h"
#include "game/components/SocialManager.h"
#include "simulation/destruction/DMMAffectorManager.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <cstring>
#include <vector>

namespace Morvek {
namespace AttachmentScript {
namespace {

using MorvekLua::ToRenID;
using PhysicsScript::CheckVec;
using VintraMath::Vec4;

// A name argument read leniently: the CRC of its text, 0 for no text.
uint32_t NameArg(lua_State* L, int index) { return lua_isstring(L, index) ? NameCrc(lua_tostring(L, index)) : 0u; }
uint32_t CheckNameArg(lua_State* L, int index) { return NameCrc(luaL_checklstring(L, index, nullptr)); }

int PushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}

// The table of handles at keys 1, 2, ...; a handle 0 leaves its key empty.
int PushRenList(lua_State* L, const RenID* rens, int count)
{
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i)
        if (rens[i] != 0) {
            MorvekLua::lua_pushrenid(L, rens[i]);
            lua_rawseti(L, -2, i + 1);
        }
    return 1;
}

// attachment

AttachmentComp* FindAttachment(RenID ren)
{
    return gpAttachmentManager && RenIsValid(ren) ? gpAttachmentManager->FindComp(ren) : nullptr;
}

AttachmentComp* MakeAttachment(RenID ren)
{
    return gpAttachmentManager && RenIsValid(ren) ? gpAttachmentManager->GetOrCreateComp(ren) : nullptr;
}

int Find(lua_State* L)
{
    AttachmentComp* comp = FindAttachment(ToRenID(L, 1));
    const uint32_t child = CheckNameArg(L, 2);
    MorvekLua::lua_pushrenid(L, comp ? comp->FindAttachedRenByName(child) : 0);
    return 1;
}

int AddPoint(lua_State* L)
{
    AttachmentComp* comp = MakeAttachment(ToRenID(L, 1));
    if (!comp)
        return PushBool(L, false);
    const uint32_t point = NameArg(L, 2);
    const uint32_t bone = NameArg(L, 3);
    const Vec4 offset = CheckVec(L, 4);
    const float position[3] = {offset.x, offset.y, offset.z};
    const float degrees[3] = {PhysicsScript::Number(L, 5), PhysicsScript::Number(L, 6), PhysicsScript::Number(L, 7)};
    return PushBool(L, comp->AddAttachPoint(point, bone, position, degrees, false) != nullptr);
}

int AttachToPoint(lua_State* L)
{
    AttachmentComp* comp = MakeAttachment(ToRenID(L, 1));
    if (!comp)
        return PushBool(L, false);
    comp->AttachToPointByName(NameArg(L, 2), ToRenID(L, 3));
    return PushBool(L, true);
}

int Attach(lua_State* L)
{
    const RenID parent = ToRenID(L, 1), child = ToRenID(L, 3);
    AttachmentComp* comp = RenIsValid(child) ? MakeAttachment(parent) : nullptr;
    if (!comp)
        return PushBool(L, false);
    return PushBool(L, comp->AttachRenToNamedPoint(CheckNameArg(L, 2), child));
}

int Detach(lua_State* L)
{
    AttachmentComp* comp = FindAttachment(ToRenID(L, 1));
    if (!comp)
        return PushBool(L, false);
    comp->DetachRen(ToRenID(L, 2));
    return PushBool(L, true);
}

int GetAttachee(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const AttacheeComp* comp = gpAttacheeManager && RenIsValid(ren) ? gpAttacheeManager->FindComp(ren) : nullptr;
    MorvekLua::lua_pushrenid(L, comp && comp->HasParent() ? comp->parent : 0);
    return 1;
}

int GetAttachmentRens(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const AttachmentComp* comp = FindAttachment(ren);
    std::vector<RenID> held(comp ? comp->points.size() : 0);
    const int count = comp ? gpAttachmentManager->AttachedRens(ren, held.data(), int(held.size())) : 0;
    return PushRenList(L, held.data(), count);
}

int IsDMMAffector(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    return PushBool(L, gpDMMAffectorManager && RenIsValid(ren) && gpDMMAffectorManager->GetDMMAffectorComp(ren));
}

int AttachInPlace(lua_State* L)
{
    const RenID child = ToRenID(L, 2);
    if (AttachmentComp* comp = MakeAttachment(ToRenID(L, 1)); comp && RenIsValid(child))
        comp->AttachRen(child);
    return PushBool(L, false);
}

const MorvekLua::FunctionRecord kAttachmentFunctions[] = {
    {"Find", Find, "( ren, childName ) = ( ren ) 'The attached Ren of that name, nil for none'"},
    {"AddPoint", AddPoint,
     "( ren, pointName, boneName, vOffset, yaw, pitch, roll ) = ( bool ) 'Adds an attach point on a bone (angles in "
     "degrees)'"},
    {"AttachToPoint", AttachToPoint, "( parent, pointName, child ) = ( bool ) 'Attaches the child at a named point'"},
    {"Attach", Attach, "( parent, locatorName, child ) = ( bool ) 'Attaches the child at a locator, bone or attached Ren'"},
    {"Detach", Detach, "( parent, child ) = ( bool ) 'Detaches the child'"},
    {"GetAttachee", GetAttachee, "( ren ) = ( ren ) 'The parent the Ren hangs on, nil for none'"},
    {"GetAttachmentRens", GetAttachmentRens, "( ren ) = ( table ) 'The Rens attached to the Ren, in point order'"},
    {"IsDMMAffector", IsDMMAffector, "( ren ) = ( bool ) 'The Ren has a destruction affector'"},
    {"AttachInPlace", AttachInPlace,
     "( parent, child ) = ( bool ) 'Attaches the child where it stands; always false'"},
};

// breakable

BreakableComp* FindBreakable(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    return gpBreakableManager && ren != 0 ? gpBreakableManager->GetBreakableComp(ren) : nullptr;
}

int Break(lua_State* L)
{
    if (BreakableComp* comp = FindBreakable(L)) {
        comp->Break();
        comp->DoBreak();
    }
    return 0;
}

int Enable(lua_State* L)
{
    if (BreakableComp* comp = FindBreakable(L))
        comp->SetEnabled(true);
    return 0;
}

int Disable(lua_State* L)
{
    if (BreakableComp* comp = FindBreakable(L))
        comp->SetEnabled(false);
    return 0;
}

int Reset(lua_State* L)
{
    if (BreakableComp* comp = FindBreakable(L))
        comp->Reset();
    return 0;
}

int GetPieces(lua_State* L)
{
    const BreakableComp* comp = FindBreakable(L);
    if (!comp)
        return PushRenList(L, nullptr, 0);
    return PushRenList(L, comp->pieces.data(), comp->GetPieceCount());
}

int IsBroken(lua_State* L)
{
    const BreakableComp* comp = FindBreakable(L);
    return PushBool(L, comp && comp->IsBroken());
}

int IsBreakable(lua_State* L) { return PushBool(L, FindBreakable(L) != nullptr); }

const MorvekLua::FunctionRecord kBreakableFunctions[] = {
    {"Break", Break, "( ren ) = nil 'Breaks the breakable into its pieces'"},
    {"Enable", Enable, "( ren ) = nil 'Lets hits break the breakable'"},
    {"Disable", Disable, "( ren ) = nil 'Hits no longer break the breakable'"},
    {"Reset", Reset, "( ren ) = nil 'Restores the breakable whole; it stays disabled until Enable'"},
    {"GetPieces", GetPieces, "( ren ) = ( table ) 'The pieces of the last break'"},
    {"IsBroken", IsBroken, "( ren ) = ( bool ) 'The breakable is broken'"},
    {"IsBreakable", IsBreakable, "( ren ) = ( bool ) 'The Ren has a breakable'"},
};

// social

SocialComp* FindSocial(lua_State* L, int index = 1)
{
    const RenID ren = ToRenID(L, index);
    return gpSocialManager && RenIsValid(ren) ? gpSocialManager->GetSocialComp(ren) : nullptr;
}

// "Allies" 1, "Neutral" 2, "Enemies" 4; 0 for any other name.
int RelationOfName(const char* name)
{
    if (std::strcmp(name, "Allies") == 0)
        return kRelationAllies;
    if (std::strcmp(name, "Neutral") == 0)
        return kRelationNeutral;
    if (std::strcmp(name, "Enemies") == 0)
        return kRelationEnemies;
    return 0;
}

int Create(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (gpSocialManager && RenIsValid(ren))
        gpSocialManager->CreateSocialComp(ren, eTargetPriorityNone, 0, nullptr);
    return 0;
}

int Destroy(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    if (gpSocialManager && RenIsValid(ren))
        gpSocialManager->DestroySocialComp(ren);
    return 0;
}

int GetFactionIndex(lua_State* L)
{
    const uint32_t faction = CheckNameArg(L, 1);
    lua_pushinteger(L, gpSocialManager ? gpSocialManager->GetFactionIndex(faction) : -1);
    return 1;
}

int SetFactionState(lua_State* L)
{
    const uint32_t a = CheckNameArg(L, 1), b = CheckNameArg(L, 2);
    const int state = RelationOfName(luaL_checklstring(L, 3, nullptr));
    if (state == 0)
        return PushBool(L, false);
    if (gpSocialManager)
        gpSocialManager->SetFactionState(a, b, state);
    return PushBool(L, true);
}

int SetRenFaction(lua_State* L)
{
    SocialComp* comp = FindSocial(L);
    const uint32_t faction = CheckNameArg(L, 2);
    if (comp)
        comp->SetFaction(faction);
    return 0;
}

int GetRenFactionId(lua_State* L)
{
    const SocialComp* comp = FindSocial(L);
    if (!comp)
        return PhysicsScript::PushNil(L);
    lua_pushinteger(L, comp->faction);
    return 1;
}

// The faction tables have 16 rows: an index outside them is refused.
int SetRenFactionId(lua_State* L)
{
    SocialComp* comp = FindSocial(L);
    const int32_t faction = MorvekLua::CheckLuaInt32(L, 2);
    if (comp && faction >= 0 && faction < kMaxFactions)
        comp->faction = faction;
    return 0;
}

int SetFactionDamageMultiplier(lua_State* L)
{
    const uint32_t attacker = CheckNameArg(L, 1), defender = CheckNameArg(L, 2);
    if (gpSocialManager)
        gpSocialManager->SetFactionDamageMultiplier(attacker, defender, PhysicsScript::Number(L, 3));
    return PushBool(L, true);
}

int SetFactionInaccuracyMultiplier(lua_State* L)
{
    const uint32_t attacker = CheckNameArg(L, 1), defender = CheckNameArg(L, 2);
    if (gpSocialManager)
        gpSocialManager->SetFactionInaccuracyMultiplier(attacker, defender, PhysicsScript::Number(L, 3));
    return PushBool(L, true);
}

int SetTargetPriority(lua_State* L)
{
    SocialComp* comp = FindSocial(L);
    const int32_t priority = MorvekLua::CheckLuaInt32(L, 2);
    luaL_argcheck(L, priority >= 0 && priority < int32_t(eTargetPriorityCount), 2, "target priority out of range");
    if (comp) {
        comp->SetTargetPriority(uint32_t(priority));
        comp->ApplyTargetPriorityWeights(uint32_t(priority));
    }
    return 0;
}

int GetAllInRadius(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const int relation = RelationOfName(luaL_checklstring(L, 2, nullptr));
    if (relation == 0)
        return 0;
    const float radius = float(luaL_checknumber(L, 3));
    const int32_t maximum = MorvekLua::CheckLuaInt32(L, 4);
    Vec4 centre;
    if (!PhysicsScript::OptionalVec(L, 5, centre)) {
        const Vec4* at = RenGetPosition(ren);
        if (!at)
            return PushRenList(L, nullptr, 0);
        centre = *at;
    }
    if (!gpSocialManager)
        return PushRenList(L, nullptr, 0);
    CompsInRadius<SocialComp> found;
    const int count = gpSocialManager->GetSocialCompsInRadiusByRelation(centre, ren, radius, relation, found, maximum);
    std::vector<RenID> rens;
    for (int i = 0; i < count; ++i)
        rens.push_back(found.comps[i]->renID);
    return PushRenList(L, rens.data(), int(rens.size()));
}

int SetAllAsEnemies(lua_State*)
{
    if (gpSocialManager)
        gpSocialManager->SetAllAsEnemies();
    return 0;
}

int SetSocialFlags(lua_State* L)
{
    SocialComp* comp = FindSocial(L);
    const uint32_t flags = lua_isnumber(L, 2) ? MorvekLua::CheckLuaUint32(L, 2) : 0;
    if (comp)
        comp->socialFlags = flags;
    return 0;
}

const MorvekLua::FunctionRecord kSocialFunctions[] = {
    {"Create", Create, "( ren ) = nil 'Gives the Ren a social component'"},
    {"Destroy", Destroy, "( ren ) = nil 'Removes the Ren's social component'"},
    {"AddFaction", GetFactionIndex, "( factionName ) = ( int ) 'The faction's index, adding it when new; -1 when full'"},
    {"GetFactionID", GetFactionIndex, "( factionName ) = ( int ) 'The faction's index, adding it when new; -1 when full'"},
    {"SetFactionState", SetFactionState,
     "( faction1, faction2, state ) = ( bool ) 'Sets \"Allies\", \"Neutral\" or \"Enemies\" between two factions'"},
    {"SetRenFaction", SetRenFaction, "( ren, factionName ) = nil 'Puts the Ren in the faction'"},
    {"GetRenFactionId", GetRenFactionId, "( ren ) = ( int ) 'The Ren's faction index, nil without a component'"},
    {"SetRenFactionId", SetRenFactionId, "( ren, factionIndex ) = nil 'Puts the Ren in the faction of that index'"},
    {"SetFactionDamageMultiplier", SetFactionDamageMultiplier,
     "( attacker, defender, factor ) = ( bool ) 'Scales the damage one faction does to another'"},
    {"SetFactionInaccuracyMultiplier", SetFactionInaccuracyMultiplier,
     "( attacker, defender, factor ) = ( bool ) 'Scales how badly one faction aims at another'"},
    {"SetTargetPriority", SetTargetPriority, "( ren, priority ) = nil 'Ranks the Ren for targeting'"},
    {"GetAllInRadius", GetAllInRadius,
     "( ren, relation, radius, max, [vCentre] ) = ( table ) 'The Rens of that relation to the Ren within the radius'"},
    {"SetAllAsEnemies", SetAllAsEnemies, "( ) = nil 'Every faction an enemy of every other'"},
    {"SetSocialFlags", SetSocialFlags, "( ren, flags ) = nil 'Sets the Ren's social flags'"},
};

} // namespace
} // namespace AttachmentScript

std::span<const MorvekLua::FunctionRecord> AttachmentScriptFunctions() { return AttachmentScript::kAttachmentFunctions; }
std::span<const MorvekLua::FunctionRecord> BreakableScriptFunctions() { return AttachmentScript::kBreakableFunctions; }
std::span<const MorvekLua::FunctionRecord> SocialScriptFunctions() { return AttachmentScript::kSocialFunctions; }

} // namespace Morvek
