/*
 * Holds the factory that makes the game's hooks object and the default bodies of the hooks a game
 * may leave out. Most defaults do nothing; the others return a fixed file name, a null plug-in or
 * the stored test id.
 */
#include "engine/root/GameSpecificHooks.h"

namespace Morvek {

GameSpecificHooks* gpGameHooks = nullptr;
int gGameSystemsResult = 0;

namespace {
GameHooksFactory gFactory = nullptr;
} // namespace

// Only stores the pointer: a later call replaces the earlier factory, and no object is made here.
void SetGameHooksFactory(GameHooksFactory factory) { gFactory = factory; }
GameHooksFactory GetGameHooksFactory() { return gFactory; }

GameSpecificHooks::~GameSpecificHooks() = default;
void GameSpecificHooks::WrapUpLevel(const char*) {}
void GameSpecificHooks::NotifyCurrentLevel(const char*) {}
void GameSpecificHooks::DestroyAllRens() {}
void GameSpecificHooks::DestroyComp(RenID) {}
void GameSpecificHooks::ParseStartupOptions(const EngineStartupOptions*) {}
void GameSpecificHooks::LoadGamePrefs() {}
// A string literal, so the returned pointer stays valid for the whole process.
const char* GameSpecificHooks::AssetPathsFile() const { return "Shared/AssetPaths.txt"; }
const char* GameSpecificHooks::AssetCatalogFile() const { return "AssetCatalog_Generic.txt"; }
GamePlugInInterface* GameSpecificHooks::GetGamePlugIn() { return nullptr; }
void GameSpecificHooks::SetRegressionTestCodeId(int id) { m_regressionTestCodeId = id; }
int GameSpecificHooks::GetRegressionTestCodeId() { return m_regressionTestCodeId; }
void GameSpecificHooks::LoadManagers() {}
void GameSpecificHooks::UnLoadManagers() {}

} // namespace Morvek
