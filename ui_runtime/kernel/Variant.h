// Attribute value types, variants and the variant heap that owns their
// strings and arrays, the kind descriptors and their registry, and the
// shared table of attribute strings.
#pragma once

#include "ui_runtime/kernel/AttributeId.h"
#include "ui_runtime/kernel/PoolAllocator.h"

#include <cstdint>
#include <cstring>

namespace Kivra {

// The value type codes, shared with the presentation format. An array code
// is its element type's code plus 127.
enum EVariant : uint32_t {
    NONE = 0,
    VARIANT = 1,   // slot tables only: the slot holds a whole variant
    BOOLEAN = 2,
    INT8 = 3,
    INT16 = 4,
    INT32 = 5,
    UINT8 = 6,
    UINT16 = 7,
    UINT32 = 8,
    FLOAT = 9,
    ELEMENTREF = 10,
    VECTOR3 = 11,
    COLOR = 12,
    MATRIX = 13,
    STRING = 14,
    BOOLEAN_ARRAY = 129,
    INT8_ARRAY = 130,
    INT16_ARRAY = 131,
    INT32_ARRAY = 132,
    UINT8_ARRAY = 133,
    UINT16_ARRAY = 134,
    UINT32_ARRAY = 135,
    FLOAT_ARRAY = 136,
    ELEMENTREF_ARRAY = 137,
};

constexpr bool IsArrayType(uint32_t type) { return type > 128; }
constexpr EVariant ArrayOf(EVariant element) { return EVariant(uint32_t(element) + 127); }

// An element handle: slot and serial, resolved by the element hub. Below
// 2^24, so a script's float number holds it exactly; -1 is no element.
enum class ElementRef : int32_t {};
constexpr ElementRef kNoElement = ElementRef(-1);
constexpr int32_t HandleValue(ElementRef ref) { return int32_t(ref); }

struct SVector3Value {
    float x = 0, y = 0, z = 0, w = 0;
};
struct SColorValue {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};
// Row order, translation in the fourth row.
struct SMatrixValue {
    float m[4][4] = {};
};

// The storage size of each fixed type in an attribute record or a variant's value words.
constexpr uint32_t ValueSize(EVariant type)
{
    switch (type) {
    case BOOLEAN: return 1;
    case INT8: return 1;
    case INT16: return 2;
    case INT32: return 4;
    case UINT8: return 1;
    case UINT16: return 2;
    case UINT32: return 4;
    case FLOAT: return 4;
    case ELEMENTREF: return 4;
    case VECTOR3: return 16;
    case COLOR: return 4;
    case MATRIX: return 64;
    default: return 0;
    }
}

// The type code of each value type the typed accessors take.
template <class T> struct TVariantCode;
template <> struct TVariantCode<bool> { static constexpr EVariant value = BOOLEAN; };
template <> struct TVariantCode<int8_t> { static constexpr EVariant value = INT8; };
template <> struct TVariantCode<int16_t> { static constexpr EVariant value = INT16; };
template <> struct TVariantCode<int32_t> { static constexpr EVariant value = INT32; };
template <> struct TVariantCode<uint8_t> { static constexpr EVariant value = UINT8; };
template <> struct TVariantCode<uint16_t> { static constexpr EVariant value = UINT16; };
template <> struct TVariantCode<uint32_t> { static constexpr EVariant value = UINT32; };
template <> struct TVariantCode<float> { static constexpr EVariant value = FLOAT; };
template <> struct TVariantCode<ElementRef> { static constexpr EVariant value = ELEMENTREF; };
template <> struct TVariantCode<SVector3Value> { static constexpr EVariant value = VECTOR3; };
template <> struct TVariantCode<SColorValue> { static constexpr EVariant value = COLOR; };
template <> struct TVariantCode<SMatrixValue> { static constexpr EVariant value = MATRIX; };
template <> struct TVariantCode<AK_STRING> { static constexpr EVariant value = STRING; };

// Four value words and a type. Strings and arrays keep a reference to what
// the variant heap owns in the first words; all zero is empty.
struct SVariantBase {
    alignas(8) uint32_t words[4] = {};
    EVariant type = NONE;

