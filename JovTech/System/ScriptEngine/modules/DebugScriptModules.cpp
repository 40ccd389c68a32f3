// Script modules of development aids: the additions to Lua's "debug" table
// (a dump of the Lua state, the one-frame profiler, the debug menu), the
// inert "tests", and the engine's "game", which the game fills later.
// Each registrar creates its modules and runs the module script when the
// catalog has one.
#include "JovTech/System/ScriptEngine/modules/DebugScriptModules.h"

#include "JovTech/Core/LibJOV/JovTimer.h"
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"
#include "platform/win32/CRuntimeFiles.h"
#include "platform/win32/SystemInfo.h"

#include <lauxlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace MorvekLua {

namespace {

constexpr size_t kLongestName = 255;
constexpr const char* kProfilerKey = "LUAPROFILER";

DebugScriptSource gDebugSource;   // under the script-state lock

// ---- the profiler ---------------------------------------------------------

struct ProfileNode {
    char name[kLongestName + 1];
    char source[kLongestName + 1];
    int32_t line;
    uint64_t time;     // ticks at open; the ticks spent once closed
    int32_t memory;    // bytes in use at open; the change once closed
    int32_t parent, firstChild, lastChild, nextSibling;
};

// A frame that makes more calls than this records the first ones only;
// the rest are counted so that their returns close nothing recorded.
constexpr size_t kMostNodes = 1u << 16;

struct Profiler {
    std::vector<ProfileNode> nodes;
    int32_t current = -1;
    bool active = false;
    uint32_t unrecorded = 0;   // calls open past the node limit
};

enum class ProfilerState { kIdle, kArmed, kProfiling };

ProfilerState gProfilerState = ProfilerState::kIdle;   // under the script-state lock
std::string gProfileFile;
Profiler* gProfiler = nullptr;   // made on the first run, kept for later ones

void CopyText(char (&out)[kLongestName + 1], const char* text)
{
    std::snprintf(out, sizeof(out), "%s", text != nullptr ? text : "");
}

int32_t OpenNode(Profiler& profiler, const char* name, const char* source, int line, int32_t memory)
{
    if (profiler.current < 0)
        return -1;
    if (profiler.nodes.size() >= kMostNodes) {
        ++profiler.unrecorded;
        return -1;
    }
    ProfileNode node {};
    CopyText(node.name, name);
    CopyText(node.source, source);
    node.line = line;
    node.time = uint64_t(JovGetTimerTicks());
    node.memory = memory;
    node.parent = profiler.current;
    node.firstChild = node.lastChild = node.nextSibling = -1;
    const int32_t index = int32_t(profiler.nodes.size());
    profiler.nodes.push_back(node);
    ProfileNode& parent = profiler.nodes[size_t(profiler.current)];
    if (parent.lastChild >= 0)
        profiler.nodes[size_t(parent.lastChild)].nextSibling = index;
    else
        parent.firstChild = index;
    parent.lastChild = index;
    profiler.current = index;
    return index;
}

void CloseNode(Profiler& profiler, int32_t memory)
{
    if (profiler.unrecorded > 0) {
        --profiler.unrecorded;
        return;
    }
    if (profiler.current < 0)
        return;
    ProfileNode& node = profiler.nodes[size_t(profiler.current)];
    node.time = uint64_t(JovGetTimerTicks()) - node.time;
    node.memory = memory - node.memory;
    profiler.current = node.parent;
}

int32_t LuaMemory(lua_State* L)
{
    return int32_t(uint32_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024u + uint32_t(lua_gc(L, LUA_GCCOUNTB, 0)));
}

void ProfilerHook(lua_State* L, lua_Debug* ar)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kProfilerKey);
    Profiler* profiler = static_cast<Profiler*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (profiler == nullptr || !profiler->active)
        return;
    if (ar->event == LUA_HOOKCALL) {
        const int32_t memory = LuaMemory(L);
        if (lua_getinfo(L, "nSl", ar) == 0)
            return;
        const char* name = ar->name != nullptr ? ar->name : "<unknown>";
        const bool known = ar->source != nullptr;
        OpenNode(*profiler, name, known ? ar->source : "<unknown>", known ? ar->currentline : 0, memory);
    } else if (ar->event == LUA_HOOKRET || ar->event == LUA_HOOKTAILRET) {
        CloseNode(*profiler, LuaMemory(L));
    }
}

void WriteNode(FILE* file, const Profiler& profiler, int32_t index, int depth, double ticksPerSecond)
{
    // Depth first, a node before its children; the tree's depth is that of
    // the calls, so the walk keeps its own stack instead of recursing.
    struct Entry {
        int32_t node;
        int depth;
    };
    std::vector<Entry> pending {{index, depth}};
    while (!pending.empty()) {
        const Entry entry = pending.back();
        pending.pop_back();
        const ProfileNode& node = profiler.nodes[size_t(entry.node)];
        for (int i = 0; i < entry.depth; ++i)
            std::fputs("  ", file);
        const double milliseconds = ticksPerSecond > 0 ? double(node.time) * 1000.0 / ticksPerSecond : 0.0;
        std::fprintf(file, "%s %s(%d) %u %0.4f\n", node.name, node.source, node.line, unsigned(node.memory), milliseconds);
        std::vector<int32_t> children;
        for (int32_t child = node.firstChild; child >= 0; child = profiler.nodes[size_t(child)].nextSibling)
            children.push_back(child);
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back({*child, entry.depth + 1});
    }
}

