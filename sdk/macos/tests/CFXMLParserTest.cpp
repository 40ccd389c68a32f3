// The CoreFoundation XML parser and trees over expat: the callback sequence
// and the option bits, errors with their place, the text form read back, the
// tree calls and external entities kept inside the document's folder.
#include <CoreFoundation/CFXMLParser.h>

#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using MacStandIn::UTF8Of;

// The caller releases the result. CFDataCreate copies the bytes, so a temporary string may be
// passed.
CFDataRef XmlBytes(const std::string& text)
{
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), CFIndex(text.size()));
}

// Lists attributes through attributeOrder, because the dictionary alone does not keep the order of
// the document. The info pointer is cast without a check, so call this for element nodes only. An
// element written as <e/> gains " /", while <full></full> does not, which lets the tests tell the
// two spellings apart.
std::string ElementAttributes(CFXMLNodeRef node)
{
    const auto* info = static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(node));
    std::string out;
    for (CFIndex i = 0; info->attributeOrder && i < CFArrayGetCount(info->attributeOrder); ++i) {
        const auto key = static_cast<CFStringRef>(CFArrayGetValueAtIndex(info->attributeOrder, i));
        out += " " + UTF8Of(key) + "=" + UTF8Of(static_cast<CFStringRef>(CFDictionaryGetValue(info->attributes, key)));
    }
    return out + (info->isEmpty ? " /" : "");
}

// One line per callback: "+type string" for a node made, "^" for a child
// attached, "-type" for a structure ended.
struct XmlParseRecorder {
    std::vector<std::string> events;
    int errors = 0;
    CFXMLParserStatusCode lastError = kCFXMLStatusParseSuccessful;
    std::string skip;   // an element name whose subtree is skipped

    // Returns the type code disguised as the structure pointer, so that End can print it without
    // any allocation. The codes seen here are nonzero, which matters because null tells the parser
    // to skip the node. The line is recorded before the skip test, so a skipped element still
    // shows its "+" line.
    static void* Create(CFXMLParserRef, CFXMLNodeRef node, void* info)
    {
        auto& r = *static_cast<XmlParseRecorder*>(info);
        const CFXMLNodeTypeCode type = CFXMLNodeGetTypeCode(node);
        std::string line = "+" + std::to_string(type) + " " + UTF8Of(CFXMLNodeGetString(node));
        if (type == kCFXMLNodeTypeElement)
            line += ElementAttributes(node);
        if (type == kCFXMLNodeTypeProcessingInstruction)
            line += " [" + UTF8Of(static_cast<const CFXMLProcessingInstructionInfo*>(CFXMLNodeGetInfoPtr(node))->dataString) + "]";
        r.events.push_back(line);
        // The document node has an empty string, as "+1 " shows, so without the empty check a
        // recorder with no skip name would drop the whole document.
        if (!r.skip.empty() && UTF8Of(CFXMLNodeGetString(node)) == r.skip)
            return nullptr;
        return reinterpret_cast<void*>(intptr_t(type));
    }
    static void AddChild(CFXMLParserRef, void*, void*, void* info) { static_cast<XmlParseRecorder*>(info)->events.push_back("^"); }
    static void End(CFXMLParserRef, void* structure, void* info)
    {
        static_cast<XmlParseRecorder*>(info)->events.push_back("-" + std::to_string(intptr_t(structure)));
    }
    // Counts the call and keeps the code, so tests can compare it with the status read from the
    // parser. Returning false asks the parser not to carry on after the error.
    static Boolean Error(CFXMLParserRef, CFXMLParserStatusCode code, void* info)
    {
        auto& r = *static_cast<XmlParseRecorder*>(info);
        ++r.errors;
        r.lastError = code;
        return false;
    }

