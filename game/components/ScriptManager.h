// Morvek::ScriptManager: the script components of all entities, their
// per-frame think, the deferred start of scripts attached while a world is
// populated, the code-script hook that gives entities their code scripts,
// and a small table of profile records the scripts write.
#pragma once

#include "engine/entity/CompsInRadius.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"
#include "game/components/ScriptComp.h"

#include "JovTech/Core/LibJOV/JOVMemPool.h"

#include <cstdint>

namespace Morvek {

constexpr int kScriptProfileRecordCount = 15;
constexpr float kScriptProfileLifetime = 3.0f;      // seconds a record stays after it was written
constexpr int kScriptProfileNameLength = 250;       // characters kept of a record's name

struct ScriptProfileRecord {
    uint32_t cleared = 0;
    int32_t value = 0;                 // 0: the record is idle
    float timeToLive = kScriptProfileLifetime;
    char name[256] = {};
};

class ScriptManager {
public:
    using CodeScriptHook = void (*)(RenID ren);

    ScriptManager();                   // installs the poster that hands game messages to the scripts
    virtual ~ScriptManager();          // frees every component; removes its poster

    virtual void ThinkAll();
    virtual void InitPostWorldLoad();
    virtual void AttachScript(RenID ren, const char* script);  // the entity's script component gets the script

    ScriptComp* GetOrCreateScriptComp(RenID ren);   // null for a stale handle
    ScriptComp* FindScriptComp(RenID ren);
    CodeScript* GetCodeScript(RenID ren, const char* typeName);  // null without a component
    void DestroyScriptComp(RenID ren);
    void DestroyAll();                 // every component, then "scripts".Reset
    size_t ScriptCompCount() const { return mComps.size(); }
    ScriptComp* ScriptCompAt(size_t i) const { return mComps[i]; }  // in list order
    // The components of Rens in the world within the radius, in list order,
    // at most `maximum`; none for a radius not above 0 or a maximum below 1.
    int GetScriptCompsInRadius(const VintraMath::Vec4& centre, float radius, CompsInRadius<ScriptComp>& result,
                               int maximum) const;

    void SetDeferredAttach() { mDeferredAttach = true; }
    bool IsDeferredAttach() const { return mDeferredAttach; }

    // World population calls the hook for each entity it makes, after the
    // entity's marker script.
    void SetCodeScriptHook(CodeScriptHook hook) { mCodeScriptHook = hook; }
    void CallCodeScriptHook(RenID ren);

    void RecordProfile(const char* name, int32_t value);
    const ScriptProfileRecord& ProfileRecord(int index) const { return mProfile[index]; }

    // The message poster: the owner's component posts the message to its scripts.
    static void PostToScripts(RenID owner, const GameMessage& message, RenID sender, float time);

private:
    SortedCompPtrList<ScriptComp> mComps;
    JOVMemPool<ScriptComp> mPool;
    bool mDeferredAttach = false;
    CodeScriptHook mCodeScriptHook = nullptr;
    ScriptProfileRecord mProfile[kScriptProfileRecordCount];
};

extern ScriptManager* gpScriptManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
