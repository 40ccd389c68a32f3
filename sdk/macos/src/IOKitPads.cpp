// Over SDL2's joystick and game-controller calls, and our CFRunLoop stand-in
// for delivery: IOKit pad discovery, USB pipes and HID queues (IOKit/StandInDevices.h).
#include <CoreFoundation/CFNumber.h>
#include <IOKit/StandInDevices.h>

#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/IOKitSdlPads.h"
#include "sdk/macos/src/IORegistryDevices.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// Work posted to a port waits in pending until the run loop performs source, so client callbacks
// run from PerformPort and not inside the call that caused them.
struct IONotificationPort {
    CFRunLoopSourceRef source = nullptr;
    std::deque<std::function<void()>> pending;
};

// Async state of one USB interface: a slot for a single outstanding read, and the finished
// transfers whose callbacks still have to run. The source holds a pointer to this struct, so it is
// freed only after the source is disposed of.
struct IOUSBInterfaceInterface::Pending {
    CFRunLoopSourceRef source = nullptr;
    std::deque<std::function<void()>> completions;
    // True from ReadPipeAsync until a packet, an unplug or a close ends the read. The four read
    // fields below mean something only while it is set.
    bool reading = false;
    UInt8* readBuffer = nullptr;
    UInt32 readSize = 0;
    IOAsyncCallback1 readCallback = nullptr;
    void* readRefcon = nullptr;
};

// Backing state of a HID queue. Events are recorded only between start and stop, and only for
// cookies on the list, so an empty list records nothing.
struct IOHIDQueueInterface::State {
    bool created = false;
    bool started = false;
    // Most events held at once. When the queue is full, the oldest event makes room for the
    // newest.
    UInt32 depth = 0;
    std::vector<IOHIDElementCookie> cookies;
    std::deque<IOHIDEventStruct> events;
    CFRunLoopSourceRef source = nullptr;
    IOHIDCallbackFunction callout = nullptr;
    void* target = nullptr;
    void* refcon = nullptr;
};

namespace {

constexpr UInt16 kPipeIn = 1;
constexpr UInt16 kPipeOut = 2;
constexpr UInt16 kMaxPacket = 32;
// Limit on packets held while no read is pending; a 65th pushes out the oldest.
constexpr size_t kMaxWaitingPackets = 64;

// Record behind a service id. Unplugging only clears present and leaves the record in gDevices, so
// interfaces still holding the id can go on looking it up.
struct Device {
    io_service_t id = 0;
    bool usb = true;
    UInt16 vendor = 0;
    UInt16 product = 0;
    UInt32 location = 0;
    bool present = true;
    std::vector<IOHIDElementInfo> elements;
    // Last value of each element, filled for HID devices only. Having a key here is also the test
    // for whether a cookie belongs to the device.
    std::map<IOHIDElementCookie, SInt32> values;
    std::deque<std::vector<UInt8>> waitingPackets;
    // Copies of the payloads accepted by WritePipeAsync, oldest first, kept for WrittenUsbPackets.
    std::vector<std::vector<UInt8>> written;
    // Not owned. The interface holding the device exclusively, set by USBInterfaceOpen and cleared
    // by USBInterfaceClose.
    IOUSBInterfaceInterface* openInterface = nullptr;
    // Not owned. A queue enters in create and leaves in dispose, which its Release runs before
    // freeing it.
    std::vector<IOHIDQueueInterface*> queues;
};

// A client waiting for devices of one class. It is stored under the id of the iterator that newly
// added devices are appended to.
struct MatchNotification {
    IONotificationPortRef port = nullptr;
    std::string className;
    IOServiceMatchingCallback callback = nullptr;
    void* refcon = nullptr;
};

struct InterestNotification {
    IONotificationPortRef port = nullptr;
    io_service_t service = 0;
    IOServiceInterestCallback callback = nullptr;
    void* refcon = nullptr;
};

// Everything below is guarded by Lock(); callbacks run with it released.
std::recursive_mutex& Lock()
{
    // Recursive, so a thread that already holds it can enter another function here that locks
    // again.
    static std::recursive_mutex lock;
    return lock;
}

io_object_t gNextObject = MacStandIn::kFirstDeviceObject;
std::map<io_service_t, std::shared_ptr<Device>> gDevices;
std::map<io_iterator_t, MatchNotification> gMatches;
std::map<io_object_t, InterestNotification> gInterests;
bool gSdlEnabled = true;

// The caller holds the lock. Stepping by 2 leaves the odd slot free: if the last id was 100, the
// next device is 102, its interface 103, and the object after that 104. Interest notifications
// draw from the same counter.
io_object_t NewObjectId()
{
    gNextObject += 2; // a USB device's interface is its id + 1
    return gNextObject;
}

const char* ClassOfDevice(const Device& device)
{
    return device.usb ? kIOUSBDeviceClassName : kIOHIDDeviceKey;
}

// The caller holds the lock. An unplugged device is still found, so callers that need it attached
// must test present as well.
std::shared_ptr<Device> FindDevice(io_service_t id)
{
    const auto found = gDevices.find(id);
    return found == gDevices.end() ? nullptr : found->second;
}


// One field of a device record, read under the lock.
template <typename T>
IOReturn ReadDeviceField(io_service_t service, T Device::*field, T* out)
{
    // Does not test present, so ids and location stay readable after an unplug. A null out pointer
    // gives the same error as an unknown service.
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || !out)
        return kIOReturnNoDevice;
    *out = (*device).*field;
    return kIOReturnSuccess;
}

