// Windows and controls from nib descriptions, app-modal loops and sheets,
// over the Window Manager stand-in (SDL windows); drawn with Dear ImGui
// (DialogDrawing.cpp), driven by scripted sessions (DialogScript.cpp).
#include "sdk/macos/src/NibDialogs.h"

#include <Carbon/Dialogs.h>
#include <Carbon/Events.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>

#include "sdk/macos/src/AlertBox.h"
#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/EventTargets.h"
#include "sdk/macos/src/NibWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

using MacStandIn::NibWindow;

std::map<WindowRef, std::unique_ptr<NibWindow>>& NibWindows()
{
    // Owns the records. It is built on first use, and a record stays at its address when other
    // windows are added, so pointers from FindNibWindow hold until that window is forgotten.
    static std::map<WindowRef, std::unique_ptr<NibWindow>> windows;
    return windows;
}

// Lives on the stack of RunAppModalLoopForWindow. Handlers end the loop by setting quit, which is
// looked at between steps, not at once.
struct ModalLoop {
    WindowRef window;
    bool quit = false;
};
// Borrowed pointers to those stack objects, so each must be taken off before its function returns.
std::vector<ModalLoop*> gModalLoops; // innermost last

// ---- Reading a description -------------------------------------------

CFTypeRef ValueIn(CFDictionaryRef dictionary, const char* key)
{
    // The result is borrowed from the dictionary and must not be released; a missing key gives
    // null.
    return CFDictionaryGetValue(dictionary, __CFStringMakeConstantString(key));
}

// A missing key and a value of another type both give an empty string, so callers cannot tell them
// from an empty entry.
std::string StringIn(CFDictionaryRef dictionary, const char* key)
{
    CFTypeRef value = ValueIn(dictionary, key);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? MacStandIn::UTF8Of(static_cast<CFStringRef>(value)) : std::string();
}

bool BoolIn(CFDictionaryRef dictionary, const char* key, bool fallback)
{
    CFTypeRef value = ValueIn(dictionary, key);
    // Only a true boolean counts: the number 1 gives the fallback.
    if (!value || CFGetTypeID(value) != CFBooleanGetTypeID())
        return fallback;
    return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
}

bool NumberIn(CFTypeRef value, SInt32* number)
{
    return value && CFGetTypeID(value) == CFNumberGetTypeID() && CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, number);
}

// An array of exactly n numbers.
bool NumbersIn(CFDictionaryRef dictionary, const char* key, SInt32* numbers, CFIndex n)
{
    CFTypeRef value = ValueIn(dictionary, key);
    if (!value || CFGetTypeID(value) != CFArrayGetTypeID() || CFArrayGetCount(static_cast<CFArrayRef>(value)) != n)
        return false;
    for (CFIndex i = 0; i < n; ++i) {
        // A wrong entry in the middle leaves the earlier numbers already written, so the output
        // may be used only after a true result.
        if (!NumberIn(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(value), i), &numbers[i]))
            return false;
    }
    return true;
}

std::vector<std::string> StringsIn(CFDictionaryRef dictionary, const char* key)
{
    std::vector<std::string> strings;
    CFTypeRef value = ValueIn(dictionary, key);
    if (!value || CFGetTypeID(value) != CFArrayGetTypeID())
        return strings;
    const auto array = static_cast<CFArrayRef>(value);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        CFTypeRef item = CFArrayGetValueAtIndex(array, i);
        // An entry that is not a string is kept as an empty one, so later entries keep their item
        // numbers.
        strings.push_back(CFGetTypeID(item) == CFStringGetTypeID() ? MacStandIn::UTF8Of(static_cast<CFStringRef>(item)) : std::string());
    }
    return strings;
}

// Packs four bytes with the first one highest: "save" gives 0x73617665. Other lengths give 0,
// which SendCommand treats as no command.
UInt32 FourCharCodeOf(const std::string& text)
{
    if (text.size() != 4)
        return 0;
    UInt32 code = 0;
    for (char c : text)
        code = code << 8 | static_cast<unsigned char>(c);
    // The cast to unsigned char above stops bytes from 0x80 up from being sign-extended over the
    // bytes already packed.
    return code;
}