    // Parses and returns the parser for the caller to read and release.
    CFXMLParserRef Parse(const std::string& text, CFOptionFlags options, CFURLRef source = nullptr)
    {
        CFXMLParserCallBacks callBacks{0, Create, AddChild, End, nullptr, Error};
        // The recorder itself is the info pointer handed to each callback. Nothing retains it, so
        // it has to outlive the parse.
        CFXMLParserContext context{0, this, nullptr, nullptr, nullptr};
        CFDataRef data = XmlBytes(text);
        CFXMLParserRef parser = CFXMLParserCreate(nullptr, data, source, options, kCFXMLNodeCurrentVersion, &callBacks, &context);
        // Released before parsing starts, so the parser must hold its own reference to the data.
        CFRelease(data);
        // The result is dropped here because callers read the status code from the parser instead.
        CFXMLParserParse(parser);
        return parser;
    }
};

const char kSmallXmlDocument[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE r>\n"
    "<r b=\"2\" a=\"1\"><!--note--> <?go now?><c>t &amp; u</c>\n"
    "<e/></r>";

TEST(CFXMLParser, DeliversEveryNodeInOrderWithTheOptionBitsHonoured)
{
    // The numbers are node type codes: 1 document, 2 element, 4 processing instruction, 5 comment,
    // 6 text, 10 entity reference, 11 document type, 12 whitespace. A child is attached right
    // after it is made and before its own children arrive, hence "+2 c", "^", "+6 t ". The text "t
    // &amp; u" comes as three nodes: text, reference, text. Skipping metadata removes codes 4, 5
    // and 11; skipping whitespace removes code 12 but leaves the blank at the end of "t ".
    const struct {
        CFOptionFlags options;
        std::vector<std::string> events;
    } cases[] = {
        {kCFXMLParserNoOptions,
         {"+1 ", "+11 r", "^", "-11", "+2 r b=2 a=1", "^", "+5 note", "^", "-5", "+12  ", "^", "-12",
          "+4 go [now]", "^", "-4", "+2 c", "^", "+6 t ", "^", "-6", "+10 amp", "^", "-10", "+6  u", "^", "-6", "-2",
          "+12 \n", "^", "-12", "+2 e /", "^", "-2", "-2", "-1"}},
        {kCFXMLParserSkipWhitespace | kCFXMLParserSkipMetaData,
         {"+1 ", "+2 r b=2 a=1", "^", "+2 c", "^", "+6 t ", "^", "-6", "+10 amp", "^", "-10", "+6  u", "^", "-6", "-2",
          "+2 e /", "^", "-2", "-2", "-1"}},
        {kCFXMLParserSkipMetaData,
         {"+1 ", "+2 r b=2 a=1", "^", "+12  ", "^", "-12", "+2 c", "^", "+6 t ", "^", "-6", "+10 amp", "^", "-10",
          "+6  u", "^", "-6", "-2", "+12 \n", "^", "-12", "+2 e /", "^", "-2", "-2", "-1"}},
    };
    for (const auto& c : cases) {
        XmlParseRecorder recorder;
        CFXMLParserRef parser = recorder.Parse(kSmallXmlDocument, c.options);
        EXPECT_EQ(kCFXMLStatusParseSuccessful, CFXMLParserGetStatusCode(parser)) << c.options;
        EXPECT_EQ(c.events, recorder.events) << c.options;
        EXPECT_EQ(0, recorder.errors);
        CFRelease(parser);
    }
}

TEST(CFXMLParser, ASkippedStructureTakesItsSubtreeAlong)
{
    XmlParseRecorder recorder;
    recorder.skip = "c";
    CFXMLParserRef parser = recorder.Parse("<r><c><d/>text</c><e/></r>", kCFXMLParserNoOptions);
    // After "+2 c" there is neither "^" nor "-2" for c, and nothing of d or the text. The next
    // events belong to e, so parsing resumes at the sibling.
    EXPECT_EQ((std::vector<std::string>{"+1 ", "+2 r", "^", "+2 c", "+2 e /", "^", "-2", "-2", "-1"}), recorder.events);
    CFRelease(parser);
}

TEST(CFXMLParser, AMalformedDocumentReportsItsDescriptionLineAndCharacter)
{
    const struct {
        const char* text;
        CFXMLParserStatusCode code;
        CFIndex line;
        CFIndex location;
    } cases[] = {
        {"<a>\n<b></a>", kCFXMLErrorMalformedCloseTag, 2, 9},
        {"<a x=\"1\" x=\"2\"/>", kCFXMLErrorMalformedStartTag, 1, 9},
        {"<a>&#0;</a>", kCFXMLErrorMalformedCharacterReference, 1, 3},
        {"<a><![CDATA[open", kCFXMLErrorMalformedCDSect, 1, 16},
        {"<a><b>", kCFXMLErrorUnexpectedEOF, 1, 6},
        {"  ", kCFXMLErrorElementlessDocument, 1, 2},
        {"", kCFXMLErrorNoData, 1, 0},
        {"<\xc3\xa9l\xff/>", kCFXMLErrorMalformedDocument, 1, 3},   // invalid UTF-8
    };
    for (const auto& c : cases) {
        XmlParseRecorder recorder;
        CFXMLParserRef parser = recorder.Parse(c.text, kCFXMLParserValidateDocument);
        EXPECT_EQ(c.code, CFXMLParserGetStatusCode(parser)) << c.text;
        // One report per failed parse: an error must not reach the callback again while the parser
        // unwinds.
        EXPECT_EQ(1, recorder.errors) << c.text;
        EXPECT_EQ(c.code, recorder.lastError) << c.text;
        EXPECT_EQ(c.line, CFXMLParserGetLineNumber(parser)) << c.text;
        EXPECT_EQ(c.location, CFXMLParserGetLocation(parser)) << c.text;
        CFStringRef description = CFXMLParserCopyErrorDescription(parser);
        EXPECT_FALSE(UTF8Of(description).empty()) << c.text;
        CFRelease(description);
        CFRelease(parser);
        CFDataRef data = XmlBytes(c.text);
        // The tree call fails as a whole on the same text and gives no partial tree.
        EXPECT_EQ(nullptr, CFXMLTreeCreateFromData(nullptr, data, nullptr, 0, kCFXMLNodeCurrentVersion)) << c.text;
        CFRelease(data);
    }
    // The loop only asks for some description; this one case fixes the wording, which is the
    // message expat has for that error.
    XmlParseRecorder recorder;
    CFXMLParserRef parser = recorder.Parse("<a>&#0;</a>", 0);
    CFStringRef description = CFXMLParserCopyErrorDescription(parser);
    EXPECT_EQ("reference to invalid character number", UTF8Of(description));
    CFRelease(description);
    CFRelease(parser);
}

// An abort from a callback ends the parse there with the caller's error.
TEST(CFXMLParser, AnAbortFromACallbackEndsTheParseWithItsError)
{
    struct Aborting {
        static void* Create(CFXMLParserRef parser, CFXMLNodeRef node, void*)
        {
            // Returns a structure even for the node that aborts, so the end of the parse comes
            // from the abort call and not from a null result.
            if (UTF8Of(CFXMLNodeGetString(node)) == "stop")
                CFXMLParserAbort(parser, kCFXMLErrorMalformedName, CFSTR("stopped here"));
            return reinterpret_cast<void*>(1);
        }
    };
    // Only the create callback is set, and the context is null as well, so the parse has to cope
    // with the other callbacks being absent.
    CFXMLParserCallBacks callBacks{0, Aborting::Create, nullptr, nullptr, nullptr, nullptr};
    CFDataRef data = XmlBytes("<a><b/>\n<stop/><after/></a>");
    CFXMLParserRef parser = CFXMLParserCreate(nullptr, data, nullptr, 0, 1, &callBacks, nullptr);
    EXPECT_FALSE(CFXMLParserParse(parser));
    EXPECT_EQ(kCFXMLErrorMalformedName, CFXMLParserGetStatusCode(parser));
    // The stop element stands after the newline, so the position is that of the node being
    // delivered when the abort came.
    EXPECT_EQ(2, CFXMLParserGetLineNumber(parser));
    CFStringRef description = CFXMLParserCopyErrorDescription(parser);
    EXPECT_EQ("stopped here", UTF8Of(description));
    CFRelease(description);
    CFRelease(parser);
    CFRelease(data);
    // With neither data nor a source URL there is nothing to parse, and no parser is made.
    EXPECT_EQ(nullptr, CFXMLParserCreate(nullptr, nullptr, nullptr, 0, 1, &callBacks, nullptr));
}

// The tree as text: one line per node, indented by depth.
void DumpXmlTree(CFXMLTreeRef tree, int depth, std::string& out)
{
    // Writes the node first and then its children in order, one level deeper by recursion, so the
    // call depth follows the depth of the tree. Text is written raw, so a node holding a newline
    // spreads over more than one line; two dumps can still be compared as whole strings.
    const CFXMLNodeRef node = CFXMLTreeGetNode(tree);
    out += std::string(size_t(depth), ' ') + std::to_string(CFXMLNodeGetTypeCode(node)) + " " +
           UTF8Of(CFXMLNodeGetString(node));
    if (CFXMLNodeGetTypeCode(node) == kCFXMLNodeTypeElement)
        out += ElementAttributes(node);
    out += "\n";
    for (CFTreeRef child = CFTreeGetFirstChild(tree); child; child = CFTreeGetNextSibling(child))
        DumpXmlTree(child, depth + 1, out);
}

std::string XmlTreeText(CFXMLTreeRef tree)
{
    std::string out;
    DumpXmlTree(tree, 0, out);
    return out;
}

TEST(CFXMLTree, TheWrittenTextReadsBackAsTheSameTree)
{
    // Brings together what could get lost in writing: escaped characters in an attribute,
    // attributes out of alphabetical order, both spellings of an empty element, whitespace, a
    // CDATA section and a character reference.
    const std::string text =
        "<!DOCTYPE doc><doc z=\"&lt;1&quot;&amp;\" a=\"two words\"><!--c--><?pi data?>"
        "x &lt; y<empty/><full></full>\n  <![CDATA[<raw & text>]]>&#233;</doc>";
    CFDataRef data = XmlBytes(text);
    CFXMLTreeRef tree = CFXMLTreeCreateFromData(nullptr, data, nullptr, 0, kCFXMLNodeCurrentVersion);
    CFRelease(data);
    ASSERT_NE(nullptr, tree);
    const std::string first = XmlTreeText(tree);
    // In the tree the attribute value is already unescaped. The newline directly after "two words"
    // shows that doc is not flagged as empty.
    EXPECT_NE(std::string::npos, first.find("2 doc z=<1\"& a=two words\n")) << first;

    CFDataRef written = CFXMLTreeCreateXMLData(nullptr, tree);
    ASSERT_NE(nullptr, written);
    const std::string writtenText(reinterpret_cast<const char*>(CFDataGetBytePtr(written)), size_t(CFDataGetLength(written)));
    // The value <1"& has to be escaped again on the way out, or the written text would not parse.
    EXPECT_NE(std::string::npos, writtenText.find("z=\"&lt;1&quot;&amp;\" a=\"two words\"")) << writtenText;
    EXPECT_NE(std::string::npos, writtenText.find("<empty/><full></full>")) << writtenText;
    CFXMLTreeRef again = CFXMLTreeCreateFromData(nullptr, written, nullptr, 0, kCFXMLNodeCurrentVersion);
    CFRelease(written);
    ASSERT_NE(nullptr, again);
    // Compares the trees and not the two texts, so the writer may spell something differently as
    // long as it reads back the same.
    EXPECT_EQ(first, XmlTreeText(again));
    CFRelease(again);
    CFRelease(tree);
}

TEST(CFXMLTree, ChildrenAreAppendedFoundAndRemoved)
{
    // One node serves all four trees, so each tree needs its own hold on it. The count checked at
    // the end shows that these holds are given back.
    CFXMLNodeRef node = CFXMLNodeCreate(nullptr, kCFXMLNodeTypeElement, CFSTR("n"), nullptr, 1);
    CFXMLTreeRef root = CFXMLTreeCreateWithNode(nullptr, node);
    CFXMLTreeRef a = CFXMLTreeCreateWithNode(nullptr, node);
    CFXMLTreeRef b = CFXMLTreeCreateWithNode(nullptr, node);
    CFXMLTreeRef deep = CFXMLTreeCreateWithNode(nullptr, node);
    CFTreeAppendChild(root, a);
    CFTreeAppendChild(root, b);
    CFTreeAppendChild(b, deep);
    EXPECT_EQ(node, CFXMLTreeGetNode(deep));
    EXPECT_EQ(2, CFTreeGetChildCount(root));
    EXPECT_EQ(a, CFTreeGetFirstChild(root));
    EXPECT_EQ(b, CFTreeGetNextSibling(a));
    EXPECT_EQ(nullptr, CFTreeGetNextSibling(b));
    EXPECT_EQ(b, CFTreeGetChildAtIndex(root, 1));
    // The valid indexes are 0 and 1 here; anything outside gives null, including negative values.
    EXPECT_EQ(nullptr, CFTreeGetChildAtIndex(root, 2));
    EXPECT_EQ(nullptr, CFTreeGetChildAtIndex(root, -1));
    EXPECT_EQ(root, CFTreeFindRoot(deep));
    EXPECT_EQ(b, CFTreeGetParent(deep));
    EXPECT_EQ(nullptr, CFTreeGetParent(root));

    CFTreeAppendChild(a, deep);   // has a parent: stays where it is
    EXPECT_EQ(b, CFTreeGetParent(deep));
    CFTreeAppendChild(deep, root);   // would make a cycle
    EXPECT_EQ(0, CFTreeGetChildCount(deep));

    // One reference from the creation and one from the parent. Removing the child drops only the
    // parent's, so the tree stays usable until its own release.
    EXPECT_EQ(2, CFGetRetainCount(a));
    CFTreeRemove(a);
    EXPECT_EQ(1, CFGetRetainCount(a));
    EXPECT_EQ(nullptr, CFTreeGetParent(a));
    EXPECT_EQ(b, CFTreeGetFirstChild(root));
    CFTreeRemove(a);   // no parent: nothing
    CFRelease(a);
    // The root still holds b, and b holds deep, so these releases only give up the test's own
    // references.
    CFRelease(b);
    CFRelease(deep);
    CFRelease(root);   // frees the two below it
    EXPECT_EQ(1, CFGetRetainCount(node));
    CFRelease(node);
}

TEST(CFXMLTree, EntitiesAreUnescapedByName)
{
    CFMutableDictionaryRef entities =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The key is the bare entity name, without the ampersand and semicolon.
    CFDictionarySetValue(entities, CFSTR("me"), CFSTR("you"));
    // The five predefined names and numeric references work without a dictionary: 65 is A, hex 42
    // is B and 233 becomes two bytes in UTF-8. Whatever cannot be resolved stays as written, be it
    // an unknown name, a lone ampersand, bad hex digits or character number 0.
    const struct {
        const char* text;
        bool withDictionary;
        const char* result;
    } cases[] = {
        {"a &amp; b &lt;&gt;&quot;&apos;", false, "a & b <>\"'"},
        {"&#65;&#x42;&#233;", false, "AB\xc3\xa9"},
        {"&me; &unknown; & alone &#xZZ; &#0;", true, "you &unknown; & alone &#xZZ; &#0;"},
        {"&me;", false, "&me;"},
    };
    for (const auto& c : cases) {
        CFStringRef text = MacStandIn::CreateCFString(c.text);
        CFStringRef unescaped = CFXMLCreateStringByUnescapingEntities(nullptr, text, c.withDictionary ? entities : nullptr);
        EXPECT_EQ(c.result, UTF8Of(unescaped)) << c.text;
        CFRelease(unescaped);
        CFRelease(text);
    }
    CFRelease(entities);
}

TEST(CFXMLTree, ExternalEntitiesAreReadOnlyFromTheDocumentsFolder)
{
    MacStandInTest::TempFolder folder;
    // The document is written to docs, so inside.ent and sub/deeper.ent lie within its folder and
    // outside.ent lies one level above it.
    folder.Write("docs/inside.ent", "hello");
    folder.Write("docs/sub/deeper.ent", "deep");
    folder.Write("outside.ent", "secret");
    const struct {
        const char* systemId;
        CFOptionFlags options;
        // An empty string differs from null: without the option the document still parses, and the
        // unread entity merely adds no text.
        const char* text;   // null: the parse fails
    } cases[] = {
        {"inside.ent", kCFXMLParserResolveExternalEntities, "hello"},
        {"sub/deeper.ent", kCFXMLParserResolveExternalEntities, "deep"},
        {"inside.ent", kCFXMLParserNoOptions, ""},   // not read
        {"../outside.ent", kCFXMLParserResolveExternalEntities, nullptr},
        {"sub/../../outside.ent", kCFXMLParserResolveExternalEntities, nullptr},
        {"ABSOLUTE", kCFXMLParserResolveExternalEntities, nullptr},
        {"http://example.invalid/x.ent", kCFXMLParserResolveExternalEntities, nullptr},
        {"missing.ent", kCFXMLParserResolveExternalEntities, nullptr},
    };
    for (const auto& c : cases) {
        // The temporary path is known only at run time, so the table holds a placeholder that is
        // replaced here by the full path of outside.ent. That file exists, so the expected failure
        // is about its place and not about a missing file.
        const std::string id = std::string(c.systemId) == "ABSOLUTE" ? folder.path + "/outside.ent" : c.systemId;
        const std::string path = folder.Write("docs/doc.xml", "<!DOCTYPE d [<!ENTITY e SYSTEM \"" + id + "\">]><d>&e;</d>");
        CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                               CFIndex(path.size()), false);
        CFXMLTreeRef tree = CFXMLTreeCreateWithDataFromURL(nullptr, url, c.options, kCFXMLNodeCurrentVersion);
        CFRelease(url);
        if (!c.text) {
            EXPECT_EQ(nullptr, tree) << id;
            CFRelease(tree);
            continue;
        }
        ASSERT_NE(nullptr, tree) << id;
        CFXMLTreeRef d = CFTreeGetChildAtIndex(tree, 1);   // after the document type
        std::string text;
        // Joins the strings of all children, so the check does not depend on how the text is
        // divided into nodes.
        for (CFTreeRef child = CFTreeGetFirstChild(d); child; child = CFTreeGetNextSibling(child))
            text += UTF8Of(CFXMLNodeGetString(CFXMLTreeGetNode(child)));
        EXPECT_EQ(c.text, text) << id;
        CFRelease(tree);
    }
    // A document from memory has no folder: no external entity is read.
    CFDataRef data = XmlBytes("<!DOCTYPE d [<!ENTITY e SYSTEM \"inside.ent\">]><d>&e;</d>");
    EXPECT_EQ(nullptr, CFXMLTreeCreateFromData(nullptr, data, nullptr, kCFXMLParserResolveExternalEntities, 1));
    CFRelease(data);
}

