// The binary packfile container: what the writer puts in the file, what the
// reader gets back from a stream that cannot seek, and how it refuses damage.
#include "hkPackfileContainer.h"

#include "PackfileTestStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

namespace {

// The two signatures differ, so the byte checks on the class-name entries can tell which entry
// they have read.
constexpr hkUint32 kRootSignature = 0x2772c11e;
constexpr hkUint32 kDataSignature = 0xc2a461e4;

// Three sections: class names, an empty types section, and objects that point
// at each other through local, global and imported pointers.
//   data 0:  the root object (pointer at 4 to the physics data at 16,
//            pointer at 8 imported from the export "physicsData",
//            pointer at 12 to the root's class name in section 0)
//   data 16: the physics data object, exported as "physicsData"
struct SamplePackfile {
    hkPackfileContainer c;
    hkUint32 rootName = 0;
    hkUint32 dataName = 0;

    // The rules decide the byte order of the whole file. Tests that patch bytes with put32 use the
    // default rules and rely on those being little-endian.
    explicit SamplePackfile(hkPackfileLayoutRules rules = {})
    {
        c.m_layoutRules = rules;
        c.m_userTag = 0x1234;
        c.m_sections.resize(3);
        hkPackfileSection& names = c.m_sections[0];
        names.m_tag = "__classnames__";
        // addClassName returns the offset of the name's first character, not of its entry: 4 bytes
        // of signature and the 0x09 come before it, so rootName is 5. The signature is stored at
        // once in the given byte order, which must therefore match the layout rules.
        rootName = names.addClassName(kRootSignature, "hkRootLevelContainer", rules.m_littleEndian);
        dataName = names.addClassName(kDataSignature, "hkpPhysicsData", rules.m_littleEndian);
        c.m_sections[1].m_tag = "__types__";
        hkPackfileSection& data = c.m_sections[2];
        data.m_tag = "__data__";
        data.m_data.resize(32);
        // The 32 bytes all differ (i * 7 ends at 217), so a byte that is lost or moved shows up
        // when the data is compared.
        for (size_t i = 0; i < data.m_data.size(); ++i)
            data.m_data[i] = static_cast<hkUint8>(i * 7);
        // A local fixup is {pointer, target} within one section. A global one adds the target's
        // section in between, and a virtual one is {object, section of the class name, offset of
        // the name}. A pointer slot takes 4 bytes and may appear in only one table, so 4, 8 and 12
        // are each used once.
        data.m_localFixups = {{4, 16}};
        data.m_globalFixups = {{12, 0, rootName}};
        data.m_virtualFixups = {{0, 0, rootName}, {16, 0, dataName}};
        data.m_exports = {{16, "physicsData"}};
        data.m_imports = {{8, "physicsData"}};
        // The contents are the root object at the start of the data section, and their class name
        // must be the start of a name in section 0.
        c.m_contentsSectionIndex = 2;
        c.m_contentsSectionOffset = 0;
        c.m_contentsClassNameSectionIndex = 0;
        c.m_contentsClassNameSectionOffset = rootName;
    }

    std::string bytes() const
    {
        std::ostringstream out;
        std::string message;
        // This is EXPECT because ASSERT cannot be used in a function that returns a value. On
        // failure the caller goes on with whatever was written.
        EXPECT_TRUE(c.write(out, &message)) << message;
        return out.str();
    }
};

// Reads low byte first on any host. Each char goes through hkUint8 because a signed char such as
// 0xe0 would otherwise be sign-extended and set the upper bits. The caller must leave 4 bytes from
// at onwards.
hkUint32 get32(const std::string& b, size_t at)
{
    return hkUint32(hkUint8(b[at])) | hkUint32(hkUint8(b[at + 1])) << 8 | hkUint32(hkUint8(b[at + 2])) << 16
        | hkUint32(hkUint8(b[at + 3])) << 24;
}

// Overwrites 4 bytes in place, low byte first, so the file keeps its length and the positions
// found earlier stay valid.
void put32(std::string& b, size_t at, hkUint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (8 * i));
}

