/*
 * Finds supported game pads as they are plugged in, opens them and keeps each one's latest input
 * report in a numbered slot. InitPads must come first: it installs the arrival notifications,
 * whose handlers filter devices by vendor and product, watch for their removal and pass them to
 * OnPadNotification, which opens the pad into a free slot. USB pads deliver finished reports
 * through a chain of asynchronous reads, while HID pads deliver single element changes that
 * TranslatePadElement folds into the same report layout. ReportToSlot then copies the report and
 * journals its button changes for ReadPadSlotButtons. All of this runs on the run loop of the
 * thread that did the setup, in the default mode, so that loop has to be serviced.
 */
#include "platform/input/PadDevices.h"

#include <CoreFoundation/CFNumber.h>
#include <CoreServices/Power.h>
#include "platform/input/PlatformMutexLock.h"
#include "platform/shell/PressJournal.h"

#include <cstdlib>
#include <cstring>

namespace QEL {

namespace {

struct PadTableEntry {
    uint16_t vendor;
    uint16_t product;
    uint8_t type;
    uint8_t flags;
};

constexpr PadTableEntry kUsbPads[] = {
    {0x045E, 0x028E, kPadGamePad, 0},
    {0x1430, 0x4748, kPadGuitar, 0},
    {0x1BAD, 0x0003, kPadDrumKit, 0},
};

// The table that holds a pair decides how the pad is driven: 1430:4748 above is read from its USB
// pipes, while 1430:4749 here goes through a HID queue. A pair in both tables would be described
// by the USB entry.
constexpr PadTableEntry kHidPads[] = {
    {0x1430, 0x4749, kPadGuitar, 0},
    {0x12BA, 0x0100, kPadGuitar, kPadFlagWhammy},
    {0x12BA, 0x0200, kPadGuitarOther, 0},
    {0x1430, 0x474C, kPadGuitar, kPadFlagWhammy},
    {0x12BA, 0x0210, kPadDrumKit, 0},
    {0x12BA, 0x0120, kPadDrumKit, kPadFlagDrumVelocities},
};

// The array reference lets the compiler supply the length, so rows can be added without touching a
// count. The result points into a static table and needs no release.
template <size_t N>
const PadTableEntry* Find(const PadTableEntry (&table)[N], uint16_t vendor, uint16_t product)
{
    for (const PadTableEntry& entry : table)
        if (entry.vendor == vendor && entry.product == product)
            return &entry;
    return nullptr;
}

const PadTableEntry* Lookup(uint16_t vendor, uint16_t product)
{
    const PadTableEntry* entry = Find(kUsbPads, vendor, product);
    return entry ? entry : Find(kHidPads, vendor, product);
}

// What a device's arrival left for its removal.
struct ArrivalRecord {
    io_object_t notification = 0;
    io_service_t service = 0;
    // One of the two interfaces is set, according to kind. It is held from arrival to removal and
    // is separate from the one the pad is later opened with.
    IOUSBDeviceInterface* usbInterface = nullptr;
    IOHIDDeviceInterface122* hidInterface = nullptr;
    uint32_t location = 0;
    // 1 for a pad driven over USB pipes, 0 for one driven through HID. OpenPadDevice chooses its
    // path by this value.
    int kind = 0;
};

PadSlot gSlots[kPadSlotCount];
PressJournal gSlotPresses[kPadSlotCount];   // each slot's button changes, report by report
bool gInitialised = false;
// Also serves as the mark that notifications are installed: StartPadNotifications tears the old
// set down only when this is not null.
PadNotificationCallback gCallback = nullptr;
IONotificationPortRef gPort = nullptr;
io_iterator_t gUsbIterator = 0;
io_iterator_t gHidIterator = 0;

void ReleaseArrivalInterface(ArrivalRecord* record)
{
    if (record->usbInterface)
        record->usbInterface->Release();
    if (record->hidInterface)
        record->hidInterface->Release();
    record->usbInterface = nullptr;
    record->hidInterface = nullptr;
}

// Owns the record once Watch has succeeded. Other interest messages leave it alone. On termination
// the callback runs first, because it needs the location and kind, and then the record and what it
// holds are freed.
void DeviceNotification(void* refcon, io_service_t service, uint32_t messageType, void*)
{
    auto* record = static_cast<ArrivalRecord*>(refcon);
    if (messageType != kIOMessageServiceIsTerminated)
        return;
    if (gCallback)
        gCallback(service, record->location, record->kind, 0);
    ReleaseArrivalInterface(record);
    IOObjectRelease(record->notification);
    delete record;
}

// Watches the arrived service for its removal and reports the arrival.
void Watch(ArrivalRecord* record)
{
    // The removal watch comes before the report of the arrival. If it cannot be set, the device is
    // dropped unreported, so no slot is filled by a pad whose removal would go unnoticed.
    if (IOServiceAddInterestNotification(gPort, record->service, kIOGeneralInterest, DeviceNotification, record,
                                         &record->notification) != KERN_SUCCESS) {
        ReleaseArrivalInterface(record);
        delete record;
        return;
    }
    if (gCallback)
        gCallback(record->service, record->location, record->kind, 1);
}

void UsbDevicesAdded(void*, io_iterator_t iterator)
{
    // The iterator has to be emptied even when nothing matches, since IOKit sends no further
    // arrivals until it has been run to its end.
    while (io_service_t service = IOIteratorNext(iterator)) {
        IOUSBDeviceInterface* device = nullptr;
        if (IOUSBDeviceInterface::Create(service, &device) != kIOReturnSuccess)
            continue;
        UInt32 location = 0;
        UInt16 vendor = 0, product = 0;
        device->GetLocationID(&location);
        device->GetDeviceVendor(&vendor);
        device->GetDeviceProduct(&product);
        if (!IsUsbPad(vendor, product)) {
            device->Release();
            continue;
        }
        Watch(new ArrivalRecord{0, service, device, nullptr, location, 1});
    }
}

// A number property of the device's registry entry; false when it has none.
bool RegistryNumber(io_service_t service, const char* key, SInt32* value)
{
    // The property may be missing or of another type, so its type is checked before the cast. In
    // both cases value keeps what the caller put there. CFRelease must not be given null, hence
    // the test before it.
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
    CFTypeRef property = IORegistryEntryCreateCFProperty(service, name, nullptr, 0);
    CFRelease(name);
    const bool found = property && CFGetTypeID(property) == CFNumberGetTypeID() &&
                       CFNumberGetValue(static_cast<CFNumberRef>(property), kCFNumberSInt32Type, value);
    if (property)
        CFRelease(property);
    return found;
}

void HidDevicesAdded(void*, io_iterator_t iterator)
{
    while (io_service_t service = IOIteratorNext(iterator)) {
        IOHIDDeviceInterface122* device = nullptr;
        if (IOHIDDeviceInterface122::Create(service, &device) != kIOReturnSuccess)
            continue;
        SInt32 vendor = 0, product = 0, location = 0;
        // The location is as necessary as the two ids, because OnPadNotification later finds the
        // slot of a removed pad by it.
        if (!RegistryNumber(service, "VendorID", &vendor) || !RegistryNumber(service, "ProductID", &product) ||
            !RegistryNumber(service, "LocationID", &location) || !IsHidPad(uint16_t(vendor), uint16_t(product))) {
            device->Release();
            continue;
        }
        Watch(new ArrivalRecord{0, service, nullptr, device, uint32_t(location), 0});
    }
}

// Low byte first, keeping 16 bits. A negative axis value is stored in two's complement: -32768
// becomes 0x00, 0x80.
void StoreReport(uint8_t* report, size_t offset, int32_t value)
{
    report[offset] = uint8_t(value & 0xFF);
    report[offset + 1] = uint8_t((value >> 8) & 0xFF);
}

// The inverse of StoreReport at offset 2: bytes 0x01 and 0x10 give 0x1001.
uint16_t ReportButtons(const uint8_t* report) { return uint16_t(report[2] | (report[3] << 8)); }

void ReportToSlot(PadDevice* device)
{
    for (int i = 0; i < kPadSlotCount; ++i) {
        PadSlot& slot = gSlots[i];
        if (slot.device != device)
            continue;
        // The exclusive or leaves the bits that changed. From 0x0001 to 0x1000, bit 0 is recorded
        // as released and bit 12 as pressed. This has to precede the copy, which overwrites the
        // old buttons.
        const uint16_t before = ReportButtons(slot.report), after = ReportButtons(device->report);
        for (int bit = 0; bit < 16; ++bit)
            if (((before ^ after) >> bit) & 1)
                gSlotPresses[i].Record(bit, ((after >> bit) & 1) != 0);
        std::memcpy(slot.report, device->report, kPadReportSize);
        // Counts reports, not changes, so it moves on even when the new report equals the last.
        ++slot.packetNumber;
        // Tells the system that the user is active, so that playing with a pad alone does not let
        // the machine go idle.
        UpdateSystemActivity(UsrActivity);
        return;
    }
}

// The refcon is the block SendPacket allocated, which belongs to the write until it completes,
// whether or not it succeeded.
void WriteDone(void* refcon, IOReturn, void*)
{
    std::free(refcon);
}

// Only USB pads take packets; for others this returns 0 as if the packet had been sent. The bytes
// are copied to the heap because the write is asynchronous and outlives the caller's array.
int SendPacket(PadDevice& device, const uint8_t (&bytes)[8])
{
    if (device.kind != 1 || !device.usbInterface)
        return 0;
    auto* block = static_cast<uint8_t*>(std::malloc(sizeof bytes));
    if (!block)
        return kIOReturnNoMemory;
    std::memcpy(block, bytes, sizeof bytes);
    const IOReturn result = device.usbInterface->WritePipeAsync(device.outPipe, block, sizeof bytes, WriteDone, block);
    // A write that never started gets no completion, so WriteDone will not free the block.
    if (result != kIOReturnSuccess)
        std::free(block);
    return result;
}

void StartRead(PadDevice* device);

void ReadDone(void* refcon, IOReturn result, void*)
{
    auto* device = static_cast<PadDevice*>(refcon);
    // Only a completed read holds a packet; type 0 is the input report, 1 the status.
    if (result == kIOReturnSuccess && device->readBuffer[0] == 0) {
        // The buffer is known to be long enough, as OpenUsbPad accepts only an input pipe with
        // packets of at least kPadReportSize. The copy is made before the next read reuses the
        // buffer.
        std::memcpy(device->report, device->readBuffer, kPadReportSize);
        if (device->reportCallback)
            device->reportCallback(device);
    }
    // Each completion starts the next read, which keeps a single read pending and the reports
    // coming. Leaving this out on any path would silence the pad.
    StartRead(device);
}

void StartRead(PadDevice* device)
{
    device->usbInterface->ReadPipeAsync(device->inPipe, device->readBuffer, device->inMaxPacketSize, ReadDone, device);
}

void QueueCallout(void* target, IOReturn result, void*, void* sender)
{
    auto* device = static_cast<PadDevice*>(target);
    if (sender != device->hidQueue || result != kIOReturnSuccess)
        return;
    IOHIDEventStruct event{};
    // The queue is drained in one go, because the callout comes when an empty queue receives an
    // event, not once per event.
    while (device->hidQueue->getNextEvent(&event, 0, 0) == kIOReturnSuccess) {
        if (event.longValueSize != 0 && event.longValue) {
            std::free(event.longValue);
            continue;
        }
        for (int index = 0; index < kPadCookieCount; ++index)
            if (device->cookies[index] != 0 && device->cookies[index] == event.elementCookie)
                TranslatePadElement(*device, index, event.value);
    }
    // Called once after the whole batch, so several changes that arrive together make one report
    // for the slot.
    if (device->reportCallback)
        device->reportCallback(device);
}

// The cookie-table index for an element, or -1.
int CookieIndex(uint8_t padType, UInt32 usagePage, UInt32 usage)
{
    // On these two types buttons 1 and 4 trade places. Button 1 gives index 2 (bit 0x4000) here
    // but index 3 (bit 0x8000) on other pads, and button 4 the reverse.
    const bool faceSwapped = padType == kPadGuitarOther || padType == kPadDrumKit;
    if (usagePage == kHIDPage_Button) {
        switch (usage) {
        case 2: return 0;
        case 3: return 1;
        case 4: return faceSwapped ? 3 : 2;
        case 1: return faceSwapped ? 2 : 3;
        case 5: return 4;
        case 6: return 5;
        case 9: return 6;
        case 10: return 7;
        case 13: return 12;
        default: return -1;
        }
    }
    if (usagePage == kHIDPage_GenericDesktop) {
        switch (usage) {
        case kHIDUsage_GD_Hatswitch: return 8;
        case kHIDUsage_GD_Rz: return 9;
        case kHIDUsage_GD_Z: return 10;
        default: return -1;
        }
    }
    if (usagePage == 0xFF00) {
        if (usage == 0x2C)
            return 11;
        // Six consecutive usages map to indices 13 to 18, for example 0x26 to 15.
        // TranslatePadElement uses them for drum velocities.
        if (usage >= 0x24 && usage <= 0x29)
            return int(13 + usage - 0x24);
    }
    return -1;
}

PadDevice* OpenUsbPad(io_service_t service)
{
    auto* pad = new PadDevice;
    pad->kind = 1;
    // Every failure goes through ClosePadDevice, which tests each part before giving it up and so
    // copes with a pad that is only partly opened.
    const auto fail = [pad](IOReturn) {
        ClosePadDevice(pad);
        return nullptr;
    };
    if (IOUSBDeviceInterface::Create(service, &pad->usbDevice) != kIOReturnSuccess)
        return fail(kIOReturnError);
    IOUSBDeviceInterface& device = *pad->usbDevice;
    UInt8 configurations = 0;
    IOUSBConfigurationDescriptorPtr configuration = nullptr;
    // The order counts: the device must be open before its configuration can be set, and the value
    // to set comes from the first configuration's descriptor.
    if (device.USBDeviceOpen() != kIOReturnSuccess || device.GetNumberOfConfigurations(&configurations) != kIOReturnSuccess ||
        configurations == 0 || device.GetConfigurationDescriptorPtr(0, &configuration) != kIOReturnSuccess ||
        device.SetConfiguration(configuration->bConfigurationValue) != kIOReturnSuccess)
        return fail(kIOReturnError);
    UInt16 vendor = 0, product = 0;
    device.GetDeviceVendor(&vendor);
    device.GetDeviceProduct(&product);
    pad->padType = LookupPadType(vendor, product);
    pad->padFlags = LookupPadFlags(vendor, product);
    // Protocol 1 is the only criterion; class, subclass and alternate setting are left open. Of
    // the matching interfaces the first is taken.
    const IOUSBFindInterfaceRequest request{kIOUSBFindInterfaceDontCare, kIOUSBFindInterfaceDontCare, 1, kIOUSBFindInterfaceDontCare};
    io_iterator_t interfaces = 0;
    if (device.CreateInterfaceIterator(&request, &interfaces) != kIOReturnSuccess)
        return fail(kIOReturnError);
    const io_service_t interfaceService = IOIteratorNext(interfaces);
    IOObjectRelease(interfaces);
    if (!interfaceService || IOUSBInterfaceInterface::Create(interfaceService, &pad->usbInterface) != kIOReturnSuccess ||
        pad->usbInterface->USBInterfaceOpen() != kIOReturnSuccess)
        return fail(kIOReturnError);
    UInt8 endpoints = 0;
    if (pad->usbInterface->GetNumEndpoints(&endpoints) != kIOReturnSuccess || endpoints < 2)
        return fail(kIOReturnUnsupported);
    // Pipes are numbered from 1, as pipe 0 is the default control pipe. That leaves 0 free to mean
    // "not found yet" in inPipe and outPipe, and the first suitable pipe in each direction wins.
    for (UInt8 pipe = 1; pipe <= endpoints; ++pipe) {
        UInt8 direction = 0, number = 0, transfer = 0, interval = 0;
        UInt16 maxPacket = 0;
        if (pad->usbInterface->GetPipeProperties(pipe, &direction, &number, &transfer, &maxPacket, &interval) != kIOReturnSuccess)
            continue;
        if (direction == kUSBIn && !pad->inPipe && maxPacket >= kPadReportSize) {
            pad->inPipe = pipe;
            pad->inMaxPacketSize = maxPacket;
            pad->readBuffer = static_cast<uint8_t*>(std::calloc(maxPacket, 1));
        } else if (direction == kUSBOut && !pad->outPipe) {
            pad->outPipe = pipe;
        }
    }
    if (!pad->inPipe || !pad->outPipe || !pad->readBuffer)
        return fail(kIOReturnError);
    if (pad->usbInterface->CreateInterfaceAsyncEventSource(&pad->eventSource) != kIOReturnSuccess)
        return fail(kIOReturnError);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), pad->eventSource, kCFRunLoopDefaultMode);
    // Starts the read chain directly and not through StartRead, so that a failure is seen and the
    // pad is given up. The event source is already on the run loop, ready to deliver the
    // completion.
    if (pad->usbInterface->ReadPipeAsync(pad->inPipe, pad->readBuffer, pad->inMaxPacketSize, ReadDone, pad) != kIOReturnSuccess)
        return fail(kIOReturnError);
    return pad;
}

