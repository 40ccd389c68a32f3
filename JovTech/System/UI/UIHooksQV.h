// Morvek::UIHooksQV: this game's UI hooks. They name the folders of the
// game's presentations and fonts; one instance lives for the whole program,
// and the game's plug-in installs it in the UI manager.
#pragma once

#include "JovTech/System/UI/UIHooks.h"

namespace Morvek {

class UIHooksQV : public UIHooks {
public:
    // With no presentation current after a world load: the default on-screen display.
    void InitPostWorldLoad() override;
    const char* GetFontPath() const override { return "Plenk/Assets/Kivra/Fonts"; }
    const char* GetPresentationExportRoot() const override { return "Plenk\\Assets\\Kivra\\export\\"; }
};

UIHooksQV& GameUIHooks();   // the program's one instance

} // namespace Morvek
