// The DOM document, its nodes and collections as a Windows program uses
// them: made by CoCreateInstance, loaded from text or from files beside the
// test's application bundle, searched, edited and saved.
#include "platform/extras/xml/XmlDocument.h"

#include "platform/win32/ComBase.h"
#include "sdk/macos/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The process's main bundle: a folder "Test.app" in a temporary folder, set
// before anything asks for it.
class XmlBundleEnvironment : public ::testing::Environment {
public:
    // The path exported here is read by code under test in this process, so it has to be set
    // before a test first asks for the main bundle; googletest runs environments before any test
    // body.
    void SetUp() override
    {
        folder.Write("Test.app/Contents/Info.plist",
                     "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                     "<string>org.example.xmltest</string></dict></plist>");
        // The last argument overwrites a value inherited from the shell, so the tests always see
        // the temporary bundle.
        setenv("QO_MAIN_BUNDLE", (folder.path + "/Test.app").c_str(), 1);
    }
    // Lives as long as the environment object, so files that tests write into it through
    // gXmlBundle stay available to later tests in the same run.
    MacStandInTest::TempFolder folder;
};

// Registration happens during static initialisation, before the tests are run. Googletest takes
// ownership of the object, so this pointer is only a way to reach the folder and must not be
// deleted.
XmlBundleEnvironment* gXmlBundle =
    static_cast<XmlBundleEnvironment*>(::testing::AddGlobalTestEnvironment(new XmlBundleEnvironment));

// Owns a BSTR for one expression.
struct Text {
    // As a temporary argument the string lives until the end of the full expression, which covers
    // the call it is passed to but nothing after it. Where several statements need the same BSTR,
    // the tests give the Text a name.
    explicit Text(const std::wstring& s) : b(SysAllocString(s.c_str())) {}
    // One object owns one BSTR. A Text must not be copied, because each copy would free the same
    // string here.
    ~Text() { SysFreeString(b); }
    operator BSTR() const { return b; }
    BSTR b;
};

// The variant borrows the string: nothing is copied and no test calls VariantClear on it. The
// BSTR's owner, usually a Text, must therefore outlive the variant and remains the one to free it.
VARIANT StringVariant(BSTR text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}

// Keeps the low byte of each character, which is exact for the ASCII used in these tests. A null
// BSTR gives an empty string, so callers can pass an output that a failed call left null.
std::string Narrow(BSTR text)
{
    std::string out;
    for (const wchar_t* p = text; p && *p; ++p)
        out += char(*p);
    return out;
}

// Ignores the result code. A node whose name cannot be read shows up as an empty string, since
// name starts as null and SysFreeString accepts null.
std::string NameOf(IXMLDOMNode* node)
{
    BSTR name = nullptr;
    node->get_nodeName(&name);
    std::string out = Narrow(name);
    SysFreeString(name);
    return out;
}

// An element without text also comes back as an empty string, so this cannot tell "no text" from a
// failed call; the table of result codes further down checks that difference.
std::string TextOf(IXMLDOMNode* node)
{
    BSTR text = nullptr;
    node->get_text(&text);
    std::string out = Narrow(text);
    SysFreeString(text);
    return out;
}

// The names of a list's nodes, walked to its end and released.
std::vector<std::string> Names(IXMLDOMNodeList* list)
{
    std::vector<std::string> names;
    IXMLDOMNode* node = nullptr;
    while (list->nextNode(&node) == S_OK) {
        // Text is appended only when there is some: <c>1</c> becomes "c=1", while <x/> becomes
        // plain "x".
        names.push_back(NameOf(node) + (TextOf(node).empty() ? "" : "=" + TextOf(node)));
        node->Release();
    }
    // This gives up the caller's reference, so a list passed to Names must not be released or used
    // again.
    list->Release();
    return names;
}

class XmlDomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoCreateInstance(QEL::kClsidDOMDocument40, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                         reinterpret_cast<void**>(&doc)));
    }
    // A count of zero proves that the test returned every reference it took on the document, for
    // example the one from get_ownerDocument. One missing Release in a test body fails here.
    void TearDown() override { EXPECT_EQ(0u, doc->Release()); }

    bool LoadXML(const std::wstring& text)
    {
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a loadXML that forgets to write
        // its output fails the comparison below.
        VARIANT_BOOL ok = 7;
        const HRESULT result = doc->loadXML(Text(text), &ok);
        EXPECT_EQ(result == S_OK ? VARIANT_TRUE : VARIANT_FALSE, ok);
        return result == S_OK;
    }
    // Expects S_OK even when nothing matches: a path without matches must still produce a list,
    // only an empty one.
    std::vector<std::string> Select(IXMLDOMNode* from, const std::wstring& path)
    {
        IXMLDOMNodeList* list = nullptr;
        EXPECT_EQ(S_OK, from->selectNodes(Text(path), &list));
        return list ? Names(list) : std::vector<std::string>{};
    }
    // The caller owns the returned node and must release it. A miss records a failure but returns
    // null instead of stopping the test, which is why several callers assert on the pointer before
    // using it.
    IXMLDOMNode* Single(IXMLDOMNode* from, const std::wstring& path)
    {
        IXMLDOMNode* found = nullptr;
        EXPECT_EQ(S_OK, from->selectSingleNode(Text(path), &found)) << std::string(path.begin(), path.end());
        return found;
    }
    // QueryInterface adds a reference of its own, so the node and the element each need a Release,
    // in either order.
    IXMLDOMElement* Element(IXMLDOMNode* node)
    {
        IXMLDOMElement* element = nullptr;
        EXPECT_EQ(S_OK, node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)));
        return element;
    }
    // A value that is not a string is reported by its variant type. A missing attribute reads as
    // "(type 0)", VT_EMPTY, and so cannot be confused with an attribute holding an empty string.
    std::string Attribute(IXMLDOMElement* element, const wchar_t* name)
    {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(S_OK, element->getAttribute(Text(name), &value));
        if (value.vt != VT_BSTR)
            return "(type " + std::to_string(value.vt) + ")";
        std::string out = Narrow(value.bstrVal);
        SysFreeString(value.bstrVal);
        return out;
    }
    // The folder that contains Test.app, not the bundle itself. Widening byte by byte is right
    // only while the temporary path is ASCII.
    std::wstring BundleFolder() const
    {
        const std::string& path = gXmlBundle->folder.path;
        return std::wstring(path.begin(), path.end());
    }

    IXMLDOMDocument2* doc = nullptr;
};

