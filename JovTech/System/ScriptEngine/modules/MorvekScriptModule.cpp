// Script module "morvek": world and level flow, frame clock, input maps, engine-wide services.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/MorvekScriptModule.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/modules/DebugScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include <lauxlib.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// Gives scripts world flow, input, capture, catalog and clock services by reading their arguments
// and calling a slot of the installed MorvekScriptSource. The source is one global behind a mutex;
// callers work on a copy, and an empty slot yields false, 0, an empty string or no action. The
// time step comes from a separate atomic reader, which is this function, giving 0, until another
// is set. In the other direction UpdateScripts passes that time step to the script function
// morvek.Update. Names without an effect are bound to small shared functions, some of which still
// check their arguments.
float NoTimeStep()
{
    return 0.0f;
}

// Never null, because SetFrameTimeStepReader puts NoTimeStep in place of a null reader;
// GetDeltaTime and UpdateScripts therefore call it without a test.
std::atomic<MorvekLua::TimeStepReader> gTimeStepReader{NoTimeStep};

using MorvekLua::MorvekScriptSource;

// Protects the copying of the source only. No callback runs under it, so a callback can lead back
// into a function that takes the lock again.
std::mutex gMorvekSourceLock;
MorvekScriptSource gMorvekSource;

// A copy keeps the test for null and the call that follows on the same pointer, whatever another
// thread installs meanwhile.
MorvekScriptSource MorvekSource()
{
    std::lock_guard<std::mutex> hold(gMorvekSourceLock);
    return gMorvekSource;
}

// Gives null instead of raising an error when the argument is missing or of another type; a number
// is converted to a string in place. The text belongs to Lua and holds only while the value stays
// on the stack.
const char* MorvekLenientString(lua_State* L, int index)
{
    return lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
}

// The 0 is the number of Lua results, which lets the wrappers return this call directly. Steps
// that need no name pass null.
int MorvekFlow(MorvekScriptSource::LevelFlow step, const char* name)
{
    const MorvekScriptSource source = MorvekSource();
    if (source.levelFlow != nullptr)
        source.levelFlow(step, name);
    return 0;
}

int LoadWorld(lua_State* L)
{
    const char* world = MorvekLenientString(L, 1);
    // A missing or wrong argument is ignored without an error, but an empty string is passed on to
    // the callback.
    return world != nullptr ? MorvekFlow(MorvekScriptSource::kLoadWorld, world) : 0;
}

int ReLoadWorld(lua_State*)
{
    return MorvekFlow(MorvekScriptSource::kReloadWorld, nullptr);
}

// The campaign keeps the outro name in a 128-byte buffer: a longer one is refused here.
int SetCustomOutro(lua_State* L)
{
    const char* movie = MorvekLenientString(L, 1);
    // The length leaves out the terminator: 127 characters fill 128 bytes and pass, 128 are
    // refused. Refusing leaves the earlier outro as it was, and the script gets no sign of it.
    if (movie == nullptr || lua_objlen(L, 1) >= 128)
        return 0;
    return MorvekFlow(MorvekScriptSource::kSetCustomOutro, movie);
}

int FinishLevel(lua_State*)
{
    return MorvekFlow(MorvekScriptSource::kFinishLevel, nullptr);
}

int FailLevel(lua_State*)
{
    return MorvekFlow(MorvekScriptSource::kFailLevel, nullptr);
}

// Also bound to the name "AfterCredits", so a change here alters both script functions.
int AbortLevel(lua_State*)
{
    return MorvekFlow(MorvekScriptSource::kAbortLevel, nullptr);
}

// Looks at no argument and returns no value, so a call with any arguments succeeds.
int MorvekNothing(lua_State*)
{
    return 0;
}

// One explicit nil is not the same as no result: tostring(morvek.GetMarkerSetID()) gives "nil",
// while with no value at all it would raise an error.
int MorvekNil(lua_State* L)
{
    lua_pushnil(L);
    return 1;
}

// A fixed answer that asks the engine nothing; IsWin32 and IsFinal share it.
int MorvekTrue(lua_State* L)
{
    lua_pushboolean(L, 1);
    return 1;
}

