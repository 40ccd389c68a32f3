#pragma once
// Script modules: a module is a global table named after a system, holding
// its C functions, a documentation table under the key "?" (function name
// to one-line text) and sub-tables of named constants. Every operation takes
// the script-state lock and leaves the stack as it found it.

#include <lua.h>

#include <cstddef>
#include <cstdint>

namespace MorvekLua {

// One record of a constant list; a record whose name is null ends the list.
struct IntegerConstant {
    int32_t value;
    const char* name;            // the key in the container
    const char* enumeratorName;  // the C enumerator's own name; not read by registration
};

constexpr const char* kNotDocumented = "Not documented";

void AddModule(const char* module, const char* base);  // replaces a table already there; base.__index = base
void AddFunctionInternal(const char* module, const char* name, lua_CFunction function, const char* documentation);  // null module: a global
// The function on top of the stack (left there) as module[name], stored raw, with its documentation
// text; a closure registered in two modules this way is the very same value in both.
void AddFunctionValue(lua_State* L, const char* module, const char* name, const char* documentation);
void AddConstantContainer(const char* module, const char* container);                     // replaces one already there
void AddIntegerConstant(const char* module, const char* container, const char* name, int32_t value);
void AddIntegerConstantList(const char* module, const char* container, const IntegerConstant* list);
void AddCrc32Constant(const char* module, const char* container, const char* name, uint32_t crc);  // a light userdata

// One C function of a module with its documentation text, and a list of
// them registered in order.
struct FunctionRecord {
    const char* name;
    lua_CFunction function;
    const char* documentation;
};

template <size_t N>
void AddFunctions(const char* module, const FunctionRecord (&functions)[N])
{
    for (const FunctionRecord& f : functions)
        AddFunctionInternal(module, f.name, f.function, f.documentation);
}

// The same operation under the name the engine's own module code uses.
inline void AddConstantTable(const char* module, const char* container, const IntegerConstant* list)
{
    AddIntegerConstantList(module, container, list);
}

} // namespace MorvekLua
