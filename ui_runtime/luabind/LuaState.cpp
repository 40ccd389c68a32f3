#include "ui_runtime/luabind/LuaState.h"

#include "ui_runtime/luabind/ClassEvents.h"
#include "ui_runtime/luabind/LuaLibraries.h"

#include <lauxlib.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace Kivra {

namespace {

constexpr int kTracebackFirstLevels = 12;
constexpr int kTracebackLastLevels = 10;

// Every block of a state goes through the pools under the tag "Lua". Lua is
// C: a failed allocation answers null, never an exception.
void* LuaStatePoolAlloc(void*, void* block, size_t oldSize, size_t newSize)
{
    if (newSize == 0) {
        if (block)
            LuaFree(block, oldSize);
        return nullptr;
    }
    try {
        return LuaRealloc(block, block ? oldSize : 0, newSize, __FILE__, __LINE__, "LuaStatePoolAlloc");
    } catch (...) {
        return nullptr;
    }
}

// The message handler of every call: the message, then Lua 5.0's traceback
// text, built on the Lua stack one level at a time.
int LuaTraceback(lua_State* L)
{
    if (lua_gettop(L) >= 1 && !lua_isnil(L, 1) && !lua_isstring(L, 1))
        return 1;   // not a text: handed back unchanged
    if (lua_gettop(L) >= 1 && lua_isstring(L, 1)) {
        lua_pushvalue(L, 1);
        lua_pushliteral(L, "\n");
        lua_pushliteral(L, "stack traceback:");
        lua_concat(L, 3);
    } else {
        lua_pushliteral(L, "stack traceback:");
    }
    lua_Debug ar;
    bool firstPart = true;
    // Lua 5.0's walk: the level counter runs one ahead of the level read,
    // so the first part shows levels 1 to 11 and the second the last 10.
    int level = 1;
    while (lua_getstack(L, level++, &ar)) {
        if (level > kTracebackFirstLevels && firstPart) {
            if (!lua_getstack(L, level + kTracebackLastLevels, &ar)) {
                --level;   // no more than the last levels remain: show them all
            } else {
                lua_pushliteral(L, "\n\t...");
                lua_concat(L, 2);
                while (lua_getstack(L, level + kTracebackLastLevels, &ar))
                    ++level;
            }
            firstPart = false;
            continue;
        }
        lua_getinfo(L, "Snl", &ar);
        lua_pushfstring(L, "\n\t%s:", ar.short_src);
        int pieces = 2;
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%d:", ar.currentline);
            ++pieces;
        }
        if (ar.namewhat && *ar.namewhat)
            lua_pushfstring(L, " in function `%s'", ar.name ? ar.name : "?");
        else if (*ar.what == 'm')
            lua_pushliteral(L, " in main chunk");
        else if (*ar.what == 'C' || *ar.what == 't')
            lua_pushliteral(L, " ?");
        else
            lua_pushfstring(L, " in function <%s:%d>", ar.short_src, ar.linedefined);
        lua_concat(L, pieces + 1);
    }
    return 1;
}

// tostring(value at 1), in a protected call so that a bad __tostring cannot end the process.
int LuaToTextProtected(lua_State* L)
{
    lua_getglobal(L, "tostring");
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    if (lua_type(L, -1) != LUA_TSTRING)
        return luaL_error(L, "`tostring' must return a string");
    return 1;
}

} // namespace

// ---- state ------------------------------------------------------------------

CLuaState::CLuaState(IBridge* printSink, uint32_t libraries) : mPrintSink(printSink)
{
    mL = lua_newstate(&LuaStatePoolAlloc, nullptr);
    if (!mL)
        throw std::bad_alloc();
    if (!OpenLuaLibraries(mL, libraries)) {
        lua_close(mL);
        throw std::bad_alloc();
    }
    lua_pushlightuserdata(mL, mL);
    lua_pushlightuserdata(mL, this);
    lua_rawset(mL, LUA_REGISTRYINDEX);
    lua_pushcfunction(mL, &HostPrint);
    lua_setglobal(mL, "print");
    OpenToluaRuntime(mL);
    lua_pushcfunction(mL, &LuaTraceback);
    mTracebackIndex = lua_gettop(mL);
}

