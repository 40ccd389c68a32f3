#pragma once
// How engine values look to scripts and the shared readers and writers of
// them: an entity handle is a light userdata holding the handle (nil for
// 0), a name CRC a light userdata holding the CRC, a vector a 16-byte
// "_Vector" userdata and a matrix a 64-byte "_Matrix" userdata, each with
// the metatable held by the global of its name.

#include "JovTech/System/ScriptEngine/ScriptTypes.h"

#include <lua.h>

#include <cstdint>

namespace MorvekLua {

constexpr uint32_t kLargestScriptRenID = (1u << 24) - 1;  // a script number holds handles up to here exactly

// Entities.
void lua_pushrenid(lua_State* L, Morvek::RenID id);                                      // nil for 0
void PushLuaRenID(lua_State* L, const char* name, Morvek::RenID id, int tableIndex);     // table[name] = handle, raw
// Fields of a table at tableIndex (table[name] = value); the stack is left as it was.
void PushLuaFloat(lua_State* L, const char* name, float value, int tableIndex);
void PushLuaInt(lua_State* L, const char* name, int value, int tableIndex);            // as a script number
void PushLuaBool(lua_State* L, const char* name, bool value, int tableIndex);
void PushLuaPtr(lua_State* L, const char* name, void* value, int tableIndex);          // light userdata
void PushLuaCrc32(lua_State* L, const char* name, uint32_t crc, int tableIndex);       // light userdata holding the CRC
void PushLuaVector(lua_State* L, const char* name, const float vector[4], int tableIndex);  // a "_Vector"
Morvek::RenID ToRenID(lua_State* L, int index);                                          // 0 for anything unreadable; never raises
Morvek::RenID FindRenByName(lua_State* L, const char* name, uint32_t folder);            // 0 for none or several
inline Morvek::RenID FindRenByName(const char* name) { return FindRenByName(nullptr, name, 0); }

// Who answers FindRenByName: the entity table installs its search here.
using RenNameResolver = Morvek::RenID (*)(const char* name, uint32_t folder);
void SetRenNameResolver(RenNameResolver resolver);                                       // null: no name resolves

// Integers from script numbers. Lua converts a number to an integer by a
// plain cast, which is undefined for NaN, infinities and numbers past the
// integer's range; these refuse such a number with the bad-argument error.
lua_Integer CheckLuaInteger(lua_State* L, int index);                                    // raises for a non-number too
lua_Integer ToLuaInteger(lua_State* L, int index, lua_Integer otherwise = 0);             // `otherwise` for a non-number
// Counts, indices and input numbers: the same, bounded to 32 bits. The strict
// reader raises the bad-argument error for NaN, infinities and numbers
// outside the 32-bit range; the lenient one gives 0 for them and for a
// non-number.
int32_t CheckLuaInt32(lua_State* L, int index);
int32_t ToLuaInt32(lua_State* L, int index);
// 32-bit words (flags, masks, ids) from numbers -2^31 to 2^32 - 1, a negative
// one as its two's complement (-1 sets every bit); the bad-argument error for
// NaN, infinities, numbers outside that range and non-numbers.
uint32_t CheckLuaUint32(lua_State* L, int index);
// A number whose truncation lies from lowest to highest; the bad-argument
// error for anything else (NaN, infinities and non-numbers included).
lua_Integer CheckLuaIntegerIn(lua_State* L, int index, lua_Integer lowest, lua_Integer highest);
bool FitsLuaInt32(lua_Number n);  // an int32_t holds its truncation; false for NaN and infinities
// A number read leniently (0 for a non-number) as a float; a finite number
// beyond the float's range becomes the largest float of its sign.
float ToLuaFloat(lua_State* L, int index);

// Name CRCs.
bool ToNameCrc(lua_State* L, int index, uint32_t* crc, const char** name);               // string or light userdata

// Vectors and matrices.
bool IsLuaVector(lua_State* L, int index);
bool IsLuaMatrix(lua_State* L, int index);
float* ToVector(lua_State* L, int index);                                                // raises for anything but a "_Vector"
float* ToMatrix(lua_State* L, int index);                                                // raises for anything but a "_Matrix"
void LuaVectorConvert(float out[4], lua_State* L, int index);                            // copies a "_Vector"; raises as ToVector
void PushVectorUserdata(lua_State* L, const float vector[4]);
void PushVector3Userdata(lua_State* L, float x, float y, float z);                       // w is 0
void PushMatrixUserdata(lua_State* L, const float matrix[16]);                           // no alignment required

// The "_Vector" metatable looked up once for a run of vector reads and
// pushes with no script running in between (a script could change the
// global): a cast's two ends, or its result's vectors. It sits on the stack
// from construction at Slot(); the caller takes it off. Reads and pushes
// behave as ToVector and PushVectorUserdata; an index at or above the slot
// reads as no value.
class VectorRun {
public:
    explicit VectorRun(lua_State* L);                                                    // pushes the metatable (or nil)
    int Slot() const { return mSlot; }
    float* ToVector(int index) const;                                                    // a positive index
    void Push(float x, float y, float z, float w) const;

private:
    lua_State* mL;
    int mSlot;
};

// Message names scripts may use: every message type registers its class name
// and CRC here the first time it is asked for.
void RegisterMessageName(const char* name, uint32_t crc);
uint32_t FindMessageNameCrc(const char* name);                                           // 0 when never registered
// Hands every (name, CRC) pair registered so far to the visitor, in name
// order. The pairs stay: FindMessageNameCrc keeps answering for them.
void ForEachMessageName(void (*visit)(const char* name, uint32_t crc, void* context), void* context);

} // namespace MorvekLua
