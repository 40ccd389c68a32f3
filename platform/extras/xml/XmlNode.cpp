/*
 * Carries out the DOM node operations on CoreFoundation XML trees and wraps the results in
 * reference-counted objects. XmlNodePart does the work: it holds a tree, and an owning document if
 * there is one, and the node, element and attribute classes keep such a part. Navigation and path
 * queries find borrowed tree references, which are retained as soon as a new part or list takes
 * them. New objects inherit the owner, so a node or list in a caller's hands keeps its document
 * alive. Attribute maps are copies, and the attributes taken from them are small trees of their
 * own.
 */
#include "platform/extras/xml/XmlNode.h"

#include "platform/win32/WideStrings.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <new>

// Callers are compiled with the same published values, and QueryInterface compares whole GUIDs, so
// one changed digit makes an interface impossible to ask for. Most of these differ only in the
// first field, which is easy to miss when copying a line.
const IID IID_IXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMElement = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMAttribute = {0x2933BF85, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMNodeList = {0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMNamedNodeMap = {0x2933BF83, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMParseError = {0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};
const IID IID_IXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

namespace {

// A null string becomes an empty one, so callers can compare or append without a check. Where null
// and empty must stay apart, as in NewBSTRFromCFString, the caller tests first.
std::wstring WideOf(CFStringRef text)
{
    std::wstring wide;
    if (text)
        QEL::CFStringToWide(text, &wide);
    return wide;
}

// The node argument is null on purpose: Node() then looks it up through the tree. The results here
// go straight into out pointers with no AddRef, so the reference a new object starts with is the
// one the caller releases.
IXMLDOMNode* Navigation(CFXMLTreeRef tree, IXMLDOMDocument* owner)
{
    return new IXMLDOMNode_Mac(nullptr, tree, owner);
}

// Answers IUnknown and the class's own interface with a reference, others with null.
template <class Interface>
HRESULT AnswerOwn(Interface* self, REFIID own, REFIID asked, void** object)
{
    // With no place to put an answer, this reports the interface as unsupported and takes no
    // reference.
    if (!object)
        return E_NOINTERFACE;
    // The match is exact and base interfaces do not count: an element asked for IID_IXMLDOMNode
    // answers E_NOINTERFACE, although its C++ type derives from IXMLDOMNode.
    if (IsEqualGUID(asked, IID_IUnknown) || IsEqualGUID(asked, own)) {
        // The reference goes with the pointer handed out, and the caller releases it. Going
        // through Interface also gives IUnknown a fixed address in a class with several bases, so
        // repeated questions get equal pointers.
        self->AddRef();
        *object = IsEqualGUID(asked, IID_IUnknown) ? static_cast<void*>(static_cast<IUnknown*>(self)) : self;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Tests one node against one step of a path, which is a star, an element name, or a name with one
// attribute condition. Text, comments and other nodes that are no elements match no step, not even
// the star.
bool StepMatches(CFXMLTreeRef tree, const std::wstring& step)
{
    const CFXMLNodeRef node = CFXMLTreeGetNode(tree);
    if (CFXMLNodeGetTypeCode(node) != kCFXMLNodeTypeElement)
        return false;
    if (!step.empty() && step[0] == L'*')
        return true;
    // For a plain name bracket is npos, and substr(0, npos) is then the whole step, so the one
    // comparison below serves both forms.
    const size_t bracket = step.find(L'[');
    if (WideOf(CFXMLNodeGetString(node)) != step.substr(0, bracket))
        return false;
    if (bracket == std::wstring::npos)
        return true;
    // [@name="value"]: the at sign is skipped; name and value are a character
    // and the letters and digits after it.
    size_t at = bracket + 2;
    // For item[@id="a1"] the bracket is at 4, so at is 6 and word(6) gives id, stopping at the
    // equals sign. The quote is found at 9 and word(10) gives a1. A start beyond the end gives an
    // empty word, since substr would throw there; a step cut off after its bracket thus ends as no
    // match.
    auto word = [&step](size_t from) {
        size_t end = from + 1;
        while (end < step.size() && std::iswalnum(wint_t(step[end])))
            ++end;
        return from < step.size() ? step.substr(from, end - from) : std::wstring();
    };
    const std::wstring name = word(at);
    const size_t quote = step.find(L'"', at);
    if (name.empty() || quote == std::wstring::npos)
        return false;
    const std::wstring value = word(quote + 1);
    const auto* info = static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(node));
    if (!info || !info->attributes)
        return false;
    CFStringRef key = QEL::WideToCFString(name.c_str());
    const auto found = static_cast<CFStringRef>(key ? CFDictionaryGetValue(info->attributes, key) : nullptr);
    CFRelease(key);
    return found && WideOf(found) == value;
}

// Goes down one level for each step and looks at direct children only, so the recursion is as deep
// as the path, not the tree. Matches come out in document order. The steps must not be empty,
// because steps[index] is read at once. The references added to out are borrowed from the tree.
void CollectMatches(CFXMLTreeRef parent, const std::vector<std::wstring>& steps, size_t index,
                    std::vector<CFXMLTreeRef>& out)
{
    for (CFTreeRef child = CFTreeGetFirstChild(parent); child; child = CFTreeGetNextSibling(child)) {
        if (!StepMatches(child, steps[index]))
            continue;
        if (index + 1 == steps.size())
            out.push_back(child);
        else
            CollectMatches(child, steps, index + 1, out);
    }
}

} // namespace

// Null stays a null BSTR, while an empty string becomes an allocated empty one. The caller frees
// the result with SysFreeString.
BSTR NewBSTRFromCFString(CFStringRef text)
{
    return text ? SysAllocString(WideOf(text).c_str()) : nullptr;
}

// Returns references it has not retained, valid only while the tree is unchanged; selectNodes and
// selectSingleNode hand them on at once to objects that retain them. A null start or path gives no
// matches.
std::vector<CFXMLTreeRef> XmlPathSearch(CFXMLTreeRef from, const wchar_t* path)
{
    std::vector<CFXMLTreeRef> out;
    if (!from || !path)
        return out;
    std::wstring rest(path);
    // Two leading slashes move the start to the root of the tree but do not search at every depth:
    // //a/b finds the b children of the a elements directly under the root, whichever node the
    // call began at.
    if (rest.compare(0, 2, L"//") == 0) {
        from = CFTreeFindRoot(from);
        rest.erase(0, 2);
    }
    if (!rest.empty() && rest[0] == L'/')
        return out;   // a first step beginning with '/' names no element
    std::vector<std::wstring> steps;
    // For a/b the pieces are 0 to 1 and 2 to 3, and start then becomes 4, beyond the size of 3,
    // which ends the loop. Empty pieces are left out, so a//b and a/b/ give the same steps as a/b.
    for (size_t start = 0; start <= rest.size();) {
        const size_t end = std::min(rest.find(L'/', start), rest.size());
        if (end > start)
            steps.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    // A path with no steps, such as an empty one, must stop here, as CollectMatches reads the
    // first step without a check.
    if (!steps.empty())
        CollectMatches(from, steps, 0, out);
    return out;
}

// The tree and the owner are held by reference, but the node is only stored. It has to be one that
// the tree keeps alive, such as the result of CFXMLTreeGetNode.
XmlNodePart::XmlNodePart(CFXMLNodeRef n, CFXMLTreeRef t, IXMLDOMDocument* o) : node(n), tree(t), owner(o)
{
    CFRetain(tree);
    if (owner)
        owner->AddRef();
}

XmlNodePart::~XmlNodePart()
{
    CFRelease(tree);
    if (owner)
        owner->Release();
}

// A part made without a node follows its tree, so after SetTree it answers with the new tree's
// node.
CFXMLNodeRef XmlNodePart::Node() const { return node ? node : CFXMLTreeGetNode(tree); }

// Gives the owner for objects made from this part: self where it is set, otherwise the owner this
// part was given. That way the document reference is passed along through any number of navigation
// steps.
IXMLDOMDocument* XmlNodePart::NavigationOwner() const { return self ? self : owner; }

void XmlNodePart::SetTree(CFXMLTreeRef newTree)
{
    // Retaining first matters when both trees are the same: releasing first could free the tree
    // about to be stored. The caller keeps its own reference.
    CFRetain(newTree);
    CFRelease(tree);
    tree = newTree;
}

HRESULT XmlNodePart::get_nodeName(BSTR* name)
{
    if (!name)
        return E_INVALIDARG;
    // The type is asked through get_nodeType so that whitespace nodes get the name #text as well.
    // Types not listed in the switch end in E_INVALIDARG with name left as it was.
    DOMNodeType type = NODE_INVALID;
    const HRESULT result = get_nodeType(&type);
    const wchar_t* fixed = nullptr;
    switch (type) {
    case NODE_ELEMENT:
        if (CFStringRef text = CFXMLNodeGetString(Node()))
            *name = NewBSTRFromCFString(text);
        return result;
    case NODE_TEXT: fixed = L"#text"; break;
    case NODE_CDATA_SECTION: fixed = L"#cdata-section"; break;
    case NODE_COMMENT: fixed = L"#comment"; break;
    case NODE_DOCUMENT: fixed = L"#document"; break;
    case NODE_DOCUMENT_FRAGMENT: fixed = L"#document-fragment"; break;
    default: return E_INVALIDARG;
    }
    *name = SysAllocString(fixed);
    return result;
}

HRESULT XmlNodePart::get_nodeValue(VARIANT*) { return E_NOTIMPL; }
HRESULT XmlNodePart::put_nodeValue(VARIANT) { return E_NOTIMPL; }

// Whitespace between tags is a node kind of its own in CoreFoundation and is reported as text, as
// the DOM knows no such kind. Kinds with no case give NODE_INVALID together with S_OK, so callers
// have to check the type and not just the result.
HRESULT XmlNodePart::get_nodeType(DOMNodeType* type)
{
    if (!type)
        return E_INVALIDARG;
    switch (CFXMLNodeGetTypeCode(Node())) {
    case kCFXMLNodeTypeDocument: *type = NODE_DOCUMENT; break;
    case kCFXMLNodeTypeElement: *type = NODE_ELEMENT; break;
    case kCFXMLNodeTypeComment: *type = NODE_COMMENT; break;
    case kCFXMLNodeTypeText:
    case kCFXMLNodeTypeWhitespace: *type = NODE_TEXT; break;
    case kCFXMLNodeTypeEntity: *type = NODE_ENTITY; break;
    case kCFXMLNodeTypeEntityReference: *type = NODE_ENTITY_REFERENCE; break;
    case kCFXMLNodeTypeNotation: *type = NODE_NOTATION; break;
    default: *type = NODE_INVALID; break;
    }
    return S_OK;
}

HRESULT XmlNodePart::get_parentNode(IXMLDOMNode** parent)
{
    if (!parent)
        return E_INVALIDARG;
    CFTreeRef found = CFTreeGetParent(tree);
    // The top of a tree has no parent. The out pointer is not written in that case, so a caller
    // that tests it must have set it to null.
    if (!found)
        return S_FALSE;
    *parent = Navigation(found, NavigationOwner());
    return S_OK;
}

HRESULT XmlNodePart::get_childNodes(IXMLDOMNodeList** children)
{
    // The list holds child elements only, because the star step skips text and comments;
    // get_firstChild may therefore return a node that is not in it. The query is freed whatever
    // the result, and a null children is turned down by selectNodes.
    BSTR everyElement = SysAllocString(L"*");
    const HRESULT result = selectNodes(everyElement, children);
    SysFreeString(everyElement);
    return result;
}

HRESULT XmlNodePart::get_firstChild(IXMLDOMNode** child)
{
    if (!child)
        return E_INVALIDARG;
    // Takes the first child of any kind, which can be the whitespace before the first element.
    CFTreeRef found = CFTreeGetFirstChild(tree);
    if (!found)
        return S_FALSE;
    *child = Navigation(found, NavigationOwner());
    return S_OK;
}

HRESULT XmlNodePart::get_lastChild(IXMLDOMNode**) { return E_NOTIMPL; }

HRESULT XmlNodePart::get_previousSibling(IXMLDOMNode** sibling)
{
    if (!sibling)
        return E_INVALIDARG;
    *sibling = nullptr;
    CFTreeRef parent = CFTreeGetParent(tree);
    CFTreeRef before = nullptr;
    // CFTree has no link backwards, so the parent's children are walked from the first until this
    // one. With children A, B and C, asking C leaves B in before; asking A stops at once and
    // leaves null, which gives S_FALSE. The time grows with the position among the siblings.
    for (CFTreeRef child = CFTreeGetFirstChild(parent); child && child != tree; child = CFTreeGetNextSibling(child))
        before = child;
    if (!before)
        return S_FALSE;
    *sibling = Navigation(before, NavigationOwner());
    return S_OK;
}

HRESULT XmlNodePart::get_nextSibling(IXMLDOMNode** sibling)
{
    if (!sibling)
        return E_INVALIDARG;
    CFTreeRef found = CFTreeGetNextSibling(tree);
    if (!found)
        return S_FALSE;
    *sibling = Navigation(found, NavigationOwner());
    return S_OK;
}

HRESULT XmlNodePart::get_attributes(IXMLDOMNamedNodeMap** attributes)
{
    if (!attributes)
        return E_INVALIDARG;
    DOMNodeType type = NODE_INVALID;
    get_nodeType(&type);
    // The kinds listed get a map, even if it is empty; the others get null and S_FALSE. Only
    // elements have the info record read below as CFXMLElementInfo, hence the second test on the
    // type code.
    if (type != NODE_ELEMENT && type != NODE_ENTITY && type != NODE_PROCESSING_INSTRUCTION &&
        type != NODE_DOCUMENT_TYPE && type != NODE_NOTATION) {
        *attributes = nullptr;
        return S_FALSE;
    }
    const auto* info = CFXMLNodeGetTypeCode(Node()) == kCFXMLNodeTypeElement
                           ? static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(Node()))
                           : nullptr;
    *attributes = new IXMLDOMNamedNodeMap_Mac(info ? info->attributes : nullptr);
    return S_OK;
}

HRESULT XmlNodePart::insertBefore(IXMLDOMNode*, VARIANT, IXMLDOMNode**) { return E_NOTIMPL; }
HRESULT XmlNodePart::replaceChild(IXMLDOMNode*, IXMLDOMNode*, IXMLDOMNode**) { return E_NOTIMPL; }
HRESULT XmlNodePart::removeChild(IXMLDOMNode*, IXMLDOMNode**) { return E_NOTIMPL; }

HRESULT XmlNodePart::appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out)
{
    // A cast across to XmlNodeHolder, which needs run-time type information. It gives null for a
    // null newChild and for a node made by some other DOM implementation, and both end in
    // E_INVALIDARG.
    auto* holder = dynamic_cast<XmlNodeHolder*>(newChild);
    CFXMLTreeRef child = holder ? holder->NodePart().tree : nullptr;
    // A node placed elsewhere already, or one that holds this node, cannot be appended.
    if (!tree || !child || CFTreeGetParent(child) || CFTreeFindRoot(tree) == child)
        return E_INVALIDARG;
    // The tree retains the child, which newChild shares from now on, so later changes through
    // newChild show up in this document. The out result is another object over the same tree and
    // not newChild itself.
    CFTreeAppendChild(tree, child);
    if (out)
        *out = Navigation(child, NavigationOwner());
    return S_OK;
}

HRESULT XmlNodePart::hasChildNodes(VARIANT_BOOL*) { return E_NOTIMPL; }

HRESULT XmlNodePart::get_ownerDocument(IXMLDOMDocument** document)
{
    // Only owner is looked at here, not self, so a part without an owner answers S_FALSE and
    // leaves the out pointer alone.
    if (!document || !owner)
        return S_FALSE;
    owner->AddRef();
    *document = owner;
    return S_OK;
}

HRESULT XmlNodePart::cloneNode(VARIANT_BOOL, IXMLDOMNode**) { return E_NOTIMPL; }
HRESULT XmlNodePart::get_nodeTypeString(BSTR*) { return E_NOTIMPL; }

// Joins the strings of the children up to the first element: one<b/>two gives "one". No children
// means S_FALSE and null, whereas an element as first child gives S_OK and an empty string. A
// string that cannot be had drops what was collected.
HRESULT XmlNodePart::get_text(BSTR* text)
{
    if (!text)
        return E_INVALIDARG;
    *text = nullptr;
    if (CFTreeGetChildCount(tree) == 0)
        return S_FALSE;
    std::wstring collected;
    for (CFTreeRef child = CFTreeGetFirstChild(tree); child; child = CFTreeGetNextSibling(child)) {
        const CFXMLNodeRef node = CFXMLTreeGetNode(child);
        const CFXMLNodeTypeCode type = CFXMLNodeGetTypeCode(node);
        if (type == kCFXMLNodeTypeElement)
            break;   // the text ends at the first element
        const CFStringRef string = CFXMLNodeGetString(node);
        if (!node || !string)
            return S_FALSE;
        if (type == kCFXMLNodeTypeEntityReference) {
            // The node holds only the name of the entity, so lt is made into &lt; and unescaped to
            // "<". The null dictionary leaves CoreFoundation with the entities it knows itself.
            const std::wstring reference = L"&" + WideOf(string) + L";";
            CFStringRef escaped = QEL::WideToCFString(reference.c_str());
            CFStringRef unescaped = CFXMLCreateStringByUnescapingEntities(nullptr, escaped, nullptr);
            CFRelease(escaped);
            if (!unescaped)
                return S_FALSE;
            collected += WideOf(unescaped);
            CFRelease(unescaped);
        } else {
            collected += WideOf(string);
        }
    }
    *text = SysAllocString(collected.c_str());
    return S_OK;
}

HRESULT XmlNodePart::put_text(BSTR) { return S_FALSE; }
HRESULT XmlNodePart::get_specified(VARIANT_BOOL*) { return S_FALSE; }
HRESULT XmlNodePart::get_definition(IXMLDOMNode**) { return S_FALSE; }

HRESULT XmlNodePart::get_nodeTypedValue(VARIANT* value)
{
    // The variant is overwritten without being cleared, so it must not hold anything the caller
    // still has to free.
    if (!value)
        return E_INVALIDARG;
    BSTR text = nullptr;
    const HRESULT result = get_text(&text);
    value->vt = VT_BSTR;
    // S_FALSE from get_text, as for an element without children, becomes a VT_BSTR with a null
    // pointer, which COM treats as an empty string. The text is copied into the variant, so the
    // local one is freed below.
    value->bstrVal = FAILED(result) ? SysAllocString(L"") : (result == S_OK ? SysAllocString(text) : nullptr);
    SysFreeString(text);
    return S_OK;
}

HRESULT XmlNodePart::put_nodeTypedValue(VARIANT) { return S_FALSE; }

HRESULT XmlNodePart::get_dataType(VARIANT* type) { return type ? S_FALSE : E_INVALIDARG; }

HRESULT XmlNodePart::put_dataType(BSTR) { return S_FALSE; }
HRESULT XmlNodePart::get_xml(BSTR*) { return S_FALSE; }
HRESULT XmlNodePart::transformNode(IXMLDOMNode*, BSTR*) { return S_FALSE; }

HRESULT XmlNodePart::selectNodes(BSTR query, IXMLDOMNodeList** list)
{
    if (!list || !query)
        return E_INVALIDARG;
    // A query with no matches still gives a list, of length 0, and S_OK. The list retains the
    // matches as they are now: elements appended later do not join it.
    auto* made = new IXMLDOMNodeList_Mac(NavigationOwner());
    for (CFXMLTreeRef match : XmlPathSearch(tree, query))
        made->Append(match);
    *list = made;
    return S_OK;
}

HRESULT XmlNodePart::selectSingleNode(BSTR query, IXMLDOMNode** found)
{
    if (!found || !query)
        return E_INVALIDARG;
    // The whole search runs even though only the first match in document order is used. With none,
    // found is not written.
    const std::vector<CFXMLTreeRef> matches = XmlPathSearch(tree, query);
    if (matches.empty())
        return S_FALSE;
    *found = Navigation(matches.front(), NavigationOwner());
    return S_OK;
}

HRESULT XmlNodePart::get_parsed(VARIANT_BOOL*) { return S_FALSE; }
HRESULT XmlNodePart::get_namespaceURI(BSTR*) { return S_FALSE; }
HRESULT XmlNodePart::get_prefix(BSTR*) { return S_FALSE; }
HRESULT XmlNodePart::get_baseName(BSTR*) { return S_FALSE; }
HRESULT XmlNodePart::transformNodeToObject(IXMLDOMNode*, VARIANT) { return S_FALSE; }

HRESULT IXMLDOMNode_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (object && IsEqualGUID(interfaceId, IID_IXMLDOMElement)) {
        *object = nullptr;
        if (!mPart.tree)
            return E_NOINTERFACE;
        // The element interface comes from a second object over the same tree, so each request
        // gives a new pointer with its own count, and changes through it are seen by this node
        // too.
        auto* element = new IXMLDOMElement_Mac(CFXMLTreeGetNode(mPart.tree), mPart.tree, mPart.owner);
        *object = static_cast<IXMLDOMElement*>(element);
        return S_OK;
    }
    return AnswerOwn<IXMLDOMNode>(this, IID_IXMLDOMNode, interfaceId, object);
}

HRESULT IXMLDOMElement_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return AnswerOwn<IXMLDOMElement>(this, IID_IXMLDOMElement, interfaceId, object);
}

HRESULT IXMLDOMElement_Mac::getAttribute(BSTR name, VARIANT* value)
{
    if (!value || !name)
        return E_INVALIDARG;
    CFStringRef key = QEL::WideToCFString(name);
    if (!key)
        return S_FALSE;
    const CFXMLNodeRef node = mPart.Node();
    const auto* info = CFXMLNodeGetTypeCode(node) == kCFXMLNodeTypeElement
                           ? static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(node))
                           : nullptr;
    // A node that is no element, or one without attributes, is treated like a missing name: the
    // variant becomes VT_EMPTY and the result is S_OK. The string found belongs to the dictionary,
    // so it outlives the release of the key.
    const auto found = static_cast<CFStringRef>(info && info->attributes ? CFDictionaryGetValue(info->attributes, key)
                                                                         : nullptr);
    CFRelease(key);
    if (found) {
        value->vt = VT_BSTR;
        value->bstrVal = NewBSTRFromCFString(found);
    } else {
        value->vt = VT_EMPTY;
    }
    return S_OK;
}

