/*
 * Moves at most one Carbon event per peek towards the calling thread's queue, so a caller drains
 * events by peeking repeatedly. Key messages go in unposted, while TranslateMessage adds its
 * character as a posted message, which Retrieve prefers to waiting input. DispatchMessageA then
 * runs the window procedure on the caller's stack.
 */
#include "platform/win32/MessagePump.h"

#include "platform/win32/InputTranslation.h"
#include "platform/win32/KeyTables.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/ShellBridge.h"
#include "platform/win32/ShellSupport.h"
#include "platform/win32/WindowMac.h"

#include <Carbon/CarbonEvents.h>

#include <cstring>

namespace QEL {

void PumpOneCarbonEvent()
{
    // The movie player and the pad reader take events under the same mutex.
    InitPlatformMutex();
    EventRef event = nullptr;
    pthread_mutex_lock(&gPlatformMutex);
    // Returns at once when nothing waits. The true argument takes the event off the Carbon queue,
    // so this function must release it.
    const OSStatus received = ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &event);
    pthread_mutex_unlock(&gPlatformMutex);
    if (received != noErr || !event)
        return;
    bool translate = false;
    char character = 0;
    if (GetEventClass(event) == kEventClassKeyboard && GetEventKind(event) == kEventRawKeyDown &&
        GetEventParameter(event, kEventParamKeyMacCharCodes, typeChar, nullptr, 1, nullptr, &character) == noErr &&
        character == 27) {
        translate = true;  // Escape never goes to the handlers
    } else {
        // The mutex is already released here, so it is not held while handlers run.
        translate = SendEventToEventTarget(event, GetEventDispatcherTarget()) == eventNotHandledErr;
    }
    if (translate) {
        MSG msg;
        if (TranslateEventToMessage(event, &msg) == noErr)
            CurrentThreadQueue()->Post(msg, false, false);
    }
    ReleaseEvent(event);
}

}  // namespace QEL

BOOL PeekMessageA(LPMSG msg, HWND, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    // Pumping comes before the null check, so even a call with a null msg lets Carbon handlers
    // run.
    QEL::PumpOneCarbonEvent();
    if (!msg)
        return FALSE;
    return QEL::CurrentThreadQueue()->Retrieve(msg, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    BYTE character = msg->extension[kMsgCharCodeOffset];
    UInt16 modifiers = 0;
    std::memcpy(&modifiers, msg->extension + kMsgModifiersOffset, sizeof modifiers);
    bool control;
    if (QEL::RemapCommandToControlOn() && (modifiers & cmdKey)) {
        // Both letter cases give the same control code: 'V' is 86 - 64 = 22 and 'v' is 118 - 96 =
        // 22.
        if (character >= 0x41 && character <= 0x5F)
            character = static_cast<BYTE>(character - 64);
        else if (character >= 0x61 && character <= 0x7A)
            character = static_cast<BYTE>(character - 96);
        else
            return TRUE;
        control = true;
    } else {
        control = (modifiers & controlKey) != 0;
    }
    if (character == 3)
        character = 13;
    bool post;
    // Arrow keys carry Mac codes below 32 (left is 28), so without Control they make no character;
    // nor does forward delete, 127.
    if (character >= 32)
        post = character != 127;
    else
        post = control || character == 27 || character == 13 || character == 8;
    if (!post)
        return TRUE;
    if (character >= 128)
        character = QEL::MacRomanToWindows1252(character);
    MSG charMessage = QEL::MakeMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, character, msg->lParam);
    QEL::CurrentThreadQueue()->Post(charMessage, true, false);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    // A message without a window goes to the main window. The handle is checked before Procedure()
    // dereferences it.
    HWND window = msg->hwnd ? msg->hwnd : QEL::GetMainWindow();
    if (!QEL::IsWindowRecord(window))
        return 0;
    WNDPROC procedure = window->Procedure();
    return procedure ? procedure(window, msg->message, msg->wParam, msg->lParam) : 0;
}
