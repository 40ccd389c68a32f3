// The game's glue to the UI runtime: the HUD, scripts run in the UI and its per-frame work.
#pragma once

#include <cstdint>

struct World;

namespace Morvek {

class KivraManager {
public:
    KivraManager();
    virtual ~KivraManager();
    virtual void InitPostWorldLoad() {}
    virtual void WorldUnLoad() {}
    // A world's map and presentation: the map when its texture is named, the presentation when its file is.
    virtual void UIWorldLoad(const World* world) { (void)world; }

    virtual void ThinkAll();
    virtual void FinishLoad(); // the UI's work after a load
    virtual void ShowHud();
    virtual bool RunLuaScript(const char* text, const char* chunkName);
    virtual bool IsPresentationOverHud() const;
    virtual bool WantsPause() const;
    virtual void SetGameState(int state);
    virtual void FireEvent(const char* contract, const char* event); // a UI event of a UI contract
    virtual bool LoadPresentation(const char* path);   // loads and starts the presentation; false when it cannot
};

extern KivraManager* gpKivraManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
