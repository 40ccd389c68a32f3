// A code script: a small piece of native behaviour that lives in an entity's
// script component beside the entity's Lua scripts. The component owns its
// code scripts, thinks them once a frame while the entity is active and
// deletes them through the virtual destructor. A script is found by its type
// name, compared by pointer: every class has exactly one type-name constant
// and every look-up passes that same constant.
#pragma once

#include "engine/entity/Ren.h"

namespace Morvek {

class CodeScript {
public:
    CodeScript(Ren* owner, const char* typeName);
    CodeScript(const CodeScript&) = delete;
    CodeScript& operator=(const CodeScript&) = delete;
    virtual ~CodeScript();

    virtual void Reset();       // back to the start state; does nothing here
    virtual void Think();       // once a frame; does nothing here
    virtual void DebugDraw();   // does nothing here

    Ren* Owner() const { return mOwner; }
    RenID OwnerID() const { return mOwnerID; }   // the handle at construction; stale once the entity goes
    const char* TypeName() const { return mTypeName; }

protected:
    Ren* mOwner;
    RenID mOwnerID;
    const char* mTypeName;
};

} // namespace Morvek
