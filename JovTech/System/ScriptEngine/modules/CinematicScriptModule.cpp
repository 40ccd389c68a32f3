// Script module "edl": cinematics from edit-decision lists. The module finds
// and starts EDLs through the game's cinematic engine script, freezes and
// restores the game around them, keeps a transform stack the script places
// actors and cameras with, and reads the loaded lists as plain tables.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/CinematicScriptModule.h"

#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include "JovTech/Core/LibJOV/math/Angles.h"
#include "JovTech/Core/LibJOV/math/Quat.h"
#include "JovTech/Core/LibJOV/math/TQPair.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace MorvekLua {

// Runs cinematics for scripts: it launches them, freezes and restores the game, composes
// transforms and reads the loaded lists. The functions share one state, gCine, and reach the game
// through the callbacks of gEdlSource, which are tested before use so that an absent one gives a
// default or no effect. Go and RunEdl launch through RunByName; StoreGameState then marks a
// cinematic as playing and keeps what RestoreGameState later hands back. Transform calls edit the
// top of a stack that CurrentMatrix folds into one matrix. The list readers are closures over one
// function, ReadEdl, each driven by a string of argument letters.
std::span<const jov::ServiceSlot> EdlScriptSource::Slots()
{
    using S = EdlScriptSource;
    static const jov::ServiceSlot slots[] = {
        JOV_SERVICE_SLOT(S, findEdl), JOV_SERVICE_SLOT(S, loadEdl), JOV_SERVICE_SLOT(S, edlCount),
        JOV_SERVICE_SLOT(S, playInfo), JOV_SERVICE_SLOT(S, raisePlayCount), JOV_SERVICE_SLOT(S, count),
        JOV_SERVICE_SLOT(S, attributes), JOV_SERVICE_SLOT(S, triggerEvent), JOV_SERVICE_SLOT(S, finishTestRun),
        JOV_SERVICE_SLOT(S, cinematicsAllowed), JOV_SERVICE_SLOT(S, setInGame), JOV_SERVICE_SLOT(S, frameRateLock),
        JOV_SERVICE_SLOT(S, setFrameRateLock), JOV_SERVICE_SLOT(S, cameraFov), JOV_SERVICE_SLOT(S, setCameraFov),
        JOV_SERVICE_SLOT(S, convertToGameFov), JOV_SERVICE_SLOT(S, pauseCloth), JOV_SERVICE_SLOT(S, pauseDestruction),
        JOV_SERVICE_SLOT(S, disableAI), JOV_SERVICE_SLOT(S, resetControllers), JOV_SERVICE_SLOT(S, pauseVoices),
        JOV_SERVICE_SLOT(S, pushCinematicInputMap), JOV_SERVICE_SLOT(S, removeCinematicInputMap),
        JOV_SERVICE_SLOT(S, broadcastCinematic), JOV_SERVICE_SLOT(S, playerRen), JOV_SERVICE_SLOT(S, holdPlayer),
        JOV_SERVICE_SLOT(S, releasePlayer), JOV_SERVICE_SLOT(S, worldMatrix), JOV_SERVICE_SLOT(S, setWorldMatrix),
        JOV_SERVICE_SLOT(S, setRotation), JOV_SERVICE_SLOT(S, isLight), JOV_SERVICE_SLOT(S, makeReturnPoint),
        JOV_SERVICE_SLOT(S, dropReturnPoint), JOV_SERVICE_SLOT(S, followPlayer), JOV_SERVICE_SLOT(S, cameraShot),
        JOV_SERVICE_SLOT(S, cameraTarget), JOV_SERVICE_SLOT(S, animationDuration), JOV_SERVICE_SLOT(S, sampleAnimation),
        JOV_SERVICE_SLOT(S, prepAnimation), JOV_SERVICE_SLOT(S, purgeAnimation),
        JOV_SERVICE_SLOT(S, shadowSettings), JOV_SERVICE_SLOT(S, applyRenderSettings),
        JOV_SERVICE_SLOT(S, activateForestMix),
    };
    return slots;
}

namespace {

EdlScriptSource gEdlSource;

constexpr size_t kEdlNameBuffer = 256;    // a file name or launch text with its terminator
// Go cuts a queued name to this many bytes.
constexpr size_t kQueuedNameMax = 99;
// Levels run from 0 to 15. Level 0 is there from the start, so a script can push 15 times before
// PushStack refuses.
constexpr int kMatrixStackSize = 16;
constexpr int kPlayerCount = 4;
constexpr float kDegPerRad = 57.295776f, kRadPerDeg = 0.017453292f;

// What one player slot needs to be given back. HoldPlayers fills it and RestoreGameState reads it;
// a player of 0 means the slot had no live entity when the cinematic began.
struct PlayerRecord {
    // Belongs to the slot and not to the entity: it can be true while player is 0, and the input
    // map must then still be removed.
    bool inputMapPushed = false;
    Morvek::RenID player = 0;
    Morvek::RenID returnPoint = 0;
    // Cleared by DontRestorePlayer, which leaves the player where the cinematic ended.
    bool restoreTransform = false;
    bool wasControllable = false;
    float matrix[16] = {};
};

// The game's settings from before the cinematic. It exists from StoreGameState until
// RestoreGameState or a reset, and its presence is what tells RestoreGameState that there is
// something to give back.
struct SavedGameState {
    PlayerRecord players[kPlayerCount];
    float fov = 0.0f;
    float frameRateLock = 0.0f;
    // False when the id given to StoreGameState names no list; the cinematic runs all the same,
    // with edl left at its defaults.
    bool hasEdl = false;
    EdlPlayInfo edl;
    int32_t edlIndex = -1;
};

// Starts as the identity, so a new stack level changes nothing until it is edited. The translation
// sits in m[12], m[13] and m[14].
struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// All the module's changing state except the source. Registering the module replaces it whole, so
// a new field needs an initializer here and no reset code elsewhere.
struct CinematicState {
    // stopPending is only a request: no code here ends a cinematic because of it, and scripts
    // learn of it through IsStopEdlPending.
    bool playing = false, stopPending = false, controllerDuring = false, useCameras = true;
    bool onlyCineMarkersets = false, inYourEar = false, movieCapture = false, blockNames = false, verbose = false;
    // The name as given to Go, without the extension; empty means that nothing waits.
    std::string queued;
    std::unique_ptr<SavedGameState> saved;
    // Levels 0 to top are in use. Each holds only its own step relative to the level below, never
    // a product, so editing one level leaves the others valid.
    Matrix stack[kMatrixStackSize];
    int top = 0;
    // Taken from the list's own root transform by StoreGameState. It is kept apart from
    // rootRotation and rootPosition, which scripts set, and CurrentMatrix applies both.
    Matrix root;
    float rootRotation[4] = {0, 0, 0, 0};
    float rootPosition[4] = {0, 0, 0, 1};
    // The factor and not the level: a power of two from 1 to 512.
    int32_t antialiasFactor = 1;
    float shadowBias = 0.0f, shadowNear = 0.0f;
    bool compositingMask = false;
};
CinematicState gCine;

// --- Matrices: row-vector convention, rows x, y, z, t; A × B applies A first.

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    // The product is gathered in a matrix of its own, so TranslateTop can assign it over one of
    // its operands. For two translations by 1 and 2 along x, element 12 becomes 1 × 1 + 1 × 2 = 3.
    Matrix out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i * 4 + k] * b.m[k * 4 + j];
            out.m[i * 4 + j] = sum;
        }
    return out;
}

// Copies the three axes into the upper 3 × 3 part and leaves the last row and column as in the
// identity. The math call gets 16-byte aligned copies, since the caller's array promises no such
// alignment.
Matrix RotationOfQuat(const float q[4])
{
    alignas(16) float quat[4] = {q[0], q[1], q[2], q[3]};
    alignas(16) float rows[3][4];
    VintraMath::QuatBasis(rows[0], rows[1], rows[2], quat);
    Matrix out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i * 4 + j] = rows[i][j];
    return out;
}

Matrix RotationDeg(const float degrees[3])
{
    alignas(16) float angles[4] = {degrees[0], degrees[1], degrees[2], 0.0f};
    alignas(16) float q[4];
    VintraMath::EulerDegToQuat(q, angles);
    return RotationOfQuat(q);
}

Matrix Translation(float x, float y, float z)
{
    Matrix out;
    out.m[12] = x, out.m[13] = y, out.m[14] = z;
    return out;
}

// The step is multiplied on the right and so applies after what the top already holds. After a
// quarter turn, a translation of 5 along x gives m[12] = 5: the offset follows the axes of the
// level below and is not turned.
void TranslateTop(float x, float y, float z)
{
    gCine.stack[gCine.top] = Multiply(gCine.stack[gCine.top], Translation(x, y, z));
}

// Multiplied on the right like a translation, so it also turns the offset the top already holds.
// Callers that want an unturned offset rotate first and translate afterwards.
void RotateTopRad(const float radians[3])
{
    const float degrees[3] = {radians[0] * kDegPerRad, radians[1] * kDegPerRad, radians[2] * kDegPerRad};
    gCine.stack[gCine.top] = Multiply(gCine.stack[gCine.top], RotationDeg(degrees));
}

// Works from the top level down to level 0, then applies the list's root, the script's root
// rotation and last its root position, which therefore is not turned. With a top of (1, 0, 0), a
// level 0 of (0, 2, 0), no rotations, an identity root and a root position of (10, 0, 0), the
// translation is (11, 2, 0). Nothing is cached; each call multiplies the chain again.
Matrix CurrentMatrix()
{
    Matrix out = gCine.stack[gCine.top];
    for (int i = gCine.top - 1; i >= 0; --i)
        out = Multiply(out, gCine.stack[i]);
    out = Multiply(out, gCine.root);
    out = Multiply(out, RotationDeg(gCine.rootRotation));
    return Multiply(out, Translation(gCine.rootPosition[0], gCine.rootPosition[1], gCine.rootPosition[2]));
}

