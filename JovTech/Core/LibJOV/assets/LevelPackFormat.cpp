/*
 * Converts the records of a level pack between structs and 32-bit little-endian words, handles the
 * named blobs of its lead block, and loads a pack's tables from a byte source. ReadLevelPackTables
 * is the entry point: it hands the work to ReadTables, which goes through header, lead block,
 * strings, entries, groups and sections in that order, because later checks lean on what earlier
 * steps loaded. Counts, offsets and sizes from the file are tested against the file size before
 * memory is sized by them. The first failed check stops the load with a message that names the
 * file, and the caller gets empty tables.
 */
#include "JovTech/Core/LibJOV/assets/LevelPackFormat.h"

#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <cstring>
#include <iterator>
#include <strings.h>

namespace {

// Name CRCs of the two blobs that frame a consistent lead block.
constexpr uint32_t kCargoInitCrc = 0x5BBD7D82;   // "CargoData::Init"
constexpr uint32_t kCargoFinalCrc = 0x51FA0D33;  // "CargoData::Final"

// Writes the words back to back with no bounds check, so the list's length must match the record
// size: sixteen words fill a 64-byte entry, twenty fill the 80-byte header.
void StoreWords(uint8_t* out, std::initializer_list<uint32_t> words)
{
    for (const uint32_t w : words) {
        StoreU32LE(out, w);
        out += 4;
    }
}

std::string Describe(const std::string& file, const std::string& what)
{
    return file + ": " + what;
}

}  // namespace

// The section's raw bytes are the only home of these values, so an unchanged section can be
// written back exactly as it was read. Setting the element count rewrites just the stored word and
// leaves the elements vector alone; a caller that adds or removes elements has to update both.
uint32_t LevelPackSection::ElementCount() const { return LoadU32LE(bytes + 4); }
uint32_t LevelPackSection::State() const { return LoadU32LE(bytes + 16); }
void LevelPackSection::SetElementCount(uint32_t count) { StoreU32LE(bytes + 4, count); }
void LevelPackSection::SetState(uint32_t state) { StoreU32LE(bytes + 16, state); }

void EncodeLevelPackHeader(const LevelPackHeader& h, uint8_t out[kLevelPackHeaderSize])
{
    StoreWords(out, {h.magic, h.version, h.entryCount, h.word12, h.word16, h.word20, h.leadSize, h.stringSize,
                     h.group1TableOffset, h.group1DataOffset, h.group1DataSize, h.group1Count, h.group2TableOffset,
                     h.group2DataOffset, h.group2DataSize, h.group2Count, h.sectionCount, h.sectionTableOffset,
                     h.word72, h.word76});
}

LevelPackHeader DecodeLevelPackHeader(const uint8_t in[kLevelPackHeaderSize])
{
    LevelPackHeader h;
    // The position in this array is the file position: item i is loaded from byte 4 * i, so
    // leadSize, item 6, comes from byte 24. The order must stay the same as in
    // EncodeLevelPackHeader.
    uint32_t* fields[] = {&h.magic, &h.version, &h.entryCount, &h.word12, &h.word16, &h.word20, &h.leadSize,
                          &h.stringSize, &h.group1TableOffset, &h.group1DataOffset, &h.group1DataSize,
                          &h.group1Count, &h.group2TableOffset, &h.group2DataOffset, &h.group2DataSize,
                          &h.group2Count, &h.sectionCount, &h.sectionTableOffset, &h.word72, &h.word76};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = LoadU32LE(in + 4 * i);
    return h;
}

void EncodeLevelPackEntry(const LevelPackEntry& e, uint8_t out[kLevelPackEntrySize])
{
    StoreWords(out, {e.nameCrc, e.typeId, e.groupMask, e.word12, e.secondNameCrc, e.pathOffset, e.words24[0],
                     e.words24[1], e.words24[2], e.streamPosition, e.size, e.words44[0], e.words44[1], e.itemSlot,
                     static_cast<uint32_t>(e.section), e.flags});
}

