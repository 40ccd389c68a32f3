#pragma once
// Registration routines of the game's definition schemas, called once at
// start-up by the game's registration hook before any schema file is read.

namespace Morvek {

void RegisterCameraShakeSchema();
void RegisterCampaignSchema();
void RegisterSpawnerSchema();

} // namespace Morvek