// The names must match exactly, with case. An unknown name leaves the output unset, so callers
// must check the result.
bool KindOf(const std::string& name, OpaqueControlRef::Kind* kind)
{
    static const std::pair<const char*, OpaqueControlRef::Kind> kKinds[] = {
        {"button", OpaqueControlRef::kButton}, {"check", OpaqueControlRef::kCheck},  {"radio", OpaqueControlRef::kRadio},
        {"radiogroup", OpaqueControlRef::kRadioGroup}, {"popup", OpaqueControlRef::kPopup}, {"text", OpaqueControlRef::kText},
        {"box", OpaqueControlRef::kBox}, {"pane", OpaqueControlRef::kPane},
    };
    for (const auto& [text, value] : kKinds) {
        if (name == text) {
            *kind = value;
            return true;
        }
    }
    return false;
}

// Frees what the control owns before the control itself. MakeControl creates a menu for popups
// alone, hence the test.
void DisposeControl(ControlRef control)
{
    if (control->menu)
        ReleaseMenu(control->menu);
    MacStandIn::DisposeEventTarget(control->target);
    delete control;
}

OSStatus MakeControl(WindowRef window, CFDictionaryRef description, ControlRef* outControl)
{
    OpaqueControlRef::Kind kind;
    SInt32 frame[4];
    // Both are checked before anything is allocated, so this failure has nothing to free.
    if (!KindOf(StringIn(description, "Kind"), &kind) || !NumbersIn(description, "Frame", frame, 4))
        return kIBCarbonRuntimeObjectNotOfRequestedType;
    auto* control = new OpaqueControlRef;
    control->kind = kind;
    control->owner = window;
    // The description gives left, top, width and height, while Rect wants top, left, bottom,
    // right. A frame of 20, 10, 80, 24 becomes top 10, left 20, bottom 34, right 100.
    control->frame = Rect {static_cast<SInt16>(frame[1]), static_cast<SInt16>(frame[0]), static_cast<SInt16>(frame[1] + frame[3]),
                           static_cast<SInt16>(frame[0] + frame[2])};
    control->title = StringIn(description, "Title");
    const std::string id = StringIn(description, "ID");
    // A missing ID is allowed, but a malformed one rejects the control. Plain delete is enough
    // here because neither the menu nor the event target exists yet.
    if (!id.empty() && !MacStandIn::ParseControlID(id, &control->id)) {
        delete control;
        return kIBCarbonRuntimeObjectNotOfRequestedType;
    }
    control->command = FourCharCodeOf(StringIn(description, "Command"));
    control->enabled = BoolIn(description, "Enabled", true);
    control->isDefault = BoolIn(description, "Default", false);
    control->isCancel = BoolIn(description, "Cancel", false);
    control->target = MacStandIn::CreateEventTarget(GetWindowEventTarget(window));
    const std::vector<std::string> items = StringsIn(description, "Items");
    if (kind == OpaqueControlRef::kPopup) {
        CreateNewMenu(0, 0, &control->menu);
        for (const std::string& item : items) {
            CFStringRef text = MacStandIn::CreateCFString(item);
            MenuItemIndex index = 0;
            AppendMenuItemTextWithCFString(control->menu, text, 0, 0, &index);
            if (text)
                CFRelease(text);
            // The separator stays in the menu as a disabled item and so takes up an item number:
            // in "A", "-", "B" the last one is item 3.
            if (item == "-") // a separator line
                DisableMenuItem(control->menu, index);
        }
    } else if (kind == OpaqueControlRef::kRadioGroup) {
        control->items = items;
    }
    if (kind == OpaqueControlRef::kPopup || kind == OpaqueControlRef::kRadioGroup) {
        // Items count from 1, and the first is chosen at the start. The maximum is at least 1 even
        // for an empty list, so the range stays valid.
        control->minimum = 1;
        control->value = 1;
        control->maximum = static_cast<SInt32>(std::max<size_t>(1, items.size()));
    }
    SInt32 value = 0;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. A popup of 3 items with the value 7 starts at 3.
    if (NumberIn(ValueIn(description, "Value"), &value))
        control->value = std::clamp(value, control->minimum, std::max(control->minimum, control->maximum));
    *outControl = control;
    return noErr;
}

