#include "JovTech/System/UI/KivraManager.h"

namespace Morvek {

KivraManager* gpKivraManager = nullptr;

KivraManager::KivraManager() = default;
KivraManager::~KivraManager() = default;

void KivraManager::ThinkAll() {}
void KivraManager::FinishLoad() {}
void KivraManager::ShowHud() {}
bool KivraManager::RunLuaScript(const char*, const char*) { return false; }
bool KivraManager::IsPresentationOverHud() const { return false; }
bool KivraManager::WantsPause() const { return false; }
void KivraManager::SetGameState(int) {}
void KivraManager::FireEvent(const char*, const char*) {}
bool KivraManager::LoadPresentation(const char*) { return false; }
bool KivraManager::IsShowingBlockingScreen() const { return false; }

void KivraManager::RequestPresentation(const char* path)
{
    mPendingPresentation = path ? path : "";
}

bool KivraManager::StartPendingPresentation()
{
    if (mPendingPresentation.empty())
        return false;
    const std::string path = std::move(mPendingPresentation);
    mPendingPresentation.clear();
    return LoadPresentation(path.c_str());
}

} // namespace Morvek
