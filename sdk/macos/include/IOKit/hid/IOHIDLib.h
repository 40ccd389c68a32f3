// IOKit's HID device access and event queues for game pads (over SDL2
// joysticks and test devices; see IOKit/IOKitLib.h). The plug-in interfaces
// are plain C++ classes here; their layout is ours.
#pragma once

#include <IOKit/IOKitLib.h>
#include <IOKit/hid/IOHIDUsageTables.h>

#include <vector>

#define kIOHIDDeviceKey "IOHIDDevice"
typedef uint32_t IOHIDElementCookie;

// ---- HID devices and queues -----------------------------------------------


struct IOHIDEventStruct {
    UInt32 type;
    IOHIDElementCookie elementCookie;
    SInt32 value;
    UInt64 timestamp;
    UInt32 longValueSize;
    void* longValue;
};

struct IOHIDElementInfo {
    IOHIDElementCookie cookie; // "ElementCookie"
    UInt32 usagePage;          // "UsagePage"
    UInt32 usage;              // "Usage"
};

typedef void (*IOHIDCallbackFunction)(void* target, IOReturn result, void* refcon, void* sender);

class IOHIDQueueInterface;

// Stands for the HID plug-in and its IOHIDDeviceInterface122.
class IOHIDDeviceInterface122 {
public:
    static IOReturn Create(io_service_t service, IOHIDDeviceInterface122** outInterface);
    void Release();

    IOReturn open(UInt32 flags);
    IOReturn close();
    IOReturn copyMatchingElements(std::vector<IOHIDElementInfo>* elements) const;
    IOReturn getElementValue(IOHIDElementCookie cookie, IOHIDEventStruct* event) const;
    IOHIDQueueInterface* allocQueue();

    io_service_t service = 0;
    bool isOpen = false;
};

class IOHIDQueueInterface {
public:
    void Release();

    IOReturn create(UInt32 flags, UInt32 depth);
    IOReturn dispose();
    IOReturn addElement(IOHIDElementCookie cookie, UInt32 flags);
    IOReturn createAsyncEventSource(CFRunLoopSourceRef* source); // owned by the queue
    IOReturn setEventCallout(IOHIDCallbackFunction callback, void* target, void* refcon);
    IOReturn start();
    IOReturn stop();
    // kIOReturnUnderrun when the queue is empty.
    IOReturn getNextEvent(IOHIDEventStruct* event, UInt64 maxTime, UInt32 timeoutMS);

    io_service_t service = 0;
    struct State;
    State* state = nullptr;
};