// Opens a level that starts in the space of the one below. When all 16 levels are taken it leaves
// top alone and returns false, so the edits that follow land on the old top level.
bool PushStack()
{
    if (gCine.top >= kMatrixStackSize - 1) {
        Log(0, "Edl_PushMatrix:: Error, matrix stack overflow. Enlarge MATRIX_STACK_SIZE (%d)", kMatrixStackSize);
        return false;
    }
    gCine.stack[++gCine.top] = Matrix{};
    return true;
}

// Level 0 can't be popped; CurrentMatrix and the edit functions index the stack with top and rely
// on it never going below 0.
void PopStack()
{
    if (gCine.top > 0)
        --gCine.top;
    else
        Log(0, "Edl_PopMatrix:: Error, trying to pop root of stack.");
}

// Gives radians, which callers pass to RotateTopRad or scale themselves. `out` needs room for four
// floats, because the last is set to 0.
void QuatToEulerRad(const float q[4], float out[4])
{
    alignas(16) float quat[4] = {q[0], q[1], q[2], q[3]};
    out[3] = 0.0f;
    VintraMath::QuatToEuler_UA(out, quat);
}

// --- Registry access through the source.

int32_t FindOrLoad(const char* fileName)
{
    // Asks for a loaded list first and loads only on a miss. With neither callback the result
    // stays -1, and callers treat every negative value as not found.
    int32_t index = gEdlSource.findEdl ? gEdlSource.findEdl(fileName) : -1;
    if (index < 0 && gEdlSource.loadEdl)
        index = gEdlSource.loadEdl(fileName);
    return index;
}

// Clears *out before asking, so whatever the caller had in it is gone even when the call returns
// false.
bool PlayInfo(int32_t edl, EdlPlayInfo* out)
{
    *out = {};
    return gEdlSource.playInfo && gEdlSource.playInfo(edl, out);
}

// An absent callback and a negative answer both become 0, so the loops over tracks, blocks and
// clips need no check of their own.
int32_t CountOf(const EdlAddress& address)
{
    return gEdlSource.count ? std::max(0, gEdlSource.count(address)) : 0;
}

// The entries carry pointers to the values and not the values themselves. PushElement reads
// through them and ParseAttribute writes through them, so the list of entries should be used at
// once and not kept.
bool AttributesOf(const EdlAddress& address, std::vector<EdlScriptAttr>* out)
{
    out->clear();
    return gEdlSource.attributes && gEdlSource.attributes(address, out);
}

// The numeric attribute of an element; `otherwise` when it has none.
float NumberAttribute(const EdlAddress& address, const char* name, float otherwise)
{
    std::vector<EdlScriptAttr> attrs;
    if (!AttributesOf(address, &attrs))
        return otherwise;
    float value = otherwise;
    // The loop doesn't stop at a match: of two numeric attributes with the same name the last one
    // decides, in agreement with PushElement. Attributes of another type are passed over even if
    // the name fits.
    for (const EdlScriptAttr& attr : attrs)
        if (std::strcmp(attr.name, name) == 0 && attr.storage) {
            if (attr.type == EdlScriptAttr::kFloat)
                value = *static_cast<const float*>(attr.storage);
            else if (attr.type == EdlScriptAttr::kInt)
                value = float(*static_cast<const int32_t*>(attr.storage));
        }
    return value;
}

// Gives an empty string for an absent element, an absent attribute and an empty text alike. The
// length is limited by attr.size, so a text that fills its field without a terminator is not read
// past the end.
std::string TextAttribute(const EdlAddress& address, const char* name)
{
    std::vector<EdlScriptAttr> attrs;
    std::string value;
    if (AttributesOf(address, &attrs))
        for (const EdlScriptAttr& attr : attrs)
            if (attr.type == EdlScriptAttr::kText && attr.storage && std::strcmp(attr.name, name) == 0)
                value.assign(static_cast<const char*>(attr.storage), strnlen(static_cast<const char*>(attr.storage), attr.size));
    return value;
}

// The element's table: its attributes in binding order, a name bound twice
// keeping the value bound last; nil when there is no such element.
int PushElement(lua_State* L, const EdlAddress& address)
{
    std::vector<EdlScriptAttr> attrs;
    if (!AttributesOf(address, &attrs)) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    // An absolute index, because a relative one would shift as soon as a value is pushed on top of
    // the table.
    const int table = lua_gettop(L);
    for (const EdlScriptAttr& attr : attrs) {
        // An attribute without a name has no key, and one without storage has no value to read;
        // both are left out of the table.
        if (!attr.name || !attr.storage)
            continue;
        switch (attr.type) {
        case EdlScriptAttr::kFloat: PushLuaFloat(L, attr.name, *static_cast<const float*>(attr.storage), table); break;
        case EdlScriptAttr::kInt: PushLuaInt(L, attr.name, *static_cast<const int32_t*>(attr.storage), table); break;
        case EdlScriptAttr::kBool: PushLuaBool(L, attr.name, *static_cast<const bool*>(attr.storage), table); break;
        case EdlScriptAttr::kVector: PushLuaVector(L, attr.name, static_cast<const float*>(attr.storage), table); break;
        case EdlScriptAttr::kText: {
            const char* text = static_cast<const char*>(attr.storage);
            // Pushed with an explicit length limited by the field's size, since the field need not
            // contain a terminator.
            lua_pushlstring(L, text, strnlen(text, attr.size));
            lua_setfield(L, table, attr.name);
            break;
        }
        case EdlScriptAttr::kPairList:
            lua_newtable(L);   // no element binds pairs; the entry is an empty table
            lua_setfield(L, table, attr.name);
            break;
        default: break;
        }
    }
    return 1;
}

// --- Running.

// Runs the cinematic engine script afresh, then edl.LaunchCine(name,
// options) with both as Lua strings, unless a cinematic plays.
void RunByName(lua_State* L, const char* name, const char* options)
{
    // The height to return to, so that neither the script's leftovers nor an error message stay on
    // the caller's stack.
    const int top = lua_gettop(L);
    RunFileOnState(L, "cinematicEDLEngine");
    lua_settop(L, top);
    // Tested after the script has run, so a refused launch has already run the engine script
    // again.
    if (gCine.playing) {
        Log(0, "RunEdl:: A Cinematic is already playing. Wait for it to finish first.\n");
        return;
    }
    PushModuleField(L, "edl", "LaunchCine");
    // LaunchCine is not among the C functions registered here, so it has to come from a script.
    // When nothing has defined it, the launch ends quietly.
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return;
    }
    // Handed over as values and not pasted into Lua source, so quotes or backslashes in a name are
    // ordinary characters. Missing options become an empty string, and LaunchCine receives two
    // strings in either case.
    lua_pushstring(L, name);
    lua_pushstring(L, options ? options : "");
    PCall(L, 2, 0);
    lua_settop(L, top);
}

// Without the callback the answer is no, and both RunEdl and Go then give nil.
bool CinematicsAllowed() { return gEdlSource.cinematicsAllowed && gEdlSource.cinematicsAllowed(); }

int LoadEdl(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const int32_t index = FindOrLoad(name);
    // A miss is nil here, where FindEdl returns -1; scripts that switch between the two must
    // change their test.
    if (index < 0)
        lua_pushnil(L);
    else
        lua_pushinteger(L, index);
    return 1;
}

int FindEdl(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_pushinteger(L, gEdlSource.findEdl ? gEdlSource.findEdl(name) : -1);
    return 1;
}

int RunEdl(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    // The launch text the name once went into held 256 bytes: a longer name is refused.
    if (!CinematicsAllowed() || std::strlen(name) + std::strlen("edl.LaunchCine( '', '')") >= kEdlNameBuffer) {
        // The fixed part of the text is 23 characters long, so a name of 232 makes 255 and passes,
        // while one of 233 makes 256 and gets nil.
        lua_pushnil(L);
        return 1;
    }
    RunByName(L, name, nullptr);
    // RunByName reports nothing back, so 1 says that the launch was attempted.
    lua_pushinteger(L, 1);
    return 1;
}