// Field positions of a little-endian file's section headers.
size_t sectionHeader(int section) { return 64 + 48 * size_t(section); }
// The word at +20 of a section header is the section's start, counted from the beginning of the
// file.
size_t dataStart(const std::string& b, int section) { return get32(b, sectionHeader(section) + 20); }
// Six offsets follow from +24, each relative to the section's start: the five tables, then the
// section's end at +44. Section 2's header is at 64 + 96 = 160, so its global table offset is read
// at 188 and added to the start read at 180. The local table begins where the objects end.
size_t tableStart(const std::string& b, int section, int field)  // 0 local, 1 global, 2 virtual, 3 exports, 4 imports
{
    return dataStart(b, section) + get32(b, sectionHeader(section) + 24 + 4 * size_t(field));
}

// Reads through a buffer that counts seeks. The name given here is the one the damage tests look
// for in the messages. The seek count is handed back even when the read fails.
bool readFrom(const std::string& bytes, hkPackfileContainer& into, std::string* message, int* seeks = nullptr)
{
    ForwardOnlyBuf buf(bytes);
    std::istream in(&buf);
    const bool ok = into.read(in, "crate.hkx", message);
    if (seeks)
        *seeks = buf.seeks;
    return ok;
}

// The order of the arguments matters: a is what was written and b what was read back, so b's data
// may be longer by its padding. A failed ASSERT leaves only this helper, and the calling test goes
// on.
void expectMemberEqual(const hkPackfileContainer& a, const hkPackfileContainer& b)
{
    EXPECT_EQ(a.m_userTag, b.m_userTag);
    EXPECT_EQ(a.m_fileVersion, b.m_fileVersion);
    EXPECT_EQ(a.m_layoutRules, b.m_layoutRules);
    EXPECT_EQ(a.m_contentsSectionIndex, b.m_contentsSectionIndex);
    EXPECT_EQ(a.m_contentsSectionOffset, b.m_contentsSectionOffset);
    EXPECT_EQ(a.m_contentsClassNameSectionIndex, b.m_contentsClassNameSectionIndex);
    EXPECT_EQ(a.m_contentsClassNameSectionOffset, b.m_contentsClassNameSectionOffset);
    EXPECT_EQ(a.m_contentsVersion, b.m_contentsVersion);
    ASSERT_EQ(a.m_sections.size(), b.m_sections.size());
    for (size_t i = 0; i < a.m_sections.size(); ++i) {
        SCOPED_TRACE(a.m_sections[i].m_tag);
        const hkPackfileSection& x = a.m_sections[i];
        const hkPackfileSection& y = b.m_sections[i];
        EXPECT_EQ(x.m_tag, y.m_tag);
        // The writer pads the objects to 16 bytes; what was there comes back unchanged.
        ASSERT_GE(y.m_data.size(), x.m_data.size());
        EXPECT_EQ(y.m_data.size() % 16, 0u);
        // The bytes under the pointer slots are compared too. The reader must leave them as they
        // were stored and answer pointers through getPointer instead of patching m_data. The size
        // check above keeps std::equal from running past the end of y.
        EXPECT_TRUE(std::equal(x.m_data.begin(), x.m_data.end(), y.m_data.begin()));
        EXPECT_EQ(x.m_localFixups, y.m_localFixups);
        EXPECT_EQ(x.m_globalFixups, y.m_globalFixups);
        EXPECT_EQ(x.m_virtualFixups, y.m_virtualFixups);
        EXPECT_EQ(x.m_exports, y.m_exports);
        EXPECT_EQ(x.m_imports, y.m_imports);
    }
}

} // namespace

