// The game's functions in the script module "animation": move-set signals,
// move-set jumps, scripted and vehicle-driver animations of AIs and the
// development export of the animation manifest. The engine's registrar
// makes the table; these go into it.
#include "game/scriptmodules/GameScriptModules.h"
#include "game/scriptmodules/GameScriptSupport.h"

#include "game/ai/AIManager.h"
#include "game/ai/AIScript.h"
#include "game/components/ComponentLookups.h"
#include "game/components/EventComp.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/locomotion/LocomotionDef.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/locomotion/MoveSetManager.h"
#include "game/locomotion/MoveSetSignals.h"
#include "game/locomotion/MoveSetStateMachine.h"
#include "game/player/PlayerDravn.h"

#include "animation/gamelayer/AttachmentManager.h"
#include "animation/gamelayer/SplineManager.h"
#include "engine/entity/RenAttribs.h"
#include "engine/entity/RenFind.h"
#include "engine/base/DebugDraw.h"
#include "engine/base/EngineAccess.h"
#include "physics/PhysicsComp.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLWriter.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Morvek {
namespace AnimationFunctions {
namespace {

using namespace GameScript;
using MorvekLua::ToRenID;

constexpr int kDriverFlag = 559;
constexpr uint8_t kDriverIgnoreSlot = 3;
constexpr size_t kManifestNameSize = 80;   // each name has at most 79 characters
constexpr size_t kManifestMaxStates = 300;
constexpr size_t kManifestMaxPairs = 300;
const VintraMath::Vec4 kSkiffSplineColour(0.0f, 1.0f, 1.0f, 1.0f);

// A signal name (or a number read as its text) through the symbol map;
// anything the map does not know is bit 0.
int SignalBit(lua_State* L, int index, const char* map, int count)
{
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER)
        return 0;
    int32_t value = 0;
    const char* name = lua_tostring(L, index);
    if (!Def::SymbolMapValueOfName(Def::FindSymbolMap(map), name, &value) || value < 0 || value >= count)
        return 0;
    return value;
}

int InSignal(lua_State* L, int index) { return SignalBit(L, index, "MovesetInSignals", kMoveSetInSignalCount); }
int OutSignal(lua_State* L, int index) { return SignalBit(L, index, "MovesetOutSignals", kMoveSetOutSignalCount); }

// A chore or block argument: a name or an id; anything else is the caller's error.
uint32_t CheckChoreArg(lua_State* L, int index)
{
    uint32_t crc = 0;
    if (lua_type(L, index) == LUA_TNUMBER)
        return MorvekLua::CheckLuaUint32(L, index);
    if (lua_type(L, index) != LUA_TSTRING || !MorvekLua::ToNameCrc(L, index, &crc, nullptr))
        luaL_argerror(L, index, "string or int expected for chore name or id.");
    return crc;
}

uint32_t BlockArg(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER)
        return MorvekLua::CheckLuaUint32(L, index);
    uint32_t crc = 0;
    MorvekLua::ToNameCrc(L, index, &crc, nullptr);
    return crc;
}

int Echo(lua_State* L) { return lua_gettop(L) > 0 ? 1 : 0; }

// The player's aim test belongs to the player controller; it reads its
// arguments and changes nothing until the controller keeps a test aim.
// The aim is level along the heading (degrees, 0 along +z, 90 along +x),
// raised by the height offset.
int TestBlend(lua_State* L)
{
    PlayerDravn* player = GetPlayerDravn(ToRenID(L, 1));
    const float heading = GetOptionalNumberArg(L, 2, 0.0f) * (VintraMath::kPi / 180.0f);
    const float height = GetOptionalNumberArg(L, 3, 0.0f);
    if (player)
        player->TestBlend(VintraMath::Vec4(std::sin(heading), height, std::cos(heading), 0.0f));
    return 0;
}

int SetSignal(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const int bit = InSignal(L, 2);
    const lua_Integer state = MorvekLua::CheckLuaInteger(L, 3);
    EventComp* events = EventsOf(ren);
    if (events == nullptr)
        return 0;
    events->SetEvent(bit, state != 0, EventComp::kHeld);
    lua_pushboolean(L, true);
    return 1;
}

int SetInSignalOneFrame(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const int bit = InSignal(L, 2);
    if (EventComp* events = IsLiveRen(ren) ? EventsOf(ren) : nullptr)
        events->SetEvent(bit, true, EventComp::kOneFrame);
    return 0;
}