// Returns S_FALSE on every path, so the result does not tell whether the value was stored;
// getAttribute does.
HRESULT IXMLDOMElement_Mac::setAttribute(BSTR name, VARIANT value)
{
    CFStringRef key = name ? QEL::WideToCFString(name) : nullptr;
    const CFXMLNodeRef node = mPart.Node();
    if (!key || CFXMLNodeGetTypeCode(node) != kCFXMLNodeTypeElement) {
        CFRelease(key);
        return S_FALSE;
    }
    // The node's own info record: its dictionary and order are changed in place.
    auto* info = const_cast<CFXMLElementInfo*>(static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(node)));
    if (!info->attributes || !info->attributeOrder) {
        CFRelease(info->attributes);
        CFRelease(info->attributeOrder);
        // A dictionary keeps no order, so the names are also kept in an array. Both are created
        // together and then belong to the info record, which is why no release follows.
        info->attributes =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        info->attributeOrder = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    }
    auto* attributes = const_cast<__CFDictionary*>(info->attributes);
    auto* order = const_cast<__CFArray*>(info->attributeOrder);
    if (!CFDictionaryContainsKey(attributes, key))
        CFArrayAppendValue(order, key);   // an existing name keeps its place
    char text[64];
    CFStringRef stored = nullptr;
    switch (value.vt & VT_TYPEMASK) {
    case VT_R4:
        // Six decimals are always written, so 1.5 is stored as 1.500000. The largest float has 39
        // digits before the point, which with sign, point and decimals makes 47 characters and
        // fits the buffer.
        std::snprintf(text, sizeof text, "%f", double(value.fltVal));
        stored = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
        break;
    case VT_I4:
        std::snprintf(text, sizeof text, "%d", int(value.lVal));
        stored = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
        break;
    // A null BSTR counts as an empty string, so the attribute is set to empty and not left out.
    case VT_BSTR: stored = QEL::WideToCFString(value.bstrVal ? value.bstrVal : L""); break;
    default: break;
    }
    // Setting replaces an older value under the same name. The dictionary retains what it stores,
    // so the local references can go.
    if (stored)
        CFDictionarySetValue(attributes, key, stored);
    CFRelease(stored);
    CFRelease(key);
    return S_FALSE;
}