TEST(PackfileContainer, WrittenFileReadsBackMemberEqualWithPointersResolvedAndNoSeek)
{
    // One layout of each byte order, so each swap on the way out has to be undone on the way in.
    for (const hkPackfileLayoutRules rules : {hkPackfileLayoutRules{4, 1, 0, 1}, hkPackfileLayoutRules{4, 0, 1, 1}}) {
        SCOPED_TRACE(int(rules.m_littleEndian));
        SamplePackfile sample(rules);
        hkPackfileContainer back;
        std::string message;
        // Starts at -1 so that 0 can only come from the buffer's own count.
        int seeks = -1;
        ASSERT_TRUE(readFrom(sample.bytes(), back, &message, &seeks)) << message;
        EXPECT_EQ(seeks, 0);
        expectMemberEqual(sample.c, back);

        const hkUint8* data = back.m_sections[2].m_data.data();
        const hkUint8* names = back.m_sections[0].m_data.data();
        // Resolved pointers are addresses inside the container's own section buffers, so they hold
        // only while those sections stay alive and unchanged.
        EXPECT_EQ(back.getPointer(2, 4), data + 16);
        EXPECT_EQ(back.getPointer(2, 8), data + 16);  // the import, filled from the export
        EXPECT_EQ(back.getPointer(2, 12), names + sample.rootName);
        EXPECT_STREQ(reinterpret_cast<const char*>(back.getPointer(2, 12)), "hkRootLevelContainer");
        EXPECT_EQ(back.getPointer(2, 0), nullptr);  // no fixup there
        // A section index past the last gives null rather than an access out of range.
        EXPECT_EQ(back.getPointer(9, 4), nullptr);
        EXPECT_STREQ(back.getObjectClassName(2, 0), "hkRootLevelContainer");
        EXPECT_STREQ(back.getObjectClassName(2, 16), "hkpPhysicsData");
        // Offset 4 lies within the root object but is not its start. Only offsets listed in the
        // virtual fixups have a class name.
        EXPECT_EQ(back.getObjectClassName(2, 4), nullptr);
        int section = -1;
        hkUint32 offset = 0;
        // locate is the inverse of getPointer: it turns an address back into its section and
        // offset.
        ASSERT_TRUE(back.locate(back.getPointer(2, 4), section, offset));
        EXPECT_EQ(section, 2);
        EXPECT_EQ(offset, 16u);
        EXPECT_EQ(back.findSection("__types__"), 1);
        EXPECT_EQ(back.findSection("__classindex__"), -1);
    }
}