int SetOutSignal(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const int bit = OutSignal(L, 2);
    const lua_Integer state = MorvekLua::CheckLuaInteger(L, 3);
    if (EventComp* events = EventsOf(ren))
        if (MoveSetStateMachine* layer = events->Layer(MoveSetComp::kMainLayer))
            WriteSignal(layer->outSignals, bit, state != 0);
    lua_pushboolean(L, true);
    return 1;
}

// True when set; a clear signal gives the script no value at all.
int IsSignalSet(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const int bit = InSignal(L, 2);
    EventComp* events = EventsOf(ren);
    const MoveSetStateMachine* layer = events ? events->Layer(MoveSetComp::kMainLayer) : nullptr;
    if (layer == nullptr || !TestSignal(layer->inSignals, bit))
        return 0;
    lua_pushboolean(L, true);
    return 1;
}

int IsOutSignalSet(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const int bit = OutSignal(L, 2);
    EventComp* events = EventsOf(ren);
    const MoveSetStateMachine* layer = events ? events->Layer(MoveSetComp::kMainLayer) : nullptr;
    if (layer == nullptr || !TestSignal(layer->outSignals, bit))
        return 0;
    lua_pushboolean(L, true);
    return 1;
}

MoveSetComp* MoveSetOf(RenID ren)
{
    return gpMoveSetManager && ren != 0 ? gpMoveSetManager->GetMoveSetStateMachine(ren) : nullptr;
}

int VurorMovesetState(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    uint32_t state = 0;
    if (!MorvekLua::ToNameCrc(L, 2, &state, nullptr))
        return 0;
    if (MoveSetComp* moveSet = MoveSetOf(ren))
        moveSet->Layer(MoveSetComp::kMainLayer).JumpToMacroState(state);
    return 0;
}

int SetDrawStatusBar(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const lua_Integer on = MorvekLua::CheckLuaInteger(L, 2);
    if (GameQuorvaneComp* game = FindGameQuorvaneComp(ren))
        game->drawStatusBar = on > 0 ? 1 : 0;
    return Echo(L);
}

int StartAIAnimation(lua_State* L)
{
    const RenID ren = ToRenID(L, 1);
    const uint32_t chore = CheckChoreArg(L, 2);
    const uint32_t block = BlockArg(L, 3);
    const bool autoReset = lua_isboolean(L, 4) && lua_toboolean(L, 4);
    AIScriptHandler* ai = GetAIScriptHandler();
    if (ai && gpAIManager && gpAIManager->GetAIComp(ren))
        ai->StartScriptedAnimation(ren, chore, block, autoReset, "animation.StartAIAnimation");
    return Echo(L);
}

int StartAIDriverAnimation(lua_State* L)
{
    const RenID driver = ToRenID(L, 1);
    const uint32_t chore = CheckChoreArg(L, 2);
    const uint32_t block = BlockArg(L, 3);
    const RenID vehicle = ToRenID(L, 4);
    uint32_t mountPoint = 0;
    MorvekLua::ToNameCrc(L, 5, &mountPoint, nullptr);
    AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(driver) : nullptr;
    if (ai == nullptr)
        return 0;
    AIScriptHandler* handler = GetAIScriptHandler();
    if (handler)
        handler->StartScriptedAnimation(driver, chore, block, false, "animation.StartAIDriverAnimation");
    if (PhysicsComp* physics = PhysicsOf(driver))
        physics->AddIgnoredRen(vehicle, kDriverIgnoreSlot);
    ai->SetIsFlying(true);
    if (AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->GetOrCreateComp(vehicle) : nullptr)
        attachments->AttachRenToNamedPoint(mountPoint, driver);
    if (EventComp* events = EventsOf(driver))
        events->SetCountedFlag(kDriverFlag, true);
    if (handler)
        handler->SetDriverAnimation(driver, true);
    return 0;
}

int StopAIDriverAnimation(lua_State* L)
{
    const RenID driver = ToRenID(L, 1);
    const RenID vehicle = ToRenID(L, 2);
    AIComp* ai = gpAIManager ? gpAIManager->GetAIComp(driver) : nullptr;
    if (ai == nullptr)
        return 0;
    if (PhysicsComp* physics = PhysicsOf(driver))
        physics->RemoveIgnoredRen(vehicle, false);
    ai->SetIsFlying(false);
    if (AttachmentComp* attachments = gpAttachmentManager ? gpAttachmentManager->FindComp(vehicle) : nullptr)
        attachments->DetachRen(driver);
    if (EventComp* events = EventsOf(driver)) {
        events->mobilityFlags &= ~kEventAvoidExempt;
        events->SetCountedFlag(kDriverFlag, false);
    }
    if (AIScriptHandler* handler = GetAIScriptHandler())
        handler->SetDriverAnimation(driver, false);
    return 0;
}