// A device interface opens only while its device is there.
IOReturn OpenIfPresent(io_service_t service, bool& isOpen)
{
    // The flag belongs to the calling interface object and not to the device, so this claims
    // nothing exclusively, and opening twice succeeds.
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || !device->present)
        return kIOReturnNoDevice;
    isOpen = true;
    return kIOReturnSuccess;
}

IOReturn CloseIfOpen(bool& isOpen)
{
    // Never looks the device up, so an interface can still be closed after its device has gone.
    if (!isOpen)
        return kIOReturnNotOpen;
    isOpen = false;
    return kIOReturnSuccess;
}

// Erasing a missing key does nothing, so an id of either kind can be passed. Work already posted
// still runs, because it carries its own copy of the callback. Device records are left alone.
void ReleaseObject(io_object_t object)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    gInterests.erase(object);
    gMatches.erase(object);
}

CFTypeRef CreateProperty(io_registry_entry_t entry, const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto found = gDevices.find(entry);
    if (found == gDevices.end())
        return nullptr;
    const Device& device = *found->second;
    SInt32 value = 0;
    if (key == "VendorID")
        value = device.vendor;
    else if (key == "ProductID")
        value = device.product;
    else if (key == "LocationID")
        value = SInt32(device.location);
    else
        return nullptr;
    // The caller owns the returned number. A location with its top bit set comes out negative but
    // keeps its bits: 0xFD120000 reads as -49152000, and casting back to UInt32 restores it.
    return CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
}

bool ConformsTo(io_object_t object, const char* className)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto found = gDevices.find(object);
    // A device answers to its own class and to the two general names. An interface id, being the
    // device id plus 1, has no entry in gDevices and so conforms to nothing here.
    return found != gDevices.end() && (std::strcmp(className, ClassOfDevice(*found->second)) == 0 ||
                                       std::strcmp(className, "IOService") == 0 || std::strcmp(className, "IORegistryEntry") == 0);
}

const MacStandIn::IODeviceRegistry kDeviceRegistry{ReleaseObject, CreateProperty, ConformsTo};

void JoinRegistry()
{
    // The static initializer runs once even with several threads, and the comma expression gives
    // it a value to store. Both port creation and AddTestDevice come through here, so whichever
    // happens first registers the table.
    static const bool joined = (MacStandIn::SetIODeviceRegistry(&kDeviceRegistry), true);
    (void)joined;
}

// The caller holds the lock, which guards pending. The signal asks the run loop to call
// PerformPort later.
void Post(IONotificationPortRef port, std::function<void()> work)
{
    port->pending.push_back(std::move(work));
    CFRunLoopSourceSignal(port->source);
}

void PerformPort(void* info)
{
    auto* port = static_cast<IONotificationPort*>(info);
    // Takes one item at a time and drops the lock before running it, so a callback may call back
    // into this API. Work posted by a callback is picked up in the same pass.
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::recursive_mutex> lock(Lock());
            if (port->pending.empty())
                return;
            work = std::move(port->pending.front());
            port->pending.pop_front();
        }
        work();
    }
}