TEST_F(XmlDomTest, PathsFindEveryMatchInDocumentOrder)
{
    // The second b comes after b2, so c=4 proves that a step follows every matching parent and not
    // just the first, and that the results are joined in document order.
    ASSERT_TRUE(LoadXML(L"<a><b><c>1</c><x/><c>2</c></b><b2><c>3</c></b2><b><c>4</c></b>"
                        L"<item kind=\"big\">i1</item><item kind=\"small\">i2</item><item kind=\"big\">i3</item></a>"));
    // Steps are matched against children of the starting node, so from the document the first step
    // names the root element. The predicate cases separate a wrong value (kind is never "huge")
    // from an attribute that does not exist (size); both give an empty list.
    const struct {
        const wchar_t* path;
        std::vector<std::string> names;
    } cases[] = {
        {L"a/b/c", {"c=1", "c=2", "c=4"}},   // under both b elements, never under b2
        {L"a/b2/c", {"c=3"}},
        {L"a//b/c", {"c=1", "c=2", "c=4"}},   // an empty step counts as none
        {L"a/*", {"b", "b2", "b", "item=i1", "item=i2", "item=i3"}},
        {L"a/item[@kind=\"big\"]", {"item=i1", "item=i3"}},
        {L"a/item[@kind=\"huge\"]", {}},
        {L"a/item[@size=\"big\"]", {}},
        {L"/a/b", {}},     // one leading slash
        {L"///a/b", {}},   // three
        {L"a/none", {}},
        {L"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.names, Select(doc, c.path)) << std::string(c.path, c.path + wcslen(c.path));

    // The start node matters from here on. A path beginning with two slashes ignores it and
    // searches from the root, while "a/b" looks for an a below this c, which has no child
    // elements.
    IXMLDOMNode* deep = Single(doc, L"a/b2/c");
    ASSERT_NE(nullptr, deep);
    EXPECT_EQ((std::vector<std::string>{"b", "b"}), Select(deep, L"//a/b"));   // from the root
    EXPECT_EQ((std::vector<std::string>{}), Select(deep, L"a/b"));
    deep->Release();
}

TEST_F(XmlDomTest, NodesNavigateNameAndReadTheirText)
{
    // The e element mixes text, elements and a comment so that the two ways of listing children
    // can be compared: get_childNodes gives f and h, while the sibling walk meets all five nodes.
    ASSERT_TRUE(LoadXML(L"<r><e>first<f/>more<!--note--><h/></e><g>a&amp;b</g></r>"));
    IXMLDOMNode* e = Single(doc, L"r/e");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("e", NameOf(e));
    EXPECT_EQ("first", TextOf(e));   // only up to the first element
    IXMLDOMNodeList* children = nullptr;
    ASSERT_EQ(S_OK, e->get_childNodes(&children));
    EXPECT_EQ((std::vector<std::string>{"f", "h"}), Names(children));   // the elements only

    // Walking the children one by one meets text, element, text and comment.
    IXMLDOMNode* child = nullptr;
    ASSERT_EQ(S_OK, e->get_firstChild(&child));
    DOMNodeType type = NODE_INVALID;
    EXPECT_EQ(S_OK, child->get_nodeType(&type));
    EXPECT_EQ(NODE_TEXT, type);
    // Starting from a non-null dummy pointer shows that a sibling call with no answer writes null
    // rather than leaving the output alone.
    IXMLDOMNode* before = reinterpret_cast<IXMLDOMNode*>(uintptr_t(1));
    EXPECT_EQ(S_FALSE, child->get_previousSibling(&before));
    EXPECT_EQ(nullptr, before);
    std::vector<std::string> walked;
    // Each round owns exactly one node: it fetches the successor, checks that stepping back from
    // there returns to the current name, and only then releases the current node and moves on.
    while (child) {
        walked.push_back(NameOf(child));
        IXMLDOMNode* next = nullptr;
        if (child->get_nextSibling(&next) != S_OK)
            next = nullptr;
        if (next) {
            ASSERT_EQ(S_OK, next->get_previousSibling(&before));
            EXPECT_EQ(walked.back(), NameOf(before));
            before->Release();
        }
        child->Release();
        child = next;
    }
    EXPECT_EQ((std::vector<std::string>{"#text", "f", "#text", "#comment", "h"}), walked);
    // Climbing goes from e to r to a node named "#document", and stops there with S_FALSE. That
    // last level is a node of its own in the walk and is released like the others.
    IXMLDOMNode* parent = nullptr;
    ASSERT_EQ(S_OK, e->get_parentNode(&parent));
    EXPECT_EQ("r", NameOf(parent));
    IXMLDOMNode* top = nullptr;
    ASSERT_EQ(S_OK, parent->get_parentNode(&top));
    EXPECT_EQ("#document", NameOf(top));
    EXPECT_EQ(S_FALSE, top->get_parentNode(&before));
    top->Release();
    parent->Release();

    IXMLDOMNode* g = Single(doc, L"r/g");
    EXPECT_EQ("a&b", TextOf(g));   // the entity reference unescaped
    // For this element the typed value is a plain string equal to its text. The BSTR inside
    // belongs to the caller, hence the explicit free.
    VARIANT typed;
    VariantInit(&typed);
    EXPECT_EQ(S_OK, g->get_nodeTypedValue(&typed));
    EXPECT_EQ(VT_BSTR, typed.vt);
    EXPECT_EQ("a&b", Narrow(typed.bstrVal));
    SysFreeString(typed.bstrVal);
    IXMLDOMDocument* owner = nullptr;
    EXPECT_EQ(S_OK, g->get_ownerDocument(&owner));
    // The cast brings doc to the interface type that was returned, so the comparison shows that
    // both pointers are the same object. The reference taken here must be dropped or the count in
    // TearDown is not zero.
    EXPECT_EQ(static_cast<IXMLDOMDocument*>(doc), owner);
    owner->Release();
    g->Release();

    BSTR name = nullptr;
    EXPECT_EQ(S_OK, doc->get_nodeName(&name));
    EXPECT_EQ("#document", Narrow(name));
    SysFreeString(name);
    e->Release();
}

TEST_F(XmlDomTest, AttributesAreSetAsTextAndReadBackAsStrings)
{
    ASSERT_TRUE(LoadXML(L"<r><e a=\"1\" b=\"2\" c=\"3\"/></r>"));
    IXMLDOMNode* node = Single(doc, L"r/e");
    IXMLDOMElement* e = Element(node);
    ASSERT_NE(nullptr, e);
    // Each value is written and read back to pin its text form: the float 1.5 is stored with six
    // decimals as "1.500000", and a VT_BOOL is not stored at all, so reading it gives the empty
    // variant.
    const struct {
        const wchar_t* name;
        VARIANT value;
        const char* stored;
    } cases[] = {
        {L"i", [] { VARIANT v; VariantInit(&v); v.vt = VT_I4; v.lVal = -5; return v; }(), "-5"},
        {L"f", [] { VARIANT v; VariantInit(&v); v.vt = VT_R4; v.fltVal = 1.5f; return v; }(), "1.500000"},
        {L"a", [] { VARIANT v; VariantInit(&v); v.vt = VT_I4; v.lVal = 9; return v; }(), "9"},   // replaced in place
        {L"t", [] { VARIANT v; VariantInit(&v); v.vt = VT_BOOL; v.boolVal = VARIANT_TRUE; return v; }(), "(type 0)"},
    };
    for (const auto& c : cases) {
        // S_FALSE is the expected answer whether or not the value was stored, so only the read on
        // the next line tells the two apart.
        EXPECT_EQ(S_FALSE, e->setAttribute(Text(c.name), c.value));
        EXPECT_EQ(c.stored, Attribute(e, c.name));
    }
    Text words(L"two words");
    EXPECT_EQ(S_FALSE, e->setAttribute(Text(L"s"), StringVariant(words)));
    EXPECT_EQ("two words", Attribute(e, L"s"));
    EXPECT_EQ("(type 0)", Attribute(e, L"missing"));

    IXMLDOMNamedNodeMap* map = nullptr;
    ASSERT_EQ(S_OK, e->get_attributes(&map));
    long length = 0;
    // The count is valid even though the call answers S_FALSE; a test for S_OK would wrongly treat
    // it as failed.
    EXPECT_EQ(S_FALSE, map->get_length(&length));
    EXPECT_EQ(6, length);   // a, b, c, i, f and s: the refused t has a place in the order but no value
    // On a miss getNamedItem leaves the output untouched, unlike nextNode and get_previousSibling,
    // which write null. The dummy pointer makes that visible, and a caller must look at the result
    // code before using the output.
    IXMLDOMNode* item = reinterpret_cast<IXMLDOMNode*>(uintptr_t(1));
    EXPECT_EQ(S_FALSE, map->getNamedItem(Text(L"missing"), &item));
    EXPECT_EQ(reinterpret_cast<IXMLDOMNode*>(uintptr_t(1)), item);
    ASSERT_EQ(S_OK, map->getNamedItem(Text(L"b"), &item));
    EXPECT_EQ("2", TextOf(item));
    BSTR name = nullptr;
    EXPECT_EQ(E_INVALIDARG, item->get_nodeName(&name));   // attribute nodes have no DOM type
    EXPECT_EQ(nullptr, name);
    item->Release();
    map->Release();

    // The element's attributes after the map was made do not appear in it.
    ASSERT_TRUE(LoadXML(L"<r><e a=\"1\" b=\"2\" c=\"3\"/></r>"));
    IXMLDOMNode* fresh = Single(doc, L"r/e");
    ASSERT_EQ(S_OK, fresh->get_attributes(&map));
    length = 0;
    EXPECT_EQ(S_FALSE, map->get_length(&length));
    EXPECT_EQ(3, length);
    map->Release();
    fresh->Release();
    // These two still refer to the tree that the second LoadXML replaced. Holding them until now
    // checks that a node stays usable for release after its document has moved on to other
    // content.
    e->Release();
    node->Release();
}

TEST_F(XmlDomTest, ListsWalkResetAndStayEmptyWithoutMatches)
{
    ASSERT_TRUE(LoadXML(L"<r><x/><x/></r>"));
    IXMLDOMNodeList* list = nullptr;
    ASSERT_EQ(S_OK, doc->selectNodes(Text(L"r/none"), &list));
    // Starting at -1 shows that an empty list really writes 0.
    long length = -1;
    EXPECT_EQ(S_OK, list->get_length(&length));
    EXPECT_EQ(0, length);
    IXMLDOMNode* next = reinterpret_cast<IXMLDOMNode*>(uintptr_t(1));
    EXPECT_EQ(S_FALSE, list->nextNode(&next));
    EXPECT_EQ(nullptr, next);
    list->Release();

    ASSERT_EQ(S_OK, doc->selectNodes(Text(L"r/x"), &list));
    // The second round repeats the walk after reset. Without a working reset its first nextNode
    // would answer S_FALSE, because the first round ended past the last node.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(S_OK, list->nextNode(&next));
            next->Release();
        }
        EXPECT_EQ(S_FALSE, list->nextNode(&next));
        EXPECT_EQ(S_OK, list->reset());
    }
    // Access by index yields nothing even though the list holds two nodes and was just reset;
    // nextNode is the way to read it.
    EXPECT_EQ(S_FALSE, list->get_item(0, &next));
    list->Release();

    // The argument is treated as a path, not just a tag name, and the list is delivered along with
    // S_FALSE. Names then releases the list.
    ASSERT_EQ(S_FALSE, doc->getElementsByTagName(Text(L"//r/x"), &list));
    EXPECT_EQ((std::vector<std::string>{"x", "x"}), Names(list));

    IXMLDOMParseError* error = nullptr;
    ASSERT_EQ(S_OK, doc->get_parseError(&error));
    long line = -1;
    EXPECT_EQ(E_NOTIMPL, error->get_line(&line));
    EXPECT_EQ(0, line);
    BSTR reason = reinterpret_cast<BSTR>(uintptr_t(1));
    EXPECT_EQ(E_NOTIMPL, error->get_reason(&reason));
    EXPECT_EQ(nullptr, reason);
    error->Release();

    IXMLDOMSchemaCollection* schemas = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(QEL::kClsidXMLSchemaCache, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IXMLDOMSchemaCollection, reinterpret_cast<void**>(&schemas)));
    ASSERT_NE(nullptr, schemas);
    EXPECT_EQ(E_NOTIMPL, schemas->get_length(&length));
    EXPECT_EQ(0u, schemas->Release());
    void* other = nullptr;
    // The class itself was created just above; here only the requested interface is wrong, and
    // CoCreateInstance answers this code rather than E_NOINTERFACE.
    EXPECT_EQ(HRESULT(0x80040154), CoCreateInstance(QEL::kClsidXMLSchemaCache, nullptr, CLSCTX_INPROC_SERVER,
                                                    IID_IXMLDOMDocument2, &other));
}