// Draws the skiff's spline; the chore is checked as StartAIAnimation checks
// it, and the landing block and bone are not used.
int DebugSkiff(lua_State* L)
{
    const RenID spline = ToRenID(L, 2);
    (void)CheckChoreArg(L, 3);
    if (SplineComp* path = gpSplineManager && spline != 0 ? gpSplineManager->FindComp(spline) : nullptr)
        path->DebugDraw(MorvekDebugDrawLine, kSkiffSplineColour);
    return 0;
}

// --- the animation manifest -------------------------------------------------------

// Every chore and block pair a locomotion context names.
constexpr LocomotionContextAnimFields kManifestLocomotionPairs[] = {
    {&LocomotionContext::mDefaultIdleChore, &LocomotionContext::mDefaultIdleBlock},
    {&LocomotionContext::mIdleToLocChore, &LocomotionContext::mIdleToLocBlock},
    {&LocomotionContext::mSmoothLocomoteChore, &LocomotionContext::mSmoothLocomoteBlock},
    {&LocomotionContext::mSharpTurnChore, &LocomotionContext::mSharpTurnBlock},
    {&LocomotionContext::mLocomoteToIdleChore, &LocomotionContext::mLocomoteToIdleBlock},
    {&LocomotionContext::mStepTurnAbortChore, &LocomotionContext::mStepTurnAbortBlock},
    {&LocomotionContext::mTurnInPlaceChore, &LocomotionContext::mTurnInPlaceBlock},
    {&LocomotionContext::mDirectNormalNavChore, &LocomotionContext::mDirectNormalNavBlock},
    {&LocomotionContext::mDirectNormalNavIdleChore, &LocomotionContext::mDirectNormalNavIdleBlock},
    {&LocomotionContext::mDirectSharpTurn90Chore, &LocomotionContext::mDirectSharpTurn90Block},
    {&LocomotionContext::mDirectNormalNavIdleTurnChore, &LocomotionContext::mDirectNormalNavIdleTurnBlock},
    {&LocomotionContext::mDirectSharpTurn180Chore, &LocomotionContext::mDirectSharpTurn180Block},
    {&LocomotionContext::mDirectStrafeNormalNavChore, &LocomotionContext::mDirectStrafeNormalNavBlock},
    {&LocomotionContext::mDirectStrafeNormalNavToIdleChore, &LocomotionContext::mDirectStrafeNormalNavToIdleBlock},
    {&LocomotionContext::mDirectStrafeIdleChore, &LocomotionContext::mDirectStrafeIdleBlock},
    {&LocomotionContext::mDirectStrafeIdleToNormalNavChore, &LocomotionContext::mDirectStrafeIdleToNormalNavBlock},
    {&LocomotionContext::mDirectFlyingNavAscentChore, &LocomotionContext::mDirectFlyingNavAscentBlock},
    {&LocomotionContext::mDirectFlyingNavDescentChore, &LocomotionContext::mDirectFlyingNavDescentBlock},
    {&LocomotionContext::mDirectFlyingNavAscentToIdleChore, &LocomotionContext::mDirectFlyingNavAscentToIdleBlock},
    {&LocomotionContext::mDirectFlyingNavDescentToIdleChore, &LocomotionContext::mDirectFlyingNavDescentToIdleBlock},
    {&LocomotionContext::mDirectIdleToNormalNavChore, &LocomotionContext::mDirectIdleToNormalNavBlock},
    {&LocomotionContext::mDirectNormalNavToIdleChore, &LocomotionContext::mDirectNormalNavToIdleBlock},
    {&LocomotionContext::mDirectNormalNavStepChore, &LocomotionContext::mDirectNormalNavStepBlock},
    {&LocomotionContext::mDirectNormalNavTurnChore, &LocomotionContext::mDirectNormalNavTurnBlock},
    {&LocomotionContext::mDirectIdleBaseChore, &LocomotionContext::mDirectIdleBaseBlock},
    {&LocomotionContext::mDirectIdleVariationChore, &LocomotionContext::mDirectIdleVariationBlock},
    {&LocomotionContext::mDirectStrafeIdleTurnChore, &LocomotionContext::mDirectStrafeIdleTurnBlock},
};

