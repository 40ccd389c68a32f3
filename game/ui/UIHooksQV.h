// Morvek::UIHooksQV: this game's UI hooks. They register the game's
// contract updaters and its mapping of pad actions to the events of the UI
// contract, and name the folders of the game's presentations and fonts;
// one instance lives for the whole program, and the game's plug-in
// installs it in the UI manager.
#pragma once

#include "JovTech/System/UI/UIHooks.h"

namespace Morvek {

class UIHooksQV : public UIHooks {
public:
    void Init() override;   // the engine's processors, then the game's, its updaters and input events
    // With no presentation current after a world load: the main menu when
    // one was asked for (the front end over the level's first frame), else
    // the default on-screen display.
    void InitPostWorldLoad() override;
    // The next world load opens under the main menu, which holds the game
    // until a choice of it plays.
    void RequestMainMenu(bool wanted) { mMainMenuWanted = wanted; }
    bool IsMainMenuRequested() const { return mMainMenuWanted; }
    const char* GetFontPath() const override { return "Plenk/Assets/Kivra/Fonts"; }
    const char* GetPresentationExportRoot() const override { return "Plenk\\Assets\\Kivra\\export\\"; }

    void RegisterUpdaters();
    // The UI manager's input events, cleared first: each pad action fires its
    // event on the "UIContract" when pressed.
    static void RegisterInputEvents();

private:
    bool mMainMenuWanted = false;
};

UIHooksQV& GameUIHooks();   // the program's one instance

} // namespace Morvek