// Takes a name without extension, unlike RunEdl, and returns the list's id. If a voice-over plays,
// a different list is queued in its place; any other playing cinematic makes the call fail with
// nil.
int Go(lua_State* L)
{
    if (!CinematicsAllowed()) {
        lua_pushnil(L);
        return 1;
    }
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    const std::string fileName = std::string(name, length) + ".edl.xml";
    // The extension adds 8 characters, so the longest accepted name has 247. A Lua string may
    // contain zero bytes; comparing the two lengths refuses such a name, which the C functions
    // below would otherwise read only up to the zero.
    if (fileName.size() >= kEdlNameBuffer || std::strlen(name) != length) {
        lua_pushnil(L);
        return 1;
    }
    if ((std::strcmp(name, "vnTEM010_PlayerIntro") == 0 || std::strcmp(name, "vnTEM020_FatherSon") == 0) &&
        gEdlSource.activateForestMix)
        gEdlSource.activateForestMix();
    if (gCine.playing) {
        // Only a voice-over may be displaced by another launch; a full cinematic has to finish or
        // be stopped first.
        if (gCine.saved && gCine.saved->hasEdl && gCine.saved->edl.voiceOver) {
            const int32_t index = FindOrLoad(fileName.c_str());
            // Asking again for the voice-over that already plays is not queued, or it would be
            // stopped just to start over.
            if (index >= 0 && index != gCine.saved->edlIndex) {
                gCine.queued.assign(name, std::min(length, kQueuedNameMax));
                // The running voice-over is asked to end, but nothing is launched at this point.
                // The name waits in gCine.queued for a script to fetch with GetQueuedEDL, and the
                // id returned tells the caller that the request was taken.
                gCine.stopPending = true;
                lua_pushinteger(L, index);
                return 1;
            }
        }
        Log(0, "RunEdl:: A Cinematic is already playing. Wait for it to finish first before playing '%s'\n", name);
        lua_pushnil(L);
        return 1;
    }
    // lua_isstring also accepts numbers. Without a second argument movieCapture keeps its value;
    // with one, it is set or cleared by whether "-capture" occurs in the text.
    const char* options = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
    if (options)
        gCine.movieCapture = std::strstr(options, "-capture") != nullptr;
    // Cleared before the launch so that GetQueuedEDL stops reporting a name whose turn has come.
    gCine.queued.clear();
    const int32_t index = FindOrLoad(fileName.c_str());
    if (index < 0) {
        lua_pushnil(L);
        return 1;
    }
    RunByName(L, fileName.c_str(), options);
    lua_pushinteger(L, index);
    return 1;
}

// Reading doesn't use up the name; it stays until Go gets past its checks or the module is
// registered again.
int GetQueuedEDL(lua_State* L)
{
    if (gCine.queued.empty())
        lua_pushnil(L);
    else
        lua_pushstring(L, gCine.queued.c_str());
    return 1;
}

// Returns the number of Lua results, so a script function can end with this call.
int PushFlag(lua_State* L, bool value)
{
    lua_pushboolean(L, value);
    return 1;
}

int IsCinematicPlayingL(lua_State* L) { return PushFlag(L, gCine.playing); }
int IsStopEdlPending(lua_State* L) { return PushFlag(L, gCine.stopPending); }
int StopEdl(lua_State*)
{
    // Ignored when nothing plays, so an early call leaves no request behind for the next
    // cinematic.
    if (gCine.playing)
        gCine.stopPending = true;
    return 0;
}
// Takes effect at the next StoreGameState, where HoldPlayers reads it; input maps already pushed
// stay as they are. The comma yields 0 after the toggle, as no value goes back to Lua.
int Controller(lua_State*) { return gCine.controllerDuring = !gCine.controllerDuring, 0; }
int Cameras(lua_State*) { return gCine.useCameras = !gCine.useCameras, 0; }
int UseCameras(lua_State* L) { return PushFlag(L, gCine.useCameras); }
int Verbose(lua_State*) { return gCine.verbose = !gCine.verbose, 0; }
int IsVerbose(lua_State* L) { return PushFlag(L, gCine.verbose); }
int DisplayBlockNames(lua_State* L) { return gCine.blockNames = lua_toboolean(L, 1) != 0, 0; }
int IsDisplayBlockNames(lua_State* L) { return PushFlag(L, gCine.blockNames); }
int SetShowOnlyCineMarkersets(lua_State* L) { return gCine.onlyCineMarkersets = lua_toboolean(L, 1) != 0, 0; }
int IsShowOnlyCineMarkersets(lua_State* L) { return PushFlag(L, gCine.onlyCineMarkersets); }
int IsInYourEarEDL(lua_State* L) { return PushFlag(L, gCine.inYourEar); }
int IsMovieCapture(lua_State* L) { return PushFlag(L, gCine.movieCapture); }
// Stands behind several script names, so that scripts calling them run on without an error.
int NoEffect(lua_State*) { return 0; }

int AddDebugOutput(lua_State* L)
{
    // The text is unused but still required: a call without it raises a Lua error.
    luaL_checkstring(L, 1);
    return 0;
}

// Skip mode 1 allows skipping once the play count is above 0, mode 2 forbids it, and every other
// mode allows it. With mode 1 a first run at count 0 can't be skipped, while a run at count 1 can.
// The answer is also true when no list is on record.
int IsEdlSkippable(lua_State* L)
{
    if (!gCine.saved || !gCine.saved->hasEdl)
        return PushFlag(L, true);
    EdlPlayInfo info = gCine.saved->edl;
    PlayInfo(gCine.saved->edlIndex, &info);   // the play count as it stands now
    switch (info.skipMode) {
    case 1: return PushFlag(L, info.playCount > 0);
    case 2: return PushFlag(L, false);
    default: return PushFlag(L, true);
    }
}

// The renderer's shadow values, where it has them, are the ones the
// switches below read and write back.
void ReadShadowSettings()
{
    // Read into locals first, so a source that has no values leaves the last known ones in place.
    float bias = 0.0f, nearPlane = 0.0f;
    if (gEdlSource.shadowSettings && gEdlSource.shadowSettings(&bias, &nearPlane))
        gCine.shadowBias = bias, gCine.shadowNear = nearPlane;
}

// The source takes all four values in one call, so changing one also writes the other three. That
// is why the setters refresh the shadow values before they call this.
void ApplyRenderSettings()
{
    if (gEdlSource.applyRenderSettings)
        gEdlSource.applyRenderSettings(gCine.antialiasFactor, gCine.shadowBias, gCine.shadowNear, gCine.compositingMask);
}

int SetAA(lua_State* L)
{
    // Level 3 gives factor 1 << 3 = 8; a level of 12 is clamped to 9 and gives 512. The clamp also
    // keeps the shift count from being negative or too large.
    const int32_t level = std::clamp(CheckLuaInt32(L, 1), 0, 9);
    ReadShadowSettings();
    gCine.antialiasFactor = 1 << level;
    ApplyRenderSettings();
    return 0;
}

// Counts the halvings down to 1, which undoes the shift in SetAA: 8, 4, 2, 1 is three steps, so
// level 3.
int GetAA(lua_State* L)
{
    int level = 0;
    for (int32_t factor = gCine.antialiasFactor; factor > 1; factor >>= 1)
        ++level;
    lua_pushinteger(L, level);
    return 1;
}

int SetShadowBias(lua_State* L)
{
    const float bias = float(luaL_checknumber(L, 1));
    // Must come before the assignment below, since it may overwrite both shadow fields and would
    // undo the new bias.
    ReadShadowSettings();
    gCine.shadowBias = bias;
    ApplyRenderSettings();
    return 0;
}
int GetShadowBias(lua_State* L) { return ReadShadowSettings(), lua_pushnumber(L, gCine.shadowBias), 1; }
int SetShadowNear(lua_State* L)
{
    const float nearPlane = float(luaL_checknumber(L, 1));
    ReadShadowSettings();
    gCine.shadowNear = nearPlane;
    ApplyRenderSettings();
    return 0;
}
int GetShadowNear(lua_State* L) { return ReadShadowSettings(), lua_pushnumber(L, gCine.shadowNear), 1; }
int SetCompositingMaskMode(lua_State* L)
{
    const bool on = CheckLuaInt32(L, 1) > 0;
    ReadShadowSettings();
    gCine.compositingMask = on;
    ApplyRenderSettings();
    return 0;
}
// A fixed 30, the same rate StoreGameState locks the game to and SetMatrixFromCameraAnimation
// snaps its times to.
int GetFPS(lua_State* L) { return lua_pushnumber(L, 30), 1; }

int ConvertToGameFOV(lua_State* L)
{
    const float fov = float(luaL_checknumber(L, 1));
    // Without a converter the angle comes back unchanged.
    lua_pushnumber(L, gEdlSource.convertToGameFov ? gEdlSource.convertToGameFov(fov) : fov);
    return 1;
}

// Keys are the list ids and start at 0, so Lua's ipairs and # operator leave out the first list;
// scripts should walk the table with pairs. An id without play info leaves a gap.
int List(lua_State* L)
{
    Log(0, "EDL list:\n");
    lua_newtable(L);
    const int32_t count = gEdlSource.edlCount ? gEdlSource.edlCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        EdlPlayInfo info;
        if (!PlayInfo(i, &info))
            continue;
        // Keeps what follows the last slash, so a/b/intro.edl.xml is listed as intro.edl.xml; a
        // name without a slash is used whole.
        const char* slash = std::strrchr(info.fileName, '/');
        const char* base = slash ? slash + 1 : info.fileName;
        Log(0, "    %s\n", base);
        lua_pushstring(L, base);
        lua_rawseti(L, -2, i);
    }
    return 1;
}

// --- Game state.

void BroadcastCinematic(bool started)
{
    if (gEdlSource.broadcastCinematic)
        gEdlSource.broadcastCinematic(started);
}

void SetInGame(bool inGame)
{
    if (gEdlSource.setInGame)
        gEdlSource.setInGame(inGame);
}

// Asked when players are held and again when they are released, because an entity may disappear
// while the cinematic runs.
bool PlayerIsLive(Morvek::RenID ren) { return ren != 0 && Morvek::RenIsValid(ren); }

