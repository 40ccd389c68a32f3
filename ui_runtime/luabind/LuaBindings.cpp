#include "ui_runtime/luabind/LuaBindings.h"

#include "ui_runtime/luabind/Performance.h"

namespace Kivra {

void OpenPresentationBinding(lua_State* L)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CPresentation", "CPresentation", "", nullptr);
    tolua_endmodule(L);
}

void OpenElementBinding(lua_State* L)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CLuaObjectElement", "CLuaObjectElement", "", nullptr);
    tolua_endmodule(L);
}

void OpenEventBinding(lua_State* L)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "CLuaObjectEvent", "CLuaObjectEvent", "CLuaObjectElement", nullptr);
    tolua_endmodule(L);
}

void OpenLuaBindings(CLuaState& state)
{
    lua_State* L = state.GetInterpreter();
    const int top = lua_gettop(L);
    OpenPresentationBinding(L);
    OpenElementBinding(L);
    OpenEventBinding(L);
    OpenPerformanceBinding(L);
    lua_settop(L, top);
}

} // namespace Kivra
