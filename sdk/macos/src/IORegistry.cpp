// A fixed I/O registry built from the stand-ins' answers (SystemAnswers.h):
//   root ─ cpus ─ cpu@0 (clock-frequency)
//        ─ pci ─ display card (IOPCIDevice: vendor-id, device-id, ...) ─ display
// Without a known card the display hangs directly below "pci".
#include <CoreFoundation/CFData.h>
#include <IOKit/IOKitLib.h>

#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/IORegistryDevices.h"
#include "sdk/macos/src/SystemAnswers.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Answers I/O registry queries from a few fixed entries, whose parents, names and classes come
// from small switches, and passes object numbers from kFirstDeviceObject up to a registered table
// of device functions. A matching call turns a dictionary into a list kept under an iterator
// number, which IOIteratorNext consumes from the front and IOObjectRelease discards. The loops
// over the entries need them contiguous from kRoot to kDisplay. gRegistryMutex guards the
// iterators and the table's pointer, while the card's presence is asked afresh each time.
enum Entry : io_object_t { kNone = 0, kRoot, kCpus, kCpu0, kPci, kCard, kDisplay };

// Iterators are small lists handed out by number.
std::mutex gRegistryMutex;
// A used-up iterator keeps its empty list until it is released, so AppendToIOIterator can still
// add to it.
std::map<io_iterator_t, std::vector<io_object_t>> gIterators;
// Starts well above the fixed entries, so releasing one of those, such as kCard, erases no
// iterator.
io_iterator_t gNextIterator = 0x1000;
// Null until SetIODeviceRegistry is called; device objects then conform to nothing and have no
// properties.
const MacStandIn::IODeviceRegistry* gDevices = nullptr;

// The device registry is asked with gRegistryMutex released: it has a lock of its own
// and calls the iterator functions below while holding it.
const MacStandIn::IODeviceRegistry* DeviceRegistry()
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    return gDevices;
}

bool CardKnown() { return MacStandIn::Answers().gpuKnown; }

// Gives kNone for the root and for numbers outside the fixed entries. Without a known card the
// display moves up to kPci and the card has no parent.
io_object_t Parent(io_object_t entry)
{
    switch (entry) {
    case kCpus:
    case kPci: return kRoot;
    case kCpu0: return kCpus;
    case kCard: return CardKnown() ? kPci : kNone;
    case kDisplay: return CardKnown() ? kCard : kPci;
    default: return kNone;
    }
}

const char* Name(io_object_t entry)
{
    switch (entry) {
    case kRoot: return "Root";
    case kCpus: return "cpus";
    case kCpu0: return "cpu@0";
    case kPci: return "pci";
    case kCard: return "display";
    case kDisplay: return "IODisplayConnect";
    default: return "";
    }
}

const char* ClassName(io_object_t entry)
{
    switch (entry) {
    case kCard: return "IOPCIDevice";
    case kDisplay: return "IODisplayConnect";
    default: return "IORegistryEntry";
    }
}

// The size may be at most 8, the length of the local buffer, and bytes past the fourth are zero.
// 0x1234 becomes 34 12 00 00. CFDataCreate copies them, and the caller owns the result.
CFDataRef Word(UInt32 value, size_t size = 4)
{
    UInt8 bytes[8] = {};
    for (size_t i = 0; i < size && i < 4; ++i)
        bytes[i] = static_cast<UInt8>(value >> (8 * i)); // little-endian, as the card's registers
    return CFDataCreate(nullptr, bytes, static_cast<CFIndex>(size));
}

} // namespace

CFMutableDictionaryRef IOServiceNameMatching(const char* name)
{
    CFMutableDictionaryRef matching = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // A null name becomes an empty one, which IOServiceGetMatchingServices takes as no criterion,
    // so it finds nothing.
    CFStringRef value = MacStandIn::CreateCFString(name ? name : "");
    CFDictionarySetValue(matching, CFSTR("IONameMatch"), value);
    // The dictionary's callbacks retained the string, so this drops just the local reference.
    CFRelease(value);
    return matching;
}

