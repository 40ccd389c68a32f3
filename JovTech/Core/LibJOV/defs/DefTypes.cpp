/*
 * Keeps the table of definition types and answers questions about any type handle: its record,
 * size, alignment, names and whether it holds pointers. A handle above kDefLastBuiltinKind is
 * itself the address of a DEF_MAP, while smaller ones are answered from switches and from six
 * compiled-in records. Registration enters a type under its name CRC, then follows its field
 * types, so registering a root type brings in what it refers to. Name lookup asks that registry
 * first and falls back to the built-in names. Emptying the registry raises a generation counter,
 * by which holders of earlier results can tell they are stale.
 */
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include "JovTech/Core/LibJOV/Hashtable.h"
#include "JovTech/Core/LibJOV/JovProfile.h"
#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Def {

const char kDefEmptyString[1] = "";

namespace {

// A function-local static is built on the first call, so code that registers types during static
// initialisation in another source file still finds a constructed table.
Hashtable<DEF_MAP*, 256>& TypeRegistry()
{
    static Hashtable<DEF_MAP*, 256> registry;
    return registry;
}

uint32_t gTypeRegistryGeneration = 1;

constexpr uint32_t kNone = kDefNoAssetType;

DEF_MAP_FIELD FloatField(const char* name, int32_t offset)
{
    return DEF_MAP_FIELD{offset, name, DT_FLOAT, 0, 0, 0, kNone, 0, 0, 0, nullptr, nullptr};
}
// The offset of -1 is what stops field walks, so each field array has to finish with this record.
// Without it a walk would run past the end of the array.
DEF_MAP_FIELD EndField() { return DEF_MAP_FIELD{-1, nullptr, 0, 0, 0, 0, kNone, 0, 0, 0, nullptr, nullptr}; }

DEF_MAP_FIELD gVec3Fields[] = {FloatField("x", 0), FloatField("y", 4), FloatField("z", 8), EndField()};
DEF_MAP_FIELD gRgbaFields[] = {FloatField("r", 0), FloatField("g", 8), FloatField("b", 4), FloatField("a", 12), EndField()};
DEF_MAP_FIELD gPositionFields[] = {FloatField("x", 0), FloatField("y", 4), FloatField("z", 8), EndField()};
DEF_MAP_FIELD gRgbFields[] = {FloatField("r", 0), FloatField("g", 4), FloatField("b", 8), EndField()};
// AttribTagValuePair: {tag, flags, value}; AttribMap: {count, entries}.
DEF_MAP_FIELD gPairFields[] = {
    {int32_t(sizeof(DefValue)), "tag", DT_TAG_VALUE, 0, 0, 0, kNone, 0, 0, 0, nullptr, nullptr}, EndField()};
DEF_MAP_FIELD gAttribMapFields[] = {
    {int32_t(sizeof(void*)), "mTagValues", DT_VARIABLE_ARRAY, 0, DT_ATTRIB_TAG_VALUE_PAIR, 0, kNone, 0, 0, 0, nullptr, nullptr},
    EndField()};

// The record starts zeroed, so callbacks, flags and base are empty. The asset type must be set by
// hand, because a zero there would mean any asset type instead of none.
DEF_MAP BuiltinRecord(const char* typeName, const char* name, uint32_t size, DEF_MAP_FIELD* fields)
{
    DEF_MAP m{};
    m.mTypeName = typeName;
    m.mDefinitionName = name;
    m.mFields = fields;
    m.mDefinitionSize = size;
    m.mAssetType = kNone;
    return m;
}

// DefGetType indexes this array with type - DT_VEC3, so the order must follow the handle values
// 100 to 105. For example, DT_RGB is 103 and picks entry 3.
DEF_MAP gBuiltinRecords[6] = {
    BuiltinRecord("DT_VEC3_FIELD_MAP", "Vec3", 12, gVec3Fields),
    BuiltinRecord("DT_RGBA_FIELD_MAP", "MorvekColorRGBA", 16, gRgbaFields),
    BuiltinRecord("DT_POSITION_FIELD_MAP", "Position", 12, gPositionFields),
    BuiltinRecord("DT_RGB_FIELD_MAP", "MorvekColorRGB", 12, gRgbFields),
    BuiltinRecord("DT_ATTRIB_TAG_VALUE_PAIR_MAP", "AttribTagValuePair", 2 * sizeof(DefValue), gPairFields),
    BuiltinRecord("DT_ATTRIB_MAP_MAP", "AttribMap", 2 * sizeof(void*), gAttribMapFields),
};

const DEF_MAP_FIELD kEndMarker = EndField();

struct KindName {
    const char* name;
    DefTypeHandle kind;
};
// The order in which DefTypeFromName tries the built-in names.
constexpr KindName kKindNames[] = {
    {"DT_INT", DT_INT}, {"DT_FLOAT", DT_FLOAT}, {"DT_VARIABLE_ARRAY", DT_VARIABLE_ARRAY}, {"DT_FIXED_ARRAY", DT_FIXED_ARRAY},
    {"DT_BLOCK_ARRAY", DT_BLOCK_ARRAY}, {"DT_ASSET", DT_ASSET}, {"DT_CRC", DT_CRC}, {"DT_STRING", DT_STRING},
    {"DT_TAG_VALUE", DT_TAG_VALUE}, {"DT_BOOL", DT_BOOL}, {"DT_VEC3", DT_VEC3}, {"DT_RGBA", DT_RGBA},
    {"DT_POSITION", DT_POSITION}, {"DT_RGB", DT_RGB}, {"DT_SHORT", DT_SHORT}, {"DT_BYTE", DT_BYTE},
    {"DT_ATTRIB_MAP", DT_ATTRIB_MAP},
};

// Types whose fields are being walked by RegisterDefinitionType: a type that
// reaches itself again through its fields is not walked twice.
std::vector<DEF_MAP*>& RegistrationWalk()
{
    static std::vector<DEF_MAP*> walk;
    return walk;
}

} // namespace