struct ManifestCharacter {
    std::vector<uint32_t> states;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;   // chore, block

    void Gather(RenID ren)
    {
        const MoveSetComp* moveSet = MoveSetOf(ren);
        const MoveSetStateMachine::MoveSet* set =
            moveSet ? moveSet->Layer(MoveSetComp::kMainLayer).BoundMoveSet() : nullptr;
        if (set == nullptr)
            return;
        for (const MoveSetStateMachine::MacroStateNode& node : set->nodes) {
            if (states.size() < kManifestMaxStates && std::find(states.begin(), states.end(), node.id) == states.end())
                states.push_back(node.id);
            for (const ChoreDefData& chore : node.chores) {
                const std::pair<uint32_t, uint32_t> pair(chore.chore, chore.block);
                AddPair(pair);
            }
        }
        GatherLocomotion(ren);
    }

    void AddPair(const std::pair<uint32_t, uint32_t>& pair)
    {
        if (pairs.size() < kManifestMaxPairs && std::find(pairs.begin(), pairs.end(), pair) == pairs.end())
            pairs.push_back(pair);
    }

    // The pairs of every context of the locomotion definition the Ren's
    // attribute names; a chore left empty names nothing.
    void GatherLocomotion(RenID ren)
    {
        LocomotionDefHolder definition;
        if (!definition.Acquire(RenAttribGetAssetKey(ren, kLocomotionAttribCrc)) || definition.Get() == nullptr)
            return;
        const DefLocomotion& def = *definition.Get();
        for (uint32_t c = 0; def.mContextList && c < def.mContextCount; ++c) {
            const LocomotionContext& context = def.mContextList[c];
            for (const LocomotionContextAnimFields& fields : kManifestLocomotionPairs) {
                const char* chore = context.*fields.chore;
                const char* block = context.*fields.block;
                if (chore && *chore)
                    AddPair({LocomotionAnimCrc(chore), block ? LocomotionAnimCrc(block) : 0});
            }
        }
    }

    void Write(XMLWriter& xml)
    {
        xml.BeginElement("character");
        xml.WriteAttribute("name", "", false);
        for (const uint32_t state : states) {
            xml.BeginElement("state");
            xml.WriteAttribute("name", CrcToName(state), false);
            xml.EndElement(true, true);
        }
        std::sort(pairs.begin(), pairs.end());
        for (size_t i = 0; i < pairs.size();) {
            const uint32_t chore = pairs[i].first;
            xml.BeginElement("chore");
            xml.WriteAttribute("name", CrcToName(chore), false);
            uint32_t lastBlock = 0;
            for (bool first = true; i < pairs.size() && pairs[i].first == chore; ++i, first = false) {
                if (!first && pairs[i].second == lastBlock)
                    continue;
                lastBlock = pairs[i].second;
                xml.BeginElement("block");
                xml.WriteAttribute("name", CrcToName(lastBlock), false);
                xml.EndElement(true, true);
            }
            xml.EndElement(true, true);
        }
        xml.EndElement(true, true);
    }
};

// The path comes from packed scripts: only a relative path that never
// climbs out of the data root is written.
bool IsSafeManifestPath(const char* path)
{
    if (path == nullptr || *path == '\0' || *path == '/' || *path == '\\' || std::strchr(path, ':') != nullptr)
        return false;
    for (const char* p = path; *p;) {
        const size_t n = std::strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p += n;
        if (*p)
            ++p;
    }
    return true;
}

size_t WriteToFile(const void* data, size_t size, size_t count, void* user)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(user));
}

// A manifest name from the actors table: a string of at most 79 characters.
bool ManifestName(lua_State* L, int index, char (&out)[kManifestNameSize])
{
    size_t length = 0;
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    if (text == nullptr || length >= kManifestNameSize)
        return false;
    std::memcpy(out, text, length + 1);
    return true;
}

