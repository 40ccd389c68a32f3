/*
 * Drives the XML pull reader over short in-memory documents and, in the last test, an expat parser
 * made through the library. A Reader opens the text, and the tests then step from token to token:
 * enter an element, read its attributes in order, read its text, leave it. Two kinds of trouble
 * are kept apart: a failure, which SetFailed can clear, and a syntax error, after which reading
 * can go on. Many cases pin exact limits and number rules, so changing one of those in the reader
 * means changing its expected value here.
 */
#include "JovTech/Core/LibJOV/XMLInput.h"
#include "JovTech/Core/LibJOV/XMLParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the document next to the reader that was opened on it. text is declared before in, so it
// is built before Open takes its pointer and destroyed after the reader.
struct Reader {
    std::string text;
    XMLInput in;
    explicit Reader(std::string t, const char* name = "test.xml") : text(std::move(t)) { in.Open(text.data(), text.size(), name); }
};

TEST(XMLInput, EmptyElementLeavesWithItsName)
{
    Reader r("<root><a x='1'/></root>");
    ASSERT_TRUE(r.in.EnterElement("root"));
    ASSERT_TRUE(r.in.EnterElement("a"));
    // Once its attributes are passed, a self-closing tag shows up as an end tag with an empty
    // name, and LeaveElement accepts that for the element that was entered.
    r.in.SkipAttributes();
    EXPECT_TRUE(r.in.IsToken(kXMLEndTag));
    EXPECT_STREQ(r.in.TokenName(), "");
    EXPECT_TRUE(r.in.LeaveElement("a"));
    EXPECT_TRUE(r.in.LeaveElement("root"));
    EXPECT_TRUE(r.in.IsToken(kXMLNone));
    EXPECT_FALSE(r.in.HasFailed());
}

