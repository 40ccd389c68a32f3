// Morvek::ScriptComp: the scripts of one entity. It owns the entity's code
// scripts and stands for its Lua scripts, whose bookkeeping lives on the Lua
// side in the global table "scripts": the component only calls into that
// table (register, start, stop, remove) and hands it the entity's messages
// through "morvek.SendMsg".
#pragma once

#include "engine/entity/Ren.h"

#include <vector>

namespace Morvek {

class CodeScript;
class GameMessage;

class ScriptComp {
public:
    explicit ScriptComp(RenID owner = kNoRen);
    ~ScriptComp();   // Destroy
    ScriptComp(const ScriptComp&) = delete;
    ScriptComp& operator=(const ScriptComp&) = delete;

    // Loads and runs the script file; the function it returns is registered
    // with "scripts" (deferred while the manager defers attaches). False for
    // a load or run error or a file that returns no function.
    bool AttachScript(const char* scriptName);
    bool AddCodeScript(CodeScript* script);               // the component owns it; true
    CodeScript* FindCodeScript(const char* typeName) const;  // by type-name pointer; null when none
    void Destroy();                   // deletes the code scripts, then "scripts".RemoveScript when it has Lua scripts
    void Restart();                   // Destroy, then the flags of a new component
    void Think();                     // code scripts while active, then start or stop the Lua scripts
    void ActivateDeferredScripts();
    void PostMessage(const GameMessage& message, RenID sender, float time);  // to "morvek.SendMsg" when it has Lua scripts

    bool HasScripts() const { return mHasScripts; }
    bool IsRunning() const { return mRunning; }
    size_t CodeScriptCount() const { return mCodeScripts.size(); }
    CodeScript* CodeScriptAt(size_t i) const { return i < mCodeScripts.size() ? mCodeScripts[i] : nullptr; }  // attach order
    bool IsActive() const;            // no location sectors, or at least one active sector

    Ren* ren;          // the owner's record
    RenID renID;       // the owner; the sorted list reads it
    bool debugDraw = false;

private:
    std::vector<CodeScript*> mCodeScripts;   // attach order
    bool mHasScripts = false;
    bool mRunning = true;
};

} // namespace Morvek