// The fixed counterpart, shared by the two console checks.
int MorvekFalse(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

// Reads its one string argument strictly and does nothing more.
int MorvekCheckString(lua_State* L)
{
    // The text is not used; the call stays for its error when the argument is neither a string nor
    // a number.
    luaL_checkstring(L, 1);
    return 0;
}

int MorvekFlagResult(lua_State* L, MorvekScriptSource::EngineFlag flag)
{
    const MorvekScriptSource source = MorvekSource();
    // An empty slot reads as false, so a script waiting for loading to end does not hang when no
    // source is installed.
    lua_pushboolean(L, source.engineFlag != nullptr && source.engineFlag(flag));
    return 1;
}

int IsStillDynamicLoading(lua_State* L)
{
    return MorvekFlagResult(L, MorvekScriptSource::kDynamicLoading);
}

int IsMicroConsoleActive(lua_State* L)
{
    return MorvekFlagResult(L, MorvekScriptSource::kConsoleActive);
}

int IsMakingLevelPack(lua_State* L)
{
    return MorvekFlagResult(L, MorvekScriptSource::kMakingLevelPack);
}

int GetDeltaTime(lua_State* L)
{
    // The first pair of brackets belongs to the atomic load, the second calls the reader it gave.
    // UpdateScripts takes its argument from the same reader.
    lua_pushnumber(L, gTimeStepReader.load()());
    return 1;
}

int GetTotalGameTime(lua_State* L)
{
    const MorvekScriptSource source = MorvekSource();
    lua_pushnumber(L, source.totalGameTime != nullptr ? source.totalGameTime() : 0.0f);
    return 1;
}

int GetLoadedWorld(lua_State* L)
{
    const MorvekScriptSource source = MorvekSource();
    // The slot may be empty and the callback may answer null; both end as an empty string, so a
    // script can compare the result without a test for nil. Lua copies the text, so the pointer
    // need only last until the push.
    const char* world = source.loadedWorld != nullptr ? source.loadedWorld() : nullptr;
    lua_pushstring(L, world != nullptr ? world : "");
    return 1;
}

int SetTimeScale(lua_State* L)
{
    // Checked before the source is looked at, so a wrong argument raises an error in any case. The
    // number is passed on as given; limits are left to the callback.
    const float scale = float(luaL_checknumber(L, 1));
    const MorvekScriptSource source = MorvekSource();
    if (source.setTimeScale != nullptr)
        source.setTimeScale(scale);
    return 0;
}

int Quit(lua_State*)
{
    const MorvekScriptSource source = MorvekSource();
    if (source.quit != nullptr)
        source.quit();
    return 0;
}

// One path for all input map steps. A step that has no use for an argument gets null, 0 or false
// in its place, and the meaning of the answer depends on the step; without a slot it is 0.
uint32_t MorvekInputMap(MorvekScriptSource::InputMapStep step, const char* name, int controller, bool flag)
{
    const MorvekScriptSource source = MorvekSource();
    return source.inputMap != nullptr ? source.inputMap(step, name, controller, flag) : 0;
}

int InputPushMap(lua_State* L)
{
    const char* map = luaL_checkstring(L, 1);
    const int controller = MorvekLua::CheckLuaInt32(L, 2);
    // Optional: a missing third argument reads as false and the previous map is not asked to be
    // deactivated.
    const bool deactivatePrevious = lua_toboolean(L, 3) != 0;
    // Exactly 1 counts as pushed; another non-zero answer is reported to the script as false.
    lua_pushboolean(L, MorvekInputMap(MorvekScriptSource::kPushMap, map, controller, deactivatePrevious) == 1);
    return 1;
}

int InputPopMap(lua_State* L)
{
    // The controller is checked while the call's arguments are being built, so a wrong one raises
    // an error before anything is popped.
    MorvekInputMap(MorvekScriptSource::kPopMap, nullptr, MorvekLua::CheckLuaInt32(L, 1), false);
    return 0;
}

int InputRemoveMap(lua_State* L)
{
    const char* map = luaL_checkstring(L, 1);
    MorvekInputMap(MorvekScriptSource::kRemoveMap, map, MorvekLua::CheckLuaInt32(L, 2), false);
    return 0;
}

int InputAddMapDirectory(lua_State* L)
{
    // The 0 only fills the controller's place; scripts cannot name a controller for this step.
    MorvekInputMap(MorvekScriptSource::kAddMapFolder, luaL_checkstring(L, 1), 0, false);
    return 0;
}

int InputIsMapOnStack(lua_State* L)
{
    const char* map = luaL_checkstring(L, 1);
    const int controller = MorvekLua::CheckLuaInt32(L, 2);
    // Here any non-zero answer means yes, in contrast to the exact 1 that InputPushMap wants.
    lua_pushboolean(L, MorvekInputMap(MorvekScriptSource::kIsMapOnStack, map, controller, false) != 0);
    return 1;
}

int InputStopAllRumble(lua_State*)
{
    MorvekInputMap(MorvekScriptSource::kStopAllRumble, nullptr, 0, false);
    return 0;
}

// The value of a mapped action: false or 0 on the input object's error.
float MorvekAction(lua_State* L, MorvekScriptSource::ActionQuery query)
{
    // The action travels as the CRC of its name, so the callback never sees the text.
    const uint32_t action = NameCrc(luaL_checkstring(L, 1));
    const int controller = MorvekLua::CheckLuaInt32(L, 2);
    const MorvekScriptSource source = MorvekSource();
    float value = 0.0f;
    // When the callback fails, whatever it wrote to value is discarded. A script therefore reads
    // the same 0 or false for an action at rest, a failed query and an empty slot.
    if (source.inputAction == nullptr || !source.inputAction(query, action, controller, &value))
        return 0.0f;
    return value;
}

int InputIsMappedButtonSatisfied(lua_State* L)
{
    // Any value other than 0 is true, negative ones included.
    lua_pushboolean(L, MorvekAction(L, MorvekScriptSource::kSatisfied) != 0.0f);
    return 1;
}

int InputIsMappedButtonDown(lua_State* L)
{
    lua_pushboolean(L, MorvekAction(L, MorvekScriptSource::kDown) != 0.0f);
    return 1;
}

// Differs from InputGetMappedButtonValue only in the query it sends; the number is passed on
// without scaling.
int InputGetMappedAxisValue(lua_State* L)
{
    lua_pushnumber(L, MorvekAction(L, MorvekScriptSource::kAxis));
    return 1;
}

int InputGetMappedButtonValue(lua_State* L)
{
    lua_pushnumber(L, MorvekAction(L, MorvekScriptSource::kValue));
    return 1;
}

int InputRumble(lua_State* L)
{
    // The three arguments are checked before the source is fetched, so a call with a wrong one
    // raises an error and starts no rumble.
    const float intensity = float(luaL_checknumber(L, 1));
    const float duration = float(luaL_checknumber(L, 2));
    const int controller = MorvekLua::CheckLuaInt32(L, 3);
    const MorvekScriptSource source = MorvekSource();
    if (source.rumble != nullptr)
        source.rumble(intensity, duration, controller);
    return 0;
}

// Reads its integer arguments strictly; the heap reports are empty in this build.
int MorvekCheckInt(lua_State* L)
{
    // The number is dropped. The check keeps a call with a wrong argument failing, though nothing
    // is reported.
    MorvekLua::CheckLuaInt32(L, 1);
    return 0;
}

// Both arguments must be numbers; the first one that fails stops the call.
int MorvekCheckTwoInts(lua_State* L)
{
    MorvekLua::CheckLuaInt32(L, 1);
    MorvekLua::CheckLuaInt32(L, 2);
    return 0;
}

// Wants a number and then a string, in that order, and writes no file.
int DumpHeap(lua_State* L)
{
    MorvekLua::CheckLuaInt32(L, 1);
    luaL_checkstring(L, 2);
    return 0;
}

// --- pause, switches and captures -----------------------------------------

int PauseGame(lua_State* L)
{
    // Follows Lua's idea of truth: PauseGame() and PauseGame(nil) ask to resume, while
    // PauseGame(0) pauses, because 0 is true in Lua.
    const bool paused = lua_toboolean(L, 1) != 0;
    const MorvekScriptSource source = MorvekSource();
    if (source.pauseGame != nullptr)
        source.pauseGame(paused);
    return 0;
}

// The caller has already read the value from the stack, so the state is not needed here. The
// returned 0 tells Lua there are no results.
int MorvekSwitch(lua_State* L, MorvekScriptSource::EngineSwitch which, bool on)
{
    const MorvekScriptSource source = MorvekSource();
    if (source.setEngineSwitch != nullptr)
        source.setEngineSwitch(which, on);
    (void)L;
    return 0;
}

int SetDebugDraw(lua_State* L)
{
    // Lua truth decides again: a call without an argument switches the drawing off, and 0 switches
    // it on.
    return MorvekSwitch(L, MorvekScriptSource::kDebugDraw, lua_toboolean(L, 1) != 0);
}

int SetDebugDrawGravity(lua_State* L)
{
    return MorvekSwitch(L, MorvekScriptSource::kDebugDrawGravity, lua_toboolean(L, 1) != 0);
}

int BlackWhileLoading(lua_State* L)
{
    // Its result count is ignored, because this function returns a value of its own. That value is
    // true even when the slot is empty.
    MorvekSwitch(L, MorvekScriptSource::kBlackWhileLoading, true);
    lua_pushboolean(L, 1);
    return 1;
}

// Hands out a pointer to the settings and not a copy, so a write through it changes what the
// callback's owner sees. It is null when the slot is empty or the callback has no settings, and
// callers must test it.
MorvekLua::MorvekCaptureSettings* MorvekCapture()
{
    const MorvekScriptSource source = MorvekSource();
    return source.captureSettings != nullptr ? source.captureSettings() : nullptr;
}

// A non-empty name replaces the file name (31 characters kept); the capture starts.
int StartMovieCapture(lua_State* L)
{
    const char* name = MorvekLenientString(L, 1);
    if (MorvekLua::MorvekCaptureSettings* capture = MorvekCapture()) {
        // Without a name, or with an empty one, the file name already stored stays in use. The
        // name is written before the flag is set, so the capture is not switched on with the old
        // name still in place.
        if (name != nullptr && name[0] != '\0')
            std::snprintf(capture->fileName, sizeof capture->fileName, "%s", name);
        capture->movieCapture = true;
    }
    return 0;
}

int StopMovieCapture(lua_State*)
{
    if (MorvekLua::MorvekCaptureSettings* capture = MorvekCapture()) {
        // The flag goes down before the name is emptied. A later StartMovieCapture() without a
        // name then starts with an empty file name, not the last one used.
        capture->movieCapture = false;
        capture->fileName[0] = '\0';
    }
    return 0;
}

int SetCaptureFrameNumber(lua_State* L)
{
    // Checked even when there are no settings to write to, so a wrong argument is reported in
    // either case.
    const int32_t frame = MorvekLua::CheckLuaInt32(L, 1);
    if (MorvekLua::MorvekCaptureSettings* capture = MorvekCapture())
        capture->frameNumber = frame;
    return 0;
}

int GetCaptureFrameNumber(lua_State* L)
{
    const MorvekLua::MorvekCaptureSettings* capture = MorvekCapture();
    // 0 stands both for frame 0 and for missing settings.
    lua_pushnumber(L, capture != nullptr ? lua_Number(capture->frameNumber) : 0);
    return 1;
}

int SetCaptureFrameNumberState(lua_State* L)
{
    // The setter takes a number, where any value but 0 switches appending on, while the matching
    // getter answers with a boolean.
    const bool append = MorvekLua::CheckLuaInt32(L, 1) != 0;
    if (MorvekLua::MorvekCaptureSettings* capture = MorvekCapture())
        capture->appendFrameNumber = append;
    return 0;
}

int GetCaptureFrameNumberState(lua_State* L)
{
    const MorvekLua::MorvekCaptureSettings* capture = MorvekCapture();
    // False also covers missing settings; the null test must come first.
    lua_pushboolean(L, capture != nullptr && capture->appendFrameNumber);
    return 1;
}

// --- the asset catalog -----------------------------------------------------

int MorvekCatalog(MorvekScriptSource::CatalogStep step, const char* name)
{
    // Shared path for the catalog steps. It returns no Lua results, so a script does not learn
    // whether the step had any effect.
    const MorvekScriptSource source = MorvekSource();
    if (source.catalog != nullptr)
        source.catalog(step, name);
    return 0;
}

int AssetCatalogWriteAccesses(lua_State*)
{
    // The file name is fixed here and cannot be chosen by the script.
    return MorvekCatalog(MorvekScriptSource::kWriteAccesses, "accessed_assets.txt");
}

int PurgeAllDynamic(lua_State*)
{
    return MorvekCatalog(MorvekScriptSource::kPurgeAllDynamic, nullptr);
}

int EnableDynamicLoad(lua_State* L)
{
    // The number only selects which of the two opposite steps is sent; no on or off state is kept
    // in this module.
    const bool enable = MorvekLua::CheckLuaInt32(L, 1) != 0;
    return MorvekCatalog(enable ? MorvekScriptSource::kEnableDynamicLoad : MorvekScriptSource::kDisableDynamicLoad, nullptr);
}

int CacheAsset(lua_State* L)
{
    const char* asset = luaL_checkstring(L, 1);
    // An empty name is dropped here and never reaches the catalog, while a missing argument raises
    // an error one line earlier.
    return asset[0] != '\0' ? MorvekCatalog(MorvekScriptSource::kCacheAsset, asset) : 0;
}

// --- development entry points ---------------------------------------------

int MorvekPlatformTest(MorvekScriptSource::TestStep step)
{
    // Common path of the three save tests, which take no arguments and give the script no result.
    const MorvekScriptSource source = MorvekSource();
    if (source.platformTest != nullptr)
        source.platformTest(step);
    return 0;
}

int SaveTest(lua_State*)
{
    return MorvekPlatformTest(MorvekScriptSource::kSaveTest);
}

int LoadTest(lua_State*)
{
    return MorvekPlatformTest(MorvekScriptSource::kLoadTest);
}

int DeleteTest(lua_State*)
{
    return MorvekPlatformTest(MorvekScriptSource::kDeleteTest);
}

int TriggerAchievement(lua_State* L)
{
    // The number goes to the callback as it is, without a check of its range.
    const int achievement = MorvekLua::CheckLuaInt32(L, 1);
    const MorvekScriptSource source = MorvekSource();
    if (source.triggerAchievement != nullptr)
        source.triggerAchievement(achievement);
    return 0;
}

// The name is copied into a buffer of the module's own, which the movie
// queue may keep until the movie plays; a longer name is cut to fit it.
int MovieTest(lua_State* L)
{
    static char movie[256];
    const char* file = luaL_checkstring(L, 1);
    // Keeps at most 255 bytes and always ends the text. The copy is made even when no source is
    // installed.
    std::snprintf(movie, sizeof movie, "%s", file);
    const MorvekScriptSource source = MorvekSource();
    if (source.movieTest != nullptr)
        source.movieTest(movie);
    return 0;
}

// Pairs script names with functions, and several names may share one: entries without an effect
// use MorvekNothing, or one of the checking functions where a wrong argument should still raise an
// error. SetTimeScale and FileCacheGetStats are missing from the table because the registrar adds
// them singly.
const MorvekLua::FunctionRecord kMorvekFunctions[] = {
    {"UnusedReport", MorvekNothing, "() no report in this build"},
    {"LoadWorld", LoadWorld, "(world) goes to the campaign level of that name, or loads it as a plain level"},
    {"ReLoadWorld", ReLoadWorld, "() reloads the current level at the end of the frame"},
    {"SetCustomOutro", SetCustomOutro, "(movie) the outro movie of the current campaign level"},
    {"FinishLevel", FinishLevel, "() on to the next level, with the end-of-level results"},
    {"FailLevel", FailLevel, "() on to the next level, without the end-of-level results"},
    {"AbortLevel", AbortLevel, "() back to the main menu"},
    {"AfterCredits", AbortLevel, "() back to the main menu"},
    {"RunCut", MorvekNothing, "(name) no effect"},
    {"EndCut", MorvekNothing, "() no effect"},
    {"GetMarkerSetID", MorvekNil, "() always nil"},
    {"IsStillDynamicLoading", IsStillDynamicLoading, "() whether dynamic loading is busy"},
    {"BlackWhileLoading", BlackWhileLoading, "() the screen stays black for the next three loading frames; true"},
    {"IsMicroConsoleActive", IsMicroConsoleActive, "() whether the micro console is open"},
    {"InputRumble", InputRumble, "(intensity, duration, controller) rumbles the controller while in game"},
    {"InputPushMap", InputPushMap, "(map, controller [, deactivatePrevious]) pushes an input map; whether it was"},
    {"InputPopMap", InputPopMap, "(controller) pops the top input map"},
    {"InputRemoveMap", InputRemoveMap, "(map, controller) removes the input map from the stack"},
    {"InputAddMapDirectory", InputAddMapDirectory, "(folder) input maps are looked for there too"},
    {"InputIsMapOnStack", InputIsMapOnStack, "(map, controller) whether the map is on the stack"},
    {"InputIsMappedButtonSatisfied", InputIsMappedButtonSatisfied, "(action, controller) the action's state"},
    {"InputIsMappedButtonDown", InputIsMappedButtonDown, "(action, controller) whether the action is held"},
    {"InputShowAllInputMaps", MorvekNothing, "() no log in this build"},
    {"InputStopAllRumble", InputStopAllRumble, "() stops every controller's rumble"},
    {"AssetCatalogWriteAccesses", AssetCatalogWriteAccesses, "() writes the assets accessed so far to accessed_assets.txt"},
    {"PurgeAllDynamic", PurgeAllDynamic, "() unloads every dynamically loaded asset"},
    {"EnableDynamicLoad", EnableDynamicLoad, "(flag) switches dynamic loading on for a non-zero number"},
    {"SetDebugDraw", SetDebugDraw, "(on) the engine's debug drawing"},
    {"SetDebugDrawGravity", SetDebugDrawGravity, "(on) the engine's debug drawing of gravity"},
    {"GetDeltaTime", GetDeltaTime, "() this frame's time step in seconds"},
    {"GetTotalGameTime", GetTotalGameTime, "() the game time in seconds"},
    {"GetLoadedWorld", GetLoadedWorld, "() the name of the loaded world"},
    {"InputGetMappedAxisValue", InputGetMappedAxisValue, "(action, controller) the action's axis value"},
    {"InputGetMappedButtonValue", InputGetMappedButtonValue, "(action, controller) the action's value"},
    {"TraceDump", MorvekCheckString, "(name) no effect"},
    {"VideoTest", MorvekCheckString, "(name) no effect"},
    {"CacheAsset", CacheAsset, "(asset) preloads the asset"},
    {"SetConsoleTextColor_Red", MorvekNothing, "(bright) no effect"},
    {"SetConsoleTextColor_Gree", MorvekNothing, "(bright) no effect"},
    {"SetConsoleTextColor_Blue", MorvekNothing, "(bright) no effect"},
    {"SetConsoleTextColor_Yellow", MorvekNothing, "(bright) no effect"},
    {"SetConsoleTextColor_Magenta", MorvekNothing, "(bright) no effect"},
    {"SetConsoleTextColor_Cyan", MorvekNothing, "(bright) no effect"},
    {"SetConsoleTextColor_Gray", MorvekNothing, "(bright) no effect"},
    {"PauseGame", PauseGame, "(paused) pauses the game, or resumes it at the next frame"},
    {"ConsoleOut", MorvekNothing, "(text) no effect"},
    {"ToggleTraceChannel", MorvekCheckString, "(channel) no effect"},
    {"IsWin32", MorvekTrue, "() true"},
    {"IsXBox360", MorvekFalse, "() false"},
    {"IsPS3", MorvekFalse, "() false"},
    {"IsMakingLevelPack", IsMakingLevelPack, "() whether the engine makes a level pack"},
    {"HeapBySize", MorvekCheckInt, "(heap) no report in this build"},
    {"HeapByCategory", MorvekCheckInt, "(heap) no report in this build"},
    {"DumpHeap", DumpHeap, "(heap, file) no report in this build"},
    {"HeapFromSize", MorvekCheckTwoInts, "(size, heap) no report in this build"},
    {"HeapSmallAlloc", MorvekCheckInt, "(heap) no report in this build"},
    {"HeapFreeReport", MorvekCheckInt, "(heap) no report in this build"},
    {"HeapCompact", MorvekCheckInt, "(heap) no report in this build"},
    {"HeapPrintReport", MorvekNothing, "() no report in this build"},
    {"DumpLoadedAssets", MorvekCheckString, "(path) no report in this build"},
    {"IsFinal", MorvekTrue, "() true"},
    {"SaveTest", SaveTest, "() saves a test record as FOO.BIN"},
    {"LoadTest", LoadTest, "() loads FOO.BIN into a buffer of the module's"},
    {"DeleteTest", DeleteTest, "() deletes the test save"},
    {"TriggerAchievement", TriggerAchievement, "(achievement) sets the achievement for the engine's user"},
    {"MovieTest", MovieTest, "(file) plays the movie at the end of the frame with the HUD hidden"},
    {"Quit", Quit, "() ends the engine's main loop"},
    {"StartPIXCapture", MorvekNothing, "() no effect"},
    {"StopPIXCapture", MorvekNothing, "() no effect"},
    {"SetCaptureFrameNumber", SetCaptureFrameNumber, "(frame) the capture frame number"},
    {"GetCaptureFrameNumber", GetCaptureFrameNumber, "() the capture frame number"},
    {"StartMovieCapture", StartMovieCapture, "([file]) starts the movie capture, under the file name when one is given"},
    {"StopMovieCapture", StopMovieCapture, "() stops the movie capture and forgets its file name"},
    {"SetCaptureFrameNumberState", SetCaptureFrameNumberState, "(flag) whether captures append their frame number"},
    {"GetCaptureFrameNumberState", GetCaptureFrameNumberState, "() whether captures append their frame number"},
    {"LUA_RefUnusedFunctions_DO_NOT_CALL", MorvekNothing, "() no effect"},
};

// The numbers have a gap at 4. The closing record has the value 0 like the first entry, so only
// its null name sets it apart from "NULL".
const MorvekLua::IntegerConstant kHeaps[] = {
    {0, "NULL", nullptr},          {1, "GFX_CPU", nullptr},     {2, "ASSETS_CPU", nullptr},
    {3, "DMM_CPU", nullptr},       {5, "VURIZIZE_CPU", nullptr}, {6, "HAVOK_CPU", nullptr},
    {7, "AUDIO_CPU", nullptr},     {8, "VFX_CPU", nullptr},     {9, "MISC_CPU", nullptr},
    {10, "GFX_GPU", nullptr},      {11, "ASSETS_GPU", nullptr}, {12, "VFX_GPU", nullptr},
    {13, "MISC_GPU", nullptr},     {14, "GFX_RENDERER", nullptr}, {0, nullptr, nullptr},
};

} // namespace

