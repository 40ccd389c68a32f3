#pragma once
// The C functions of the script modules "attachment", "breakable" and
// "social" sit on the attachment, breakable and social managers, which the
// script engine does not link: the composition root hands their tables over
// before MorvekLua::Init, and the registrars register them in table order.
// Without a table a module is created with its constants only.

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekLua {

void SetAttachmentScriptFunctions(std::span<const FunctionRecord> functions);   // the records stay the caller's
void SetBreakableScriptFunctions(std::span<const FunctionRecord> functions);
void SetSocialScriptFunctions(std::span<const FunctionRecord> functions);

} // namespace MorvekLua