CLuaState::~CLuaState()
{
    lua_close(mL);
}

CLuaState* CLuaState::FromInterpreter(lua_State* L)
{
    if (!L)
        return nullptr;
    lua_pushlightuserdata(L, L);
    lua_rawget(L, LUA_REGISTRYINDEX);
    CLuaState* state = static_cast<CLuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

void CLuaState::ReportError(const char* text) const
{
    if (mErrorCallback)
        mErrorCallback(text);
}

CLuaFunction* CLuaState::Parse(const char* name, const char* text, int length)
{
    mLoadError.clear();
    const size_t size = length < 1 ? (text ? std::strlen(text) : 0) : size_t(length);
    if (IsBinaryChunk(text, size)) {
        mLoadError = AK_STRING(name ? name : "?") + ": precompiled chunks are not accepted";
        ReportError(mLoadError.c_str());
        return nullptr;
    }
    if (luaL_loadbuffer(mL, text ? text : "", size, name) != 0) {
        const char* message = lua_tostring(mL, -1);
        mLoadError = message ? message : "?";
        lua_pop(mL, 1);
        ReportError(mLoadError.c_str());
        return nullptr;
    }
    CLuaFunction* function = nullptr;
    try {
        function = PoolNew<CLuaFunction>("CLuaFunction", this, -1);
    } catch (...) {
        lua_pop(mL, 1);
        throw;
    }
    lua_pop(mL, 1);
    return function;
}

void CLuaState::SetGlobal(const char* name, const SLuaVariant& value)
{
    PushVariant(value);
    lua_setglobal(mL, name);
}

void CLuaState::PushVariant(const SLuaVariant& value)
{
    switch (value.type) {
    case LUA_TNIL: lua_pushnil(mL); break;
    case LUA_TBOOLEAN: lua_pushboolean(mL, value.value.boolean); break;
    case LUA_TLIGHTUSERDATA: lua_pushlightuserdata(mL, value.value.pointer); break;
    case LUA_TNUMBER: lua_pushnumber(mL, value.value.number); break;
    case LUA_TSTRING: lua_pushstring(mL, value.value.string ? value.value.string : ""); break;
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TUSERDATA: lua_pushvalue(mL, value.index); break;
    default: break;
    }
}

void CLuaState::PushVariants(const TLuaVariantVector& values)
{
    for (const SLuaVariant& value : values)
        PushVariant(value);
}

SLuaVariant CLuaState::ReadVariant(int index) const
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(mL) + 1 + index;
    SLuaVariant v;
    v.type = lua_type(mL, index);
    v.index = index;
    switch (v.type) {
    case LUA_TBOOLEAN: v.value.boolean = lua_toboolean(mL, index); break;
    case LUA_TLIGHTUSERDATA:
    case LUA_TUSERDATA: v.value.pointer = lua_touserdata(mL, index); break;
    case LUA_TNUMBER: v.value.number = float(lua_tonumber(mL, index)); break;
    case LUA_TSTRING: v.value.string = lua_tostring(mL, index); break;
    default: break;
    }
    return v;
}

void CLuaState::Raise(const char* text)
{
    luaL_error(mL, "%s", text);
    __builtin_unreachable();
}

const char* CLuaState::ToText(int index)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(mL) + 1 + index;
    lua_pushcfunction(mL, &LuaToTextProtected);
    lua_pushvalue(mL, index);
    if (lua_pcall(mL, 1, 1, 0) != 0)
        return nullptr;
    return lua_tostring(mL, -1);
}

CLuaObject CLuaState::NewTable()
{
    lua_newtable(mL);
    CLuaObject table(this, -1);
    lua_pop(mL, 1);
    return table;
}