LevelPackEntry DecodeLevelPackEntry(const uint8_t in[kLevelPackEntrySize])
{
    LevelPackEntry e;
    e.nameCrc = LoadU32LE(in + 0);
    e.typeId = LoadU32LE(in + 4);
    e.groupMask = LoadU32LE(in + 8);
    e.word12 = LoadU32LE(in + 12);
    e.secondNameCrc = LoadU32LE(in + 16);
    e.pathOffset = LoadU32LE(in + 20);
    for (int i = 0; i < 3; ++i)
        e.words24[i] = LoadU32LE(in + 24 + 4 * i);
    e.streamPosition = LoadU32LE(in + 36);
    e.size = LoadU32LE(in + 40);
    e.words44[0] = LoadU32LE(in + 44);
    e.words44[1] = LoadU32LE(in + 48);
    e.itemSlot = LoadU32LE(in + 52);
    // The section is signed in memory but stored as a plain word, so -1 is written as 0xFFFFFFFF
    // and comes back as -1.
    e.section = static_cast<int32_t>(LoadU32LE(in + 56));
    e.flags = LoadU32LE(in + 60);
    return e;
}

void EncodeLevelPackGroupRecord(const LevelPackGroupRecord& r, uint8_t out[kLevelPackGroupRecordSize])
{
    StoreWords(out, {r.entryIndex, r.offset, r.word8, r.word12});
}

LevelPackGroupRecord DecodeLevelPackGroupRecord(const uint8_t in[kLevelPackGroupRecordSize])
{
    // The braces fill members by position, so the order in which the struct declares them has to
    // follow the file order. The same holds for DecodeLevelPackElement.
    return {LoadU32LE(in), LoadU32LE(in + 4), LoadU32LE(in + 8), LoadU32LE(in + 12)};
}

void EncodeLevelPackElement(const LevelPackSectionElement& e, uint8_t out[kLevelPackElementSize])
{
    StoreWords(out, {e.entryIndex, e.words[0], e.words[1], e.words[2]});
}

LevelPackSectionElement DecodeLevelPackElement(const uint8_t in[kLevelPackElementSize])
{
    return {LoadU32LE(in), {LoadU32LE(in + 4), LoadU32LE(in + 8), LoadU32LE(in + 12)}};
}

size_t LevelPackBlobSpan(uint32_t length)
{
    // Rounds the data up to a multiple of 16 and adds the header: length 20 gives 32 data bytes,
    // 32 stays 32, and 0 leaves the header alone. Widening before the addition keeps a length near
    // the 32-bit limit from wrapping where size_t has 64 bits.
    return kLevelPackBlobHeaderSize + ((static_cast<size_t>(length) + 15) & ~size_t{15});
}

void AppendLevelPackBlob(std::vector<uint8_t>& lead, uint32_t nameCrc, const void* data, uint32_t length)
{
    const size_t at = lead.size();
    // The resize zero-fills the header and the padding. It may also move the vector's storage, so
    // data must not point into lead.
    lead.resize(at + LevelPackBlobSpan(length), 0);
    StoreWords(&lead[at], {nameCrc, length, 0, 0});
    // An empty blob has no data byte to index and its data pointer may be null, so the copy is
    // skipped.
    if (length != 0)
        std::memcpy(&lead[at + kLevelPackBlobHeaderSize], data, length);
}

bool FindLevelPackBlob(const uint8_t* lead, size_t leadSize, uint32_t nameCrc, const uint8_t** data, uint32_t* length)
{
    // Walks the blobs from the start, each one's length giving the place of the next. The first
    // match wins when a name occurs twice. The result points into lead and lasts only as long as
    // that memory; the outputs are left untouched when nothing is found.
    size_t at = 0;
    while (lead != nullptr && RangeFits(at, kLevelPackBlobHeaderSize, leadSize)) {
        const uint32_t crc = LoadU32LE(lead + at);
        const uint32_t size = LoadU32LE(lead + at + 4);
        if (!RangeFits(at + kLevelPackBlobHeaderSize, size, leadSize))
            return false;
        if (crc == nameCrc) {
            *data = lead + at + kLevelPackBlobHeaderSize;
            *length = size;
            return true;
        }
        // The padding must lie inside the block as well before the walk steps over it. A matching
        // blob has already been returned by then, so its own padding is not required.
        const size_t span = LevelPackBlobSpan(size);
        if (span > leadSize - at)
            return false;
        at += span;
    }
    return false;
}