PadDevice* OpenHidPad(io_service_t service)
{
    auto* pad = new PadDevice;
    pad->kind = 0;
    if (IOHIDDeviceInterface122::Create(service, &pad->hidDevice) != kIOReturnSuccess || pad->hidDevice->open(0) != kIOReturnSuccess) {
        // Handled apart from the later failures because ClosePadDevice would call close on a
        // device that was never opened.
        if (pad->hidDevice)
            pad->hidDevice->Release();
        delete pad;
        return nullptr;
    }
    const auto fail = [pad] {
        ClosePadDevice(pad);
        return nullptr;
    };
    SInt32 vendor = 0, product = 0;
    RegistryNumber(service, "VendorID", &vendor);
    RegistryNumber(service, "ProductID", &product);
    pad->padType = LookupPadType(uint16_t(vendor), uint16_t(product));
    pad->padFlags = LookupPadFlags(uint16_t(vendor), uint16_t(product));
    pad->hidQueue = pad->hidDevice->allocQueue();
    std::vector<IOHIDElementInfo> elements;
    if (!pad->hidQueue || pad->hidDevice->copyMatchingElements(&elements) != kIOReturnSuccess)
        return fail();
    for (const IOHIDElementInfo& element : elements) {
        // If several elements share an index, the last one listed keeps it. Elements without an
        // index are ignored.
        const int index = CookieIndex(pad->padType, element.usagePage, element.usage);
        if (index >= 0)
            pad->cookies[index] = element.cookie;
    }
    // HID pads start as an input report of full length with nothing pressed.
    pad->report[1] = kPadReportSize;
    if (pad->hidQueue->create(0, 50) != kIOReturnSuccess)
        return fail();
    for (int index = 0; index < kPadCookieCount; ++index) {
        if (!pad->cookies[index])
            continue;
        // Besides queueing the element, its present value is written into the report, because the
        // queue tells only of later changes. A button held down while the pad is plugged in is
        // therefore seen.
        pad->hidQueue->addElement(pad->cookies[index], 0);
        IOHIDEventStruct event{};
        if (pad->hidDevice->getElementValue(pad->cookies[index], &event) == kIOReturnSuccess)
            TranslatePadElement(*pad, index, event.value);
    }
    if (pad->hidQueue->createAsyncEventSource(&pad->eventSource) != kIOReturnSuccess ||
        pad->hidQueue->setEventCallout(QueueCallout, pad, nullptr) != kIOReturnSuccess)
        return fail();
    CFRunLoopAddSource(CFRunLoopGetCurrent(), pad->eventSource, kCFRunLoopDefaultMode);
    // Started last, when the callout and the event source are in place to receive the first event.
    if (pad->hidQueue->start() != kIOReturnSuccess)
        return fail();
    return pad;
}

} // namespace