// Called when a window is disposed of; windows without a record are ignored. It drops the window's
// record, its controls and its sheet links.
void ForgetNibWindow(WindowRef window)
{
    auto& windows = NibWindows();
    const auto it = windows.find(window);
    if (it == windows.end())
        return;
    NibWindow& record = *it->second;
    // The partner's link is cleared on both sides, or a parent or sheet that lives on would point
    // to a window that is gone.
    if (record.sheet)
        if (NibWindow* sheet = MacStandIn::FindNibWindow(record.sheet))
            sheet->sheetParent = nullptr;
    if (record.sheetParent)
        if (NibWindow* parent = MacStandIn::FindNibWindow(record.sheetParent))
            parent->sheet = nullptr;
    MacStandIn::ForgetDialogDrawing(window);
    for (ControlRef control : record.controls)
        DisposeControl(control);
    // Erasing destroys the record that the reference above points to, so it has to come last.
    windows.erase(it);
}

OSStatus MakeNibWindow(CFStringRef name, CFDictionaryRef description, WindowRef* outWindow)
{
    SInt32 size[2];
    // A width or height of 0 or less is refused before a window is created.
    if (!NumbersIn(description, "Size", size, 2) || size[0] <= 0 || size[1] <= 0)
        return kIBCarbonRuntimeObjectNotOfRequestedType;
    const bool sheet = BoolIn(description, "Sheet", false);
    // Size holds width, then height: 300, 200 gives top 100, left 100, bottom 300, right 400.
    const Rect bounds {100, 100, static_cast<SInt16>(100 + size[1]), static_cast<SInt16>(100 + size[0])};
    WindowRef window = nullptr;
    OSStatus status = CreateNewWindow(sheet ? kSheetWindowClass : kMovableModalWindowClass, kWindowStandardHandlerAttribute, &bounds, &window);
    if (status != noErr)
        return status;
    // From here on, disposing of the window leads to ForgetNibWindow, which the failure path below
    // relies on.
    MacStandIn::AddWindowDisposeObserver(ForgetNibWindow);
    auto record = std::make_unique<NibWindow>();
    record->window = window;
    record->name = MacStandIn::UTF8Of(name);
    CFStringRef title = MacStandIn::CreateCFString(StringIn(description, "Title"));
    SetWindowTitleWithCFString(window, title);
    if (title)
        CFRelease(title);
    CFTypeRef controls = ValueIn(description, "Controls");
    if (controls && CFGetTypeID(controls) == CFArrayGetTypeID()) {
        const auto list = static_cast<CFArrayRef>(controls);
        // Stops at the first control that fails; those made so far are already in the record.
        for (CFIndex i = 0; i < CFArrayGetCount(list) && status == noErr; ++i) {
            CFTypeRef entry = CFArrayGetValueAtIndex(list, i);
            ControlRef control = nullptr;
            status = CFGetTypeID(entry) == CFDictionaryGetTypeID() ? MakeControl(window, static_cast<CFDictionaryRef>(entry), &control)
                                                                   : OSStatus(kIBCarbonRuntimeObjectNotOfRequestedType);
            if (status == noErr)
                record->controls.push_back(control);
        }
    }
    // The record is stored even after a failure, so that DisposeWindow below can find it through
    // the observer and free the controls already made.
    NibWindows()[window] = std::move(record);
    if (status != noErr) {
        std::fprintf(stderr, "nib window \"%s\": a control could not be made (%d)\n", MacStandIn::UTF8Of(name).c_str(), static_cast<int>(status));
        DisposeWindow(window);
        return status;
    }
    *outWindow = window;
    return noErr;
}

// Registered before main: whoever makes controls links this maker.
const bool gMakerInstalled = (MacStandIn::SetNibWindowMaker(MakeNibWindow), true);

// True when the control is listed in the record of its owner window. The public control functions
// below use it to refuse null and unlisted controls.
bool KnownControl(ControlRef control)
{
    if (!control)
        return false;
    const NibWindow* record = MacStandIn::FindNibWindow(control->owner);
    return record && std::find(record->controls.begin(), record->controls.end(), control) != record->controls.end();
}

