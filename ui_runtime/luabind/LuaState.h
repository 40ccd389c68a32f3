// The layer between the UI runtime and its Lua interpreter: one state per
// presentation with its memory in the runtime's pools, the host print, a
// traceback handler that stays on the stack, durable references to Lua
// values, callable function references, the host value type and the stack
// guard. Main thread only.
#pragma once

#include "ui_runtime/kernel/PoolAllocator.h"

#include <lua.h>

#include <cstddef>
#include <cstdint>

namespace Kivra {

class CLuaFunction;
class CLuaObject;

// A value exchanged with Lua. Strings point into the interpreter (valid
// while the value stays on the stack); tables, functions and user data are
// meaningful only through their stack index.
struct SLuaVariant {
    int32_t type = LUA_TNIL;   // Lua's type code
    int32_t index = 0;         // absolute stack index it was read from; 0 when made by the host
    union {
        int32_t boolean;
        void* pointer;
        float number;
        const char* string;
    } value{};

    static SLuaVariant Nil() { return {}; }
    static SLuaVariant Boolean(bool b) { SLuaVariant v; v.type = LUA_TBOOLEAN; v.value.boolean = b ? 1 : 0; return v; }
    static SLuaVariant Number(float n) { SLuaVariant v; v.type = LUA_TNUMBER; v.value.number = n; return v; }
    static SLuaVariant String(const char* s) { SLuaVariant v; v.type = LUA_TSTRING; v.value.string = s; return v; }
    static SLuaVariant LightUserData(void* p) { SLuaVariant v; v.type = LUA_TLIGHTUSERDATA; v.value.pointer = p; return v; }
    static SLuaVariant AtIndex(int32_t type, int32_t index) { SLuaVariant v; v.type = type; v.index = index; return v; }
};
using TLuaVariantVector = AkVector<SLuaVariant>;

class CLuaState {
public:
    enum ELibrary : uint32_t {
        kLibBase = 0x01,
        kLibTable = 0x02,
        kLibString = 0x04,
        kLibMath = 0x08,
        kLibIO = 0x10,   // io with os
        kLibDebug = 0x20,
    };

    // Where the host print sends its text.
    class IBridge {
    public:
        virtual ~IBridge() = default;
        virtual void OnPrint(const AK_STRING& text) = 0;
    };
    using ErrorCallback = void (*)(const char* text);

    CLuaState(IBridge* printSink, uint32_t libraries);   // throws std::bad_alloc when no interpreter can be made
    ~CLuaState();                                        // closes the interpreter
    CLuaState(const CLuaState&) = delete;
    CLuaState& operator=(const CLuaState&) = delete;

    // The chunk as a function from the pools (PoolDelete it), or null with the
    // load error kept. length < 1: the text runs to its zero. Binary chunks are refused.
    CLuaFunction* Parse(const char* name, const char* text, int length);
    const char* GetLoadError() const { return mLoadError.c_str(); }
    void SetUserPointer(void* user) { mUser = user; }
    void* GetUserPointer() const { return mUser; }
    void SetErrorCallback(ErrorCallback callback) { mErrorCallback = callback; }
    void ReportError(const char* text) const;   // to the error callback, when set

    lua_State* GetInterpreter() const { return mL; }
    int GetTracebackIndex() const { return mTracebackIndex; }
    int GetTop() const { return lua_gettop(mL); }
    void Pop(int n) { lua_settop(mL, -n - 1); }
    void SetGlobal(const char* name, const SLuaVariant& value);
    void PushVariant(const SLuaVariant& value);
    void PushVariants(const TLuaVariantVector& values);
    SLuaVariant ReadVariant(int index) const;
    [[noreturn]] void Raise(const char* text);   // with the calling Lua function's position in front
    // The text of the value by the global "tostring", which stays pushed; null when
    // that gives no string (the error text is pushed instead; nothing is raised).
    const char* ToText(int index);
    CLuaObject NewTable();
    CLuaObject NewWeakTable();   // weak values
    void* IsUserType(int index, const char* type);   // the bound object, or null
    void PushUserType(void* object, const char* type);

