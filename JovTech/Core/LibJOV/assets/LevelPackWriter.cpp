/*
 * Serialises assets, extra blobs and an optional group-2 block into the bytes of a level pack.
 * Build first refuses content the format cannot hold, then assembles the lead block and string
 * table, derives the file offsets from their sizes, and fills a zeroed buffer. One index ties an
 * asset to its entry, group-1 record, section element and data offset, so these are written in a
 * single loop. WriteFile runs Build and moves the result into place; neither changes the writer,
 * so both can be called again.
 */
#include "JovTech/Core/LibJOV/assets/LevelPackWriter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

uint64_t Align16(uint64_t n)
{
    // Adding 15 and clearing the low four bits rounds up: 0 stays 0, 1 gives 16, 16 stays 16 and
    // 17 gives 32.
    return (n + 15) & ~uint64_t{15};
}

// The CRC of the file name with its extension: the pack's second key.
uint32_t FileNameCrc(const std::string& path)
{
    // "Shared/Scripts/common.lua" is keyed by "common.lua"; a path without a separator is hashed
    // whole, so its two keys are equal.
    const size_t slash = path.find_last_of("/\\");
    return NameCrc(path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
}

}  // namespace

void LevelPackWriter::AddBlob(const std::string& name, std::vector<uint8_t> data)
{
    mBlobs.emplace_back(name, std::move(data));
}

bool LevelPackWriter::SetGroup2Data(std::vector<uint8_t> data)
{
    if (!mGroup2Data.empty())
        return false;
    mGroup2Data = std::move(data);
    return true;
}

