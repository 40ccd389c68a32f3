#pragma once
// The definition type model: value kinds, type records (DEF_MAP), field
// records (DEF_MAP_FIELD), the Definition record that owns a block, the
// flag vocabularies, kind sizes and alignments, and the type registry.
//
// 64-bit representation (every definition type builds on this):
// - A type handle (DefTypeHandle) is pointer-width: 0 no type, 1..200 a
//   built-in kind, anything else the address of a registered DEF_MAP.
// - Value words that hold either a number or a pointer (field and tag
//   defaults, attribute values, the value of a TAG_VALUE field) are
//   pointer-width (DefValue). Numbers sit in the low 32 bits: INT, ASSET
//   and CRC as their 32-bit pattern, FLOAT as its bits, BOOL 0 or 1.
// - Blocks use the natural layout of the machine: STRING fields and array
//   pointers take 8 bytes aligned to 8; an array field is a 32-bit count at
//   its aux offset and a pointer at its offset (count first, so auto layout
//   matches a C++ struct { uint32_t count; T* items; }); a TAG_VALUE is tag,
//   flags, then a pointer-width value; a block-array item is {type handle,
//   block pointer}; an AttribMap is {int32 count, pointer}. Ints, floats,
//   CRCs, shorts, bytes, bools and the vector kinds keep their sizes.
// - Records that are never stored (DEF_MAP, DEF_MAP_FIELD, Definition,
//   attribute tag records, symbol maps) use natural layouts with the field
//   order of the design. Stored forms (folded blobs) are written field by
//   field by their own code, never by casting these records.
// - A registered type is aligned to 16, or to 8 (pointer width) when its
//   flags carry DONT_NEED_ALIGN16.
// Field order, defaults and values follow the design; byte offsets and
// block sizes do not.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace Def {

using DefTypeHandle = uintptr_t;
using DefValue = uintptr_t;

// Built-in kinds.
constexpr DefTypeHandle DT_INVALID = 0;
constexpr DefTypeHandle DT_INT = 1;
constexpr DefTypeHandle DT_FLOAT = 2;
constexpr DefTypeHandle DT_VARIABLE_ARRAY = 3;
constexpr DefTypeHandle DT_FIXED_ARRAY = 4;
constexpr DefTypeHandle DT_ASSET = 5;
constexpr DefTypeHandle DT_STRING = 7;
constexpr DefTypeHandle DT_TAG_VALUE = 8;
constexpr DefTypeHandle DT_BOOL = 9;
constexpr DefTypeHandle DT_BLOCK_ARRAY = 10;
constexpr DefTypeHandle DT_SHORT = 11;
constexpr DefTypeHandle DT_BYTE = 12;
constexpr DefTypeHandle DT_CRC = 13;
constexpr DefTypeHandle DT_VEC3 = 100;
constexpr DefTypeHandle DT_RGBA = 101;
constexpr DefTypeHandle DT_POSITION = 102;
constexpr DefTypeHandle DT_RGB = 103;
constexpr DefTypeHandle DT_ATTRIB_TAG_VALUE_PAIR = 104;
constexpr DefTypeHandle DT_ATTRIB_MAP = 105;
constexpr DefTypeHandle kDefLastBuiltinKind = 200;

// Type flags (DEF_MAP::mFlags).
enum : uint32_t {
    DEF_TYPE_VARIANT = 0x1,
    DEF_TYPE_LOADER = 0x2,
    DEF_TYPE_REFLECT = 0x4,
    DEF_TYPE_SCRIPT = 0x8,
    DEF_TYPE_DYNAMIC = 0x10,
    DEF_TYPE_DONT_NEED_ALIGN16 = 0x20,
};

