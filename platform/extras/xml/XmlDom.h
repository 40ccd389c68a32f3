// The MSXML DOM interfaces as their published order gives them, and the
// IDispatch base they share.
#pragma once

#include "platform/extras/xml/XmlVariant.h"
#include "platform/win32/ComBase.h"

// Gives callers pure virtual tables through which they reach XML documents, nodes, attribute maps,
// lists and parse errors without seeing the tree behind them. Every interface here grows by single
// inheritance from IUnknown through IDispatch, so the place of a declaration is its slot in the
// table, and moving, adding or removing one shifts those after it. A caller usually fills a
// document with load or loadXML, then reaches nodes by navigation or by a path query, and steps
// through lists with nextNode. Results come back through out pointers, while the HRESULT tells
// success, S_FALSE for nothing to give, or failure.
typedef DWORD LCID;
typedef LONG DISPID;
// Wide strings here are made of wchar_t, which is 32 bits on the Mac and 16 on Windows, so text
// from Windows files or calls has to be converted before it is passed.
typedef wchar_t* LPOLESTR;
// These three are only named through pointers in IDispatch's signatures, so an incomplete type is
// enough.
struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;

// The interfaces name each other in their signatures, IXMLDOMNode for one handing out an
// IXMLDOMNodeList, so the names have to exist before the first definition.
struct IXMLDOMNode;
struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;
struct IXMLDOMAttribute;
struct IXMLDOMElement;
struct IXMLDOMParseError;
struct IXMLDOMSchemaCollection;
// From here down the types stay incomplete, as they only appear behind pointers.
// IXMLDOMDocument2_Mac answers S_FALSE in the methods that would give one out and leaves the out
// pointer untouched, so a caller should set its pointer to null first.
struct IXMLDOMDocumentType;
struct IXMLDOMImplementation;
struct IXMLDOMDocumentFragment;
struct IXMLDOMText;
struct IXMLDOMComment;
struct IXMLDOMCDATASection;
struct IXMLDOMProcessingInstruction;
struct IXMLDOMEntityReference;

// A const at namespace scope is private to its source file unless it was declared extern first.
// These declarations give the definitions in XmlNode.cpp external linkage, so they must be visible
// there as well.
extern const IID IID_IXMLDOMNode;
extern const IID IID_IXMLDOMElement;
extern const IID IID_IXMLDOMAttribute;
extern const IID IID_IXMLDOMNodeList;
extern const IID IID_IXMLDOMNamedNodeMap;
extern const IID IID_IXMLDOMParseError;
extern const IID IID_IXMLDOMDocument;

// The numbers are part of the interface: get_nodeType hands them to callers as they are, and 1 to
// 12 agree with the nodeType constants of the W3C DOM. A new name must not renumber the old ones.
enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12,
};

// These four methods take the slots right after IUnknown's three, which puts the first method of a
// derived interface at slot 7 counting from zero. They have to stay even where a class does not
// implement them, or the later slots would move.
struct IDispatch : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID interfaceId, LPOLESTR* names, UINT count, LCID locale,
                                                    DISPID* ids) = 0;
    // Arguments arrive packed in params and the method is chosen by id, the number GetIDsOfNames
    // gives for a name. C++ callers of the interfaces below do not need this route, since they
    // call the slots directly.
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID interfaceId, LCID locale, WORD flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;
};

