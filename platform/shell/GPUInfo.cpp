/*
 * Finds the graphics card behind a display by climbing the I/O registry from the display's
 * service, then reads its IDs and model name from the card's properties. FindCard recognises the
 * card by its PCI class, and GetDisplayGPUInfo decodes what it finds. Nothing is cached, so each
 * query searches the registry again.
 */
#include "platform/shell/GPUInfo.h"

#include <CoreFoundation/CFData.h>

#include <algorithm>
#include <cstring>

namespace QEL {

namespace {

// The property is raw data with the lowest byte first: DE 10 00 00 gives 0x10DE. On failure out
// keeps its value, which is how absent IDs stay at the 0 set by GetDisplayGPUInfo.
bool ReadWord(io_registry_entry_t entry, CFStringRef key, UInt32* out)
{
    CFTypeRef value = IORegistryEntryCreateCFProperty(entry, key, nullptr, 0);
    if (!value)
        return false;
    const bool ok = CFGetTypeID(value) == CFDataGetTypeID() && CFDataGetLength(static_cast<CFDataRef>(value)) >= 4;
    if (ok) {
        const UInt8* bytes = CFDataGetBytePtr(static_cast<CFDataRef>(value));
        *out = static_cast<UInt32>(bytes[0]) | static_cast<UInt32>(bytes[1]) << 8 | static_cast<UInt32>(bytes[2]) << 16 |
               static_cast<UInt32>(bytes[3]) << 24;
    }
    CFRelease(value);
    return ok;
}

bool IsDisplayController(io_registry_entry_t entry)
{
    if (!IOObjectConformsTo(entry, "IOPCIDevice"))
        return false;
    CFTypeRef value = IORegistryEntryCreateCFProperty(entry, CFSTR("class-code"), nullptr, 0);
    if (!value)
        return false;
    // The PCI class code is stored lowest byte first, so byte 2 holds the base class, and 3 there
    // means a display controller. The length test must precede the access.
    const bool display = CFGetTypeID(value) == CFDataGetTypeID() && CFDataGetLength(static_cast<CFDataRef>(value)) >= 3 &&
                         CFDataGetBytePtr(static_cast<CFDataRef>(value))[2] == 3;
    CFRelease(value);
    return display;
}

// Tests the service itself first and then each parent, stopping when an entry has no parent.
io_registry_entry_t FindCard(io_service_t service)
{
    io_registry_entry_t entry = service;
    while (entry != IO_OBJECT_NULL) {
        if (IsDisplayController(entry))
            return entry;
        io_registry_entry_t parent = IO_OBJECT_NULL;
        if (IORegistryEntryGetParentEntry(entry, kIOServicePlane, &parent) != KERN_SUCCESS)
            break;
        entry = parent;
    }
    // Not below a PCI card: the accelerator's registry path names it.
    CFTypeRef path = IORegistryEntryCreateCFProperty(service, CFSTR("IOAccelTypes"), nullptr, 0);
    if (!path)
        return IO_OBJECT_NULL;
    io_registry_entry_t card = IO_OBJECT_NULL;
    if (CFGetTypeID(path) == CFStringGetTypeID()) {
        char text[512];
        // A path that doesn't fit the 512-byte buffer counts as no accelerator. The accelerator's
        // parent is taken as the card without the class test used above.
        const io_registry_entry_t accelerator =
            CFStringGetCString(static_cast<CFStringRef>(path), text, sizeof text, kCFStringEncodingUTF8)
                ? IORegistryEntryFromPath(kIOMasterPortDefault, text)
                : IO_OBJECT_NULL;
        if (accelerator != IO_OBJECT_NULL)
            IORegistryEntryGetParentEntry(accelerator, kIOServicePlane, &card);
    }
    CFRelease(path);
    return card;
}

} // namespace

IOReturn GetDisplayGPUInfo(CGDirectDisplayID display, GPUInfo* info)
{
    if (!info)
        return kIOReturnBadArgument;
    // Cleared before the search, so the fields not read hold 0 and an empty model, also when an
    // error is returned.
    std::memset(info, 0, sizeof *info);
    const io_service_t service = CGDisplayIOServicePort(display == 0 ? CGMainDisplayID() : display);
    const io_registry_entry_t card = service == IO_OBJECT_NULL ? IO_OBJECT_NULL : FindCard(service);
    if (card == IO_OBJECT_NULL)
        return kIOReturnError;
    // The results are kept and combined at the end, so a missing vendor ID doesn't stop the other
    // fields from being read.
    const bool vendor = ReadWord(card, CFSTR("vendor-id"), &info->vendorID);
    const bool device = ReadWord(card, CFSTR("device-id"), &info->deviceID);
    ReadWord(card, CFSTR("revision-id"), &info->revisionID);
    ReadWord(card, CFSTR("subsystem-id"), &info->subsystemID);
    bool model = false;
    if (CFTypeRef value = IORegistryEntryCreateCFProperty(card, CFSTR("model"), nullptr, 0)) {
        if (CFGetTypeID(value) == CFDataGetTypeID()) {
            const auto length = static_cast<size_t>(CFDataGetLength(static_cast<CFDataRef>(value)));
            // One byte is reserved for the terminator: a model of 70 bytes is cut to 63.
            const size_t n = std::min(length, sizeof info->model - 1);
            std::memcpy(info->model, CFDataGetBytePtr(static_cast<CFDataRef>(value)), n);
            info->model[n] = '\0';
            model = true;
        }
        CFRelease(value);
    }
    return vendor && device && model ? kIOReturnSuccess : kIOReturnError;
}

} // namespace QEL
