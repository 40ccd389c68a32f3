// zlib, expat and TinyXML as the data readers use them.
#include <gtest/gtest.h>

#include <expat.h>
#include <tinyxml.h>
#include <zlib.h>

#include <string>
#include <vector>

TEST(DataFormats, GzipStreamInflates)
{
    const std::string text = "level packs and schemas arrive compressed; this line repeats. "
                             "level packs and schemas arrive compressed; this line repeats.";
    // Deflate with a gzip wrapper (windowBits 16 + 15), then inflate it back.
    z_stream def{};
    ASSERT_EQ(deflateInit2(&def, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst-case size, so the single Z_FINISH call below can end the stream
    // without a second output buffer.
    std::vector<unsigned char> packed(deflateBound(&def, text.size()) + 32);
    def.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    def.avail_in = static_cast<uInt>(text.size());
    def.next_out = packed.data();
    def.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(deflate(&def, Z_FINISH), Z_STREAM_END);
    // Trimmed to the bytes really written, because packed.size() becomes the inflater's input
    // length.
    packed.resize(def.total_out);
    deflateEnd(&def);
    // 1f 8b is the gzip signature; it shows that the wrapper is gzip and not zlib's own.
    ASSERT_EQ(packed[0], 0x1f);
    ASSERT_EQ(packed[1], 0x8b);

    z_stream inf{};
    ASSERT_EQ(inflateInit2(&inf, 16 + 15), Z_OK);
    // The 16 spare bytes leave room for output that is too long, which the comparison with text
    // would then reveal.
    std::string out(text.size() + 16, '\0');
    inf.next_in = packed.data();
    inf.avail_in = static_cast<uInt>(packed.size());
    inf.next_out = reinterpret_cast<Bytef*>(out.data());
    inf.avail_out = static_cast<uInt>(out.size());
    // Z_STREAM_END also means that the gzip trailer's checksum and length matched the output.
    EXPECT_EQ(inflate(&inf, Z_FINISH), Z_STREAM_END);
    out.resize(inf.total_out);
    inflateEnd(&inf);
    EXPECT_EQ(out, text);
}

namespace {
// Three elements, of which only the first type holds text; both parser tests read this document.
const char* kDocument = "<?xml version=\"1.0\"?>\n"
                        "<schema name=\"demo\"><type id=\"7\">Vector</type><type id=\"9\"/></schema>\n";
}

TEST(DataFormats, ExpatParsesSmallDocument)
{
    // Expat takes plain C function pointers, so the handlers capture nothing and reach this record
    // through the user data pointer.
    struct Seen {
        int elements = 0;
        std::string firstTypeId;
        std::string text;
    } seen;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &seen);
    XML_SetStartElementHandler(parser, [](void* ud, const XML_Char* name, const XML_Char** attrs) {
        auto* s = static_cast<Seen*>(ud);
        ++s->elements;
        // attrs alternates names and values and ends with null, so attrs[0] guards the read of
        // attrs[1]. The empty() check keeps the first id, "7", when the second type arrives with
        // "9".
        if (std::string(name) == "type" && s->firstTypeId.empty() && attrs[0])
            s->firstTypeId = attrs[1];
    });
    // Expat may deliver one text run in several pieces, none of them zero-terminated, hence the
    // append with an explicit length.
    XML_SetCharacterDataHandler(parser, [](void* ud, const XML_Char* t, int len) {
        static_cast<Seen*>(ud)->text.append(t, static_cast<size_t>(len));
    });
    EXPECT_EQ(XML_Parse(parser, kDocument, static_cast<int>(std::string(kDocument).size()), 1), XML_STATUS_OK);
    XML_ParserFree(parser);
    EXPECT_EQ(seen.elements, 3);
    EXPECT_EQ(seen.firstTypeId, "7");
    EXPECT_EQ(seen.text, "Vector");

    XML_Parser bad = XML_ParserCreate(nullptr);
    // The end tag closes a while b is still open; 10 is the exact length of the text.
    EXPECT_EQ(XML_Parse(bad, "<a><b></a>", 10, 1), XML_STATUS_ERROR);
    XML_ParserFree(bad);
}

TEST(DataFormats, TinyXmlParsesSmallDocument)
{
    TiXmlDocument doc;
    doc.Parse(kDocument);
    ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
    const TiXmlElement* root = doc.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Attribute("name"), "demo");
    const TiXmlElement* type = root->FirstChildElement("type");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetText(), "Vector");
    int id = 0;
    // The second type is an empty element, so its id is read as an attribute converted to int.
    EXPECT_EQ(type->NextSiblingElement("type")->QueryIntAttribute("id", &id), TIXML_SUCCESS);
    EXPECT_EQ(id, 9);

    TiXmlDocument broken;
    broken.Parse("<a><b></a>");
    EXPECT_TRUE(broken.Error());
}