// Handles are told apart by range alone: a value above 200 is cast straight to a record pointer
// without a lookup, so it must be the address of a live DEF_MAP. Simple kinds and the unused
// values 106 to 200 give null.
DEF_MAP* DefGetType(DefTypeHandle type)
{
    if (type > kDefLastBuiltinKind)
        return reinterpret_cast<DEF_MAP*>(type);
    if (type >= DT_VEC3 && type <= DT_ATTRIB_MAP)
        return &gBuiltinRecords[type - DT_VEC3];
    return nullptr;
}

DEF_MAP_FIELD* DefGetFieldList(DefTypeHandle type)
{
    DEF_MAP* m = DefGetType(type);
    return m ? m->mFields : nullptr;
}

// Built-in kinds are answered by the switch and do not consult their records. DT_FIXED_ARRAY gives
// 0 because its storage depends on the element type and on the count held in the field. Unassigned
// values up to 200 also give 0, which keeps the record access at the end to real pointers.
size_t DefTypeSize(DefTypeHandle type)
{
    switch (type) {
    case DT_INT: return 4;
    case DT_FLOAT: return 4;
    case DT_VARIABLE_ARRAY: return 2 * sizeof(void*);   // count word and pointer
    case DT_FIXED_ARRAY: return 0;
    case DT_ASSET: return 4;
    case DT_STRING: return sizeof(char*);
    case DT_TAG_VALUE: return 8 + sizeof(DefValue);    // tag, flags, value
    case DT_BOOL: return 1;
    case DT_BLOCK_ARRAY: return 2 * sizeof(void*);
    case DT_SHORT: return 2;
    case DT_BYTE: return 1;
    case DT_CRC: return 4;
    case DT_VEC3: return 16;
    case DT_RGBA: return 16;
    case DT_POSITION: return 12;
    case DT_RGB: return 16;
    case DT_ATTRIB_TAG_VALUE_PAIR: return 8 + sizeof(DefValue);
    case DT_ATTRIB_MAP: return 2 * sizeof(void*);
    default: break;
    }
    if (type <= kDefLastBuiltinKind)
        return 0;
    return DefGetType(type)->mDefinitionSize;
}

size_t DefTypeAlignment(DefTypeHandle type)
{
    switch (type) {
    case DT_VARIABLE_ARRAY:
    case DT_STRING:
    case DT_TAG_VALUE:
    case DT_BLOCK_ARRAY: return alignof(void*);
    default: break;
    }
    if (type < DT_VEC3)
        return 4;
    if (type <= kDefLastBuiltinKind)
        return 16;
    // Only handles above 200 get here, so the record is never null. The flag lowers the alignment
    // from 16 to that of a pointer.
    return (DefGetType(type)->mFlags & DEF_TYPE_DONT_NEED_ALIGN16) ? alignof(void*) : 16;
}