TEST(PackfileContainer, HeaderAndSectionBytesFollowTheLayoutRulesByteOrder)
{
    struct Case {
        hkPackfileLayoutRules rules;
        const char* magic;  // the first 8 bytes
    };
    const Case cases[] = {
        {{4, 1, 0, 1}, "\x57\xe0\xe0\x57\x10\xc0\xc0\x10"},
        {{4, 0, 1, 1}, "\x57\xe0\xe0\x57\x10\xc0\xc0\x10"},  // both words read the same either way
        {{4, 1, 1, 1}, "\x57\xe0\xe0\x57\x10\xc0\xc0\x10"},
        {{4, 0, 0, 1}, "\x57\xe0\xe0\x57\x10\xc0\xc0\x10"},
    };
    for (const Case& k : cases) {
        SamplePackfile sample(k.rules);
        const std::string b = sample.bytes();
        const bool le = k.rules.m_littleEndian;
        SCOPED_TRACE(std::to_string(le) + std::to_string(k.rules.m_reusePaddingOptimization));
        // get32 reads low byte first, so for a big-endian file the result is swapped. The checks
        // below can then use the same numbers for both orders.
        const auto word = [&](size_t at) {
            const hkUint32 v = get32(b, at);
            return le ? v : __builtin_bswap32(v);
        };
        // The length is passed explicitly, so the comparison covers exactly 8 bytes and does not
        // depend on a terminator.
        EXPECT_EQ(b.substr(0, 8), std::string(k.magic, 8));
        EXPECT_EQ(word(0), 0x57e0e057u);
        EXPECT_EQ(word(4), 0x10c0c010u);
        EXPECT_EQ(word(8), 0x1234u);
        EXPECT_EQ(word(12), 5u);
        // The layout rules are four single bytes, so they can be read before the byte order is
        // known. The magic words cannot reveal it, since they look the same either way; byte 17
        // does.
        EXPECT_EQ(hkUint8(b[16]), 4);
        EXPECT_EQ(hkUint8(b[17]), k.rules.m_littleEndian);
        EXPECT_EQ(hkUint8(b[18]), k.rules.m_reusePaddingOptimization);
        EXPECT_EQ(hkUint8(b[19]), k.rules.m_emptyBaseClassOptimization);
        EXPECT_EQ(word(20), 3u);
        // These four words locate the contents: section 2 at offset 0, then the class name in
        // section 0 at rootName.
        EXPECT_EQ(word(24), 2u);
        EXPECT_EQ(word(28), 0u);
        EXPECT_EQ(word(32), 0u);
        EXPECT_EQ(word(36), sample.rootName);
        // The field is 16 bytes wide. The explicit length keeps the two zero bytes, where a plain
        // C string would end at the first.
        EXPECT_EQ(b.substr(40, 16), std::string("Havok-5.5.0-r1\0\0", 16));
        EXPECT_EQ(word(56), 0xffffffffu);
        EXPECT_EQ(word(60), 0xffffffffu);

        const char* tags[] = {"__classnames__", "__types__", "__data__"};
        // The first section starts right after the 64-byte file header and three headers of 48
        // bytes, at 208.
        size_t expectedStart = 64 + 3 * 48;
        for (int s = 0; s < 3; ++s) {
            const size_t h = sectionHeader(s);
            // A tag fills 20 bytes and is padded with zeros: "__types__" has 9 letters and 11
            // zeros.
            EXPECT_EQ(b.substr(h, 20), std::string(tags[s]) + std::string(20 - std::strlen(tags[s]), '\0'));
            EXPECT_EQ(word(h + 20), expectedStart);
            for (int f = 0; f < 6; ++f)
                EXPECT_LE(word(h + 24 + 4 * f), word(h + 28 + 4 * f));
            // The word at +44 is the section's full length, tables included. Sections follow each
            // other without gaps, so the running sum gives the next start and, after the last
            // section, the size of the file.
            expectedStart += word(h + 44);
        }
        EXPECT_EQ(expectedStart, b.size());

        // Each class name follows its signature, in the file's byte order, and 0x09.
        const size_t names = word(sectionHeader(0) + 20);
        EXPECT_EQ(word(names), kRootSignature);
        EXPECT_EQ(b[names + 4], '\x09');
        EXPECT_EQ(std::string(b.c_str() + names + 5), "hkRootLevelContainer");
        // dataName points at the first letter, so the signature begins 5 bytes before it and the
        // 0x09 is 1 byte before it.
        EXPECT_EQ(word(names + sample.dataName - 5), kDataSignature);
        EXPECT_EQ(b[names + sample.dataName - 1], '\x09');
    }
}

TEST(PackfileContainer, ReaderTakesTheWholeFileFromAPipe)
{
    SamplePackfile sample;
    const std::string bytes = sample.bytes();
    // A pipe has no position to go back to and does not tell its length in advance, so the reader
    // has to manage with the bytes in the order they come.
    readThroughPipe(bytes, [&](std::istream& in) {
        hkPackfileContainer back;
        std::string message;
        EXPECT_TRUE(back.read(in, "pipe.hkx", &message)) << message;
        expectMemberEqual(sample.c, back);
    });
}