void HoldPlayers(SavedGameState& saved, bool hidePlayers, bool takeInput)
{
    for (int i = 0; i < kPlayerCount; ++i) {
        PlayerRecord& record = saved.players[i];
        // The saved state is reused when StoreGameState runs twice without a restore between, so
        // old values must not carry over into this run.
        record = {};
        // Done before the entity check, so a slot without a player can have its input taken as
        // well.
        if (takeInput && !gCine.controllerDuring && gEdlSource.pushCinematicInputMap)
            record.inputMapPushed = gEdlSource.pushCinematicInputMap(i);
        const Morvek::RenID player = gEdlSource.playerRen ? gEdlSource.playerRen(i) : 0;
        if (!PlayerIsLive(player))
            continue;
        record.player = player;
        // Keeps the answer of holdPlayer and hands it back to releasePlayer, so a player who had
        // no control before the cinematic can be told apart from one who had.
        record.wasControllable = gEdlSource.holdPlayer && gEdlSource.holdPlayer(player, hidePlayers);
        record.restoreTransform = true;
        if (gEdlSource.worldMatrix && gEdlSource.worldMatrix(player, record.matrix) && gEdlSource.makeReturnPoint)
            record.returnPoint = gEdlSource.makeReturnPoint(player);
    }
}

// Begins a cinematic: it works out the root transform, records the settings to bring back and then
// freezes the game as the list's flags ask. An id that names no list still starts one, with all
// flags false and an identity root. A voice-over takes a short way out that leaves players, camera
// and AI alone.
int StoreGameState(lua_State* L)
{
    const int32_t index = ToLuaInt32(L, 1);
    EdlPlayInfo info;
    const bool hasEdl = PlayInfo(index, &info);
    // Reset first, so a list without a root transform doesn't inherit that of the cinematic before
    // it.
    gCine.root = Matrix{};
    if (hasEdl && info.hasRootTransform) {
        const float degrees[3] = {info.rootRotation[0] * kDegPerRad, info.rootRotation[1] * kDegPerRad,
                                  info.rootRotation[2] * kDegPerRad};
        // Rotation comes before translation, so the root position is used as stored and not
        // turned. The list keeps radians, hence the scaling above.
        gCine.root = Multiply(Multiply(gCine.root, RotationDeg(degrees)),
                              Translation(info.rootPosition[0], info.rootPosition[1], info.rootPosition[2]));
    }
    const bool aiOn = hasEdl && info.aiOn, hidePlayers = hasEdl && info.hidePlayers;
    const bool takeInput = hasEdl && info.takeInput, voiceOver = hasEdl && info.voiceOver;
    gCine.inYourEar = voiceOver;
    if (!gCine.saved)
        gCine.saved = std::make_unique<SavedGameState>();
    // The playing flag is raised here and not by the launch, so until this call Go and RunByName
    // still see no cinematic.
    gCine.playing = true;
    SavedGameState& saved = *gCine.saved;
    saved.hasEdl = hasEdl;
    saved.edl = info;
    saved.edlIndex = index;
    // Read before the lock to 30 further down, or the restore would bring back the cinematic's own
    // rate.
    saved.frameRateLock = gEdlSource.frameRateLock ? gEdlSource.frameRateLock() : 0.0f;
    if (voiceOver) {
        // The game keeps running under a voice-over.
        SetInGame(false);
        gCine.stopPending = false;
        return 0;
    }
    if (gEdlSource.pauseCloth)
        gEdlSource.pauseCloth(true);
    SetInGame(false);
    // A stop asked of the previous cinematic must not end this one at once.
    gCine.stopPending = false;
    if (gEdlSource.setFrameRateLock)
        gEdlSource.setFrameRateLock(30.0f);
    // Taken before camera animations start to change the field of view.
    saved.fov = gEdlSource.cameraFov ? gEdlSource.cameraFov() : 0.0f;
    if (gEdlSource.pauseDestruction)
        gEdlSource.pauseDestruction(true);
    if (!aiOn && gEdlSource.disableAI)
        gEdlSource.disableAI(true);
    if (gEdlSource.resetControllers)
        gEdlSource.resetControllers();
    if (gEdlSource.pauseVoices)
        gEdlSource.pauseVoices(true);
    HoldPlayers(saved, hidePlayers, takeInput);
    // Sent last, when the game is already frozen and the players are held. The voice-over path
    // above returns earlier and sends nothing.
    BroadcastCinematic(true);
    return 0;
}

// Ends a cinematic by undoing StoreGameState. Without a saved state it changes no player or
// camera, but still clears the capture and voice-over flags, broadcasts the end and finishes a
// test run, so scripts may call it more than once.
int RestoreGameState(lua_State*)
{
    gCine.movieCapture = false;
    if (gCine.saved) {
        SavedGameState& saved = *gCine.saved;
        bool hidePlayers = false;
        if (saved.hasEdl) {
            // Comes before the voice-over branch, so voice-overs count as plays too.
            if (gEdlSource.raisePlayCount)
                gEdlSource.raisePlayCount(saved.edlIndex);
            hidePlayers = saved.edl.hidePlayers;
            if (saved.edl.voiceOver) {
                // Mirrors the short path of StoreGameState, which froze neither players nor
                // camera. The reset ends the life of `saved`, so nothing below may read it.
                gCine.saved.reset();
                gCine.playing = false;
                SetInGame(true);
                gCine.inYourEar = false;
                return 0;
            }
        }
        // Both callbacks are required: without cameraFov the saved value is just 0, and setting
        // that would spoil the camera.
        if (gEdlSource.setCameraFov && gEdlSource.cameraFov)
            gEdlSource.setCameraFov(saved.fov);
        if (gEdlSource.pauseDestruction)
            gEdlSource.pauseDestruction(false);
        if (gEdlSource.disableAI)
            gEdlSource.disableAI(false);
        if (gEdlSource.pauseVoices)
            gEdlSource.pauseVoices(false);
        Morvek::RenID last = 0;
        for (int i = 0; i < kPlayerCount; ++i) {
            PlayerRecord& record = saved.players[i];
            // Before the entity check, because the input map belongs to the slot and must go even
            // if the player has vanished.
            if (record.inputMapPushed && gEdlSource.removeCinematicInputMap)
                gEdlSource.removeCinematicInputMap(i);
            if (!PlayerIsLive(record.player))
                continue;
            if (gEdlSource.releasePlayer)
                gEdlSource.releasePlayer(record.player, hidePlayers, record.wasControllable);
            // Skipped after DontRestorePlayer. The last argument is the one SetRenTransform names
            // teleport: the player jumps back to the old place.
            if (record.restoreTransform && gEdlSource.setWorldMatrix)
                gEdlSource.setWorldMatrix(record.player, record.matrix, true);
            // The return point is a separate entity and may be gone by now, so it is checked apart
            // from the player.
            if (record.returnPoint && Morvek::RenIsValid(record.returnPoint) && gEdlSource.dropReturnPoint)
                gEdlSource.dropReturnPoint(record.player, record.returnPoint);
            record.returnPoint = 0;
            // Ends up as the live player in the highest slot; with live players in slots 0 and 2,
            // followPlayer gets the one in slot 2.
            last = record.player;
        }
        if (last && gEdlSource.followPlayer)
            gEdlSource.followPlayer(last);
        if (gEdlSource.setFrameRateLock)
            gEdlSource.setFrameRateLock(saved.frameRateLock);
        // Only after the last use of `saved`, including the frame rate just above.
        gCine.saved.reset();
        gCine.playing = false;
        if (gEdlSource.pauseCloth)
            gEdlSource.pauseCloth(false);
        SetInGame(true);
    }
    BroadcastCinematic(false);
    if (gEdlSource.finishTestRun)
        gEdlSource.finishTestRun();
    gCine.inYourEar = false;
    return 0;
}

// Affects the transform only; input, control and the return point are still handled by
// RestoreGameState. It has an effect only between StoreGameState and the restore, as there is no
// record outside that time.
int DontRestorePlayer(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    if (!gCine.saved)
        return 0;
    // Empty slots hold 0, so an id of 0 is ruled out or it would match one of them.
    for (PlayerRecord& record : gCine.saved->players)
        if (record.player == ren && ren != 0) {
            record.restoreTransform = false;
            break;
        }
    return 0;
}

// --- The transform stack.

void ReadVector3(lua_State* L, int index, float out[4])
{
    LuaVectorConvert(out, L, index);
}

// Clearing level 0 is enough, because PushStack writes an identity into each level it opens. The
// list's root and the script's root values stay.
int ClearMatrixStack(lua_State*)
{
    gCine.top = 0;
    gCine.stack[0] = Matrix{};
    return 0;
}
// Resets the top level only. The levels below and the roots still apply, so GetMatrix need not
// return an identity afterwards.
int SetMatrixIdentity(lua_State*) { return gCine.stack[gCine.top] = Matrix{}, 0; }
int PushMatrix(lua_State*) { return PushStack(), 0; }
int PopMatrix(lua_State*) { return PopStack(), 0; }
// True at top 15, the very point where PushStack would refuse, so a script can test before it
// pushes.
int IsMatrixStackFull(lua_State* L) { return PushFlag(L, gCine.top > kMatrixStackSize - 2); }

int MatrixTranslate(lua_State* L)
{
    float v[4];
    ReadVector3(L, 1, v);
    TranslateTop(v[0], v[1], v[2]);
    return 0;
}

int MatrixRotate(lua_State* L)
{
    float v[4];
    ReadVector3(L, 1, v);
    // Turned into radians for RotateTopRad, which turns them back into degrees, so tiny rounding
    // differences are to be expected.
    const float radians[3] = {v[0] * kRadPerDeg, v[1] * kRadPerDeg, v[2] * kRadPerDeg};
    RotateTopRad(radians);
    return 0;
}

