#include "JovTech/System/ScriptEngine/ScriptValues.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <lauxlib.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>

namespace MorvekLua {

namespace {

std::atomic<RenNameResolver> gRenNameResolver{nullptr};

int AbsoluteIndex(lua_State* L, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

void* PointerOf(uint32_t value)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

uint32_t ValueOf(const void* pointer)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// The globals whose tables are the vector and matrix metatables. Vectors go
// back and forth with every script call on positions, so the names are made
// into Lua strings once per state (kept in the registry under the address of
// `slot`) rather than hashed and looked up on each use.
struct TypeGlobal {
    const char* name;
    char slot;
};
TypeGlobal gVectorGlobal{"_Vector", 0};
TypeGlobal gMatrixGlobal{"_Matrix", 0};

// Pushes the global, as lua_getfield on the globals table does.
void PushTypeGlobal(lua_State* L, TypeGlobal& global)
{
    lua_pushlightuserdata(L, &global.slot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushstring(L, global.name);
        lua_pushlightuserdata(L, &global.slot);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_gettable(L, LUA_GLOBALSINDEX);
}

// Whether the value at index has the global's table as its metatable.
bool HasTypeMetatable(lua_State* L, int index, TypeGlobal& global)
{
    if (!lua_getmetatable(L, index))
        return false;
    PushTypeGlobal(L, global);
    const bool equal = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return equal;
}

// Pushes a new userdata of the given size and gives it the metatable held
// by the global (none when the global is not a table).
void* PushTypedUserdata(lua_State* L, size_t size, TypeGlobal& metatableGlobal)
{
    void* block = lua_newuserdata(L, size);
    PushTypeGlobal(L, metatableGlobal);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1);
    return block;
}

[[noreturn]] void RaiseText(lua_State* L, const char* text)
{
    lua_pushstring(L, text);
    lua_error(L);
    __builtin_unreachable();
}

constexpr const char* kInvalidVector = "Trying to get an invalid vector from lua.";

// The block of a typed userdata, or a Lua error with the given text.
float* ToTypedUserdata(lua_State* L, int index, TypeGlobal& metatableGlobal, const char* error)
{
    if (lua_type(L, index) == LUA_TUSERDATA && HasTypeMetatable(L, index, metatableGlobal))
        return static_cast<float*>(lua_touserdata(L, index));
    RaiseText(L, error);
}

} // namespace

void lua_pushrenid(lua_State* L, Morvek::RenID id)
{
    if (id == 0)
        lua_pushnil(L);
    else
        lua_pushlightuserdata(L, PointerOf(id));
}

void PushLuaRenID(lua_State* L, const char* name, Morvek::RenID id, int tableIndex)
{
    const int table = AbsoluteIndex(L, tableIndex);
    lua_pushstring(L, name);
    lua_pushrenid(L, id);
    lua_rawset(L, table);
}

namespace {

// Runs push (which leaves one value) and stores it as table[name].
template <class Push>
void SetTableField(lua_State* L, const char* name, int tableIndex, Push push)
{
    const int table = AbsoluteIndex(L, tableIndex);
    lua_pushstring(L, name);
    push();
    lua_rawset(L, table);
}

std::mutex gMessageNamesLock;

std::map<std::string, uint32_t>& MessageNames()
{
    static std::map<std::string, uint32_t> names;
    return names;
}

} // namespace

void PushLuaFloat(lua_State* L, const char* name, float value, int tableIndex)
{
    SetTableField(L, name, tableIndex, [&] { lua_pushnumber(L, lua_Number(value)); });
}

void PushLuaInt(lua_State* L, const char* name, int value, int tableIndex)
{
    SetTableField(L, name, tableIndex, [&] { lua_pushnumber(L, lua_Number(value)); });
}

void PushLuaBool(lua_State* L, const char* name, bool value, int tableIndex)
{
    SetTableField(L, name, tableIndex, [&] { lua_pushboolean(L, value ? 1 : 0); });
}

void PushLuaPtr(lua_State* L, const char* name, void* value, int tableIndex)
{
    SetTableField(L, name, tableIndex, [&] { lua_pushlightuserdata(L, value); });
}

void PushLuaCrc32(lua_State* L, const char* name, uint32_t crc, int tableIndex)
{
    SetTableField(L, name, tableIndex, [&] { lua_pushlightuserdata(L, PointerOf(crc)); });
}

void PushLuaVector(lua_State* L, const char* name, const float vector[4], int tableIndex)
{
    SetTableField(L, name, tableIndex, [&] { PushVectorUserdata(L, vector); });
}

void RegisterMessageName(const char* name, uint32_t crc)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> hold(gMessageNamesLock);
    MessageNames()[name] = crc;
}

uint32_t FindMessageNameCrc(const char* name)
{
    if (!name)
        return 0;
    std::lock_guard<std::mutex> hold(gMessageNamesLock);
    const auto it = MessageNames().find(name);
    return it == MessageNames().end() ? 0 : it->second;
}

void ForEachMessageName(void (*visit)(const char* name, uint32_t crc, void* context), void* context)
{
    std::map<std::string, uint32_t> names;
    {
        std::lock_guard<std::mutex> hold(gMessageNamesLock);
        names = MessageNames();
    }
    for (const auto& [name, crc] : names)
        visit(name.c_str(), crc, context);
}

lua_Integer CheckLuaInteger(lua_State* L, int index)
{
    const lua_Number n = luaL_checknumber(L, index);
    // 2^63 and -2^63 are exact in a float; the integer holds [-2^63, 2^63).
    constexpr lua_Number kLimit = lua_Number(uint64_t {1} << 63);
    if (!(n >= -kLimit && n < kLimit))
        luaL_argerror(L, index, "number is not finite or too large for an integer");
    return lua_Integer(n);
}

lua_Integer ToLuaInteger(lua_State* L, int index, lua_Integer otherwise)
{
    return lua_isnumber(L, index) ? CheckLuaInteger(L, index) : otherwise;
}

// Compared in double: the script's numbers are floats, and INT32_MAX as a
// float rounds up to 2^31, which no int32_t holds.
bool FitsLuaInt32(lua_Number n)
{
    const double d = double(n);
    return d >= -2147483648.0 && d < 2147483648.0;
}

int32_t CheckLuaInt32(lua_State* L, int index)
{
    const lua_Number n = luaL_checknumber(L, index);
    if (!FitsLuaInt32(n))
        luaL_argerror(L, index, "number is not finite or too large for a 32-bit integer");
    return static_cast<int32_t>(n);
}

int32_t ToLuaInt32(lua_State* L, int index)
{
    if (!lua_isnumber(L, index))
        return 0;
    const lua_Number n = lua_tonumber(L, index);
    return FitsLuaInt32(n) ? static_cast<int32_t>(n) : 0;
}

uint32_t CheckLuaUint32(lua_State* L, int index)
{
    const double d = double(luaL_checknumber(L, index));
    if (!(d >= -2147483648.0 && d < 4294967296.0))
        luaL_argerror(L, index, "number is not finite or too large for a 32-bit word");
    return static_cast<uint32_t>(static_cast<int64_t>(d));
}

lua_Integer CheckLuaIntegerIn(lua_State* L, int index, lua_Integer lowest, lua_Integer highest)
{
    const double d = double(luaL_checknumber(L, index));
    // Compared before the cast, which is undefined for a number no integer holds.
    if (!(std::trunc(d) >= double(lowest) && std::trunc(d) <= double(highest))) {
        char message[96];
        std::snprintf(message, sizeof message, "number is outside %lld to %lld", static_cast<long long>(lowest),
                      static_cast<long long>(highest));
        luaL_argerror(L, index, message);
    }
    return static_cast<lua_Integer>(d);
}

float ToLuaFloat(lua_State* L, int index)
{
    const lua_Number n = lua_tonumber(L, index);
    constexpr lua_Number kLargest = lua_Number(std::numeric_limits<float>::max());
    if (n > kLargest && n != std::numeric_limits<lua_Number>::infinity())
        return std::numeric_limits<float>::max();
    if (n < -kLargest && n != -std::numeric_limits<lua_Number>::infinity())
        return -std::numeric_limits<float>::max();
    return static_cast<float>(n);
}

Morvek::RenID ToRenID(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TLIGHTUSERDATA:
        return ValueOf(lua_touserdata(L, index));
    case LUA_TNUMBER: {
        // A script number holds a handle exactly only below 2^24; a larger
        // one would name some other entity.
        const lua_Number number = lua_tonumber(L, index);
        if (!(number >= 0 && number <= lua_Number(kLargestScriptRenID)))
            return 0;
        return static_cast<Morvek::RenID>(number);
    }
    case LUA_TSTRING:
        return FindRenByName(L, lua_tostring(L, index), 0);
    case LUA_TTABLE: {
        lua_getfield(L, index, "renID");
        // Only a light userdata carries a handle: the address of a full
        // userdata does not fit one.
        const Morvek::RenID id = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? ValueOf(lua_touserdata(L, -1)) : 0;
        lua_pop(L, 1);
        return id;
    }
    default:
        return 0;
    }
}