void PerformCompletions(std::deque<std::function<void()>>& queue)
{
    // Runs until the queue is empty. A read callback that starts another read while a packet is
    // waiting adds a new completion, and this same loop delivers it.
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::recursive_mutex> lock(Lock());
            if (queue.empty())
                return;
            work = std::move(queue.front());
            queue.pop_front();
        }
        work();
    }
}

void PerformInterface(void* info)
{
    PerformCompletions(static_cast<IOUSBInterfaceInterface::Pending*>(info)->completions);
}

CFRunLoopSourceRef MakeSource(void* info, void (*perform)(void*),
                              void (*schedule)(void*, CFRunLoopRef, CFStringRef) = nullptr,
                              void (*cancel)(void*, CFRunLoopRef, CFStringRef) = nullptr)
{
    // Zeroed first, so the context has no retain or release functions and info is not kept alive
    // by the source. Whoever owns info must dispose of the source before freeing it.
    CFRunLoopSourceContext context{};
    context.info = info;
    context.perform = perform;
    context.schedule = schedule;
    context.cancel = cancel;
    return CFRunLoopSourceCreate(nullptr, 0, &context);
}

// Hands the oldest waiting packet to the pending read, if both exist.
void CompleteReadLocked(Device& device)
{
    // Called with the lock held from both sides, when a read is started and when a packet arrives,
    // so the order of the two does not matter.
    IOUSBInterfaceInterface* interface = device.openInterface;
    if (!interface || !interface->pending || !interface->pending->reading || device.waitingPackets.empty())
        return;
    auto* p = interface->pending;
    const std::vector<UInt8> packet = std::move(device.waitingPackets.front());
    device.waitingPackets.pop_front();
    // One read consumes one whole packet. With a 20-byte read and a 32-byte packet, 20 bytes are
    // copied and the other 12 are dropped; with a 32-byte read and a 20-byte packet, the count is
    // 20.
    const UInt32 count = std::min<UInt32>(p->readSize, UInt32(packet.size()));
    std::memcpy(p->readBuffer, packet.data(), count);
    // Cleared before the callback runs, so the callback can start the next read at once. That read
    // overwrites the slot, which is why the completion takes copies of the callback and refcon.
    p->reading = false;
    p->completions.push_back([callback = p->readCallback, refcon = p->readRefcon, count] {
        // The last argument carries the byte count itself in pointer form; it is not an address.
        callback(refcon, kIOReturnSuccess, reinterpret_cast<void*>(uintptr_t(count)));
    });
    CFRunLoopSourceSignal(p->source);
}

// The caller holds the lock. Ends the pending read with kIOReturnAborted and a count of zero,
// leaving its buffer untouched. With no read pending nothing is reported.
void AbortReadLocked(Device& device)
{
    IOUSBInterfaceInterface* interface = device.openInterface;
    if (!interface || !interface->pending || !interface->pending->reading)
        return;
    auto* p = interface->pending;
    p->reading = false;
    p->completions.push_back([callback = p->readCallback, refcon = p->readRefcon] { callback(refcon, kIOReturnAborted, nullptr); });
    CFRunLoopSourceSignal(p->source);
}

// Makes one callout per perform, however many events are waiting, so the callout should call
// getNextEvent until it returns kIOReturnUnderrun.
void PerformQueue(void* info)
{
    auto* queue = static_cast<IOHIDQueueInterface*>(info);
    IOHIDCallbackFunction callout = nullptr;
    void* target = nullptr;
    void* refcon = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        if (!queue->state->started || queue->state->events.empty())
            return;
        // Copied under the lock so the three belong together even if setEventCallout runs
        // meanwhile; the call itself is made with the lock released.
        callout = queue->state->callout;
        target = queue->state->target;
        refcon = queue->state->refcon;
    }
    if (callout)
        callout(target, kIOReturnSuccess, refcon, queue);
}

// SDL polling follows the port: it starts when the port's source is added to a run loop and stops
// when the source is taken off.
void SchedulePort(void*, CFRunLoopRef rl, CFStringRef)
{
    if (gSdlEnabled)
        MacStandIn::StartSdlPadPolling(rl);
}