// Written as a macro so that one list serves both the abstract interface and any class that
// repeats the operations: tail is put after each declaration, for example "= 0" to make it pure
// virtual. Each entry brings its own semicolon, so the macro is used without one. The order here
// is the slot order of IXMLDOMNode and of everything derived from it.
#define QEL_XMLDOMNODE_OPERATIONS(tail)                                                                               \
    virtual HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) tail;                                                   \
    virtual HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* value) tail;                                              \
    virtual HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT value) tail;                                               \
    virtual HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) tail;                                            \
    virtual HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) tail;                                       \
    virtual HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** children) tail;                                 \
    virtual HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** child) tail;                                        \
    virtual HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** child) tail;                                         \
    virtual HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** sibling) tail;                                 \
    virtual HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** sibling) tail;                                     \
    virtual HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributes) tail;                           \
    virtual HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** out) tail;   \
    virtual HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out)   \
        tail;                                                                                                          \
    virtual HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* child, IXMLDOMNode** out) tail;                         \
    virtual HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out) tail;                      \
    virtual HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* has) tail;                                           \
    virtual HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) tail;                              \
    virtual HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) tail;                          \
    virtual HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* text) tail;                                             \
    virtual HRESULT STDMETHODCALLTYPE get_text(BSTR* text) tail;                                                       \
    virtual HRESULT STDMETHODCALLTYPE put_text(BSTR text) tail;                                                        \
    virtual HRESULT STDMETHODCALLTYPE get_specified(VARIANT_BOOL* specified) tail;                                     \
    virtual HRESULT STDMETHODCALLTYPE get_definition(IXMLDOMNode** definition) tail;                                   \
    virtual HRESULT STDMETHODCALLTYPE get_nodeTypedValue(VARIANT* value) tail;                                         \
    virtual HRESULT STDMETHODCALLTYPE put_nodeTypedValue(VARIANT value) tail;                                          \
    virtual HRESULT STDMETHODCALLTYPE get_dataType(VARIANT* type) tail;                                                \
    virtual HRESULT STDMETHODCALLTYPE put_dataType(BSTR type) tail;                                                    \
    virtual HRESULT STDMETHODCALLTYPE get_xml(BSTR* xml) tail;                                                         \
    virtual HRESULT STDMETHODCALLTYPE transformNode(IXMLDOMNode* stylesheet, BSTR* out) tail;                          \
    virtual HRESULT STDMETHODCALLTYPE selectNodes(BSTR query, IXMLDOMNodeList** list) tail;                            \
    virtual HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode** node) tail;                           \
    virtual HRESULT STDMETHODCALLTYPE get_parsed(VARIANT_BOOL* parsed) tail;                                           \
    virtual HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* uri) tail;                                                \
    virtual HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefix) tail;                                                   \
    virtual HRESULT STDMETHODCALLTYPE get_baseName(BSTR* name) tail;                                                   \
    virtual HRESULT STDMETHODCALLTYPE transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT output) tail;

// With IDispatch's seven slots in front, the 36 operations fill slots 7 to 42. The first method
// that a derived interface adds, such as get_tagName, is therefore in slot 43.
struct IXMLDOMNode : IDispatch {
    QEL_XMLDOMNODE_OPERATIONS(= 0)
};

// Adds access to attributes by name, so callers need not go through the map that get_attributes
// returns.
struct IXMLDOMElement : IXMLDOMNode {
    virtual HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) = 0;
    // The implementation in XmlNode.cpp answers S_OK for a missing attribute as well and sets the
    // variant to VT_EMPTY, so a caller must look at vt before reading bstrVal. A string that does
    // come back belongs to the caller.
    virtual HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) = 0;
    // The value is a VARIANT, so numbers can be passed without being formatted first; the
    // implementation turns them into text.
    virtual HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR name, IXMLDOMAttribute** attribute) = 0;
    virtual HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE removeAttributeNode(IXMLDOMAttribute* attribute, IXMLDOMAttribute** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name, IXMLDOMNodeList** list) = 0;
    virtual HRESULT STDMETHODCALLTYPE normalize() = 0;
};

