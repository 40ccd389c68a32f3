#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/JovFile.h"
#include "JovTech/Core/LibJOV/JovMutex.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/McGuffinSystem.h"
#include "JovTech/System/ScriptEngine/ScriptClock.h"
#include "JovTech/System/ScriptEngine/ScriptHeap.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/modules/DebugScriptModules.h"

#include <lauxlib.h>
#include <lualib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace MorvekLua {

namespace {

constexpr size_t kChunkNameSize = 260;

lua_State* gState = nullptr;
ScriptHeap* gHeap = nullptr;   // gState's allocator, closed after it
enum SenderKey { kKeyMorvek, kKeySendMsg, kKeyBroadcastMsg, kKeyName, kKeyOwner, kKeyTarget, kKeyTime, kSenderKeyCount };
int gSenderKeys[kSenderKeyCount];
lua_State* gSenderKeysState = nullptr;   // the state the keys were made on
std::atomic<bool> gShutDown{false};  // the process is exiting: no new collection jobs

uint8_t gOwnErrorFlag = 0;
float gOwnErrorTime = 0.0f;
uint8_t* gErrorFlag = &gOwnErrorFlag;
float* gErrorTime = &gOwnErrorTime;
bool gKeepDebugInfo = false;

void DiscardLog(int, const char*) {}
std::atomic<LogSink> gLogSink{DiscardLog};
// Workers trace beside the main thread; a sink keeps state (the last line,
// its repeat count) and writes one line at a time.
std::mutex gLogMutex;

const uint32_t kGarbageCollectJobCrc = NameCrc("LuaGarbageCollect");

jov_mutex_t& StateMutex()
{
    static jov_mutex_t* mutex = [] {
        auto* m = new jov_mutex_t;
        jov_mutex_init(m);
        // At exit a collection job may still be running on a worker: wait
        // for it, and start none afterwards.
        std::atexit([] {
            gShutDown.store(true);
            jov_mutex_lock(&StateMutex());
            jov_mutex_unlock(&StateMutex());
        });
        return m;
    }();
    return *mutex;
}

// Nothing to do: the Lua runtime ends the process after an error raised
// outside every protected call.
int Panic(lua_State*)
{
    return 0;
}

// The error function of every protected call: the message with a traceback.
int TracebackHandler(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

// Prints the current traceback through the global print.
void PrintTraceback(lua_State* L)
{
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    lua_getfield(L, LUA_GLOBALSINDEX, "print");
    if (lua_istable(L, top + 1) && lua_isfunction(L, top + 2)) {
        lua_getfield(L, top + 1, "traceback");
        if (lua_isfunction(L, -1) && PCall(L, 0, 1)) {
            lua_pushvalue(L, top + 2);
            lua_insert(L, -2);
            PCall(L, 1, 0);
        }
    }
    lua_settop(L, top);
}

void RaiseScriptError()
{
    *gErrorFlag = 1;
    *gErrorTime = kScriptErrorDisplaySeconds;
}

// Logs the message on top of the stack and pops it.
void LogAndPopMessage(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    Log(0, "%s", message != nullptr ? message : "(error object is not a string)");
    lua_pop(L, 1);
}

// Opens the standard libraries without the parts that reach a shell or
// native code: scripts come from data packs.
void OpenLibraries(lua_State* L)
{
    luaL_openlibs(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "os");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "execute");
    }
    lua_getfield(L, LUA_GLOBALSINDEX, "io");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "popen");
    }
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "loadlib");
        // Searchers 3 and 4 load C modules; keep the preload and Lua ones.
        lua_getfield(L, -1, "loaders");
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            lua_rawseti(L, -2, 4);
            lua_pushnil(L);
            lua_rawseti(L, -2, 3);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 3);
}

void CollectStepJob(void*, uintptr_t)
{
    StateLock lock("MorvekLuaStepGarbageCollect_Multiproc");
    if (gState != nullptr)
        lua_gc(gState, LUA_GCSTEP, 4);
}

void CollectFullJob(void*, uintptr_t)
{
    StateLock lock("MorvekLuaGarbageCollect_Multiproc");
    if (gState != nullptr)
        lua_gc(gState, LUA_GCCOLLECT, 0);
}

// The short name of a catalog script for its chunk name: the file name
// without its extension ("Shared/Scripts/init.lua" gives "init").
void ChunkNameFor(char (&out)[kChunkNameSize], const AssetCatalogItem* item, const char* requested)
{
    const char* base = item->BaseName();
    if (base == nullptr || base[0] == '\0')
        base = requested;
    const char* dot = std::strchr(base, '.');
    const int length = dot != nullptr ? static_cast<int>(dot - base) : static_cast<int>(std::strlen(base));
    std::snprintf(out, sizeof out, "@%.*s.lua", length, base);
}