uint8_t LookupPadType(uint16_t vendor, uint16_t product)
{
    const PadTableEntry* entry = Lookup(vendor, product);
    return entry ? entry->type : 0;
}

uint8_t LookupPadFlags(uint16_t vendor, uint16_t product)
{
    const PadTableEntry* entry = Lookup(vendor, product);
    return entry ? entry->flags : 0;
}

bool IsUsbPad(uint16_t vendor, uint16_t product)
{
    return Find(kUsbPads, vendor, product) != nullptr;
}

bool IsHidPad(uint16_t vendor, uint16_t product)
{
    return Find(kHidPads, vendor, product) != nullptr;
}

void InitPads()
{
    if (gInitialised)
        return;
    InitPlatformMutex();
    // Slots are emptied before notifications start, because pads already connected are reported
    // from within StartPadNotifications and would otherwise be wiped out again. The mutex comes
    // earlier still, since closing a USB pad takes it.
    for (int i = 0; i < kPadSlotCount; ++i) {
        gSlots[i] = PadSlot{};
        gSlotPresses[i].Clear();
    }
    StartPadNotifications(OnPadNotification);
    gInitialised = true;
}

bool PadsInitialised()
{
    return gInitialised;
}

// The index is not checked and must lie from 0 to kPadSlotCount - 1. The reference is to the live
// slot, which run loop callbacks go on changing.
PadSlot& GetPadSlot(int index)
{
    return gSlots[index];
}

