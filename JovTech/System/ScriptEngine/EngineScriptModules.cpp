/*
 * Holds the start-up table of script module registrars and two helpers that run script files.
 * Start-up walks the table from front to back, so an entry's row decides which modules already
 * exist when its script loads.
 */
#include "JovTech/System/ScriptEngine/EngineScriptModules.h"

#include "JovTech/System/ScriptEngine/MorvekLua.h"
#include "JovTech/System/ScriptEngine/ScriptModules.h"

// The span views a static array and so stays valid for the whole run. Its length follows from the
// rows, so adding a module takes one row, placed below the modules its script uses.
std::span<const EngineModuleRegistrar> EngineModuleRegistrars()
{
    // A module's script may use the modules registered before it, and no
    // later one while it loads.
    static const EngineModuleRegistrar registrars[] = {
        {"math", RegisterMathScriptModule},
        {"morvek", RegisterMorvekScriptModule},
        {"ren", RegisterRenScriptModule},
        {"ai", MorvekLua::CreateAIModule},
        {"mobility", RegisterMobilityScriptModule},
        {"messages", RegisterMessagesScriptModule},
        {"physics", RegisterPhysicsScriptModule},
        {"player", RegisterPlayerEngineScriptModule},
        {"breakable", RegisterBreakableScriptModule},
        {"tagging", RegisterTaggingScriptModule},
        {"animation", RegisterAnimationScriptModule},
        {"camera", RegisterCameraScriptModule},
        {"audio", RegisterAudioScriptModule},
        {"display", RegisterDisplayScriptModule},
        {"location", RegisterLocationScriptModule},
        {"vfx", RegisterVfxScriptModule},
        {"volume", RegisterVolumeScriptModule},
        {"attachment", RegisterAttachmentScriptModule},
        {"light", RegisterLightScriptModule},
        {"scripts", RegisterScriptsScriptModule},
        {"tweaks", RegisterTweaksScriptModule},
        {"game", RegisterGameEngineScriptModule},
        {"dmm", RegisterDmmScriptModule},
        {"cloth", RegisterClothScriptModule},
        {"spline", RegisterSplineScriptModule},
        {"social", RegisterSocialScriptModule},
        {"edl", RegisterEdlScriptModule},
        {"debug", RegisterDebugScriptModule},
        {"tests", RegisterTestsScriptModule},
        {"ui", RegisterUIScriptModule},
    };
    return registrars;
}

namespace MorvekLua {

void CreateAIModule()
{
    // The module has to exist before the scripts run, and "ai" runs first, so "state" can build on
    // both.
    AddModule("ai", nullptr);
    RunFile("ai");
    RunFile("state");
}

// A missing script is skipped without an error, for modules whose script is optional.
void RunFileIfPresent(const char* name)
{
    if (ScriptExists(name))
        RunFile(name);
}

} // namespace MorvekLua