void RegisterMorvekScriptModule()
{
    // The module must exist before functions, containers and constants are added to it by name.
    MorvekLua::AddModule("morvek", nullptr);
    MorvekLua::AddFunctions("morvek", kMorvekFunctions);
    // The container is made first because the next call puts MAX into it; scripts read the number
    // as morvek.players.MAX.
    MorvekLua::AddConstantContainer("morvek", "players");
    MorvekLua::AddIntegerConstant("morvek", "players", "MAX", 4);
    MorvekLua::AddConstantTable("morvek", "heaps", kHeaps);
    MorvekLua::AddFunctionInternal("morvek", "SetTimeScale", SetTimeScale, "(scale) the time scale the clock blends toward");
    MorvekLua::AddFunctionInternal("morvek", "FileCacheGetStats", MorvekNothing, "() no effect");
    // Last, so the module script sees the functions and constants above. This is also a chance for
    // it to define the Update function that UpdateScripts looks up.
    MorvekLua::RunFileIfPresent("morvek");
}

namespace MorvekLua {

// Swaps the whole struct under the lock, so a concurrent reader gets the old set of callbacks or
// the new one, not parts of both. A call that already took its copy finishes with the old one.
void SetMorvekScriptSource(const MorvekScriptSource& source)
{
    std::lock_guard<std::mutex> hold(gMorvekSourceLock);
    gMorvekSource = source;
}

void SetFrameTimeStepReader(TimeStepReader reader)
{
    // Passing null goes back to a time step of 0 and keeps the stored pointer callable.
    gTimeStepReader.store(reader != nullptr ? reader : NoTimeStep);
}

void UpdateScripts()
{
    // Taken before the state is fetched and held until the function returns, so it covers the
    // script's whole Update call.
    StateLock lock("UpdateScripts");
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    // Runs on every update that has a state, before the script is called and whether or not that
    // call succeeds.
    ProfilerFrameStep();
    const int top = lua_gettop(L);
    // Looked up anew at each update, so a script that replaces morvek.Update takes effect at the
    // next one.
    PushModuleField(L, "morvek", "Update");
    lua_pushnumber(L, gTimeStepReader.load()());
    // One argument and no results. The outcome is ignored: a failing Update does not stop the
    // caller, and it is tried again at the next update.
    PCall(L, 1, 0);
    // Removes whatever a failed call may have left, so the stack does not grow from update to
    // update.
    lua_settop(L, top);
}

} // namespace MorvekLua
