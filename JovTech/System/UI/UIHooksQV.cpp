/*
 * Supplies the program's one hooks object, built on first use, and loads the default display only
 * when nothing is current.
 */
#include "JovTech/System/UI/UIHooksQV.h"

#include "JovTech/System/UI/KivraManager.h"

namespace Morvek {

UIHooksQV& GameUIHooks()
{
    static UIHooksQV hooks;
    return hooks;
}

void UIHooksQV::InitPostWorldLoad()
{
    KivraManager* ui = gpKivraManager;
    if (ui && !ui->GetCurrentSlot().presentation)
        ui->LoadPresentation("Plenk\\Assets\\Kivra\\export\\OSD_default");
}

} // namespace Morvek