    void* Pointer() const { void* p; std::memcpy(&p, words, sizeof(p)); return p; }
    void SetPointer(void* p) { std::memcpy(words, &p, sizeof(p)); }
    AK_STRING* String() const { return static_cast<AK_STRING*>(Pointer()); }   // STRING only
};

// An array block: a 32-bit byte length, then the elements.
struct SArrayBlock {
    static uint32_t ByteLength(const void* block) { uint32_t n; std::memcpy(&n, block, 4); return n; }
    static unsigned char* Elements(void* block) { return static_cast<unsigned char*>(block) + 4; }
    static const unsigned char* Elements(const void* block) { return static_cast<const unsigned char*>(block) + 4; }
};

// One element kind's descriptor: name, bits and slot table.
struct STypeInfo2 {
    static constexpr int kMaxSlots = 64;
    const char* name = nullptr;
    uint32_t kindId = 0;
    uint64_t ownBit = 0;
    uint64_t isaMask = 0;
    uint32_t slotCount = 0;
    EVariant slotTypes[kMaxSlots] = {};
    const char* slotNames[kMaxSlots] = {};
    uint32_t sortedIds[kMaxSlots] = {};         // ascending, first slotCount
    uint8_t slotOfSortedId[kMaxSlots] = {};
    uint32_t recordPositions[kMaxSlots] = {};   // byte position of each slot in the kind's record
    uint32_t recordSize = 0;
    int32_t ownStringSlot = -1;   // the STRING slot the map holds its own string for, or -1

    int32_t SlotOfName(AttributeId id) const;   // the slot named by a name id, or -1
};

class CAttributeTypeManager {
public:
    static constexpr int kBucketCount = 307;

    CAttributeTypeManager() = default;
    ~CAttributeTypeManager();
    CAttributeTypeManager(const CAttributeTypeManager&) = delete;
    CAttributeTypeManager& operator=(const CAttributeTypeManager&) = delete;

    void RegisterType(const STypeInfo2* descriptor);   // no duplicate check
    const STypeInfo2* FindType(uint32_t kindId) const;

private:
    uint32_t mReserved[3] = {};
    AkVector<const STypeInfo2*>* mBuckets[kBucketCount] = {};
};

// No state: every block comes from the global pool manager.
class CVariantAllocator {
public:
    // Element storage of byteLength bytes in block, reusing a block of exactly that length.
    static unsigned char* Allocate(void*& block, const char* source, uint32_t byteLength);
    static void Free(void*& block, uint32_t byteLength);
};

class CVariantHeap : public CAttributeTypeManager {
public:
    void SetSimple(SVariantBase& variant, EVariant type);   // releases what the old type owned
    void Set(SVariantBase& variant, const char* text);      // becomes a STRING holding a copy
    // Becomes an array of the given code with room for count elements, copied from source when not null.
    void* SetArrayBytes(SVariantBase& variant, EVariant type, const void* source, uint32_t byteLength);
    template <class T>
    T* SetArray(SVariantBase& variant, EVariant type, const T* source, uint32_t count)
    {
        return static_cast<T*>(SetArrayBytes(variant, type, source, count * uint32_t(sizeof(T))));
    }
    SVariantBase Copy(const SVariantBase& source);   // own string object, own array block
    void Free(SVariantBase& variant);                // leaves it empty

private:
    CVariantAllocator mAllocator;
};

// The process-wide string of a text's id; the first text stored under an id wins.
const AK_STRING* InternString(const char* text);

// The handler of the runtime's assertions: expression, file, line, message.
using AssertHandler = void (*)(const char* expression, const char* file, int line, const char* message);
AssertHandler SetAssertHandler(AssertHandler handler);   // null restores the default; the previous one
AssertHandler GetAssertHandler();
void ReportAssert(const char* expression, const char* file, int line, const char* message);

} // namespace Kivra
