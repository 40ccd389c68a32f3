/*
 * Round-trip, corruption and limit tests for the level pack format, run on packs held in memory.
 * LevelPackWriter builds the bytes, mostly through BuildFixturePack, and ReadLevelPackTables
 * parses them into a LevelPackTables, whose entries, records and sections are compared with the
 * input or checked for range. The refusal tests damage a copy of a pack known to read well, so an
 * error comes from the damage and not from the fixture. An error has to carry the pack's file
 * name, and a refused read has to leave the entry list empty.
 */
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/assets/LevelPackFormat.h"
#include "JovTech/Core/LibJOV/assets/LevelPackWriter.h"
#include "JovTech/Core/LibJOV/assets/PackBytes.h"
#include "JovTech/Core/LibJOV/assets/tests/PackFixtures.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

// The source lives just for this call, while the tests go on using the tables after it is gone.
// The name test.lp is what the error checks below look for.
bool Read(const Bytes& pack, LevelPackTables& tables, std::string& error)
{
    LevelPackMemorySource source(pack.data(), pack.size());
    return ReadLevelPackTables(source, "test.lp", tables, error);
}

TEST(LevelPackFormat, WrittenPackReadsBackFieldForField)
{
    const Bytes pack = BuildFixturePack("trainingroom");
    LevelPackTables t;
    std::string error;
    ASSERT_TRUE(Read(pack, t, error)) << error;

    // The magic is stored low byte first: 0x4150616B puts 0x6B in byte 0. The second check pins
    // that order without going through LoadU32LE.
    EXPECT_EQ(LoadU32LE(pack.data()), 0x4150616Bu);
    EXPECT_EQ(pack[0], 0x6B);
    EXPECT_EQ(t.header.version, 5u);
    ASSERT_EQ(t.entries.size(), FixtureAssets().size());
    EXPECT_EQ(t.header.group1Count, t.entries.size());
    ASSERT_EQ(t.sections.size(), 1u);
    EXPECT_EQ(t.sections[0].ElementCount(), t.entries.size());
    EXPECT_EQ(t.sections[0].elements[2].entryIndex, 2u);
    // The pack was built as trainingroom, so this passes because the lead check ignores case.
    EXPECT_TRUE(LevelPackLeadIsConsistent(t.lead.data(), t.lead.size(), "TRAININGROOM"));

    for (size_t i = 0; i < t.entries.size(); ++i) {
        const LevelPackAsset& a = FixtureAssets()[i];
        const LevelPackEntry& e = t.entries[i];
        EXPECT_STREQ(t.EntryPath(i), a.path.c_str());
        EXPECT_EQ(e.nameCrc, NameCrc(a.path.c_str()));
        EXPECT_EQ(e.typeId, a.typeId);
        EXPECT_EQ(e.DataSize(), a.data.size());
        EXPECT_EQ(e.flags, a.flags);
        EXPECT_EQ(e.groupMask, a.groupMask);
        EXPECT_EQ(e.section, -1);
        const LevelPackGroupRecord& r = t.group1[i];
        ASSERT_EQ(r.entryIndex, i);
        // Record offsets count from the start of the group-1 data block, not of the file. The last
        // fixture asset has no data, so its range is empty and equals an empty vector.
        const uint8_t* bytes = pack.data() + t.header.group1DataOffset + r.offset;
        EXPECT_EQ(Bytes(bytes, bytes + e.DataSize()), a.data) << a.path;
    }
    // The same input gives the same bytes.
    EXPECT_EQ(BuildFixturePack("trainingroom"), pack);
}

