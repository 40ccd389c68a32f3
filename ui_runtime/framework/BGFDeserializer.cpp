/*
 * Loads a binary presentation file into a presentation object, creating its elements, attributes
 * and parent links. Import drives the passes in file order: header, element records, logic event
 * records, hierarchy, and last the element references that had to wait. Elements carry file ids
 * that mean nothing at run time, so the record passes fill mElementMap and the hierarchy and fixup
 * passes look ids up there. The passes share two more pieces of state: mRemaining, the bytes left
 * in the file, against which lengths and counts are checked before use, and mFailed, which stays
 * set after the first error and turns later reads into no-ops.
 */
#include "ui_runtime/framework/BGFDeserializer.h"

#include "ui_runtime/framework/Stream.h"
#include "ui_runtime/framework/StreamRGF.h"
#include "ui_runtime/kernel/ModelUtils.h"

#include <cstring>

namespace Kivra {

namespace {

// Eight characters with no terminator, so it is compared by length and not as a C string.
constexpr char kBgfTag[8] = {'K', 'i', 'v', 'r', 'a', 'B', 'G', 'F'};

// The array allocation names, by element code.
const char* BgfArrayTag(uint32_t code)
{
    // ReadAttribute calls this for the eight plain array codes only, so the default stands for
    // FLOAT_ARRAY.
    switch (code) {
    case BOOLEAN_ARRAY: return "Kivra::BOOLEAN[]";
    case INT8_ARRAY: return "Kivra::INT8[]";
    case INT16_ARRAY: return "Kivra::INT16[]";
    case INT32_ARRAY: return "Kivra::INT32[]";
    case UINT8_ARRAY: return "Kivra::UINT8[]";
    case UINT16_ARRAY: return "Kivra::UINT16[]";
    case UINT32_ARRAY: return "Kivra::UINT32[]";
    default: return "Kivra::FLOAT[]";
    }
}

// A pool block that goes back when the scope ends.
struct SBgfPoolBlock {
    void* block = nullptr;
    size_t size = 0;
    // Zero bytes allocate nothing and leave block null, which the destructor skips. The size is
    // kept because PoolFree needs it again.
    SBgfPoolBlock(size_t bytes, const char* tag, const char* function)
        : block(bytes ? PoolAlloc(bytes, tag, __FILE__, function, __LINE__) : nullptr), size(bytes)
    {
    }
    ~SBgfPoolBlock()
    {
        if (block)
            PoolFree(block, size);
    }
    // A copy would hand the same block back twice.
    SBgfPoolBlock(const SBgfPoolBlock&) = delete;
    SBgfPoolBlock& operator=(const SBgfPoolBlock&) = delete;
};

template <class T>
void BgfStoreArray(CAttributeMap& map, AttributeId id, const void* values, uint32_t count)
{
    // For an empty array values is null and count is 0, since SBgfPoolBlock allocates nothing for
    // zero bytes.
    map.SetArray<T>(id, static_cast<const T*>(values), count);
}

} // namespace

CBGFDeserializer::CBGFDeserializer(CKernel* kernel) : mKernel(kernel) { mPending.reserve(kPendingReserved); }

CBGFDeserializer::~CBGFDeserializer()
{
    // Entries still queued may own pool arrays that the vector's own destruction would not
    // release.
    ClearPending();
    PoolDelete(mRGF);
}

void CBGFDeserializer::ImportInitialize(const char* path)
{
    // Keeps the folder part of the path, including its last separator, for BufferPath to prepend.
    // Either slash counts and the one found is reused: "ui/menus\main.bgf" gives "ui/menus\".
    const char* text = path ? path : "";
    const char* last = nullptr;
    for (const char* c = text; *c; ++c)
        if (*c == '\\' || *c == '/')
            last = c;
    mBaseFolder.assign(text, last ? size_t(last - text) : std::strlen(text));
    mBaseFolder += last ? *last : '\\';
}

// Returns true only if no pass failed. A file that does not open, or a null presentation, returns
// before BeginImport, so there is nothing for EndImport to undo.
bool CBGFDeserializer::Import(const char* path, CPresentation* presentation)
{
    ImportInitialize(path);
    CBufferedInputStream stream(path, CBufferedInputStream::kReaderBufferSize);
    if (!stream.IsOpen() || !presentation) {
        AK_STRING text("Failed to open ");
        text += path ? path : "";
        SetErrorString(text.c_str());
        return false;
    }
    // The buffer is still empty, so measuring the file does not disturb it.
    uint64_t length = 0;
    // If the seek fails or the position is not positive, length stays 0 and the first header read
    // then reports damage.
    if (stream.Seek(IStream::kSeekEnd, 0) == 0) {
        const int32_t end = stream.Tell();
        length = end > 0 ? uint64_t(end) : 0;
    }
    stream.Seek(IStream::kSeekStart, 0);

    // From here every path must reach EndImport, which undoes the presentation push.
    BeginImport(presentation);
    if (ReadHeader(stream, length)) {
        ReadElements(stream);
        ReadLogicEvents(stream);
        ReadHierarchy(stream);
        // Has to come after both record passes, because an element's attribute may name an element
        // or logic event that is defined later in the file.
        FixupElementRefs();
    }
    return EndImport();
}

// Resets what an earlier import left behind and makes the presentation current in the kernel.
// mStarted records that push, so that EndImport pops exactly when something was pushed.
void CBGFDeserializer::BeginImport(CPresentation* presentation)
{
    SetErrorString("");
    mPresentation = presentation;
    mHub = presentation ? presentation->GetElementHub() : nullptr;
    mHeap = mHub ? &mHub->GetVariantHeap() : nullptr;
    mElementMap.clear();
    ClearPending();
    // Without a presentation the import starts out failed, so ReadBytes and Fits refuse
    // everything.
    mFailed = !presentation;
    mStarted = presentation != nullptr;
    if (mStarted)
        mKernel->PushPresentation(presentation);
}

// Drops the per-import pointers, ids and queue, but leaves mFailed and the error text, as they are
// the outcome. Elements created before a failure are not removed here.
bool CBGFDeserializer::EndImport()
{
    if (mStarted)
        mKernel->PopPresentation();
    mStarted = false;
    mPresentation = nullptr;
    mHub = nullptr;
    mHeap = nullptr;
    mElementMap.clear();
    ClearPending();
    return !mFailed;
}

void CBGFDeserializer::ClearPending()
{
    // Only counts above 1 own a pool array of 4-byte ids. Counts 0 and 1 hold their id inline in
    // references.single.
    for (SAttributeMapId& pending : mPending)
        if (pending.count > 1 && pending.references.array)
            PoolFree(pending.references.array, size_t(pending.count) * 4);
    mPending.clear();
}

// The first message wins, since later errors usually follow from the first.
void CBGFDeserializer::Damaged(const char* what)
{
    if (!mFailed) {
        AK_STRING text("Damaged presentation: ");
        text += what;
        SetErrorString(text.c_str());
    }
    mFailed = true;
}

// The base for reads that must be bounded. The size is checked against mRemaining before the
// stream is touched, and a short read also marks the file damaged. With asValue the bytes go
// through ReadValue, for data that depends on the file's byte order; without it they are taken as
// they stand. After a failure the destination is left alone, which is why callers initialise their
// variables.
uint32_t CBGFDeserializer::ReadBytes(IStream& stream, void* destination, uint32_t size, bool asValue)
{
    if (mFailed)
        return 0;
    if (size > mRemaining) {
        Damaged("the file ends inside a value");
        return 0;
    }
    const uint32_t got = asValue ? stream.ReadValue(destination, size) : stream.Read(destination, size);
    mRemaining -= got;
    if (got != size)
        Damaged("the file ends inside a value");
    return got;
}

// A reference may be narrower than eight bytes, so id is cleared first and the bytes not read stay
// zero.
bool CBGFDeserializer::ReadReference(IStream& stream, uint64_t& id)
{
    id = 0;
    return ReadBytes(stream, &id, mReferenceSize, true) == mReferenceSize;
}

// Call this before looping over or allocating for a count taken from the file: a bogus count then
// fails here and not in a huge allocation. It only checks; mRemaining goes down when the bytes are
// read.
bool CBGFDeserializer::Fits(uint64_t count, uint64_t size)
{
    if (mFailed)
        return false;
    // Both factors are below 2^32, so the product cannot wrap.
    if (count * size > mRemaining) {
        Damaged("a length or count runs past the end of the file");
        return false;
    }
    return true;
}

// The header takes 32 bytes: the order byte and 3 skipped, an ignored word, the 8-byte tag, the
// version, another ignored word, then the reference size and 7 skipped.
bool CBGFDeserializer::ReadHeader(IStream& stream, uint64_t streamLength)
{
    mRemaining = streamLength;
    uint8_t order = 0;
    uint8_t skip[7];
    ReadBytes(stream, &order, 1, false);
    ReadBytes(stream, skip, 3, false);
    // Must precede the first ReadU32, as the words after it are stored in this byte order.
    stream.SetBigEndian(order != 0);
    uint32_t ignored = 0, version = 0;
    char tag[8] = {};
    ReadU32(stream, ignored);
    ReadBytes(stream, tag, 8, false);
    ReadU32(stream, version);
    ReadU32(stream, ignored);
    uint8_t referenceSize = 0;
    ReadBytes(stream, &referenceSize, 1, false);
    ReadBytes(stream, skip, 7, false);
    if (mFailed) {
        // Replaces the general message that Damaged has just set.
        SetErrorString("Damaged presentation: the file ends inside its header");
        return false;
    }
    mReferenceSize = referenceSize;
    // Tested before the tag, so a file with both wrong reports the version.
    if (version != 1) {
        SetErrorString(kVersionError);
        mFailed = true;
        return false;
    }
    if (std::memcmp(tag, kBgfTag, 8) != 0) {
        SetErrorString(kTagError);
        mFailed = true;
        return false;
    }
    // ReadReference reads into a uint64_t, so more than 8 bytes would overrun it, and 0 would let
    // references take no space at all.
    if (referenceSize < 1 || referenceSize > 8) {
        mReferenceSize = 4;
        SetErrorString("Damaged presentation: the reference size must be 1 to 8 bytes");
        mFailed = true;
        return false;
    }
    return true;
}

// With 4-byte references the smallest record is 4 + 4 + 8 + 4 + 4 = 24 bytes, so a count of 1000
// needs at least 24000 bytes left. The result is the number of bytes this pass consumed.
uint32_t CBGFDeserializer::ReadElements(IStream& stream)
{
    const uint64_t before = mRemaining;
    uint32_t ignored = 0, count = 0;
    ReadU32(stream, ignored);
    ReadU32(stream, count);
    // Every record holds at least its fixed fields and an attribute count.
    if (Fits(count, 4 + mReferenceSize + 8 + 4 + 4))
        for (uint32_t i = 0; i < count && !mFailed; ++i)
            ReadElementRecord(stream);
    return uint32_t(before - mRemaining);
}

// The flags and the first word are read only to move past them. A record of unknown type still has
// its attributes read, with no map to store them in, so that the stream ends up at the next
// record.
bool CBGFDeserializer::ReadElementRecord(IStream& stream)
{
    uint32_t ignored = 0, typeId = 0;
    uint64_t fileId = 0, flags = 0;
    ReadU32(stream, ignored);
    ReadReference(stream, fileId);
    ReadBytes(stream, &flags, 8, true);
    ReadU32(stream, typeId);
    if (mFailed)
        return false;
    CElement* element = mPresentation->CreateElement(&typeId, nullptr);
    if (!element)
        return ReadAttributeBlock(stream, nullptr, fileId, true);   // a kind no one knows: skipped whole
    // emplace does not overwrite, so if an id occurs twice the first element keeps it.
    mElementMap.emplace(fileId, element->GetElementID());
    const ElementRef ref = element->GetElementID();
    ReadAttributeBlock(stream, &element->GetAttributeMap(), fileId, true);
    // Looked up again by reference instead of reusing the pointer from before the attributes were
    // read. The conversion must wait until then, as it reads the buffer index and source path from
    // those attributes.
    if (CElement* live = mHub->Resolve(ref))
        ConvertBufferData(*live);
    return !mFailed;
}

// Unlike an element record, a logic event is built from a finished attribute map. Its references
// are therefore resolved while reading: they can find the elements and earlier logic events, but
// not later ones.
uint32_t CBGFDeserializer::ReadLogicEvents(IStream& stream)
{
    const uint64_t before = mRemaining;
    uint32_t ignored = 0, count = 0;
    ReadU32(stream, ignored);
    ReadU32(stream, count);
    if (!Fits(count, 4 + mReferenceSize + 4))
        return uint32_t(before - mRemaining);
    for (uint32_t i = 0; i < count && !mFailed; ++i) {
        uint64_t fileId = 0;
        ReadU32(stream, ignored);
        ReadReference(stream, fileId);
        if (mFailed)
            break;
        // This map is scratch space owned by the loop. It is destroyed below whether or not an
        // element was made from it, so the loop must not leave between the two calls.
        CAttributeMap* map = CAttributeMapFactory::Create(KindBit::LogicEvent, mHeap);
        ReadAttributeBlock(stream, map, fileId, false);
        if (!mFailed)
            if (CElement* element = mPresentation->CreateElementWithMap("logicevent", *map))
                mElementMap.emplace(fileId, element->GetElementID());
        CAttributeMapFactory::Destroy(map);
    }
    return uint32_t(before - mRemaining);
}

// Each node is a reference, a child count and then its children. For a root R with children A and
// B, where A has a child C, the file holds R 2, A 1, C 0, B 0. R pushes {R, 2}, A pushes {A, 1}, C
// is attached to A, the used-up entry for A is popped, and B is attached to R.
uint32_t CBGFDeserializer::ReadHierarchy(IStream& stream)
{
    const uint64_t before = mRemaining;
    uint32_t ignored = 0;
    ReadU32(stream, ignored);
    // Depth first without recursion: each entry is a parent and the children it still expects.
    struct SOpen {
        ElementRef parent;
        uint32_t children;
    };
    AkVector<SOpen> open;
    // A seed entry expecting one child, so the root is read by the same loop as the other nodes.
    open.push_back({kNoElement, 1});
    bool root = true;
    while (!open.empty() && !mFailed) {
        if (open.back().children == 0) {
            open.pop_back();
            continue;
        }
        // The count is lowered and the parent copied before the push below, which can move the
        // entries.
        --open.back().children;
        const ElementRef parent = open.back().parent;
        uint64_t fileId = 0;
        if (!ReadReference(stream, fileId))
            break;
        const ElementRef element = Find(fileId);
        if (element == kNoElement) {
            // An unknown root ends the pass with no root set, but does not mark the import as
            // failed.
            if (root)
                break;
            continue;   // the node ends here: its child count is not read
        }
        if (root) {
            root = false;
            mPresentation->SetRootElement(element);
            if (CElement* resolved = mHub->Resolve(element)) {
                EnsureActive(*resolved);
                InitTimeActive(*resolved);
            }
        } else {
            mPresentation->SetParent(element, parent);
        }
        uint32_t children = 0;
        ReadU32(stream, children);
        // Every child needs at least its own reference, which bounds the count. A leaf pushes
        // nothing.
        if (children && Fits(children, mReferenceSize))
            open.push_back({element, children});
    }
    return uint32_t(before - mRemaining);
}

// Fills in the references that ReadAttribute queued, now that every id in the file has been seen.
// Holders are found by file id too, and an entry whose holder no longer resolves is skipped.
void CBGFDeserializer::FixupElementRefs()
{
    for (SAttributeMapId& pending : mPending) {
        CElement* holder = mHub->Resolve(Find(pending.holder));
        if (!holder)
            continue;
        CAttributeMap& map = holder->GetAttributeMap();
        // Count 0 marks a single ELEMENTREF, as opposed to an array of one. If its target is
        // unknown the attribute is left unset, whereas an array keeps a slot for each id so that
        // positions do not shift.
        if (pending.count == 0) {
            const ElementRef target = Find(pending.references.single);
            if (target != kNoElement)
                map.Set<ElementRef>(pending.attribute, target);
            continue;
        }
        SBgfPoolBlock block(size_t(pending.count) * sizeof(ElementRef), "ELEMENTREF[]", "FixupElementRefs");
        ElementRef* refs = static_cast<ElementRef*>(block.block);
        // An array of one has its id inline, so the pointer is taken to the field itself.
        const uint32_t* ids = pending.count == 1 ? &pending.references.single : pending.references.array;
        for (uint32_t i = 0; i < pending.count; ++i)
            refs[i] = Find(ids[i]);   // none for an id the file does not define
        map.SetArray<ElementRef>(pending.attribute, refs, pending.count);
    }
    ClearPending();
}

ElementRef CBGFDeserializer::Find(uint64_t id) const
{
    const auto found = mElementMap.find(id);
    return found == mElementMap.end() ? kNoElement : found->second;
}

// Reads a count and that many attributes. A null map consumes them without storing; deferred is
// passed on to choose between queueing element references and resolving them at once.
bool CBGFDeserializer::ReadAttributeBlock(IStream& stream, CAttributeMap* map, uint64_t holder, bool deferred)
{
    uint32_t count = 0;
    ReadU32(stream, count);
    if (!Fits(count, 8))   // an id and a type code at least
        return false;
    for (uint32_t i = 0; i < count && !mFailed; ++i)
        ReadAttribute(stream, map, holder, deferred);
    return !mFailed;
}

// An attribute is an id, a type code, an element count for array codes only, and then the value. A
// null map must still consume the same bytes, or the following records would be read from the
// wrong place. The result is false only when the import has failed.
bool CBGFDeserializer::ReadAttribute(IStream& stream, CAttributeMap* map, uint64_t holder, bool deferred)
{
    uint32_t id = 0, code = 0, count = 1;
    ReadU32(stream, id);
    ReadU32(stream, code);
    if (code >= 129)
        ReadU32(stream, count);
    if (mFailed)
        return false;

    alignas(8) uint8_t value[64] = {};
    switch (code) {
    case BOOLEAN: case INT8: case INT16: case INT32: case UINT8: case UINT16: case UINT32: case FLOAT: {
        const uint32_t size = ValueSize(EVariant(code));
        // A short read has already set mFailed, so this returns false for damage and true for a
        // value that is merely skipped.
        if (ReadBytes(stream, value, size, true) != size || !map)
            return !mFailed;
        switch (code) {
        case BOOLEAN: map->Set<bool>(id, value[0] != 0); break;
        case INT8: { int8_t v; std::memcpy(&v, value, 1); map->Set(id, v); break; }
        case INT16: { int16_t v; std::memcpy(&v, value, 2); map->Set(id, v); break; }
        case INT32: { int32_t v; std::memcpy(&v, value, 4); map->Set(id, v); break; }
        case UINT8: map->Set<uint8_t>(id, value[0]); break;
        case UINT16: { uint16_t v; std::memcpy(&v, value, 2); map->Set(id, v); break; }
        case UINT32: { uint32_t v; std::memcpy(&v, value, 4); map->Set(id, v); break; }
        default: { float v; std::memcpy(&v, value, 4); map->Set(id, v); break; }
        }
        return true;
    }
    // Takes 16 bytes in the file, read as four 4-byte values so that byte order applies to each.
    // ReadValues bypasses ReadBytes, so mRemaining has to be lowered by hand. Fits reports its own
    // failure, which leaves the else branch to report a short read.
    case VECTOR3: {
        SVector3Value v;
        if (Fits(4, 4) && stream.ReadValues(&v, 4, 4) == 16) {
            mRemaining -= 16;
            if (map)
                map->Set(id, v);
        } else if (!mFailed) {
            Damaged("the file ends inside a value");
        }
        return !mFailed;
    }
    case COLOR: {
        SColorValue c;
        if (ReadBytes(stream, &c, 4, false) == 4 && map)   // four bytes in file order, whatever the byte order
            map->Set(id, c);
        return !mFailed;
    }
    // As for VECTOR3, with sixteen 4-byte values: 64 bytes.
    case MATRIX: {
        SMatrixValue m;
        if (Fits(16, 4) && stream.ReadValues(&m, 4, 16) == 64) {
            mRemaining -= 64;
            if (map)
                map->Set(id, m);
        } else if (!mFailed) {
            Damaged("the file ends inside a value");
        }
        return !mFailed;
    }
    case STRING: {
        uint32_t length = 0;
        if (!ReadU32(stream, length) || !Fits(length, 1))
            return false;
        char fixed[kFixedTextSize];
        // The file stores no terminator, so one extra byte is needed. A text shorter than
        // kFixedTextSize fits the stack buffer with its terminator; one of exactly that length
        // already goes to the pool.
        SBgfPoolBlock large(length < kFixedTextSize ? 0 : size_t(length) + 1, "Kivra::INT8[]", "ReadAttribute");
        char* text = large.block ? static_cast<char*>(large.block) : fixed;
        if (ReadBytes(stream, text, length, false) != length)
            return false;
        text[length] = 0;
        if (map)
            map->Set(id, static_cast<const char*>(text));
        return true;
    }
    case ELEMENTREF: {
        uint64_t target = 0;
        if (!ReadReference(stream, target))
            return false;
        if (!map)
            return true;
        // The holder is remembered by file id, not by map pointer, and is looked up again in
        // FixupElementRefs.
        if (deferred) {
            SAttributeMapId pending{holder, id, {}, 0};
            pending.references.single = uint32_t(target);
            mPending.push_back(pending);
        } else {
            const ElementRef found = Find(target);
            if (found != kNoElement)
                map->Set<ElementRef>(id, found);
        }
        return true;
    }
    case ELEMENTREF_ARRAY: {
        if (!Fits(count, mReferenceSize))
            return false;
        // An empty array must not be queued, because a pending count of 0 means a single
        // reference. It falls through and is stored at once.
        if (deferred && map && count >= 1) {
            SAttributeMapId pending{holder, id, {}, count};
            if (count == 1) {
                uint64_t target = 0;
                ReadReference(stream, target);
                pending.references.single = uint32_t(target);
            } else {
                // Owned by this function until push_back below, and by mPending after that;
                // ClearPending then frees it. A failure in between has to free it here.
                uint32_t* ids = static_cast<uint32_t*>(
                    PoolAlloc(size_t(count) * 4, "Kivra::UINT32[]", __FILE__, "ReadAttribute", __LINE__));
                for (uint32_t i = 0; i < count; ++i) {
                    uint64_t target = 0;
                    ReadReference(stream, target);
                    ids[i] = uint32_t(target);
                }
                pending.references.array = ids;
            }
            if (mFailed) {
                if (count > 1)
                    PoolFree(pending.references.array, size_t(count) * 4);
                return false;
            }
            mPending.push_back(pending);
            return true;
        }
        // Immediate (or empty, or going nowhere): resolved as read.
        SBgfPoolBlock block(size_t(count) * sizeof(ElementRef), "ELEMENTREF[]", "ReadAttribute");
        ElementRef* refs = static_cast<ElementRef*>(block.block);
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t target = 0;
            ReadReference(stream, target);
            refs[i] = Find(target);
        }
        // Ids that are not found are stored as kNoElement, so the array keeps its length.
        if (!mFailed && map)
            map->SetArray<ElementRef>(id, refs, count);
        return !mFailed;
    }
    case BOOLEAN_ARRAY: case INT8_ARRAY: case INT16_ARRAY: case INT32_ARRAY:
    case UINT8_ARRAY: case UINT16_ARRAY: case UINT32_ARRAY: case FLOAT_ARRAY: {
        // An array code is its element's code plus 127, so code 129 would have elements of code 2.
        const uint32_t size = ValueSize(EVariant(code - 127));
        if (!Fits(count, size))
            return false;
        SBgfPoolBlock block(size_t(count) * size, BgfArrayTag(code), "ReadAttribute");
        // Cannot wrap: Fits has bounded the product by mRemaining, which began as a positive
        // int32_t file position.
        const uint32_t bytes = count * size;
        // Read element by element size, not as one run of bytes, so that byte order applies to
        // each value. An empty array skips the read, as its block is null.
        if (bytes && stream.ReadValues(block.block, size, count) != bytes) {
            Damaged("the file ends inside a value");
            return false;
        }
        mRemaining -= bytes;
        if (!map)
            return true;
        switch (code) {
        case BOOLEAN_ARRAY: BgfStoreArray<bool>(*map, id, block.block, count); break;
        case INT8_ARRAY: BgfStoreArray<int8_t>(*map, id, block.block, count); break;
        case INT16_ARRAY: BgfStoreArray<int16_t>(*map, id, block.block, count); break;
        case INT32_ARRAY: BgfStoreArray<int32_t>(*map, id, block.block, count); break;
        case UINT8_ARRAY: BgfStoreArray<uint8_t>(*map, id, block.block, count); break;
        case UINT16_ARRAY: BgfStoreArray<uint16_t>(*map, id, block.block, count); break;
        case UINT32_ARRAY: BgfStoreArray<uint32_t>(*map, id, block.block, count); break;
        default: BgfStoreArray<float>(*map, id, block.block, count); break;
        }
        return true;
    }
    default:
        return true;   // an unknown type: nothing stored, the next record follows at once
    }
}