void SendCommand(ControlRef control)
{
    // A command of 0 means that the control has none, so pressing it sends nothing.
    if (control->command == 0)
        return;
    HICommandExtended command {};
    command.attributes = kHICommandFromControl;
    command.commandID = control->command;
    command.source.control = control;
    EventRef event = nullptr;
    if (CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), kEventAttributeUserEvent, &event) != noErr)
        return;
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    // The handler may dispose of the window and with it this control, so the control is not
    // touched after this call.
    SendEventToEventTarget(event, control->target);
    ReleaseEvent(event);
}

// Finds the running loop of this window itself; a sheet shown on a modal window has no loop of its
// own and gives null.
ModalLoop* LoopOf(WindowRef window)
{
    for (ModalLoop* loop : gModalLoops)
        if (loop->window == window)
            return loop;
    return nullptr;
}

// The windows a modal loop shows: the window and the sheets on it.
std::vector<WindowRef> ChainOf(WindowRef window)
{
    std::vector<WindowRef> chain;
    // Follows the sheet links from the window to the front. The limit of 8 ends the walk even if
    // the links formed a ring. A window that is not null gives at least itself, so back() is
    // valid.
    for (WindowRef w = window; w && chain.size() < 8; w = MacStandIn::FindNibWindow(w) ? MacStandIn::FindNibWindow(w)->sheet : nullptr)
        chain.push_back(w);
    return chain;
}

// One bit per button: button 1 is bit 0 and button 3 is bit 2. The bit lasts from the press to the
// matching release.
UInt32 gSwallowedButtons = 0; // mouse buttons whose press the window's handlers took

// Answers a dialog without a person: the default button if it is enabled, otherwise the cancel
// button.
void PressDefaultAnswer(WindowRef front)
{
    ControlRef button = MacStandIn::FindButton(front, false);
    if (!button || !button->enabled)
        button = MacStandIn::FindButton(front, true);
    std::fprintf(stderr, "dialog \"%s\": %s\n", MacStandIn::NibWindowName(front).c_str(),
                 button ? ("-> " + button->title).c_str() : "closed (no default button)");
    std::fflush(stderr);
    if (button && button->enabled)
        MacStandIn::PressControl(button);
    else if (ModalLoop* loop = LoopOf(front))
        loop->quit = true;
}

} // namespace