TEST(LevelPackFormat, LeadBlockNeedsBothCargoBlobsNamingThePack)
{
    Bytes lead;
    // Length 3 covers the two letters and the closing zero byte.
    AppendLevelPackBlob(lead, NameCrc("CargoData::Init"), "gp", 3);
    EXPECT_FALSE(LevelPackLeadIsConsistent(lead.data(), lead.size(), "gp"));  // no "CargoData::Final"
    AppendLevelPackBlob(lead, NameCrc("Other"), "xyz", 3);
    AppendLevelPackBlob(lead, NameCrc("CargoData::Final"), "GP", 3);
    EXPECT_TRUE(LevelPackLeadIsConsistent(lead.data(), lead.size(), "gp"));
    EXPECT_FALSE(LevelPackLeadIsConsistent(lead.data(), lead.size(), "gp2"));

    const uint8_t* data = nullptr;
    uint32_t length = 0;
    ASSERT_TRUE(FindLevelPackBlob(lead.data(), lead.size(), NameCrc("Other"), &data, &length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(data, "xyz", 3), 0);
    // A blob whose length runs past the block ends the search.
    StoreU32LE(&lead[4], 1000);
    // The first blob's length word sits at byte 4. Reaching "Other" means stepping over that blob,
    // and 1000 bytes lead past the block, so "Other" is not found although its own bytes are
    // intact.
    EXPECT_FALSE(FindLevelPackBlob(lead.data(), lead.size(), NameCrc("Other"), &data, &length));
}

TEST(LevelPackFormat, BadFieldsAreRefusedNamingFileAndField)
{
    const Bytes good = BuildFixturePack("gp");
    LevelPackTables t;
    std::string error;
    ASSERT_TRUE(Read(good, t, error));
    const LevelPackHeader h = t.header;
    const size_t entry0 = static_cast<size_t>(h.EntryTableOffset());
    const size_t section0 = h.sectionTableOffset;

    // Each case overwrites one 32-bit word and gives text the error must contain. Group-1 records
    // are 16 bytes with the entry index first, so table + 16 is the index in record 1 and table +
    // 4 the data offset in record 0. Setting that offset to group1DataSize puts the 15 bytes of
    // record 0 past the end of the block. An oversized entry is reported through the record that
    // points at it.
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        const char* field;
    } cases[] = {
        {"magic", 0, 0x12345678, "magic"},
        {"version", 4, 4, "version"},
        {"no entries", 8, 0, "entry count"},
        {"too many entries", 8, 0x10000000, "entry count"},
        {"lead size", 24, 0xFFFFFFF0, "lead block"},
        {"string size", 28, 0x7FFFFFFF, "string table"},
        {"path offset", entry0 + 20, 0xFFFF, "string offset"},
        {"group-1 table", 32, 0xFFFFFFF0, "group-1 record table"},
        {"group-1 data", 40, 0x7FFFFFFF, "group-1 data block"},
        {"group-1 count", 44, 0x00FFFFFF, "group-1 record table"},
        {"group-1 entry index", h.group1TableOffset + 16, 99, "group-1 record 1 names entry 99"},
        {"group-1 offset", h.group1TableOffset + 4, h.group1DataSize, "group-1 record 0 data"},
        {"entry size", entry0 + 40, 0x00FFFFFF, "group-1 record 0 data"},
        {"group-2 data", 56, 0x7FFFFFFF, "group-2 data block"},
        {"group-2 count", 60, 0x01000000, "group-2 record table"},
        {"section count", 64, 0x00100000, "section count"},
        {"section elements", section0 + 4, 0x00FFFFFF, "section 0 element count"},
        {"section element index", section0 + kLevelPackSectionSize, 1000, "section 0 element 0 names entry 1000"},
    };
    for (const Case& c : cases) {
        // A fresh copy keeps the damage to one field, so no earlier case can cause the error.
        Bytes bad = good;
        StoreU32LE(&bad[c.offset], c.value);
        EXPECT_FALSE(Read(bad, t, error)) << c.what;
        EXPECT_NE(error.find("test.lp: "), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << c.what << ": " << error;
        // The good read above filled t, so an empty list shows that a failure also discards
        // earlier results.
        EXPECT_TRUE(t.entries.empty()) << c.what;
    }
    // A file shorter than its header.
    Bytes cut(good.begin(), good.begin() + 40);
    // The section count patched above lies at offset 64, so 40 bytes end inside the header.
    EXPECT_FALSE(Read(cut, t, error));
    EXPECT_NE(error.find("header"), std::string::npos);
}

TEST(LevelPackFormat, WriterRefusesWhatThePackCannotHold)
{
    std::string error;
    Bytes out;
    LevelPackWriter empty("gp");
    EXPECT_FALSE(empty.Build(out, error));

    LevelPackWriter big("gp");
    // This size is 0x1000000, one more than 24 bits can hold. The asset further down has 0xFFFFFF
    // bytes and must pass.
    big.AddAsset({"Shared/big.dds", ASSET_TYPE_TEXTURE, Bytes(16 * 1024 * 1024), 0, 0});
    EXPECT_FALSE(big.Build(out, error));
    EXPECT_NE(error.find("Shared/big.dds"), std::string::npos);

    LevelPackWriter largest("gp");
    largest.AddAsset({"Shared/largest.dds", ASSET_TYPE_TEXTURE, Bytes(16 * 1024 * 1024 - 1, 7), 0, 0});
    ASSERT_TRUE(largest.Build(out, error)) << error;
    LevelPackTables t;
    ASSERT_TRUE(Read(out, t, error)) << error;
    EXPECT_EQ(t.entries[0].DataSize(), 16u * 1024 * 1024 - 1);
}

// Mutated packs: each is refused, or read with every range it reports
// inside the file (AddressSanitizer checks the reads made here), walked as
// the catalog walks it: paths, group-1 bytes, section elements, the lead.
TEST(LevelPackFormat, MutatedPacksAreRefusedOrReadInsideTheFile)
{
    const Bytes good = BuildFixturePack("trainingroom");
    size_t refused = 0;
    Mutate::Mutator(good).ForEach(4000, [&](const Mutate::Copy& copy) {
        LevelPackMemorySource source(copy.data(), copy.size());
        LevelPackTables t;
        std::string error;
        if (!ReadLevelPackTables(source, "fuzz.lp", t, error)) {
            ++refused;
            // With position 0, rfind is a starts-with test.
            EXPECT_EQ(error.rfind("fuzz.lp: ", 0), 0u) << copy.what() << ": " << error;
            EXPECT_TRUE(t.entries.empty()) << copy.what();
            // Leaves the lambda for this copy alone, as a failing ASSERT below does too; the next
            // copy still runs.
            return;
        }
        // back() needs a non-empty table. With a zero as the last byte, a path that starts inside
        // the table also ends inside it, which keeps strlen below in range.
        ASSERT_FALSE(t.strings.empty()) << copy.what();
        ASSERT_EQ(t.strings.back(), '\0') << copy.what();
        for (size_t i = 0; i < t.entries.size(); ++i) {
            ASSERT_LT(t.entries[i].pathOffset, t.strings.size()) << copy.what();
            EXPECT_LT(std::strlen(t.EntryPath(i)), t.strings.size());
        }
        for (const LevelPackGroupRecord& r : t.group1) {
            ASSERT_LT(r.entryIndex, t.entries.size()) << copy.what();
            const uint32_t size = t.entries[r.entryIndex].DataSize();
            std::vector<uint8_t> data(size);
            // Widening to 64 bits before adding keeps two large 32-bit values from wrapping round
            // to a small offset that would look valid.
            EXPECT_TRUE(source.ReadAt(uint64_t{t.header.group1DataOffset} + r.offset, data.data(), size)) << copy.what();
        }
        for (const LevelPackSection& section : t.sections)
            for (const LevelPackSectionElement& e : section.elements)
                EXPECT_LT(e.entryIndex, t.entries.size()) << copy.what();
        const uint8_t* blob = nullptr;
        uint32_t length = 0;
        if (FindLevelPackBlob(t.lead.data(), t.lead.size(), NameCrc("CargoData::Final"), &blob, &length)) {
            EXPECT_LE(blob + length, t.lead.data() + t.lead.size());
        }
        // Either result is fine for a damaged lead; the call is made for the reads it does.
        LevelPackLeadIsConsistent(t.lead.data(), t.lead.size(), "trainingroom");
    });
    // The two bounds show that both branches ran: many copies were refused, and some were still
    // readable.
    EXPECT_GT(refused, 1000u);
    EXPECT_LT(refused, 4000u);
}

}  // namespace