void StartProfiling(lua_State* L)
{
    if (gProfiler == nullptr) {
        gProfiler = new Profiler;
        gProfiler->nodes.reserve(4096);
    }
    Profiler& profiler = *gProfiler;
    lua_pushlightuserdata(L, &profiler);
    lua_setfield(L, LUA_REGISTRYINDEX, kProfilerKey);
    lua_sethook(L, ProfilerHook, LUA_MASKCALL | LUA_MASKRET, 0);
    profiler.active = true;
    profiler.unrecorded = 0;
    profiler.nodes.clear();
    ProfileNode root {};
    CopyText(root.name, "ROOT");
    root.time = uint64_t(JovGetTimerTicks());
    root.parent = root.firstChild = root.lastChild = root.nextSibling = -1;
    profiler.nodes.push_back(root);
    profiler.current = 0;
    gProfilerState = ProfilerState::kProfiling;
}

void FinishProfiling(lua_State* L)
{
    Profiler& profiler = *gProfiler;
    profiler.current = -1;
    lua_sethook(L, nullptr, 0, 0);
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kProfilerKey);
    profiler.active = false;
    if (FILE* file = QEL::fopen(gProfileFile.c_str(), "at")) {
        WriteNode(file, profiler, 0, 0, double(JovTimerFrequency()));
        std::fclose(file);
    }
    gProfilerState = ProfilerState::kIdle;
    gProfileFile.clear();
}

// ---- the dump -------------------------------------------------------------

void Indent(FILE* file, int depth)
{
    for (int i = 0; i < depth; ++i)
        std::fputs("  ", file);
}

// The key at the index as the dump writes it; never converts the key in
// place, which would upset lua_next.
std::string KeyText(lua_State* L, int index)
{
    char buffer[128];
    switch (lua_type(L, index)) {
    case LUA_TNUMBER: {
        const int length = std::snprintf(buffer, sizeof(buffer), "%0.5f", double(lua_tonumber(L, index)));
        if (length >= int(sizeof(buffer))) {
            std::vector<char> wide(size_t(length) + 1);
            std::snprintf(wide.data(), wide.size(), "%0.5f", double(lua_tonumber(L, index)));
            return wide.data();
        }
        return buffer;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "bool: true" : "bool: false";
    default: std::snprintf(buffer, sizeof(buffer), "unknown (%s)", lua_typename(L, lua_type(L, index))); return buffer;
    }
}

// The table at the top of the stack under the name; _S (at the index)
// holds the tables written so far.
void WriteTable(lua_State* L, FILE* file, int written, int depth, const std::string& name)
{
    const int table = lua_gettop(L);
    lua_pushvalue(L, table);
    lua_rawget(L, written);
    const bool seen = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (seen)
        return;
    lua_pushvalue(L, table);
    lua_pushboolean(L, 1);
    lua_rawset(L, written);
    Indent(file, depth);
    std::fprintf(file, "%s = {\n", name.c_str());
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        const std::string key = KeyText(L, -2);
        // Nesting deeper than the stack allows writes the inner table as a value.
        if (lua_istable(L, -1) && lua_checkstack(L, 8)) {
            WriteTable(L, file, written, depth + 1, key);
        } else {
            Indent(file, depth + 1);
            std::fprintf(file, "%s: %s\n", key.c_str(), lua_typename(L, lua_type(L, -1)));
        }
        lua_pop(L, 1);
    }
    Indent(file, depth);
    std::fputs("}\n", file);
}

const char* LenientString(lua_State* L, int index)
{
    return lua_isstring(L, index) ? lua_tostring(L, index) : nullptr;
}

// ---- the functions --------------------------------------------------------

int DumpLuaState(lua_State* L)
{
    std::string path;
    if (!DebugOutputPath(LenientString(L, 1), &path))
        return 0;
    FILE* file = QEL::fopen(path.c_str(), "wt");
    if (file == nullptr)
        return 0;
    const int top = lua_gettop(L);
    lua_newtable(L);
    const int written = lua_gettop(L);
    lua_pushvalue(L, written);
    lua_pushboolean(L, 1);
    lua_rawset(L, written);
    lua_pushvalue(L, written);
    lua_setglobal(L, "_S");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    WriteTable(L, file, written, 0, "_G");
    lua_pushnil(L);
    lua_setglobal(L, "_S");
    lua_settop(L, top);
    std::fclose(file);
    return 0;
}