    static CLuaState* FromInterpreter(lua_State* L);   // null for an interpreter no CLuaState made

private:
    static int HostPrint(lua_State* L);

    lua_State* mL = nullptr;
    IBridge* mPrintSink;
    AK_STRING mLoadError;
    void* mUser = nullptr;
    int mTracebackIndex = 0;
    ErrorCallback mErrorCallback = nullptr;
};

// A durable reference to a Lua value: the registry holds it under the
// object's own address, so a copy stores the value again under its own.
class CLuaObject {
public:
    explicit CLuaObject(CLuaState* state);   // nil
    CLuaObject(CLuaState* state, int index);
    CLuaObject(const CLuaObject& other);
    CLuaObject& operator=(const CLuaObject& other);
    virtual ~CLuaObject();   // releases the value; the state must still be open

    int Push();              // pushes the value; its index is remembered and returned
    void Remove();           // takes the remembered pushed value off the stack
    void Release();          // the reference becomes nil
    void Store(int index);   // refers to the value at the index from now on
    bool Equals(const CLuaObject& other) const;   // Lua equality
    int GetType() const { return mType; }
    CLuaState* GetState() const { return mState; }

    // Table operations; each leaves the stack as it found it, except that a
    // found value stays pushed for its variant.
    void SetField(const SLuaVariant& key, const SLuaVariant& value);
    bool GetField(const SLuaVariant& key, SLuaVariant& value);
    void SetNumber(const char* key, float number) { SetField(SLuaVariant::String(key), SLuaVariant::Number(number)); }
    void SetArraySize(int n);   // luaL_setn

private:
    CLuaState* mState;
    int mType = -1;   // before the first store
    int mIndex = 0;   // of the last push
};

// A referenced function that keeps the results and the error of its last call.
class CLuaFunction : public CLuaObject {
public:
    static constexpr int kKeptResults = 4;

    CLuaFunction(CLuaState* state, int index);
    CLuaFunction(const CLuaFunction& other) = default;

    // Arguments pushed in order; the results stay on the stack for the caller
    // to pop. The result count, or -1 with the status and the traceback text kept.
    int Call(const TLuaVariantVector& arguments);
    const TLuaVariantVector& GetResults() const { return mResults; }
    int GetResultCount() const { return mResultCount; }
    int GetStatus() const { return mStatus; }
    const char* GetErrorText() const { return mErrorText.c_str(); }

private:
    int mResultCount = 0;
    TLuaVariantVector mResults = TLuaVariantVector(kKeptResults);
    int mStatus = 0;
    AK_STRING mErrorText;
};

// Pushes one value and, when asked, takes it off the stack again on destruction.
class CLuaStackGuard {
public:
    CLuaStackGuard(CLuaState* state, const char* text, bool removeOnDestroy = true);
    CLuaStackGuard(CLuaState* state, CLuaObject& object, bool removeOnDestroy = true);
    CLuaStackGuard(CLuaState* state, float number, bool removeOnDestroy = true);
    CLuaStackGuard(CLuaState* state, int number, bool removeOnDestroy = true) : CLuaStackGuard(state, float(number), removeOnDestroy) {}
    CLuaStackGuard(CLuaState* state, unsigned number, bool removeOnDestroy = true) : CLuaStackGuard(state, float(number), removeOnDestroy) {}
    CLuaStackGuard(CLuaState* state, bool boolean, bool removeOnDestroy = true);
    CLuaStackGuard(CLuaState* state, std::nullptr_t, bool removeOnDestroy = true);
    ~CLuaStackGuard();
    CLuaStackGuard(const CLuaStackGuard&) = delete;
    CLuaStackGuard& operator=(const CLuaStackGuard&) = delete;

    int GetIndex() const { return mIndex; }

private:
    void Took() { mIndex = lua_gettop(mState->GetInterpreter()); }
    CLuaState* mState;
    int mIndex = 0;
    bool mRemoveOnDestroy;
};

} // namespace Kivra
