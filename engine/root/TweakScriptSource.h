#pragma once
// The tweaks of the script module "tweaks": the renderer's settings, then
// the engine's frame-rate lock (engine creation installs them before the
// script modules are registered).

namespace Morvek {
void InstallScriptTweaks();
}