// An attribute is a node too, so its value can also be read with the node operations, for example
// get_nodeTypedValue.
struct IXMLDOMAttribute : IXMLDOMNode {
    virtual HRESULT STDMETHODCALLTYPE get_name(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_value(VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_value(VARIANT value) = 0;
};

// A list carries its own reading position, which nextNode advances and reset puts back to the
// start. Two readers of the same list object therefore disturb each other.
struct IXMLDOMNodeList : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_item(long index, IXMLDOMNode** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_length(long* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** next) = 0;
    virtual HRESULT STDMETHODCALLTYPE reset() = 0;
    // The double underscore is deliberate: get_ is the property prefix and _newEnum the property's
    // own name.
    virtual HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** enumerator) = 0;
};

// Holds attributes by name. The first seven methods find, change or count entries, and the rest
// walk them with a position as the node list does.
struct IXMLDOMNamedNodeMap : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE setNamedItem(IXMLDOMNode* item, IXMLDOMNode** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE removeNamedItem(BSTR name, IXMLDOMNode** out) = 0;
    // The index is for walking the map only; attribute order carries no meaning in XML, so an
    // entry should be looked up by name.
    virtual HRESULT STDMETHODCALLTYPE get_item(long index, IXMLDOMNode** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_length(long* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE getQualifiedItem(BSTR baseName, BSTR uri, IXMLDOMNode** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE removeQualifiedItem(BSTR baseName, BSTR uri, IXMLDOMNode** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** next) = 0;
    virtual HRESULT STDMETHODCALLTYPE reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** enumerator) = 0;
};

// Read-only description of a failed parse. A document hands it out through get_parseError, and
// IXMLDOMDocument2 also names it as the result of validate.
struct IXMLDOMParseError : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_errorCode(long* code) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_url(BSTR* url) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_reason(BSTR* reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_srcText(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_line(long* line) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_linepos(long* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_filepos(long* position) = 0;
};

// Keyed by namespace URI: add, get and remove take the URI, while get_namespaceURI goes the other
// way, from an index to the URI stored there.
struct IXMLDOMSchemaCollection : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE add(BSTR uri, VARIANT schema) = 0;
    virtual HRESULT STDMETHODCALLTYPE get(BSTR uri, IXMLDOMNode** schema) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove(BSTR uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_length(long* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_namespaceURI(long index, BSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE addCollection(IXMLDOMSchemaCollection* other) = 0;
    virtual HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** enumerator) = 0;
};

// Being a node itself, a document can be passed wherever an IXMLDOMNode is wanted, and selectNodes
// or get_firstChild on it start at the top of the tree.
struct IXMLDOMDocument : IXMLDOMNode {
    virtual HRESULT STDMETHODCALLTYPE get_doctype(IXMLDOMDocumentType** type) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_implementation(IXMLDOMImplementation** implementation) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement* element) = 0;
    // Creating and placing are two steps: the new element has no parent until some node's
    // appendChild takes it.
    virtual HRESULT STDMETHODCALLTYPE createElement(BSTR tagName, IXMLDOMElement** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE createDocumentFragment(IXMLDOMDocumentFragment** fragment) = 0;
    virtual HRESULT STDMETHODCALLTYPE createTextNode(BSTR data, IXMLDOMText** text) = 0;
    virtual HRESULT STDMETHODCALLTYPE createComment(BSTR data, IXMLDOMComment** comment) = 0;
    virtual HRESULT STDMETHODCALLTYPE createCDATASection(BSTR data, IXMLDOMCDATASection** section) = 0;
    virtual HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR target, BSTR data,
                                                                  IXMLDOMProcessingInstruction** instruction) = 0;
    virtual HRESULT STDMETHODCALLTYPE createAttribute(BSTR name, IXMLDOMAttribute** attribute) = 0;
    virtual HRESULT STDMETHODCALLTYPE createEntityReference(BSTR name, IXMLDOMEntityReference** reference) = 0;
    virtual HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name, IXMLDOMNodeList** list) = 0;
    virtual HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR uri, IXMLDOMNode** node) = 0;
    virtual HRESULT STDMETHODCALLTYPE nodeFromID(BSTR id, IXMLDOMNode** node) = 0;
    // There are two results to look at, the HRESULT of the call and the flag written to ok. The
    // same holds for loadXML.
    virtual HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_readyState(long* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_url(BSTR* url) = 0;
    // A VARIANT_BOOL is true as VARIANT_TRUE, which is -1 and not 1, so it should be tested
    // against VARIANT_FALSE or as a condition and not compared with 1.
    virtual HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* async) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) = 0;
    virtual HRESULT STDMETHODCALLTYPE abort() = 0;
    virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR text, VARIANT_BOOL* ok) = 0;
    virtual HRESULT STDMETHODCALLTYPE save(VARIANT destination) = 0;
    // The three parse settings from here on are plain flags to be set before load or loadXML. In
    // IXMLDOMDocument2_Mac a setter keeps the value as given and the getter turns any nonzero
    // value into VARIANT_TRUE, so storing 1 reads back as -1.
    virtual HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ontransformnode(VARIANT handler) = 0;
};

// Only adds slots after those of IXMLDOMDocument, so a pointer to this interface also works as a
// pointer to the older one.
struct IXMLDOMDocument2 : IXMLDOMDocument {
    virtual HRESULT STDMETHODCALLTYPE get_namespaces(IXMLDOMSchemaCollection** namespaces) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_schemas(VARIANT* schemas) = 0;
    virtual HRESULT STDMETHODCALLTYPE putref_schemas(VARIANT schemas) = 0;
    virtual HRESULT STDMETHODCALLTYPE validate(IXMLDOMParseError** error) = 0;
    virtual HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) = 0;
};
