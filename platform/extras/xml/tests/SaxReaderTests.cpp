// The SAX reader as a Windows program uses it: made by CoCreateInstance,
// given a content handler, and pointed at a file URL.
#include "platform/extras/xml/SaxReader.h"

#include "platform/win32/ComBase.h"
#include "platform/win32/WideStrings.h"
#include "sdk/macos/tests/TempFolder.h"

#include <CoreFoundation/CFURLAccess.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Casts one character at a time, so it suits ASCII text only. A null pointer gives an empty string
// whatever the length, which lets callers pass on arguments that were never filled in.
std::string Narrow(const wchar_t* text, int length)
{
    std::string out;
    for (int i = 0; text && i < length; ++i)
        out += char(text[i]);
    return out;
}

// Logs every call; keeps the attribute list of the element named kept.
class RecordingHandler : public ISAXContentHandler {
public:
    // The handler is a plain member of the fixture, not a heap object, so its reference counts are
    // constants: no number of Release calls can destroy it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE startDocument() override { return Log("startDocument"); }
    HRESULT STDMETHODCALLTYPE endDocument() override { return Log("endDocument"); }
    HRESULT STDMETHODCALLTYPE startPrefixMapping(const wchar_t*, int, const wchar_t*, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE endPrefixMapping(const wchar_t*, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE startElement(const wchar_t* uri, int uriLength, const wchar_t* name, int nameLength,
                                           const wchar_t* qName, int qNameLength, ISAXAttributes* attributes) override
    {
        // Stays -1 when no attribute list is passed, so the log tells "no list" from a list of
        // length 0. An element without attributes is logged as "startElement r -1".
        int count = -1;
        if (attributes)
            attributes->getLength(&count);
        // Checked on every element of every test: the reader passes the local name alone, with
        // null and 0 for the namespace and the qualified name.
        EXPECT_EQ(nullptr, uri);
        EXPECT_EQ(0, uriLength);
        EXPECT_EQ(nullptr, qName);
        EXPECT_EQ(0, qNameLength);
        const std::string element = Narrow(name, nameLength);
        // The extra reference lets the list outlive this call, and the test that sets kept must
        // release it. With kept left empty no named element matches, so nothing is held. Only one
        // pointer is stored, so kept should name an element that occurs once.
        if (attributes && element == kept) {
            attributes->AddRef();
            keptAttributes = attributes;
        }
        return Log("startElement " + element + " " + std::to_string(count));
    }
    HRESULT STDMETHODCALLTYPE endElement(const wchar_t* uri, int, const wchar_t* name, int nameLength, const wchar_t*,
                                         int) override
    {
        // End tags arrive without a name, so the log line has none either and nesting can be read
        // only from the order of the events.
        EXPECT_EQ(nullptr, uri);
        EXPECT_EQ(nullptr, name);
        EXPECT_EQ(0, nameLength);
        return Log("endElement");
    }
    HRESULT STDMETHODCALLTYPE characters(const wchar_t* text, int length) override
    {
        return Log("characters " + Narrow(text, length));
    }
    HRESULT STDMETHODCALLTYPE ignorableWhitespace(const wchar_t*, int) override { return Log("ignorableWhitespace"); }
    HRESULT STDMETHODCALLTYPE processingInstruction(const wchar_t*, int, const wchar_t*, int) override
    {
        return Log("processingInstruction");
    }
    HRESULT STDMETHODCALLTYPE skippedEntity(const wchar_t*, int) override { return Log("skippedEntity"); }

    std::vector<std::string> events;
    std::string kept;
    ISAXAttributes* keptAttributes = nullptr;

private:
    HRESULT Log(const std::string& line)
    {
        events.push_back(line);
        return S_OK;
    }
};

class SaxReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The object is asked for as IUnknown but stored as an ISAXXMLReader pointer, which relies
        // on both interfaces having the same address. A failed assertion here skips the test body
        // but still runs TearDown, hence the null check there.
        ASSERT_EQ(S_OK, CoCreateInstance(QEL::kClsidSAXXMLReader40, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         reinterpret_cast<void**>(&reader)));
        ASSERT_EQ(S_OK, reader->putContentHandler(&handler));
    }
    // Runs before the members are destroyed, so the reader lets go of the handler while the
    // handler still exists.
    void TearDown() override
    {
        if (reader)
            reader->Release();
    }
    std::wstring Url(const std::string& relative, const std::string& text)
    {
        const std::string path = folder.Write(relative, text);
        return L"file://" + std::wstring(path.begin(), path.end());
    }
    // Parses with standard output captured into printed.
    HRESULT Parse(const std::wstring& url)
    {
        // Only one capture of standard output may be active at a time, so the result is held in a
        // local until the capture has been ended.
        testing::internal::CaptureStdout();
        const HRESULT result = reader->parseURL(url.c_str());
        printed = testing::internal::GetCapturedStdout();
        return result;
    }

