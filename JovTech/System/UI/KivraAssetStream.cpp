/*
 * Packs a presentation into a run-length form, reads it back as a byte stream over a locked
 * catalog asset, and imports a presentation from that stream. Opening locks the asset, parses the
 * optional compression header and checks the runs before a byte is handed out. All reading then
 * goes through ReadOneByte, which keeps the decoder's place between calls, and closing gives the
 * lock back. The importer checks the fixed header first, then reads the sections in stream order,
 * and succeeds only if the stream has not failed.
 */
#include "JovTech/System/UI/KivraAssetStream.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"

#include <cstring>
#include <string>

namespace Morvek {

namespace {

constexpr uint8_t kCompressedTag[4] = {'a', 'C', 'm', 'p'};
constexpr uint32_t kCompressedHeaderSize = 8;
// The low seven bits of a run header hold its count, and 128 would spill into the bit that marks a
// word run.
constexpr uint32_t kMaxRun = 127;
constexpr uint8_t kWordRunBit = 0x80;

uint32_t LoadLittle32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Bytes i + 1 .. i + 3 are zero: the word at i is one the compressed form keeps as its low byte.
bool ZeroTopped(const uint8_t* s, uint32_t i, uint32_t n) { return i + 3 < n && s[i + 1] == 0 && s[i + 2] == 0 && s[i + 3] == 0; }

} // namespace

// ---- compression ---------------------------------------------------------

bool KivraManager::CompressPresentation(const void* source, void* destination, uint32_t sourceLength, uint32_t capacity,
                                        uint32_t* outLength)
{
    // Zeroed first, so every failure leaves a length of 0.
    if (outLength)
        *outLength = 0;
    // The worst-case size is checked once here, because the loops below write without checking. A
    // null source is accepted only with length 0, which yields the 8-byte header alone.
    if ((!source && sourceLength) || !destination || CompressedPresentationBound(sourceLength) > capacity)
        return false;
    const auto* s = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    std::memcpy(out, kCompressedTag, 4);
    for (int b = 0; b < 4; ++b)
        out[4 + b] = uint8_t(sourceLength >> (8 * b));
    uint32_t o = kCompressedHeaderSize;
    const uint32_t n = sourceLength;
    uint32_t p = 0;
    // Each pass writes the literals in p..i and then the words in i..j. Words may begin at any
    // byte offset, as the search moves one byte at a time. The bytes 05 00 00 00 07 00 00 00 give
    // i = 0 and j = 8 and are stored as 82 05 07. A pass always advances: if i stays at p, a word
    // starts there and j moves at least 4.
    while (p < n) {
        uint32_t i = p;
        while (i < n && !ZeroTopped(s, i, n))
            ++i;
        uint32_t j = i;
        while (ZeroTopped(s, j, n))
            j += 4;
        // Long stretches are split: 200 literal bytes become runs of 127 and 73.
        for (uint32_t q = p; q < i;) {
            const uint32_t count = i - q < kMaxRun ? i - q : kMaxRun;
            out[o++] = uint8_t(count);
            std::memcpy(out + o, s + q, count);
            o += count;
            q += count;
        }
        for (uint32_t q = i; q < j;) {
            const uint32_t words = (j - q) / 4 < kMaxRun ? (j - q) / 4 : kMaxRun;
            out[o++] = uint8_t(kWordRunBit + words);
            for (uint32_t w = 0; w < words; ++w)
                out[o++] = s[q + 4 * w];
            q += 4 * words;
        }
        p = j;
    }
    if (outLength)
        *outLength = o;
    return true;
}

// ---- the asset stream ----------------------------------------------------

CMorvekAssetInputStream::CMorvekAssetInputStream()
{
    mHostBigEndian = HostIsBigEndian();
}

CMorvekAssetInputStream::CMorvekAssetInputStream(const char* name) : CMorvekAssetInputStream()
{
    Open(name);
}

CMorvekAssetInputStream::~CMorvekAssetInputStream()
{
    Close();
}

bool CMorvekAssetInputStream::Open(const char* name)
{
    Close();
    if (!name)
        return false;
    AssetCatalogItem* item = AssetCatalog::FindAsset(AssetCatalog::AssetNameCrc(name, false), kKivraSceneAssetType, false);
    if (!item)
        return false;
    const void* data = AssetCatalog::LockAsset(item);
    if (!data)
        return false;
    // Recorded before the checks below, so that Close gives the lock back when one of them fails.
    mLocked = item;
    mSeek = SeekPtr{};
    mSeek.item = item;
    mSeek.windowBase = static_cast<const uint8_t*>(data);
    mSeek.windowSize = int32_t(item->HasFlag(kAssetItemReadHeadOnly) ? kKivraStreamedWindow : kKivraWholeWindow);
    mSeek.decoder.storedSize = int32_t(item->mSize & 0x7FFFFFFF);
    // An empty presentation counts as a failed open.
    if (!Rewind() || mSeek.size == 0 || !RunsFillTheLength()) {
        Close();
        return false;
    }
    return true;
}

void CMorvekAssetInputStream::Close()
{
    // The item is copied out before the state is cleared, so a second Close finds nothing to
    // unlock.
    AssetCatalogItem* item = mLocked;
    mLocked = nullptr;
    mSeek = SeekPtr{};
    mFailed = false;
    // A presentation of the world's own packs stays loaded while they are
    // open, so that a parked screen of it counts as resident; any other goes
    // with its last lock.
    const bool worldPack = item && (item->mPackId == 1 || item->mPackId == 2);
    if (item && AssetCatalog::UnlockAsset(item) == 0 && !worldPack)
        AssetCatalog::UnloadAsset(item, false);
}

// Reads the "aCmp" header again when there is one. Data shorter than the
// tag is read as it is; a tag without its length is damaged.
bool CMorvekAssetInputStream::Rewind()
{
    KivraManager::KivraDecompressor& d = mSeek.decoder;
    const int32_t stored = d.storedSize;
    // The reset would also lose the stored size, which only Open sets, so it is carried across.
    d = KivraManager::KivraDecompressor{};
    d.storedSize = stored;
    d.readPointer = mSeek.windowBase;
    mSeek.windowOffset = 0;
    mSeek.position = 0;
    mFailed = false;
    const uint8_t* base = mSeek.windowBase;
    if (!base)
        return Fail();
    if (stored >= 4 && std::memcmp(base, kCompressedTag, 4) == 0) {
        if (stored < int32_t(kCompressedHeaderSize) || mSeek.windowSize < int32_t(kCompressedHeaderSize))
            return Fail();
        d.compressed = true;
        const uint32_t expanded = LoadLittle32(base + 4);
        // Positions and sizes are signed 32-bit values, so a larger stated length is capped.
        d.expandedSize = expanded > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(expanded);
        d.readPointer = base + kCompressedHeaderSize;
        // The consumed count includes the header, as it is compared with the whole stored size.
        d.consumed = int32_t(kCompressedHeaderSize);
    } else {
        d.expandedSize = stored;
    }
    mSeek.size = d.expandedSize;
    return true;
}

// The block headers of the compressed form, walked once at the open: every
// run lies inside the stored bytes (of the first window, for a streamed
// asset) and together they expand to at least the stated length.
bool CMorvekAssetInputStream::RunsFillTheLength() const
{
    const KivraManager::KivraDecompressor& d = mSeek.decoder;
    if (!d.compressed)
        return true;
    const int64_t stored = d.storedSize < mSeek.windowSize ? d.storedSize : mSeek.windowSize;
    // 64-bit sums, as the last run may carry the total past the largest 32-bit size. Going beyond
    // the stated length is allowed, because reading stops at that length.
    int64_t at = kCompressedHeaderSize, expanded = 0;
    while (expanded < d.expandedSize) {
        if (at >= stored)
            return false;
        const uint8_t header = mSeek.windowBase[at++];
        const int64_t count = header & 0x7F;
        if (count == 0 || at + count > stored)
            return false;
        at += count;
        // A word run of 5 takes 5 stored bytes and expands to 20.
        expanded += header & kWordRunBit ? 4 * count : count;
    }
    return true;
}

bool CMorvekAssetInputStream::TakeStoredByte(uint8_t& byte)
{
    KivraManager::KivraDecompressor& d = mSeek.decoder;
    if (d.consumed >= d.storedSize)
        return Fail();
    // The consumed count runs over the whole asset, so the window's offset is taken off to get the
    // place within the window.
    if (d.consumed - mSeek.windowOffset >= mSeek.windowSize) {
        // The catalog gives no windows past the first in this system; a
        // missing window ends the read rather than reading through null.
        mSeek.windowOffset += mSeek.windowSize;
        const uint8_t* window = mSeek.windowSize == int32_t(kKivraStreamedWindow)
                                    ? static_cast<const uint8_t*>(AssetCatalog::NullData())
                                    : mSeek.windowBase + mSeek.windowOffset;
        if (!window)
            return Fail();
        d.readPointer = window;
    }
    byte = *d.readPointer++;
    ++d.consumed;
    return true;
}

bool CMorvekAssetInputStream::ReadOneByte(uint8_t& byte)
{
    // Reaching the end returns false without marking the stream as failed, which keeps a normal
    // end apart from damaged data.
    if (mFailed || !mLocked || mSeek.position >= mSeek.size)
        return false;
    KivraManager::KivraDecompressor& d = mSeek.decoder;
    if (!d.compressed) {
        if (!TakeStoredByte(byte))
            return false;
    } else {
        // A new header is read only once the last word's zeros are out too. The run 82 05 07 comes
        // back as 05 0 0 0 07 0 0 0.
        if (d.zerosLeft == 0 && d.literalsLeft == 0 && d.wordsLeft == 0) {
            uint8_t header = 0;
            if (!TakeStoredByte(header))
                return false;
            const int32_t count = header & 0x7F;
            if (count == 0)   // the writer never makes an empty run
                return Fail();
            (header & kWordRunBit ? d.wordsLeft : d.literalsLeft) = count;
        }
        // Zeros come first, because words of the same run may still be waiting behind them.
        if (d.zerosLeft > 0) {
            --d.zerosLeft;
            byte = 0;
        } else if (d.literalsLeft > 0) {
            if (!TakeStoredByte(byte))
                return false;
            --d.literalsLeft;
        } else {
            if (!TakeStoredByte(byte))
                return false;
            --d.wordsLeft;
            d.zerosLeft = 3;
        }
    }
    ++mSeek.position;
    return true;
}

uint32_t CMorvekAssetInputStream::Read(void* destination, uint32_t count)
{
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t n = 0;
    // Stops at the first byte that can't be had, so a short count means the end or a failure.
    while (n < count && ReadOneByte(out[n]))
        ++n;
    return n;
}

int32_t CMorvekAssetInputStream::Seek(int32_t origin, int32_t offset)
{
    // The decoder can't step backwards, so each seek starts over and reads up to the target; its
    // cost grows with the target's position. Starting over also clears an earlier failure.
    if (!mLocked || !Rewind())
        return 0;
    // From the end, the offset counts backwards: size 100 and offset 10 give 90. The result is
    // then held within 0 and the size.
    int64_t target = origin == kSeekEnd ? int64_t(mSeek.size) - offset : int64_t(offset);
    target = target < 0 ? 0 : target > mSeek.size ? mSeek.size : target;
    uint8_t skipped = 0;
    while (mSeek.position < target && ReadOneByte(skipped)) {
    }
    return int32_t(target);
}

// ---- the presentation header and the reader ---------------------------------

bool CheckPresentationHeader(Kivra::IStream& stream)
{
    const int32_t start = stream.Tell();
    uint8_t order = 0, three[3] = {}, flag = 0, seven[7] = {};
    uint32_t headerSize = 0, version = 0, value = 0;
    // One byte longer than the tag and zeroed, so the 9-byte comparison below covers the
    // terminator as well.
    char tag[9] = {};
    // Little-endian values whatever the stream's order: the flag is the file's, read later by the runtime.
    const bool bigEndian = stream.IsBigEndian();
    stream.SetBigEndian(false);
    uint32_t got = stream.ReadValue(&order, 1);
    got += stream.Read(three, 3);
    const uint32_t afterFirstFour = got;
    got += stream.ReadValue(&headerSize, 4);
    got += stream.Read(tag, 8);
    got += stream.ReadValue(&version, 4);
    got += stream.ReadValue(&value, 4);
    got += stream.ReadValue(&flag, 1);
    got += stream.Read(seven, 7);
    // Byte order and position are put back whatever was read, so the import can read the same
    // header again.
    stream.SetBigEndian(bigEndian);
    stream.Seek(Kivra::IStream::kSeekStart, start);
    // The fields add up to 32 bytes, and the stated header size leaves out the first four, so it
    // must be 28.
    return afterFirstFour == 4 && got == 32 && headerSize == got - afterFirstFour && version == 1 &&
           std::memcmp(tag, "KivraBGF", 9) == 0;
}

bool MorvekBGFDeserializer::Import(const char* name, Kivra::CPresentation* presentation)
{
    ImportInitialize(name);
    CMorvekAssetInputStream stream(name);
    // The stream has no item when its open failed, so a missing asset and a damaged one end here
    // alike.
    if (!stream.GetItem() || !presentation) {
        std::string text("Failed to open ");
        text += name ? name : "";
        SetErrorString(text.c_str());
        return false;
    }
    if (!CheckPresentationHeader(stream))
        return false;
    BeginImport(presentation);
    // The sections follow one another in the stream, so these calls must keep their order;
    // references are fixed up after all of them are read.
    if (ReadHeader(stream, uint64_t(stream.GetSeekPtr().size - stream.Tell()))) {
        ReadElements(stream);
        ReadLogicEvents(stream);
        ReadHierarchy(stream);
        FixupElementRefs();
    }
    // Runs even when the header was refused, to pair with BeginImport.
    const bool read = EndImport();
    // Damaged data only cuts a read short, so the stream's own flag is checked as well.
    return read && !stream.HasFailed();
}

} // namespace Morvek
