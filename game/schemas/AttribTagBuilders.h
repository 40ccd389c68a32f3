#pragma once
// Building blocks of the game's attribute-tag groups: instance tags by name
// or by CRC alone, the entry that ends a group's list, and a group of one
// switch tag in up to four classes.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <bit>
#include <cstdint>
#include <initializer_list>

namespace Morvek::AttribTags {

// Tags of the game's groups live on instances (actors and markers).
constexpr uint32_t kInstanceTag = 0x1;

inline Def::AttribTagSpec Tag(uint32_t crc, const char* name, Def::DefTypeHandle type, Def::DefValue fallback = 0,
                              uint32_t assetType = Def::kDefNoAssetType)
{
    return Def::AttribTagSpec{crc, name, type, fallback, assetType, kInstanceTag, nullptr, nullptr, nullptr, nullptr};
}

inline Def::AttribTagSpec Named(const char* name, Def::DefTypeHandle type, Def::DefValue fallback = 0,
                                uint32_t assetType = Def::kDefNoAssetType)
{
    return Tag(NameCrc(name), name, type, fallback, assetType);
}

inline Def::AttribTagSpec NamedFloat(const char* name, float fallback)
{
    return Named(name, Def::DT_FLOAT, std::bit_cast<uint32_t>(fallback));
}

inline Def::AttribTagSpec EndOfGroup() { return Def::AttribTagSpec{0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}; }

// A group keyed by its switch tag; `tags` ends with EndOfGroup() and must
// outlive the registration, as the group itself must.
inline Def::AttribTagGroup SwitchedGroup(const char* groupId, const char* label, const char* switchName,
                                         std::initializer_list<const char*> classes, Def::AttribTagSpec* tags)
{
    Def::AttribTagGroup group{NameCrc(groupId), groupId, label, NameCrc(switchName), {0, 0, 0, 0}, tags, 0,
                              nullptr, nullptr, nullptr};
    int slot = 0;
    for (const char* tagClass : classes)
        if (slot < 4)
            group.mTagClasses[slot++] = NameCrc(tagClass);
    return group;
}

} // namespace Morvek::AttribTags