HRESULT IXMLDOMElement_Mac::getElementsByTagName(BSTR name, IXMLDOMNodeList** list)
{
    if (!name || !list)
        return E_INVALIDARG;
    *list = new IXMLDOMNodeList_Mac(mPart.owner);
    return S_FALSE;
}

namespace {

// Puts the name in a top node and the value in its only child. get_text on the attribute thus
// finds the value, since it reads children of any kind but elements. Trees retain their nodes and
// children, so the local references are released and only the tree's goes to the caller.
CFXMLTreeRef AttributeTree(CFStringRef name, CFStringRef value)
{
    CFXMLNodeRef nameNode = CFXMLNodeCreate(nullptr, kCFXMLNodeTypeAttribute, name, nullptr, kCFXMLNodeCurrentVersion);
    CFXMLNodeRef valueNode = CFXMLNodeCreate(nullptr, kCFXMLNodeTypeAttribute, value, nullptr, kCFXMLNodeCurrentVersion);
    CFXMLTreeRef tree = CFXMLTreeCreateWithNode(nullptr, nameNode);
    CFXMLTreeRef valueTree = CFXMLTreeCreateWithNode(nullptr, valueNode);
    CFTreeAppendChild(tree, valueTree);
    CFRelease(valueTree);
    CFRelease(valueNode);
    CFRelease(nameNode);
    return tree;
}

} // namespace