uint16_t ReadPadSlotButtons(int index)
{
    const uint16_t buttons = ReportButtons(gSlots[index].report);
    // The journal works on kKeys keys, of which the pad uses the first 16, so the rest are passed
    // as not pressed. The result is what the journal shows and may differ from the buttons in the
    // latest report.
    bool current[PressJournal::kKeys] = {}, shown[PressJournal::kKeys];
    for (int bit = 0; bit < 16; ++bit)
        current[bit] = ((buttons >> bit) & 1) != 0;
    gSlotPresses[index].Read(current, shown);
    uint16_t read = 0;
    for (int bit = 0; bit < 16; ++bit)
        read = uint16_t(read | (shown[bit] ? 1u << bit : 0u));
    return read;
}

// Replaces the callback in use, or just stops the notifications when given null. Must be called on
// the thread whose run loop is to deliver them.
void StartPadNotifications(PadNotificationCallback callback)
{
    if (gCallback) {
        IONotificationPortDestroy(gPort);
        IOObjectRelease(gUsbIterator);
        IOObjectRelease(gHidIterator);
        gPort = nullptr;
        gUsbIterator = gHidIterator = 0;
        gCallback = nullptr;
    }
    if (!callback)
        return;
    CFMutableDictionaryRef usbMatching = IOServiceMatching(kIOUSBDeviceClassName);
    CFMutableDictionaryRef hidMatching = IOServiceMatching(kIOHIDDeviceKey);
    gPort = IONotificationPortCreate(kIOMasterPortDefault);
    if (!usbMatching || !hidMatching || !gPort) {
        if (usbMatching)
            CFRelease(usbMatching);
        if (hidMatching)
            CFRelease(hidMatching);
        IONotificationPortDestroy(gPort);
        gPort = nullptr;
        return;
    }
    CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(gPort), kCFRunLoopDefaultMode);
    const kern_return_t usb = IOServiceAddMatchingNotification(gPort, kIOFirstMatchNotification, usbMatching, UsbDevicesAdded, nullptr, &gUsbIterator);
    const kern_return_t hid = usb == KERN_SUCCESS
                                  ? IOServiceAddMatchingNotification(gPort, kIOFirstMatchNotification, hidMatching, HidDevicesAdded, nullptr, &gHidIterator)
                                  : kIOReturnError;
    // IOServiceAddMatchingNotification consumes the dictionary it is given. When the USB call
    // fails, the HID dictionary has not been handed over and still has to be released here.
    if (usb != KERN_SUCCESS)
        CFRelease(hidMatching);
    if (usb != KERN_SUCCESS || hid != KERN_SUCCESS) {
        IOObjectRelease(gUsbIterator);
        IOObjectRelease(gHidIterator);
        IONotificationPortDestroy(gPort);
        gPort = nullptr;
        gUsbIterator = gHidIterator = 0;
        return;
    }
    // Set before the two calls below, which report the pads already connected and, by emptying the
    // iterators, arm the notifications for later ones.
    gCallback = callback;
    UsbDevicesAdded(nullptr, gUsbIterator);
    HidDevicesAdded(nullptr, gHidIterator);
}