TEST(CFXMLTree, HostileInputsEndInAnErrorOrATree)
{
    // 5000 start tags with no end tags: the parse has to end in an ordinary null however deep the
    // nesting has become.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<n>";
    // l0 has 10 characters and each further level repeats the one before ten times, so l9 would
    // expand to 10 * 10^9 = 10^10 characters. The text is well formed, yet null is expected: the
    // expansion must be refused.
    std::string laughs = "<!DOCTYPE l [<!ENTITY l0 \"hahahahaha\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><l>&l9;</l>";
    const struct {
        // Size alone is no reason to fail, as the attribute value of 1048576 characters must
        // parse.
        std::string text;
        bool parses;
    } cases[] = {
        {deep, false},
        {laughs, false},
        {"<a v=\"" + std::string(1 << 20, 'v') + "\"/>", true},
        {"<a>\xc0\xaf</a>", false},
        {"<a><b></a></b>", false},
    };
    for (const auto& c : cases) {
        CFDataRef data = XmlBytes(c.text);
        CFXMLTreeRef tree = CFXMLTreeCreateFromData(nullptr, data, nullptr, kCFXMLParserValidateDocument, 1);
        // Prints only the first 40 bytes on failure, since some of the inputs are very long.
        EXPECT_EQ(c.parses, tree != nullptr) << c.text.substr(0, 40);
        CFRelease(tree);
        CFRelease(data);
    }
}

} // namespace
