// Scripted sessions of nib dialogs and alerts: a text file of user actions
// (NibDialogs.h describes it) carried out as Carbon events and control
// presses, so dialogs run without a person.
#include "sdk/macos/src/NibDialogs.h"
#include "sdk/macos/src/DialogScriptLine.h"

#include <Carbon/Events.h>

#include "sdk/macos/src/AlertBox.h"
#include "sdk/macos/src/EventTargets.h"
#include "sdk/macos/src/FileBytes.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>

namespace {

using Action = MacStandIn::DialogScriptLine;

std::deque<Action> gActions;

void Report(const Action& action, const std::string& problem)
{
    std::fprintf(stderr, "dialog script, line %d: %s; the rest of the script is dropped\n", action.line, problem.c_str());
    std::fflush(stderr);
    gActions.clear();
}

std::string Trim(const std::string& text) { return MacStandIn::TrimDialogScriptText(text); }

ControlRef FindControl(WindowRef window, const std::string& word)
{
    ControlID id;
    ControlRef control = nullptr;
    if (MacStandIn::ParseControlID(word, &id))
        return GetControlByID(window, &id, &control) == noErr ? control : nullptr;
    if (const MacStandIn::NibWindow* record = MacStandIn::FindNibWindow(window))
        for (ControlRef c : record->controls)
            if (Trim(c->title) == Trim(word))
                return c;
    return nullptr;
}

// Mac key codes by name.
int KeyCodeOf(const std::string& name)
{
    static const std::pair<const char*, int> kNames[] = {
        {"a", 0},  {"s", 1},  {"d", 2},  {"f", 3},  {"h", 4},  {"g", 5},  {"z", 6},  {"x", 7},  {"c", 8},  {"v", 9},
        {"b", 11}, {"q", 12}, {"w", 13}, {"e", 14}, {"r", 15}, {"y", 16}, {"t", 17}, {"1", 18}, {"2", 19}, {"3", 20},
        {"4", 21}, {"6", 22}, {"5", 23}, {"9", 25}, {"7", 26}, {"8", 28}, {"0", 29}, {"o", 31}, {"u", 32}, {"i", 34},
        {"p", 35}, {"return", 36}, {"l", 37}, {"j", 38}, {"k", 40}, {"n", 45}, {"m", 46}, {"tab", 48}, {"space", 49},
        {"delete", 51}, {"escape", 53}, {"command", 55}, {"shift", 56}, {"capslock", 57}, {"option", 58}, {"control", 59},
    };
    for (const auto& [text, code] : kNames)
        if (name == text)
            return code;
    char* end = nullptr;
    const long code = std::strtol(name.c_str(), &end, 10);
    return !name.empty() && *end == 0 && code >= 0 && code < 128 ? static_cast<int>(code) : -1;
}

UInt32 ModifierOf(const std::string& name)
{
    if (name == "shift")
        return shiftKey;
    if (name == "option")
        return optionKey;
    if (name == "control")
        return controlKey;
    if (name == "command")
        return cmdKey;
    return 0;
}

void DispatchKey(WindowRef front, UInt32 kind, UInt32 code, UInt32 modifiers)
{
    EventRef event = MacStandIn::NewEventNow(kEventClassKeyboard, kind);
    if (kind != kEventRawKeyModifiersChanged) {
        SetEventParameter(event, kEventParamKeyCode, typeUInt32, sizeof code, &code);
        const char character = 0;
        SetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, 1, &character);
    }
    SetEventParameter(event, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    MacStandIn::DispatchModalEvent(front, event);
    ReleaseEvent(event);
}

void DispatchMouse(WindowRef front, WindowRef window, UInt32 kind, EventMouseButton button, const HIPoint* at = nullptr)
{
    Rect bounds {0, 0, 0, 0};
    GetWindowBounds(window, kWindowContentRgn, &bounds);
    // By default the middle of the window's bottom edge: on the window, on no control.
    const HIPoint local = at ? *at : HIPoint {static_cast<float>(bounds.right - bounds.left) / 2, static_cast<float>(bounds.bottom - bounds.top) - 1};
    const HIPoint global {local.x + bounds.left, local.y + bounds.top};
    EventRef event = MacStandIn::NewEventNow(kEventClassMouse, kind);
    SetEventParameter(event, kEventParamMouseButton, typeMouseButton, sizeof button, &button);
    SetEventParameter(event, kEventParamMouseLocation, typeHIPoint, sizeof global, &global);
    SetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, sizeof local, &local);
    if (window)
        SetEventParameter(event, kEventParamWindowRef, typeWindowRef, sizeof window, &window);
    const UInt32 clicks = 1;
    SetEventParameter(event, kEventParamClickCount, typeUInt32, sizeof clicks, &clicks);
    MacStandIn::DispatchModalEvent(front, event);
    ReleaseEvent(event);
}

void DispatchMouseAt(WindowRef front, const HIPoint& where)
{
    DispatchMouse(front, front, kEventMouseDown, 1, &where);
    DispatchMouse(front, front, kEventMouseUp, 1, &where);
}

