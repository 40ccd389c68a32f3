// The element kinds: their bits, is-a masks and descriptors, the attribute
// name constants and the slot indexes, all fixed at compile time from the
// kind table.
#pragma once

#include "ui_runtime/kernel/ElementKindTable.h"
#include "ui_runtime/kernel/Variant.h"

namespace Kivra {

constexpr int kElementKindCount = 38;

// Name constants, one per attribute a kind adds (a name several kinds add
// has one constant in each, all equal): Attr::Light::diffuse == Attr::Material::diffuse.
namespace Attr {
#define KIVRA_NAME_CONSTANT(identifier, text, type) inline constexpr AttributeId identifier = HashAttributeName(text);
#define KIVRA_KIND_NAMES(bit, Class, text, Base) namespace Class { KIVRA_SLOTS_##Class(KIVRA_NAME_CONSTANT) }
KIVRA_ELEMENT_KINDS(KIVRA_KIND_NAMES)
#undef KIVRA_KIND_NAMES
#undef KIVRA_NAME_CONSTANT
// Names an element carries only as dynamic attributes.
namespace ElementLevel {
#define KIVRA_LEVEL_NAME(identifier, text) inline constexpr AttributeId identifier = HashAttributeName(text);
KIVRA_ELEMENT_LEVEL_NAMES(KIVRA_LEVEL_NAME)
#undef KIVRA_LEVEL_NAME
}
// The kind ids, and "global", which names no kind.
namespace Kind {
#define KIVRA_KIND_ID(bit, Class, text, Base) inline constexpr AttributeId Class = HashAttributeName(text);
KIVRA_ELEMENT_KINDS(KIVRA_KIND_ID)
#undef KIVRA_KIND_ID
inline constexpr AttributeId Global = HashAttributeName("global");
}
inline constexpr AttributeId AnimationTrackContext = HashAttributeName("AnimationTrackContext");
} // namespace Attr

// Slot indexes: each kind's own slots follow its base's (Slot::Node::position == 17).
namespace Slot {
namespace None { enum : int32_t { kCount = 0 }; }
#define KIVRA_SLOT_ENUM(identifier, text, type) identifier,
#define KIVRA_KIND_SLOTS(bit, Class, text, Base) \
    namespace Class { enum : int32_t { kBefore_ = Base::kCount - 1, KIVRA_SLOTS_##Class(KIVRA_SLOT_ENUM) kCount }; }
KIVRA_ELEMENT_KINDS(KIVRA_KIND_SLOTS)
#undef KIVRA_KIND_SLOTS
#undef KIVRA_SLOT_ENUM
} // namespace Slot

// Own bits and is-a masks.
namespace KindBit {
#define KIVRA_KIND_BIT(bit, Class, text, Base) inline constexpr uint64_t Class = uint64_t(1) << bit;
KIVRA_ELEMENT_KINDS(KIVRA_KIND_BIT)
#undef KIVRA_KIND_BIT
}
namespace KindIsA {
inline constexpr uint64_t None = 0;
#define KIVRA_KIND_ISA(bit, Class, text, Base) inline constexpr uint64_t Class = KindBit::Class | Base;
KIVRA_ELEMENT_KINDS(KIVRA_KIND_ISA)
#undef KIVRA_KIND_ISA
}

namespace KindDetail {

struct SSlotDef {
    const char* name;
    EVariant type;
};

// The bytes and alignment a slot takes in an attribute record.
constexpr uint32_t RecordFieldSize(EVariant type)
{
    if (type == VARIANT) return uint32_t(sizeof(SVariantBase));
    if (IsArrayType(type)) return 16;
    if (type == STRING) return uint32_t(sizeof(void*));
    return ValueSize(type);
}
constexpr uint32_t RecordFieldAlignment(EVariant type)
{
    if (type == VARIANT || IsArrayType(type) || type == STRING) return 8;
    const uint32_t size = ValueSize(type);
    return size < 4 ? size : 4;
}

constexpr STypeInfo2 BuildDescriptor(const char* name, int bit, const STypeInfo2& base, const SSlotDef* own,
                                     const char* ownStringName)
{
    STypeInfo2 d{};
    d.name = name;
    d.kindId = HashAttributeName(name);
    d.ownBit = uint64_t(1) << bit;
    d.isaMask = d.ownBit | base.isaMask;
    d.slotCount = base.slotCount;
    for (uint32_t i = 0; i < base.slotCount; ++i) {
        d.slotTypes[i] = base.slotTypes[i];
        d.slotNames[i] = base.slotNames[i];
    }
    for (const SSlotDef* slot = own; slot->name; ++slot) {
        d.slotTypes[d.slotCount] = slot->type;
        d.slotNames[d.slotCount] = slot->name;
        ++d.slotCount;
    }
    uint32_t offset = 0;
    for (uint32_t i = 0; i < d.slotCount; ++i) {
        const uint32_t align = RecordFieldAlignment(d.slotTypes[i]);
        offset = (offset + align - 1) / align * align;
        d.recordPositions[i] = offset;
        offset += RecordFieldSize(d.slotTypes[i]);
    }
    d.recordSize = (offset + 7) / 8 * 8;
    for (uint32_t i = 0; i < d.slotCount; ++i) {
        const uint32_t id = HashAttributeName(d.slotNames[i]);
        uint32_t at = i;
        while (at > 0 && d.sortedIds[at - 1] > id) {
            d.sortedIds[at] = d.sortedIds[at - 1];
            d.slotOfSortedId[at] = d.slotOfSortedId[at - 1];
            --at;
        }
        d.sortedIds[at] = id;
        d.slotOfSortedId[at] = uint8_t(i);
    }
    d.ownStringSlot = -1;
    for (uint32_t i = 0; ownStringName && i < d.slotCount; ++i) {
        if (HashAttributeName(d.slotNames[i]) == HashAttributeName(ownStringName))
            d.ownStringSlot = int32_t(i);
    }
    return d;
}

constexpr const char* OwnStringOf(int bit)
{
    return bit == 21 ? "textstring" : bit == 25 ? "scriptdata" : nullptr;
}

inline constexpr STypeInfo2 kDescriptor_None{};
#define KIVRA_SLOT_DEF(identifier, text, type) SSlotDef{text, type},
#define KIVRA_KIND_DESCRIPTOR(bit, Class, text, Base)                                   \
    inline constexpr SSlotDef kOwnSlots_##Class[] = {KIVRA_SLOTS_##Class(KIVRA_SLOT_DEF) SSlotDef{nullptr, NONE}}; \
    inline constexpr STypeInfo2 kDescriptor_##Class =                                    \
        BuildDescriptor(text, bit, kDescriptor_##Base, kOwnSlots_##Class, OwnStringOf(bit));
KIVRA_ELEMENT_KINDS(KIVRA_KIND_DESCRIPTOR)
#undef KIVRA_KIND_DESCRIPTOR
#undef KIVRA_SLOT_DEF

} // namespace KindDetail

// The descriptors by kind bit.
inline constexpr const STypeInfo2* kElementKinds[kElementKindCount] = {
#define KIVRA_KIND_POINTER(bit, Class, text, Base) &KindDetail::kDescriptor_##Class,
    KIVRA_ELEMENT_KINDS(KIVRA_KIND_POINTER)
#undef KIVRA_KIND_POINTER
};

// The descriptor of exactly one kind bit, or null for any other word.
const STypeInfo2* DescriptorOfKindWord(uint64_t kindWord);
// Registers the 38 kinds with a type manager, "element" first.
void RegisterElementKinds(CAttributeTypeManager& manager);

} // namespace Kivra