bool LevelPackWriter::Build(std::vector<uint8_t>& out, std::string& error) const
{
    out.clear();
    if (mAssets.empty()) {
        error = mPackName + ": a pack needs at least one asset";
        return false;
    }
    for (const LevelPackAsset& a : mAssets) {
        if (a.path.empty()) {
            error = mPackName + ": an asset has an empty path";
            return false;
        }
        // Entry sizes keep 24 bits; a larger asset could not be read back.
        if (a.data.size() > kLevelPackSizeMask) {
            error = mPackName + ": " + a.path + " holds " + std::to_string(a.data.size()) +
                    " bytes; a pack entry holds at most 16 MiB - 1";
            return false;
        }
    }

    std::vector<uint8_t> lead;
    const std::string name = mPackName;
    // The + 1 stores the terminating zero with the name, so a reader can use the blob as a C
    // string.
    AppendLevelPackBlob(lead, NameCrc("CargoData::Init"), name.c_str(), static_cast<uint32_t>(name.size() + 1));
    AppendLevelPackBlob(lead, NameCrc("CargoData::Final"), name.c_str(), static_cast<uint32_t>(name.size() + 1));
    for (const auto& [blobName, data] : mBlobs)
        AppendLevelPackBlob(lead, NameCrc(blobName.c_str()), data.data(), static_cast<uint32_t>(data.size()));

    std::vector<uint8_t> strings;
    std::vector<uint32_t> pathOffsets;
    for (const LevelPackAsset& a : mAssets) {
        // The offset is taken before the path is appended: "a.xml" and "b/c.lua" start at 0 and 6,
        // and their 14 bytes are padded to 16.
        pathOffsets.push_back(static_cast<uint32_t>(strings.size()));
        strings.insert(strings.end(), a.path.begin(), a.path.end());
        strings.push_back(0);
    }
    strings.resize(Align16(strings.size()), 0);

    const uint64_t n = mAssets.size();
    LevelPackHeader h;
    h.entryCount = static_cast<uint32_t>(n);
    h.leadSize = static_cast<uint32_t>(lead.size());
    h.stringSize = static_cast<uint32_t>(strings.size());
    // leadSize and stringSize must be set before this call, which adds them to the 80-byte header.
    const uint64_t entriesAt = h.EntryTableOffset();
    const uint64_t group1TableAt = entriesAt + n * kLevelPackEntrySize;
    const uint64_t group2TableAt = group1TableAt + n * kLevelPackGroupRecordSize;
    const uint64_t sectionAt = group2TableAt;  // no group-2 records
    // With one asset and the entries at E, the group-1 records start at E + 64, the section at E +
    // 80, its element at E + 368 and the data at E + 384.
    const uint64_t group1DataAt = Align16(sectionAt + kLevelPackSectionSize + n * kLevelPackElementSize);
    std::vector<uint32_t> dataOffsets;
    uint64_t group1Size = 0;
    for (const LevelPackAsset& a : mAssets) {
        dataOffsets.push_back(static_cast<uint32_t>(group1Size));
        // Sizes 5 and 20 give offsets 0 and 16 and a block of 48 bytes.
        group1Size = Align16(group1Size + a.data.size());
    }
    const uint64_t group2DataAt = group1DataAt + group1Size;
    const uint64_t total = group2DataAt + mGroup2Data.size();
    // The sums are kept in 64 bits, so an oversized pack is refused here before a narrowed offset
    // is written out.
    if (total > UINT32_MAX) {
        error = mPackName + ": the pack would pass 4 GiB";
        return false;
    }
    h.group1TableOffset = static_cast<uint32_t>(group1TableAt);
    h.group1DataOffset = static_cast<uint32_t>(group1DataAt);
    h.group1DataSize = static_cast<uint32_t>(group1Size);
    h.group1Count = h.entryCount;
    h.group2TableOffset = static_cast<uint32_t>(group2TableAt);
    h.group2DataOffset = static_cast<uint32_t>(group2DataAt);
    h.group2DataSize = static_cast<uint32_t>(mGroup2Data.size());
    h.group2Count = 0;
    h.sectionCount = 1;
    h.sectionTableOffset = static_cast<uint32_t>(sectionAt);

    // Zero filling supplies the padding between assets, which the copies below do not touch.
    out.assign(static_cast<size_t>(total), 0);
    EncodeLevelPackHeader(h, out.data());
    std::memcpy(&out[kLevelPackHeaderSize], lead.data(), lead.size());
    std::memcpy(&out[h.StringTableOffset()], strings.data(), strings.size());
    for (uint32_t i = 0; i < n; ++i) {
        const LevelPackAsset& a = mAssets[i];
        LevelPackEntry e;
        e.nameCrc = NameCrc(a.path.c_str());
        e.typeId = a.typeId;
        e.groupMask = a.groupMask;
        e.secondNameCrc = FileNameCrc(a.path);
        e.pathOffset = pathOffsets[i];
        e.size = static_cast<uint32_t>(a.data.size());
        e.section = -1;
        e.flags = a.flags;
        EncodeLevelPackEntry(e, &out[entriesAt + i * kLevelPackEntrySize]);
        EncodeLevelPackGroupRecord({i, dataOffsets[i], 0, 0}, &out[group1TableAt + i * kLevelPackGroupRecordSize]);
        EncodeLevelPackElement({i, {0, 0, 0}}, &out[sectionAt + kLevelPackSectionSize + i * kLevelPackElementSize]);
        // An empty asset at the end may have an offset equal to the size of `out`, so its position
        // must not be indexed.
        if (!a.data.empty())
            std::memcpy(&out[group1DataAt + dataOffsets[i]], a.data.data(), a.data.size());
    }
    LevelPackSection section;
    section.SetElementCount(h.entryCount);
    std::memcpy(&out[sectionAt], section.bytes, kLevelPackSectionSize);
    if (!mGroup2Data.empty())
        std::memcpy(&out[group2DataAt], mGroup2Data.data(), mGroup2Data.size());
    return true;
}

bool LevelPackWriter::WriteFile(const std::string& fileName, std::string& error) const
{
    std::vector<uint8_t> bytes;
    if (!Build(bytes, error))
        return false;
    // Several build trees may write the same file at once: each writes its own
    // temporary file and renames it into place.
    const std::string temp = fileName + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        error = temp + ": cannot be created";
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes buffered bytes, so a full disk may show up here; it runs after a short write
    // too, which releases the handle.
    const bool closed = std::fclose(f) == 0;
    // The rename is reached after a complete write and close, so a partial file does not replace
    // an existing target.
    if (!written || !closed || std::rename(temp.c_str(), fileName.c_str()) != 0) {
        std::remove(temp.c_str());
        error = fileName + ": cannot be written";
        return false;
    }
    return true;
}