namespace MacStandIn {

// Reads four characters, a colon and a decimal number: "ABCD:128" gives the signature 'ABCD' and
// the id 128. The output is written only on success.
bool ParseControlID(const std::string& text, ControlID* id)
{
    if (text.size() < 6 || text[4] != ':')
        return false;
    char* end = nullptr;
    const long number = std::strtol(text.c_str() + 5, &end, 10);
    // Characters after the number make the text invalid: "ABCD:12x" is refused.
    if (*end != 0)
        return false;
    *id = ControlID {FourCharCodeOf(text.substr(0, 4)), static_cast<SInt32>(number)};
    return true;
}

// Gives null for null, for windows not made from a nib and for disposed ones, so it also tells
// whether a nib window still exists.
NibWindow* FindNibWindow(WindowRef window)
{
    const auto it = NibWindows().find(window);
    return it == NibWindows().end() ? nullptr : it->second.get();
}

std::string NibWindowName(WindowRef window)
{
    const NibWindow* record = FindNibWindow(window);
    return record ? record->name : std::string();
}

// The window must not be null, as back() has no element to return from an empty chain.
WindowRef FrontModalWindow(WindowRef window) { return ChainOf(window).back(); }

ControlRef FindButton(WindowRef window, bool cancel)
{
    const NibWindow* record = FindNibWindow(window);
    if (!record)
        return nullptr;
    // The first match in the order of the description wins if several buttons carry the flag.
    for (ControlRef control : record->controls)
        if (control->kind == OpaqueControlRef::kButton && (cancel ? control->isCancel : control->isDefault))
            return control;
    return nullptr;
}

SInt32 ControlItemCount(ControlRef control)
{
    // Counted from the menu itself, since callers can get that menu and change it after the
    // control was made.
    if (control->kind == OpaqueControlRef::kPopup)
        return CountMenuItems(control->menu);
    if (control->kind == OpaqueControlRef::kRadioGroup)
        return static_cast<SInt32>(control->items.size());
    return 0;
}

std::string ControlItemText(ControlRef control, SInt32 item)
{
    // Items count from 1, so 0 and numbers past the end give an empty string.
    if (item < 1 || item > ControlItemCount(control))
        return std::string();
    if (control->kind == OpaqueControlRef::kRadioGroup)
        return control->items[item - 1];
    CFStringRef text = nullptr;
    if (CopyMenuItemTextAsCFString(control->menu, static_cast<MenuItemIndex>(item), &text) != noErr)
        return std::string();
    std::string utf8 = UTF8Of(text);
    CFRelease(text);
    return utf8;
}

bool ControlItemEnabled(ControlRef control, SInt32 item)
{
    // For a popup the menu decides, so separators, disabled when made, cannot be chosen. Items of
    // a radio group need only be in range.
    if (control->kind == OpaqueControlRef::kPopup)
        return IsMenuItemEnabled(control->menu, static_cast<MenuItemIndex>(item));
    return item >= 1 && item <= ControlItemCount(control);
}

void PressControl(ControlRef control)
{
    if (!KnownControl(control) || !control->enabled)
        return;
    if (control->kind == OpaqueControlRef::kCheck)
        control->value = control->value ? 0 : 1;
    else if (control->kind == OpaqueControlRef::kRadio)
        control->value = 1;
    // Comes after the value change, so the handler reads the new state, and last, because the
    // handler may dispose of the control.
    SendCommand(control);
}

void ChooseControlItem(ControlRef control, SInt32 item)
{
    if (!KnownControl(control) || !control->enabled || !ControlItemEnabled(control, item))
        return;
    // Set without clamping, as the item was tested above. The command goes out even when the item
    // was already chosen.
    control->value = item;
    SendCommand(control);
}

// Routes one event for the modal chain. The front window's handlers see presses and keys first,
// and what they leave goes to the dialog's own controls and drawing.
void DispatchModalEvent(WindowRef front, EventRef event)
{
    const UInt32 eventClass = GetEventClass(event);
    const UInt32 kind = GetEventKind(event);
    if (eventClass == kEventClassMouse) {
        WindowRef window = nullptr;
        GetEventParameter(event, kEventParamWindowRef, typeWindowRef, nullptr, sizeof window, nullptr, &window);
        HIPoint where {0, 0};
        GetEventParameter(event, kEventParamWindowMouseLocation, typeHIPoint, nullptr, sizeof where, nullptr, &where);
        // Used when the event carries no button.
        EventMouseButton button = 1;
        GetEventParameter(event, kEventParamMouseButton, typeMouseButton, nullptr, sizeof button, nullptr, &button);
        // Numbers outside 1 to 32 get no bit, since a shift by 32 or more is undefined.
        const UInt32 bit = button >= 1 && button <= 32 ? 1u << (button - 1) : 0;
        if (kind == kEventMouseDown) {
            if (window != front)
                return; // the window below a sheet, or another window, takes no clicks
            if (SendEventToEventTarget(event, GetWindowEventTarget(front)) != eventNotHandledErr) {
                // The press is remembered so that the release is held back too; otherwise the
                // drawing would see a release without its press.
                gSwallowedButtons |= bit;
                return;
            }
            if (const NibWindow* record = FindNibWindow(front)) {
                for (ControlRef control : record->controls) {
                    const Rect& r = control->frame;
                    // The left and top edges belong to the pane, the right and bottom ones do not,
                    // so panes that touch do not both claim a point.
                    if (control->kind == OpaqueControlRef::kPane && control->enabled && where.x >= r.left && where.x < r.right &&
                        where.y >= r.top && where.y < r.bottom) {
                        EventRef click = nullptr;
                        CreateEvent(nullptr, kEventClassControl, kEventControlClick, GetCurrentEventTime(), kEventAttributeNone, &click);
                        SetEventParameter(click, kEventParamDirectObject, typeControlRef, sizeof control, &control);
                        SetEventParameter(click, kEventParamMouseLocation, typeHIPoint, sizeof where, &where);
                        // Drawing code does not get this press: the pane's handler takes the
                        // click, and its release is swallowed like one the window took.
                        SendEventToEventTarget(click, control->target);
                        ReleaseEvent(click);
                        gSwallowedButtons |= bit;
                        return;
                    }
                }
            }
            FeedDialogMouse(front, where.x, where.y, button, 1);
        } else if (kind == kEventMouseUp) {
            if (gSwallowedButtons & bit)
                gSwallowedButtons &= ~bit;
            else if (window)
                FeedDialogMouse(window, where.x, where.y, button, 0);
        } else if (window) {
            // Other mouse events pass on just the position: button 0 and state -1 mark neither a
            // press nor a release.
            FeedDialogMouse(window, where.x, where.y, 0, -1);
        }
        return;
    }
    if (eventClass == kEventClassKeyboard) {
        if (SendEventToEventTarget(event, GetWindowEventTarget(front)) != eventNotHandledErr)
            return;
        UInt32 code = 0;
        if (GetEventParameter(event, kEventParamKeyCode, typeUInt32, nullptr, sizeof code, nullptr, &code) != noErr)
            return;
        // Only the first key-down counts, so holding Return does not press the button again.
        // Escape looks for the cancel button, the other two keys for the default one.
        if (kind == kEventRawKeyDown && (code == kVKReturn || code == kVKKeypadEnter || code == kVKEscape)) {
            if (ControlRef button = FindButton(front, code == kVKEscape))
                PressControl(button);
            // These keys stop here even when no such button exists.
            return;
        }
        if (kind == kEventRawKeyDown || kind == kEventRawKeyRepeat || kind == kEventRawKeyUp)
            FeedDialogKey(static_cast<UInt16>(code), kind != kEventRawKeyUp);
        return;
    }
    if (eventClass == kEventClassWindow) {
        WindowRef window = nullptr;
        GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof window, nullptr, &window);
        // Closing the dialog's window answers as its cancel button would.
        if (kind == kEventWindowClose && window == front)
            if (ControlRef button = FindButton(front, true))
                PressControl(button);
        return;
    }
    // Events of other classes, such as commands posted by the program, take the normal route.
    SendEventToEventTarget(event, GetEventDispatcherTarget());
}

} // namespace MacStandIn

