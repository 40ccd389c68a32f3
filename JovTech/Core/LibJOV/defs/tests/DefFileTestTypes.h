/*
 * Builds a small set of definition types at run time and compares two blocks of such a type value
 * by value. FileTypes owns the field tables, maps, tags and asset, and links and registers them in
 * its constructor, so one has to be alive before a test reads, folds or resolves anything by these
 * types. BlocksEqual walks a block by its field list and hands single values to ValuesEqual, which
 * calls back into BlocksEqual for nested structures. The first difference ends the walk and leaves
 * its path in the caller's string.
 */
#pragma once
// A definition type with a field of every kind the file reader, the folding
// walk and the path resolver treat differently, its registration (types,
// attribute tags, an asset type) and a deep comparison of two blocks.

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"
#include "JovTech/Core/LibJOV/defs/tests/DefTestTypes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace filetest {

using namespace Def;
using deftest::EndField;
using deftest::Field;
using deftest::MakeType;

struct Part {
    char* mName;
    int32_t mValue;
};

// Starts with the same two members as Part, in the same order, so code that knows only Part's
// fields can also read a BigPart block.
struct BigPart {
    char* mName;
    int32_t mValue;
    float mExtra;
};

struct Inner {
    float mA;
    int32_t mB;
};

// Arrays keep their count in a member of their own beside the pointer. The field table ties the
// two together by offset, so members may be moved freely as long as the table keeps using
// offsetof. mTagFlags has no entry in that table, so a walk over the fields does not see it.
struct Sample {
    int32_t mMode;
    int32_t mBits;
    float mSpeed;
    uint8_t mOn;
    int16_t mShort;
    uint8_t mByte;
    uint32_t mCrc;
    uint32_t mAsset;
    char* mLabel;
    float mDir[3];
    float mColor[4];
    uint32_t mCountsCount;
    int32_t* mCounts;
    uint32_t mPartsCount;
    Part* mParts;
    float mFixed[3];
    uint32_t mItemCount;
    DefBlockArrayItem* mItems;
    uint32_t mTag;
    uint32_t mTagFlags;
    DefValue mTagValue;
    AttribMap mAttribs;
    Inner mInner;
    uint32_t mPairCount;
    AttribTagValuePair* mPairs;
    char* mNote;
};

// The closing row is marked by its null names. Its value 0 cannot mark the end, because "Slow" has
// the value 0 too.
inline const SymbolMap kModes[] = {{0, "Slow", "kSlow"}, {1, "Fast", "kFast"}, {0, nullptr, nullptr}};
// Each value is a single bit so that colours can be combined: Red with Blue is 1 | 4 = 5.
inline const SymbolMap kColours[] = {{1, "Red", "kRed"}, {2, "Green", "kGreen"}, {4, "Blue", "kBlue"}, {0, nullptr, nullptr}};

// Takes the field by value and returns the changed copy. The flags are replaced, not added to. An
// info of 0 means "keep what Field() put there", so a zero cannot be stored this way.
inline DEF_MAP_FIELD WithFlags(DEF_MAP_FIELD f, uint32_t flags, uintptr_t info = 0)
{
    f.mFieldFlags = flags;
    if (info)
        f.mItemInfo = info;
    return f;
}