// Differs from IOServiceNameMatching in its key, which makes the lookup go by class; the caller
// owns the dictionary until it passes it on for matching.
CFMutableDictionaryRef IOServiceMatching(const char* className)
{
    CFMutableDictionaryRef matching = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef value = MacStandIn::CreateCFString(className ? className : "");
    CFDictionarySetValue(matching, CFSTR("IOProviderClass"), value);
    CFRelease(value);
    return matching;
}

// Consumes the caller's reference to the dictionary on each path, bad arguments included, so the
// caller must not release it afterwards.
kern_return_t IOServiceGetMatchingServices(mach_port_t, CFDictionaryRef matching, io_iterator_t* existing)
{
    if (!matching || !existing) {
        if (matching)
            CFRelease(matching);
        return kIOReturnBadArgument;
    }
    // Both criteria are copied into strings first, because the dictionary that holds them is
    // released before matching.
    const std::string name = MacStandIn::UTF8Of(static_cast<CFStringRef>(CFDictionaryGetValue(matching, CFSTR("IONameMatch"))));
    const std::string className = MacStandIn::UTF8Of(static_cast<CFStringRef>(CFDictionaryGetValue(matching, CFSTR("IOProviderClass"))));
    CFRelease(matching);
    std::vector<io_object_t> found;
    for (io_object_t entry = kRoot; entry <= kDisplay; ++entry) {
        if (entry == kCard && !CardKnown())
            continue;
        // Either criterion is enough. The name "display" finds the card, as the display entry is
        // named "IODisplayConnect"; the class "IOService" finds all listed entries but the root.
        if ((!name.empty() && name == Name(entry)) || (!className.empty() && IOObjectConformsTo(entry, className.c_str())))
            found.push_back(entry);
    }
    // Number and list are set in one hold, so two callers cannot get the same iterator. No match
    // is still a success, with an iterator that is empty.
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    *existing = gNextIterator++;
    gIterators[*existing] = found;
    return KERN_SUCCESS;
}

io_object_t IOIteratorNext(io_iterator_t iterator)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    const auto it = gIterators.find(iterator);
    // An unknown iterator and a used-up one look the same to the caller.
    if (it == gIterators.end() || it->second.empty())
        return IO_OBJECT_NULL;
    const io_object_t next = it->second.front();
    it->second.erase(it->second.begin());
    return next;
}

// The number is tried as an iterator first. Fixed entries are not counted, so releasing one
// changes nothing.
kern_return_t IOObjectRelease(io_object_t object)
{
    const MacStandIn::IODeviceRegistry* devices = nullptr;
    {
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        gIterators.erase(object);
        devices = gDevices;
    }
    // Called after the lock is dropped, because the device registry may call back into the
    // iterator functions, which take the same mutex.
    if (devices && object >= MacStandIn::kFirstDeviceObject)
        devices->release(object);
    return KERN_SUCCESS;
}

boolean_t IOObjectConformsTo(io_object_t object, const char* className)
{
    if (object >= MacStandIn::kFirstDeviceObject) {
        const MacStandIn::IODeviceRegistry* devices = DeviceRegistry();
        return devices && className && devices->conformsTo(object, className);
    }
    if (!className || object == kNone || object > kDisplay)
        return false;
    // Besides its own class, a fixed entry conforms to "IORegistryEntry" and, unless it is the
    // root, to "IOService".
    return std::strcmp(className, ClassName(object)) == 0 || std::strcmp(className, "IORegistryEntry") == 0 ||
           (std::strcmp(className, "IOService") == 0 && object != kRoot);
}

// The plane argument is ignored, and device objects count as having no parent. On failure the
// output is still written, as kNone.
kern_return_t IORegistryEntryGetParentEntry(io_registry_entry_t entry, const char*, io_registry_entry_t* parent)
{
    if (!parent)
        return kIOReturnBadArgument;
    *parent = Parent(entry);
    if (*parent == kNone)
        return kIOReturnNoDevice;
    return KERN_SUCCESS;
}