IXMLDOMAttribute_Mac::IXMLDOMAttribute_Mac(CFStringRef name, CFStringRef value) : mPart(nullptr, nullptr, nullptr)
{
    CFXMLTreeRef tree = AttributeTree(name, value);
    // SetTree takes a reference of its own, so the one from AttributeTree is dropped afterwards
    // and the part alone keeps the tree.
    mPart.SetTree(tree);
    CFRelease(tree);
}

HRESULT IXMLDOMAttribute_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return AnswerOwn<IXMLDOMAttribute>(this, IID_IXMLDOMAttribute, interfaceId, object);
}

IXMLDOMNodeList_Mac::IXMLDOMNodeList_Mac(IXMLDOMDocument* owner) : mOwner(owner)
{
    if (mOwner)
        mOwner->AddRef();
}

IXMLDOMNodeList_Mac::~IXMLDOMNodeList_Mac()
{
    for (CFXMLTreeRef tree : mEntries)
        CFRelease(tree);
    if (mOwner)
        mOwner->Release();
}

void IXMLDOMNodeList_Mac::Append(CFXMLTreeRef tree)
{
    // Paired with the release of each entry in the destructor; the references from XmlPathSearch
    // are borrowed and could otherwise die before the list.
    CFRetain(tree);
    mEntries.push_back(tree);
}

