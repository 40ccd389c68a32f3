// The Lua 5.0 calls the UI runtime makes, served by the game's Lua 5.1:
// the standard library sets of a presentation's state and the collection
// threshold. Presentation scripts are data, so what they get of io, os and
// the loaders is cut down to reading: nothing runs programs, writes or
// removes files, loads native code or loads precompiled chunks.
#pragma once

#include <lua.h>

#include <cstdint>

namespace Kivra {

// Opens the libraries of the set (CLuaState::ELibrary bits) in their fixed
// order, each through a protected call; false when one failed (out of memory).
bool OpenLuaLibraries(lua_State* L, uint32_t libraries);

// True when the text starts like a precompiled chunk.
bool IsBinaryChunk(const char* text, size_t length);

} // namespace Kivra

// Lua 5.0's threshold: collects at once when the state's memory (in
// kilobytes) reaches it, so 0 forces a full collection.
inline void lua_setgcthreshold(lua_State* L, int threshold)
{
    if (lua_gc(L, LUA_GCCOUNT, 0) >= threshold)
        lua_gc(L, LUA_GCCOLLECT, 0);
}
