/*
 * Holds an XML document as a CoreFoundation tree that can be loaded from a file or a string,
 * searched, given new elements and saved. Both load paths build a new tree first and hand it to
 * ReplaceTree only when parsing succeeded, so a failed load keeps the old document. ReplaceTree
 * also points mPart, the document's node part, at the new tree, and the two must change together.
 * Text from loadXML is also trimmed of layout whitespace unless the document preserves it. Static
 * initialization registers the functions that construct documents and schema collections.
 */
#include "platform/extras/xml/XmlDocument.h"

#include "platform/win32/WideStrings.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURLAccess.h>

#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <string>

namespace {

// The four characters that XML counts as white space; others, such as the no-break space, are
// kept.
bool IsXmlSpace(UniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool TextOrReference(CFTreeRef tree)
{
    const CFXMLNodeTypeCode type = CFXMLNodeGetTypeCode(CFXMLTreeGetNode(tree));
    return type == kCFXMLNodeTypeText || type == kCFXMLNodeTypeEntityReference;
}

// Returns a new string that the caller releases. For "  a b \n", begin stops at 2 and end at 5,
// leaving "a b". Text of nothing but spaces ends with begin equal to end and gives an empty
// string.
CFStringRef Trimmed(CFStringRef text)
{
    const std::u16string units = QEL::CFStringUnits(text);
    size_t begin = 0, end = units.size();
    while (begin < end && IsXmlSpace(units[begin]))
        ++begin;
    while (end > begin && IsXmlSpace(units[end - 1]))
        --end;
    return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data() + begin),
                                        CFIndex(end - begin));
}

// The path of a load or save: Windows style when it holds a '\', without
// trailing spaces; null for an empty path.
CFStringRef PathOf(const VARIANT& source, CFURLPathStyle* style)
{
    // A null string is treated as an empty path.
    std::wstring path = source.bstrVal ? source.bstrVal : L"";
    *style = path.find(L'\\') != std::wstring::npos ? kCFURLWindowsPathStyle : kCFURLPOSIXPathStyle;
    while (!path.empty() && path.back() == L' ')
        path.pop_back();
    return path.empty() ? nullptr : QEL::WideToCFString(path.c_str());
}

bool IsFolder(CFURLRef url)
{
    char path[4096];
    struct stat st {};
    return CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path) &&
           stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Works in place and recurses into children. The child count is read again on each pass because
// the loop removes nodes.
void XMLNormalizeWhitespace(CFXMLTreeRef tree)
{
    CFIndex i = 0;
    while (i < CFTreeGetChildCount(tree)) {
        CFTreeRef child = CFTreeGetChildAtIndex(tree, i);
        const CFXMLNodeRef node = CFXMLTreeGetNode(child);
        const CFIndex count = CFTreeGetChildCount(tree);
        switch (CFXMLNodeGetTypeCode(node)) {
        case kCFXMLNodeTypeWhitespace:
            // Whitespace stays only between two neighbours that are text or entity references,
            // where it separates words. In "<a> <b/> </a>" both blanks go. The tests for the first
            // and last index come first, so i - 1 and i + 1 are not looked up outside the list.
            if (i == 0 || i == count - 1 || !TextOrReference(CFTreeGetChildAtIndex(tree, i - 1)) ||
                !TextOrReference(CFTreeGetChildAtIndex(tree, i + 1))) {
                CFTreeRemove(child);
                continue;   // the next child takes this index
            }
            break;
        case kCFXMLNodeTypeText: {
            // Text right after an entity reference keeps its spaces: in "&x; b" the leading blank
            // separates the two words.
            if (i > 0 &&
                CFXMLNodeGetTypeCode(CFXMLTreeGetNode(CFTreeGetChildAtIndex(tree, i - 1))) == kCFXMLNodeTypeEntityReference)
                break;
            // A node's string cannot be changed, so a new node is made with the old one's info and
            // version. This must happen before the child is removed, which may free the old node.
            CFStringRef text = Trimmed(CFXMLNodeGetString(node));
            CFXMLNodeRef trimmed = CFXMLNodeCreate(nullptr, kCFXMLNodeTypeText, text, CFXMLNodeGetInfoPtr(node),
                                                   CFXMLNodeGetVersion(node));
            CFXMLTreeRef replacement = CFXMLTreeCreateWithNode(nullptr, trimmed);
            CFRelease(trimmed);
            CFRelease(text);
            // Same place: the following siblings come off and go back after it.
            std::vector<CFTreeRef> following;
            // The list is gathered before anything is removed, since removal cuts the link to the
            // next sibling. The extra reference keeps each subtree alive while it has no parent.
            for (CFTreeRef next = CFTreeGetNextSibling(child); next; next = CFTreeGetNextSibling(next))
                following.push_back(static_cast<CFTreeRef>(const_cast<void*>(CFRetain(next))));
            for (CFTreeRef next : following)
                CFTreeRemove(next);
            CFTreeRemove(child);
            // With the later siblings off, appending puts the replacement at index i. For children
            // A, B, C, D and i = 1, C and D come off, B goes, and the new B, C and D are appended
            // in that order.
            CFTreeAppendChild(tree, replacement);
            CFRelease(replacement);
            for (CFTreeRef next : following) {
                CFTreeAppendChild(tree, next);
                CFRelease(next);
            }
            break;
        }
        // A node without children ends the recursion at once, as its loop does not run.
        default: XMLNormalizeWhitespace(child); break;
        }
        ++i;
    }
}

