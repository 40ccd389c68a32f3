/*
 * Implements the storage behind attribute values: kind descriptors found by id, strings and arrays
 * owned by variants, shared strings and the assertion handler. A variant holds only a pointer to
 * its string or array, so changes of type go through the heap, which releases the old storage
 * first. Plain assignment of a variant copies that pointer; Copy makes separate storage.
 */
#include "ui_runtime/kernel/Variant.h"

#include "platform/win32/SystemInfo.h"

#include <algorithm>
#include <cstdio>

namespace Kivra {

// The ids are sorted: a binary search finds what the linear scan would.
int32_t STypeInfo2::SlotOfName(AttributeId id) const
{
    // The search covers only the first slotCount entries. The position found is one in sorted
    // order, and slotOfSortedId turns it back into the slot number.
    const uint32_t* end = sortedIds + slotCount;
    const uint32_t* at = std::lower_bound(sortedIds, end, id);
    return at != end && *at == id ? slotOfSortedId[at - sortedIds] : -1;
}

// ---- type registry --------------------------------------------------------

CAttributeTypeManager::~CAttributeTypeManager()
{
    // The registry owns the bucket vectors, not the descriptors they point to.
    for (AkVector<const STypeInfo2*>*& bucket : mBuckets) {
        PoolDelete(bucket);
        bucket = nullptr;
    }
}

void CAttributeTypeManager::RegisterType(const STypeInfo2* descriptor)
{
    // Buckets are made on first use. Kinds 3 and 310 share bucket 3, since 310 % 307 is 3.
    AkVector<const STypeInfo2*>*& bucket = mBuckets[descriptor->kindId % kBucketCount];
    if (!bucket)
        bucket = PoolNew<AkVector<const STypeInfo2*>>("TTypeInfoVector");
    bucket->push_back(descriptor);
}

const STypeInfo2* CAttributeTypeManager::FindType(uint32_t kindId) const
{
    const AkVector<const STypeInfo2*>* bucket = mBuckets[kindId % kBucketCount];
    if (!bucket)
        return nullptr;
    // A bucket can mix kinds, so the full id is compared. If a kind was registered twice, the
    // first descriptor is found.
    for (const STypeInfo2* descriptor : *bucket) {
        if (descriptor->kindId == kindId)
            return descriptor;
    }
    return nullptr;
}

// ---- variant heap ---------------------------------------------------------

unsigned char* CVariantAllocator::Allocate(void*& block, const char* source, uint32_t byteLength)
{
    // On an exact match the old contents stay in place. Any other length frees the block, and its
    // contents are lost.
    if (block && SArrayBlock::ByteLength(block) == byteLength)
        return SArrayBlock::Elements(block);
    if (block)
        Free(block, SArrayBlock::ByteLength(block));
    // The 4 extra bytes hold the length: ten floats take 44 bytes and store 40.
    block = PoolAlloc(size_t(byteLength) + 4, "char[]", __FILE__, source, __LINE__);
    std::memcpy(block, &byteLength, 4);
    return SArrayBlock::Elements(block);
}

void CVariantAllocator::Free(void*& block, uint32_t byteLength)
{
    if (!block)
        return;
    // The pool gets the full size back, so byteLength must be the length the block was allocated
    // with.
    PoolFree(block, size_t(byteLength) + 4);
    block = nullptr;
}

namespace {

// Gives back what a variant of the given type owns; the value words stay.
void ReleaseVariantStorage(SVariantBase& variant)
{
    if (IsArrayType(variant.type)) {
        void* block = variant.Pointer();
        if (block)
            CVariantAllocator::Free(block, SArrayBlock::ByteLength(block));
        variant.SetPointer(nullptr);
    } else if (variant.type == STRING && variant.String()) {
        PoolDelete(variant.String());
        variant.SetPointer(nullptr);
    }
}

} // namespace

void CVariantHeap::SetSimple(SVariantBase& variant, EVariant type)
{
    // An unchanged type keeps its storage, which lets Set reuse the existing string object.
    if (variant.type == type)
        return;
    ReleaseVariantStorage(variant);
    variant.type = type;
    if (type == STRING)
        variant.SetPointer(PoolNew<AK_STRING>("AK_STRING"));
}

void CVariantHeap::Set(SVariantBase& variant, const char* text)
{
    SetSimple(variant, STRING);
    AK_STRING* string = variant.String();
    if (!string) {   // a STRING variant built by hand without its object
        string = PoolNew<AK_STRING>("AK_STRING");
        variant.SetPointer(string);
    }
    // Text that is already the string's own buffer needs no assignment. Null is stored as an empty
    // string.
    if (text != string->c_str())
        string->assign(text ? text : "");
}

void* CVariantHeap::SetArrayBytes(SVariantBase& variant, EVariant type, const void* source, uint32_t byteLength)
{
    // Words of another type must not be read as a block pointer, so they are cleared first. An
    // array keeps its block: four floats turned into four INT32 values reuse the same 16 bytes.
    if (!IsArrayType(variant.type)) {
        ReleaseVariantStorage(variant);
        variant.SetPointer(nullptr);
    }
    variant.type = type;
    void* block = variant.Pointer();
    unsigned char* elements = mAllocator.Allocate(block, "SetArray", byteLength);
    variant.SetPointer(block);
    if (source && byteLength)
        std::memmove(elements, source, byteLength);
    return elements;
}

SVariantBase CVariantHeap::Copy(const SVariantBase& source)
{
    SVariantBase copy;
    if (IsArrayType(source.type)) {
        const void* block = source.Pointer();
        // An array without a block is copied as a block of length 0.
        const uint32_t length = block ? SArrayBlock::ByteLength(block) : 0;
        SetArrayBytes(copy, source.type, block ? SArrayBlock::Elements(block) : nullptr, length);
    } else if (source.type == STRING) {
        Set(copy, source.String() ? source.String()->c_str() : "");
    } else {
        copy = source;
    }
    return copy;
}

void CVariantHeap::Free(SVariantBase& variant)
{
    ReleaseVariantStorage(variant);
    // With the type NONE and no pointer left, freeing the variant again does nothing.
    variant.type = NONE;
    variant.SetPointer(nullptr);
}

// ---- string table ---------------------------------------------------------

const AK_STRING* InternString(const char* text)
{
    static AkMap<uint32_t, AK_STRING> table;
    const char* const safe = text ? text : "";
    // The table is keyed by the id alone, and text is stored only on insertion. Null shares the
    // entry of the empty string.
    const auto [entry, inserted] = table.try_emplace(HashAttributeName(safe));
    if (inserted)
        entry->second.assign(safe);
    return &entry->second;
}

// ---- assertions -----------------------------------------------------------

namespace {

void DefaultAssertHandler(const char* expression, const char* file, int line, const char* message)
{
    char text[256];
    // Longer messages are cut to 255 characters. Null arguments are replaced because %s needs a
    // valid string.
    std::snprintf(text, sizeof(text), "%s(%d): assertion %s (%s)", file ? file : "", line, expression ? expression : "",
                  message ? message : "");
    OutputDebugStringA(text);
    OutputDebugStringA("\r\n");
}

AssertHandler gAssertHandler = DefaultAssertHandler;

} // namespace

AssertHandler SetAssertHandler(AssertHandler handler)
{
    const AssertHandler previous = gAssertHandler;
    // The handler is never null, so ReportAssert calls it without a test.
    gAssertHandler = handler ? handler : DefaultAssertHandler;
    return previous;
}

AssertHandler GetAssertHandler()
{
    return gAssertHandler;
}

void ReportAssert(const char* expression, const char* file, int line, const char* message)
{
    gAssertHandler(expression, file, line, message);
}

} // namespace Kivra