struct DumpTarget {
    JOVOutFile* file;
};

int WriteChunk(lua_State*, const void* data, size_t size, void* user)
{
    auto* target = static_cast<DumpTarget*>(user);
    return target->file->Write(data, size) < size ? 1 : 0;
}

bool EvalNumber(const char* expression, lua_Number* out)
{
    StateLock lock("EvalCmd");
    lua_State* L = gState;
    if (L == nullptr || expression == nullptr)
        return false;
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, expression, std::strlen(expression), "Eval") != 0) {
        LogAndPopMessage(L);
        return false;
    }
    bool produced = false;
    if (PCall(L, 0, 1)) {
        // Only a number counts as a value; nil (text without "return") does not.
        produced = lua_type(L, -1) == LUA_TNUMBER || lua_isnumber(L, -1);
        if (produced)
            *out = lua_tonumber(L, -1);
    }
    lua_settop(L, top);
    return produced;
}

} // namespace

// --- the lock --------------------------------------------------------------

void LockState()
{
    jov_mutex_lock(&StateMutex());
}

void UnlockState()
{
    jov_mutex_unlock(&StateMutex());
}

StateLock::StateLock(const char* label) : mLabel(label)
{
    LockState();
}

StateLock::~StateLock()
{
    UnlockState();
}

// --- start-up --------------------------------------------------------------

int Init()
{
    auto* heap = new ScriptHeap;
    lua_State* L = heap->NewState();
    if (L != nullptr)
        lua_atpanic(L, Panic);
    else
        delete heap;
    {
        StateLock lock("Init");
        gState = L;
        gHeap = L != nullptr ? heap : nullptr;
    }
    if (L == nullptr)
        return 0;

    {
        StateLock lock("Init");
        OpenLibraries(L);
    }
    AddFunctionInternal(nullptr, "print", Globals::Print, nullptr);
    AddFunctionInternal(nullptr, "luaerror", Globals::LuaError, nullptr);
    RunFile("init");
    RunFile("containers");

    AddFunctionInternal(nullptr, "exec", Globals::Exec, nullptr);
    AddFunctionInternal(nullptr, "ScriptExists", Globals::ScriptExists, nullptr);
    AddFunctionInternal(nullptr, "stricrc32", Globals::StriCrc32, nullptr);
    AddFunctionInternal(nullptr, "str2renid", Globals::Str2RenID, nullptr);
    AddFunctionInternal(nullptr, "clockstart", Globals::ClockStart, nullptr);
    AddFunctionInternal(nullptr, "clockstop", Globals::ClockStop, nullptr);
    AddFunctionInternal(nullptr, "OnStateMsg", Globals::OnStateMsg, nullptr);
    AddFunctionInternal(nullptr, "OnSMMsg", Globals::OnSMMsg, nullptr);
    AddFunctionInternal(nullptr, "OnSMUpdate", Globals::OnSMUpdate, nullptr);

    for (const EngineModuleRegistrar& registrar : EngineModuleRegistrars())
        registrar.function();

    StateLock lock("Init");
    return lua_gc(L, LUA_GCCOLLECT, 0);
}

lua_State* GetState()
{
    return gState;
}

const ScriptHeap* GetHeap()
{
    return gHeap;
}

void Shutdown()
{
    StateLock lock("Shutdown");
    if (gState != nullptr)
        lua_close(gState);
    delete gHeap;   // after the close, which frees every block through it
    gHeap = nullptr;
    gState = nullptr;
    gSenderKeysState = nullptr;
    ResetClock();
}

// --- running scripts -------------------------------------------------------

int LoadFile(lua_State* L, const char* name)
{
    StateLock lock("LoadFile");
    const uint32_t crc = name != nullptr ? AssetCatalog::AssetNameCrc(name, false) : 0;
    if (crc == 0) {
        lua_pushfstring(L, "failed to find file '%s'", name != nullptr ? name : "");
        return LUA_ERRFILE;
    }
    AssetCatalog::SetLoadContext(name);
    AssetCatalogItem* item = nullptr;
    void* data = nullptr;
    uint32_t size = 0;
    if (!AssetCatalog::LockAssetData(crc, ASSET_TYPE_SCRIPT, &item, &data, &size) || item == nullptr) {
        lua_pushfstring(L, "failed to load file '%s'", name);
        return LUA_ERRFILE;
    }
    char chunkName[kChunkNameSize];
    ChunkNameFor(chunkName, item, name);
    const int status = luaL_loadbuffer(L, static_cast<const char*>(data), size, chunkName);
    // Compiled straight from the catalog's memory: release the source now.
    AssetCatalog::UnlockAsset(item);
    AssetCatalog::UnloadAsset(item, false);
    return status;
}