// The part starts with nulls because the tree it refers to is built in the body. A new document is
// therefore an empty document node, not a null tree.
IXMLDOMDocument2_Mac::IXMLDOMDocument2_Mac() : mPart(nullptr, nullptr, nullptr)
{
    const CFXMLDocumentInfo info{nullptr, kCFStringEncodingUTF8};
    CFXMLNodeRef node = CFXMLNodeCreate(nullptr, kCFXMLNodeTypeDocument, nullptr, &info, kCFXMLNodeCurrentVersion);
    mDocumentTree = CFXMLTreeCreateWithNode(nullptr, node);
    CFRelease(node);
    mPart.SetTree(mDocumentTree);
    mPart.self = this;
}

IXMLDOMDocument2_Mac::~IXMLDOMDocument2_Mac()
{
    CFRelease(mDocumentTree);
}

HRESULT IXMLDOMDocument2_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_NOINTERFACE;
    if (IsEqualGUID(interfaceId, IID_IUnknown) || IsEqualGUID(interfaceId, IID_IXMLDOMDocument2)) {
        // IUnknown is reached through IXMLDOMDocument2, so repeated queries give the same address,
        // which COM uses to compare objects.
        AddRef();
        *object = IsEqualGUID(interfaceId, IID_IUnknown)
                      ? static_cast<void*>(static_cast<IUnknown*>(static_cast<IXMLDOMDocument2*>(this)))
                      : static_cast<IXMLDOMDocument2*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

CFOptionFlags IXMLDOMDocument2_Mac::ParseOptions() const
{
    // Without options the parser keeps whitespace and comments in the tree.
    CFOptionFlags options = kCFXMLParserNoOptions;
    if (mValidateOnParse)
        options |= kCFXMLParserValidateDocument;
    if (mResolveExternals)
        options |= kCFXMLParserResolveExternalEntities;
    return options;
}

// Takes over the caller's reference without retaining, so the caller must not release the tree
// afterwards. The tree must not be null.
void IXMLDOMDocument2_Mac::ReplaceTree(CFXMLTreeRef tree)
{
    CFRelease(mDocumentTree);
    mDocumentTree = tree;
    mPart.SetTree(tree);
}

// The new element belongs to no parent yet; the caller has to insert it. A null tag name gives
// S_FALSE and leaves *element as it was.
HRESULT IXMLDOMDocument2_Mac::createElement(BSTR tagName, IXMLDOMElement** element)
{
    if (!element)
        return E_INVALIDARG;
    CFStringRef name = tagName ? QEL::WideToCFString(tagName) : nullptr;
    if (!name)
        return S_FALSE;
    CFMutableDictionaryRef attributes =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFMutableArrayRef order = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // The element starts with no attributes and is marked empty, the form written as "<name/>".
    const CFXMLElementInfo info{attributes, order, true, {}};
    CFXMLNodeRef node = CFXMLNodeCreate(nullptr, kCFXMLNodeTypeElement, name, &info, kCFXMLNodeCurrentVersion);
    CFXMLTreeRef tree = CFXMLTreeCreateWithNode(nullptr, node);
    *element = new IXMLDOMElement_Mac(node, tree, this);
    CFRelease(tree);
    CFRelease(node);
    CFRelease(order);
    CFRelease(attributes);
    CFRelease(name);
    return S_OK;
}

HRESULT IXMLDOMDocument2_Mac::getElementsByTagName(BSTR name, IXMLDOMNodeList** list)
{
    if (!name || !list)
        return E_INVALIDARG;
    // A search without matches still hands out a list, with nothing appended.
    auto* made = new IXMLDOMNodeList_Mac(mPart.owner);
    for (CFXMLTreeRef match : XmlPathSearch(mPart.tree, name))
        made->Append(match);
    *list = made;
    return S_FALSE;
}

// A source that is not a string returns before *ok is written; after that check *ok is false until
// the new tree is in place.
HRESULT IXMLDOMDocument2_Mac::load(VARIANT source, VARIANT_BOOL* ok)
{
    if (!ok)
        return E_INVALIDARG;
    if ((source.vt & VT_TYPEMASK) != VT_BSTR)
        return S_FALSE;
    *ok = VARIANT_FALSE;
    CFURLPathStyle style = kCFURLPOSIXPathStyle;
    CFStringRef path = PathOf(source, &style);
    CFBundleRef bundle = CFBundleGetMainBundle();
    CFURLRef bundleURL = bundle ? CFBundleCopyBundleURL(bundle) : nullptr;
    if (!path || !bundleURL) {
        CFRelease(path);
        CFRelease(bundleURL);
        return S_FALSE;
    }
    // Relative paths start beside the bundle: with /Apps/Q.app, "data/x.xml" means
    // /Apps/data/x.xml. The other branch retains the URL so that base is released once either way.
    CFURLRef base = IsFolder(bundleURL) ? CFURLCreateCopyDeletingLastPathComponent(nullptr, bundleURL)
                                        : static_cast<CFURLRef>(CFRetain(bundleURL));
    CFURLRef url = CFURLCreateWithFileSystemPathRelativeToBase(nullptr, path, style, false, base);
    CFXMLTreeRef tree = url ? CFXMLTreeCreateWithDataFromURL(nullptr, url, ParseOptions(), kCFXMLNodeCurrentVersion)
                            : nullptr;
    CFRelease(url);
    CFRelease(base);
    CFRelease(bundleURL);
    CFRelease(path);
    if (!tree)
        return S_FALSE;
    ReplaceTree(tree);
    *ok = VARIANT_TRUE;
    return S_OK;
}

HRESULT IXMLDOMDocument2_Mac::get_parseError(IXMLDOMParseError** error)
{
    if (!error)
        return E_NOTIMPL;
    *error = new IXMLDOMParseError_Mac;
    return S_OK;
}

HRESULT IXMLDOMDocument2_Mac::get_async(VARIANT_BOOL* async)
{
    if (!async)
        return E_INVALIDARG;
    *async = VARIANT_FALSE;
    return S_OK;
}

HRESULT IXMLDOMDocument2_Mac::put_async(VARIANT_BOOL async)
{
    // Loading finishes before load returns, so turning async off succeeds and turning it on is
    // refused.
    return (async & 0xFFFF) != 0 ? E_NOTIMPL : S_OK;
}

HRESULT IXMLDOMDocument2_Mac::loadXML(BSTR text, VARIANT_BOOL* ok)
{
    if (!ok)
        return S_FALSE;
    *ok = VARIANT_FALSE;
    // UTF-8, the parser's own reading (Mac Roman bytes above 127 would not parse).
    std::string bytes;
    // Null text is converted as an empty string.
    if (!QEL::WideToNarrow(text ? text : L"", &bytes, kCFStringEncodingUTF8))
        return S_FALSE;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size()));
    CFXMLTreeRef tree = CFXMLTreeCreateFromData(nullptr, data, nullptr, ParseOptions(), kCFXMLNodeCurrentVersion);
    CFRelease(data);
    if (!tree)
        return S_FALSE;
    // Done on the new tree before it becomes the document.
    if (!mPreserveWhiteSpace)
        XMLNormalizeWhitespace(tree);
    ReplaceTree(tree);
    *ok = VARIANT_TRUE;
    return S_OK;
}

