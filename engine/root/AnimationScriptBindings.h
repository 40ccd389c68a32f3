#pragma once
// The script module "animation"'s reach into the animation system: fills the
// slots whose owners the program has (engine creation calls it before it
// installs the source).

#include "JovTech/System/ScriptEngine/modules/AnimationScriptModule.h"

namespace Morvek {
void BindAnimationScriptSource(MorvekLua::AnimationScriptSource& source);
}