int RotMatrixFromLookAt(lua_State* L)
{
    float d[4];
    ReadVector3(L, 1, d);
    // The rotation whose −z axis looks along the direction, up kept near +y.
    float z[3] = {-d[0], -d[1], -d[2]};
    // Written as a negated comparison so that NaN is caught too. A zero, tiny or infinite
    // direction leaves the top level as it was.
    const float zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    if (!(zl > 1e-6f) || !std::isfinite(zl))
        return 0;
    for (float& c : z)
        c /= zl;
    float x[3] = {z[2], 0.0f, -z[0]};   // up (0, 1, 0) × z
    float xl = std::sqrt(x[0] * x[0] + x[2] * x[2]);
    // Looking straight up or down makes the cross product vanish, since z is then parallel to up.
    // The x axis is fixed at (1, 0, 0) to keep the division below from blowing up.
    if (xl < 1e-6f)
        x[0] = 1.0f, x[2] = 0.0f, xl = 1.0f;
    for (float& c : x)
        c /= xl;
    // y is z × x and so is already of unit length. The direction (0, 0, -1) gives z = (0, 0, 1), x
    // = (1, 0, 0) and y = (0, 1, 0): an identity, which means no turn.
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    Matrix look;
    // Under the row-vector convention the axes go into the rows; putting them into columns would
    // give the inverse rotation.
    for (int j = 0; j < 3; ++j)
        look.m[j] = x[j], look.m[4 + j] = y[j], look.m[8 + j] = z[j];
    gCine.stack[gCine.top] = Multiply(gCine.stack[gCine.top], look);
    return 0;
}

int GetMatrix(lua_State* L)
{
    const Matrix m = CurrentMatrix();
    PushMatrixUserdata(L, m.m);
    return 1;
}

int GetMatrixTranslation(lua_State* L)
{
    const Matrix m = CurrentMatrix();
    // Elements 12 to 15 are the bottom row, that is the translation followed by its fourth
    // component.
    PushVectorUserdata(L, m.m + 12);
    return 1;
}

// Goes through a quaternion and returns degrees, the unit MatrixRotate takes. Several sets of
// angles describe one rotation, so the numbers may differ from those a script passed in.
int GetMatrixRotation(lua_State* L)
{
    const Matrix m = CurrentMatrix();
    alignas(16) float matrix[16];
    std::memcpy(matrix, m.m, sizeof matrix);
    alignas(16) float q[4];
    VintraMath::Mat44toQuat(q, matrix);
    alignas(16) float angles[4] = {};
    VintraMath::QuatToEulerDeg(angles, q);
    angles[3] = 0.0f;
    PushVectorUserdata(L, angles);
    return 1;
}

int SetRootPosXYZ(lua_State* L)
{
    // All three are read before the first write: a bad argument raises a Lua error and leaves the
    // old position whole.
    const float x = float(luaL_checknumber(L, 1)), y = float(luaL_checknumber(L, 2)), z = float(luaL_checknumber(L, 3));
    gCine.rootPosition[0] = x, gCine.rootPosition[1] = y, gCine.rootPosition[2] = z, gCine.rootPosition[3] = 1.0f;
    return 0;
}

int SetRootRotYPR(lua_State* L)
{
    const float yaw = float(luaL_checknumber(L, 1)), pitch = float(luaL_checknumber(L, 2));
    const float roll = float(luaL_checknumber(L, 3));
    gCine.rootRotation[0] = yaw, gCine.rootRotation[1] = pitch, gCine.rootRotation[2] = roll, gCine.rootRotation[3] = 0;
    return 0;
}

int GetRootPos(lua_State* L) { return PushVectorUserdata(L, gCine.rootPosition), 1; }
int GetRootRot(lua_State* L) { return PushVectorUserdata(L, gCine.rootRotation), 1; }

// Places the entity at the full composed transform, roots included. A missing second argument
// counts as false; an invalid entity is ignored without an error.
int SetRenTransform(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    const bool teleport = lua_toboolean(L, 2) != 0;
    if (!Morvek::RenIsValid(ren) || !gEdlSource.setWorldMatrix)
        return 0;
    gEdlSource.setWorldMatrix(ren, CurrentMatrix().m, teleport);
    return 0;
}

int SetLightTransform(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    if (Morvek::RenIsValid(ren) && gEdlSource.setWorldMatrix)
        gEdlSource.setWorldMatrix(ren, CurrentMatrix().m, false);
    return 0;
}

// Uses the given angles directly and ignores the stack and both roots, unlike SetLightTransform.
int SetLightRotation(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    float v[4];
    ReadVector3(L, 2, v);
    if (!Morvek::RenIsValid(ren) || !gEdlSource.setRotation)
        return 0;
    alignas(16) float angles[4] = {v[0], v[1], v[2], 0.0f};
    alignas(16) float q[4];
    VintraMath::EulerDegToQuat(q, angles);
    gEdlSource.setRotation(ren, q);
    return 0;
}

int IsLight(lua_State* L)
{
    const Morvek::RenID ren = ToRenID(L, 1);
    return PushFlag(L, Morvek::RenIsValid(ren) && gEdlSource.isLight && gEdlSource.isLight(ren));
}

// Gives -1 when either animation callback is absent. Callers rely on this: once the duration is
// not negative, they call sampleAnimation without testing it again.
float AnimationDuration(const char* name)
{
    return gEdlSource.animationDuration && gEdlSource.sampleAnimation ? gEdlSource.animationDuration(name) : -1.0f;
}

// Keeps a time within the clip. For a clip of 2 seconds, 2.5 becomes 2 and -1 becomes 0.
float ClampTime(float time, float duration)
{
    if (!(time > 0.0f))   // NaN too
        return 0.0f;
    return std::min(time, duration);
}

// Samples the camera's bone chain at a time, aims the game camera along the result and returns the
// shot as a table. The bones go onto the current stack, so transforms the script has set up move
// the whole shot. An unknown animation gives nil and leaves the camera alone.
int SetMatrixFromCameraAnimation(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const float time = float(luaL_checknumber(L, 2));
    const float duration = AnimationDuration(name);
    if (duration < 0.0f) {
        lua_pushnil(L);
        return 1;
    }
    // Snapped to the 30-a-second frame grid.
    const double frames = std::trunc(30.0 * double(std::isfinite(time) ? std::clamp(time, -1e6f, 1e6f) : 0.0f) + 0.016333334);
    // The small addend keeps a rounded-down time on its frame: 0.7 as a float is slightly less, 30
    // times it falls just short of 21, and truncation alone would give frame 20. With the addend
    // it is about 21.016, so frame 21.
    const float t = ClampTime(float(frames / 30.0), duration);
    int pushed = 0;
    // Parents first: each bone gets a level above the previous one, so camera[0] is innermost and
    // is moved by all the roots. A bone the clip lacks is skipped and opens no level.
    for (const char* bone : {"root[0]", "root[1]", "root[2]", "camera[0]"}) {
        float translation[3], rotation[4];
        if (!gEdlSource.sampleAnimation(name, bone, t, translation, rotation))
            continue;
        PushStack();
        ++pushed;   // a push refused on a full stack counts all the same
        float radians[4];
        QuatToEulerRad(rotation, radians);
        // The turn comes before the offset, so the bone's translation stays in its parent's axes.
        RotateTopRad(radians);
        TranslateTop(translation[0], translation[1], translation[2]);
    }
    // Has to be read while the bone levels are still on the stack.
    const Matrix m = CurrentMatrix();
    float eye[4], target[4], up[4];
    for (int j = 0; j < 4; ++j) {
        eye[j] = m.m[12 + j];
        // One unit along the negative z axis, the same viewing direction RotMatrixFromLookAt
        // builds.
        target[j] = m.m[12 + j] - m.m[8 + j];
        up[j] = m.m[4 + j];
    }
    up[3] = 0.0f;
    // Lowers top directly, without the log entry PopStack makes at level 0. The matrices left
    // behind do no harm, as PushStack overwrites a level when it opens it.
    for (int i = 0; i < pushed && gCine.top > 0; ++i)
        --gCine.top;
    if (gEdlSource.cameraShot)
        gEdlSource.cameraShot(eye, target);
    float fovX = 30.0f;
    float translation[3], rotation[4];
    // The field of view is stored as the x translation of this bone. Without the bone the table
    // reports 30 and the game camera keeps the field of view it had.
    if (gEdlSource.sampleAnimation(name, "camera[1]", t, translation, rotation)) {
        fovX = translation[0];
        if (gEdlSource.setCameraFov)
            gEdlSource.setCameraFov(gEdlSource.convertToGameFov ? gEdlSource.convertToGameFov(fovX) : fovX);
    }
    lua_newtable(L);
    const int table = lua_gettop(L);
    PushLuaVector(L, "pos", eye, table);
    PushLuaVector(L, "targetPos", target, table);
    PushLuaVector(L, "up", up, table);
    // The angle as authored, not the converted one given to the game camera.
    PushLuaFloat(L, "fovX", fovX, table);
    return 1;
}

// Moves the current top level and opens none of its own, so a script that needs the old transform
// again has to push first. The time is held within the clip but not snapped to frames. If the
// animation can't be sampled, the level stays unchanged.
int SetMatrixFromPropAnimation(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const float time = float(luaL_checknumber(L, 2));
    const float duration = AnimationDuration(name);
    float translation[3], rotation[4];
    if (duration < 0.0f || !gEdlSource.sampleAnimation(name, nullptr, ClampTime(time, duration), translation, rotation))
        return 0;
    float radians[4];
    QuatToEulerRad(rotation, radians);
    RotateTopRad(radians);
    TranslateTop(translation[0], translation[1], translation[2]);
    return 0;
}