bool LevelPackLeadIsConsistent(const uint8_t* lead, size_t leadSize, const char* packName)
{
    const uint8_t* init = nullptr;
    const uint8_t* final = nullptr;
    uint32_t initLength = 0;
    uint32_t finalLength = 0;
    if (!FindLevelPackBlob(lead, leadSize, kCargoInitCrc, &init, &initLength) ||
        !FindLevelPackBlob(lead, leadSize, kCargoFinalCrc, &final, &finalLength))
        return false;
    // The blob texts are zero-terminated inside their own data.
    auto text = [](const uint8_t* data, uint32_t length) -> std::string {
        // The search is bounded by the blob's length, so text without a terminator becomes an
        // empty string instead of being read past its end.
        const void* zero = std::memchr(data, 0, length);
        return zero == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data));
    };
    const std::string a = text(init, initLength);
    const std::string b = text(final, finalLength);
    // Both blobs must hold the pack's name, ignoring case. The emptiness test stops two blank or
    // unterminated texts from counting as a match.
    return !a.empty() && packName != nullptr && strcasecmp(a.c_str(), b.c_str()) == 0 &&
           strcasecmp(a.c_str(), packName) == 0;
}

bool LevelPackMemorySource::ReadAt(uint64_t offset, void* buffer, size_t count)
{
    // A read is all or nothing: a range that does not fit copies no bytes.
    if (!RangeFits(offset, count, mSize))
        return false;
    if (count != 0)
        std::memcpy(buffer, mData + offset, count);
    return true;
}

