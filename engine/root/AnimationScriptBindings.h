#pragma once
// The script module "animation"'s reach into the animation system: fills
// every slot of the program's source (engine creation calls it before it
// installs the source; tests install the same source).

#include "JovTech/System/ScriptEngine/modules/AnimationScriptModule.h"

namespace Morvek {
void BindAnimationScriptSource(MorvekLua::AnimationScriptSource& source);
}