void CancelPort(void*, CFRunLoopRef rl, CFStringRef)
{
    // Not conditional on gSdlEnabled, so polling that began before the flag was turned off is
    // still stopped.
    MacStandIn::StopSdlPadPolling(rl);
}

} // namespace

IONotificationPortRef IONotificationPortCreate(mach_port_t)
{
    JoinRegistry();
    auto* port = new IONotificationPort;
    // Made up front because Post signals the source without testing for null.
    port->source = MakeSource(port, PerformPort, SchedulePort, CancelPort);
    return port;
}

void IONotificationPortDestroy(IONotificationPortRef notify)
{
    if (!notify)
        return;
    // The source goes first because its info is this port. The entries naming the port must also
    // go before the delete, or a later device change would post to freed memory. Work still
    // pending is discarded with the port.
    CFRunLoopSourceDispose(notify->source);
    std::lock_guard<std::recursive_mutex> lock(Lock());
    for (auto it = gMatches.begin(); it != gMatches.end();)
        it = it->second.port == notify ? gMatches.erase(it) : std::next(it);
    for (auto it = gInterests.begin(); it != gInterests.end();)
        it = it->second.port == notify ? gInterests.erase(it) : std::next(it);
    delete notify;
}

CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef notify)
{
    // The port keeps ownership and disposes of the source in IONotificationPortDestroy.
    return notify ? notify->source : nullptr;
}

// Only first-match notifications are supported. Devices already attached are put in the iterator
// without a callback, so the caller walks it once itself; later arrivals are appended to it and
// announced.
kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef notify, const char* notificationType, CFDictionaryRef matching,
                                               IOServiceMatchingCallback callback, void* refcon, io_iterator_t* notification)
{
    if (!matching)
        return kIOReturnBadArgument;
    // The class name is copied out before the dictionary that holds it is released.
    const std::string className = MacStandIn::UTF8Of(static_cast<CFStringRef>(CFDictionaryGetValue(matching, CFSTR("IOProviderClass"))));
    // A non-null dictionary is consumed even when the call then fails on another argument, so the
    // caller must not release it afterwards.
    CFRelease(matching);
    if (!notify || !callback || !notification || !notificationType || std::strcmp(notificationType, kIOFirstMatchNotification) != 0)
        return kIOReturnBadArgument;
    // Held across both the listing and the registration, so a device added by another thread is
    // either in the list or announced later, never both and never neither.
    std::lock_guard<std::recursive_mutex> lock(Lock());
    std::vector<io_object_t> present;
    for (const auto& [id, device] : gDevices)
        if (device->present && className == ClassOfDevice(*device))
            present.push_back(id);
    const io_iterator_t iterator = MacStandIn::NewIOIterator(present);
    gMatches[iterator] = MatchNotification{notify, className, callback, refcon};
    *notification = iterator;
    return KERN_SUCCESS;
}

kern_return_t IOServiceAddInterestNotification(IONotificationPortRef notify, io_service_t service, const char* interestType,
                                               IOServiceInterestCallback callback, void* refcon, io_object_t* notification)
{
    if (!notify || !callback || !notification || !interestType || std::strcmp(interestType, kIOGeneralInterest) != 0)
        return kIOReturnBadArgument;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    // An already removed device is refused, since its termination has been posted and would not be
    // posted again.
    if (!device || !device->present)
        return kIOReturnNoDevice;
    const io_object_t id = NewObjectId();
    gInterests[id] = InterestNotification{notify, service, callback, refcon};
    *notification = id;
    return KERN_SUCCESS;
}

// ---- USB --------------------------------------------------------------------

IOReturn IOUSBDeviceInterface::Create(io_service_t service, IOUSBDeviceInterface** outInterface)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!outInterface || !device || !device->usb)
        return kIOReturnBadArgument;
    auto* interface = new IOUSBDeviceInterface;
    interface->service = service;
    // In the USB descriptor's field order, the fifth value, 1, is the bConfigurationValue that
    // SetConfiguration accepts, and the last counts in 2 mA units, so 250 means 500 mA.
    interface->configuration = IOUSBConfigurationDescriptor{9, 2, 49, 1, 1, 0, 0xA0, 250};
    *outInterface = interface;
    return kIOReturnSuccess;
}