CLuaObject CLuaState::NewWeakTable()
{
    lua_newtable(mL);
    lua_newtable(mL);
    lua_pushstring(mL, "__mode");
    lua_pushstring(mL, "v");
    lua_rawset(mL, -3);
    lua_setmetatable(mL, -2);
    CLuaObject table(this, -1);
    lua_pop(mL, 1);
    return table;
}

void* CLuaState::IsUserType(int index, const char* type)
{
    tolua_Error err{};
    if (lua_isnil(mL, index) || !tolua_isusertype(mL, index, type, 0, &err))
        return nullptr;
    return tolua_tousertype(mL, index, nullptr);
}

void CLuaState::PushUserType(void* object, const char* type)
{
    tolua_pushusertype(mL, object, type);
}

// print(...): the texts of the arguments by "tostring", tab-separated, with no line end, to the sink.
// The pieces are joined on the Lua stack: an error raised on the way (a bad
// "__tostring") unwinds past no host object.
int CLuaState::HostPrint(lua_State* L)
{
    CLuaState* state = FromInterpreter(L);
    if (!state)
        return 0;
    const int n = lua_gettop(L);
    luaL_checkstack(L, 2 * n + 2, "too many arguments to print");
    lua_getglobal(L, "tostring");
    const int tostring = n + 1;
    int pieces = 0;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) {
            lua_pushliteral(L, "\t");
            ++pieces;
        }
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (lua_type(L, -1) != LUA_TSTRING)
            return luaL_error(L, "`tostring' must return a string to `print'");
        ++pieces;
    }
    if (pieces == 0)
        lua_pushliteral(L, "");
    else
        lua_concat(L, pieces);
    size_t length = 0;
    const char* joined = lua_tolstring(L, -1, &length);
    if (state->mPrintSink)
        state->mPrintSink->OnPrint(AK_STRING(joined, length));
    return 0;
}

// ---- references ---------------------------------------------------------------

CLuaObject::CLuaObject(CLuaState* state) : mState(state)
{
    lua_State* L = mState->GetInterpreter();
    lua_pushlightuserdata(L, this);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    mType = LUA_TNIL;
}

CLuaObject::CLuaObject(CLuaState* state, int index) : mState(state)
{
    Store(index);
}

CLuaObject::CLuaObject(const CLuaObject& other) : mState(other.mState)
{
    lua_State* L = mState->GetInterpreter();
    lua_pushlightuserdata(L, const_cast<CLuaObject*>(&other));
    lua_rawget(L, LUA_REGISTRYINDEX);
    Store(-1);
    lua_pop(L, 1);
}

CLuaObject& CLuaObject::operator=(const CLuaObject& other)
{
    if (this == &other)
        return *this;
    Release();
    mState = other.mState;
    lua_State* L = mState->GetInterpreter();
    lua_pushlightuserdata(L, const_cast<CLuaObject*>(&other));
    lua_rawget(L, LUA_REGISTRYINDEX);
    Store(-1);
    lua_pop(L, 1);
    mIndex = 0;
    return *this;
}

CLuaObject::~CLuaObject()
{
    Release();
}

void CLuaObject::Store(int index)
{
    lua_State* L = mState->GetInterpreter();
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + 1 + index;
    lua_pushlightuserdata(L, this);
    lua_pushvalue(L, index);
    mType = lua_type(L, -1);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int CLuaObject::Push()
{
    lua_State* L = mState->GetInterpreter();
    lua_pushlightuserdata(L, this);
    lua_rawget(L, LUA_REGISTRYINDEX);
    mIndex = lua_gettop(L);
    return mIndex;
}

void CLuaObject::Remove()
{
    if (mIndex)
        lua_remove(mState->GetInterpreter(), mIndex);
    mIndex = 0;
}

void CLuaObject::Release()
{
    lua_State* L = mState->GetInterpreter();
    lua_pushlightuserdata(L, this);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    mType = LUA_TNIL;
}

bool CLuaObject::Equals(const CLuaObject& other) const
{
    lua_State* L = mState->GetInterpreter();
    lua_pushlightuserdata(L, const_cast<CLuaObject*>(this));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, const_cast<CLuaObject*>(&other));
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool equal = lua_equal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return equal;
}

