#pragma once
// The registrars of the engine's script modules, called once each by
// MorvekLua::Init in the order of EngineModuleRegistrars(). A registrar
// creates its module (or modules), registers its functions and constants,
// and most run the module's script of the same name last, so that the
// script side of a module can build on its C functions.

#include <span>

struct EngineModuleRegistrar {
    const char* label;        // the module (or first module) it creates
    void (*function)();
};

std::span<const EngineModuleRegistrar> EngineModuleRegistrars();  // in start-up order

namespace MorvekLua {
void CreateAIModule();        // "ai" without base, then the scripts "ai" and "state"; the game fills the module later
void RunFileIfPresent(const char* name);  // RunFile when the catalog has a script of that name
} // namespace MorvekLua

void RegisterMathScriptModule();         // additions to "math", with "bit" and "random"
void RegisterMorvekScriptModule();
void RegisterRenScriptModule();
void RegisterMobilityScriptModule();
void RegisterMessagesScriptModule();
void RegisterPhysicsScriptModule();
void RegisterPlayerEngineScriptModule();  // the engine's "player"; the game's own registrar adds to it later
void RegisterBreakableScriptModule();
void RegisterTaggingScriptModule();
void RegisterAnimationScriptModule();
void RegisterCameraScriptModule();
void RegisterAudioScriptModule();
void RegisterDisplayScriptModule();
void RegisterLocationScriptModule();
void RegisterVfxScriptModule();          // "vfx" and "trans"
void RegisterVolumeScriptModule();
void RegisterAttachmentScriptModule();
void RegisterLightScriptModule();
void RegisterScriptsScriptModule();
void RegisterTweaksScriptModule();
void RegisterGameEngineScriptModule();   // the engine's "game"; the game's own registrar fills it later
void RegisterDmmScriptModule();          // "dmm", "dmmAnim", "dmmaffector"
void RegisterClothScriptModule();
void RegisterSplineScriptModule();       // "spline" and "sanim"
void RegisterSocialScriptModule();
void RegisterEdlScriptModule();
void RegisterDebugScriptModule();        // additions to the standard "debug" table
void RegisterTestsScriptModule();
void RegisterUIScriptModule();