// Everything registered for one test; unregistered again by Clear().
struct FileTypes {
    // The key flag on "name" is what lets a path pick a part by its text rather than by its
    // position.
    DEF_MAP_FIELD partFields[3] = {WithFlags(Field("name", DT_STRING, offsetof(Part, mName), DefPtrValue("")), DEF_FIELD_KEY),
                                   Field("value", DT_INT, offsetof(Part, mValue), DefIntValue(-1)), EndField()};
    DEF_MAP part = MakeType("DT_FT_PART", "Part", sizeof(Part), partFields);
    // Repeats the two fields of Part instead of relying on the base link, so a walk over this list
    // alone covers the whole BigPart.
    DEF_MAP_FIELD bigFields[4] = {WithFlags(Field("name", DT_STRING, offsetof(BigPart, mName), DefPtrValue("")), DEF_FIELD_KEY),
                                  Field("value", DT_INT, offsetof(BigPart, mValue), DefIntValue(-1)),
                                  Field("extra", DT_FLOAT, offsetof(BigPart, mExtra), DefFloatValue(0.5f)), EndField()};
    DEF_MAP big = MakeType("DT_FT_BIGPART", "BigPart", sizeof(BigPart), bigFields);
    DEF_MAP_FIELD innerFields[3] = {Field("a", DT_FLOAT, offsetof(Inner, mA)), Field("b", DT_INT, offsetof(Inner, mB), DefIntValue(3)),
                                    EndField()};
    DEF_MAP inner = MakeType("DT_FT_INNER", "Inner", sizeof(Inner), innerFields);
    // Tests pick entries by number: 11 is "counts" and 14 is "items". A field inserted before them
    // shifts those numbers without a compile error. The array has more room than the list uses;
    // walks stop at EndField().
    DEF_MAP_FIELD sampleFields[27] = {
        WithFlags(Field("mode", DT_INT, offsetof(Sample, mMode)), DEF_FIELD_ENUM, reinterpret_cast<uintptr_t>(kModes)),
        WithFlags(Field("bits", DT_INT, offsetof(Sample, mBits)), DEF_FIELD_FLAGS, reinterpret_cast<uintptr_t>(kColours)),
        Field("speed", DT_FLOAT, offsetof(Sample, mSpeed), DefFloatValue(1.0f)),
        Field("on", DT_BOOL, offsetof(Sample, mOn)),
        Field("short", DT_SHORT, offsetof(Sample, mShort)),
        Field("byte", DT_BYTE, offsetof(Sample, mByte)),
        Field("crc", DT_CRC, offsetof(Sample, mCrc)),
        Field("asset", DT_ASSET, offsetof(Sample, mAsset)),
        Field("label", DT_STRING, offsetof(Sample, mLabel), DefPtrValue("none")),
        Field("dir", DT_VEC3, offsetof(Sample, mDir)),
        Field("color", DT_RGBA, offsetof(Sample, mColor)),
        WithFlags(Field("counts", DT_VARIABLE_ARRAY, offsetof(Sample, mCounts), 0, offsetof(Sample, mCountsCount), DT_INT),
                  DEF_FIELD_BASE64),
        Field("parts", DT_VARIABLE_ARRAY, offsetof(Sample, mParts), 0, offsetof(Sample, mPartsCount), DefHandle(&part)),
        WithFlags(Field("fixed", DT_FIXED_ARRAY, offsetof(Sample, mFixed), 0, 0, DT_FLOAT), 0, 3),
        Field("items", DT_BLOCK_ARRAY, offsetof(Sample, mItems), 0, offsetof(Sample, mItemCount), DefHandle(&part)),
        Field("tag", DT_TAG_VALUE, offsetof(Sample, mTagValue), 0, offsetof(Sample, mTag)),
        Field("attribs", DT_ATTRIB_MAP, offsetof(Sample, mAttribs)),
        Field("inner", DefHandle(&inner), offsetof(Sample, mInner)),
        Field("pairs", DT_VARIABLE_ARRAY, offsetof(Sample, mPairs), 0, offsetof(Sample, mPairCount), DT_ATTRIB_TAG_VALUE_PAIR),
        Field("note", DT_STRING, offsetof(Sample, mNote), DefPtrValue("shared default")),
        EndField()};
    DEF_MAP sample = MakeType("DT_FT_SAMPLE", "Sample", sizeof(Sample), sampleFields);