TEST_F(XmlDomTest, TheDocumentLoadsFilesBesideTheBundleAndKeepsItsTreeOnFailure)
{
    // The first part pins the defaults of a fresh document: validation and external resolving on,
    // whitespace not preserved. Loading is synchronous only, so switching async on is refused and
    // switching it off is accepted.
    VARIANT_BOOL flag = 0;
    EXPECT_EQ(S_OK, doc->get_validateOnParse(&flag));
    EXPECT_EQ(VARIANT_TRUE, flag);
    EXPECT_EQ(S_OK, doc->get_resolveExternals(&flag));
    EXPECT_EQ(VARIANT_TRUE, flag);
    EXPECT_EQ(S_OK, doc->get_preserveWhiteSpace(&flag));
    EXPECT_EQ(VARIANT_FALSE, flag);
    EXPECT_EQ(E_NOTIMPL, doc->put_async(VARIANT_TRUE));
    EXPECT_EQ(S_OK, doc->put_async(VARIANT_FALSE));
    void* asked = reinterpret_cast<void*>(uintptr_t(1));
    // The document can be passed as an IXMLDOMNode pointer in C++, as Select does, but it does not
    // hand out that interface through QueryInterface.
    EXPECT_EQ(E_NOINTERFACE, doc->QueryInterface(IID_IXMLDOMNode, &asked));
    EXPECT_EQ(nullptr, asked);

    gXmlBundle->folder.Write("folder/file.xml", "<loaded><here/></loaded>");
    // Backslashes, trailing blanks and forward slashes must all lead to the same file. The path is
    // relative, and the file lies next to Test.app, not inside it.
    for (const wchar_t* path : {L"folder\\file.xml", L"folder\\file.xml   ", L"folder/file.xml"}) {
        // Replacing the tree first keeps a round from passing on the content that the previous
        // round loaded.
        ASSERT_TRUE(LoadXML(L"<old/>"));
        VARIANT_BOOL ok = 0;
        Text text(path);
        EXPECT_EQ(S_OK, doc->load(StringVariant(text), &ok)) << std::string(path, path + wcslen(path));
        EXPECT_EQ(VARIANT_TRUE, ok);
        EXPECT_EQ((std::vector<std::string>{"here"}), Select(doc, L"loaded/*"));
    }
    // Set to true beforehand so that the failing load has to write VARIANT_FALSE itself.
    VARIANT_BOOL ok = VARIANT_TRUE;
    Text missing(L"folder\\missing.xml");
    EXPECT_EQ(S_FALSE, doc->load(StringVariant(missing), &ok));
    EXPECT_EQ(VARIANT_FALSE, ok);
    EXPECT_EQ((std::vector<std::string>{"here"}), Select(doc, L"loaded/*"));   // the previous tree stays
    EXPECT_FALSE(LoadXML(L"<broken>"));
    EXPECT_EQ((std::vector<std::string>{"here"}), Select(doc, L"loaded/*"));
    // A variant that holds no string is not a path: the load answers S_FALSE, the same as for a
    // missing file, while a null success flag is reported as E_INVALIDARG.
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    EXPECT_EQ(S_FALSE, doc->load(number, &ok));
    EXPECT_EQ(E_INVALIDARG, doc->load(StringVariant(missing), nullptr));
}