void OnPadNotification(io_service_t service, uint32_t location, int kind, int arrived)
{
    if (arrived) {
        for (int i = 0; i < kPadSlotCount; ++i) {
            if (gSlots[i].device)
                continue;
            PadDevice* device = OpenPadDevice(service, kind);
            if (device) {
                // The slot's report starts zeroed, so a button already held counts as a new press
                // in the first report that follows. The callback is attached last, once
                // ReportToSlot can find the device in its slot.
                gSlots[i] = PadSlot{device, {}, device->padType, location, 0};
                gSlotPresses[i].Clear();
                SendPadRumble(*device, 0, 0);
                // Slot 0 gets pattern 6 and slot 1 gets 7. HID pads ignore both packets.
                SendPadLight(*device, uint8_t(6 + i));
                device->reportCallback = ReportToSlot;
            }
            return; // the first empty slot is the only one tried
        }
        return;
    }
    for (int i = 0; i < kPadSlotCount; ++i) {
        // The removed pad is found by location, as the notification carries no slot number. The
        // slot is reset right after closing, since its device pointer is then dead.
        if (gSlots[i].device && gSlots[i].location == location) {
            ClosePadDevice(gSlots[i].device);
            gSlots[i] = PadSlot{};
            gSlotPresses[i].Clear();
        }
    }
}