// Field flags (DEF_MAP_FIELD::mFieldFlags).
enum : uint32_t {
    DEF_FIELD_REN = 0x1,
    DEF_FIELD_FLAGS = 0x2,
    DEF_FIELD_ENUM = 0x4,
    DEF_FIELD_KEY = 0x8,
    DEF_FIELD_BREAK = 0x10,
    DEF_FIELD_USER = 0x20,
    DEF_FIELD_NOLOAD = 0x40,
    DEF_FIELD_RUNTIME = 0x80,
    DEF_FIELD_HIDDEN = 0x100,
    DEF_FIELD_GF = 0x200,
    DEF_FIELD_SF = 0x400,
    DEF_FIELD_PROP = 0x800,
    DEF_FIELD_READONLY = 0x1000,
    DEF_FIELD_REL = 0x2000,
    DEF_FIELD_AUTHOR = 0x4000,
    DEF_FIELD_CFIELD = 0x8000,
    DEF_FIELD_CONTENT = 0x10000,
    DEF_FIELD_BASE = 0x20000,
    DEF_FIELD_LINK = 0x40000,
    DEF_FIELD_BASE64 = 0x80000,
};

constexpr uint32_t kDefNoAssetType = 0xFFFFFFFFu;  // mAssetType: none (0 means any)
constexpr uint32_t kDefFoldMarker = 0xDEFFDEFFu;

struct DEF_MAP;
struct DEF_MAP_FIELD;
struct Manip;

using DefBlockCallback = void (*)(void* block);
using DefItemCallback = void (*)(void* itemBlock, void* parentBlock, const DEF_MAP_FIELD* field, int index);
class DefAssetNames;
// Reads an element written with an older schema version (its raw text) into
// the block; false fails the read (DefXMLRead.h).
using DefXMLConvertFn = bool (*)(void* block, DefTypeHandle type, int version, const char* text, DefAssetNames* names);

struct DEF_VARIANT {
    const char* mName;
    const char* mAttribName;
    uint32_t mAttribCrc;  // NameCrc(mAttribName)
};

// One field of a type. Stored fields come first in declaration order, then
// the fields without storage (mOffset -1), then an end record of type 0.
struct DEF_MAP_FIELD {
    int32_t mOffset;                     // -1: no storage (RUNTIME, AUTHOR) or the end record
    const char* mFieldName;
    DefTypeHandle mhDefinitionType;
    int32_t mAuxOffset;                  // array count or TAG_VALUE tag; else 0
    DefTypeHandle mhSubDefinitionType;   // element type of an array kind
    uintptr_t mItemInfo;                 // SymbolMap* (FLAGS/ENUM), class CRC (ATTRIB_MAP), count (FIXED_ARRAY)
    uint32_t mAssetType;                 // ASSET fields: required type; kDefNoAssetType none, 0 any
    DefValue mDefaultValue;              // number, string (never null), or default block (null: field defaults)
    uint32_t mFieldFlags;
    int32_t mDefVersion;
    const char* mDoc;
    const char* mExtra;
};

// A type record, in the order of the design's 29 words.
struct DEF_MAP {
    const char* mTypeName;               // registry name, "DT_..."
    const char* mDefinitionName;         // display name; null: only a forward reference so far
    DEF_MAP_FIELD* mFields;
    uint32_t mDefinitionSize;
    int32_t mXMLVersion;
    DefXMLConvertFn mXMLConvert;         // files of a lower mXMLVersion; null: refused
    int32_t mAssetVersion;
    uint32_t mAssetType;                 // kDefNoAssetType: none
    uint32_t mFlags;
    const char* mOidType;
    const char* mExtra;
    const char* mVariantEnumField;
    const char* mVariantAttribField;
    int32_t mVariantCount;
    DEF_VARIANT* mVariants;              // ended by a zero record
    const char* mGameClass;
    uintptr_t mReserved;
    DEF_MAP* mBase;
    DEF_MAP* mFirstDerived;
    DEF_MAP* mNextDerived;
    Manip* mManips;                      // ended by a zero record
    const char* mToolText;
    DefBlockCallback mCreate;
    DefBlockCallback mDelete;
    DefItemCallback mAddItem;
    DefItemCallback mRemoveItem;
    void* mReservedCallback;             // never set
    DefBlockCallback mFold;
    DefBlockCallback mUnfold;
};