TEST(PackfileContainer, DamagedFilesGiveNoContentsAndAMessageNamingTheFile)
{
    struct Case {
        const char* name;
        // The edit also receives the sample, because some cases need the offset of a class name to
        // aim at.
        std::function<void(std::string&, const SamplePackfile&)> damage;
        const char* expected;  // part of the message
    };
    // Each entry breaks one thing in a good file. In the tables a local fixup takes 8 bytes, a
    // global or virtual one 12, and an export has a 4-byte position before its name. For example,
    // a local pointer at 30 needs bytes up to 34 of 32, and moving the global pointer from 12 to 4
    // collides with the local fixup there. The expected text ties each case to its own check, so
    // the order of the reader's checks matters too.
    const Case cases[] = {
        {"bad magic", [](std::string& b, const SamplePackfile&) { b[0] ^= 1; }, "bad magic"},
        {"second magic word", [](std::string& b, const SamplePackfile&) { put32(b, 4, 0x10c0c011); }, "bad magic"},
        {"100,000 sections", [](std::string& b, const SamplePackfile&) { put32(b, 20, 100000); }, "sections"},
        {"more section headers than bytes", [](std::string& b, const SamplePackfile&) { put32(b, 20, 900); },
         "section 3"},  // the data read as a fourth header
        {"file version 6", [](std::string& b, const SamplePackfile&) { put32(b, 12, 6); }, "file version 6"},
        {"pointer size 8", [](std::string& b, const SamplePackfile&) { b[16] = 8; }, "pointer size 8"},
        {"offsets out of order",
         [](std::string& b, const SamplePackfile&) { put32(b, sectionHeader(2) + 28, get32(b, sectionHeader(2) + 24) - 16); },
         "out of order"},
        {"end offset before the imports",
         [](std::string& b, const SamplePackfile&) { put32(b, sectionHeader(2) + 44, 0); }, "out of order"},
        {"end offset past the end of the file",
         [](std::string& b, const SamplePackfile&) { put32(b, sectionHeader(2) + 44, get32(b, sectionHeader(2) + 44) + 64); },
         "ends inside section 2"},
        {"section larger than the reader takes",
         [](std::string& b, const SamplePackfile&) { put32(b, sectionHeader(2) + 44, 0xfffffff0u); }, "larger"},
        {"section starting inside earlier data",
         [](std::string& b, const SamplePackfile&) { put32(b, sectionHeader(1) + 20, 8); }, "inside earlier data"},
        {"section starting past the end",
         [](std::string& b, const SamplePackfile&) { put32(b, sectionHeader(2) + 20, 0x7fffffff); }, "before section 2"},
        {"local fixup target outside its section",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 0) + 4, 4096); }, "local fixup"},
        {"local fixup pointer outside its section",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 0), 0xfffffffe); }, "local fixup"},
        {"local fixup pointer overlapping the section's end",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 0), 30); }, "local fixup"},
        {"global fixup to section 7 of 3",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 1) + 4, 7); }, "section 7 of 3"},
        {"global fixup past its target section",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 1) + 8, 1000); }, "points past section 0"},
        {"global fixup pointer outside its section",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 1), 0x80000000u); }, "global fixup at"},
        {"two fixups for one pointer",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 1), 4); }, "two fixups"},
        {"virtual fixup object outside its section",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 2), 5000); }, "virtual fixup object"},
        {"class name not at a class-name entry",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 2) + 8, 2); }, "unknown class"},
        {"class name in a section past the last",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 2) + 4, 3); }, "unknown class"},
        {"class name in the middle of a name",
         [](std::string& b, const SamplePackfile& s) { put32(b, tableStart(b, 2, 2) + 8, s.rootName + 2); },
         "unknown class"},
        {"contents class name unknown",
         [](std::string& b, const SamplePackfile&) { put32(b, 36, 1); }, "contents name an unknown class"},
        {"contents outside their section", [](std::string& b, const SamplePackfile&) { put32(b, 24, 3); },
         "contents lie outside"},
        {"import without export",
         [](std::string& b, const SamplePackfile&) { b[tableStart(b, 2, 3) + 4] = 'X'; }, "has no export"},
        {"import slot outside its section",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 4), 0x7ffffff0); }, "import"},
        {"export outside its section",
         [](std::string& b, const SamplePackfile&) { put32(b, tableStart(b, 2, 3), 0x7ffffff0); }, "export"},
        {"export name without its end",
         [](std::string& b, const SamplePackfile&) {
             // Fill the whole exports table with letters: no terminator and no -1.
             const size_t from = tableStart(b, 2, 3), to = tableStart(b, 2, 4);
             // The export's 4-byte position is left intact, so that the name is what fails.
             for (size_t i = from + 4; i < to; ++i)
                 b[i] = 'a';
         },
         "exports"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new sample for each case keeps one case's damage out of the next.
        SamplePackfile sample;
        std::string bytes = sample.bytes();
        k.damage(bytes, sample);
        hkPackfileContainer back;
        back.m_sections.resize(2);  // whatever was there goes
        std::string message;
        EXPECT_FALSE(readFrom(bytes, back, &message));
        EXPECT_NE(message.find("crate.hkx"), std::string::npos) << message;
        EXPECT_NE(message.find(k.expected), std::string::npos) << message;
        // A failed read leaves no sections behind, neither those it had begun to read nor those
        // the container held before.
        EXPECT_TRUE(back.m_sections.empty());
    }
}