PadDevice* OpenPadDevice(io_service_t service, int kind)
{
    return kind == 1 ? OpenUsbPad(service) : OpenHidPad(service);
}

// Accepts null and partly opened pads. It deletes the device but leaves the slots alone, so the
// caller must clear any slot that points to it.
void ClosePadDevice(PadDevice* device)
{
    if (!device)
        return;
    if (device->kind == 1) {
        if (device->usbInterface && device->outPipe) {
            SendPadRumble(*device, 0, 0);
            SendPadLight(*device, 0);
        }
        {
            // Lets the two writes complete before the interface goes.
            PlatformMutexLock lock;
            // Each pass handles at most one source or waits 0.1 seconds, and the first pass
            // without one ends the wait, so idle waiting is short. Callbacks for this pad can
            // still arrive here, which is why nothing has been freed yet.
            for (int i = 0; i < 49; ++i)
                if (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.1, true) != kCFRunLoopRunHandledSource)
                    break;
        }
        // Taken off the run loop before the buffer and the pad are freed, so that no completion is
        // delivered to them afterwards.
        if (device->eventSource)
            CFRunLoopRemoveSource(CFRunLoopGetCurrent(), device->eventSource, kCFRunLoopDefaultMode);
        std::free(device->readBuffer);
        if (device->usbInterface) {
            device->usbInterface->USBInterfaceClose();
            device->usbInterface->Release();
        }
        if (device->usbDevice) {
            device->usbDevice->USBDeviceClose();
            device->usbDevice->Release();
        }
    } else {
        // The queue is stopped and disposed of before the device it was allocated from is closed.
        if (device->hidQueue)
            device->hidQueue->stop();
        if (device->eventSource)
            CFRunLoopRemoveSource(CFRunLoopGetCurrent(), device->eventSource, kCFRunLoopDefaultMode);
        if (device->hidQueue) {
            device->hidQueue->dispose();
            device->hidQueue->Release();
        }
        if (device->hidDevice) {
            device->hidDevice->close();
            device->hidDevice->Release();
        }
    }
    delete device;
}

