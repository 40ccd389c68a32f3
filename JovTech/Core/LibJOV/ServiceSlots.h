#pragma once
// A services record's members by name, so that start-up can list the slots
// nobody bound. A record of hooks offers a static Slots() with one entry per
// member: a slot (a function or a pointer the owner fills; a table of them
// counts element by element) or a plain value that is not checked.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace jov {

struct ServiceSlot {
    const char* name;
    size_t offset;   // within the record
    size_t size;     // bytes of the member
    size_t count;    // pointer-sized elements that must be bound; 0 for a value
};

// One record as start-up sees it: its name, where it is and its table.
struct ServiceRecord {
    const char* name;
    const void* record;
    size_t size;   // sizeof the record
    std::span<const ServiceSlot> slots;
};

template <class Record>
ServiceRecord MakeServiceRecord(const char* name, const Record& record)
{
    return {name, &record, sizeof(Record), Record::Slots()};
}

// The empty slots of the record as "Record.slot" (an element of a table as "Record.slot[2]").
std::vector<std::string> EmptyServiceSlots(const ServiceRecord& record);
// A member the table leaves out: the first byte range of the record no
// entry covers that could hold a pointer, as "offset+size"; empty when
// the table covers the record (entries may not overlap either).
std::string UncoveredServiceBytes(const ServiceRecord& record);

} // namespace jov

#define JOV_SERVICE_SLOT(Record, member) \
    ::jov::ServiceSlot { #member, offsetof(Record, member), sizeof(Record::member), sizeof(Record::member) / sizeof(void*) }
#define JOV_SERVICE_VALUE(Record, member) \
    ::jov::ServiceSlot { #member, offsetof(Record, member), sizeof(Record::member), 0 }