TEST_F(XmlDomTest, WhitespaceIsTrimmedUnlessPreserved)
{
    // There are two blanks to tell apart: the one around x is cut off the text, and the one after
    // b makes up a whole text node and disappears with it.
    ASSERT_TRUE(LoadXML(L"<a> x <b/> </a>"));
    IXMLDOMNode* a = Single(doc, L"a");
    IXMLDOMNode* child = nullptr;
    ASSERT_EQ(S_OK, a->get_firstChild(&child));
    EXPECT_EQ("#text", NameOf(child));
    EXPECT_EQ("x", TextOf(a));   // the text trimmed
    IXMLDOMNode* next = nullptr;
    ASSERT_EQ(S_OK, child->get_nextSibling(&next));
    EXPECT_EQ("b", NameOf(next));
    IXMLDOMNode* after = nullptr;
    EXPECT_EQ(S_FALSE, next->get_nextSibling(&after));   // the trailing space is gone
    next->Release();
    child->Release();
    a->Release();

    // The document is loaded again after the switch, since the tree built above was already
    // trimmed. Now the text keeps both blanks, " x ".
    ASSERT_EQ(S_OK, doc->put_preserveWhiteSpace(VARIANT_TRUE));
    ASSERT_TRUE(LoadXML(L"<a> x <b/> </a>"));
    a = Single(doc, L"a");
    EXPECT_EQ(" x ", TextOf(a));
    a->Release();
}