// Samples one bone at the given time and at 0 and returns the difference between the two poses,
// with the rotation in degrees. The bone is root[0] unless a third argument names another.
int GetAnimRootDisplacement(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const float time = float(luaL_checknumber(L, 2));
    const char* bone = lua_isstring(L, 3) ? lua_tostring(L, 3) : "root[0]";
    const float duration = AnimationDuration(name);
    VintraMath::TQPair a, b;
    float ta[3], qa[4], tb[3], qb[4];
    // A bone the clip lacks has no motion to report.
    if (duration < 0.0f || !gEdlSource.sampleAnimation(name, bone, std::isfinite(time) ? time : 0.0f, ta, qa) ||
        !gEdlSource.sampleAnimation(name, bone, 0.0f, tb, qb)) {
        lua_pushnil(L);
        return 1;
    }
    a.t = VintraMath::Vec4(ta[0], ta[1], ta[2], 0.0f), a.q = VintraMath::Quat(qa[0], qa[1], qa[2], qa[3]);
    b.t = VintraMath::Vec4(tb[0], tb[1], tb[2], 0.0f), b.q = VintraMath::Quat(qb[0], qb[1], qb[2], qb[3]);
    // With the start pose inverted, the composition cancels it out. A bone without rotation that
    // starts at (1, 0, 0) and stands at (4, 0, 0) gives pos (3, 0, 0); at time 0 the result is no
    // motion.
    b.Invert();
    VintraMath::TQPair d;
    VintraMath::ComposeRigidTransforms(d, a, b);
    float pos[4] = {d.t.x, d.t.y, d.t.z, 0.0f};
    float rot[4];
    QuatToEulerRad(&d.q.x, rot);
    for (float& c : rot)
        c *= kDegPerRad;
    lua_newtable(L);
    const int table = lua_gettop(L);
    PushLuaVector(L, "pos", pos, table);
    PushLuaVector(L, "rot", rot, table);
    return 1;
}

// The three flags are optional and false when left out; the two names are required. Without the
// callback the result is nil, just as for a failed preparation.
int PrepAnim(lua_State* L)
{
    const char* choreSet = luaL_checkstring(L, 1);
    const char* animation = luaL_checkstring(L, 2);
    const bool loop = lua_toboolean(L, 3) != 0, overrideRoot = lua_toboolean(L, 4) != 0;
    const bool allowCollision = lua_toboolean(L, 5) != 0;
    if (gEdlSource.prepAnimation && gEdlSource.prepAnimation(choreSet, animation, loop, overrideRoot, allowCollision))
        lua_pushinteger(L, 1);
    else
        lua_pushnil(L);
    return 1;
}

int PurgeEDLAnimation(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (gEdlSource.purgeAnimation)
        gEdlSource.purgeAnimation(name);
    return 0;
}

int GetCineCameraTarget(lua_State* L)
{
    // Stays all zero when there is no target, so scripts get a vector in every case. A target of
    // (1, 2, 3) comes back as (-1, -2, -3).
    float target[4] = {};
    if (gEdlSource.cameraTarget && gEdlSource.cameraTarget(target))
        target[0] = -target[0], target[1] = -target[1], target[2] = -target[2];
    PushVectorUserdata(L, target);
    return 1;
}

// --- Reading the lists. Every index is read strictly; one out of range
// gives 0 or nil.

// What one reader reads: the kind of element it counts or gives, and its
// arguments in order, each one letter: 'e' EDL, 't' track, 'b' block,
// 'c' clip, 'i' the requires, key, event or segment, 'k' a key type,
// 'h' a channel, 'K' the clip kind (else `clipKind` fixes it).
struct EdlReader {
    EdlAddress::Kind kind;
    const char* arguments;
    // -1 where the reader concerns no clip, or where a 'K' argument supplies the kind at the call.
    int32_t clipKind;
    bool count;          // a count, else the element's table
};

// The kinds here are those the reader table uses for animation, transform, camera and light clips,
// in this order.
bool HasSeps(int32_t kind) { return kind == 0 || kind == 1 || kind == 5 || kind == 7; }

int PushCount(lua_State* L, const EdlAddress& address)
{
    lua_pushinteger(L, CountOf(address));
    return 1;
}

// Serves all the list readers. The closure's first upvalue points to an EdlReader, whose letters
// say which field of the address each Lua argument fills. For GetNumClipSeps, "etbckhK" takes the
// list, track, block, clip, key type, channel and clip kind from arguments 1 to 7.
int ReadEdl(lua_State* L)
{
    const EdlReader& reader = *static_cast<const EdlReader*>(lua_touserdata(L, lua_upvalueindex(1)));
    EdlAddress a;
    a.kind = reader.kind;
    a.clipKind = reader.clipKind;
    int argument = 1;
    // Letter and argument advance together, so the order of the letters is the argument order
    // scripts see; swapping two letters changes the script interface.
    for (const char* field = reader.arguments; *field; ++field, ++argument) {
        switch (*field) {
        case 'e': a.edl = CheckLuaInt32(L, argument); break;
        case 't': a.track = CheckLuaInt32(L, argument); break;
        case 'b': a.block = CheckLuaInt32(L, argument); break;
        case 'c': a.clip = CheckLuaInt32(L, argument); break;
        case 'i': a.item = CheckLuaInt32(L, argument); break;
        case 'h': a.channel = CheckLuaInt32(L, argument); break;
        // Points into the Lua string, which stays valid as long as the argument is on the stack,
        // and so for the whole call.
        case 'k': a.keyType = luaL_checkstring(L, argument); break;
        case 'K': a.clipKind = CheckLuaInt32(L, argument); break;
        default: break;
        }
    }
    // Segment curves belong to anims, transforms, cameras and lights only.
    const bool sepKind = a.kind == EdlAddress::kClipSepChannel || a.kind == EdlAddress::kClipSep;
    // Answered without asking the source, in the form the reader would use anyway: 0 for a count,
    // nil for an element.
    if (sepKind && !HasSeps(a.clipKind)) {
        if (reader.count)
            lua_pushinteger(L, 0);
        else
            lua_pushnil(L);
        return 1;
    }
    // One address serves both forms; for a count, the field of the counted element itself is left
    // unset.
    return reader.count ? PushCount(L, a) : PushElement(L, a);
}

// The camera clip of the EDL that starts first (block start plus clip
// start); of equal starts the later in track, block and clip order.
bool FirstCamera(int32_t edl, EdlAddress* out)
{
    // The map sorts by start time, so its first entry is the earliest camera.
    std::map<float, EdlAddress> byStart;
    EdlAddress tracks;
    tracks.kind = EdlAddress::kTrack, tracks.edl = edl;
    const int32_t trackCount = CountOf(tracks);
    for (int32_t t = 0; t < trackCount; ++t) {
        EdlAddress blocks = tracks;
        blocks.kind = EdlAddress::kBlock, blocks.track = t;
        const int32_t blockCount = CountOf(blocks);
        for (int32_t b = 0; b < blockCount; ++b) {
            EdlAddress block = blocks;
            block.block = b;
            // Clip starts are relative to their block: a block at 10 with a clip at 2.5 gives
            // 12.5. A missing start counts as 0.
            const float blockStart = NumberAttribute(block, "start", 0.0f);
            EdlAddress cameras = block;
            cameras.kind = EdlAddress::kClip, cameras.clipKind = 5;
            const int32_t cameraCount = CountOf(cameras);
            for (int32_t c = 0; c < cameraCount; ++c) {
                EdlAddress camera = cameras;
                camera.clip = c;
                // Assigning through the index replaces an entry with an equal start, which is how
                // the later camera wins a tie.
                byStart[blockStart + NumberAttribute(camera, "start", 0.0f)] = camera;
            }
        }
    }
    if (byStart.empty())
        return false;
    *out = byStart.begin()->second;
    return true;
}

int GetFirstCamera(lua_State* L)
{
    EdlAddress camera;
    if (!FirstCamera(CheckLuaInt32(L, 1), &camera)) {
        lua_pushnil(L);
        return 1;
    }
    return PushElement(L, camera);
}

int GetFirstCameraIds(lua_State* L)
{
    EdlAddress camera;
    if (!FirstCamera(CheckLuaInt32(L, 1), &camera)) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    const int table = lua_gettop(L);
    // Together with the list id, these are the arguments GetCamera takes after it.
    PushLuaInt(L, "trackID", camera.track, table);
    PushLuaInt(L, "blockID", camera.block, table);
    PushLuaInt(L, "clipID", camera.clip, table);
    return 1;
}

// Searches all loaded lists by list, track, block and clip and stops at the first animation clip
// with exactly this name. The ids it returns are those GetAnim expects.
int FindFirstAnim(lua_State* L)
{
    const char* name = lua_isstring(L, 1) ? lua_tostring(L, 1) : nullptr;
    // A missing name makes the count 0, so the loops don't run and the result is nil. This also
    // keeps the null pointer away from the comparison inside.
    const int32_t edlCount = name && gEdlSource.edlCount ? gEdlSource.edlCount() : 0;
    for (int32_t e = 0; e < edlCount; ++e) {
        EdlAddress tracks;
        tracks.kind = EdlAddress::kTrack, tracks.edl = e;
        for (int32_t t = 0, tn = CountOf(tracks); t < tn; ++t) {
            EdlAddress blocks = tracks;
            blocks.kind = EdlAddress::kBlock, blocks.track = t;
            for (int32_t b = 0, bn = CountOf(blocks); b < bn; ++b) {
                EdlAddress anims = blocks;
                anims.kind = EdlAddress::kClip, anims.block = b, anims.clipKind = 0;
                for (int32_t c = 0, cn = CountOf(anims); c < cn; ++c) {
                    EdlAddress anim = anims;
                    anim.clip = c;
                    if (TextAttribute(anim, "name") != name)
                        continue;
                    lua_newtable(L);
                    const int table = lua_gettop(L);
                    PushLuaInt(L, "edlID", e, table);
                    PushLuaInt(L, "trackID", t, table);
                    PushLuaInt(L, "blockID", b, table);
                    PushLuaInt(L, "animID", c, table);
                    return 1;
                }
            }
        }
    }
    lua_pushnil(L);
    return 1;
}