// There is no reference count: one call ends the object, and with it the descriptor that
// GetConfigurationDescriptorPtr handed out.
void IOUSBDeviceInterface::Release()
{
    delete this;
}

IOReturn IOUSBDeviceInterface::USBDeviceOpen()
{
    return OpenIfPresent(service, open);
}

IOReturn IOUSBDeviceInterface::USBDeviceClose()
{
    return CloseIfOpen(open);
}

IOReturn IOUSBDeviceInterface::GetDeviceVendor(UInt16* vendor) const
{
    return ReadDeviceField(service, &Device::vendor, vendor);
}

IOReturn IOUSBDeviceInterface::GetDeviceProduct(UInt16* product) const
{
    return ReadDeviceField(service, &Device::product, product);
}

IOReturn IOUSBDeviceInterface::GetLocationID(UInt32* location) const
{
    return ReadDeviceField(service, &Device::location, location);
}

IOReturn IOUSBDeviceInterface::GetNumberOfConfigurations(UInt8* count) const
{
    if (!count)
        return kIOReturnBadArgument;
    *count = 1;
    return kIOReturnSuccess;
}

// The pointer refers to a member of this object, so it is valid only until Release. Index 0 is the
// only one, matching the count of 1 above.
IOReturn IOUSBDeviceInterface::GetConfigurationDescriptorPtr(UInt8 index, IOUSBConfigurationDescriptorPtr* descriptor)
{
    if (index != 0 || !descriptor)
        return kIOReturnBadArgument;
    *descriptor = &configuration;
    return kIOReturnSuccess;
}

IOReturn IOUSBDeviceInterface::SetConfiguration(UInt8 configurationValue)
{
    if (!open)
        return kIOReturnNotOpen;
    // Only checks the value; nothing is stored, as there is no other configuration to switch to.
    return configurationValue == configuration.bConfigurationValue ? kIOReturnSuccess : kIOReturnBadArgument;
}

IOReturn IOUSBDeviceInterface::CreateInterfaceIterator(const IOUSBFindInterfaceRequest* request, io_iterator_t* iterator)
{
    if (!request || !iterator)
        return kIOReturnBadArgument;
    // A request for another protocol still succeeds and gives an empty iterator, so callers must
    // test what the iterator returns.
    std::vector<io_object_t> interfaces;
    // The pad's one interface is of protocol 1.
    if (request->bInterfaceProtocol == kIOUSBFindInterfaceDontCare || request->bInterfaceProtocol == 1)
        interfaces.push_back(service + 1);
    *iterator = MacStandIn::NewIOIterator(interfaces);
    return kIOReturnSuccess;
}

// Takes the interface id from CreateInterfaceIterator and subtracts 1 to get back to the device:
// 103 belongs to device 102.
IOReturn IOUSBInterfaceInterface::Create(io_service_t interfaceService, IOUSBInterfaceInterface** outInterface)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(interfaceService - 1);
    if (!outInterface || !device || !device->usb)
        return kIOReturnBadArgument;
    auto* interface = new IOUSBInterfaceInterface;
    interface->service = interfaceService - 1;
    // Allocated with the interface, so the other methods use it without a null test. Its source
    // stays null until CreateInterfaceAsyncEventSource.
    interface->pending = new Pending;
    *outInterface = interface;
    return kIOReturnSuccess;
}

void IOUSBInterfaceInterface::Release()
{
    // Closing first makes the device forget this interface, so a packet arriving later cannot
    // reach the freed state. The source is then disposed of before pending, which it points to.
    USBInterfaceClose();
    CFRunLoopSourceDispose(pending->source);
    delete pending;
    delete this;
}

IOReturn IOUSBInterfaceInterface::USBInterfaceOpen()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || !device->present)
        return kIOReturnNoDevice;
    // One interface object at a time may hold the device; opening again from the holder succeeds.
    if (device->openInterface && device->openInterface != this)
        return kIOReturnExclusiveAccess;
    device->openInterface = this;
    return kIOReturnSuccess;
}

IOReturn IOUSBInterfaceInterface::USBInterfaceClose()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || device->openInterface != this)
        return kIOReturnNotOpen;
    device->openInterface = nullptr;
    // A read still in flight is dropped without a callback, unlike an unplug, which reports
    // kIOReturnAborted. Completions already queued are kept.
    pending->reading = false;
    return kIOReturnSuccess;
}