void CLuaObject::SetField(const SLuaVariant& key, const SLuaVariant& value)
{
    CLuaStackGuard table(mState, *this);
    mState->PushVariant(key);
    mState->PushVariant(value);
    lua_settable(mState->GetInterpreter(), table.GetIndex());
}

bool CLuaObject::GetField(const SLuaVariant& key, SLuaVariant& value)
{
    lua_State* L = mState->GetInterpreter();
    const int table = Push();
    mState->PushVariant(key);
    lua_gettable(L, table);
    lua_remove(L, table);
    mIndex = 0;
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    value = mState->ReadVariant(-1);
    return true;
}

void CLuaObject::SetArraySize(int n)
{
    CLuaStackGuard table(mState, *this);
    luaL_setn(mState->GetInterpreter(), table.GetIndex(), n);
}

CLuaFunction::CLuaFunction(CLuaState* state, int index) : CLuaObject(state, index) {}

int CLuaFunction::Call(const TLuaVariantVector& arguments)
{
    CLuaState* state = GetState();
    lua_State* L = state->GetInterpreter();
    mStatus = 0;
    mErrorText.clear();
    mResultCount = 0;
    const int top = lua_gettop(L);
    lua_pushvalue(L, state->GetTracebackIndex());
    const int handler = lua_gettop(L);
    Push();
    state->PushVariants(arguments);
    mStatus = lua_pcall(L, int(arguments.size()), LUA_MULTRET, handler);
    if (mStatus != 0) {
        const char* message = lua_tostring(L, -1);
        mErrorText = message ? message : "(error object is not a string)";
        state->ReportError(mErrorText.c_str());
        lua_settop(L, top);
        return -1;
    }
    lua_remove(L, handler);
    mResultCount = lua_gettop(L) - top;
    for (int i = 0; i < kKeptResults; ++i)
        mResults[i] = i < mResultCount ? state->ReadVariant(top + 1 + i) : SLuaVariant::Nil();
    return mResultCount;
}

// ---- stack guard ----------------------------------------------------------------

CLuaStackGuard::CLuaStackGuard(CLuaState* state, const char* text, bool removeOnDestroy)
    : mState(state), mRemoveOnDestroy(removeOnDestroy)
{
    lua_pushstring(state->GetInterpreter(), text);
    Took();
}

CLuaStackGuard::CLuaStackGuard(CLuaState* state, CLuaObject& object, bool removeOnDestroy)
    : mState(state), mRemoveOnDestroy(removeOnDestroy)
{
    object.Push();
    Took();
}

CLuaStackGuard::CLuaStackGuard(CLuaState* state, float number, bool removeOnDestroy)
    : mState(state), mRemoveOnDestroy(removeOnDestroy)
{
    lua_pushnumber(state->GetInterpreter(), number);
    Took();
}

CLuaStackGuard::CLuaStackGuard(CLuaState* state, bool boolean, bool removeOnDestroy)
    : mState(state), mRemoveOnDestroy(removeOnDestroy)
{
    lua_pushboolean(state->GetInterpreter(), boolean);
    Took();
}

CLuaStackGuard::CLuaStackGuard(CLuaState* state, std::nullptr_t, bool removeOnDestroy)
    : mState(state), mRemoveOnDestroy(removeOnDestroy)
{
    lua_pushnil(state->GetInterpreter());
    Took();
}

CLuaStackGuard::~CLuaStackGuard()
{
    if (mRemoveOnDestroy && mIndex)
        lua_remove(mState->GetInterpreter(), mIndex);
}

} // namespace Kivra
