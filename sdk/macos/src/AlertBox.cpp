// Alerts as SDL message boxes, or on standard error without a display.
#include "sdk/macos/src/AlertBox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace MacStandIn {

namespace {

bool EnvIs(const char* name, const char* value)
{
    const char* set = std::getenv(name);
    return set && std::strcmp(set, value) == 0;
}

const char* TypeName(int type)
{
    switch (type) {
    case 0: return "stop";
    case 1: return "note";
    case 2: return "caution";
    default: return "plain";
    }
}

AlertAnswerHook gAnswerHook = nullptr;

const std::string& ButtonOf(const AlertBox& alert, int item)
{
    static const std::string kOK = "OK";
    if (item == 2 && !alert.cancelButton.empty())
        return alert.cancelButton;
    if (item == 3 && !alert.otherButton.empty())
        return alert.otherButton;
    return alert.defaultButton.empty() ? kOK : alert.defaultButton;
}

int PrintAlert(const AlertBox& alert, int item = 1)
{
    const std::string& button = ButtonOf(alert, item);
    std::fprintf(stderr, "alert (%s%s): %s\n", TypeName(alert.type),
                 alert.overCapturedDisplay ? ", over the captured display" : "", alert.title.c_str());
    if (!alert.text.empty())
        std::fprintf(stderr, "  %s\n", alert.text.c_str());
    std::fprintf(stderr, "  -> %s\n", button.c_str());
    std::fflush(stderr);
    return item;
}

} // namespace

bool IsNonInteractive()
{
    if (EnvIs("QEL_NONINTERACTIVE", "1"))
        return true;
    if (EnvIs("SDL_VIDEODRIVER", "offscreen") || EnvIs("SDL_VIDEODRIVER", "dummy"))
        return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

void SetAlertAnswerHook(AlertAnswerHook hook) { gAnswerHook = hook; }

int RunAlertBox(const AlertBox& alert)
{
    if (gAnswerHook) {
        const int item = gAnswerHook(alert);
        const bool exists = item == 1 || (item == 2 && !alert.cancelButton.empty()) || (item == 3 && !alert.otherButton.empty());
        if (exists)
            return PrintAlert(alert, item);
    }
    if (IsNonInteractive())
        return PrintAlert(alert);

    std::vector<SDL_MessageBoxButtonData> buttons;
    const std::string defaultText = alert.defaultButton.empty() ? std::string("OK") : alert.defaultButton;
    // SDL lays buttons out in array order; the default goes last so that it
    // sits on the right, where the Mac puts it.
    if (!alert.otherButton.empty())
        buttons.push_back({0, 3, alert.otherButton.c_str()});
    if (!alert.cancelButton.empty())
        buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, alert.cancelButton.c_str()});
    buttons.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, defaultText.c_str()});

    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (alert.type == 0)
        flags = SDL_MESSAGEBOX_ERROR;
    else if (alert.type == 2)
        flags = SDL_MESSAGEBOX_WARNING;
    // Over a captured display the box belongs to the game's window (the one
    // with the keyboard), so that it shows in front of it.
    SDL_Window* parent = alert.overCapturedDisplay ? SDL_GetKeyboardFocus() : nullptr;
    const SDL_MessageBoxData box{flags, parent, alert.title.c_str(), alert.text.c_str(),
                                 static_cast<int>(buttons.size()), buttons.data(), nullptr};
    int hit = 0;
    if (SDL_ShowMessageBox(&box, &hit) != 0 || hit < 1)
        return PrintAlert(alert); // no display after all: the default answers
    return hit;
}

} // namespace MacStandIn
