// I/O Kit registry (stand-in): a fixed small registry that describes this
// machine's processors and the graphics card behind each display, with the
// answers of the stand-ins (clock rate, PCI ids).
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGDirectDisplay.h>

typedef uint32_t io_object_t;
typedef io_object_t io_registry_entry_t;
typedef io_object_t io_service_t;
typedef io_object_t io_iterator_t;
typedef uint32_t mach_port_t;
typedef int32_t kern_return_t;
typedef int32_t IOReturn;
typedef uint32_t IOOptionBits;
typedef char io_name_t[128];

enum : kern_return_t { KERN_SUCCESS = 0 };
enum : IOReturn {
    kIOReturnSuccess = 0,
    kIOReturnError = static_cast<IOReturn>(0xE00002BC),
    kIOReturnNoDevice = static_cast<IOReturn>(0xE00002C0),
    kIOReturnBadArgument = static_cast<IOReturn>(0xE00002C2),
    kIOReturnNotFound = static_cast<IOReturn>(0xE00002F0),
};

constexpr mach_port_t kIOMasterPortDefault = 0;
constexpr io_object_t IO_OBJECT_NULL = 0;
#define kIOServicePlane "IOService"
#define kIODeviceTreePlane "IODeviceTree"

// Matching dictionaries: by name ("cpus") or by class.
CFMutableDictionaryRef IOServiceNameMatching(const char* name);
CFMutableDictionaryRef IOServiceMatching(const char* className);
// Consumes the matching dictionary.
kern_return_t IOServiceGetMatchingServices(mach_port_t masterPort, CFDictionaryRef matching, io_iterator_t* existing);
io_object_t IOIteratorNext(io_iterator_t iterator); // IO_OBJECT_NULL at the end
kern_return_t IOObjectRelease(io_object_t object);
boolean_t IOObjectConformsTo(io_object_t object, const char* className);
kern_return_t IORegistryEntryGetParentEntry(io_registry_entry_t entry, const char* plane, io_registry_entry_t* parent);
kern_return_t IORegistryEntryGetChildEntry(io_registry_entry_t entry, const char* plane, io_registry_entry_t* child);
// The property's value (CFData for the PCI ids and clock rates), or null.
CFTypeRef IORegistryEntryCreateCFProperty(io_registry_entry_t entry, CFStringRef key, CFAllocatorRef allocator, IOOptionBits options);
// The entry at a registry path ("IOService:/..."), IO_OBJECT_NULL when none.
io_registry_entry_t IORegistryEntryFromPath(mach_port_t masterPort, const char* path);

// The display's service in the registry.
io_service_t CGDisplayIOServicePort(CGDirectDisplayID display);

// ---- Notifications (game pads; see IOKit/usb/IOUSBLib.h, IOKit/hid/IOHIDLib.h) ----
// Delivered by the port's run-loop source on the thread whose run loop it
// was added to, when that loop runs.

#include <CoreFoundation/CFRunLoop.h>

enum : IOReturn {
    kIOReturnNoMemory = static_cast<IOReturn>(0xE00002BD),
    kIOReturnExclusiveAccess = static_cast<IOReturn>(0xE00002C5),
    kIOReturnUnsupported = static_cast<IOReturn>(0xE00002C7),
    kIOReturnNotOpen = static_cast<IOReturn>(0xE00002CD),
    kIOReturnUnderrun = static_cast<IOReturn>(0xE00002E7),
    kIOReturnAborted = static_cast<IOReturn>(0xE00002EB),
};

constexpr uint32_t kIOMessageServiceIsTerminated = 0xE0000010u;
#define kIOFirstMatchNotification "IOServiceFirstMatch"
#define kIOGeneralInterest "IOGeneralInterest"

typedef struct IONotificationPort* IONotificationPortRef;
typedef void (*IOServiceMatchingCallback)(void* refcon, io_iterator_t iterator);
typedef void (*IOServiceInterestCallback)(void* refcon, io_service_t service, uint32_t messageType, void* messageArgument);

IONotificationPortRef IONotificationPortCreate(mach_port_t masterPort);
void IONotificationPortDestroy(IONotificationPortRef notify);
CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef notify);
// Consumes the matching dictionary (by class: "IOUSBDevice", "IOHIDDevice").
// The iterator lists the services present now; later arrivals are added to
// it and the callback is called.
kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef notify, const char* notificationType,
                                               CFDictionaryRef matching, IOServiceMatchingCallback callback, void* refcon,
                                               io_iterator_t* notification);
kern_return_t IOServiceAddInterestNotification(IONotificationPortRef notify, io_service_t service, const char* interestType,
                                               IOServiceInterestCallback callback, void* refcon, io_object_t* notification);
