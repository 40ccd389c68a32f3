// World load: the level's packs, the post-load steps of every manager, and
// the process-wide lists of packs and audio banks that go with a world.
#pragma once

#include <string>
#include <vector>

bool MorvekLoadWorld(const char* name, bool reload);   // false when a named level's pack cannot be opened
void MorvekPostLoadWorldSteps();
namespace Morvek { class PlayerManager; }
void MorvekBindPlayerSpawnHooks(Morvek::PlayerManager& players);  // spawning the player through the engine
void MorvekReleaseWorldDefinition();                 // the world unload lets the loaded world definition go
void MorvekReadLevelPackList(const char* levelName, std::vector<std::string>* out);

void MorvekRegisterExtraPack(const char* name, bool withAudio);  // once per name
bool MorvekRegisterExtraPackByName(const char* name);             // with the audio flag of the catalog's pack table; false when the table has no such pack
void MorvekAddPersistentPack(const char* name);                   // once, when the catalog knows the pack
void MorvekRemovePersistentPack(const char* name);
void MorvekOpenPersistentPacks();
void MorvekClearLevelLists();                                     // every list emptied (process exit, tests)

const std::vector<std::string>& MorvekExtraPacks();
const std::vector<std::string>& MorvekExtraAudioBanks();          // the banks the next world load adds
const std::vector<std::string>& MorvekPersistentPacks();
const std::vector<std::string>& MorvekLoadedAudioBanks();         // the banks loaded with the current world
void MorvekForgetLoadedAudioBanks();                              // the audio system unloads them too

