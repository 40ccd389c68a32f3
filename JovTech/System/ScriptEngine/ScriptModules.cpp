#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include "JovTech/System/ScriptEngine/MorvekLua.h"

namespace MorvekLua {

namespace {

// Pushes the global table of the module; false (nothing pushed, a message
// to the trace output) when there is none. A registrar that adds to a
// module it did not create gets told, not a process that ends.
bool PushModule(lua_State* L, const char* module, const char* operation)
{
    lua_getfield(L, LUA_GLOBALSINDEX, module);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    Log(0, "%s: there is no script module '%s'", operation, module);
    return false;
}

// Pushes the module and its container; false (nothing pushed) when either is missing.
bool PushContainer(lua_State* L, const char* module, const char* container, const char* operation)
{
    if (!PushModule(L, module, operation))
        return false;
    lua_getfield(L, -1, container);
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 2);
    Log(0, "%s: script module '%s' has no constant container '%s'", operation, module, container);
    return false;
}

// module[name] = the value on top of the stack (left there), stored raw, and
// the documentation text in the module's "?" table.
void SetDocumentedFunction(lua_State* L, const char* module, const char* name, const char* documentation,
                           const char* operation)
{
    const int function = lua_gettop(L);
    if (!PushModule(L, module, operation))
        return;
    lua_pushstring(L, name);
    lua_pushvalue(L, function);
    lua_rawset(L, -3);
    lua_getfield(L, -1, "?");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, documentation != nullptr ? documentation : kNotDocumented);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 2);
}

} // namespace

void AddModule(const char* module, const char* base)
{
    StateLock lock("AddModule");
    lua_State* L = GetState();
    if (L == nullptr || module == nullptr)
        return;
    lua_newtable(L);
    lua_setfield(L, LUA_GLOBALSINDEX, module);
    if (base != nullptr) {
        lua_getfield(L, LUA_GLOBALSINDEX, base);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_setfield(L, -2, "__index");
        }
        lua_pop(L, 1);
    }
    lua_getfield(L, LUA_GLOBALSINDEX, module);
    lua_newtable(L);
    lua_setfield(L, -2, "?");
    lua_pop(L, 1);
}

void AddFunctionInternal(const char* module, const char* name, lua_CFunction function, const char* documentation)
{
    StateLock lock("AddFunctionInternal");
    lua_State* L = GetState();
    if (L == nullptr || name == nullptr)
        return;
    lua_pushcfunction(L, function);
    if (module == nullptr) {
        lua_setfield(L, LUA_GLOBALSINDEX, name);
        return;
    }
    SetDocumentedFunction(L, module, name, documentation, "AddFunctionInternal");
    lua_pop(L, 1);
}

void AddFunctionValue(lua_State* L, const char* module, const char* name, const char* documentation)
{
    StateLock lock("AddFunctionValue");
    if (L == nullptr || module == nullptr || name == nullptr)
        return;
    SetDocumentedFunction(L, module, name, documentation, "AddFunctionValue");
}

void AddConstantContainer(const char* module, const char* container)
{
    StateLock lock("AddConstantContainer");
    lua_State* L = GetState();
    if (L == nullptr || container == nullptr || !PushModule(L, module, "AddConstantContainer"))
        return;
    lua_newtable(L);
    lua_setfield(L, -2, container);
    lua_pop(L, 1);
}

void AddIntegerConstant(const char* module, const char* container, const char* name, int32_t value)
{
    StateLock lock("AddIntegerConstant");
    lua_State* L = GetState();
    if (L == nullptr || name == nullptr || !PushContainer(L, module, container, "AddIntegerConstant"))
        return;
    lua_pushnumber(L, static_cast<lua_Number>(value));
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

void AddIntegerConstantList(const char* module, const char* container, const IntegerConstant* list)
{
    AddConstantContainer(module, container);
    for (const IntegerConstant* record = list; record != nullptr && record->name != nullptr; ++record)
        AddIntegerConstant(module, container, record->name, record->value);
}

void AddCrc32Constant(const char* module, const char* container, const char* name, uint32_t crc)
{
    StateLock lock("AddCrc32Constant");
    lua_State* L = GetState();
    if (L == nullptr || name == nullptr || !PushContainer(L, module, container, "AddCrc32Constant"))
        return;
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(crc)));
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

} // namespace MorvekLua