// Writes one element's value into the report and leaves the other controls as they were, so the
// report always holds the pad's whole state. An index outside the table is ignored.
void TranslatePadElement(PadDevice& device, int index, int32_t value)
{
    static constexpr uint16_t kButtonBits[kPadCookieCount] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0100, 0x0200, 0x0020,
                                                              0x0010, 0, 0, 0, 0, 0x0400};
    uint8_t* report = device.report;
    const bool drumVelocities = device.padType == kPadDrumKit && (device.padFlags & kPadFlagDrumVelocities);
    if (index < 0 || index >= kPadCookieCount)
        return;
    // A zero in the table means the index is not a plain button. For index 0 and a non-zero value,
    // bit 0x1000 is set, which puts 0x10 into byte 3; value 0 clears it again.
    if (kButtonBits[index]) {
        uint16_t buttons = uint16_t(report[2] | (report[3] << 8));
        buttons = value ? uint16_t(buttons | kButtonBits[index]) : uint16_t(buttons & ~kButtonBits[index]);
        StoreReport(report, 2, buttons);
        return;
    }
    switch (index) {
    case 8: {
        static constexpr uint16_t kHat[8] = {0x1, 0x1 | 0x4, 0x4, 0x2 | 0x4, 0x2, 0x2 | 0x8, 0x8, 0x1 | 0x8};
        // The four direction bits are cleared first, so the previous direction does not linger. A
        // value outside 0 to 7 then leaves none of them set.
        uint16_t buttons = uint16_t((report[2] | (report[3] << 8)) & ~0x000F);
        if (value >= 0 && value < 8)
            buttons |= kHat[value];
        StoreReport(report, 2, buttons);
        return;
    }
    case 9: {
        int32_t lx = 0;
        // Centres a byte and widens it to 16 bits: 0 gives -32768, 128 gives 0 and 255 gives
        // 32512. Pads with neither flag report 0.
        if (device.padFlags & kPadFlagWhammy)
            lx = (value - 128) * 256;
        else if (device.padFlags & kPadFlagDrumVelocities)
            lx = value;
        StoreReport(report, 6, lx);
        return;
    }
    case 10: {
        int32_t rx = 0;
        if (!(device.padType == kPadDrumKit && !drumVelocities)) {
            int32_t v = value;
            if (device.padType == kPadGuitarOther && v <= 254)
                v += 1;
            // Values from 128 to 255 spread over the signed range: 128 gives -32768 and 255 gives
            // 32256. The type tested above is first shifted up by one, so its 127 counts as 128
            // and 255 stays as it is.
            rx = (v - 192) * 512;
        }
        StoreReport(report, 10, rx);
        return;
    }
    case 11: {
        int32_t ry = 0;
        // Inverts the reading around its middle: 388 gives 32767, 512 gives 1023, 513 gives -1280
        // and 636 gives -32768. Drum kits without velocities keep 0 here.
        if (!(device.padType == kPadDrumKit && !drumVelocities))
            ry = value > 512 ? (508 - value) * 256 : ((515 - value) * 256) | 0xFF;
        StoreReport(report, 12, ry);
        return;
    }
    default: break;
    }
    if (drumVelocities && index >= 13) {
        // Each velocity takes a single byte, in an order of its own: index 13 goes to byte 10, 15
        // to byte 8 and 18 to byte 12.
        static constexpr int kVelocityByte[6] = {10, 9, 8, 11, 13, 12};
        report[kVelocityByte[index - 13]] = uint8_t(value & 0xFF);
    }
}

// Two zeroes stop the motors, as is done when a pad is opened and closed. The result tells only
// whether the write was started, since it completes later on the run loop.
int SendPadRumble(PadDevice& device, uint8_t left, uint8_t right)
{
    const uint8_t packet[8] = {0x00, 0x08, 0x00, left, right, 0x00, 0x00, 0x00};
    return SendPacket(device, packet);
}

int SendPadLight(PadDevice& device, uint8_t pattern)
{
    const uint8_t packet[8] = {0x01, 0x08, pattern, 0, 0, 0, 0, 0};
    return SendPacket(device, packet);
}

} // namespace QEL
