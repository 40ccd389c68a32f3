// Apple Event Manager: handlers for the core events the system sends to an
// application ('oapp' when the event loop starts, 'quit' when the user or
// the session asks the application to quit, from SDL_QUIT).
#pragma once

#include "CoreServices/MacErrors.h"
#include "CoreServices/MacTypes.h"

typedef OSType DescType;
typedef OSType AEEventClass;
typedef OSType AEEventID;
typedef OSType AEKeyword;
typedef void* AEDataStorage;

struct AEDesc {
    DescType descriptorType;
    AEDataStorage dataHandle;
};
typedef AEDesc AppleEvent;
typedef long SRefCon;

typedef OSErr (*AEEventHandlerProcPtr)(const AppleEvent* theAppleEvent, AppleEvent* reply, SRefCon handlerRefcon);
typedef AEEventHandlerProcPtr AEEventHandlerUPP;

enum : OSType {
    kCoreEventClass = 'aevt',
    kAEOpenApplication = 'oapp',
    kAEQuitApplication = 'quit',
    kAEReopenApplication = 'rapp',
    typeAppleEvent = 'aevt',
    typeNull = 'null',
    keyEventClassAttr = 'evcl',
    keyEventIDAttr = 'evid',
};

enum : OSErr { errAEEventNotHandled = -1708, errAEDescNotFound = -1701 };

inline AEEventHandlerUPP NewAEEventHandlerUPP(AEEventHandlerProcPtr proc) { return proc; }
inline void DisposeAEEventHandlerUPP(AEEventHandlerUPP) {}

OSErr AEInstallEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler, SRefCon refcon, Boolean isSysHandler);
OSErr AERemoveEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler, Boolean isSysHandler);
// Delivers a core Apple event to its installed handler; errAEEventNotHandled without one.
OSErr AEProcessAppleEvent(AEEventClass eventClass, AEEventID eventID);
// The event class and id of an event a handler received (class, id attributes).
OSErr AEGetEventClassAndID(const AppleEvent* event, AEEventClass* outClass, AEEventID* outID);