Morvek::RenID FindRenByName(lua_State*, const char* name, uint32_t folder)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    const RenNameResolver resolver = gRenNameResolver.load();
    return resolver != nullptr ? resolver(name, folder) : 0;
}

void SetRenNameResolver(RenNameResolver resolver)
{
    gRenNameResolver.store(resolver);
}

bool ToNameCrc(lua_State* L, int index, uint32_t* crc, const char** name)
{
    uint32_t value = 0;
    const char* text = nullptr;
    bool read = true;
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
        text = lua_tostring(L, index);
        value = NameCrc(text);
        break;
    case LUA_TLIGHTUSERDATA:
        value = ValueOf(lua_touserdata(L, index));
        break;
    default:
        read = false;
        break;
    }
    if (crc != nullptr)
        *crc = value;
    if (name != nullptr)
        *name = text;
    return read;
}

bool IsLuaVector(lua_State* L, int index)
{
    return HasTypeMetatable(L, index, gVectorGlobal);
}

bool IsLuaMatrix(lua_State* L, int index)
{
    return HasTypeMetatable(L, index, gMatrixGlobal);
}

float* ToVector(lua_State* L, int index)
{
    return ToTypedUserdata(L, index, gVectorGlobal, kInvalidVector);
}

float* ToMatrix(lua_State* L, int index)
{
    return ToTypedUserdata(L, index, gMatrixGlobal, "Trying to get an invalid matrix from lua.");
}