    MacStandInTest::TempFolder folder;
    ISAXXMLReader* reader = nullptr;
    RecordingHandler handler;
    std::string printed;
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(SaxReaderTest, AnEmptyElementWithTwoAttributesGivesTheFourCallsAndOneChildTrace)
{
    EXPECT_EQ(S_OK, Parse(Url("one.xml", "<?xml version=\"1.0\"?>\n<!-- c --><r a=\"1\" b=\"2\"/>\n")));
    EXPECT_EQ((std::vector<std::string>{"startDocument", "startElement r 2", "endElement", "endDocument"}), handler.events);
    // Comparing the whole output also shows that the declaration, the comment and the line breaks
    // print no trace.
    EXPECT_EQ("---Add Child Called--- \n", printed);
}

TEST_F(SaxReaderTest, TextReachesTheHandlerButWhitespaceEntitiesAndMetaDataDoNot)
{
    // The text of b is split at the entity: "p " and " q" arrive as two calls, while the ampersand
    // and the CDATA text "raw" are not delivered. The double space in "characters  q" is the log's
    // separator followed by the text's own space.
    EXPECT_EQ(S_OK, Parse(Url("text.xml", "<r>\n  <a>x</a>\n  <?pi?><!--c--><b>p &amp; q<![CDATA[raw]]></b>\n</r>")));
    EXPECT_EQ((std::vector<std::string>{"startDocument", "startElement r -1", "startElement a -1", "characters x",
                                        "endElement", "startElement b -1", "characters p ", "characters  q",
                                        "endElement", "endElement", "endDocument"}),
              handler.events);
    // Three elements (r, a, b) and three pieces of text (x, "p ", " q") make six.
    EXPECT_EQ(6u, Count(printed, "---Add Child Called---"));
}

TEST_F(SaxReaderTest, AMalformedFilePrintsOneParseErrorLineAndReturnsItsCode)
{
    EXPECT_EQ(HRESULT(kCFXMLErrorMalformedCloseTag), Parse(Url("bad.xml", "<r>\n<a></r>")));
    EXPECT_EQ(1u, Count(printed, "Parse error ("));
    EXPECT_NE(std::string::npos, printed.find("Parse error (8) mismatched tag on line 2, character ")) << printed;
}

TEST_F(SaxReaderTest, OnlyFileUrlsOfReadableFilesAreParsed)
{
    folder.Write("sub/doc.xml", "<r/>");
    const std::wstring base(folder.path.begin(), folder.path.end());
    const struct {
        std::wstring url;
        HRESULT result;
    } cases[] = {
        {L"file://" + base + L"\\sub\\doc.xml", S_OK},   // Windows separators
        {base + L"/sub/doc.xml", E_INVALIDARG},
        {L"http://" + base + L"/sub/doc.xml", E_INVALIDARG},
        {L"file:" + base + L"/sub/doc.xml", E_INVALIDARG},
        {L"file://" + base + L"/missing.xml", HRESULT(kCFURLResourceNotFoundError)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, Parse(c.url)) << std::string(c.url.begin(), c.url.end());
    // Called directly because Parse takes a wstring, which cannot stand for a null pointer.
    EXPECT_EQ(E_INVALIDARG, reader->parseURL(nullptr));

    // A marker address that is never dereferenced. It shows that getContentHandler answers S_OK
    // without storing anything, even though SetUp has set a handler.
    ISAXContentHandler* sentinel = reinterpret_cast<ISAXContentHandler*>(uintptr_t(0x1234));
    EXPECT_EQ(S_OK, reader->getContentHandler(&sentinel));
    EXPECT_EQ(reinterpret_cast<ISAXContentHandler*>(uintptr_t(0x1234)), sentinel);
}

// A handler that keeps the attribute list reads valid data after the call.
TEST_F(SaxReaderTest, AKeptAttributeListStaysReadableAfterItsElement)
{
    handler.kept = "k";
    // The element after k makes the reader go on working before the kept list is read.
    EXPECT_EQ(S_OK, Parse(Url("kept.xml", "<r><k name=\"value\"/><other x=\"y\"/></r>")));
    ASSERT_NE(nullptr, handler.keptAttributes);
    int count = 0;
    EXPECT_EQ(S_OK, handler.keptAttributes->getLength(&count));
    EXPECT_EQ(1, count);
    const wchar_t* text = nullptr;
    int length = 0;
    EXPECT_EQ(S_OK, handler.keptAttributes->getLocalName(0, &text, &length));
    EXPECT_EQ("name", Narrow(text, length));
    EXPECT_EQ(S_OK, handler.keptAttributes->getValue(0, &text, &length));
    EXPECT_EQ("value", Narrow(text, length));
    // Zero means the handler's reference was the last one: the reader has already dropped its own.
    EXPECT_EQ(0u, handler.keptAttributes->Release());
}

TEST(SaxAttributes, IndexesLengthsAndEmptyNamesAnswerTheirCodes)
{
    CFMutableDictionaryRef attributes =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(attributes, CFSTR(""), CFSTR("v"));
    auto* list = new ISAXAttributes_Mac(attributes);
    // The list is read only after this release, so it must hold the attributes by itself.
    CFRelease(attributes);
    const wchar_t* sentinel = L"untouched";
    const wchar_t* text = sentinel;
    int length = -1;
    EXPECT_EQ(S_OK, list->getLocalName(0, &text, &length));
    EXPECT_EQ(0, length);
    EXPECT_EQ(sentinel, text);   // an empty name leaves the pointer
    EXPECT_EQ(S_OK, list->getValue(0, &text, &length));
    EXPECT_EQ("v", Narrow(text, length));
    // The list has one entry, so 0 is the only valid index; both the one past the end and a
    // negative one are refused.
    EXPECT_EQ(E_INVALIDARG, list->getLocalName(1, &text, &length));
    EXPECT_EQ(E_INVALIDARG, list->getValue(-1, &text, &length));
    EXPECT_EQ(E_POINTER, list->getValue(0, nullptr, &length));
    EXPECT_EQ(E_POINTER, list->getLocalName(0, &text, nullptr));
    EXPECT_EQ(E_POINTER, list->getLength(nullptr));
    void* asked = nullptr;
    EXPECT_EQ(S_OK, list->QueryInterface(IID_ISAXAttributes, &asked));
    // A refused interface also clears the output pointer. The reference gained by the successful
    // query above is still held, which is why two releases follow and the first leaves 1.
    EXPECT_EQ(E_NOINTERFACE, list->QueryInterface(IID_ISAXXMLReader, &asked));
    EXPECT_EQ(nullptr, asked);
    EXPECT_EQ(1u, list->Release());
    EXPECT_EQ(0u, list->Release());
}

// Every truncation of a document and a set of hostile ones end in a result
// code (run under AddressSanitizer by the sanitizer build).
TEST_F(SaxReaderTest, TruncatedAndHostileFilesEachAnswerAResultCode)
{
    const std::string fixture = "<?xml version=\"1.0\"?><r a=\"1\"><b c=\"&lt;\">t&amp;u</b><![CDATA[x]]><e/></r>";
    std::vector<std::string> inputs;
    // Runs from the empty file up to and including the full length, so the last of these inputs is
    // the intact document.
    for (size_t n = 0; n <= fixture.size(); ++n)
        inputs.push_back(fixture.substr(0, n));
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<n>";
    inputs.push_back(deep);
    // A value of 1,048,576 characters. It is long but well formed, so it must parse.
    inputs.push_back("<a v=\"" + std::string(1 << 20, 'v') + "\"/>");
    inputs.push_back("<a>\xff\xfe</a>");
    // Each entity refers to the one before it ten times, so l9 would expand to 10^9 copies of
    // "haha". The parse has to end in an error instead.
    std::string laughs = "<!DOCTYPE l [<!ENTITY l0 \"haha\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    inputs.push_back(laughs + "]><l>&l9;</l>");
    for (const std::string& input : inputs) {
        // All inputs go through the same reader and handler, so a failed parse must leave the
        // reader fit for the next one.
        handler.events.clear();
        const HRESULT result = Parse(Url("hostile.xml", input));
        // Only the intact document and the long attribute value may succeed; rfind with position 0
        // tests for a prefix.
        const bool whole = input == fixture || input.rfind("<a v=", 0) == 0;
        EXPECT_EQ(whole, result == S_OK) << input.substr(0, 60);
        if (result != S_OK) {
            // Parse errors are positive numbers, which the FAILED macro does not treat as
            // failures, so results have to be compared with S_OK.
            EXPECT_GT(result, 0) << input.substr(0, 60);
            EXPECT_EQ(1u, Count(printed, "Parse error (")) << input.substr(0, 60);
        }
    }
}

} // namespace