// Text and attribute values may be at most two characters shorter than the buffer: with size 4,
// "xy" is read but "xyz" fails, although it would fit with its terminator.
TEST(XMLInput, TextRulesAndTheSizeMinusTwoLimit)
{
    char buffer[64];
    {
        Reader r("<a></a>");
        ASSERT_TRUE(r.in.EnterElement("a"));
        EXPECT_TRUE(r.in.ReadText(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "");
        EXPECT_TRUE(r.in.IsToken(kXMLEndTag));
    }
    {
        Reader r("<a> 12 </a>");
        ASSERT_TRUE(r.in.EnterElement("a"));
        EXPECT_TRUE(r.in.ReadText(buffer, sizeof buffer));
        // Leading white space is dropped, while the space after the number is kept.
        EXPECT_STREQ(buffer, "12 ");
        EXPECT_TRUE(r.in.LeaveElement("a"));
    }
    struct Case {
        const char* doc;
        bool ok;
    } cases[] = {
        {"<a>xy</a>", true}, {"<a>xyz</a>", false}, {"<a v='xy'/>", true}, {"<a v='xyz'/>", false},
        {"<a v='&lt;&gt;'/>", true},  // decoded length counts
    };
    for (const Case& c : cases) {
        Reader r(c.doc);
        ASSERT_TRUE(r.in.EnterElement("a"));
        // After EnterElement the reader stands on the first attribute if there is one and
        // otherwise on the text, so the token decides which call the case tests. The size of 4 is
        // passed in place of the buffer's real 64.
        const bool got = r.in.IsToken(kXMLAttribute) ? r.in.ReadAttribute("v", buffer, 4) : r.in.ReadText(buffer, 4);
        EXPECT_EQ(got, c.ok) << c.doc;
        EXPECT_EQ(r.in.HasFailed(), !c.ok) << c.doc;
    }
    {
        // A one-byte buffer holds only the terminator: text does not fit.
        Reader r("<a>xyz</a>");
        ASSERT_TRUE(r.in.EnterElement("a"));
        // The filler shows how far the call writes: the terminator replaces the first mark and the
        // second must survive.
        char small[4] = {'#', '#', '#', '#'};
        EXPECT_FALSE(r.in.ReadText(small, 1));
        EXPECT_EQ(small[0], '\0');
        EXPECT_EQ(small[1], '#');
    }
}

// The known references are decoded in both places. An unknown one such as &foo; stays as written
// in an attribute but turns into a single space in text.
TEST(XMLInput, ReferencesDifferBetweenAttributesAndText)
{
    Reader r("<a v=\"x&lt;&gt;y&foo;\">p&amp;q&foo;r&quot;</a>");
    char buffer[64];
    ASSERT_TRUE(r.in.EnterElement("a"));
    ASSERT_TRUE(r.in.ReadAttribute("v", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "x<>y&foo;");
    ASSERT_TRUE(r.in.ReadText(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "p&q r\"");
}

TEST(XMLInput, QuotesAndUnquotedValues)
{
    Reader r("<a x='1' y=\"2\"><b z=3 w='4'>t</b></a>");
    char buffer[16];
    ASSERT_TRUE(r.in.EnterElement("a"));
    ASSERT_TRUE(r.in.ReadAttribute("x", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "1");
    ASSERT_TRUE(r.in.ReadAttribute("y", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "2");
    ASSERT_TRUE(r.in.EnterElement("b"));
    ASSERT_TRUE(r.in.ReadAttribute("z", buffer, sizeof buffer));
    // An unquoted value reads as empty and raises a syntax error, not a failure, so the call still
    // succeeds and the element's text can be read next.
    EXPECT_STREQ(buffer, "");
    // "3" is read as a further attribute without '=': the tag is skipped through '>'.
    EXPECT_TRUE(r.in.HasSyntaxError());
    EXPECT_TRUE(r.in.IsToken(kXMLText));
    ASSERT_TRUE(r.in.ReadText(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "t");
}

TEST(XMLInput, NumberArrays)
{
    // Missing and empty items are no words; the first item that is not a
    // number as written is noted, whatever value the rules give it.
    struct Case {
        const char* text;
        int expect[3];
        const char* nonNumber;
    } cases[] = {
        {"1,2, 3", {1, 2, 3}, ""}, {"1 2", {1, 2, 0}, ""}, {"1 ,2", {1, 2, 0}, ""}, {"0x10,-7", {16, -7, 0}, ""},
        {"5,,6", {5, 0, 6}, ""}, {"a,9", {0, 9, 0}, "a"}, {"1,12abc,fast", {1, 12, 0}, "12abc"}, {"1.5", {1, 0, 0}, "1.5"},
    };
    for (const Case& c : cases) {
        Reader r(std::string("<a>") + c.text + "</a><b>4</b>");
        ASSERT_TRUE(r.in.EnterElement("a"));
        // Starting from -1 shows that missing items are written as 0 and not left alone. Commas
        // and blanks both separate, but two commas in a row hold an empty item: "5,,6" gives 5, 0,
        // 6.
        int values[3] = {-1, -1, -1};
        ASSERT_TRUE(ReadArrayGeneral(values, 3, r.in)) << c.text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(values[i], c.expect[i]) << c.text << " item " << i;
        // Only the first odd item is kept: in "1,12abc,fast" it is "12abc", which still yields 12,
        // while "fast" yields 0 without being noted.
        EXPECT_STREQ(r.in.NonNumberItem(), c.nonNumber) << c.text;
        EXPECT_TRUE(r.in.LeaveElement("a")) << c.text;
        // A second list read from the same reader must clear the item noted for the first.
        ASSERT_TRUE(r.in.EnterElement("b"));
        ASSERT_TRUE(r.in.ReadArray(values, 1));
        EXPECT_STREQ(r.in.NonNumberItem(), "") << "each list starts afresh";
    }
    Reader chars("<a>300</a>");
    ASSERT_TRUE(chars.in.EnterElement("a"));
    char c[1];
    ASSERT_TRUE(chars.in.ReadArray(c, 1));
    // The number is cut to the low eight bits when stored in a char: 300 - 256 = 44.
    EXPECT_EQ(c[0], 44);
    Reader floats("<a>1.5, -2e1</a>");
    ASSERT_TRUE(floats.in.EnterElement("a"));
    float f[2];
    ASSERT_TRUE(floats.in.ReadArray(f, 2));
    EXPECT_FLOAT_EQ(f[0], 1.5f);
    EXPECT_FLOAT_EQ(f[1], -20.0f);
    EXPECT_STREQ(floats.in.NonNumberItem(), "");
    Reader words("<a>2.5f, quick</a>");
    ASSERT_TRUE(words.in.EnterElement("a"));
    ASSERT_TRUE(words.in.ReadArray(f, 2));
    EXPECT_FLOAT_EQ(f[0], 2.5f);
    EXPECT_FLOAT_EQ(f[1], 0.0f);
    // The trailing f makes the item not a number as written, though its value is still read as
    // 2.5; "quick" comes later and is not noted.
    EXPECT_STREQ(words.in.NonNumberItem(), "2.5f");
    Reader notText("<a><b/></a>");
    ASSERT_TRUE(notText.in.EnterElement("a"));
    // The reader stands on a start tag where text is needed, so the call fails instead of giving
    // zeros.
    EXPECT_FALSE(notText.in.ReadArray(f, 2));
    EXPECT_TRUE(notText.in.HasFailed());
}

// Parsing stops at the first character that does not fit, so "12abc" gives 12. Only a minus sign
// and a lower-case 0x prefix are known, and leading blanks are not skipped. Large values wrap at
// 32 bits: 4294967297 is 2^32 + 1 and gives 1, and 0xFFFFFFFF gives -1.
TEST(XMLInput, Atoi32Table)
{
    struct Case {
        const char* text;
        int value;
        bool whole;  // the text is all number (IsIntegerText)
    } cases[] = {
        {"12", 12, true}, {"-12", -12, true}, {"0x10", 16, true}, {"0xfF", 255, true}, {"0X10", 0, false}, {"+5", 0, false},
        {" 5", 0, false}, {"0x", 0, false}, {"-", 0, false}, {"12abc", 12, false}, {"", 0, false}, {"0xFFFFFFFF", -1, true},
        {"4294967297", 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(atoi32(c.text), c.value) << c.text;
        EXPECT_EQ(IsIntegerText(c.text), c.whole) << c.text;
    }
    // The whole string has to be a number, so exponents, hexadecimal floats and "inf" pass, while
    // a leading blank, a suffix or an unfinished exponent does not.
    for (const char* number : {"1", "-2.5", "1e3", ".5", "0x1p3", "inf"})
        EXPECT_TRUE(IsFloatText(number)) << number;
    for (const char* word : {"", "fast", "1.5f", " 1", "1e", "-"})
        EXPECT_FALSE(IsFloatText(word)) << word;
    EXPECT_EQ(atoi32(nullptr), 0);
    Reader r("<a n='0x20' u='-1'/>");
    ASSERT_TRUE(r.in.EnterElement("a"));
    int n = 0;
    unsigned u = 0;
    ASSERT_TRUE(r.in.ReadNumberAttribute("n", n));
    ASSERT_TRUE(r.in.ReadNumberAttribute("u", u));
    EXPECT_EQ(n, 32);
    // An unsigned target takes the same 32 bits, so -1 becomes the largest value.
    EXPECT_EQ(u, 0xFFFFFFFFu);
}

TEST(XMLInput, CommentsProcessingInstructionsAndByteOrderMark)
{
    {
        Reader r("\xEF\xBB\xBF<?xml version='1.0'?>\n  <root/>");
        // The byte order mark, the declaration and the white space after it are passed over on
        // opening, so the root is the first token seen.
        EXPECT_TRUE(r.in.IsElement("root"));
    }
    {
        Reader r("<!DOCTYPE x><root/>");
        EXPECT_TRUE(r.in.IsElement("root"));
    }
    {
        // "--->" does not close the comment; a later "-->" from state 0 does.
        Reader r("<root><!-- a ---><y/> --><x/></root>");
        ASSERT_TRUE(r.in.EnterElement("root"));
        // The y element lies inside the comment that is still open, so the first token after root
        // is x.
        EXPECT_TRUE(r.in.IsElement("x"));
    }
    {
        Reader r("<root><a/><!-- c --><b/><!-- d -->text</root>");
        ASSERT_TRUE(r.in.EnterElement("root"));
        // Skipping an element also passes the comment behind it, so the reader stands on the next
        // real token, be it a tag or text.
        EXPECT_TRUE(r.in.SkipElement());
        EXPECT_TRUE(r.in.IsElement("b"));
        EXPECT_TRUE(r.in.SkipElement());
        EXPECT_TRUE(r.in.IsToken(kXMLText));
    }
    {
        Reader r("<a>x\x03<b/></a>");
        ASSERT_TRUE(r.in.EnterElement("a"));
        char buffer[16];
        EXPECT_FALSE(r.in.ReadText(buffer, sizeof buffer));  // the end mark ends the input
        EXPECT_TRUE(r.in.IsToken(kXMLNone));
    }
}

// The name asked for, the name in the end tag and the name of the element entered must agree. Here
// the end tag says c while b is open, so neither name is accepted.
TEST(XMLInput, LeaveElementChecksNamesAndStack)
{
    Reader r("<a><b></c></a>");
    ASSERT_TRUE(r.in.EnterElement("a"));
    ASSERT_TRUE(r.in.EnterElement("b"));
    EXPECT_FALSE(r.in.LeaveElement("b"));  // the end tag names c
    EXPECT_TRUE(r.in.HasFailed());
    // Cleared so that the failure checked below comes from the later calls and not from this first
    // mismatch.
    r.in.SetFailed(false);
    EXPECT_FALSE(r.in.LeaveElement("c"));  // b is popped, and differs
    EXPECT_FALSE(r.in.LeaveElement(""));   // the end tag carries a name
    EXPECT_TRUE(r.in.LeaveElement("c") == false && r.in.HasFailed());
    Reader extra("<a></a></b>");
    ASSERT_TRUE(extra.in.EnterElement("a"));
    ASSERT_TRUE(extra.in.LeaveElement("a"));
    EXPECT_FALSE(extra.in.LeaveElement("b"));  // empty stack
    Reader wrong("<a/>");
    // A wrong name is refused without moving, so the reader still stands on a.
    EXPECT_FALSE(wrong.in.EnterElement("b"));
    EXPECT_TRUE(wrong.in.IsElement("a"));
}

TEST(XMLInput, GetElementTextQuotesAndConsumesTheElement)
{
    Reader r("<root><e k=\"v\">a\\b\r\nc\nd<e><f/></e></e>\n <next/></root>");
    ASSERT_TRUE(r.in.EnterElement("root"));
    const std::string text = r.in.GetElementText(true);
    // With quoting on, the text is wrapped in quotes, inner quotes and backslashes are escaped,
    // and both CRLF and a bare LF become \r\n. Nested e elements are counted, so the text ends at
    // the second closing tag plus the white space up to the next one.
    EXPECT_EQ(text, "\"<e k=\\\"v\\\">a\\\\b\\r\\nc\\r\\nd<e><f/></e></e>\\r\\n \"");
    Reader selfClosing("<root><e><e/></e><z/></root>");  // an empty element of the same name never closes
    ASSERT_TRUE(selfClosing.in.EnterElement("root"));
    EXPECT_EQ(selfClosing.in.GetElementText(false), "");
    EXPECT_TRUE(r.in.IsElement("next"));
    Reader plain("<root><e>x</e>  <f/></root>");
    ASSERT_TRUE(plain.in.EnterElement("root"));
    EXPECT_EQ(plain.in.GetElementText(false), "<e>x</e>  ");
    EXPECT_TRUE(plain.in.IsElement("f"));
    Reader cut("<root><e>x");
    ASSERT_TRUE(cut.in.EnterElement("root"));
    // An element that is never closed gives an empty string, not the part read so far.
    EXPECT_EQ(cut.in.GetElementText(false), "");
}

TEST(XMLInput, CaptureElementTextHoldsTheElementsRawText)
{
    Reader r("<root><item id='1'><item>in</item></item> <z/></root>");
    ASSERT_TRUE(r.in.EnterElement("root"));
    ASSERT_TRUE(r.in.EnterElement("item"));
    char buffer[8];
    ASSERT_TRUE(r.in.ReadAttribute("id", buffer, sizeof buffer));
    // The capture reaches back to the start tag although the attribute has already been read, and
    // runs over the nested item to the matching end tag. The element still counts as entered, so
    // LeaveElement has to follow.
    ASSERT_TRUE(r.in.CaptureElementText("item"));
    EXPECT_STREQ(r.in.ConsumedText(), "<item id='1'><item>in</item></item> ");
    EXPECT_TRUE(r.in.LeaveElement("item"));
    EXPECT_TRUE(r.in.IsElement("z"));
    EXPECT_FALSE(r.in.CaptureElementText("missing"));
}

TEST(XMLInput, CaptureAfterAFailedCaptureStartsFromTheCurrentTag)
{
    Reader r("<root><pad>some text before</pad><item><child/></item></root>");
    ASSERT_TRUE(r.in.EnterElement("root"));
    ASSERT_TRUE(r.in.SkipElement());
    ASSERT_TRUE(r.in.EnterElement("item"));
    ASSERT_TRUE(r.in.IsElement("child"));
    // A failure raised before the capture stops it at once, after it has
    // dropped the text before the element.
    r.in.SetFailed(true);
    EXPECT_FALSE(r.in.CaptureElementText("item"));
    // The skipped pad element is gone from the kept text, which now starts at the item tag. The
    // second capture has to start from this shortened text and not from the item's old position.
    EXPECT_STREQ(r.in.ConsumedText(), "<item><child");
    r.in.SetFailed(false);
    bool captured = false;
    EXPECT_NO_THROW(captured = r.in.CaptureElementText("item"));
    EXPECT_TRUE(captured);
    EXPECT_STREQ(r.in.ConsumedText(), "<item><child/></item>");
}

TEST(XMLInput, SkipElementPassesNestedContent)
{
    Reader r("<root><skip a='1'><x>t<y/></x>text</skip><keep/></root>");
    ASSERT_TRUE(r.in.EnterElement("root"));
    // The skipped element mixes an attribute, nested elements and text on both sides of them; the
    // reader must come out at its sibling.
    EXPECT_TRUE(r.in.SkipElement());
    EXPECT_TRUE(r.in.IsElement("keep"));
    EXPECT_FALSE(r.in.HasSyntaxError());
}

// Documents that break the reader's limits or are cut short: each must fail
// with a message naming its line, never read out of bounds.
TEST(XMLInput, MalformedDocumentsFailWithLineNumbers)
{
    const std::string longName(300, 'n');
    const std::string longValue(1100, 'v');
    std::string deep;
    // One start tag per line and none closed, so the line number of the nesting error can be
    // worked out from the depth reached.
    for (int i = 0; i < 200; ++i)
        deep += "<element" + std::to_string(i) + ">\n";
    struct Case {
        std::string doc;
        const char* message;  // expected error text, or null for a plain failure
    } cases[] = {
        {"<root>\n<" + longName + "/></root>", "XML name longer than 252 characters at line 2 of bad.xml\n"},
        {"<root>\n\n<a v='" + longValue + "'/></root>", "XML attribute value longer than 1020 characters at line 3 of bad.xml\n"},
        {deep, nullptr},
        {"<root><a", nullptr},
        {"<root><a v='x", nullptr},
        {"<root>", nullptr},
        {"<", nullptr},
        {"", nullptr},
        {"<root><a></b></root>", nullptr},
        {"<root><!-- never closed", nullptr},
        {"<root><?pi without end", nullptr},
    };
    for (const Case& c : cases) {
        Reader r(c.doc, "bad.xml");
        // A generic walk: enter every element, read every attribute, leave.
        std::vector<std::string> open;
        // Larger than the 1100-character value, so it is the reader's own limit that raises the
        // error and not the size of this buffer.
        char buffer[2048];
        int steps = 0;
        // The step limit turns a reader that stops advancing into a failed check instead of an
        // endless loop.
        while (!r.in.HasFailed() && ++steps < 10000) {
            if (r.in.IsToken(kXMLStartTag)) {
                // Copied before the call, because EnterElement moves the reader on to another
                // token and the name is still needed for leaving.
                const std::string name = r.in.TokenName();
                if (!r.in.EnterElement(name.c_str()))
                    break;
                open.push_back(name);
            } else if (r.in.IsToken(kXMLAttribute)) {
                const std::string name = r.in.TokenName();
                r.in.ReadAttribute(name.c_str(), buffer, sizeof buffer);
            } else if (r.in.IsToken(kXMLText)) {
                r.in.ReadText(buffer, sizeof buffer);
            } else if (r.in.IsToken(kXMLEndTag) && !open.empty()) {
                r.in.LeaveElement(open.back().c_str());
                open.pop_back();
            } else {
                break;
            }
        }
        EXPECT_LT(steps, 10000) << c.doc.substr(0, 40);
        // A document passes as complete if nothing failed, no element is left open and no syntax
        // error was seen. The empty one is ruled out separately, since it has nothing to leave
        // open.
        const bool complete = !r.in.HasFailed() && open.empty() && !r.in.HasSyntaxError() && !c.doc.empty();
        EXPECT_FALSE(complete) << c.doc.substr(0, 40);
        if (c.message) {
            EXPECT_STREQ(r.in.ErrorText(), c.message);
        }
    }
    Reader deepReader(deep, "deep.xml");
    int entered = 0;
    while (deepReader.in.IsToken(kXMLStartTag) && deepReader.in.EnterElement(deepReader.in.TokenName()))
        ++entered;
    EXPECT_GT(entered, 50);
    EXPECT_TRUE(deepReader.in.HasFailed());
    EXPECT_EQ(std::string(deepReader.in.ErrorText()),
              "XML elements nested too deeply at line " + std::to_string(entered + 1) + " of deep.xml\n");
}

TEST(XMLParser, ExpatParsersAllocateThroughTheCoreAllocator)
{
    // Compared with a starting count and not with zero, so allocations that are already live do
    // not matter. Getting back to it after the free shows that the parser returned what it took.
    const int64_t before = XMLParserLiveAllocations();
    XML_Parser parser = XMLParserCreate();
    ASSERT_NE(parser, nullptr);
    EXPECT_GT(XMLParserLiveAllocations(), before);
    int elements = 0;
    // The handler is a plain function pointer and cannot capture, so the counter reaches it as
    // user data, set before parsing starts.
    XML_SetUserData(parser, &elements);
    XML_SetStartElementHandler(parser, [](void* user, const XML_Char*, const XML_Char**) { ++*static_cast<int*>(user); });
    std::string doc = "<root>";
    for (int i = 0; i < 200; ++i)
        doc += "<item name='" + std::string(40, char('a' + i % 26)) + "'/>";
    doc += "</root>";
    EXPECT_EQ(XML_Parse(parser, doc.data(), int(doc.size()), 1), XML_STATUS_OK);
    // The root and its 200 items.
    EXPECT_EQ(elements, 201);
    XML_ParserFree(parser);
    EXPECT_EQ(XMLParserLiveAllocations(), before);
}

} // namespace
