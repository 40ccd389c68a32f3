/*
 * Captures the owner's handle once, at construction, with kNoRen for a null owner, and leaves each
 * hook empty.
 */
#include "game/components/CodeScript.h"

namespace Morvek {

CodeScript::CodeScript(Ren* owner, const char* typeName)
    : mOwner(owner), mOwnerID(owner ? owner->renID : kNoRen), mTypeName(typeName)
{
}

CodeScript::~CodeScript() = default;

void CodeScript::Reset() {}
void CodeScript::Think() {}
void CodeScript::DebugDraw() {}

} // namespace Morvek
