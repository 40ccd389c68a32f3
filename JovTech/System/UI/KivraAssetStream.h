// Presentations as the game stores them: assets of the catalog, kept in
// memory as written or in the "aCmp" zero-run form, which drops the three
// zero bytes of each small 32-bit value. The input stream expands that form
// one byte at a time while the UI runtime's reader parses; the game's reader
// checks the presentation header before handing the stream on.
#pragma once

#include "JovTech/System/UI/KivraManager.h"
#include "ui_runtime/framework/BGFDeserializer.h"
#include "ui_runtime/framework/Stream.h"

#include <cstdint>

struct AssetCatalogItem;

namespace Morvek {

constexpr uint32_t kKivraSceneAssetType = 0x15BC9F17;   // "ASSET_TYPE_KIVRASCENE"
constexpr uint32_t kKivraStreamedWindow = 0x8000;        // the window of an asset the catalog streams
constexpr uint32_t kKivraWholeWindow = 0x7FFFFFFF;

// The expansion state of one stored asset. Every stored byte is taken
// through the stream, which bounds it by the stored size.
struct KivraManager::KivraDecompressor {
    const uint8_t* readPointer = nullptr;
    int32_t consumed = 0;      // stored bytes taken, the 8 header bytes of the "aCmp" form included
    int32_t storedSize = 0;
    int32_t expandedSize = 0;
    int32_t wordsLeft = 0;     // in the current word run
    int32_t literalsLeft = 0;  // in the current literal run
    int32_t zerosLeft = 0;     // still to follow the low byte of a word
    bool compressed = false;
};

// The reading state of a stream.
struct SeekPtr {
    int32_t position = 0;                 // expanded bytes delivered
    const uint8_t* windowBase = nullptr;  // the asset's data
    AssetCatalogItem* item = nullptr;
    int32_t windowOffset = 0;
    int32_t windowSize = 0;
    int32_t size = 0;                     // expanded length
    KivraManager::KivraDecompressor decoder;
};

class CMorvekAssetInputStream : public Kivra::COrderedStream {
public:
    CMorvekAssetInputStream();                           // closed
    explicit CMorvekAssetInputStream(const char* name);  // opens the presentation asset of that name
    ~CMorvekAssetInputStream() override;
    CMorvekAssetInputStream(const CMorvekAssetInputStream&) = delete;
    CMorvekAssetInputStream& operator=(const CMorvekAssetInputStream&) = delete;

    // Finds, locks and starts reading the asset; false (and closed) when it
    // is missing, gives no data or expands to nothing.
    bool Open(const char* name);
    void Close();   // unlocks; the last lock unloads an asset that is not of the world's packs
    AssetCatalogItem* GetItem() const { return mLocked; }   // null while closed
    bool HasFailed() const { return mFailed; }   // a read met damaged data or the end of the stored bytes

    // Fewer than count when the expanded data ends or the stored data is damaged.
    uint32_t Read(void* destination, uint32_t count) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }
    // Rewinds, then reads forward to the target (offset from the start, or
    // from the end for origin 3), clamped to the expanded length; answers the target.
    int32_t Seek(int32_t origin, int32_t offset) override;
    int32_t Tell() override { return mSeek.position; }
    uint32_t WriteValue(const void*, uint32_t) override { return 0; }
    uint32_t WriteValues(const void*, uint32_t, uint32_t) override { return 0; }

    const SeekPtr& GetSeekPtr() const { return mSeek; }

private:
    bool Rewind();                      // back to the first expanded byte; false when the header is damaged
    bool RunsFillTheLength() const;
    bool ReadOneByte(uint8_t& byte);
    bool TakeStoredByte(uint8_t& byte); // the next stored byte, moving the window when it is used up
    bool Fail() { mFailed = true; return false; }

    SeekPtr mSeek;
    AssetCatalogItem* mLocked = nullptr;
    bool mFailed = false;
};

// The game's presentation reader: the runtime's reader over the asset stream,
// with the header checked first.
class MorvekBGFDeserializer : public Kivra::CBGFDeserializer {
public:
    explicit MorvekBGFDeserializer(Kivra::CKernel* kernel) : Kivra::CBGFDeserializer(kernel) {}
    // False with "Failed to open <name>" when the asset cannot be read, false
    // without a text when the header is not this reader's, false when the
    // content is damaged.
    bool Import(const char* name, Kivra::CPresentation* presentation) override;
};

// True when the stream holds a presentation header this game reads: tag
// "KivraBGF", version 1, header size 28. The stream is back where it was.
bool CheckPresentationHeader(Kivra::IStream& stream);

// The largest "aCmp" form of n source bytes: the header, the bytes, a run header per 127.
constexpr uint64_t CompressedPresentationBound(uint64_t n) { return 8 + n + (n + 126) / 127; }

} // namespace Morvek