// ---- Controls ----------------------------------------------------------

OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl)
{
    if (!id || !outControl)
        return paramErr;
    *outControl = nullptr;
    // The output was set to null first, so callers find no stale control after the failures below.
    const NibWindow* record = MacStandIn::FindNibWindow(window);
    if (!record)
        return IsValidWindowPtr(window) ? OSStatus(errNoRootControl) : OSStatus(errInvalidWindowRef);
    for (ControlRef control : record->controls) {
        if (control->id.signature == id->signature && control->id.id == id->id) {
            *outControl = control;
            return noErr;
        }
    }
    return errUnknownControl;
}

OSStatus GetControlID(ControlRef control, ControlID* outID)
{
    if (!KnownControl(control) || !outID)
        return paramErr;
    *outID = control->id;
    return noErr;
}

WindowRef GetControlOwner(ControlRef control) { return KnownControl(control) ? control->owner : nullptr; }
EventTargetRef GetControlEventTarget(ControlRef control) { return KnownControl(control) ? control->target : nullptr; }

Rect* GetControlBounds(ControlRef control, Rect* bounds)
{
    // An unknown control gives an empty rectangle, and a null output is passed back unchanged.
    if (bounds)
        *bounds = KnownControl(control) ? control->frame : Rect {0, 0, 0, 0};
    return bounds;
}

SInt32 GetControl32BitValue(ControlRef control) { return KnownControl(control) ? control->value : 0; }

SInt32 GetControl32BitMaximum(ControlRef control)
{
    if (!KnownControl(control))
        return 0;
    // A popup's maximum follows its menu, not the stored number, so items added later count at
    // once.
    return control->kind == OpaqueControlRef::kPopup ? MacStandIn::ControlItemCount(control) : control->maximum;
}

void SetControl32BitMaximum(ControlRef control, SInt32 maximum)
{
    if (!KnownControl(control))
        return;
    control->maximum = maximum;
    // Lowering the maximum pulls the value along: the value 5 with a new maximum of 3 becomes 3. A
    // maximum below the minimum leaves the value at the minimum.
    control->value = std::clamp(control->value, control->minimum, std::max(control->minimum, maximum));
}