void RunFileOnState(lua_State* L, const char* name)
{
    if (L == nullptr)
        return;
    StateLock lock("RunFile");
    const int top = lua_gettop(L);
    if (LoadFile(L, name) == 0)
        PCall(L, 0, 0);
    else
        LogAndPopMessage(L);
    lua_settop(L, top);
}

void RunFile(const char* name)
{
    StateLock lock("RunFile");
    RunFileOnState(gState, name);
}

void RunScript(const char* text, const char* chunkName)
{
    StateLock lock("RunScript");
    lua_State* L = gState;
    if (L == nullptr || text == nullptr)
        return;
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, text, std::strlen(text), chunkName != nullptr ? chunkName : "") == 0)
        PCall(L, 0, 0);
    else
        LogAndPopMessage(L);
    lua_settop(L, top);
}

bool PCall(lua_State* L, int argumentCount, int resultCount)
{
    const int clockIndex = ClockStackIndex();
    const int handler = lua_gettop(L) - argumentCount;
    lua_pushcfunction(L, TracebackHandler);
    lua_insert(L, handler);
    const bool ok = lua_pcall(L, argumentCount, resultCount, handler) == 0;
    if (!ok) {
        LogAndPopMessage(L);
        RaiseScriptError();
    }
    lua_remove(L, handler);
    if (ClockStackIndex() != clockIndex) {
        PrintTraceback(L);
        SwitchClockOff();
    }
    return ok;
}

template <class Number>
static bool EvalInto(const char* expression, Number* out)
{
    lua_Number value = 0;
    if (!EvalNumber(expression, &value))
        return false;
    if (out != nullptr)
        *out = static_cast<Number>(value);  // an int truncates toward zero
    return true;
}

bool EvalCmd(const char* expression, int* out)
{
    return EvalInto(expression, out);
}

bool EvalCmd(const char* expression, float* out)
{
    return EvalInto(expression, out);
}

bool ScriptExists(const char* name)
{
    const uint32_t crc = name != nullptr ? AssetCatalog::AssetNameCrc(name, false) : 0;
    if (crc == 0)
        return false;
    AssetCatalog::SetLoadContext(name);
    // Asked without the failure fallback: a question about a script must not
    // file a placeholder for it. One filed earlier (by running a missing
    // script, carrying the failure script or left empty) does not count.
    const AssetCatalogItem* item = AssetCatalog::FindAsset(crc, ASSET_TYPE_SCRIPT, false);
    return item != nullptr && !item->HasFlag(kAssetItemFailureAsset) && (item->mName != nullptr || item->mData != nullptr);
}

bool GetFieldIfPresent(lua_State* L, int index, const char* globalName)
{
    if (!lua_getmetatable(L, index))
        return false;
    lua_getfield(L, LUA_GLOBALSINDEX, globalName);
    const bool equal = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return equal;
}