int AnswerAlert(const MacStandIn::AlertBox& alert)
{
    if (gActions.empty())
        return 0;
    const Action action = gActions.front();
    if (!action.window.empty() || action.verb != "answer" || action.words.size() != 1) {
        Report(action, "an alert (\"" + alert.title + "\") is in front");
        return 0;
    }
    gActions.pop_front();
    const std::string& answer = action.words[0];
    int item = answer == "OK" ? 1 : answer == "Cancel" ? 2 : std::atoi(answer.c_str());
    if (item == 2 && alert.cancelButton.empty())
        item = 0;
    if (item == 3 && alert.otherButton.empty())
        item = 0;
    if (item < 1 || item > 3)
        Report(action, "the alert \"" + alert.title + "\" has no button \"" + answer + "\"");
    return item;
}

} // namespace

namespace MacStandIn {

void BeginScriptedSession()
{
    gActions.clear();
    const char* path = std::getenv("QEL_DIALOG_SCRIPT");
    if (!path || !*path)
        return;
    std::string text;
    if (!ReadWholeFile(path, &text)) {
        std::fprintf(stderr, "dialog script \"%s\" cannot be read\n", path);
        return;
    }
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        Action action;
        if (MacStandIn::ParseDialogScriptLine(line, number, &action))
            gActions.push_back(std::move(action));
    }
    SetAlertAnswerHook(AnswerAlert);
}

void EndScriptedSession()
{
    if (!gActions.empty())
        std::fprintf(stderr, "dialog script, line %d: not used; the dialog had closed\n", gActions.front().line);
    gActions.clear();
    SetAlertAnswerHook(nullptr);
}

bool HasScriptAction() { return !gActions.empty(); }

void RunScriptAction(WindowRef front)
{
    if (gActions.empty())
        return;
    const Action action = gActions.front();
    gActions.pop_front();
    const std::string frontName = NibWindowName(front);
    if (action.window.empty()) {
        Report(action, "\"" + action.verb + "\" needs an alert, but the window \"" + frontName + "\" is in front");
        return;
    }
    if (action.window != frontName) {
        Report(action, "the window \"" + action.window + "\" is not in front (\"" + frontName + "\" is)");
        return;
    }
    std::fprintf(stderr, "dialog \"%s\": %s", frontName.c_str(), action.verb.c_str());
    for (const std::string& word : action.words)
        std::fprintf(stderr, " %s", word.c_str());
    std::fputc('\n', stderr);
    std::fflush(stderr);

    if (action.verb == "click" && action.words.size() == 3) { // a point in a user pane
        ControlRef control = FindControl(front, action.words[0]);
        if (!control || control->kind != OpaqueControlRef::kPane)
            return Report(action, "no pane \"" + action.words[0] + "\"");
        const HIPoint where {static_cast<float>(control->frame.left + std::atoi(action.words[1].c_str())),
                             static_cast<float>(control->frame.top + std::atoi(action.words[2].c_str()))};
        return DispatchMouseAt(front, where);
    }
    if ((action.verb == "click" && action.words.size() == 1) || (action.verb == "choose" && action.words.size() == 2)) {
        ControlRef control = FindControl(front, action.words[0]);
        if (!control)
            return Report(action, "no control \"" + action.words[0] + "\"");
        if (!control->enabled)
            return Report(action, "the control \"" + action.words[0] + "\" is disabled");
        if (action.verb == "click")
            return PressControl(control);
        const std::string& which = action.words[1];
        char* end = nullptr;
        long item = std::strtol(which.c_str(), &end, 10);
        if (which.empty() || *end != 0) {
            item = 0;
            for (SInt32 i = 1; i <= ControlItemCount(control) && item == 0; ++i)
                if (Trim(ControlItemText(control, i)) == Trim(which))
                    item = i;
        }
        if (item < 1 || item > ControlItemCount(control))
            return Report(action, "the control \"" + action.words[0] + "\" has no item \"" + which + "\"");
        if (!ControlItemEnabled(control, static_cast<SInt32>(item)))
            return Report(action, "the item \"" + which + "\" is disabled");
        return ChooseControlItem(control, static_cast<SInt32>(item));
    }
    if (action.verb == "key" && action.words.size() == 1) {
        const int code = KeyCodeOf(action.words[0]);
        if (code < 0)
            return Report(action, "no key \"" + action.words[0] + "\"");
        DispatchKey(front, kEventRawKeyDown, static_cast<UInt32>(code), 0);
        DispatchKey(front, kEventRawKeyUp, static_cast<UInt32>(code), 0);
        return;
    }
    if (action.verb == "modifiers" && action.words.size() == 1) {
        const UInt32 modifier = ModifierOf(action.words[0]);
        if (modifier == 0)
            return Report(action, "no modifier key \"" + action.words[0] + "\"");
        DispatchKey(front, kEventRawKeyModifiersChanged, 0, modifier);
        DispatchKey(front, kEventRawKeyModifiersChanged, 0, 0);
        return;
    }
    if (action.verb == "mouse" && (action.words.size() == 1 || (action.words.size() == 2 && action.words[1] == "outside"))) {
        const int button = std::atoi(action.words[0].c_str());
        if (button < 1 || button > 32)
            return Report(action, "no mouse button \"" + action.words[0] + "\"");
        WindowRef window = front;
        if (action.words.size() == 2) {
            const NibWindow* record = FindNibWindow(front);
            window = record ? record->sheetParent : nullptr;
        }
        DispatchMouse(front, window, kEventMouseDown, static_cast<EventMouseButton>(button));
        DispatchMouse(front, window, kEventMouseUp, static_cast<EventMouseButton>(button));
        return;
    }
    Report(action, "\"" + action.verb + "\" is not an action");
}

} // namespace MacStandIn