TEST_F(XmlDomTest, AnEditedDocumentIsSavedAndLoadsBackAndAnUnwritableSaveFails)
{
    ASSERT_TRUE(LoadXML(L"<root><item kind=\"old\"/></root>"));
    IXMLDOMElement* made = nullptr;
    ASSERT_EQ(S_OK, doc->createElement(Text(L"added"), &made));
    Text value(L"new");
    EXPECT_EQ(S_FALSE, made->setAttribute(Text(L"kind"), StringVariant(value)));
    IXMLDOMNode* root = Single(doc, L"root");
    IXMLDOMNode* placed = nullptr;
    // The placed output is a further reference besides made, and each is released separately.
    // Appending the same element once more must fail, because it already has a parent.
    ASSERT_EQ(S_OK, root->appendChild(made, &placed));
    EXPECT_EQ(E_INVALIDARG, root->appendChild(made, nullptr));   // already placed
    placed->Release();
    IXMLDOMNode* itemNode = Single(doc, L"root/item");
    IXMLDOMElement* item = Element(itemNode);
    // The element holds its own reference, so the node can go before the element is used.
    itemNode->Release();
    EXPECT_EQ(S_FALSE, item->setAttribute(Text(L"kind"), StringVariant(value)));

    const std::wstring path = BundleFolder() + L"/saved.xml";
    Text where(path);
    // Capturing keeps whatever is written to stderr during the save out of the test log; the
    // captured text is dropped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(S_OK, doc->save(StringVariant(where)));
    testing::internal::GetCapturedStderr();

    // A second document, made through another class ID, reads the file back, so the checks below
    // see what was written and not the tree still in memory.
    IXMLDOMDocument2* again = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(QEL::kClsidDOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                     reinterpret_cast<void**>(&again)));
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(S_OK, again->load(StringVariant(where), &ok));
    // The appended element comes after the existing one. The two predicate checks that follow show
    // that both a new attribute and a changed one reached the file.
    EXPECT_EQ((std::vector<std::string>{"item", "added"}), Select(again, L"root/*"));
    EXPECT_EQ((std::vector<std::string>{"added"}), Select(again, L"root/added[@kind=\"new\"]"));
    EXPECT_EQ((std::vector<std::string>{"item"}), Select(again, L"root/item[@kind=\"new\"]"));
    again->Release();

    // The folders in this path do not exist, so the save has nowhere to write and must report
    // E_FAIL.
    Text nowhere(BundleFolder() + L"/no/such/folder/saved.xml");
    testing::internal::CaptureStderr();
    EXPECT_EQ(E_FAIL, doc->save(StringVariant(nowhere)));
    testing::internal::GetCapturedStderr();
    item->Release();
    root->Release();
    made->Release();
}

