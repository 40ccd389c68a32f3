// The sheet "Keybindings": a button per action shows the name of its key;
// pressing one makes it wait for a key, a modifier key or a mouse button
// over the sheet, which it then takes from whichever action had it.
#include "platform/shell/KeyBindings.h"

#include "platform/shell/LocalizedStrings.h"
#include "platform/win32/KeyTables.h"

#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>

namespace QVOVT {

namespace {

constexpr OSType kBindingSignature = 'KEYB';
constexpr UInt32 kBindCommand = 'KEYB';
constexpr UInt32 kDefaultsCommand = 'DFLT';

// The order in which the buttons are refreshed.
const BindingAction kRefreshOrder[] = {16, 17, 18, 19, 8, 10, 4, 7, 5, 12, 24, 14, 15, 11, 13, 9, 0};

// One record per open sheet, handed to the event handler as its data pointer. It lives until Close
// deletes it, or until OpenBindingSheet does when the sheet can't be created or shown.
struct SheetRecord {
    WindowRef window = nullptr;
    // Null when no button waits; the key and mouse branches of HandleSheetEvent act only while it
    // is set.
    ControlRef waiting = nullptr; // the button that waits for a key
};

// Puts each button back to unpressed with the name of its current key, except skip, which is about
// to show the prompt instead. An action without a button in the window is passed over, and one
// without a binding shows the name for code 0.
void RefreshButtons(SheetRecord& sheet, ControlRef skip)
{
    for (BindingAction action : kRefreshOrder) {
        const ControlID id {kBindingSignature, action};
        ControlRef button = nullptr;
        if (GetControlByID(sheet.window, &id, &button) != noErr || button == skip)
            continue;
        SetControl32BitValue(button, 0);
        const auto it = Bindings().find(action);
        CFStringRef name = CopyKeyDisplayName(it == Bindings().end() ? 0 : it->second.currentCode);
        SetControlTitleWithCFString(button, name);
        CFRelease(name);
    }
}

// Keeps each code on at most one action. If action 16 holds code 30 and the waiting button is 17,
// action 16 drops to 0 (unbound) and 17 gets 30. Clearing must come before assigning, or pressing
// the key an action already has would unbind it.
void Bind(SheetRecord& sheet, UInt16 code)
{
    ControlID id {0, 0};
    GetControlID(sheet.waiting, &id);
    for (auto& [action, binding] : Bindings())
        if (binding.currentCode == code)
            binding.currentCode = 0;
    if (const auto it = Bindings().find(id.id); it != Bindings().end())
        it->second.currentCode = code;
    // With nothing skipped, the refresh also replaces the prompt on the button that was waiting
    // and updates the action that lost its key.
    sheet.waiting = nullptr;
    RefreshButtons(sheet, nullptr);
}

// A caution alert with OK and Cancel; true on OK. With an explanation, the
// title and text are the key's "_err" and "_explain" entries, else the
// title is the key's own entry. An alert that cannot be made is a Cancel.
bool Confirm(CFStringRef key, bool withExplanation)
{
    CFStringRef title = nullptr;
    CFStringRef text = nullptr;
    if (withExplanation) {
        // Each pass leaves an owned string in title or text, released after the alert. Without an
        // explanation text stays null, which is why its release is guarded.
        for (auto [suffix, out] : {std::pair<const char*, CFStringRef*> {"_err", &title}, {"_explain", &text}}) {
            CFMutableStringRef entry = CFStringCreateMutableCopy(nullptr, 0, key);
            CFStringAppendCString(entry, suffix, kCFStringEncodingASCII);
            CFStringRef localized = QEL::CopyLocalizedString(entry);
            CFMutableStringRef replaced = CFStringCreateMutableCopy(nullptr, 0, localized);
            QEL::ReplaceGameName(replaced);
            *out = replaced;
            CFRelease(localized);
            CFRelease(entry);
        }
    } else {
        title = QEL::CopyLocalizedString(key);
    }
    AlertStdCFStringAlertParamRec param;
    GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionTwo);
    param.defaultText = kAlertDefaultOKText;
    param.cancelText = kAlertDefaultCancelText;
    param.defaultButton = kAlertStdAlertOKButton;
    param.cancelButton = kAlertStdAlertCancelButton;
    DialogRef alert = nullptr;
    DialogItemIndex hit = kAlertStdAlertCancelButton;
    // When running fails, the item reported is not relied on and the answer is set to Cancel
    // again.
    if (CreateStandardAlert(kAlertCautionAlert, title, text, &param, &alert) == noErr && RunStandardAlert(alert, nullptr, &hit) != noErr)
        hit = kAlertStdAlertCancelButton;
    if (text)
        CFRelease(text);
    CFRelease(title);
    return hit == kAlertStdAlertOKButton;
}

// The handler's data pointer is this record, so the window and its handler go before the delete.
// The sheet must not be touched after this call; HandleCommand returns straight away.
void Close(SheetRecord* sheet)
{
    HideSheetWindow(sheet->window);
    DisposeWindow(sheet->window); // with this handler
    delete sheet;
}

bool AnyBinding(bool (*test)(const MacBindingInfo&))
{
    for (const auto& [action, binding] : Bindings())
        if (test(binding))
            return true;
    return false;
}

// Returning noErr consumes the command, while eventNotHandledErr lets it travel on to other
// handlers.
OSStatus HandleCommand(SheetRecord* sheet, const HICommandExtended& command)
{
    switch (command.commandID) {
    case kBindCommand: {
        ControlRef button = (command.attributes & kHICommandFromControl) ? command.source.control : nullptr;
        if (!button)
            return eventNotHandledErr;
        // Skipping the new button while refreshing the rest restores the key name of a button that
        // was already waiting, so one prompt shows at a time.
        RefreshButtons(*sheet, button);
        CFStringRef prompt = QEL::CopyLocalizedString(CFSTR("LauncherPressButton"));
        SetControlTitleWithCFString(button, prompt);
        CFRelease(prompt);
        sheet->waiting = button;
        return noErr;
    }
    case kDefaultsCommand:
        if (Confirm(CFSTR("LauncherDefaultsPrompt"), false)) {
            // This changes the bindings in memory; they are stored when OK reaches SaveBindings.
            for (auto& [action, binding] : Bindings())
                binding.currentCode = binding.defaultCode;
            sheet->waiting = nullptr;
            RefreshButtons(*sheet, nullptr);
        }
        return noErr;
    case kHICommandOK:
        // Two questions may follow each other, and declining either keeps the sheet open with
        // nothing saved. An action at 0 whose default is 30 counts for both.
        if (AnyBinding([](const MacBindingInfo& b) { return b.currentCode == 0; }) && !Confirm(CFSTR("LauncherUnboundWarning"), true))
            return noErr;
        if (AnyBinding([](const MacBindingInfo& b) { return b.currentCode != b.defaultCode; }) && !Confirm(CFSTR("LauncherNonDefault"), true))
            return noErr;
        SaveBindings();
        Close(sheet);
        return noErr;
    case kHICommandCancel:
        // The bindings in memory go back to what is stored.
        for (auto& [action, binding] : Bindings())
            binding.currentCode = binding.defaultCode;
        LoadBindings();
        Close(sheet);
        return noErr;
    default: return eventNotHandledErr;
    }
}

OSStatus HandleSheetEvent(EventHandlerCallRef, EventRef event, void* data)
{
    auto* sheet = static_cast<SheetRecord*>(data);
    const UInt32 eventClass = GetEventClass(event);
    const UInt32 kind = GetEventKind(event);
    if (eventClass == kEventClassCommand) {
        HICommandExtended command {};
        if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) != noErr)
            return eventNotHandledErr;
        return HandleCommand(sheet, command);
    }
    // Commands are handled above this test because a button press is what sets waiting. Other
    // events pass through untouched until then.
    if (!sheet->waiting)
        return eventNotHandledErr;
    if (eventClass == kEventClassKeyboard && kind == kEventRawKeyDown) {
        UInt32 keyCode = 0;
        if (GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof keyCode, nullptr, &keyCode) != noErr)
            return eventNotHandledErr;
        const UInt16 code = QEL::MacKeyCodeToDIK(static_cast<uint16_t>(keyCode));
        // Code 0 stands for unbound, so a key without a translation is swallowed and the button
        // goes on waiting.
        if (code != 0)
            Bind(*sheet, code);
        return noErr;
    }
    if (eventClass == kEventClassKeyboard && kind == kEventRawKeyModifiersChanged) {
        UInt32 modifiers = 0;
        GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers);
        uint16_t macKey = 0;
        // The event tells which modifiers are held, not which one changed, so the order decides:
        // Shift and Option together give 56. The numbers are the Mac virtual key codes of those
        // keys. Releasing the last modifier leaves macKey at 0, which binds nothing.
        if (modifiers & shiftKey)
            macKey = 56;
        else if (modifiers & optionKey)
            macKey = 58;
        else if (modifiers & controlKey)
            macKey = 59;
        const UInt16 code = macKey ? QEL::MacKeyCodeToDIK(macKey) : 0;
        if (code == 0)
            return eventNotHandledErr;
        Bind(*sheet, code);
        return noErr;
    }
    if (eventClass == kEventClassMouse && kind == kEventMouseDown) {
        EventMouseButton button = 1;
        GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof button, nullptr, &button);
        // Button 2 becomes 249, button 3 becomes 250, and the rest the first mouse code. The click
        // is consumed, so clicking another control while one waits binds the mouse button instead
        // of pressing that control.
        Bind(*sheet, button == 2 ? 249 : button == 3 ? 250 : kFirstMouseCode);
        return noErr;
    }
    return eventNotHandledErr;
}

} // namespace

