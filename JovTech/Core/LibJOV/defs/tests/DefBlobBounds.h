#pragma once
// For tests of folded blobs: whether an unfolded block's texts, arrays,
// nested blocks and attribute values all lie inside the blob's bytes.

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace deftest {

using namespace Def;

// The bytes of a blob: whether an unfolded block's texts, arrays and blocks
// lie whole inside them. Nothing outside is ever read.
class BlobBounds {
public:
    BlobBounds(const void* data, size_t size) : mBegin(static_cast<const char*>(data)), mEnd(mBegin + size) {}

    bool Holds(const void* p, size_t size) const
    {
        const auto* c = static_cast<const char*>(p);
        return c >= mBegin && c <= mEnd && size <= size_t(mEnd - c);
    }
    bool HoldsText(const char* text) const { return !text || (Holds(text, 1) && std::memchr(text, 0, size_t(mEnd - text))); }

    bool HoldsTagValue(uint32_t tag, DefValue value) const
    {
        const DefTypeHandle kind = GetAttribTagDefType(tag);
        const auto* p = reinterpret_cast<const void*>(value);
        if (kind == DT_STRING)
            return HoldsText(static_cast<const char*>(p));
        if (DefIsStructure(kind))
            return !p || (Holds(p, DefTypeSize(kind)) && HoldsBlock(p, kind));
        return true;
    }

    bool HoldsValue(const void* value, DefTypeHandle kind) const
    {
        if (kind == DT_STRING) {
            const char* text;
            std::memcpy(&text, value, sizeof text);
            return HoldsText(text);
        }
        if (kind == DT_ATTRIB_TAG_VALUE_PAIR) {
            const auto* pair = static_cast<const AttribTagValuePair*>(value);
            return HoldsTagValue(pair->mTag, pair->mValue);
        }
        return !DefIsStructure(kind) || HoldsBlock(value, kind);
    }

    bool HoldsBlock(const void* block, DefTypeHandle type) const
    {
        void* b = const_cast<void*>(block);
        for (const DEF_MAP_FIELD* f = DefGetFieldList(type); !DefFieldIterAtEnd(f); ++f) {
            const DefTypeHandle sub = f->mhSubDefinitionType;
            switch (f->mhDefinitionType) {
            case DT_VARIABLE_ARRAY: {
                const uint32_t n = DefArrayCount(b, f);
                const auto* data = static_cast<const char*>(DefArrayData(b, f));
                if (n != 0 && !Holds(data, size_t(n) * DefTypeSize(sub)))
                    return false;
                for (uint32_t i = 0; i < n; ++i)
                    if (!HoldsValue(data + i * DefTypeSize(sub), sub))
                        return false;
                break;
            }
            case DT_FIXED_ARRAY:
                for (uintptr_t i = 0; i < f->mItemInfo; ++i)
                    if (!HoldsValue(static_cast<const char*>(DefFieldPtr(b, f)) + i * DefTypeSize(sub), sub))
                        return false;
                break;
            case DT_BLOCK_ARRAY: {
                const uint32_t n = DefArrayCount(b, f);
                const DefBlockArrayItem* items = DefBlockArrayItems(b, f);
                if (n != 0 && !Holds(items, n * sizeof(DefBlockArrayItem)))
                    return false;
                for (uint32_t i = 0; i < n; ++i)
                    if (items[i].mBlock && items[i].mType &&
                        !(Holds(items[i].mBlock, DefTypeSize(items[i].mType)) && HoldsBlock(items[i].mBlock, items[i].mType)))
                        return false;
                break;
            }
            case DT_TAG_VALUE: {
                uint32_t tag;
                DefValue value;
                std::memcpy(&tag, DefFieldAuxPtr(b, f), sizeof tag);
                std::memcpy(&value, DefFieldPtr(b, f), sizeof value);
                if (!HoldsTagValue(tag, value))
                    return false;
                break;
            }
            case DT_ATTRIB_MAP: {
                const auto* map = static_cast<const AttribMap*>(DefFieldPtr(b, f));
                if (map->mCount < 0 || (map->mCount > 0 && !Holds(map->mTagValues, size_t(map->mCount) * sizeof(AttribTagValuePair))))
                    return false;
                for (int32_t i = 0; i < map->mCount; ++i)
                    if (!HoldsTagValue(map->mTagValues[i].mTag, map->mTagValues[i].mValue))
                        return false;
                break;
            }
            default:
                if (!HoldsValue(DefFieldPtr(b, f), f->mhDefinitionType))
                    return false;
                break;
            }
        }
        return true;
    }

private:
    const char* mBegin;
    const char* mEnd;
};

} // namespace deftest
