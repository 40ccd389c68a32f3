/*
 * Keeps the one process-wide handler pointer, which is borrowed and never deleted here.
 */
#include "game/ai/AIScript.h"

namespace Morvek {

namespace {
AIScriptHandler* gHandler = nullptr;
} // namespace

void SetAIScriptHandler(AIScriptHandler* handler) { gHandler = handler; }
AIScriptHandler* GetAIScriptHandler() { return gHandler; }

} // namespace Morvek