// A relative path is resolved against the bundle's own URL, and an absolute one ignores that base.
HRESULT IXMLDOMDocument2_Mac::save(VARIANT destination)
{
    if ((destination.vt & VT_TYPEMASK) != VT_BSTR)
        return S_FALSE;
    CFURLPathStyle style = kCFURLPOSIXPathStyle;
    CFStringRef path = PathOf(destination, &style);
    CFBundleRef bundle = CFBundleGetMainBundle();
    CFURLRef bundleURL = bundle ? CFBundleCopyBundleURL(bundle) : nullptr;
    CFURLRef url = path && bundleURL ? CFURLCreateWithFileSystemPathRelativeToBase(nullptr, path, style, false, bundleURL)
                                     : nullptr;
    CFRelease(bundleURL);
    CFRelease(path);
    if (!url)
        return S_FALSE;
    char shown[4096];
    // Only logs the resolved path; if it does not fit the buffer, the line is left out and the
    // save goes on.
    if (CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(shown), sizeof shown))
        std::fprintf(stderr, "%s\n", shown);
    CFDataRef data = CFXMLTreeCreateXMLData(nullptr, mDocumentTree);
    if (!data) {
        CFRelease(url);
        return S_FALSE;
    }
    SInt32 error = 0;
    // Writes the data without extra properties. The detailed error code is not passed on; a
    // failure is E_FAIL.
    const bool written = CFURLWriteDataAndPropertiesToResource(url, data, nullptr, &error);
    CFRelease(data);
    CFRelease(url);
    return written ? S_OK : E_FAIL;
}

