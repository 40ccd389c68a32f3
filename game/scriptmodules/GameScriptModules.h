// The game's script modules. The script host makes the tables "ai",
// "animation", "camera" and "game" at start-up and links no game code; the
// game's plug-in fills them through RegisterGameScriptModules once the host
// is up. No registrar here makes a table of its own.
#pragma once

namespace Morvek {

// Every game registrar in order: "ai", the "animation" functions, two empty
// places, the "camera" functions, one empty place, "game", "Mp", "nav", the
// "physics" addition, "player", "projectile", then the tweak script. The
// rest of "mobility" joins the engine's own registrar through its source.
void RegisterGameScriptModules();

void RegisterAIScriptModule();            // functions, then MindState, BrainPriority, Constant, Msg
void RegisterAnimationScriptFunctions();  // into the engine's "animation"
void RegisterCameraScriptFunctions();     // into the engine's "camera", then its three shake containers
void RegisterGameScriptModule();          // functions, the eleven containers, then the script "plenkgame"
void RegisterMpScriptModule();            // "Mp", then the script "MpLib"
void RegisterNavScriptModule();           // "nav" and its "disallowFlags"
void RegisterPhysicsScriptExtensions();   // SimulateExplosionExcludingSelf into the engine's "physics"
void RegisterPlayerScriptModule();        // into the engine's "player", then "Tutorial" and "advancedIcons"
void RegisterProjectileScriptModule();    // "projectile" and its "Type", then the script "projectile"
void LoadGameTweaks();                    // the script "QV07_tweaks", then UpdateTweaksCount() once

// The "game" functions of the progression and save data, and of the mini
// games; the game registrar adds them after its own.
void AddGameProgressionFunctions();
void AddGameMiniGameFunctions();

} // namespace Morvek