HRESULT IXMLDOMNodeList_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return AnswerOwn<IXMLDOMNodeList>(this, IID_IXMLDOMNodeList, interfaceId, object);
}

HRESULT IXMLDOMNodeList_Mac::get_length(long* length)
{
    if (!length)
        return E_INVALIDARG;
    *length = long(mEntries.size());
    return S_OK;
}

HRESULT IXMLDOMNodeList_Mac::nextNode(IXMLDOMNode** next)
{
    if (!next)
        return E_INVALIDARG;
    // At the end the position stays put, so further calls keep answering null and S_FALSE until
    // reset. Before that, each call makes a new node object, even for an entry read earlier.
    if (mPosition >= mEntries.size()) {
        *next = nullptr;
        return S_FALSE;
    }
    *next = Navigation(mEntries[mPosition++], mOwner);
    return S_OK;
}

HRESULT IXMLDOMNodeList_Mac::reset()
{
    mPosition = 0;
    return S_OK;
}

// Works on a copy, so attributes set on the element later do not appear in a map already given
// out. Null attributes give an empty dictionary, so the lookups need no special case for an
// element without any.
IXMLDOMNamedNodeMap_Mac::IXMLDOMNamedNodeMap_Mac(CFDictionaryRef attributes)
    : mAttributes(attributes ? CFDictionaryCreateMutableCopy(nullptr, 0, attributes)
                             : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks))
{
}

