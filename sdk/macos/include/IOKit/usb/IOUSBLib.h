// IOKit's USB device and interface access for game pads (over SDL2 game
// controllers and test devices; see IOKit/IOKitLib.h). The plug-in
// interfaces are plain C++ classes here; their layout is ours.
#pragma once

#include <IOKit/IOKitLib.h>

#define kIOUSBDeviceClassName "IOUSBDevice"
typedef void (*IOAsyncCallback1)(void* refcon, IOReturn result, void* arg0);

// ---- USB devices and interfaces -------------------------------------------

enum : UInt8 { kUSBOut = 0, kUSBIn = 1 };
enum : UInt8 { kUSBInterrupt = 3 };
constexpr UInt16 kIOUSBFindInterfaceDontCare = 0xFFFF;

struct IOUSBConfigurationDescriptor {
    UInt8 bLength;
    UInt8 bDescriptorType;
    UInt16 wTotalLength;
    UInt8 bNumInterfaces;
    UInt8 bConfigurationValue;
    UInt8 iConfiguration;
    UInt8 bmAttributes;
    UInt8 MaxPower;
};
typedef IOUSBConfigurationDescriptor* IOUSBConfigurationDescriptorPtr;

struct IOUSBFindInterfaceRequest {
    UInt16 bInterfaceClass;
    UInt16 bInterfaceSubClass;
    UInt16 bInterfaceProtocol;
    UInt16 bAlternateSetting;
};

class IOUSBInterfaceInterface;

// Stands for the device plug-in and its IOUSBDeviceInterface.
class IOUSBDeviceInterface {
public:
    static IOReturn Create(io_service_t service, IOUSBDeviceInterface** outInterface);
    void Release();

    IOReturn USBDeviceOpen();
    IOReturn USBDeviceClose();
    IOReturn GetDeviceVendor(UInt16* vendor) const;
    IOReturn GetDeviceProduct(UInt16* product) const;
    IOReturn GetLocationID(UInt32* location) const;
    IOReturn GetNumberOfConfigurations(UInt8* count) const;
    IOReturn GetConfigurationDescriptorPtr(UInt8 index, IOUSBConfigurationDescriptorPtr* descriptor);
    IOReturn SetConfiguration(UInt8 configurationValue);
    IOReturn CreateInterfaceIterator(const IOUSBFindInterfaceRequest* request, io_iterator_t* iterator);

    io_service_t service = 0;
    bool open = false;
    IOUSBConfigurationDescriptor configuration{};
};

// Stands for the interface plug-in and its IOUSBInterfaceInterface.
class IOUSBInterfaceInterface {
public:
    static IOReturn Create(io_service_t interfaceService, IOUSBInterfaceInterface** outInterface);
    void Release();

    IOReturn USBInterfaceOpen();
    IOReturn USBInterfaceClose();
    IOReturn GetNumEndpoints(UInt8* count) const;
    IOReturn GetPipeProperties(UInt8 pipeRef, UInt8* direction, UInt8* number, UInt8* transferType, UInt16* maxPacketSize,
                               UInt8* interval) const;
    // The source that delivers this interface's completions; owned by it.
    IOReturn CreateInterfaceAsyncEventSource(CFRunLoopSourceRef* source);
    CFRunLoopSourceRef GetInterfaceAsyncEventSource() const;
    // arg0 of the completion is the byte count transferred.
    IOReturn ReadPipeAsync(UInt8 pipeRef, void* buffer, UInt32 size, IOAsyncCallback1 callback, void* refcon);
    IOReturn WritePipeAsync(UInt8 pipeRef, void* buffer, UInt32 size, IOAsyncCallback1 callback, void* refcon);

    io_service_t service = 0;
    struct Pending;
    Pending* pending = nullptr;
};