void LuaVectorConvert(float out[4], lua_State* L, int index)
{
    std::memcpy(out, ToVector(L, index), 4 * sizeof(float));
}

void PushVectorUserdata(lua_State* L, const float vector[4])
{
    std::memcpy(PushTypedUserdata(L, 4 * sizeof(float), gVectorGlobal), vector, 4 * sizeof(float));
}

void PushVector3Userdata(lua_State* L, float x, float y, float z)
{
    const float vector[4] = {x, y, z, 0.0f};
    PushVectorUserdata(L, vector);
}

void PushMatrixUserdata(lua_State* L, const float matrix[16])
{
    std::memcpy(PushTypedUserdata(L, 16 * sizeof(float), gMatrixGlobal), matrix, 16 * sizeof(float));
}

VectorRun::VectorRun(lua_State* L) : mL(L)
{
    PushTypeGlobal(L, gVectorGlobal);
    mSlot = lua_gettop(L);
}

float* VectorRun::ToVector(int index) const
{
    if (index < mSlot && lua_type(mL, index) == LUA_TUSERDATA && lua_getmetatable(mL, index)) {
        const bool vector = lua_rawequal(mL, -1, mSlot) != 0;
        lua_pop(mL, 1);
        if (vector)
            return static_cast<float*>(lua_touserdata(mL, index));
    }
    RaiseText(mL, kInvalidVector);
}

void VectorRun::Push(float x, float y, float z, float w) const
{
    float* block = static_cast<float*>(lua_newuserdata(mL, 4 * sizeof(float)));
    block[0] = x, block[1] = y, block[2] = z, block[3] = w;
    if (lua_istable(mL, mSlot)) {
        lua_pushvalue(mL, mSlot);
        lua_setmetatable(mL, -2);
    }
}

} // namespace MorvekLua
