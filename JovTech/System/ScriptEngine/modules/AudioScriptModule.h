#pragma once
// The C functions of the script module "audio" sit on the audio and voice
// managers and the music system, which the script engine does not link: the
// composition root hands their table over before MorvekLua::Init, and the
// registrar registers it in table order. Without a table the module is
// created with its constants only.

#include "JovTech/System/ScriptEngine/ScriptModules.h"

#include <span>

namespace MorvekLua {

void SetAudioScriptFunctions(std::span<const FunctionRecord> functions);   // the records stay the caller's

} // namespace MorvekLua
