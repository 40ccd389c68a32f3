// Damaged presentation and buffer files: every truncation and every byte
// flipped of written files, each copy in a heap block of exactly its
// length (a read past it shows under AddressSanitizer), and fixed files
// whose lengths and counts run past their end. A reader either succeeds or
// refuses with a message; a truncated file is always refused.
#include "FrameworkFixture.h"

#include "tests/support/Mutator.h"
#include "ui_runtime/framework/StreamRGF.h"

#include <cstdlib>

namespace {

using namespace Kivra;
using BgfWrite::Attribute;
using KivraTest::CMemoryStream;
using KivraTest::FrameworkTest;

using KivraTest::Id;

BgfWrite::Document Sample(bool bigEndian)
{
    BgfWrite::Document d;
    d.bigEndian = bigEndian;
    d.referenceSize = bigEndian ? 2 : 4;
    d.elements = {
        {1, Attr::Kind::Scene, {Attribute::Text(Id("name"), "root"), Attribute::Color(Id("backgroundcolor"), 1, 2, 3, 4)}},
        {2, Attr::Kind::Model, {Attribute::Ref(Id("modelbufref"), 3), Attribute::Refs(Id("materials"), {1, 3}),
                                Attribute::Vector(Id("position"), 1, 2, 3), Attribute::Floats(Id("f"), {1, 2}),
                                Attribute::Refs(Id("solo"), {2})}},
        {3, Attr::Kind::ModelBuffer, {Attribute::Text(Id("aksourcefilepath"), "b.rgf"), Attribute::Int32(Id("bufferindex"), 1),
                                      Attribute::UInt8s(Id("u"), {1, 2, 3}), Attribute::Int16(Id("s"), 5)}},
    };
    d.logicEvents = {{4, 0, {Attribute::Text(Id("name"), "click"), Attribute::Ref(Id("targetid"), 2),
                             Attribute::Refs(Id("resultslist"), {1, 2})}}};
    d.root = {1, {{2, {{3, {}}}}}};
    return d;
}

struct SHeapCopy {
    std::unique_ptr<uint8_t[]> bytes;
    size_t length;
    SHeapCopy(const std::vector<uint8_t>& from, size_t n) : bytes(new uint8_t[n ? n : 1]), length(n)
    {
        if (n != 0)  // a mutation may empty the file, and an empty vector has no data
            std::memcpy(bytes.get(), from.data(), n);
    }
};

class UiDamagedFiles : public FrameworkTest {
public:
    // The reader's section steps over the copy, as a reader of another stream runs them.
    bool ReadBgf(const SHeapCopy& copy)
    {
        CPresentation* p = NewPresentation();
        CMemoryStream stream(copy.bytes.get(), copy.length);
        reader.BeginImport(p);
        if (reader.ReadHeader(stream, copy.length)) {
            reader.ReadElements(stream);
            reader.ReadLogicEvents(stream);
            reader.ReadHierarchy(stream);
            reader.FixupElementRefs();
        }
        const bool ok = reader.EndImport();
        if (!ok) {
            EXPECT_STRNE(reader.GetErrorString(), "");
        }
        kernel.Update(16, nullptr);   // the scene graph and events run over whatever was read
        kernel.Render(nullptr);
        kernel.DestroyPresentation(p);
        return ok;
    }
    static bool ReadRgf(const SHeapCopy& copy)
    {
        CMemoryStream stream(copy.bytes.get(), copy.length);
        CStreamRGF rgf;
        const bool ok = rgf.Load(stream, copy.length);
        for (uint32_t id = 0; id < 4; ++id) {
            uint32_t length = 0;
            const uint8_t* data = rgf.GetItem(id, nullptr, &length);
            volatile uint8_t sink = 0;
            for (uint32_t i = 0; data && i < length; ++i)
                sink = sink + data[i];
        }
        return ok;
    }
};

TEST_F(UiDamagedFiles, EveryTruncationIsRefusedAndEveryFlippedByteReadsSafely)
{
    Save("b.rgf", BgfWrite::WriteRgf({{1, 0, {9, 9, 9}}}));
    reader.ImportInitialize((folder / "p.bgf").string().c_str());
    for (const bool bigEndian : {false, true}) {
        const std::vector<uint8_t> file = BgfWrite::Write(Sample(bigEndian));
        ASSERT_TRUE(ReadBgf(SHeapCopy(file, file.size()))) << reader.GetErrorString();
        for (size_t n = 0; n < file.size(); ++n)
            EXPECT_FALSE(ReadBgf(SHeapCopy(file, n))) << "cut to " << n << (bigEndian ? " (big-endian)" : "");
        for (size_t at = 0; at < file.size(); ++at) {
            std::vector<uint8_t> flipped = file;
            flipped[at] ^= 0xFF;
            ReadBgf(SHeapCopy(flipped, flipped.size()));
        }
    }
    const std::vector<uint8_t> rgf = BgfWrite::WriteRgf({{1, 5, {1, 2, 3}}, {2, 6, {}}, {3, 7, {4, 5}}});
    ASSERT_TRUE(ReadRgf(SHeapCopy(rgf, rgf.size())));
    for (size_t n = 0; n < rgf.size(); ++n)
        EXPECT_FALSE(ReadRgf(SHeapCopy(rgf, n))) << "cut to " << n;
    for (size_t at = 0; at < rgf.size(); ++at) {
        std::vector<uint8_t> flipped = rgf;
        flipped[at] ^= 0xFF;
        ReadRgf(SHeapCopy(flipped, flipped.size()));
    }
}

// Deterministic mutations of both readers' files (flipped bits, extreme
// words, cut, doubled and dropped ranges); QO_MUTATION_COPIES sets how many
// copies of each file a longer run reads.
TEST_F(UiDamagedFiles, MutatedFilesAreReadOrRefusedWithAMessage)
{
    const char* copies = std::getenv("QO_MUTATION_COPIES");
    const size_t count = copies ? size_t(std::strtoull(copies, nullptr, 10)) : 1500;
    reader.ImportInitialize((folder / "p.bgf").string().c_str());
    for (const bool bigEndian : {false, true}) {
        Mutate::Mutator(BgfWrite::Write(Sample(bigEndian)), bigEndian).ForEach(count, [&](Mutate::Copy& copy) {
            SCOPED_TRACE(copy.what());
            ReadBgf(SHeapCopy(copy.vector(), copy.size()));
        });
    }
    Mutate::Mutator(BgfWrite::WriteRgf({{1, 5, {1, 2, 3}}, {2, 6, {}}, {3, 7, {4, 5}}})).ForEach(count, [&](Mutate::Copy& copy) {
        ReadRgf(SHeapCopy(copy.vector(), copy.size()));
    });
}

TEST_F(UiDamagedFiles, LengthsAndCountsPastTheEndAreRefusedBeforeAnythingIsTaken)
{
    auto with = [](std::vector<Attribute> attributes) {
        BgfWrite::Document d;
        d.elements = {{1, Attr::Kind::Node, std::move(attributes)}};
        d.root = {1, {}};
        return d;
    };
    auto counted = [](Attribute a, uint32_t count) {
        a.count = count;
        return a;
    };
    struct Case {
        const char* what;
        BgfWrite::Document document;
    };
    std::vector<Case> cases = {
        {"a text of 0xFFFFFFFF bytes", with({counted(Attribute::Text(Id("t"), "abc"), 0xFFFFFFFFu)})},
        {"a float array whose byte count wraps at 2^32", with({counted(Attribute::Floats(Id("f"), {1}), 0x40000000u)})},
        {"a reference array of 2^31 entries", with({counted(Attribute::Refs(Id("r"), {1}), 0x80000000u)})},
        {"an array of 0xFFFFFFFF bytes", with({counted(Attribute::UInt8s(Id("u"), {1}), 0xFFFFFFFFu)})},
    };
    BgfWrite::Document elements = with({});
    std::vector<uint8_t> bytes = BgfWrite::Write(elements);
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = BgfWrite::Write(c.document);
        EXPECT_FALSE(ReadBgf(SHeapCopy(file, file.size()))) << c.what;
        EXPECT_STREQ(reader.GetErrorString(), "Damaged presentation: a length or count runs past the end of the file") << c.what;
    }
    // Counts of the sections themselves: elements at offset 36, and the root's children.
    struct Patch {
        const char* what;
        size_t at;
    };
    for (const Patch& patch : {Patch{"an element count of 0xFFFFFFFF", 36}, Patch{"a child count of 0xFFFFFFFF", bytes.size() - 4}}) {
        std::vector<uint8_t> file = bytes;
        std::memset(file.data() + patch.at, 0xFF, 4);
        EXPECT_FALSE(ReadBgf(SHeapCopy(file, file.size()))) << patch.what;
    }
    std::vector<uint8_t> rgf = BgfWrite::WriteRgf({{1, 0, {1, 2}}});
    std::memset(rgf.data() + 32 + 16, 0xFF, 4);   // an item length of 0xFFFFFFFF
    EXPECT_FALSE(ReadRgf(SHeapCopy(rgf, rgf.size())));
}

} // namespace