bool CBGFDeserializer::BufferPath(const char* relative, AK_STRING& path) const
{
    // Only a path below the presentation's folder: no root, no drive, no
    // ".." that climbs out of it.
    if (!relative || !*relative || relative[0] == '/' || relative[0] == '\\' || std::strchr(relative, ':'))
        return false;
    // Counts how many folders below the base the path has reached. "a/../b" goes 1, 0, 1 and is
    // accepted; "a/../../b" goes 1, 0, -1 and is refused. Empty parts and "." leave the depth
    // unchanged.
    int32_t depth = 0;
    const char* part = relative;
    for (const char* c = relative;; ++c) {
        if (*c == '/' || *c == '\\' || *c == 0) {
            const size_t length = size_t(c - part);
            if (length == 2 && part[0] == '.' && part[1] == '.') {
                if (--depth < 0)
                    return false;
            } else if (length && !(length == 1 && part[0] == '.')) {
                ++depth;
            }
            if (*c == 0)
                break;
            part = c + 1;
        }
    }
    // Written only on success, so a refused path leaves the caller's string as it was. mBaseFolder
    // already ends in a separator.
    path = mBaseFolder;
    path += relative;
    return true;
}

// Copies the bytes a buffer element refers to by index into its bufferdata attribute. Elements
// that are not buffers, or have no index, are left alone.
void CBGFDeserializer::ConvertBufferData(CElement& element)
{
    if (!element.IsA(KindBit::Buffer) || !element.HasAttribute(Slot::Buffer::bufferindex, true))
        return;
    // The first buffer to get here names the resource file, and the stream is then kept until the
    // destructor. Later buffers take their items from it without looking at their own source path,
    // and a refused path is not tried again.
    if (!mRGF) {
        mRGF = PoolNew<CStreamRGF>("CStreamRGF");
        AK_STRING path;
        const AK_STRING* relative = element.GetStringAttribute(Slot::Buffer::aksourcefilepath, nullptr, true);
        if (BufferPath(relative ? relative->c_str() : nullptr, path))
            mRGF->Load(path.c_str());
    }
    // Other kinds of buffer may have caused the load above, but receive no data.
    if (!element.IsA(KindBit::ModelBuffer) && !element.IsA(KindBit::ImageBuffer))
        return;
    int32_t index = 0;
    element.ReadInt32Attribute(Slot::Buffer::bufferindex, index, true);
    uint32_t length = 0;
    const uint8_t* data = mRGF->GetItem(uint32_t(index), nullptr, &length);
    // An item that is not found is stored as an empty array, so its length cannot be used with a
    // null pointer.
    element.GetAttributeMap().SetArray<uint8_t>(Slot::Buffer::bufferdata, data, data ? length : 0);
}

} // namespace Kivra