// Returns once the sheet is shown, without waiting for the user. From then on the sheet's own OK
// and Cancel commands end it and free the record.
OSStatus OpenBindingSheet(WindowRef parent)
{
    auto* sheet = new SheetRecord;
    const OSStatus status = QEL::CreateWindowFromNibs(CFSTR("Keybindings"), &sheet->window);
    if (status != noErr) {
        delete sheet;
        return status;
    }
    // The titles are filled in before the window is shown, so the sheet appears with the key names
    // in place.
    RefreshButtons(*sheet, nullptr);
    static const EventTypeSpec kTypes[] = {{kEventClassMouse, kEventMouseDown},
                                           {kEventClassKeyboard, kEventRawKeyDown},
                                           {kEventClassKeyboard, kEventRawKeyModifiersChanged},
                                           {kEventClassCommand, kEventCommandProcess}};
    // The count of 4 must match the entries of kTypes.
    InstallEventHandler(GetWindowEventTarget(sheet->window), HandleSheetEvent, 4, kTypes, sheet, nullptr);
    const OSStatus shown = ShowSheetWindow(sheet->window, parent);
    if (shown != noErr) {
        // Disposing the window first removes the handler that still points at the record.
        DisposeWindow(sheet->window);
        delete sheet;
    }
    return shown;
}

} // namespace QVOVT
