// Carbon Event Manager over SDL's event pump: event targets with handler
// stacks, the main event queue, the application event loop and HI commands.
#pragma once

#include "CoreServices/MacErrors.h"
#include "CoreServices/MacTypes.h"

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventQueueRef* EventQueueRef;
typedef struct OpaqueMenuRef* MenuRef;
typedef UInt16 MenuItemIndex;
typedef UInt32 MenuCommand;
typedef double EventTime;       // seconds
typedef EventTime EventTimeout; // seconds; kEventDurationForever waits
typedef OSType EventParamName;
typedef OSType EventParamType;
typedef SInt16 EventPriority;
typedef UInt32 EventAttributes;

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent, void* inUserData);
typedef EventHandlerProcPtr EventHandlerUPP;

struct EventTypeSpec {
    OSType eventClass;
    UInt32 eventKind;
};

struct HICommand {
    UInt32 attributes;
    UInt32 commandID;
    struct {
        MenuRef menuRef;
        MenuItemIndex menuItemIndex;
    } menu;
};

typedef struct OpaqueControlRef* ControlRef;
typedef struct OpaqueWindowPtr* WindowRef;

// An HI command with where it came from (the same size as HICommand).
struct HICommandExtended {
    UInt32 attributes; // kHICommandFromControl: source.control is set
    UInt32 commandID;
    union {
        ControlRef control;
        WindowRef window;
        struct {
            MenuRef menuRef;
            MenuItemIndex menuItemIndex;
        } menu;
    } source;
};

enum : OSStatus {
    eventAlreadyPostedErr = -9860,
    eventClassInvalidErr = -9862,
    eventClassIncorrectErr = -9864,
    eventHandlerAlreadyInstalledErr = -9866,
    eventInternalErr = -9868,
    eventKindIncorrectErr = -9869,
    eventParameterNotFoundErr = -9870,
    eventNotHandledErr = -9874,
    eventLoopTimedOutErr = -9875,
    eventLoopQuitErr = -9876,
    eventNotInQueueErr = -9877,
};

enum : EventPriority { kEventPriorityLow = 0, kEventPriorityStandard = 1, kEventPriorityHigh = 2 };
enum : EventAttributes { kEventAttributeNone = 0, kEventAttributeUserEvent = 1 };

constexpr EventTimeout kEventDurationForever = -1.0;
constexpr EventTimeout kEventDurationNoWait = 0.0;

enum : OSType {
    kEventClassMouse = 'mous',
    kEventClassKeyboard = 'keyb',
    kEventClassApplication = 'appl',
    kEventClassAppleEvent = 'eppc',
    kEventClassMenu = 'menu',
    kEventClassWindow = 'wind',
    kEventClassCommand = 'cmds',
};

enum : UInt32 {
    kEventAppActivated = 1,
    kEventAppDeactivated = 2,
    kEventAppQuit = 3,
    kEventAppHidden = 107,
    kEventAppShown = 108,
    kEventAppleEvent = 1,
    kEventRawKeyDown = 1,
    kEventRawKeyRepeat = 2,
    kEventRawKeyUp = 3,
    kEventRawKeyModifiersChanged = 4,
    kEventCommandProcess = 1,
    kEventCommandUpdateStatus = 2,
};

enum : OSType {
    kEventParamDirectObject = '----',
    kEventParamKeyCode = 'kcod',
    kEventParamKeyMacCharCodes = 'kchr',
    kEventParamKeyModifiers = 'kmod',
    kEventParamAEEventClass = 'eccl',
    kEventParamAEEventID = 'ecid',
    typeHICommand = 'hcmd',
    typeUInt32 = 'magn',
    typeSInt32 = 'long',
    typeChar = 'TEXT',
    typeWindowRef = 'wind',
    typeEventRef = 'evrf',
    typeCFStringRef = 'cfst',
    typeType = 'type',
    typeWildCard = '****',
};

enum : UInt32 {
    kHICommandOK = 'ok  ',
    kHICommandCancel = 'not!',
    kHICommandQuit = 'quit',
    kHICommandHide = 'hide',
    kHICommandPreferences = 'pref',
    kHICommandAbout = 'abou',
};

enum : UInt32 { kHICommandFromMenu = 1, kHICommandFromControl = 2, kHICommandFromWindow = 4 };

// Modifier bits of kEventParamKeyModifiers.
enum : UInt32 {
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000,
};

inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc) { return proc; }
inline void DisposeEventHandlerUPP(EventHandlerUPP) {}

EventTime GetCurrentEventTime();

OSStatus CreateEvent(void* allocator, OSType eventClass, UInt32 eventKind, EventTime when, EventAttributes flags, EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, UInt32 size, const void* data);
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* outActualType,
                           UInt32 bufferSize, UInt32* outActualSize, void* outData);

EventTargetRef GetApplicationEventTarget();
EventTargetRef GetEventDispatcherTarget(); // the application target here
EventTargetRef GetUserFocusEventTarget();  // the focused window's target, else the application's

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, UInt32 numTypes, const EventTypeSpec* list,
                             void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus AddEventTypesToHandler(EventHandlerRef handler, UInt32 numTypes, const EventTypeSpec* list);
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

#define InstallApplicationEventHandler(h, n, l, u, r) InstallEventHandler(GetApplicationEventTarget(), (h), (n), (l), (u), (r))

EventQueueRef GetMainEventQueue();
EventQueueRef GetCurrentEventQueue();
OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority);
OSStatus RemoveEventFromQueue(EventQueueRef queue, EventRef event);
UInt32 GetNumEventsInQueue(EventQueueRef queue);
OSStatus FlushEventQueue(EventQueueRef queue);
OSStatus FlushEventsMatchingListFromQueue(EventQueueRef queue, UInt32 numTypes, const EventTypeSpec* list);

// Waits up to the timeout for an event of one of the types (every type when
// numTypes is 0); with pullEvent the event leaves the queue and the caller
// releases it.
OSStatus ReceiveNextEvent(UInt32 numTypes, const EventTypeSpec* list, EventTimeout timeout, Boolean pullEvent, EventRef* outEvent);
void RunApplicationEventLoop();
void QuitApplicationEventLoop();

OSStatus ProcessHICommand(const HICommand* command);