// The owner of one block; the first thing in a folded blob.
struct Definition {
    void* mData;
    uint32_t mFoldMarker;                // kDefFoldMarker while folded
    uint32_t mFlags;                     // kDefinitionShared, kDefinitionInBlob
    DefTypeHandle mType;                 // folded: the asset type id
};
constexpr uint32_t kDefinitionShared = 0x1;
constexpr uint32_t kDefinitionInBlob = 0x2;

// One item of a BLOCK_ARRAY field.
struct DefBlockArrayItem {
    DefTypeHandle mType;
    void* mBlock;
};

// Type queries.
DEF_MAP* DefGetType(DefTypeHandle type);                  // the record above 200, a compiled-in one for 100..105, else null
DEF_MAP_FIELD* DefGetFieldList(DefTypeHandle type);       // null without a record
size_t DefTypeSize(DefTypeHandle type);
size_t DefTypeAlignment(DefTypeHandle type);
DefTypeHandle DefTypeFromName(const char* name);          // registered names by name CRC, then exact built-in names
const char* DefTypeName(DefTypeHandle type);
const char* DefTypeDisplayName(DefTypeHandle type);
inline DefTypeHandle DefHandle(const DEF_MAP* type) { return reinterpret_cast<DefTypeHandle>(type); }
inline bool DefIsSimple(DefTypeHandle type) { return type < DT_VEC3; }
bool DefIsDeep(DefTypeHandle type);                       // structures and the kinds that hold pointers or nested fields
bool DefIsValueKind(DefTypeHandle type);                  // read and shown as one value
bool DefHoldsPointers(DefTypeHandle type, int depth = 0); // texts, arrays or attribute values, in the value or its fields
inline bool DefIsStructure(DefTypeHandle type) { return type >= DT_VEC3; }
void DefInstallBuiltinTypeLookup();                       // the compiled-in records are always available; kept for start-up order

// Fields.
using DefFieldIter = const DEF_MAP_FIELD*;
const DEF_MAP_FIELD* DefFieldListEnd();                   // the shared end marker
inline bool DefFieldIterAtEnd(DefFieldIter it) { return !it || it->mOffset == -1; }
inline const DEF_MAP_FIELD& DefFieldIterGet(DefFieldIter it) { return *it; }
inline DefFieldIter DefFieldIterNext(DefFieldIter it) { return it + 1; }
bool DefFieldIterNotEqual(DefFieldIter a, DefFieldIter b);
inline void* DefFieldPtr(void* block, const DEF_MAP_FIELD* field) { return static_cast<char*>(block) + field->mOffset; }
inline void* DefFieldAuxPtr(void* block, const DEF_MAP_FIELD* field) { return static_cast<char*>(block) + field->mAuxOffset; }

// Records and registry.
void DefinitionInit(Definition* record);
void RegisterDefinitionType(DefTypeHandle type);          // first registration of a name wins; follows field types
DEF_MAP* FindRegisteredDefType(uint32_t nameCrc);         // null when none
void UnregisterAllDefTypes();                             // empties the registry; records are not freed, their callbacks are cleared
uint32_t DefTypeRegistryGeneration();                     // starts at 1, one more at each emptying: what was registered under an older one is gone
template <class Fn>
void ForEachRegisteredDefType(Fn fn);                     // fn(DEF_MAP*), in registry slot order

// Value words.
inline DefValue DefFloatValue(float f) { return DefValue(std::bit_cast<uint32_t>(f)); }
inline float DefValueFloat(DefValue v) { return std::bit_cast<float>(uint32_t(v)); }
inline DefValue DefIntValue(int32_t i) { return DefValue(uint32_t(i)); }
inline DefValue DefPtrValue(const void* p) { return reinterpret_cast<DefValue>(p); }
extern const char kDefEmptyString[1];                     // the shared empty string of defaults

// Registry walk, used by the schema hash and start-up registration.
void* DefTypeRegistryFirst();
void* DefTypeRegistryNext(void* slot);
DEF_MAP* DefTypeRegistryValue(void* slot);

template <class Fn>
void ForEachRegisteredDefType(Fn fn)
{
    for (void* slot = DefTypeRegistryFirst(); slot; slot = DefTypeRegistryNext(slot))
        fn(DefTypeRegistryValue(slot));
}

} // namespace Def