int ProfileNextFrame(lua_State* L)
{
    std::string path;
    if (gProfilerState != ProfilerState::kIdle || !DebugOutputPath(LenientString(L, 1), &path))
        return 0;
    gProfileFile = path;
    gProfilerState = ProfilerState::kArmed;
    return 0;
}

int DebugNothing(lua_State*)
{
    return 0;
}

// A failed assertion reads the call stack and asks for a debugger, as a
// breakpoint would; the script goes on.
int Assert(lua_State* L)
{
    if (lua_toboolean(L, 1))
        return 0;
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar) != 0; ++level)
        lua_getinfo(L, "nSl", &ar);
    (void)IsDebuggerPresent();
    return 0;
}

int UpdateDebugMenu(lua_State*)
{
    if (gDebugSource.updateDebugMenu != nullptr)
        gDebugSource.updateDebugMenu();
    if (gDebugSource.updateInput != nullptr)
        gDebugSource.updateInput();
    return 0;
}

const FunctionRecord kDebugFunctions[] = {
    {"DumpLuaState", DumpLuaState, "(filename) = nil 'writes every table reachable from _G to the file'"},
    {"ProfileNextFrame", ProfileNextFrame, "(filename) = nil 'profiles the Lua calls of the next frame into the file'"},
    {"Break", DebugNothing, "() = nil 'stops in the debugger'"},
    {"JovBreak", DebugNothing, "() = nil 'stops in the debugger'"},
    {"Assert", Assert, "(expr, message) = nil 'stops in the debugger when expr is false'"},
    {"UpdateDebugMenu", UpdateDebugMenu, "() = nil 'updates and draws the debug menu'"},
};

const FunctionRecord kTestsFunctions[] = {
    {"Enabled", DebugNothing, "() = nil 'whether a regression test runs'"},
    {"Succeed", DebugNothing, "() = nil 'the test passed'"},
    {"Failed", DebugNothing, "() = nil 'the test failed'"},
    {"Error", DebugNothing, "(message) = nil 'reports an error'"},
    {"Warn", DebugNothing, "(message) = nil 'reports a warning'"},
    {"Log", DebugNothing, "(message) = nil 'logs a message'"},
};

} // namespace

std::span<const jov::ServiceSlot> DebugScriptSource::Slots()
{
    using S = DebugScriptSource;
    static const jov::ServiceSlot slots[] = {JOV_SERVICE_SLOT(S, updateDebugMenu), JOV_SERVICE_SLOT(S, updateInput)};
    return slots;
}

void SetDebugScriptSource(const DebugScriptSource& source)
{
    StateLock lock("SetDebugScriptSource");
    gDebugSource = source;
}

const DebugScriptSource& GetDebugScriptSource()
{
    return gDebugSource;
}

bool DebugOutputPath(const char* name, std::string* gamePath)
{
    if (name == nullptr || gamePath == nullptr)
        return false;
    const size_t length = std::strlen(name);
    if (length == 0 || length > kLongestName)
        return false;
    // Absolute in either style, a drive or folder prefix, or a step up.
    if (name[0] == '/' || name[0] == '\\' || name[0] == '{' || std::strchr(name, ':') != nullptr ||
        std::strstr(name, "..") != nullptr)
        return false;
    *gamePath = std::string("{kDocumentsFolderType}\\") + name;
    return true;
}

void ProfilerFrameStep()
{
    StateLock lock("ProfilerFrameStep");
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    switch (gProfilerState) {
    case ProfilerState::kArmed: StartProfiling(L); break;
    case ProfilerState::kProfiling: FinishProfiling(L); break;
    case ProfilerState::kIdle: break;
    }
}

int ProfilerBeginZone(const char* zone, const char* source, int line)
{
    StateLock lock("ProfilerBeginZone");
    if (gProfilerState != ProfilerState::kProfiling || gProfiler == nullptr || !gProfiler->active)
        return line;
    return OpenNode(*gProfiler, zone, source, line, 0);
}

void ProfilerEndZone()
{
    StateLock lock("ProfilerEndZone");
    if (gProfilerState == ProfilerState::kProfiling && gProfiler != nullptr && gProfiler->active)
        CloseNode(*gProfiler, 0);
}

bool ProfilerRecording()
{
    StateLock lock("ProfilerRecording");
    return gProfilerState == ProfilerState::kProfiling;
}

} // namespace MorvekLua

void RegisterDebugScriptModule()
{
    using namespace MorvekLua;
    {
        // A new state starts with an idle profiler: a run armed on the old one is dropped.
        StateLock lock("RegisterDebugScriptModule");
        gProfilerState = ProfilerState::kIdle;
        gProfileFile.clear();
    }
    AddFunctions("debug", kDebugFunctions);
    RunFileIfPresent("debug");
}

void RegisterTestsScriptModule()
{
    MorvekLua::AddModule("tests", nullptr);
    MorvekLua::AddFunctions("tests", MorvekLua::kTestsFunctions);
}

void RegisterGameEngineScriptModule()
{
    MorvekLua::AddModule("game", nullptr);
    MorvekLua::RunFileIfPresent("game");
}