DefTypeHandle DefTypeFromName(const char* name)
{
    if (!name || !*name)
        return 0;
    // The registry is asked before the built-in table, so a registered type that carries a
    // built-in name hides the built-in kind.
    if (DEF_MAP* m = FindRegisteredDefType(NameCrc(name)))
        return DefHandle(m);
    for (const KindName& k : kKindNames)
        if (std::strcmp(name, k.name) == 0)
            return k.kind;
    return 0;
}

// Never returns null: handle 0 gives an empty text, and a handle with neither a table entry nor a
// named record gives "DT_INVALID". DT_ATTRIB_TAG_VALUE_PAIR has no entry in the table and takes
// its name from its record.
const char* DefTypeName(DefTypeHandle type)
{
    if (type == 0)
        return "";
    if (type != DT_ATTRIB_TAG_VALUE_PAIR)
        for (const KindName& k : kKindNames)
            if (k.kind == type)
                return k.name;
    const DEF_MAP* m = DefGetType(type);
    return m && m->mTypeName ? m->mTypeName : "DT_INVALID";
}

const char* DefTypeDisplayName(DefTypeHandle type)
{
    switch (type) {
    case DT_INVALID: return "Invalid";
    case DT_INT: return "Int";
    case DT_FLOAT: return "Float";
    case DT_VARIABLE_ARRAY: return "Array";
    case DT_FIXED_ARRAY: return "FixedArray";
    case DT_ASSET: return "Asset";
    case DT_STRING: return "String";
    case DT_TAG_VALUE: return "TagValue";
    case DT_BOOL: return "Bool";
    case DT_BLOCK_ARRAY: return "VariantArray";
    case DT_CRC: return "CRC";
    case DT_VEC3: return "Vec3";
    case DT_RGBA: return "RGBA";
    case DT_POSITION: return "Position";
    case DT_RGB: return "RGB";
    case DT_ATTRIB_MAP: return "AttribMap";
    default: break;
    }
    const DEF_MAP* m = DefGetType(type);
    return m && m->mDefinitionName ? m->mDefinitionName : "Invalid";
}

bool DefIsDeep(DefTypeHandle type)
{
    return type >= DT_VEC3 || type == DT_VARIABLE_ARRAY || type == DT_FIXED_ARRAY || type == DT_STRING || type == DT_TAG_VALUE ||
           type == DT_BLOCK_ARRAY;
}

bool DefHoldsPointers(DefTypeHandle type, int depth)
{
    // The depth limit ends the recursion for structures nested more than 32 levels deep. It
    // answers true, the cautious result, since a caller told false could treat the block as plain
    // bytes.
    if (type == DT_STRING || type == DT_VARIABLE_ARRAY || type == DT_BLOCK_ARRAY || type == DT_TAG_VALUE || depth > 32)
        return true;
    if (!DefIsStructure(type))
        return false;
    if (type == DT_ATTRIB_TAG_VALUE_PAIR || type == DT_ATTRIB_MAP)
        return true;
    for (const DEF_MAP_FIELD* f = DefGetFieldList(type); !DefFieldIterAtEnd(f); ++f) {
        // A fixed array stores its elements inside the block, so the element type decides. A fixed
        // array of DT_INT holds no pointers, but one of DT_STRING does.
        const DefTypeHandle k = f->mhDefinitionType == DT_FIXED_ARRAY ? f->mhSubDefinitionType : f->mhDefinitionType;
        if (DefHoldsPointers(k, depth + 1))
            return true;
    }
    return false;
}

bool DefIsValueKind(DefTypeHandle type)
{
    switch (type) {
    case DT_INT:
    case DT_FLOAT:
    case DT_ASSET:
    case DT_STRING:
    case DT_BOOL:
    case DT_SHORT:
    case DT_BYTE:
    case DT_CRC:
    case DT_VEC3:
    case DT_RGBA:
    case DT_POSITION:
    case DT_RGB: return true;
    default: return false;
    }
}

void DefInstallBuiltinTypeLookup() {}

// The marker is shared by all lists and is not the end record of any one of them, so compare
// against it with DefFieldIterNotEqual and not with a plain pointer test.
const DEF_MAP_FIELD* DefFieldListEnd() { return &kEndMarker; }

