// The checks every bound function makes, shared by the binding files: the
// object of a method or property, argument checks that raise the function's
// argument error, and the nil-argument error.
#pragma once

#include "ui_runtime/luabind/LuaContext.h"

#include <lauxlib.h>
#include <tolua++.h>

#include <cstdio>

namespace Kivra::LuaBind {

// Raises "#ferror in function 'name'." completed by the runtime with the failed check.
[[noreturn]] inline void RaiseArgumentError(lua_State* L, const char* function, const tolua_Error& err)
{
    char text[96];
    std::snprintf(text, sizeof text, "#ferror in function '%s'.", function);
    tolua_Error copy = err;
    tolua_error(L, text, &copy);
    __builtin_unreachable();   // tolua_error does not return
}

inline void CheckArgument(lua_State* L, bool fits, const tolua_Error& err, const char* function)
{
    if (!fits)
        RaiseArgumentError(L, function, err);
}

inline void CheckNoMore(lua_State* L, int index, const char* function)
{
    tolua_Error err;
    CheckArgument(L, tolua_isnoobj(L, index, &err) != 0, err, function);
}

// The object of a method: checked as the type, then fetched. A failed check raises the
// function's argument error; a nil object its self error naming the operation.
template <class T>
T* BoundSelf(lua_State* L, const char* type, const char* function, const char* operation)
{
    tolua_Error err;
    CheckArgument(L, tolua_isusertype(L, 1, type, 0, &err) != 0, err, function);
    auto* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        luaL_error(L, "invalid 'self' in function '%s'", operation);
    return self;
}

// The object of a property access.
template <class T>
T* PropertySelf(lua_State* L, const char* property)
{
    auto* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!self)
        luaL_error(L, "invalid 'self' in accessing variable '%s'", property);
    return self;
}

// A property write whose value does not fit.
inline void CheckAssignment(lua_State* L, bool fits, const tolua_Error& err)
{
    if (!fits) {
        tolua_Error copy = err;
        tolua_error(L, "#vinvalid type in variable assignment.", &copy);
    }
}

// A bound argument of the type (nil passes), fetched; null for nil.
template <class T>
T* TypedArgument(lua_State* L, int index, const char* type, const char* function)
{
    tolua_Error err;
    CheckArgument(L, tolua_isusertype(L, index, type, 0, &err) != 0, err, function);
    return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

[[noreturn]] inline void RaiseNilArgument(lua_State* L, int number)
{
    luaL_error(L, "argument #%d cannot be nil", number);
    __builtin_unreachable();
}

inline CLuaContext* ContextOf(lua_State* L)
{
    CLuaState* state = CLuaState::FromInterpreter(L);
    return state ? static_cast<CLuaContext*>(state->GetUserPointer()) : nullptr;
}

// Pushes the element's object, nil for no element or a stale handle.
inline void PushElementOf(lua_State* L, CLuaContext* context, ElementRef element)
{
    if (element == kNoElement || !context)
        lua_pushnil(L);
    else
        context->PushElementObject(element);
}

} // namespace Kivra::LuaBind