// Parses the text into the attribute by its type; a list or an ignored
// attribute is left alone, vector components not given keep their values.
void ParseAttribute(const EdlScriptAttr& attr, const char* value)
{
    // Numbers that can't be parsed leave the old value, since sscanf then writes nothing.
    switch (attr.type) {
    case EdlScriptAttr::kFloat: std::sscanf(value, "%f", static_cast<float*>(attr.storage)); break;
    case EdlScriptAttr::kInt: std::sscanf(value, "%d", static_cast<int32_t*>(attr.storage)); break;
    case EdlScriptAttr::kText:
        // A field of size 0 would make size - 1 wrap around. With size 8, "walkcycle" is cut to
        // "walkcyc" plus the terminator.
        if (attr.size > 0) {
            char* text = static_cast<char*>(attr.storage);
            std::strncpy(text, value, attr.size - 1);
            text[attr.size - 1] = '\0';
        }
        break;
    case EdlScriptAttr::kBool: {
        // Read into an int because sscanf would write more bytes than a bool holds. Any number
        // other than 0 counts as true.
        int flag = 0;
        if (std::sscanf(value, "%d", &flag) == 1)
            *static_cast<bool*>(attr.storage) = flag != 0;
        break;
    }
    case EdlScriptAttr::kVector: {
        float* v = static_cast<float*>(attr.storage);
        // The text "1,2" sets the first two components and keeps the third.
        std::sscanf(value, "%f,%f,%f", &v[0], &v[1], &v[2]);
        break;
    }
    default: break;
    }
}

// Writes straight into the loaded list, so later readers see the new value. The value always comes
// as text, even for a number or a flag, and ParseAttribute converts it by the attribute's type.
int SetAnimStringAttr(lua_State* L)
{
    EdlAddress a;
    a.kind = EdlAddress::kClip, a.clipKind = 0;
    a.edl = CheckLuaInt32(L, 1), a.track = CheckLuaInt32(L, 2), a.block = CheckLuaInt32(L, 3);
    a.clip = CheckLuaInt32(L, 4);
    const char* name = lua_isstring(L, 5) ? lua_tostring(L, 5) : nullptr;
    const char* value = lua_isstring(L, 6) ? lua_tostring(L, 6) : nullptr;
    if (!name || !value)
        return 0;
    std::vector<EdlScriptAttr> attrs;
    if (AttributesOf(a, &attrs))
        for (const EdlScriptAttr& attr : attrs)
            if (attr.name && attr.storage && std::strcmp(attr.name, name) == 0) {
                ParseAttribute(attr, value);
                return 0;
            }
    // Reached when the clip doesn't exist as well as when it has no such attribute.
    Log(0, "edl.SetAnimStringAttr: Cannot find animation string atrribute %s", name);
    return 0;
}

// Returns false when there is no callback, the same as when the event did not run.
int TriggerEvent(lua_State* L)
{
    const int32_t edl = CheckLuaInt32(L, 1), track = CheckLuaInt32(L, 2), block = CheckLuaInt32(L, 3);
    const char* event = luaL_checkstring(L, 4);
    return PushFlag(L, gEdlSource.triggerEvent && gEdlSource.triggerEvent(edl, track, block, event));
}

// Registers ReadEdl under another name with its own description attached. Only the pointer is
// stored in the closure, so the EdlReader must live as long as the Lua state.
void AddReader(const char* name, const EdlReader* reader, const char* documentation)
{
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    // Lua takes a plain void pointer, hence the cast; ReadEdl turns it back to const and never
    // writes through it.
    lua_pushlightuserdata(L, const_cast<EdlReader*>(reader));
    lua_pushcclosure(L, ReadEdl, 1);
    AddFunctionValue(L, "edl", name, documentation);
    lua_pop(L, 1);
}

// Frees a saved game state without restoring anything from it. The source is kept, so it needn't
// be set again.
void ResetEdlModuleState() { gCine = CinematicState{}; }

} // namespace

// Replaces the whole set of callbacks, so one left empty in the new source is gone even if the old
// one had it.
void SetEdlScriptSource(const EdlScriptSource& source) { gEdlSource = source; }
const EdlScriptSource& GetEdlScriptSource() { return gEdlSource; }

bool IsCinematicPlaying() { return gCine.playing; }

// Forgets a running cinematic without giving anything back: players, frame rate and AI stay as
// they are. A queued name and a pending stop are left alone too.
void ResetCinematicState()
{
    gCine.saved.reset();
    gCine.playing = false;
}

} // namespace MorvekLua

