/*
 * Holds the single table of service pointers that callers reach through GetUIServices, and lists
 * its members by name for the start-up check. A reset assigns a fresh table into the same object,
 * so references taken earlier stay valid and see the open slots.
 */
#include "JovTech/System/UI/UIServices.h"

namespace Morvek {

// Built on the first call, so code that runs during static initialisation can already bind its
// slots.
UIServices& GetUIServices()
{
    static UIServices services;
    return services;
}

void ResetUIServices() { GetUIServices() = UIServices{}; }

std::span<const jov::ServiceSlot> UIServices::Slots()
{
    // A slot added to the struct needs its own line here, or the check does not hear of it. The
    // array is static because the returned span only points at it.
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(UIServices, resetAllControllers),
        JOV_SERVICE_SLOT(UIServices, isInputMapActive),
        JOV_SERVICE_SLOT(UIServices, pushInputMap),
        JOV_SERVICE_SLOT(UIServices, removeInputMap),
        JOV_SERVICE_SLOT(UIServices, isActionPressed),
        JOV_SERVICE_SLOT(UIServices, uiInputAllowed),
        JOV_SERVICE_SLOT(UIServices, isUsingKeyboardAndMouse),
        JOV_SERVICE_SLOT(UIServices, updateInput),
        JOV_SERVICE_SLOT(UIServices, actionAxis),
        JOV_SERVICE_SLOT(UIServices, isButtonPressed),
        JOV_SERVICE_SLOT(UIServices, cursor),
        JOV_SERVICE_SLOT(UIServices, isUIOff),
        JOV_SERVICE_SLOT(UIServices, isUIDrawingOff),
        JOV_SERVICE_SLOT(UIServices, isPackBuilding),
        JOV_SERVICE_SLOT(UIServices, realFrameTime),
        JOV_SERVICE_SLOT(UIServices, isLoadingScreenUp),
        JOV_SERVICE_SLOT(UIServices, beginLoadingScreen),
        JOV_SERVICE_SLOT(UIServices, finishAsyncUIWork),
        JOV_SERVICE_SLOT(UIServices, goToLevel),
        JOV_SERVICE_SLOT(UIServices, campaignLevelKey),
        JOV_SERVICE_SLOT(UIServices, doGameLua),
        JOV_SERVICE_SLOT(UIServices, screenSize),
        JOV_SERVICE_SLOT(UIServices, brightness),
        JOV_SERVICE_SLOT(UIServices, setHudSwitches),
        JOV_SERVICE_SLOT(UIServices, resetAdvancedPowerIcons),
        JOV_SERVICE_SLOT(UIServices, resetNonKivraUI),
        JOV_SERVICE_SLOT(UIServices, subtitlesOn),
        JOV_SERVICE_SLOT(UIServices, isAutoSaveAllowed),
        JOV_SERVICE_SLOT(UIServices, finishPendingSave),
    };
    return kSlots;
}

} // namespace Morvek