IOReturn IOUSBInterfaceInterface::GetNumEndpoints(UInt8* count) const
{
    if (!count)
        return kIOReturnBadArgument;
    *count = 2;
    return kIOReturnSuccess;
}

IOReturn IOUSBInterfaceInterface::GetPipeProperties(UInt8 pipeRef, UInt8* direction, UInt8* number, UInt8* transferType,
                                                    UInt16* maxPacketSize, UInt8* interval) const
{
    // Pipes are numbered from 1, so 0 is refused. Each out pointer may be null when the caller
    // does not want that value.
    if (pipeRef != kPipeIn && pipeRef != kPipeOut)
        return kIOReturnBadArgument;
    if (direction)
        *direction = pipeRef == kPipeIn ? kUSBIn : kUSBOut;
    if (number)
        *number = UInt8(pipeRef);
    if (transferType)
        *transferType = kUSBInterrupt;
    if (maxPacketSize)
        *maxPacketSize = kMaxPacket;
    if (interval)
        *interval = 4;
    return kIOReturnSuccess;
}

IOReturn IOUSBInterfaceInterface::CreateInterfaceAsyncEventSource(CFRunLoopSourceRef* source)
{
    if (!source)
        return kIOReturnBadArgument;
    // Created once and then shared by later calls. This must come before any transfer, because
    // ReadPipeAsync and WritePipeAsync refuse to run without a source to deliver their
    // completions.
    if (!pending->source)
        pending->source = MakeSource(pending, PerformInterface);
    *source = pending->source;
    return kIOReturnSuccess;
}

CFRunLoopSourceRef IOUSBInterfaceInterface::GetInterfaceAsyncEventSource() const
{
    return pending->source;
}

IOReturn IOUSBInterfaceInterface::ReadPipeAsync(UInt8 pipeRef, void* buffer, UInt32 size, IOAsyncCallback1 callback, void* refcon)
{
    if (pipeRef != kPipeIn || !buffer || !callback || !pending->source)
        return kIOReturnBadArgument;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || !device->present)
        return kIOReturnNoDevice;
    if (device->openInterface != this)
        return kIOReturnNotOpen;
    // The slot holds one read, so a second is refused until the first has completed, been aborted
    // or been dropped by a close.
    if (pending->reading)
        return kIOReturnExclusiveAccess;
    pending->reading = true;
    pending->readBuffer = static_cast<UInt8*>(buffer);
    pending->readSize = size;
    pending->readCallback = callback;
    pending->readRefcon = refcon;
    // A packet that is already waiting fills the buffer now, but the callback still comes later
    // from the run loop. Otherwise the buffer must stay valid until the read ends.
    CompleteReadLocked(*device);
    return kIOReturnSuccess;
}

IOReturn IOUSBInterfaceInterface::WritePipeAsync(UInt8 pipeRef, void* buffer, UInt32 size, IOAsyncCallback1 callback, void* refcon)
{
    if (pipeRef != kPipeOut || (!buffer && size > 0) || !pending->source)
        return kIOReturnBadArgument;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || !device->present)
        return kIOReturnNoDevice;
    if (device->openInterface != this)
        return kIOReturnNotOpen;
    const auto* bytes = static_cast<const UInt8*>(buffer);
    // The bytes are copied, so the caller may reuse the buffer on return. A null buffer with size
    // 0 records an empty packet.
    device->written.emplace_back(bytes, bytes + size);
    // The callback is optional. Without one the write is recorded and nothing is signalled.
    if (callback) {
        pending->completions.push_back([callback, refcon, size] { callback(refcon, kIOReturnSuccess, reinterpret_cast<void*>(uintptr_t(size))); });
        CFRunLoopSourceSignal(pending->source);
    }
    return kIOReturnSuccess;
}

// ---- HID --------------------------------------------------------------------

IOReturn IOHIDDeviceInterface122::Create(io_service_t service, IOHIDDeviceInterface122** outInterface)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    // Accepts only HID devices, the reverse of the USB Create functions, so a service can be
    // opened through one family alone.
    if (!outInterface || !device || device->usb)
        return kIOReturnBadArgument;
    auto* interface = new IOHIDDeviceInterface122;
    interface->service = service;
    *outInterface = interface;
    return kIOReturnSuccess;
}