// Resets the state, creates the module, adds the C functions and readers and runs the module
// script at the end, so that the script finds everything in place.
void RegisterEdlScriptModule()
{
    using namespace MorvekLua;
    ResetEdlModuleState();
    AddModule("edl", nullptr);
    static const FunctionRecord kRunning[] = {
        {"LoadEdl", LoadEdl, "Finds or loads an EDL by its file name: its id, nil when it can be neither."},
        {"RunEdl", RunEdl, "Starts the EDL of the file name through the cinematic engine script: 1, nil when cinematics are off."},
        {"FindEdl", FindEdl, "The id of a loaded EDL by name, -1 when it is not loaded."},
        {"GetQueuedEDL", GetQueuedEDL, "The EDL waiting for the current voice-over to end, or nil."},
        {"IsCinematicPlaying", IsCinematicPlayingL, "Whether a cinematic plays."},
        {"IsStopEdlPending", IsStopEdlPending, "Whether the current cinematic was asked to end."},
        {"StopEdl", StopEdl, "Asks the playing cinematic to end."},
        {"Controller", Controller, "Toggles keeping the controller during cinematics."},
        {"Cameras", Cameras, "Toggles the cinematic cameras."},
        {"UseCameras", UseCameras, "Whether the cinematic cameras are used."},
        {"Go", Go, "Starts a cinematic by name without extension, with an option text: its id or nil."},
        {"go", Go, "Starts a cinematic by name without extension, with an option text: its id or nil."},
        {"SetAA", SetAA, "Sets the cinematic antialiasing level, 0 to 9."},
        {"GetAA", GetAA, "The cinematic antialiasing level."},
        {"GetShadowBias", GetShadowBias, "The shadow depth bias."},
        {"SetShadowBias", SetShadowBias, "Sets the shadow depth bias."},
        {"GetShadowNear", GetShadowNear, "The shadow near plane."},
        {"SetShadowNear", SetShadowNear, "Sets the shadow near plane."},
        {"GetFPS", GetFPS, "The frame rate cinematics are authored at."},
        {"List", List, "Lists the loaded EDLs: a table of id to file name."},
        {"list", List, "Lists the loaded EDLs: a table of id to file name."},
        {"Verbose", Verbose, "Toggles verbose cinematics."},
        {"verbose", Verbose, "Toggles verbose cinematics."},
        {"IsVerbose", IsVerbose, "Whether cinematics are verbose."},
        {"IsMovieCapture", IsMovieCapture, "Whether the cinematic is captured as a movie."},
        {"IsEdlSkippable", IsEdlSkippable, "Whether the playing cinematic may be skipped."},
        {"DontRestorePlayer", DontRestorePlayer, "Leaves the player where the cinematic put it."},
        {"DisplayBlockNames", DisplayBlockNames, "Shows or hides the block names."},
        {"IsDisplayBlockNames", IsDisplayBlockNames, "Whether block names are shown."},
        {"PurgeEDLAnimation", PurgeEDLAnimation, "Unloads a cinematic animation nobody holds."},
        {"IsInYourEarEDL", IsInYourEarEDL, "Whether the playing EDL is a voice-over."},
        {"FindFirstAnim", FindFirstAnim, "The ids of the first animation clip of the name, or nil."},
        {"PrepAnim", PrepAnim, "Makes a cinematic animation a chore of a chore set: 1, nil when the animation is missing."},
        {"GetAnimRootDisplacement", GetAnimRootDisplacement, "A bone's motion from an animation's start to a time: {pos, rot}."},
        {"SetAnimStringAttr", SetAnimStringAttr, "Sets an animation clip's attribute from a text."},
        {"TriggerEvent", TriggerEvent, "Runs a block's named event: whether it ran."},
        {"StoreGameState", StoreGameState, "Freezes the game for the cinematic of the id."},
        {"RestoreGameState", RestoreGameState, "Gives the game back after a cinematic."},
        {"SetShowOnlyCineMarkersets", SetShowOnlyCineMarkersets, "Shows only the cinematic marker sets, or all."},
        {"IsShowOnlyCineMarkersets", IsShowOnlyCineMarkersets, "Whether only cinematic marker sets are shown."},
        {"ConvertToGameFOV", ConvertToGameFOV, "A horizontal field of view in degrees as the game's vertical one."},
        {"GetFirstCamera", GetFirstCamera, "edlID: the table of the camera that starts first, or nil."},
        {"GetFirstCameraIds", GetFirstCameraIds, "edlID: {trackID, blockID, clipID} of the first camera, or nil."},
        {"SetRootPosXYZ", SetRootPosXYZ, "Sets the cinematic's root position."},
        {"SetRootRotYPR", SetRootRotYPR, "Sets the cinematic's root rotation in degrees."},
        {"GetRootPos", GetRootPos, "The cinematic's root position."},
        {"GetRootRot", GetRootRot, "The cinematic's root rotation."},
        {"ClearMatrixStack", ClearMatrixStack, "Empties the transform stack."},
        {"IsMatrixStackFull", IsMatrixStackFull, "Whether the transform stack is full."},
        {"PushMatrix", PushMatrix, "Pushes an identity transform."},
        {"PopMatrix", PopMatrix, "Pops the topmost transform."},
        {"SetMatrixIdentity", SetMatrixIdentity, "Resets the topmost transform."},
        {"MatrixTranslate", MatrixTranslate, "Translates the topmost transform."},
        {"MatrixRotate", MatrixRotate, "Rotates the topmost transform by angles in degrees."},
        {"RotMatrixFromLookAt", RotMatrixFromLookAt, "Turns the topmost transform to look along a direction."},
        {"GetMatrix", GetMatrix, "The current transform."},
        {"SetRenTransform", SetRenTransform, "Places an entity at the current transform."},
        {"SetLightTransform", SetLightTransform, "Places a light at the current transform."},
        {"SetLightRotation", SetLightRotation, "Turns a light by angles in degrees."},
        {"GetMatrixTranslation", GetMatrixTranslation, "The current transform's translation."},
        {"GetMatrixRotation", GetMatrixRotation, "The current transform's rotation in degrees."},
        {"SetMatrixFromCameraAnimation", SetMatrixFromCameraAnimation, "Cuts the camera to a camera animation at a time."},
        {"SetMatrixFromPropAnimation", SetMatrixFromPropAnimation, "Moves the topmost transform by a prop animation at a time."},
        {"NotifyTeleport", NoEffect, "Does nothing."},
        {"SetCinematicMode", NoEffect, "Does nothing."},
        {"FlushDebugBuffer", NoEffect, "Does nothing."},
        {"AddDebugOutput", AddDebugOutput, "Does nothing."},
    };
    AddFunctions("edl", kRunning);
    using A = EdlAddress;
    struct NamedReader {
        const char* name;
        EdlReader reader;
        const char* documentation;
    };
    // Static because the closures keep pointers into it. Each row pairs a name with the letters
    // ReadEdl follows and the clip kind: GetBlockSep's "etbkhi" means list, track, block, key
    // type, channel and segment, in this order.
    static const NamedReader kReaderList[] = {
        {"GetNumRequires", {A::kRequires, "e", -1, true}, "edlID: the number of asset requirements."},
        {"GetNumTracks", {A::kTrack, "e", -1, true}, "edlID: the number of tracks."},
        {"GetNumBlocks", {A::kBlock, "et", -1, true}, "edlID, trackID: the number of blocks."},
        {"GetNumBlockKeys", {A::kBlockKey, "etb", -1, true}, "edlID, trackID, blockID: the number of the block's keys."},
        {"GetEdl", {A::kEdl, "e", -1, false}, "edlID: the EDL's table."},
        {"GetRequires", {A::kRequires, "ei", -1, false}, "edlID, requiresID: the requirement's table."},
        {"GetTrack", {A::kTrack, "et", -1, false}, "edlID, trackID: the track's table."},
        {"GetBlock", {A::kBlock, "etb", -1, false}, "edlID, trackID, blockID: the block's table."},
        {"GetBlockKey", {A::kBlockKey, "etbi", -1, false}, "edlID, trackID, blockID, keyID: the key's table."},
        {"GetClip", {A::kClip, "etbcK", -1, false}, "edlID, trackID, blockID, clipID, clip kind: the clip's table."},
        {"GetNumClips", {A::kClip, "etbK", -1, true}, "edlID, trackID, blockID, clip kind: the number of clips."},
        {"GetAnim", {A::kClip, "etbc", 0, false}, "edlID, trackID, blockID, animID: the animation clip's table."},
        {"GetNumAnims", {A::kClip, "etb", 0, true}, "edlID, trackID, blockID: the number of animation clips."},
        {"GetAudio", {A::kClip, "etbc", 2, false}, "edlID, trackID, blockID, audioID: the audio clip's table."},
        {"GetNumAudio", {A::kClip, "etb", 2, true}, "edlID, trackID, blockID: the number of audio clips."},
        {"GetCard", {A::kClip, "etbc", 3, false}, "edlID, trackID, blockID, cardID: the title card's table."},
        {"GetNumCards", {A::kClip, "etb", 3, true}, "edlID, trackID, blockID: the number of title cards."},
        {"GetSubtitle", {A::kClip, "etbc", 4, false}, "edlID, trackID, blockID, subtitleID: the subtitle's table."},
        {"GetNumSubtitles", {A::kClip, "etb", 4, true}, "edlID, trackID, blockID: the number of subtitles."},
        {"GetCamera", {A::kClip, "etbc", 5, false}, "edlID, trackID, blockID, cameraID: the camera clip's table."},
        {"GetNumCameras", {A::kClip, "etb", 5, true}, "edlID, trackID, blockID: the number of camera clips."},
        {"GetEventSet", {A::kClip, "etbc", 6, false}, "edlID, trackID, blockID, eventSetID: the event set's table."},
        {"GetNumEventSets", {A::kClip, "etb", 6, true}, "edlID, trackID, blockID: the number of event sets."},
        {"GetLight", {A::kClip, "etbc", 7, false}, "edlID, trackID, blockID, lightID: the light clip's table."},
        {"GetNumLights", {A::kClip, "etb", 7, true}, "edlID, trackID, blockID: the number of light clips."},
        {"GetPreset", {A::kClip, "etbc", 8, false}, "edlID, trackID, blockID, presetID: the preset's table."},
        {"GetNumPresets", {A::kClip, "etb", 8, true}, "edlID, trackID, blockID: the number of presets."},
        {"GetNumAnimKeys", {A::kClipKey, "etbc", 0, true}, "The number of an animation clip's keys."},
        {"GetAnimKey", {A::kClipKey, "etbci", 0, false}, "An animation clip's key."},
        {"GetNumCamKeys", {A::kClipKey, "etbc", 5, true}, "The number of a camera clip's keys."},
        {"GetCamKey", {A::kClipKey, "etbci", 5, false}, "A camera clip's key."},
        {"GetNumLightKeys", {A::kClipKey, "etbc", 7, true}, "The number of a light clip's keys."},
        {"GetLightKey", {A::kClipKey, "etbci", 7, false}, "A light clip's key."},
        {"GetNumEventSetEvents", {A::kEvent, "etbc", 6, true}, "edlID, trackID, blockID, eventSetID: the number of events."},
        {"GetEventSetEvent", {A::kEvent, "etbci", 6, false}, "edlID, trackID, blockID, eventSetID, eventID: the event."},
        {"GetNumBlockSepChannels", {A::kBlockSepChannel, "etbk", -1, true}, "A block's channel count of a key type."},
        {"GetNumBlockSeps", {A::kBlockSep, "etbkh", -1, true}, "A block channel's segment count."},
        {"GetBlockSep", {A::kBlockSep, "etbkhi", -1, false}, "A block channel's segment."},
        {"GetNumClipSepChannels", {A::kClipSepChannel, "etbckK", -1, true}, "A clip's channel count of a key type."},
        {"GetNumClipSeps", {A::kClipSep, "etbckhK", -1, true}, "A clip channel's segment count."},
        {"GetClipSep", {A::kClipSep, "etbckhiK", -1, false}, "A clip channel's segment."},
        {"GetNumAnimSepChannels", {A::kClipSepChannel, "etbck", 0, true}, "An animation clip's channel count."},
        {"GetNumAnimSeps", {A::kClipSep, "etbckh", 0, true}, "An animation clip channel's segment count."},
        {"GetAnimSep", {A::kClipSep, "etbckhi", 0, false}, "An animation clip channel's segment."},
        {"GetNumXformSepChannels", {A::kClipSepChannel, "etbck", 1, true}, "A transform clip's channel count."},
        {"GetNumXformSeps", {A::kClipSep, "etbckh", 1, true}, "A transform clip channel's segment count."},
        {"GetXformSep", {A::kClipSep, "etbckhi", 1, false}, "A transform clip channel's segment."},
        {"GetNumCameraSepChannels", {A::kClipSepChannel, "etbck", 5, true}, "A camera clip's channel count."},
        {"GetNumCamSeps", {A::kClipSep, "etbckh", 5, true}, "A camera clip channel's segment count."},
        {"GetCamSep", {A::kClipSep, "etbckhi", 5, false}, "A camera clip channel's segment."},
        {"GetNumLightSepChannels", {A::kClipSepChannel, "etbck", 7, true}, "A light clip's channel count."},
        {"GetNumLightSeps", {A::kClipSep, "etbckh", 7, true}, "A light clip channel's segment count."},
        {"GetLightSep", {A::kClipSep, "etbckhi", 7, false}, "A light clip channel's segment."},
    };
    // The loop variable has to be a reference: the address of a copy's reader would be invalid
    // once the iteration ends.
    for (const NamedReader& r : kReaderList)
        AddReader(r.name, &r.reader, r.documentation);
    static const FunctionRecord kReaders[] = {
        {"GetCineCameraTarget", GetCineCameraTarget, "The game camera's look-at target, negated."},
        {"IsLight", IsLight, "Whether the entity is a light."},
        {"SetCompositingMaskMode", SetCompositingMaskMode, "Switches the compositing mask on for a mode above 0."},
        {"TimeReport", NoEffect, "Does nothing."},
    };
    AddFunctions("edl", kReaders);
    RunFileIfPresent("edl");
}