void SetControl32BitValue(ControlRef control, SInt32 value)
{
    if (!KnownControl(control))
        return;
    // Out-of-range values are moved to the nearest end: in a popup of 3 items, 9 gives 3 and 0
    // gives 1. No command is sent, unlike ChooseControlItem.
    control->value = std::clamp(value, control->minimum, std::max(control->minimum, GetControl32BitMaximum(control)));
}

OSStatus EnableControl(ControlRef control)
{
    if (!KnownControl(control))
        return paramErr;
    control->enabled = true;
    return noErr;
}

OSStatus DisableControl(ControlRef control)
{
    if (!KnownControl(control))
        return paramErr;
    control->enabled = false;
    return noErr;
}

Boolean IsControlEnabled(ControlRef control) { return KnownControl(control) && control->enabled; }

OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef title)
{
    if (!KnownControl(control))
        return paramErr;
    control->title = MacStandIn::UTF8Of(title);
    return noErr;
}

OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle)
{
    if (!KnownControl(control) || !outTitle)
        return paramErr;
    *outTitle = MacStandIn::CreateCFString(control->title);
    return *outTitle ? OSStatus(noErr) : OSStatus(paramErr);
}

OSStatus GetControlCommandID(ControlRef control, UInt32* outCommand)
{
    if (!KnownControl(control) || !outCommand)
        return paramErr;
    *outCommand = control->command;
    return noErr;
}

OSStatus SetControlCommandID(ControlRef control, UInt32 command)
{
    if (!KnownControl(control))
        return paramErr;
    control->command = command;
    return noErr;
}

MenuRef GetControlPopupMenuRef(ControlRef control)
{
    return KnownControl(control) && control->kind == OpaqueControlRef::kPopup ? control->menu : nullptr;
}

void Draw1Control(ControlRef control)
{
    // Does not draw at once: the owner's whole window is marked for update.
    if (KnownControl(control))
        InvalWindowRect(control->owner, nullptr);
}

// ---- Modal loops and sheets ---------------------------------------------

OSStatus RunAppModalLoopForWindow(WindowRef window)
{
    if (!MacStandIn::FindNibWindow(window))
        return errInvalidWindowRef;
    // One loop per window, since LoopOf finds a loop by its window and could not tell two apart.
    if (LoopOf(window))
        return paramErr;
    // A scripted session spans the whole nest of loops, so only the outermost one begins and ends
    // it.
    const bool outermost = gModalLoops.empty();
    if (outermost)
        MacStandIn::BeginScriptedSession();
    ModalLoop loop {window};
    gModalLoops.push_back(&loop);
    // Pressing the default answer may not end the loop (a handler that
    // refuses it); a loop without a person ends after this many.
    int defaultAnswers = 0;
    constexpr int kMaxDefaultAnswers = 64;
    // A handler may dispose of the window without quitting the loop, so its record is looked up on
    // each pass.
    while (!loop.quit && MacStandIn::FindNibWindow(window)) {
        // Found anew each time, because the last step may have shown or hidden a sheet.
        WindowRef front = ChainOf(window).back();
        if (MacStandIn::HasScriptAction() || MacStandIn::IsNonInteractive()) {
            // What is waiting (window updates, posted events) is handled first,
            // as it would be before the user acts.
            EventRef pending = nullptr;
            while (ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &pending) == noErr) {
                // The front window is worked out per event, as the one before may have opened or
                // closed a sheet.
                MacStandIn::DispatchModalEvent(ChainOf(window).back(), pending);
                ReleaseEvent(pending);
            }
            // The events just handled may have ended the dialog, and then neither a script action
            // nor a default answer may follow.
            if (!MacStandIn::FindNibWindow(window) || loop.quit)
                break;
            front = ChainOf(window).back();
            // Without a display nobody sees the dialog: it is drawn only when
            // its picture is asked for.
            if (!MacStandIn::IsNonInteractive() || std::getenv("QEL_DIALOG_SNAPSHOT"))
                for (const MacStandIn::DialogClick& click : MacStandIn::DrawNibWindows(ChainOf(window)))
                    (void)click; // a script acts through its own actions
            // One action per pass, so the events it posts are handled before the next. Script
            // actions go before default answers and do not count towards their limit.
            if (MacStandIn::HasScriptAction()) {
                MacStandIn::RunScriptAction(front);
            } else if (++defaultAnswers <= kMaxDefaultAnswers) {
                PressDefaultAnswer(front);
            } else {
                std::fprintf(stderr, "dialog \"%s\": the default answer does not close it; closed\n", MacStandIn::NibWindowName(front).c_str());
                loop.quit = true;
            }
            continue;
        }
        EventRef event = nullptr;
        // Waits up to a sixtieth of a second, so an idle dialog is still redrawn about 60 times a
        // second and input is handled without delay.
        if (ReceiveNextEvent(0, nullptr, 1.0 / 60.0, true, &event) == noErr) {
            MacStandIn::DispatchModalEvent(front, event);
            ReleaseEvent(event);
        }
        // Drawing collects the clicks, and they are carried out afterwards. An item above 0 is a
        // choice in a list, and 0 a plain press.
        for (const MacStandIn::DialogClick& click : MacStandIn::DrawNibWindows(ChainOf(window))) {
            if (click.item > 0)
                MacStandIn::ChooseControlItem(click.control, click.item);
            else
                MacStandIn::PressControl(click.control);
        }
    }
    // Inner loops run inside this call and have already removed themselves, so the last entry is
    // this one.
    gModalLoops.pop_back();
    if (outermost)
        MacStandIn::EndScriptedSession();
    return noErr;
}