// Returns the first child in numeric order: for the root that is kCpus, so kPci is not reachable
// this way.
kern_return_t IORegistryEntryGetChildEntry(io_registry_entry_t entry, const char*, io_registry_entry_t* child)
{
    if (!child)
        return kIOReturnBadArgument;
    *child = kNone;
    for (io_object_t candidate = kRoot; candidate <= kDisplay; ++candidate) {
        if (Parent(candidate) == entry && (candidate != kCard || CardKnown())) {
            *child = candidate;
            return KERN_SUCCESS;
        }
    }
    return kIOReturnNoDevice;
}

// A non-null result is a new object that the caller must release.
CFTypeRef IORegistryEntryCreateCFProperty(io_registry_entry_t entry, CFStringRef key, CFAllocatorRef, IOOptionBits)
{
    if (!key)
        return nullptr;
    const MacStandIn::SystemAnswers& answers = MacStandIn::Answers();
    const std::string name = MacStandIn::UTF8Of(key);
    if (entry >= MacStandIn::kFirstDeviceObject) {
        const MacStandIn::IODeviceRegistry* devices = DeviceRegistry();
        return devices ? devices->createProperty(entry, name) : nullptr;
    }
    // Converted to hertz, which fits 32 bits up to 4294 MHz: 3000 MHz gives 3000000000. An unknown
    // speed of 0 leaves the property absent.
    if (entry == kCpu0 && name == "clock-frequency" && answers.processorMHz > 0)
        return Word(static_cast<UInt32>(answers.processorMHz) * 1000000u);
    if (entry != kCard || !CardKnown())
        return nullptr;
    if (name == "vendor-id")
        return Word(answers.gpuVendorID);
    if (name == "device-id")
        return Word(answers.gpuDeviceID);
    if (name == "revision-id")
        return Word(answers.gpuRevisionID);
    if (name == "subsystem-id")
        return Word(answers.gpuSubsystemID);
    if (name == "class-code")
        return Word(0x00030000); // display controller in the third byte
    // The extra byte takes in the string's closing zero, so a model "AB" gives three bytes.
    if (name == "model")
        return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(answers.gpuModel.c_str()),
                            static_cast<CFIndex>(answers.gpuModel.size() + 1));
    return nullptr;
}

io_registry_entry_t IORegistryEntryFromPath(mach_port_t, const char* path)
{
    if (!path)
        return IO_OBJECT_NULL;
    const std::string text = path;
    // Just the path's ending counts, whatever comes before it. The length test keeps size() - 8
    // from wrapping on shorter paths.
    if (CardKnown() && text.size() >= 8 && text.compare(text.size() - 8, 8, "/display") == 0)
        return kCard;
    return IO_OBJECT_NULL;
}

// Active displays all share the one display entry.
io_service_t CGDisplayIOServicePort(CGDirectDisplayID display)
{
    return CGDisplayIsActive(display) ? static_cast<io_service_t>(kDisplay) : IO_OBJECT_NULL;
}

namespace MacStandIn {

io_iterator_t NewIOIterator(const std::vector<io_object_t>& objects)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    const io_iterator_t iterator = gNextIterator++;
    gIterators[iterator] = objects;
    return iterator;
}

void AppendToIOIterator(io_iterator_t iterator, io_object_t object)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    if (const auto it = gIterators.find(iterator); it != gIterators.end())
        it->second.push_back(object);
}

// Clears the object from lists already handed out, so a later IOIteratorNext cannot return a
// device that is gone.
void RemoveFromIOIterators(io_object_t object)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    for (auto& [iterator, objects] : gIterators)
        objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
}

// Keeps the pointer, not a copy, so the table must outlive its registration; null detaches it.
void SetIODeviceRegistry(const IODeviceRegistry* devices)
{
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    gDevices = devices;
}

} // namespace MacStandIn
