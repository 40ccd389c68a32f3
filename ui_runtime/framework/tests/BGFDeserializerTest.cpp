/*
 * Builds small presentation files with the BgfWrite helpers, imports them through CBGFDeserializer
 * and checks the elements that come out. The tests go from single values and refused headers
 * through texts, references and the hierarchy to the bytes taken from buffer files. Elements are
 * looked up by their name attribute, since the ids in the file are not the ids the elements get in
 * the presentation. The last test loads a presentation from the demo folder and runs it for a
 * simulated second.
 */
#include "FrameworkFixture.h"

#include "ui_runtime/framework/StreamRGF.h"

namespace {

using namespace Kivra;
using BgfWrite::Attribute;
using BgfWrite::Document;
using KivraTest::FrameworkTest;

using UiPresentationReader = FrameworkTest;

using KivraTest::Id;

// The name goes in as the first text attribute, ahead of the extra ones, and is what Named later
// finds the element by.
BgfWrite::Element Make(uint64_t fileId, uint32_t kind, const char* name, std::vector<Attribute> more = {})
{
    BgfWrite::Element e{fileId, kind, {Attribute::Text(Id("name"), name)}};
    e.attributes.insert(e.attributes.end(), more.begin(), more.end());
    return e;
}

// Gives an empty list both for a missing attribute and for an array without entries; a test that
// must tell them apart checks the attribute's type as well.
std::vector<ElementRef> Refs(const CElement& e, const char* name)
{
    const ElementRef* first = nullptr;
    uint32_t count = 0;
    if (!e.ReadArrayAttribute<ElementRef>(Id(name), first, count, true))
        return {};
    return {first, first + count};
}

TEST_F(UiPresentationReader, NumbersFollowTheFilesByteOrderWhileColoursKeepTheirs)
{
    struct Case {
        bool bigEndian;
        uint8_t referenceSize;
    };
    // The reference size varies apart from the byte order. The one reference in the document is 3,
    // which fits even a single byte.
    for (const Case c : {Case{false, 4}, Case{true, 4}, Case{true, 2}, Case{false, 8}, Case{true, 1}}) {
        SCOPED_TRACE(testing::Message() << "big-endian " << c.bigEndian << ", references of " << int(c.referenceSize));
        Document d;
        d.bigEndian = c.bigEndian;
        d.referenceSize = c.referenceSize;
        // The numbers are chosen so that a wrong byte order shows: 0x01020304 would come out as
        // 0x04030201, and 0xA0B0 as 0xB0A0.
        d.elements = {Make(3, Attr::Kind::Model, "m",
                           {Attribute::Int32(Id("priority"), 0x01020304), Attribute::Float(Id("opacity"), 37.5f),
                            Attribute::Vector(Id("position"), 1, -2, 3.5f), Attribute::Color(Id("tint"), 10, 20, 30, 40),
                            Attribute::Int16(Id("small"), -2), Attribute::UInt16s(Id("pairs"), {0x0102, 0xA0B0}),
                            Attribute::Floats(Id("curve"), {0.5f, -1}), Attribute::Ref(Id("modelbufref"), 3)})};
        d.root = {3, {}};
        CPresentation* p = nullptr;
        ASSERT_TRUE(Import(d, p)) << reader.GetErrorString();
        EXPECT_EQ(reader.GetReferenceSize(), c.referenceSize);
        CElement* m = Named(p, "m");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(*m->GetInt32Attribute(Id("priority"), nullptr), 0x01020304);
        EXPECT_EQ(*m->GetFloatAttribute(Id("opacity"), nullptr), 37.5f);
        const SVector3Value* position = m->GetVectorAttribute(Id("position"), nullptr);
        ASSERT_NE(position, nullptr);
        EXPECT_EQ(position->y, -2);
        EXPECT_EQ(position->z, 3.5f);
        const SColorValue* tint = m->GetColorAttribute(Id("tint"), nullptr);
        ASSERT_NE(tint, nullptr);
        // Had the colour been reversed like a four-byte number, r would be 40 and a would be 10.
        EXPECT_EQ(tint->r, 10);
        EXPECT_EQ(tint->a, 40);
        int16_t small = 0;
        EXPECT_TRUE(m->ReadInt16Attribute(Id("small"), small));
        EXPECT_EQ(small, -2);
        const uint16_t* pairs = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(m->ReadArrayAttribute<uint16_t>(Id("pairs"), pairs, count, true));
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(pairs[1], 0xA0B0);
        const float* curve = nullptr;
        ASSERT_TRUE(m->ReadArrayAttribute<float>(Id("curve"), curve, count, true));
        EXPECT_EQ(curve[1], -1);
        // The element refers to itself, so file id 3 must have become the id this presentation
        // gave it.
        EXPECT_EQ(*m->GetElementRefAttribute(Id("modelbufref"), nullptr), m->GetElementID());
        // The same kernel and reader serve all five cases, so each presentation goes before the
        // next is made.
        kernel.DestroyPresentation(p);
    }
}

TEST_F(UiPresentationReader, RefusedHeadersReadNothingAndReportFailure)
{
    struct Case {
        const char* what;
        uint32_t version;
        const char* tag;
        uint8_t referenceSize;
        const char* error;
    };
    const Case cases[] = {
        {"version 2, bad tag", 2, "KivraBFG", 4, CBGFDeserializer::kVersionError},   // the version is checked first
        {"bad tag", 1, "KivraBGX", 4, CBGFDeserializer::kTagError},
        {"reference size 0", 1, "KivraBGF", 0, "Damaged presentation: the reference size must be 1 to 8 bytes"},
        {"reference size 9", 1, "KivraBGF", 9, "Damaged presentation: the reference size must be 1 to 8 bytes"},
    };
    for (const Case& c : cases) {
        Document d;
        d.version = c.version;
        d.tag = c.tag;
        d.referenceSize = c.referenceSize;
        d.elements = {Make(1, Attr::Kind::Scene, "s")};
        CPresentation* p = nullptr;
        EXPECT_FALSE(Import(d, p)) << c.what;
        EXPECT_STREQ(reader.GetErrorString(), c.error) << c.what;
        // The document does hold an element, so an empty list shows that the refusal came before
        // the element section was read.
        EXPECT_TRUE(p->GetElements().empty()) << c.what;
        EXPECT_EQ(kernel.GetCurrentPresentation(), nullptr) << c.what;   // pushed for the import, popped after
    }
    // A file that does not open is reported with its path in the error text, unlike the fixed
    // texts above.
    const std::string missing = (folder / "none.bgf").string();
    EXPECT_FALSE(reader.Import(missing.c_str(), NewPresentation()));
    EXPECT_EQ(reader.GetErrorString(), "Failed to open " + missing);
}

TEST_F(UiPresentationReader, TextsOnBothSidesOfTheFixedBufferReadWhole)
{
    // 1023 characters and a terminator exactly fill kFixedTextSize, 1024 characters are one too
    // many for it, and 70000 is more than a 16-bit length could count.
    const std::string shorter(1023, 'a'), longer(1024, 'b'), longest(70000, 'c');
    Document d;
    d.elements = {Make(1, Attr::Kind::Text, "t",
                       {Attribute::Text(Id("textstring"), shorter), Attribute::Text(Id("second"), longer),
                        Attribute::Text(Id("third"), longest), Attribute::Text(Id("empty"), "")})};
    CPresentation* p = nullptr;
    ASSERT_TRUE(Import(d, p)) << reader.GetErrorString();
    CElement* t = Named(p, "t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(*t->GetStringAttribute(Id("textstring"), nullptr), shorter.c_str());
    EXPECT_EQ(*t->GetStringAttribute(Id("second"), nullptr), longer.c_str());
    EXPECT_EQ(*t->GetStringAttribute(Id("third"), nullptr), longest.c_str());
    EXPECT_EQ(*t->GetStringAttribute(Id("empty"), nullptr), "");
}

TEST_F(UiPresentationReader, ReferencesResolveForwardsInFileOrderAndToTheFirstOfAnId)
{
    Document d;
    // Covers a reference to a later element, arrays of one, three and no entries, and id 99, which
    // no element has. An array keeps a slot for the unknown id, while a single reference to it
    // leaves no attribute behind.
    d.elements = {
        Make(1, Attr::Kind::Model, "a",
             {Attribute::Ref(Id("modelbufref"), 2), Attribute::Refs(Id("one"), {4}), Attribute::Refs(Id("three"), {4, 1, 2}),
              Attribute::Refs(Id("gap"), {2, 99}), Attribute::Refs(Id("none"), {}), Attribute::Ref(Id("lost"), 99)}),
        Make(2, Attr::Kind::ModelBuffer, "b"),   // defined after the element that refers to it
        Make(4, Attr::Kind::Node, "first"),
        Make(4, Attr::Kind::Node, "second"),      // the same file id again: references go to the first
    };
    // Logic events are read after the elements, so the ids 2, 4 and 1 are already known when this
    // one is reached.
    d.logicEvents = {{9,
                      0,
                      {Attribute::Text(Id("name"), "click"), Attribute::Ref(Id("targetid"), 2),
                       Attribute::Refs(Id("resultslist"), {4, 1})}}};
    CPresentation* p = nullptr;
    ASSERT_TRUE(Import(d, p)) << reader.GetErrorString();
    CElement* a = Named(p, "a");
    const ElementRef b = Named(p, "b")->GetElementID(), first = Named(p, "first")->GetElementID();
    EXPECT_EQ(*a->GetElementRefAttribute(Id("modelbufref"), nullptr), b);
    EXPECT_EQ(Refs(*a, "one"), std::vector<ElementRef>{first});
    EXPECT_EQ(Refs(*a, "three"), (std::vector<ElementRef>{first, a->GetElementID(), b}));
    EXPECT_EQ(Refs(*a, "gap"), (std::vector<ElementRef>{b, kNoElement}));   // an unknown id is no element
    EXPECT_TRUE(Refs(*a, "none").empty());
    // The empty list alone would also fit a missing attribute; the type proves that the empty
    // array was stored.
    EXPECT_EQ(a->GetAttributeType(Id("none"), true), ELEMENTREF_ARRAY);
    EXPECT_FALSE(a->HasAttribute(Id("lost"), true));

    CElement* logic = Named(p, "click");
    ASSERT_NE(logic, nullptr);
    EXPECT_TRUE(logic->IsA(KindBit::LogicEvent));
    EXPECT_EQ(*logic->GetElementRefAttribute(Id("targetid"), nullptr), b);   // resolved at once
    EXPECT_EQ(Refs(*logic, "resultslist"), (std::vector<ElementRef>{first, a->GetElementID()}));
}

TEST_F(UiPresentationReader, TheHierarchyBuildsTheSceneGraphUnderItsRoot)
{
    Document d;
    // The unknown kind carries an attribute and is followed by a normal element: "after" can be
    // found only if the reader consumed the skipped record to its end.
    d.elements = {Make(10, Attr::Kind::Scene, "root"), Make(11, Attr::Kind::Group, "left"),
                  Make(12, Attr::Kind::Group, "right"), Make(13, Attr::Kind::Text, "leftchild"),
                  Make(14, Attr::Kind::Image, "rightchild"),
                  Make(15, 0x12345u, "unknown kind", {Attribute::Int32(Id("x"), 1)}),   // skipped whole
                  Make(16, Attr::Kind::Node, "after")};
    // The root holds 11 and 12, which hold 13 and 14 in turn. The entry for 77 is passed over
    // without failing the import.
    d.root = {10, {{11, {{13, {}}}}, {12, {{14, {}}}}, {77, {}}}};   // 77 names no element
    CPresentation* p = nullptr;
    ASSERT_TRUE(Import(d, p)) << reader.GetErrorString();
    CElement* root = Named(p, "root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(*p->GetRootElement(), root->GetElementID());
    EXPECT_TRUE(*root->GetBoolAttribute(Id("active"), nullptr, true));
    EXPECT_TRUE(*root->GetBoolAttribute(Id("timeactive"), nullptr, true));
    const struct {
        const char* child;
        const char* parent;
    } links[] = {{"left", "root"}, {"right", "root"}, {"leftchild", "left"}, {"rightchild", "right"}};
    for (const auto& link : links)
        EXPECT_EQ(Named(p, link.child)->GetParent(), Named(p, link.parent)) << link.child;
    // Children keep the order of the file: left comes first and right is its next sibling.
    EXPECT_EQ(root->GetFirstChild(), Named(p, "left"));
    EXPECT_EQ(Named(p, "left")->GetNextSibling(), Named(p, "right"));
    EXPECT_EQ(Named(p, "unknown kind"), nullptr);
    EXPECT_NE(Named(p, "after"), nullptr);
    // Seven elements were written and the one of unknown kind is left out, which makes six.
    EXPECT_EQ(p->GetElements().size(), 6u);
}

TEST_F(UiPresentationReader, BufferElementsTakeTheirBytesFromTheBufferFileBelowTheirFolder)
{
    const std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255};
    Save("sub/art/pixels.rgf", BgfWrite::WriteRgf({{5, 0, {1}}, {6, 0, pixels}}));
    // Holds the same pixels under the same index 6, one level above the presentation's folder. If
    // a path could reach it, the image would get its bytes and the comparison with an empty array
    // would fail.
    Save("outside.rgf", BgfWrite::WriteRgf({{6, 0, pixels}}));
    auto buffer = [](uint64_t id, uint32_t kind, const char* name, const char* file, int32_t index) {
        return Make(id, kind, name, {Attribute::Text(Id("aksourcefilepath"), file), Attribute::Int32(Id("bufferindex"), index)});
    };
    struct Case {
        const char* what;
        const char* file;
        bool found;
    };
    // Paths start from "sub", where the presentation is saved. "art/../art/./pixels.rgf" steps
    // back no further than "sub" and is accepted; "art/../../outside.rgf" goes one step above it
    // and is not.
    const Case cases[] = {
        {"below the folder", "art/pixels.rgf", true},
        {"back into the folder", "art/../art/./pixels.rgf", true},
        {"climbing out of it", "art/../../outside.rgf", false},
        {"an absolute path", "/tmp/outside.rgf", false},
        {"a drive", "C:outside.rgf", false},
    };
    for (const Case& c : cases) {
        Document d;
        // Index 6 holds the eight pixel bytes and index 5 a single byte, while 40 is in neither
        // file. The script buffer names a valid item, yet is expected to get no data.
        d.elements = {buffer(1, Attr::Kind::ImageBuffer, "image", c.file, 6),
                      buffer(2, Attr::Kind::ModelBuffer, "model", c.file, 5),
                      buffer(3, Attr::Kind::ImageBuffer, "missing", c.file, 40),
                      buffer(4, Attr::Kind::ScriptBuffer, "script", c.file, 6)};
        CBGFDeserializer fresh(&kernel);   // the buffer file is loaded once per reader
        CPresentation* p = NewPresentation();
        // A buffer file that is refused or lacks the item does not fail the import; the element
        // just ends up with an empty array.
        ASSERT_TRUE(fresh.Import(Save("sub/p.bgf", BgfWrite::Write(d)).c_str(), p)) << c.what;
        const std::vector<std::pair<const char*, std::vector<uint8_t>>> expected = {
            {"image", c.found ? pixels : std::vector<uint8_t>{}},
            {"model", c.found ? std::vector<uint8_t>{1} : std::vector<uint8_t>{}},
            {"missing", {}}};
        for (const auto& [name, bytes] : expected) {
            const uint8_t* data = nullptr;
            // Starts at a value no case expects, so a count left unwritten would not pass for an
            // empty array.
            uint32_t count = 7;
            ASSERT_TRUE(Named(p, name)->ReadArrayAttribute<uint8_t>(Id("bufferdata"), data, count, true)) << c.what << name;
            EXPECT_EQ(std::vector<uint8_t>(data, data + count), bytes) << c.what << " " << name;
        }
        EXPECT_FALSE(Named(p, "script")->HasAttribute(Id("bufferdata"), true)) << c.what;
        kernel.DestroyPresentation(p);
    }
}

} // namespace

namespace {

using namespace Kivra;
using KivraTest::Id;

// The presentation the demo's campaign starts with, as the engine asks for it.
TEST_F(UiPresentationReader, TheDemosPresentationLoadsWithItsClockTextAndImage)
{
    CPresentation* p = NewPresentation();
    // The path is built from QO_DEMO_DIR at compile time, so the demo's files must be in that
    // folder when the test runs.
    ASSERT_TRUE(reader.Import(QO_DEMO_DIR "/Plenk/Assets/Kivra/Export/qv_frontendintro.bgf", p)) << reader.GetErrorString();
    CElement* root = Resolve(*p->GetRootElement());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetKind()->kindId, Attr::Kind::Scene);
    CElement* clock = Named(p, "clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetParent(), root);
    EXPECT_EQ(*Named(p, "title")->GetStringAttribute(Id("textstring"), nullptr), "Plenk");
    CElement* swatch = Named(p, "swatch");
    EXPECT_EQ(*Named(p, "picture")->GetElementRefAttribute(Id("imagebufref"), nullptr), swatch->GetElementID());
    const uint8_t* pixels = nullptr;
    uint32_t count = 0;
    // The presentation file and its companion buffer file must both have been read for these bytes
    // to be here.
    ASSERT_TRUE(swatch->ReadArrayAttribute<uint8_t>(Id("bufferdata"), pixels, count, true));
    EXPECT_EQ(count, 16u);   // 2 x 2, four channels

    // It runs: a second of updates moves the clock and renders its children.
    kernel.SetPresentationActive(p, true);
    // The list handed to Update and Render ends with a null entry.
    CPresentation* list[] = {p, nullptr};
    // Eleven updates, at 0, 100 and so on up to 1000, followed by one render. No value is checked
    // afterwards: this part passes when the calls return.
    for (int32_t t = 0; t <= 1000; t += 100)
        kernel.Update(t, list);
    kernel.Render(list);
}

} // namespace
