#pragma once
// The level-pack file (".lp", version 5): its records, their byte layout and
// the checked reading of a whole pack's tables. All integers are u32
// little-endian; offsets count from the start of the file.
//
//   header (80)  lead block (L)  string table (S)  entries (N x 64)
//   group-1 records, group-2 records and sections wherever the header says,
//   each section followed by its elements; group-1 and group-2 data blocks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kLevelPackMagic = 0x4150616B;  // bytes "kaPA"
constexpr uint32_t kLevelPackVersion = 5;
constexpr size_t kLevelPackHeaderSize = 80;
constexpr size_t kLevelPackEntrySize = 64;
constexpr size_t kLevelPackGroupRecordSize = 16;
constexpr size_t kLevelPackSectionSize = 288;
constexpr size_t kLevelPackElementSize = 16;
constexpr size_t kLevelPackBlobHeaderSize = 16;
constexpr uint32_t kLevelPackSizeMask = 0x00FFFFFF;  // entry sizes keep 24 bits
constexpr uint32_t kLevelPackEntryLoadModel = 0x1;   // entry flag: load this model at world load
constexpr uint32_t kLevelPackEntryPreload = 0x4;     // entry flag: always preload

struct LevelPackHeader {
    uint32_t magic = kLevelPackMagic;
    uint32_t version = kLevelPackVersion;
    uint32_t entryCount = 0;
    uint32_t word12 = 0;  // not interpreted
    uint32_t word16 = 0;  // not interpreted
    uint32_t word20 = 0;  // not interpreted; cleared when the pack closes
    uint32_t leadSize = 0;
    uint32_t stringSize = 0;
    uint32_t group1TableOffset = 0;
    uint32_t group1DataOffset = 0;
    uint32_t group1DataSize = 0;
    uint32_t group1Count = 0;
    uint32_t group2TableOffset = 0;
    uint32_t group2DataOffset = 0;
    uint32_t group2DataSize = 0;
    uint32_t group2Count = 0;
    uint32_t sectionCount = 0;
    uint32_t sectionTableOffset = 0;
    uint32_t word72 = 0;  // not interpreted
    uint32_t word76 = 0;  // not interpreted

    uint64_t StringTableOffset() const { return kLevelPackHeaderSize + uint64_t{leadSize}; }
    uint64_t EntryTableOffset() const { return StringTableOffset() + stringSize; }
};

struct LevelPackEntry {
    uint32_t nameCrc = 0;
    uint32_t typeId = 0;
    uint32_t groupMask = 0;
    uint32_t word12 = 0;         // not interpreted
    uint32_t secondNameCrc = 0;  // removed with nameCrc when a placeholder is replaced
    uint32_t pathOffset = 0;     // into the string table
    uint32_t words24[3] = {};    // not interpreted
    uint32_t streamPosition = 0;
    uint32_t size = 0;           // low 24 bits: byte size of the raw data
    uint32_t words44[2] = {};    // not interpreted
    uint32_t itemSlot = 0;       // stored 0; the bound item lives in a parallel array in memory
    int32_t section = -1;
    uint32_t flags = 0;

    uint32_t DataSize() const { return size & kLevelPackSizeMask; }
};

struct LevelPackGroupRecord {
    uint32_t entryIndex = 0;  // group 1: the entry; group 2: not interpreted
    uint32_t offset = 0;      // group 1: offset of the raw bytes in the group-1 data block
    uint32_t word8 = 0;
    uint32_t word12 = 0;
};

struct LevelPackSectionElement {
    uint32_t entryIndex = 0;
    uint32_t words[3] = {};
};

// A section record is kept as its 288 bytes; only two words mean anything.
struct LevelPackSection {
    uint8_t bytes[kLevelPackSectionSize] = {};
    std::vector<LevelPackSectionElement> elements;

    uint32_t ElementCount() const;
    uint32_t State() const;
    void SetElementCount(uint32_t count);
    void SetState(uint32_t state);
};

// Record encoding: exactly the stored bytes, field by field.
void EncodeLevelPackHeader(const LevelPackHeader& header, uint8_t out[kLevelPackHeaderSize]);
LevelPackHeader DecodeLevelPackHeader(const uint8_t in[kLevelPackHeaderSize]);
void EncodeLevelPackEntry(const LevelPackEntry& entry, uint8_t out[kLevelPackEntrySize]);
LevelPackEntry DecodeLevelPackEntry(const uint8_t in[kLevelPackEntrySize]);
void EncodeLevelPackGroupRecord(const LevelPackGroupRecord& record, uint8_t out[kLevelPackGroupRecordSize]);
LevelPackGroupRecord DecodeLevelPackGroupRecord(const uint8_t in[kLevelPackGroupRecordSize]);
void EncodeLevelPackElement(const LevelPackSectionElement& element, uint8_t out[kLevelPackElementSize]);
LevelPackSectionElement DecodeLevelPackElement(const uint8_t in[kLevelPackElementSize]);

// Lead-block blobs: {u32 name CRC, u32 length, u32 0, u32 0, data padded to 16}.
size_t LevelPackBlobSpan(uint32_t length);  // 16 + length rounded up to 16
void AppendLevelPackBlob(std::vector<uint8_t>& lead, uint32_t nameCrc, const void* data, uint32_t length);
// The first blob whose name CRC matches; false when there is none or the
// lead block is cut short before it.
bool FindLevelPackBlob(const uint8_t* lead, size_t leadSize, uint32_t nameCrc, const uint8_t** data, uint32_t* length);
// Both "CargoData::Init" and "CargoData::Final" hold the pack name.
bool LevelPackLeadIsConsistent(const uint8_t* lead, size_t leadSize, const char* packName);

// Where a pack's bytes come from: a file, or memory in tests.
class LevelPackSource {
public:
    virtual ~LevelPackSource() = default;
    virtual uint64_t Size() const = 0;
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t count) = 0;  // all or nothing
};

class LevelPackMemorySource : public LevelPackSource {
public:
    LevelPackMemorySource(const void* data, size_t size) : mData(static_cast<const uint8_t*>(data)), mSize(size) {}
    uint64_t Size() const override { return mSize; }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override;

private:
    const uint8_t* mData;
    size_t mSize;
};

// Every table of a pack, read and checked: each offset, count, string
// offset, entry index, block size and lead blob lies inside the file.
struct LevelPackTables {
    LevelPackHeader header;
    std::vector<uint8_t> lead;     // empty when the pack has none
    std::vector<char> strings;     // the string table, zero-terminated at its end
    std::vector<LevelPackEntry> entries;
    std::vector<LevelPackGroupRecord> group1;
    std::vector<LevelPackGroupRecord> group2;
    std::vector<LevelPackSection> sections;

    const char* EntryPath(size_t index) const { return strings.data() + entries[index].pathOffset; }
};

// Reads and checks the tables; on failure `error` names the file and the
// field ("<file>: group-1 record 3 names entry 90 of 12") and nothing is kept.
bool ReadLevelPackTables(LevelPackSource& source, const std::string& fileName, LevelPackTables& tables,
                         std::string& error);