TEST_F(XmlDomTest, ExternalEntitiesComeOnlyFromBesideTheDocument)
{
    gXmlBundle->folder.Write("entities/beside.ent", "beside");
    gXmlBundle->folder.Write("outside.ent", "outside");
    // Both documents pull their text from an external entity. in.xml names a file in its own
    // folder, while out.xml climbs to the parent folder, where the file does exist, so a refusal
    // cannot be blamed on a missing file.
    gXmlBundle->folder.Write("entities/in.xml", "<!DOCTYPE d [<!ENTITY e SYSTEM \"beside.ent\">]><d>&e;</d>");
    gXmlBundle->folder.Write("entities/out.xml", "<!DOCTYPE d [<!ENTITY e SYSTEM \"../outside.ent\">]><d>&e;</d>");
    // With resolving off, in.xml still loads but the entity contributes no text. With it on,
    // out.xml fails as a whole. A null text marks a load that is expected to fail.
    const struct {
        const wchar_t* path;
        VARIANT_BOOL resolve;
        HRESULT result;
        const char* text;
    } cases[] = {
        {L"entities\\in.xml", VARIANT_TRUE, S_OK, "beside"},
        {L"entities\\in.xml", VARIANT_FALSE, S_OK, ""},
        {L"entities\\out.xml", VARIANT_TRUE, S_FALSE, nullptr},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(S_OK, doc->put_resolveExternals(c.resolve));
        // Ensures that a d element found afterwards comes from this round's load, because a failed
        // load keeps the earlier tree.
        ASSERT_TRUE(LoadXML(L"<before/>"));
        VARIANT_BOOL ok = 0;
        Text path(c.path);
        EXPECT_EQ(c.result, doc->load(StringVariant(path), &ok));
        if (!c.text)
            continue;
        IXMLDOMNode* d = Single(doc, L"d");
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(c.text, TextOf(d));
        d->Release();
    }
}

