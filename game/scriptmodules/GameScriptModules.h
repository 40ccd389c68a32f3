// The game's script modules. The script host makes the tables "ai",
// "animation", "camera" and "game" at start-up and links no game code; the
// game's plug-in fills them through RegisterGameScriptModules once the host
// is up. No registrar here makes a table of its own.
#pragma once

namespace Morvek {

// Every game registrar in order: "ai", the "animation" functions, two empty
// places, the "camera" functions, one empty place, then "game".
void RegisterGameScriptModules();

void RegisterAIScriptModule();            // functions, then MindState, BrainPriority, Constant, Msg
void RegisterAnimationScriptFunctions();  // into the engine's "animation"
void RegisterCameraScriptFunctions();     // into the engine's "camera", then its three shake containers
void RegisterGameScriptModule();          // functions, the eleven containers, then the script "plenkgame"

} // namespace Morvek