int ExportAnimationManifest(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    if (!IsSafeManifestPath(path)) {
        MorvekLua::Log(0, "animation.ExportAnimationManifest: refusing to write '%s' outside the data root\n", path);
        return 0;
    }
    const char* root = std::getenv("MORVEK_ROOT");
    const std::string full = std::string(root && *root ? root : ".") + "/" + path;
    std::FILE* file = std::fopen(full.c_str(), "wb");
    if (file == nullptr)
        return 0;
    XMLWriter xml;
    xml.Init(WriteToFile, file);
    xml.WriteComment("XML export of animations required");
    xml.BeginElement("characters");
    if (const RenID player = MorvekLua::FindRenByName("Player")) {
        ManifestCharacter character;
        character.Gather(player);
        character.Write(xml);
    }
    if (lua_istable(L, 2)) {
        std::set<uint32_t> done;
        lua_pushnil(L);
        while (lua_next(L, 2) != 0) {
            char actor[kManifestNameSize] = {}, name[kManifestNameSize] = {};
            bool ok = lua_istable(L, -1);
            if (ok) {
                lua_rawgeti(L, -1, 1);
                lua_rawgeti(L, -2, 2);
                ok = ManifestName(L, -2, actor) && ManifestName(L, -1, name);
                lua_pop(L, 2);
            }
            const uint32_t actorKey = ok ? AssetCatalog::AssetNameCrc(actor, false) : 0;
            if (actorKey != 0 && done.insert(actorKey).second) {
                const VintraMath::Quat rotation;
                if (Ren* spawned = Engine().SpawnActor(name, nullptr, actorKey, VintraMath::Vec4(), rotation,
                                              VintraMath::Vec4(1.0f, 1.0f, 1.0f, 0.0f))) {
                    const RenID ren = spawned->renID;
                    if (MoveSetOf(ren)) {
                        ManifestCharacter character;
                        character.Gather(ren);
                        character.Write(xml);
                    }
                    RenDestroy(ren);
                }
            }
            lua_pop(L, 1);
        }
    }
    xml.EndElement(true, true);
    xml.Flush();
    std::fclose(file);
    lua_settop(L, 2);
    return 1;
}

constexpr Function kFunctions[] = {
    {"TestBlend", TestBlend, "Prints out the overlay and animation values for aiming"},
    {"SetSignal", SetSignal, "(renID, sSignalName, signalState ) = bSuccess 'Set the specified signal to signalState.'"},
    {"SetInSignalOneFrame", SetInSignalOneFrame, "(renID, sSignalName ) = bSuccess 'Set the specified signal'"},
    {"SetOutSignal", SetOutSignal, "(renID, sSignalName, state ) = bSuccess 'Set the specified signal to on.'"},
    {"IsOutSignalSet", IsOutSignalSet, "(renID, sSignalName ) = bSuccess 'Set the specified signal to on.'"},
    {"IsSignalSet", IsSignalSet, "(renID, sSignalName ) = bSuccess 'Get whether the specified signal is on.'"},
    {"VurorMovesetState", VurorMovesetState,
     "(renID, stateName ) = bSuccess 'Vazid the moveset to change to the passed in state, USE CAUTIOUSLY and only if "
     "you really know what you are doing.'"},
    {"SetDrawStatusBar", SetDrawStatusBar, "(renID, bOn ) = bSuccess 'Turn the status bar on or off.'"},
    {"ExportAnimationManifest", ExportAnimationManifest,
     "( Ren ) 'Function that exports the animation manifest file of player and list of AI speciifed'"},
    {"StartAIAnimation", StartAIAnimation,
     "( renID, sChoreName, sBlockName, [autoReset] ) = bSuccess 'Starts the specified chore block by name. Optionally "
     "pass in true if you want the brain to automatically turn on after the animation finishes, only works on "
     "NON-LOOPING anims"},
    {"StartAIDriverAnimation", StartAIDriverAnimation,
     "( driverRenID, sChoreName, sBlockName, vehicleID, vehicleMountBone ) = bSuccess 'Starts the specified chore "
     "block by name."},
    {"StopAIDriverAnimation", StopAIDriverAnimation,
     "( driverRenID, vehicleID ) = nil 'Cleans up stuff done by StartAIDriverAnimation. (important!)'"},
    {"DebugSkiff", DebugSkiff,
     "( enum { kFunc, kVehicleID, kSplineID, kLandAnimationChoreName, kLandAnimationBlockName, kBoneName}; ) = nil "
     "'Debug draws skiff spline and animation'"},
};

} // namespace
} // namespace AnimationFunctions

void RegisterAnimationScriptFunctions()
{
    using namespace AnimationFunctions;
    AddFunctions("animation", kFunctions);
}

} // namespace Morvek