IXMLDOMNamedNodeMap_Mac::~IXMLDOMNamedNodeMap_Mac()
{
    CFRelease(mAttributes);
}

HRESULT IXMLDOMNamedNodeMap_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return AnswerOwn<IXMLDOMNamedNodeMap>(this, IID_IXMLDOMNamedNodeMap, interfaceId, object);
}

HRESULT IXMLDOMNamedNodeMap_Mac::getNamedItem(BSTR name, IXMLDOMNode** item)
{
    // Null arguments are answered like a missing name, with S_FALSE. In none of these cases is
    // item written.
    if (!item || !mAttributes || !name)
        return S_FALSE;
    CFStringRef key = QEL::WideToCFString(name);
    if (!key)
        return S_FALSE;
    const auto value = static_cast<CFStringRef>(CFDictionaryGetValue(mAttributes, key));
    // The attribute gets a tree of its own with no parent and no owner, so it does not lead back
    // to the element it came from.
    if (value)
        *item = static_cast<IXMLDOMAttribute*>(new IXMLDOMAttribute_Mac(key, value));
    CFRelease(key);
    return value ? S_OK : S_FALSE;
}

HRESULT IXMLDOMNamedNodeMap_Mac::get_length(long* length)
{
    // The result is S_FALSE even when the count has been written, so callers have to read length
    // itself.
    if (length && mAttributes)
        *length = long(CFDictionaryGetCount(mAttributes));
    return S_FALSE;
}

HRESULT IXMLDOMParseError_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return AnswerOwn<IXMLDOMParseError>(this, IID_IXMLDOMParseError, interfaceId, object);
}

HRESULT IXMLDOMSchemaCollection_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    return AnswerOwn<IXMLDOMSchemaCollection>(this, IID_IXMLDOMSchemaCollection, interfaceId, object);
}
