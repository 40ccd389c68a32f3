/*
 * Turns a definition into a position-independent byte image and back, in the image's own memory.
 * DefFoldDefinition deep-copies the source into the fold arena, where DefinitionFold rewrites its
 * pointers as offsets; DefinitionUnfold walks a blob twice, first only validating, then writing
 * pointers. The three passes share one recursion in BlobWalk, so a new field kind has to work in
 * each mode. FoldRange publishes the current bounds per thread for DefFoldPointer and
 * DefUnfoldPointer.
 */
#include "JovTech/Core/LibJOV/defs/DefFold.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/DefAssetRegistry.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefBytes.h"
#include "JovTech/Core/LibJOV/defs/DefFoldArena.h"

#include <cstring>
#include <map>

namespace Def {

namespace {

// The fold state of this thread: several threads may unfold at once.
thread_local int sFoldActionTLS = kFoldActionFold;
thread_local char* spFoldAddressRangeStartTLS = nullptr;
thread_local char* spFoldAddressRangeEndTLS = nullptr;

// Holds the blob bounds for the length of one fold or unfold. The destructor clears them on every
// way out, including the exception thrown by a full arena, so later pointer calls are not measured
// against a stale blob.
struct FoldRange {
    FoldRange(int action, char* start, char* end)
    {
        sFoldActionTLS = action;
        spFoldAddressRangeStartTLS = start;
        spFoldAddressRangeEndTLS = end;
    }
    ~FoldRange()
    {
        spFoldAddressRangeStartTLS = nullptr;
        spFoldAddressRangeEndTLS = nullptr;
    }
};

char* At(void* p, size_t offset) { return static_cast<char*>(p) + offset; }

// Handles are addresses of this process, so an item is stored under its type name's CRC. The CRC
// is used only when looking it up gives back this very record; otherwise 0 is stored, which cannot
// be mistaken for another type.
uint32_t RegisteredTypeCrc(DefTypeHandle type)
{
    if (type <= kDefLastBuiltinKind)
        return 0;
    const uint32_t crc = NameCrc(DefGetType(type)->mTypeName);
    return FindRegisteredDefType(crc) == DefGetType(type) ? crc : 0;
}

// One walk over a block and everything it reaches, in one of three modes:
// fold (pointers become offsets), check (offsets are validated, nothing is
// written) and unfold (offsets become pointers; only after a clean check).
class BlobWalk {
public:
    enum Mode { kFold, kCheck, kUnfold };

    BlobWalk(Mode mode, char* start, char* end) : mMode(mode), mStart(start), mEnd(end) {}

    bool Claim(const char* p, size_t size);
    bool Block(char* block, DefTypeHandle type, int depth);
    bool Root(void* slot, DefTypeHandle type);
    bool StringsOutsideClaims() const;

private:
    bool Follow(void* slot, size_t size, size_t align, bool claim, char** target);
    bool Encode(void* slot, const char* target);
    bool String(void* slot);
    bool Elements(char* elements, uint32_t count, DefTypeHandle sub, int depth);
    bool Field(char* block, const DEF_MAP_FIELD* f, int depth);