// Any two finished iterators count as equal, whether null, a list's own end record or the shared
// marker. A plain comparison would call those different and let a loop run on past the end.
bool DefFieldIterNotEqual(DefFieldIter a, DefFieldIter b)
{
    if (DefFieldIterAtEnd(a) && DefFieldIterAtEnd(b))
        return false;
    return a != b;
}

void DefinitionInit(Definition* record) { *record = Definition{}; }

DEF_MAP* FindRegisteredDefType(uint32_t nameCrc)
{
    DEF_MAP* m = nullptr;
    // CRC 0 stands for no name. RegisterDefinitionType refuses to insert under it as well, so both
    // sides agree.
    if (nameCrc == 0 || !TypeRegistry().findKey(nameCrc, m))
        return nullptr;
    return m;
}

void UnregisterAllDefTypes()
{
    // Generated types are static records that outlive the registry: the
    // runtime classes bound to them go with the registration, so that a
    // type registered again starts without objects until its callbacks are
    // set again.
    ForEachRegisteredDefType([](DEF_MAP* m) {
        m->mCreate = nullptr;
        m->mDelete = nullptr;
        m->mAddItem = nullptr;
        m->mRemoveItem = nullptr;
        m->mFold = nullptr;
        m->mUnfold = nullptr;
    });
    TypeRegistry().clear();
    ++gTypeRegistryGeneration;
}

uint32_t DefTypeRegistryGeneration() { return gTypeRegistryGeneration; }

// Slots travel as void pointers so that the header's walk template needs no knowledge of the hash
// table. A null slot ends the walk.
void* DefTypeRegistryFirst() { return TypeRegistry().first(); }
void* DefTypeRegistryNext(void* slot)
{
    return TypeRegistry().next(static_cast<Hashtable<DEF_MAP*, 256>::Slot*>(slot));
}
DEF_MAP* DefTypeRegistryValue(void* slot) { return static_cast<Hashtable<DEF_MAP*, 256>::Slot*>(slot)->value; }

// Enters the record under its name CRC, then calls itself for the type and element type of its
// fields. Built-in kinds are skipped except DT_ATTRIB_TAG_VALUE_PAIR. A type already in the
// registry is still walked again, since only types on the current walk are cut off.
void RegisterDefinitionType(DefTypeHandle type)
{
    static JovProfileZone zone{"RegisterDefinitionType"};
    JovProfileScope scope(0, &zone);
    if (type != DT_ATTRIB_TAG_VALUE_PAIR && type <= kDefLastBuiltinKind)
        return;
    DEF_MAP* m = DefGetType(type);
    std::vector<DEF_MAP*>& walk = RegistrationWalk();
    // Stops longer cycles: if A has a field of type B and B has one of type A, the second visit to
    // A returns here. The comparisons with type below only spare the call for direct
    // self-reference.
    if (std::find(walk.begin(), walk.end(), m) != walk.end())
        return;
    const uint32_t crc = NameCrc(m->mTypeName);
    // The insert comes before the field walk, so a type is already found by name while its fields
    // are being registered. A second record with the same name CRC leaves the first in place.
    if (crc != 0 && !FindRegisteredDefType(crc))
        TypeRegistry().insertKey(crc, m);
    if (m->mFields) {
        walk.push_back(m);
        for (const DEF_MAP_FIELD* f = m->mFields; f->mOffset != -1; ++f) {
            if (f->mFieldFlags & DEF_FIELD_BREAK)
                continue;
            if (f->mhDefinitionType != type)
                RegisterDefinitionType(f->mhDefinitionType);
            // The element type of a LINK field is not followed, so a linked type has to be
            // registered by other means.
            if (f->mhSubDefinitionType != type && !(f->mFieldFlags & DEF_FIELD_LINK))
                RegisterDefinitionType(f->mhSubDefinitionType);
        }
        walk.pop_back();
    }
    // Appends the record to the end of its base's derived list unless it is already there. The
    // check matters because these links survive UnregisterAllDefTypes: appending a record again
    // would tie the list into a loop. The base itself is not registered here.
    if (DEF_MAP* base = m->mBase) {
        DEF_MAP** link = &base->mFirstDerived;
        while (*link && *link != m)
            link = &(*link)->mNextDerived;
        if (!*link)
            *link = m;
    }
}

} // namespace Def
