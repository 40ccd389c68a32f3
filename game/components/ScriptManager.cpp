#include "game/components/ScriptManager.h"

#include "game/components/CodeScript.h"

#include "engine/base/EngineTime.h"
#include "engine/base/MessageComp.h"

#include "JovTech/System/ScriptEngine/MorvekLua.h"

#include <cstring>
#include <new>

namespace Morvek {

ScriptManager* gpScriptManager = nullptr;

namespace {

constexpr uint32_t kScriptCompPoolSize = 600;
constexpr int32_t kProfileReplaceLimit = 1000000;   // a full table replaces record 0 unless a value is below this

void ClearRecord(ScriptProfileRecord& record)
{
    record.cleared = 0;
    record.value = 0;
    record.timeToLive = kScriptProfileLifetime;
    record.name[0] = '\0';
}

} // namespace

ScriptManager::ScriptManager()
    : mPool(kScriptCompPoolSize, 4, jov::kStaticDataHeap, JOVPoolAllocator::kAllocFromHeap, "ScriptComp Pool", JOVPoolAllocator::kOneThread)
{
    SetScriptMessagePoster(&ScriptManager::PostToScripts);
}

ScriptManager::~ScriptManager()
{
    if (GetScriptMessagePoster() == &ScriptManager::PostToScripts)
        SetScriptMessagePoster(nullptr);
    for (ScriptComp* comp : mComps)
        mPool.Free(comp);
    mComps.clear();
}

void ScriptManager::PostToScripts(RenID owner, const GameMessage& message, RenID sender, float time)
{
    if (!gpScriptManager)
        return;
    if (ScriptComp* comp = gpScriptManager->FindScriptComp(owner))
        comp->PostMessage(message, sender, time);
}

ScriptComp* ScriptManager::FindScriptComp(RenID ren)
{
    return ren ? mComps.find(ren) : nullptr;
}

ScriptComp* ScriptManager::GetOrCreateScriptComp(RenID ren)
{
    if (!RenIsValid(ren))
        return nullptr;
    if (ScriptComp* comp = mComps.find(ren))
        return comp;
    void* slot = static_cast<JOVPoolAllocator&>(mPool).Alloc();
    if (!slot)
        return nullptr;
    ScriptComp* comp = ::new (slot) ScriptComp(ren);
    mComps.insert(comp);
    return comp;
}

CodeScript* ScriptManager::GetCodeScript(RenID ren, const char* typeName)
{
    ScriptComp* comp = FindScriptComp(ren);
    return comp ? comp->FindCodeScript(typeName) : nullptr;
}

void ScriptManager::AttachScript(RenID ren, const char* script)
{
    if (ScriptComp* comp = GetOrCreateScriptComp(ren))
        comp->AttachScript(script);
}

void ScriptManager::DestroyScriptComp(RenID ren)
{
    ScriptComp* comp = FindScriptComp(ren);
    if (!comp)
        return;
    mComps.erase(comp);
    mPool.Free(comp);
}

int ScriptManager::GetScriptCompsInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<ScriptComp>& result,
                                          int maximum) const
{
    return GetAllInRadiusLocal(SortedCompBegin(mComps), SortedCompEnd(mComps), centre, radius, result, maximum);
}

void ScriptManager::DestroyAll()
{
    std::vector<ScriptComp*> comps = mComps.takeAll();
    for (ScriptComp* comp : comps)
        mPool.Free(comp);
    if (lua_State* L = MorvekLua::GetState()) {
        MorvekLua::StateLock lock("DestroyAll");
        const int top = lua_gettop(L);
        MorvekLua::PushModuleField(L, "scripts", "Reset");
        if (lua_isfunction(L, -1))
            MorvekLua::PCall(L, 0, 0);
        lua_settop(L, top);
    }
}

void ScriptManager::CallCodeScriptHook(RenID ren)
{
    if (mCodeScriptHook)
        mCodeScriptHook(ren);
}

void ScriptManager::ThinkAll()
{
    MorvekLua::StateLock lock("ThinkAll");
    for (ScriptProfileRecord& record : mProfile) {
        record.timeToLive -= gEngineFrameTime;
        if (record.timeToLive < 0.0f)
            ClearRecord(record);
    }
    // Index walk re-reading the size: a script may create components.
    for (size_t i = 0; i < mComps.size(); ++i)
        mComps[i]->Think();
}

void ScriptManager::InitPostWorldLoad()
{
    mDeferredAttach = false;
    // A copy: scripts that start may create components.
    const std::vector<ScriptComp*> comps = mComps.vector();
    for (ScriptComp* comp : comps)
        comp->ActivateDeferredScripts();
    MorvekLua::BroadcastMsg("PostLoadWorld", kNoRen, 0.0f);
    if (lua_State* L = MorvekLua::GetState()) {
        MorvekLua::StateLock lock("InitPostWorldLoad");
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
}

void ScriptManager::RecordProfile(const char* name, int32_t value)
{
    ScriptProfileRecord* record = nullptr;
    for (ScriptProfileRecord& candidate : mProfile)
        if (candidate.value == 0) {
            record = &candidate;
            break;
        }
    if (!record) {
        record = &mProfile[0];
        int32_t smallest = kProfileReplaceLimit;
        for (ScriptProfileRecord& candidate : mProfile)
            if (candidate.value < smallest) {
                smallest = candidate.value;
                record = &candidate;
            }
    }
    const char* text = name ? name : "";
    const size_t length = strnlen(text, kScriptProfileNameLength);
    std::memcpy(record->name, text, length);
    record->name[length] = '\0';
    record->cleared = 0;
    record->value = value;
    record->timeToLive = kScriptProfileLifetime;
}

} // namespace Morvek