    // The row with id 0 and a null name closes the list. The default of 100 for FTHealth is what a
    // lookup of the absent tag is expected to read.
    AttribTagSpec specs[6] = {
        {NameCrc("FTGroupKey"), "FTGroupKey", DT_BOOL, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("FTHealth"), "FTHealth", DT_INT, DefIntValue(100), kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("FTName"), "FTName", DT_STRING, DefPtrValue(""), kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("FTPos"), "FTPos", DT_VEC3, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("FTOn"), "FTOn", DT_BOOL, 0, kDefNoAssetType, 0, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    AttribTagGroup group{NameCrc("FTGroup"), "FTGroup", "Test group", NameCrc("FTGroupKey"), {0, 0, 0, 0}, specs, 0, nullptr, nullptr, nullptr};

    DEF_ASSET asset{NameCrc("ASSET_TYPE_FTSAMPLE"), "ASSET_TYPE_FTSAMPLE", "FtSample", 0, ".ftsample.xml", nullptr, 0, nullptr, nullptr,
                    -1, 0, 0, 0};

    // The addresses of members are given out here, so the object has to stay where it was built; a
    // copy would still refer to the first object's tables.
    FileTypes()
    {
        sample.mXMLVersion = 2;
        // The derived and base links are set in both directions before either type is registered.
        part.mFirstDerived = &big;
        big.mBase = &part;
        // The asset can only be tied to its type here, by the address of the sample member, and
        // this has to come before RegisterDefAsset.
        asset.mDefType = DefHandle(&sample);
        RegisterDefinitionType(DefHandle(&part));
        RegisterDefinitionType(DefHandle(&big));
        RegisterDefinitionType(DefHandle(&inner));
        RegisterDefinitionType(DefHandle(&sample));
        RegisterAttribTagGroup(&group);
        RegisterDefAsset(&asset);
    }
    // The body runs before the members are destroyed, so the addresses handed to the registries
    // still point at live objects while these are emptied.
    ~FileTypes()
    {
        ClearDefSchemas();
        ResetDefAssetRegistry();
    }

    DefTypeHandle SampleType() const { return DefHandle(&sample); }
    uint32_t AssetType() const { return asset.mAssetType; }
};

// Deep equality of two blocks of one type, with a path to the first
// difference.
inline bool BlocksEqual(const void* a, const void* b, DefTypeHandle type, std::string* where, const std::string& path = "");

// Both pointers are addresses of the value, not the value itself: for a text they point at the
// char* slot, for a structure at its first byte.
inline bool ValuesEqual(const void* a, const void* b, DefTypeHandle kind, std::string* where, const std::string& path)
{
    if (kind == DT_STRING) {
        const char* x;
        const char* y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        // A null text and an empty one count as different, and the null test also keeps strcmp
        // from being called on a null pointer.
        if ((x == nullptr) != (y == nullptr) || (x && std::strcmp(x, y) != 0)) {
            *where = path + ": \"" + (x ? x : "(null)") + "\" vs \"" + (y ? y : "(null)") + "\"";
            return false;
        }
        return true;
    }
    if (DefIsStructure(kind))
        return BlocksEqual(a, b, kind, where, path);
    // Compares bits, not numbers: 0.0f and -0.0f differ here, while two NaNs with the same bits
    // are equal.
    if (std::memcmp(a, b, DefTypeSize(kind)) != 0) {
        *where = path + ": values differ";
        return false;
    }
    return true;
}

// Writes to where only when something differs, so the caller must pass a real string. Paths grow
// on the way down: a wrong value in the second part is reported as "/parts/1/value".
inline bool BlocksEqual(const void* a, const void* b, DefTypeHandle type, std::string* where, const std::string& path)
{
    if (!a || !b) {
        // Two null blocks are equal; one null block is a difference and ends the walk before any
        // field is read.
        if (a != b)
            *where = path + ": one block is null";
        return a == b;
    }
    // The field accessors are called with plain pointers, so const is cast away here; this
    // function writes to neither block.
    void* x = const_cast<void*>(a);
    void* y = const_cast<void*>(b);
    for (const DEF_MAP_FIELD* f = DefGetFieldList(type); !DefFieldIterAtEnd(f); ++f) {
        const std::string at = path + "/" + f->mFieldName;
        const DefTypeHandle sub = f->mhSubDefinitionType;
        switch (f->mhDefinitionType) {
        case DT_VARIABLE_ARRAY: {
            // The counts are compared first because the loop below uses one index for both arrays
            // and would run past the shorter one.
            if (DefArrayCount(x, f) != DefArrayCount(y, f)) {
                *where = at + ": counts differ";
                return false;
            }
            for (uint32_t i = 0; i < DefArrayCount(x, f); ++i)
                if (!ValuesEqual(static_cast<char*>(DefArrayData(x, f)) + i * DefTypeSize(sub),
                                 static_cast<char*>(DefArrayData(y, f)) + i * DefTypeSize(sub), sub, where, at + "/" + std::to_string(i)))
                    return false;
            break;
        }
        case DT_FIXED_ARRAY:
            // A fixed array has no count member. Its length comes from the field's mItemInfo, 3
            // for "fixed", and its elements lie inside the block itself.
            for (uintptr_t i = 0; i < f->mItemInfo; ++i)
                if (!ValuesEqual(static_cast<char*>(DefFieldPtr(x, f)) + i * DefTypeSize(sub),
                                 static_cast<char*>(DefFieldPtr(y, f)) + i * DefTypeSize(sub), sub, where, at + "/" + std::to_string(i)))
                    return false;
            break;
        case DT_BLOCK_ARRAY: {
            if (DefArrayCount(x, f) != DefArrayCount(y, f)) {
                *where = at + ": counts differ";
                return false;
            }
            for (uint32_t i = 0; i < DefArrayCount(x, f); ++i) {
                const DefBlockArrayItem& p = DefBlockArrayItems(x, f)[i];
                const DefBlockArrayItem& q = DefBlockArrayItems(y, f)[i];
                // The types have to match before the blocks are walked, since both blocks are read
                // by the type of the first item.
                if (p.mType != q.mType) {
                    *where = at + "/" + std::to_string(i) + ": item types differ";
                    return false;
                }
                if (!BlocksEqual(p.mBlock, q.mBlock, p.mType, where, at + "/" + std::to_string(i)))
                    return false;
            }
            break;
        }
        case DT_TAG_VALUE: {
            uint32_t tx, ty;
            // The tag id lies at the field's second offset and the value at its main one. The tag
            // decides how the value is read, so it is compared first.
            std::memcpy(&tx, DefFieldAuxPtr(x, f), 4);
            std::memcpy(&ty, DefFieldAuxPtr(y, f), 4);
            if (tx != ty) {
                *where = at + ": tags differ";
                return false;
            }
            const DefTypeHandle kind = GetAttribTagDefType(tx);
            DefValue vx, vy;
            std::memcpy(&vx, DefFieldPtr(x, f), sizeof vx);
            std::memcpy(&vy, DefFieldPtr(y, f), sizeof vy);
            if (kind == DT_STRING || DefIsStructure(kind)) {
                // For a text the DefValue holds the char*, so the address of the local copy is
                // passed as the slot. For a structure the DefValue is already the address of the
                // block and is passed on as it is.
                if (!ValuesEqual(kind == DT_STRING ? static_cast<const void*>(&vx) : reinterpret_cast<const void*>(vx),
                                 kind == DT_STRING ? static_cast<const void*>(&vy) : reinterpret_cast<const void*>(vy), kind, where, at))
                    return false;
            } else if (vx != vy) {
                *where = at + ": tag values differ";
                return false;
            }
            break;
        }
        default:
            // An embedded structure also comes this way: its field type is the handle of its map,
            // so ValuesEqual goes back into BlocksEqual with a path such as "/inner/b".
            if (!ValuesEqual(DefFieldPtr(x, f), DefFieldPtr(y, f), f->mhDefinitionType, where, at))
                return false;
            break;
        }
    }
    return true;
}

} // namespace filetest
