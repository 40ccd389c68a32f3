// Attribute ids: a name id (top bit set) is the hash of a name, an id with
// the top bit clear is a slot index of one element kind. Ids are compared,
// never names.
#pragma once

#include <cstdint>

namespace Kivra {

using AttributeId = uint32_t;

constexpr uint32_t kNameIdBit = 0x80000000u;
constexpr uint32_t kMaxHashedNameBytes = 100;   // longer names share the id of their first 100 bytes

// Each byte counts as a signed 8-bit value (0xE9 adds -23).
constexpr AttributeId HashAttributeName(const char* name)
{
    uint32_t h = 0;
    for (uint32_t i = 0; name && name[i] != '\0' && i < kMaxHashedNameBytes; ++i)
        h = h * 65599u + uint32_t(int32_t(static_cast<signed char>(name[i])));
    return h | kNameIdBit;
}

// The same over a text of known length (the text-string form).
constexpr AttributeId HashAttributeName(const char* text, uint32_t length)
{
    uint32_t h = 0;
    for (uint32_t i = 0; i < length && text[i] != '\0' && i < kMaxHashedNameBytes; ++i)
        h = h * 65599u + uint32_t(int32_t(static_cast<signed char>(text[i])));
    return h | kNameIdBit;
}

// An id value built in place from a name.
struct SAttributeId {
    constexpr SAttributeId() = default;
    constexpr explicit SAttributeId(const char* name) : id(HashAttributeName(name)) {}
    constexpr operator AttributeId() const { return id; }
    AttributeId id = 0;
};

constexpr bool IsNameId(AttributeId id) { return int32_t(id) < 0; }

} // namespace Kivra