// Null outputs and bad arguments answer their codes and write nothing.
TEST_F(XmlDomTest, NullOutputsAndBadArgumentsAnswerTheirCodes)
{
    ASSERT_TRUE(LoadXML(L"<r><e/></r>"));
    IXMLDOMNode* e = Single(doc, L"r/e");
    IXMLDOMElement* element = Element(e);
    IXMLDOMNodeList* list = nullptr;
    ASSERT_EQ(S_OK, doc->selectNodes(Text(L"r"), &list));
    VARIANT v;
    VariantInit(&v);
    // The lambdas capture the locals by reference and run only in the loop below, so e, element
    // and list must stay alive until it has finished. The second entries for a method, such as
    // "get_text empty", separate a valid call with nothing to return (S_FALSE) from a null output.
    const struct {
        const char* call;
        std::function<HRESULT()> run;
        HRESULT result;
    } cases[] = {
        {"get_nodeName", [&] { return e->get_nodeName(nullptr); }, E_INVALIDARG},
        {"get_nodeType", [&] { return e->get_nodeType(nullptr); }, E_INVALIDARG},
        {"get_parentNode", [&] { return e->get_parentNode(nullptr); }, E_INVALIDARG},
        {"get_firstChild", [&] { return e->get_firstChild(nullptr); }, E_INVALIDARG},
        {"get_firstChild none", [&] { IXMLDOMNode* n = nullptr; return e->get_firstChild(&n); }, S_FALSE},
        {"get_previousSibling", [&] { return e->get_previousSibling(nullptr); }, E_INVALIDARG},
        {"get_nextSibling", [&] { return e->get_nextSibling(nullptr); }, E_INVALIDARG},
        {"get_attributes", [&] { return e->get_attributes(nullptr); }, E_INVALIDARG},
        {"get_text", [&] { return e->get_text(nullptr); }, E_INVALIDARG},
        {"get_text empty", [&] { BSTR t = nullptr; return e->get_text(&t); }, S_FALSE},
        {"get_nodeTypedValue", [&] { return e->get_nodeTypedValue(nullptr); }, E_INVALIDARG},
        {"get_dataType", [&] { return e->get_dataType(nullptr); }, E_INVALIDARG},
        {"get_dataType given", [&] { return e->get_dataType(&v); }, S_FALSE},
        {"selectNodes", [&] { return e->selectNodes(Text(L"*"), nullptr); }, E_INVALIDARG},
        {"selectNodes null path", [&] { IXMLDOMNodeList* l = nullptr; return e->selectNodes(nullptr, &l); }, E_INVALIDARG},
        {"selectSingleNode", [&] { return e->selectSingleNode(Text(L"*"), nullptr); }, E_INVALIDARG},
        {"selectSingleNode none", [&] { IXMLDOMNode* n = nullptr; return e->selectSingleNode(Text(L"x"), &n); }, S_FALSE},
        {"appendChild null", [&] { return e->appendChild(nullptr, nullptr); }, E_INVALIDARG},
        {"appendChild own parent", [&] { return e->appendChild(doc, nullptr); }, E_INVALIDARG},
        {"get_ownerDocument", [&] { return e->get_ownerDocument(nullptr); }, S_FALSE},
        {"get_lastChild", [&] { IXMLDOMNode* n = nullptr; return e->get_lastChild(&n); }, E_NOTIMPL},
        {"getAttribute", [&] { return element->getAttribute(Text(L"a"), nullptr); }, E_INVALIDARG},
        {"setAttribute null name", [&] { return element->setAttribute(nullptr, v); }, S_FALSE},
        {"element getElementsByTagName", [&] { return element->getElementsByTagName(nullptr, nullptr); }, E_INVALIDARG},
        {"list get_length", [&] { return list->get_length(nullptr); }, E_INVALIDARG},
        {"list nextNode", [&] { return list->nextNode(nullptr); }, E_INVALIDARG},
        {"QueryInterface null", [&] { return e->QueryInterface(IID_IXMLDOMNode, nullptr); }, E_NOINTERFACE},
        {"createElement", [&] { return doc->createElement(Text(L"x"), nullptr); }, E_INVALIDARG},
        {"getElementsByTagName", [&] { return doc->getElementsByTagName(Text(L"x"), nullptr); }, E_INVALIDARG},
        {"get_parseError", [&] { return doc->get_parseError(nullptr); }, E_NOTIMPL},
        {"get_async", [&] { return doc->get_async(nullptr); }, E_INVALIDARG},
        {"get_validateOnParse", [&] { return doc->get_validateOnParse(nullptr); }, E_INVALIDARG},
        {"loadXML", [&] { return doc->loadXML(Text(L"<x/>"), nullptr); }, S_FALSE},
        {"validate", [&] { return doc->validate(nullptr); }, E_NOTIMPL},
        {"save number", [&] { VARIANT n; VariantInit(&n); n.vt = VT_I4; return doc->save(n); }, S_FALSE},
        {"save empty", [&] { Text t(L"   "); return doc->save(StringVariant(t)); }, S_FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.run()) << c.call;
    list->Release();
    element->Release();
    e->Release();
}

// Every truncation of a document and a set of hostile texts end in a result
// code (run under AddressSanitizer by the sanitizer build).
TEST_F(XmlDomTest, TruncatedAndHostileTextsEachAnswerAResultCode)
{
    const std::wstring fixture = L"<?xml version=\"1.0\"?><!DOCTYPE r><r a=\"1\"><b c=\"&lt;\">t&amp;u</b><!--c-->"
                                 L"<![CDATA[x]]><e/> <f>&#65;</f></r>";
    std::vector<std::wstring> inputs;
    // Runs from the empty text up to and including the full length, so every prefix is tried and
    // the last input is the complete document.
    for (size_t n = 0; n <= fixture.size(); ++n)
        inputs.push_back(fixture.substr(0, n));
    std::wstring deep;
    // 5000 levels are opened and none closed, which tests deep nesting and has to end in a refused
    // load.
    for (int i = 0; i < 5000; ++i)
        deep += L"<n>";
    inputs.push_back(deep);
    // A single attribute value of 1,048,576 characters. It is well formed and is expected to load.
    inputs.push_back(L"<a v=\"" + std::wstring(1 << 20, L'v') + L"\"/>");
    inputs.push_back(L"<a>\xD800</a>");   // a lone surrogate
    // Each entity repeats the one before it ten times, so l9 would expand to 10^9 copies of
    // "haha", about four billion characters. The loader must refuse this instead of expanding it.
    std::wstring laughs = L"<!DOCTYPE l [<!ENTITY l0 \"haha\">";
    for (int i = 1; i < 10; ++i) {
        laughs += L"<!ENTITY l" + std::to_wstring(i) + L" \"";
        for (int k = 0; k < 10; ++k)
            laughs += L"&l" + std::to_wstring(i - 1) + L";";
        laughs += L"\">";
    }
    inputs.push_back(laughs + L"]><l>&l9;</l>");
    for (const std::wstring& input : inputs) {
        VARIANT_BOOL ok = 0;
        const HRESULT result = doc->loadXML(Text(input), &ok);
        // Only the complete fixture and the long attribute count as loadable; rfind with position
        // 0 is a prefix test. Every other input must answer S_FALSE.
        const bool whole = input == fixture || input.rfind(L"<a v=", 0) == 0;
        EXPECT_EQ(whole ? S_OK : S_FALSE, result) << std::string(input.begin(), input.begin() + std::min<size_t>(input.size(), 60));
        IXMLDOMNodeList* list = nullptr;
        // Searching must work after each load, failed or not. The first input is empty, so this
        // also covers a document that has never held a tree.
        ASSERT_EQ(S_OK, doc->selectNodes(Text(L"//r/*"), &list));
        Names(list);
    }
}

} // namespace