void IOHIDDeviceInterface122::Release()
{
    delete this;
}

IOReturn IOHIDDeviceInterface122::open(UInt32)
{
    return OpenIfPresent(service, isOpen);
}

IOReturn IOHIDDeviceInterface122::close()
{
    return CloseIfOpen(isOpen);
}

IOReturn IOHIDDeviceInterface122::copyMatchingElements(std::vector<IOHIDElementInfo>* elements) const
{
    // Needs no open first, unlike getElementValue.
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || !elements)
        return kIOReturnNoDevice;
    *elements = device->elements;
    return kIOReturnSuccess;
}

IOReturn IOHIDDeviceInterface122::getElementValue(IOHIDElementCookie cookie, IOHIDEventStruct* event) const
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || !event)
        return kIOReturnNoDevice;
    if (!isOpen)
        return kIOReturnNotOpen;
    // Reads the stored current value and takes nothing from any queue. A cookie the device never
    // listed is a bad argument.
    const auto found = device->values.find(cookie);
    if (found == device->values.end())
        return kIOReturnBadArgument;
    *event = IOHIDEventStruct{0, cookie, found->second, 0, 0, nullptr};
    return kIOReturnSuccess;
}

// The new queue is not yet known to the device. The expected order is create, addElement, then
// start; events flow only after that.
IOHIDQueueInterface* IOHIDDeviceInterface122::allocQueue()
{
    auto* queue = new IOHIDQueueInterface;
    queue->service = service;
    queue->state = new IOHIDQueueInterface::State;
    return queue;
}

void IOHIDQueueInterface::Release()
{
    // Takes the queue off the device's list before state is freed, since SetHidElementValue
    // follows that list straight into state.
    dispose();
    CFRunLoopSourceDispose(state->source);
    delete state;
    delete this;
}

IOReturn IOHIDQueueInterface::create(UInt32, UInt32 depth)
{
    // Zero is refused because SetHidElementValue would then pop from an empty deque to make room.
    if (depth == 0)
        return kIOReturnBadArgument;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device)
        return kIOReturnNoDevice;
    state->created = true;
    state->depth = depth;
    // Calling create again changes the depth without listing the queue twice, which would record
    // each event twice.
    if (std::find(device->queues.begin(), device->queues.end(), this) == device->queues.end())
        device->queues.push_back(this);
    return kIOReturnSuccess;
}

IOReturn IOHIDQueueInterface::dispose()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (const auto device = FindDevice(service))
        device->queues.erase(std::remove(device->queues.begin(), device->queues.end(), this), device->queues.end());
    // Drops the undelivered events but keeps the cookies, callout and source, so a later create
    // carries on with the same elements.
    state->created = false;
    state->started = false;
    state->events.clear();
    return kIOReturnSuccess;
}

IOReturn IOHIDQueueInterface::addElement(IOHIDElementCookie cookie, UInt32)
{
    if (!state->created)
        return kIOReturnNotOpen;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // Adding a cookie twice does no harm: the list is only searched for a match, so a change still
    // gives one event.
    state->cookies.push_back(cookie);
    return kIOReturnSuccess;
}

IOReturn IOHIDQueueInterface::createAsyncEventSource(CFRunLoopSourceRef* source)
{
    if (!source)
        return kIOReturnBadArgument;
    // The source is optional. Without it events are still recorded, and the client can poll with
    // getNextEvent.
    if (!state->source)
        state->source = MakeSource(this, PerformQueue);
    *source = state->source;
    return kIOReturnSuccess;
}

IOReturn IOHIDQueueInterface::setEventCallout(IOHIDCallbackFunction callback, void* target, void* refcon)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    state->callout = callback;
    state->target = target;
    state->refcon = refcon;
    return kIOReturnSuccess;
}

IOReturn IOHIDQueueInterface::start()
{
    if (!state->created)
        return kIOReturnNotOpen;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    state->started = true;
    return kIOReturnSuccess;
}

IOReturn IOHIDQueueInterface::stop()
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // Events already queued stay readable through getNextEvent, but PerformQueue makes no callout
    // while stopped.
    state->started = false;
    return kIOReturnSuccess;
}