OSStatus QuitAppModalLoopForWindow(WindowRef window)
{
    ModalLoop* loop = LoopOf(window);
    if (!loop)
        return errInvalidWindowRef;
    // Sets the flag only. If the window's loop has an inner loop running, it ends after the inner
    // one returns.
    loop->quit = true;
    return noErr;
}

OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent)
{
    NibWindow* sheetRecord = MacStandIn::FindNibWindow(sheet);
    NibWindow* parentRecord = MacStandIn::FindNibWindow(parent);
    if (!sheetRecord || !parentRecord || sheet == parent)
        return errInvalidWindowRef;
    // A parent holds one sheet and a sheet hangs on one parent. Both are tested before either link
    // is set, so a refusal changes nothing.
    if (parentRecord->sheet || sheetRecord->sheetParent)
        return paramErr;
    // The two links must be set and cleared together: ChainOf follows the first, HideSheetWindow
    // the second.
    parentRecord->sheet = sheet;
    sheetRecord->sheetParent = parent;
    // A sheet hangs from the top of its parent's content, centred.
    Rect parentBounds{}, bounds{};
    GetWindowBounds(parent, kWindowContentRgn, &parentBounds);
    GetWindowBounds(sheet, kWindowContentRgn, &bounds);
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    // Half of what the sheet leaves free: a parent from 100 to 500 and a sheet 300 wide give (600
    // - 300) / 2 = 150, so it spans 150 to 450.
    const int left = (parentBounds.left + parentBounds.right - width) / 2;
    const Rect placed {parentBounds.top, static_cast<SInt16>(left), static_cast<SInt16>(parentBounds.top + height), static_cast<SInt16>(left + width)};
    SetWindowBounds(sheet, kWindowContentRgn, &placed);
    ShowWindow(sheet);
    SelectWindow(sheet);
    return noErr;
}

// Unlinks the sheet and selects its parent again. The sheet window is hidden, not disposed of, so
// it can be shown once more.
OSStatus HideSheetWindow(WindowRef sheet)
{
    NibWindow* record = MacStandIn::FindNibWindow(sheet);
    if (!record || !record->sheetParent)
        return errInvalidWindowRef;
    if (NibWindow* parent = MacStandIn::FindNibWindow(record->sheetParent)) {
        parent->sheet = nullptr;
        SelectWindow(parent->window);
    }
    record->sheetParent = nullptr;
    HideWindow(sheet);
    return noErr;
}

OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent)
{
    const NibWindow* record = MacStandIn::FindNibWindow(sheet);
    if (!record || !outParent)
        return errInvalidWindowRef;
    *outParent = record->sheetParent;
    // Without a parent the output is set to null and an error is returned.
    return record->sheetParent ? OSStatus(noErr) : OSStatus(errInvalidWindowRef);
}