void PushModuleField(lua_State* L, const char* module, const char* field)
{
    lua_getfield(L, LUA_GLOBALSINDEX, module);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, field);
        lua_remove(L, -2);
    } else {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

const char* GetErrorString(int status)
{
    switch (status) {
    case LUA_ERRRUN: return "Runtime error";
    case LUA_ERRSYNTAX: return "Syntax error";
    case LUA_ERRMEM: return "Memory allocation error";
    case LUA_ERRERR: return "Error while handling error (bad!)";
    case LUA_ERRFILE: return "Error opening file";
    default: return "Unhandled error";
    }
}

bool CompileFile(lua_State* L, const char* sourcePath, const char* outputPath)
{
    if (luaL_loadfile(L, sourcePath) != 0)
        return false;
    JOVOutFile file;
    if (!file.Open(outputPath, 0)) {
        lua_pop(L, 1);
        return false;
    }
    DumpTarget target{&file};
    const int status = lua_dump(L, WriteChunk, &target, gKeepDebugInfo ? 0 : 1, 0);
    lua_pop(L, 1);
    file.Close();
    // A chunk cut short by a failed write is no chunk.
    return status == 0;
}

// --- world life cycle ------------------------------------------------------

void Reset()
{
    StateLock lock("Reset");
    lua_State* L = gState;
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    PushModuleField(L, "morvek", "Reset");  // missing: calling nil fails like any script error
    PCall(L, 0, 0);
    lua_settop(L, top);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

namespace {

// The senders push their key strings from the registry by index instead of
// interning them anew for every message (see PushSenderKey).
void PushSenderKey(lua_State* L, SenderKey key)
{
    if (gSenderKeysState != L) {
        static const char* const kTexts[kSenderKeyCount] = {"morvek", "SendMsg", "BroadcastMsg", "name",
                                                            "owner",  "target",  "time"};
        for (int i = 0; i < kSenderKeyCount; ++i) {
            lua_pushstring(L, kTexts[i]);
            gSenderKeys[i] = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        gSenderKeysState = L;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, gSenderKeys[key]);
}

// table[key] = handle, raw; nothing for 0.
void SetSenderHandle(lua_State* L, int table, SenderKey key, Morvek::RenID id)
{
    if (id == 0)
        return;
    PushSenderKey(L, key);
    lua_pushrenid(L, id);
    lua_rawset(L, table);
}

// morvek[function](message, [target]) with the message table of one event,
// both looked up raw, in protected mode; the stack is left as it was. A
// missing table or function fails like any script error.
void CallScriptSender(const char* function, const char* name, Morvek::RenID owner, Morvek::RenID target,
                      bool withTarget, float time)
{
    StateLock lock(function);
    lua_State* L = gState;
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    PushSenderKey(L, kKeyMorvek);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        PushSenderKey(L, withTarget ? kKeySendMsg : kKeyBroadcastMsg);
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    // Sized for its four fields at once: grown field by field, the table
    // would be rehashed three times per message.
    lua_createtable(L, 0, 4);
    const int table = lua_gettop(L);
    PushSenderKey(L, kKeyName);
    lua_pushstring(L, name);
    lua_rawset(L, table);
    SetSenderHandle(L, table, kKeyOwner, owner);
    if (withTarget)
        SetSenderHandle(L, table, kKeyTarget, target);
    PushSenderKey(L, kKeyTime);
    lua_pushnumber(L, lua_Number(time));
    lua_rawset(L, table);
    if (withTarget)
        lua_pushrenid(L, target);
    ProfilerBeginZone(function, "MorvekLua.cpp", __LINE__);
    PCall(L, withTarget ? 2 : 1, 0);
    ProfilerEndZone();
    lua_settop(L, top);
}

} // namespace

void SendMsg(const char* name, Morvek::RenID owner, Morvek::RenID target, float time)
{
    if (name == nullptr)
        return;
    CallScriptSender("SendMsg", name, owner, target, true, time);
    // The visual scripts hear the event also when the script handler failed.
    if (Morvek::gpMcGuffinSystem)
        Morvek::gpMcGuffinSystem->RouteEvent(NameCrc(name), owner, target);
}

void BroadcastMsg(const char* name, Morvek::RenID owner, float time)
{
    if (name == nullptr)
        return;
    CallScriptSender("BroadcastMsg", name, owner, 0, false, time);
    if (Morvek::gpMcGuffinSystem)
        Morvek::gpMcGuffinSystem->RouteEvent(NameCrc(name), owner, 0);
}

void NotifyResetFromCheckpoint(Morvek::RenID player)
{
    StateLock lock("NotifyResetFromCheckpoint");
    lua_State* L = gState;
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    PushModuleField(L, "morvek", "NotifyResetFromCheckpoint");
    if (lua_isfunction(L, -1)) {
        lua_pushrenid(L, player);
        PCall(L, 1, 1);
    }
    lua_settop(L, top);
}

uint32_t ScheduleGarbageCollect(bool force, bool step)
{
    if (gShutDown.load())
        return 0;
    if (!force && !JOVMultiprocHasIdleWorker())
        return 0;
    return JOVMultiprocCall(step ? CollectStepJob : CollectFullJob, nullptr, 0, kGarbageCollectJobCrc);
}

// --- trace output and engine services ----------------------------------------

void Log(int level, const char* format, ...)
{
    const LogSink sink = gLogSink.load();
    if (sink == DiscardLog || format == nullptr)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const std::lock_guard<std::mutex> hold(gLogMutex);
    sink(level, text);
}

void SetLogSink(LogSink sink)
{
    gLogSink.store(sink != nullptr ? sink : DiscardLog);
}

LogSink GetLogSink()
{
    const LogSink sink = gLogSink.load();
    return sink == DiscardLog ? nullptr : sink;
}

void SetScriptErrorIndicator(uint8_t* flag, float* displayTime)
{
    StateLock lock("SetScriptErrorIndicator");
    gErrorFlag = flag != nullptr ? flag : &gOwnErrorFlag;
    gErrorTime = displayTime != nullptr ? displayTime : &gOwnErrorTime;
}

uint8_t* ScriptErrorFlag()
{
    return gErrorFlag;
}

float* ScriptErrorDisplayTime()
{
    return gErrorTime;
}

void SetKeepScriptDebugInfo(bool keep)
{
    gKeepDebugInfo = keep;
}

bool KeepScriptDebugInfo()
{
    return gKeepDebugInfo;
}

} // namespace MorvekLua