IOReturn IOHIDQueueInterface::getNextEvent(IOHIDEventStruct* event, UInt64, UInt32)
{
    if (!event)
        return kIOReturnBadArgument;
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // Returns at once, ignoring the time arguments; kIOReturnUnderrun is the normal end of a drain
    // loop.
    if (state->events.empty())
        return kIOReturnUnderrun;
    *event = state->events.front();
    state->events.pop_front();
    return kIOReturnSuccess;
}

// ---- Devices ------------------------------------------------------------------

namespace MacStandIn {

io_service_t AddTestDevice(const PadDeviceDescription& description)
{
    JoinRegistry();
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto device = std::make_shared<Device>();
    device->id = NewObjectId();
    device->usb = description.usb;
    device->vendor = description.vendor;
    device->product = description.product;
    device->location = description.location;
    if (!description.usb) {
        device->elements = description.elements;
        // Gives each declared element a starting value of 0, which also makes its cookie known to
        // getElementValue and SetHidElementValue.
        for (const IOHIDElementInfo& element : description.elements)
            device->values[element.cookie] = 0;
    }
    gDevices[device->id] = device;
    for (auto& [iterator, match] : gMatches) {
        if (match.className != ClassOfDevice(*device))
            continue;
        // Appended before the callback is posted, so the client finds the device when it walks the
        // iterator. The iterator is captured by an explicit copy because C++17 lambdas cannot
        // capture a structured binding by name.
        MacStandIn::AppendToIOIterator(iterator, device->id);
        Post(match.port, [callback = match.callback, refcon = match.refcon, iterator = iterator] { callback(refcon, iterator); });
    }
    return device->id;
}

void RemoveTestDevice(io_service_t service)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || !device->present)
        return;
    // Cleared first, so a repeated call does nothing and new opens and transfers fail. The aborted
    // read and the termination messages go out through different sources, so clients should not
    // count on their order.
    device->present = false;
    AbortReadLocked(*device);
    for (auto& [id, interest] : gInterests)
        if (interest.service == service)
            Post(interest.port, [callback = interest.callback, refcon = interest.refcon, service] {
                callback(refcon, service, kIOMessageServiceIsTerminated, nullptr);
            });
    MacStandIn::RemoveFromIOIterators(service);
}

void FeedUsbPacket(io_service_t service, const std::vector<UInt8>& packet)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || !device->present || !device->usb)
        return;
    // Room is made before the push, so the queue never passes the limit. Packets are kept even
    // while no interface is open, and a later read gets the oldest first.
    if (device->waitingPackets.size() >= kMaxWaitingPackets)
        device->waitingPackets.pop_front();
    device->waitingPackets.push_back(packet);
    CompleteReadLocked(*device);
}

void SetHidElementValue(io_service_t service, IOHIDElementCookie cookie, SInt32 value)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    if (!device || !device->present || device->usb || !device->values.count(cookie))
        return;
    // Stored before the queues are looked at, so getElementValue sees the change even when no
    // queue is listening.
    device->values[cookie] = value;
    for (IOHIDQueueInterface* queue : device->queues) {
        auto& s = *queue->state;
        if (!s.started || std::find(s.cookies.begin(), s.cookies.end(), cookie) == s.cookies.end())
            continue;
        // With depth 2, the values 1, 2, 3 leave 2 and 3 queued. Setting the same value again also
        // counts as an event.
        if (s.events.size() >= s.depth)
            s.events.pop_front();
        s.events.push_back(IOHIDEventStruct{0, cookie, value, 0, 0, nullptr});
        if (s.source)
            CFRunLoopSourceSignal(s.source);
    }
}

std::vector<std::vector<UInt8>> WrittenUsbPackets(io_service_t service)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    const auto device = FindDevice(service);
    // Returns a copy covering all writes since the device was added, also after its removal; an
    // unknown service gives an empty list.
    return device ? device->written : std::vector<std::vector<UInt8>>{};
}

void SetSdlPadsEnabled(bool enabled)
{
    std::lock_guard<std::recursive_mutex> lock(Lock());
    // Read only when a port's source is scheduled, so set it before adding the port to a run loop;
    // polling already running is not affected.
    gSdlEnabled = enabled;
}

} // namespace MacStandIn
