#include "game/scriptmodules/GameScriptModules.h"

namespace Morvek {

namespace {

// Places in the order that modules still to come will fill.
void NoScriptFunctions() {}

} // namespace

void RegisterGameScriptModules()
{
    RegisterAIScriptModule();
    RegisterAnimationScriptFunctions();
    NoScriptFunctions();
    NoScriptFunctions();
    RegisterCameraScriptFunctions();
    NoScriptFunctions();
    RegisterGameScriptModule();
    RegisterMpScriptModule();
    RegisterNavScriptModule();
    RegisterPhysicsScriptExtensions();
    RegisterPlayerScriptModule();
    RegisterProjectileScriptModule();
    LoadGameTweaks();
}

} // namespace Morvek