namespace {

// Reads `count` records of `recordSize` bytes at `offset`, after checking
// that they lie inside the file.
template <class Record, class Decode>
bool ReadRecords(LevelPackSource& source, uint64_t offset, uint32_t count, size_t recordSize, Decode decode,
                 std::vector<Record>& out)
{
    // The product is formed in 64 bits, so a huge count cannot wrap to a small size, and the range
    // check comes before the allocation that depends on it.
    const uint64_t bytes = uint64_t{count} * recordSize;
    if (!RangeFits(offset, bytes, source.Size()))
        return false;
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    if (!source.ReadAt(offset, raw.data(), raw.size()))
        return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = decode(&raw[i * recordSize]);
    return true;
}

bool ReadTables(LevelPackSource& source, const std::string& file, LevelPackTables& t, std::string& error)
{
    const uint64_t fileSize = source.Size();
    // Sets the message and returns false, so that each check can report and leave in one
    // statement.
    auto fail = [&](const std::string& what) {
        error = Describe(file, what);
        return false;
    };
    uint8_t raw[kLevelPackHeaderSize];
    if (fileSize < kLevelPackHeaderSize || !source.ReadAt(0, raw, sizeof raw))
        return fail("file is shorter than the 80-byte header");
    LevelPackHeader& h = t.header;
    h = DecodeLevelPackHeader(raw);
    if (h.magic != kLevelPackMagic)
        return fail("bad magic");
    if (h.version != kLevelPackVersion)
        return fail("version " + std::to_string(h.version) + " is not 5");
    if (h.entryCount == 0)
        return fail("entry count is 0");

    if (!RangeFits(kLevelPackHeaderSize, h.leadSize, fileSize))
        return fail("lead block size runs past the end of the file");
    t.lead.resize(h.leadSize);
    if (h.leadSize != 0 && !source.ReadAt(kLevelPackHeaderSize, t.lead.data(), h.leadSize))
        return fail("lead block cannot be read");

    if (!RangeFits(h.StringTableOffset(), h.stringSize, fileSize))
        return fail("string table size runs past the end of the file");
    // The extra zero ends the table even when the file's last string does not. The entry check
    // below searches only the stored bytes, so this added zero does not count as a path's
    // terminator.
    t.strings.assign(size_t{h.stringSize} + 1, '\0');
    if (h.stringSize != 0 && !source.ReadAt(h.StringTableOffset(), t.strings.data(), h.stringSize))
        return fail("string table cannot be read");

    if (!ReadRecords(source, h.EntryTableOffset(), h.entryCount, kLevelPackEntrySize, DecodeLevelPackEntry,
                     t.entries))
        return fail("entry count " + std::to_string(h.entryCount) + " runs past the end of the file");
    // With a 10-byte table and offset 7, a zero must appear in bytes 7 to 9. Since the entry count
    // is not 0, a pack with an empty string table fails here.
    for (size_t i = 0; i < t.entries.size(); ++i) {
        const LevelPackEntry& e = t.entries[i];
        // The path must start inside the table and end before its end.
        if (e.pathOffset >= h.stringSize ||
            std::memchr(&t.strings[e.pathOffset], 0, h.stringSize - e.pathOffset) == nullptr)
            return fail("entry " + std::to_string(i) + " string offset " + std::to_string(e.pathOffset) +
                        " lies outside the string table");
    }

    if (h.group1Count != 0) {
        if (!ReadRecords(source, h.group1TableOffset, h.group1Count, kLevelPackGroupRecordSize,
                         DecodeLevelPackGroupRecord, t.group1))
            return fail("group-1 record table runs past the end of the file");
        if (!RangeFits(h.group1DataOffset, h.group1DataSize, fileSize))
            return fail("group-1 data block runs past the end of the file");
        for (size_t i = 0; i < t.group1.size(); ++i) {
            const LevelPackGroupRecord& r = t.group1[i];
            // The index has to be checked first, because the next test uses it to look up the
            // entry's data size. The record's offset counts from the start of the group-1 data
            // block, not of the file.
            if (r.entryIndex >= h.entryCount)
                return fail("group-1 record " + std::to_string(i) + " names entry " + std::to_string(r.entryIndex) +
                            " of " + std::to_string(h.entryCount));
            if (!RangeFits(r.offset, t.entries[r.entryIndex].DataSize(), h.group1DataSize))
                return fail("group-1 record " + std::to_string(i) + " data runs past the group-1 data block");
        }
    }
    if (h.group2Count != 0) {
        if (!ReadRecords(source, h.group2TableOffset, h.group2Count, kLevelPackGroupRecordSize,
                         DecodeLevelPackGroupRecord, t.group2))
            return fail("group-2 record table runs past the end of the file");
    }
    if (!RangeFits(h.group2DataOffset, h.group2DataSize, fileSize))
        return fail("group-2 data block runs past the end of the file");

    if (h.sectionCount != 0) {
        const uint64_t tableBytes = uint64_t{h.sectionCount} * kLevelPackSectionSize;
        if (!RangeFits(h.sectionTableOffset, tableBytes, fileSize))
            return fail("section count " + std::to_string(h.sectionCount) + " runs past the end of the file");
        t.sections.resize(h.sectionCount);
        // All section records come first, followed by their element lists in the same order with
        // no gaps. No list stores its own offset, so this running position has to pass every
        // record and then each list in turn.
        uint64_t at = h.sectionTableOffset;
        for (LevelPackSection& s : t.sections) {
            if (!source.ReadAt(at, s.bytes, kLevelPackSectionSize))
                return fail("section table cannot be read");
            at += kLevelPackSectionSize;
        }
        for (size_t i = 0; i < t.sections.size(); ++i) {
            LevelPackSection& s = t.sections[i];
            if (!ReadRecords(source, at, s.ElementCount(), kLevelPackElementSize, DecodeLevelPackElement, s.elements))
                return fail("section " + std::to_string(i) + " element count " + std::to_string(s.ElementCount()) +
                            " runs past the end of the file");
            at += uint64_t{s.ElementCount()} * kLevelPackElementSize;
            for (size_t k = 0; k < s.elements.size(); ++k)
                if (s.elements[k].entryIndex >= h.entryCount)
                    return fail("section " + std::to_string(i) + " element " + std::to_string(k) + " names entry " +
                                std::to_string(s.elements[k].entryIndex) + " of " + std::to_string(h.entryCount));
        }
    }
    return true;
}

}  // namespace

bool ReadLevelPackTables(LevelPackSource& source, const std::string& fileName, LevelPackTables& tables,
                         std::string& error)
{
    // Clearing first keeps data from an earlier load out of the result. Clearing again on failure
    // drops the tables that were filled before the failed check, while the message stays in error.
    tables = LevelPackTables{};
    error.clear();
    if (ReadTables(source, fileName, tables, error))
        return true;
    tables = LevelPackTables{};
    return false;
}
