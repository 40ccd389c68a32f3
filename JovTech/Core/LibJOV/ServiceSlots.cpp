/*
 * Checks a record of hooks against its slot table. EmptyServiceSlots names the pointer-sized
 * elements that are still null, while UncoveredServiceBytes looks for bytes the table itself
 * misses. Neither writes to the record.
 */
#include "JovTech/Core/LibJOV/ServiceSlots.h"

#include <algorithm>
#include <cstring>

namespace jov {

std::vector<std::string> EmptyServiceSlots(const ServiceRecord& record)
{
    std::vector<std::string> empty;
    const auto* bytes = static_cast<const unsigned char*>(record.record);
    for (const ServiceSlot& slot : record.slots)
        for (size_t i = 0; i < slot.count; ++i) {
            void* value = nullptr;
            // Copied as bytes, since the members have differing pointer types; a value entry has
            // count 0 and never gets here.
            std::memcpy(&value, bytes + slot.offset + i * sizeof(void*), sizeof(void*));
            if (value != nullptr)
                continue;
            std::string name = std::string(record.name) + "." + slot.name;
            if (slot.count > 1 || slot.size > sizeof(void*))
                name += "[" + std::to_string(i) + "]";
            empty.push_back(std::move(name));
        }
    return empty;
}

std::string UncoveredServiceBytes(const ServiceRecord& record)
{
    std::vector<ServiceSlot> slots(record.slots.begin(), record.slots.end());
    std::sort(slots.begin(), slots.end(), [](const ServiceSlot& a, const ServiceSlot& b) { return a.offset < b.offset; });
    // Padding between members is shorter than a pointer; a gap of a pointer
    // or more is a member the table does not name.
    size_t at = 0;
    for (const ServiceSlot& slot : slots) {
        // An entry that starts before at overlaps an earlier one and is reported with size 0; with
        // at 8 and the next offset 24 the result is "8+16".
        if (slot.offset < at || slot.offset - at >= sizeof(void*))
            return std::to_string(at) + "+" + std::to_string(slot.offset > at ? slot.offset - at : 0);
        at = slot.offset + slot.size;
    }
    if (record.size < at || record.size - at >= sizeof(void*))
        return std::to_string(at) + "+" + std::to_string(record.size > at ? record.size - at : 0);
    return {};
}

} // namespace jov