    Mode mMode;
    char* mStart;
    char* mEnd;
    std::map<const char*, const char*> mClaims;                 // start -> end of arrays and blocks
    std::vector<std::pair<const char*, const char*>> mStrings;  // checked texts, with their ends
};

// Reserves [p, p + size). Accepted ranges never overlap, so only the nearest neighbour on each
// side needs a look. With 100 to 200 taken, 150 to 160 and 90 to 110 are refused, while 200 to 208
// fits because ends are exclusive.
bool BlobWalk::Claim(const char* p, size_t size)
{
    if (size == 0)
        return true;
    const char* end = p + size;
    auto next = mClaims.lower_bound(p);
    if (next != mClaims.end() && next->first < end)
        return false;
    if (next != mClaims.begin() && std::prev(next)->second > p)
        return false;
    mClaims.emplace(p, end);
    return true;
}

// Must run after the whole walk, when no claim is still to come. Texts may share bytes with one
// another, but not with an array or block, whose slots the unfold pass overwrites.
bool BlobWalk::StringsOutsideClaims() const
{
    for (const auto& [s, e] : mStrings) {
        auto next = mClaims.lower_bound(s);
        if (next != mClaims.end() && next->first < e)
            return false;
        if (next != mClaims.begin() && std::prev(next)->second > s)
            return false;
    }
    return true;
}

bool BlobWalk::Follow(void* slot, size_t size, size_t align, bool claim, char** target)
{
    if (mMode == kFold) {
        *target = DefLoad<char*>(slot);
        return true;
    }
    const uint64_t word = DefLoad<uint64_t>(slot);
    *target = nullptr;
    if (word == 0)
        return true;
    if (word >> 32)
        return false;
    // The offset is signed, so a target may lie before its slot: 0xFFFFFFF0 means -16, and a slot
    // at 0x1040 then leads to 0x1030. The sum is done on integers and becomes a pointer only after
    // the range test.
    const intptr_t offset = int32_t(uint32_t(word));
    const uintptr_t t = reinterpret_cast<uintptr_t>(slot) + uintptr_t(offset);
    const uintptr_t start = reinterpret_cast<uintptr_t>(mStart);
    const uintptr_t end = reinterpret_cast<uintptr_t>(mEnd);
    // Comparing size with end - t, once t is known to be at most end, cannot wrap as t + size
    // could.
    if (t < start || t > end || size > end - t || (align > 1 && t % align != 0))
        return false;
    if (claim && !Claim(reinterpret_cast<const char*>(t), size))
        return false;
    *target = reinterpret_cast<char*>(t);
    // Stored before the target is walked, so nested unfold callbacks find real pointers here.
    if (mMode == kUnfold)
        DefStore<char*>(slot, *target);
    return true;
}

bool BlobWalk::Encode(void* slot, const char* target)
{
    if (mMode != kFold)
        return true;
    if (!target) {
        DefStore<uint64_t>(slot, 0);
        return true;
    }
    // A slot at 0x1040 with its target at 0x1100 stores 0xC0. The offset must survive the round
    // trip through 32 bits.
    const intptr_t offset = target - static_cast<const char*>(slot);
    if (target < mStart || target > mEnd || offset != intptr_t(int32_t(offset)))
        return false;
    DefStore<uint64_t>(slot, uint64_t(uint32_t(int32_t(offset))));
    return true;
}

bool BlobWalk::String(void* slot)
{
    if (mMode == kFold) {
        if (!DefFoldPointer(slot, true))
            return false;
        mEnd = spFoldAddressRangeEndTLS;  // texts copied in from outside grow the blob
        return true;
    }
    char* text;
    // Not claimed, since several slots may share one text. Size 1 ensures there is at least one
    // byte to search for the ending zero.
    if (!Follow(slot, 1, 1, false, &text))
        return false;
    if (!text)
        return true;
    const void* nul = std::memchr(text, 0, size_t(mEnd - text));
    if (!nul)
        return false;
    mStrings.emplace_back(text, static_cast<const char*>(nul) + 1);
    return true;
}

// Text elements are slots themselves; structure elements lie inline and count as one level deeper.
bool BlobWalk::Elements(char* elements, uint32_t count, DefTypeHandle sub, int depth)
{
    if (!DefIsDeep(sub) || !elements)
        return true;
    const size_t stride = DefTypeSize(sub);
    for (uint32_t i = 0; i < count; ++i) {
        char* e = elements + size_t(i) * stride;
        if (sub == DT_STRING ? !String(e) : (DefIsStructure(sub) && !Block(e, sub, depth + 1)))
            return false;
    }
    return true;
}

bool BlobWalk::Field(char* block, const DEF_MAP_FIELD* f, int depth)
{
    char* slot = At(block, size_t(f->mOffset));
    switch (f->mhDefinitionType) {
    case DT_STRING: return String(slot);
    case DT_VARIABLE_ARRAY: {
        const uint32_t count = DefLoad<uint32_t>(DefFieldAuxPtr(block, f));
        const DefTypeHandle sub = f->mhSubDefinitionType;
        // Widened before multiplying: 0x40000000 elements of 16 bytes would come out as 0 in 32
        // bits and pass the extent test.
        const size_t bytes = size_t(count) * DefTypeSize(sub);
        char* elements;
        if (!Follow(slot, bytes, DefTypeAlignment(sub), true, &elements))
            return false;
        if (mMode != kFold && !elements && count != 0)
            return false;  // a count with no elements would be read through null
        return Elements(elements, count, sub, depth) && Encode(slot, elements);
    }
    case DT_FIXED_ARRAY: return Elements(slot, uint32_t(f->mItemInfo), f->mhSubDefinitionType, depth);
    case DT_TAG_VALUE: {
        const uint32_t tag = DefLoad<uint32_t>(DefFieldAuxPtr(block, f));
        // The tag stored beside the slot decides whether it holds a text, a nested structure or
        // plain bits.
        const DefTypeHandle kind = tag ? GetAttribTagDefType(tag) : 0;
        if (kind == DT_STRING)
            return String(slot);
        if (!DefIsStructure(kind))
            return true;  // numbers and kinds that are not followed keep their bits
        char* value;
        return Follow(slot, DefTypeSize(kind), DefTypeAlignment(kind), true, &value) &&
               (!value || Block(value, kind, depth + 1)) && Encode(slot, value);
    }
    case DT_BLOCK_ARRAY: {
        const uint32_t count = DefLoad<uint32_t>(DefFieldAuxPtr(block, f));
        char* items;
        if (!Follow(slot, size_t(count) * sizeof(DefBlockArrayItem), alignof(DefBlockArrayItem), true, &items))
            return false;
        if (mMode != kFold && !items && count != 0)
            return false;
        for (uint32_t i = 0; items && i < count; ++i) {
            char* typeSlot = items + i * sizeof(DefBlockArrayItem) + offsetof(DefBlockArrayItem, mType);
            char* blockSlot = items + i * sizeof(DefBlockArrayItem) + offsetof(DefBlockArrayItem, mBlock);
            DefTypeHandle type;
            if (mMode == kFold) {
                type = DefLoad<DefTypeHandle>(typeSlot);
            } else {
                const uint64_t crc = DefLoad<uint64_t>(typeSlot);
                if (crc >> 32)
                    return false;
                DEF_MAP* m = crc ? FindRegisteredDefType(uint32_t(crc)) : nullptr;
                type = DefHandle(m);
                // The checking walk only resolves the type into a local; the CRC is replaced by
                // the live handle here.
                if (mMode == kUnfold)
                    DefStore<DefTypeHandle>(typeSlot, type);
            }
            char* item;
            if (!Follow(blockSlot, type ? DefTypeSize(type) : 0, type ? DefTypeAlignment(type) : 1, true, &item))
                return false;
            if (item && type && !Block(item, type, depth + 1))
                return false;
            if (mMode == kFold) {
                DefStore<uint64_t>(typeSlot, RegisteredTypeCrc(type));
                if (!Encode(blockSlot, item))
                    return false;
            }
        }
        return Encode(slot, items);
    }
    default: break;
    }
    // A structure held by value has no slot: it is walked in place, and its bytes already belong
    // to the enclosing block's claim.
    if (DefIsStructure(f->mhDefinitionType))
        return Block(slot, f->mhDefinitionType, depth + 1);
    return true;
}

// Applies a type's field list to one block. The root has depth 0, so depths up to 256 pass and 257
// fails. Folding claims nothing, so there this limit is also what stops blocks that lead back to
// themselves.
bool BlobWalk::Block(char* block, DefTypeHandle type, int depth)
{
    if (type < DT_VEC3)
        return true;
    if (depth > kDefMaxFoldDepth)
        return false;
    const DEF_MAP* m = DefGetType(type);
    // Runs before this block's fields are encoded, so the callback still sees ordinary pointers.
    if (mMode == kFold && m->mFold)
        m->mFold(block);
    for (const DEF_MAP_FIELD* f = m->mFields; !DefFieldIterAtEnd(f); ++f)
        if (!Field(block, f, depth))
            return false;
    // Runs last, once everything below the block is converted. The checking walk makes no
    // callbacks.
    if (mMode == kUnfold && m->mUnfold)
        m->mUnfold(block);
    return true;
}

bool BlobWalk::Root(void* slot, DefTypeHandle type)
{
    char* block;
    if (!Follow(slot, DefTypeSize(type), DefTypeAlignment(type), true, &block))
        return false;
    if (block && !Block(block, type, 0))
        return false;
    return Encode(slot, block);
}

} // namespace

DefTypeHandle GetAssetTypeDefinitionType(uint32_t assetType)
{
    const DEF_ASSET* record = FindDefAsset(assetType);
    return record ? record->mDefType : 0;
}

bool DefinitionIsFolded(const Definition* record) { return record && record->mFoldMarker == kDefFoldMarker; }

// With a range set, an offset that misses the blob, or a word with bits in its high half, leaves
// null in the slot. With none set, the low four bytes are applied without a range test.
void DefUnfoldPointer(void* slot)
{
    const uint64_t word = DefLoad<uint64_t>(slot);
    if (word == 0)
        return;
    const uintptr_t t = reinterpret_cast<uintptr_t>(slot) + uintptr_t(intptr_t(int32_t(uint32_t(word))));
    // Inside an unfold only targets within the blob are accepted.
    const bool inRange = !spFoldAddressRangeStartTLS || (word >> 32 == 0 && t >= reinterpret_cast<uintptr_t>(spFoldAddressRangeStartTLS) &&
                                                         t < reinterpret_cast<uintptr_t>(spFoldAddressRangeEndTLS));
    DefStore<uintptr_t>(slot, inRange ? t : 0);
}

// Encodes one slot against the thread's current range. A text outside it is first copied in if
// copyTexts is set; any other outside pointer makes the call fail.
bool DefFoldPointer(void* slot, bool copyTexts)
{
    char* p = DefLoad<char*>(slot);
    if (!p)
        return true;
    char* start = spFoldAddressRangeStartTLS;
    char*& end = spFoldAddressRangeEndTLS;
    if (copyTexts && (p < start || p > end)) {
        const size_t n = std::strlen(p) + 1;
        // An equal text placed earlier may be returned, so the end moves only when the copy
        // reaches past it. It is a reference to the thread's value, which BlobWalk::String reads
        // back.
        char* copy = static_cast<char*>(DefAlloc(n, 4, "DataAddedDuringDefinitionConversion", p));
        if (copy + n > end)
            end = copy + n;
        p = copy;
    }
    const intptr_t offset = p - static_cast<char*>(slot);
    if (p < start || p > end || offset != intptr_t(int32_t(offset)))
        return false;
    DefStore<uint64_t>(slot, uint64_t(uint32_t(int32_t(offset))));
    return true;
}

// The record must be the first thing in the image. When this fails, some slots may already hold
// offsets, so the bytes are no longer usable as a definition. The marker is written only after a
// complete walk.
bool DefinitionFold(Definition* record, size_t length, uint32_t assetType)
{
    char* start = reinterpret_cast<char*>(record);
    FoldRange range(kFoldActionFold, start, start + length);
    const DefTypeHandle type = GetAssetTypeDefinitionType(assetType);
    BlobWalk walk(BlobWalk::kFold, start, start + length);
    if (!walk.Root(&record->mData, type))
        return false;
    record->mFoldMarker = kDefFoldMarker;
    record->mType = assetType;
    record->mFlags |= kDefinitionInBlob;
    return true;
}

bool DefinitionUnfold(Definition* record, size_t length, uint32_t assetType)
{
    char* start = reinterpret_cast<char*>(record);
    FoldRange range(kFoldActionUnfold, start, start + length);
    // The length test comes first because the marker test reads the record.
    if (length < sizeof(Definition) || reinterpret_cast<uintptr_t>(record) % alignof(Definition) != 0 ||
        !DefinitionIsFolded(record))
        return false;
    const DefTypeHandle type = GetAssetTypeDefinitionType(assetType);
    // The id is compared over the slot's full eight bytes, so stray high bits also count as a
    // mismatch.
    if (!type || DefLoad<uint64_t>(&record->mType) != assetType)
        return false;
    BlobWalk check(BlobWalk::kCheck, start, start + length);
    // Claiming the record first keeps arrays and blocks from overlapping the header.
    if (!check.Claim(start, sizeof(Definition)) || !check.Root(&record->mData, type) || !check.StringsOutsideClaims())
        return false;
    record->mFoldMarker = 0;
    record->mType = type;
    record->mFlags |= kDefinitionInBlob;
    // A fresh walk has no claims, so ranges claimed while checking do not collide with themselves
    // when met again.
    BlobWalk unfold(BlobWalk::kUnfold, start, start + length);
    return unfold.Root(&record->mData, type);
}

bool DefFoldDefinition(const Definition* source, uint32_t assetType, std::vector<uint8_t>& out)
{
    out.clear();
    const DefTypeHandle type = GetAssetTypeDefinitionType(assetType);
    if (!type || !source)
        return false;
    DefSetFoldMode(true);
    // Rewinding drops the previous image and its texts, and makes the copy's record land at the
    // arena's start, as the test below requires.
    DefSetFoldArena(0);
    bool ok = false;
    try {
        Definition* copy = DefinitionNewDeepCopy(source, type);
        ok = reinterpret_cast<char*>(copy) == DefFoldArenaStart() && DefinitionFold(copy, DefGetFoldArena(), assetType);
    } catch (const char*) {
        ok = false;  // the arena is full
    }
    if (ok) {
        // The cursor is read again because folding may have appended texts. 100 bytes round up to
        // (100 + 15) & ~15 = 112, and the 12 added bytes are cleared so that leftovers of an
        // earlier image are not written out.
        const size_t length = (DefGetFoldArena() + 15) & ~size_t(15);
        if (length > kDefFoldArenaSize) {
            ok = false;
        } else {
            std::memset(DefFoldArenaStart() + DefGetFoldArena(), 0, length - DefGetFoldArena());
            out.assign(DefFoldArenaStart(), DefFoldArenaStart() + length);
        }
    }
    DefSetFoldArena(0);
    DefSetFoldMode(false);
    return ok;
}

// The earlier ownership setting is put back, so a caller that had already switched it off keeps it
// off.
void DefReleaseBlobDefinition(Definition* record)
{
    const bool owns = DefGetOwnsMemory();
    DefSetOwnsMemory(false);
    DefinitionDelete(record);
    DefSetOwnsMemory(owns);
}

} // namespace Def