HRESULT IXMLDOMDocument2_Mac::validate(IXMLDOMParseError** error)
{
    // The error object is handed out even though the result is E_NOTIMPL, so a caller that passes
    // a pointer has an object to release.
    if (error)
        *error = new IXMLDOMParseError_Mac;
    return E_NOTIMPL;
}

namespace {

// On failed allocation *document is left untouched. On success the pointer is stored as the
// interface, since it travels as void*.
HRESULT ConstructDocument(void** document)
{
    auto* made = new (std::nothrow) IXMLDOMDocument2_Mac;
    if (!made)
        return E_OUTOFMEMORY;
    *document = static_cast<IXMLDOMDocument2*>(made);
    return S_OK;
}

HRESULT ConstructSchemaCollection(void** collection)
{
    auto* made = new (std::nothrow) IXMLDOMSchemaCollection_Mac;
    if (!made)
        return E_OUTOFMEMORY;
    *collection = static_cast<IXMLDOMSchemaCollection*>(made);
    return S_OK;
}

// Runs the registration during static initialization, without a call from elsewhere.
const bool kXMLDOMRegistered = (QEL::RegisterXMLDOMClasses(), true);

} // namespace

namespace QEL {

void RegisterXMLDOMClasses()
{
    SetDOMDocumentConstructor(ConstructDocument);
    SetSchemaCollectionConstructor(ConstructSchemaCollection);
}

} // namespace QEL
