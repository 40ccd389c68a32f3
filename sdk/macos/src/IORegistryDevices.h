// Stand-in internals: how the game-pad devices (IOKitPads.cpp) join the fixed
// I/O registry (IORegistry.cpp): iterators are shared, and the registry asks
// the devices about the objects it does not know.
#pragma once

#include <IOKit/IOKitLib.h>

#include <string>
#include <vector>

namespace MacStandIn {

// Device and notification objects are numbered from here.
constexpr io_object_t kFirstDeviceObject = 0x00100000;

io_iterator_t NewIOIterator(const std::vector<io_object_t>& objects);
void AppendToIOIterator(io_iterator_t iterator, io_object_t object); // nothing when the iterator is gone
void RemoveFromIOIterators(io_object_t object);

struct IODeviceRegistry {
    void (*release)(io_object_t object);
    CFTypeRef (*createProperty)(io_registry_entry_t entry, const std::string& key); // null when unknown
    bool (*conformsTo)(io_object_t object, const char* className);
};
void SetIODeviceRegistry(const IODeviceRegistry* devices);

} // namespace MacStandIn
