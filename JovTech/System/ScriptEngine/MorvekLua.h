#pragma once
// The engine's script host: the one Lua state of the game and the one
// recursive lock every entry into it holds. Scripts come from the asset
// catalog (type ASSET_TYPE_SCRIPT); script errors end in protected calls
// that raise the engine's script-error indicator; the garbage collector is
// stepped on an idle worker of the pool.
//
// The host is a set of free functions over a single global state; there is
// no host object. Module registration lives in ScriptModules.h, the value
// conventions (entities, CRCs, vectors) in ScriptValues.h.

#include "JovTech/System/ScriptEngine/ScriptTypes.h"

#include <lua.h>

#include <cstdint>

namespace MorvekLua {

// --- start-up and the state ----------------------------------------------

int Init();                        // creates the state, the globals and every engine module; the final collection's result
lua_State* GetState();             // null before Init
class ScriptHeap;
const ScriptHeap* GetHeap();       // the state's allocator and its small-block cache (ScriptHeap.h); null before Init
void Shutdown();                   // closes the state (tests and tools; the game keeps it until the process ends)

// --- the script-state lock -----------------------------------------------

void LockState();                  // recursive for the holding thread
void UnlockState();

// Holds the script-state lock for a scope. The label names the entry for
// diagnostics only.
class StateLock {
public:
    explicit StateLock(const char* label);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;
    const char* Label() const { return mLabel; }

private:
    const char* mLabel;
};

// --- running scripts -----------------------------------------------------

void RunFile(const char* name);                                  // catalog script on the global state; errors go to the trace output
void RunFileOnState(lua_State* L, const char* name);             // the same on a given state (the global "exec")
void RunScript(const char* text, const char* chunkName);         // script text on the global state
int LoadFile(lua_State* L, const char* name);                    // Lua status (0, 6 file error, compiler's); chunk or message pushed
bool PCall(lua_State* L, int argumentCount, int resultCount);    // true on success; on failure raises the script-error indicator
bool EvalCmd(const char* expression, int* out);                  // text that returns a number; truncated toward zero
bool EvalCmd(const char* expression, float* out);
bool ScriptExists(const char* name);                             // the catalog has a real script of that name
bool GetFieldIfPresent(lua_State* L, int index, const char* globalName);  // metatable of the value equals the global; stack unchanged
void PushModuleField(lua_State* L, const char* module, const char* field);  // the global table's field; nil when there is no such table
const char* GetErrorString(int status);                          // text of a Lua status code
bool CompileFile(lua_State* L, const char* sourcePath, const char* outputPath);  // compiled chunk written; message pushed on a compile error

// The same operations under the names the engine's other systems use.
inline void DoString(const char* text, const char* chunkName) { RunScript(text, chunkName); }
inline bool EvaluateInt(const char* expression, int* out) { return EvalCmd(expression, out); }
inline bool EvaluateFloat(const char* expression, float* out) { return EvalCmd(expression, out); }

// --- world life cycle ------------------------------------------------------

void Reset();                                                    // morvek.Reset(), then a full collection
void NotifyResetFromCheckpoint(Morvek::RenID player);            // morvek.NotifyResetFromCheckpoint(player) when defined
// A named script message: morvek.SendMsg({name, owner, target, time}, target),
// then the visual scripts hear the name's CRC from the owner to the target
// (also when the script handler failed). Handles of 0 are left out of the table.
void SendMsg(const char* name, Morvek::RenID owner, Morvek::RenID target, float time);
// The same to every listener: morvek.BroadcastMsg({name, owner, time}), then
// the visual scripts hear it from the owner to no one.
void BroadcastMsg(const char* name, Morvek::RenID owner, float time);
void UpdateScripts();                                            // once a frame: morvek.Update(frame time step)
uint32_t ScheduleGarbageCollect(bool force, bool step);          // a collection job on an idle worker (forced: any, or inline); its handle, 0 when none

// --- the trace output ------------------------------------------------------

// Where the trace output goes; the host's own sink discards everything. The
// sink is called one line at a time, whichever thread logs.
using LogSink = void (*)(int level, const char* text);
void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));  // level 0 modules, 1 script components
void SetLogSink(LogSink sink);                                   // null restores the discarding sink
LogSink GetLogSink();

// --- what the host needs of the engine ------------------------------------

// The engine's script-error indicator (a flag byte and a display time in
// seconds). The host only raises it; until the engine points the host at
// its own, the host raises an indicator of its own (ScriptErrorIndicator).
void SetScriptErrorIndicator(uint8_t* flag, float* displayTime);
uint8_t* ScriptErrorFlag();                                      // where the flag currently lives
float* ScriptErrorDisplayTime();
constexpr float kScriptErrorDisplaySeconds = 10.9f;

// The engine's frame time step in seconds, handed to morvek.Update; until
// the engine installs its reader the step is 0.
using TimeStepReader = float (*)();
void SetFrameTimeStepReader(TimeStepReader reader);

// The engine's start-up option that keeps debug information in compiled
// chunks (off: CompileFile strips it).
void SetKeepScriptDebugInfo(bool keep);
bool KeepScriptDebugInfo();

// --- the script clock (globals clockstart and clockstop) -------------------

constexpr int kClockStackSize = 10;
constexpr int kClockOff = -1;                                    // stack index once clocking is switched off
constexpr uint32_t kClockWrapMicroseconds = 1u << 23;            // clockstop results wrap here
uint32_t ClockTicksToMicroseconds(int64_t difference, int64_t ticksPerSecond);  // low 23 bits; 0 for a negative difference
int ClockStackIndex();                                           // open timings, or kClockOff

// The C functions of the host's globals (registered by Init).
namespace Globals {
int Print(lua_State* L);
int LuaError(lua_State* L);
int Exec(lua_State* L);
int ScriptExists(lua_State* L);
int StriCrc32(lua_State* L);
int Str2RenID(lua_State* L);
int ClockStart(lua_State* L);
int ClockStop(lua_State* L);
int OnStateMsg(lua_State* L);
int OnSMMsg(lua_State* L);
int OnSMUpdate(lua_State* L);
} // namespace Globals

} // namespace MorvekLua
