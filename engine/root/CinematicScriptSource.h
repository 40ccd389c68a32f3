#pragma once
// The script module "edl"'s reach into the program (engine creation installs
// it before the script modules are registered).

namespace Morvek {
void InstallEdlScriptSource();
}