TEST(PackfileContainer, EveryTruncationIsRefused)
{
    SamplePackfile sample;
    const std::string bytes = sample.bytes();
    // The cuts start with an empty file and fall in the file header, the section headers, the
    // objects and the tables. Steps of 16 keep the test short.
    for (size_t length = 0; length < bytes.size(); length += 16) {
        SCOPED_TRACE(length);
        hkPackfileContainer back;
        std::string message;
        EXPECT_FALSE(readFrom(bytes.substr(0, length), back, &message));
        EXPECT_NE(message.find("crate.hkx"), std::string::npos);
        EXPECT_TRUE(back.m_sections.empty());
    }
    // One byte short is refused too.
    hkPackfileContainer back;
    // The last section's end offset still counts the lost byte, so even this cut is noticed. The
    // null pointer shows that a caller may go without the message.
    EXPECT_FALSE(readFrom(bytes.substr(0, bytes.size() - 1), back, nullptr));
}

TEST(PackfileContainer, KnownClassListRefusesOtherClassesAndSurvivesTheRead)
{
    SamplePackfile sample;
    const std::string bytes = sample.bytes();
    hkPackfileContainer back;
    // An empty list accepts any class, which is why the other tests can leave it alone. Once it
    // has an entry, each class in the file must be listed.
    back.m_knownClassNames = {"hkRootLevelContainer"};
    std::string message;
    EXPECT_FALSE(readFrom(bytes, back, &message));
    EXPECT_NE(message.find("\"hkpPhysicsData\""), std::string::npos) << message;
    // The list is the caller's setting, not part of the file. A read replaces the sections but
    // must keep the list, even when it fails.
    EXPECT_EQ(back.m_knownClassNames.size(), 1u);

    back.m_knownClassNames.push_back("hkpPhysicsData");
    // The same container is read into again after its failure, so a refused file must not spoil a
    // later read.
    EXPECT_TRUE(readFrom(bytes, back, &message)) << message;
    EXPECT_EQ(back.m_knownClassNames.size(), 2u);
}

TEST(PackfileContainer, WriterRefusesTablesThatPointOutsideTheirSections)
{
    struct Case {
        const char* name;
        std::function<void(hkPackfileContainer&)> damage;
    };
    // The data section has 32 bytes and a slot takes 4, so pointers at 30 and 29 run over the end.
    // A target of 32 is one past the last byte and is refused as well. Section 3 is past the last
    // of three, and class name 0 points at the signature instead of at the name at 5.
    const Case cases[] = {
        {"local fixup pointer", [](hkPackfileContainer& c) { c.m_sections[2].m_localFixups[0].m_pointer = 30; }},
        {"local fixup target", [](hkPackfileContainer& c) { c.m_sections[2].m_localFixups[0].m_target = 32; }},
        {"global fixup section", [](hkPackfileContainer& c) { c.m_sections[2].m_globalFixups[0].m_section = 3; }},
        {"virtual fixup class name", [](hkPackfileContainer& c) { c.m_sections[2].m_virtualFixups[0].m_className = 0; }},
        {"import slot", [](hkPackfileContainer& c) { c.m_sections[2].m_imports[0].m_position = 29; }},
        {"empty export name", [](hkPackfileContainer& c) { c.m_sections[2].m_exports[0].m_name.clear(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SamplePackfile sample;
        k.damage(sample.c);
        std::ostringstream out;
        std::string message;
        EXPECT_FALSE(sample.c.write(out, &message));
        EXPECT_FALSE(message.empty());
        // Nothing may reach the stream when the write is refused. The tables therefore have to be
        // checked before the first byte goes out, or the caller would be left with half a file.
        EXPECT_TRUE(out.str().empty());
    }
}
