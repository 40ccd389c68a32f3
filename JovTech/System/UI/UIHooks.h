// Morvek::UIHooks: how the game plugs into the UI manager. The manager
// starts with the program's default hooks; a game installs its own through
// KivraManager::SetHooks, which shuts the old ones down and initialises the
// new ones.
#pragma once

namespace Morvek {

class UIHooks {
public:
    virtual ~UIHooks();
    virtual void Init() {}                // the manager installed these hooks
    virtual void Shutdown() {}            // the manager is about to replace them
    virtual void InitPostWorldLoad() {}
    virtual const char* GetFontPath() const { return ""; }                 // the folder of the UI's font files
    virtual const char* GetPresentationExportRoot() const { return ""; }  // the prefix of presentation asset paths
};

// The hooks the UI manager uses until a game installs its own; they live
// for the whole program.
UIHooks& DefaultUIHooks();

} // namespace Morvek
