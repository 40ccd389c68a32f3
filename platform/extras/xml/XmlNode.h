// The DOM objects over the CoreFoundation XML tree: nodes, elements and
// attributes (one node part each, shared code), node lists, attribute maps,
// the parse-error object and the schema collection. Every object keeps a
// reference to the tree it stands on and to its owner document, so a wrapper
// outliving its document still reads valid memory.
#pragma once

#include "platform/extras/xml/XmlDom.h"

#include <CoreFoundation/CFXMLParser.h>

#include <string>
#include <vector>

// The IDispatch operations every DOM class answers with E_NOTIMPL.
#define QEL_IDISPATCH_MAC_NOTIMPL                                                                                       \
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }                                   \
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }                      \
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }     \
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override    \
    {                                                                                                                  \
        return E_NOTIMPL;                                                                                              \
    }

// The reference-counted base of the DOM classes; each class answers IDispatch
// through QEL_IDISPATCH_MAC_NOTIMPL and its own QueryInterface.
class IDispatch_Mac : public IUnknown_Mac {};

// The node, tree and owner document of a DOM node object, and the node
// operations on them (the same for nodes, elements, attributes and the
// document).
struct XmlNodePart {
    XmlNodePart(CFXMLNodeRef node, CFXMLTreeRef tree, IXMLDOMDocument* owner);   // retains tree and owner
    ~XmlNodePart();
    XmlNodePart(const XmlNodePart&) = delete;
    XmlNodePart& operator=(const XmlNodePart&) = delete;

    CFXMLNodeRef Node() const;                    // the node, else the tree's
    IXMLDOMDocument* NavigationOwner() const;     // the document itself for a document's part
    void SetTree(CFXMLTreeRef tree);              // retains the new one

    QEL_XMLDOMNODE_OPERATIONS()

    CFXMLNodeRef node;
    CFXMLTreeRef tree;
    IXMLDOMDocument* owner;
    IXMLDOMDocument* self = nullptr;   // set by the document for its own part (no reference)
};

// Implemented by every class with a node part, so appendChild can reach the
// tree of the node it is given.
class XmlNodeHolder {
public:
    virtual XmlNodePart& NodePart() = 0;

protected:
    ~XmlNodeHolder() = default;
};

#define QEL_XMLDOMNODE_FORWARD(part)                                                                                  \
    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* a) override { return part.get_nodeName(a); }                          \
    HRESULT STDMETHODCALLTYPE get_nodeValue(VARIANT* a) override { return part.get_nodeValue(a); }                     \
    HRESULT STDMETHODCALLTYPE put_nodeValue(VARIANT a) override { return part.put_nodeValue(a); }                      \
    HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* a) override { return part.get_nodeType(a); }                   \
    HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** a) override { return part.get_parentNode(a); }              \
    HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** a) override { return part.get_childNodes(a); }          \
    HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** a) override { return part.get_firstChild(a); }              \
    HRESULT STDMETHODCALLTYPE get_lastChild(IXMLDOMNode** a) override { return part.get_lastChild(a); }                \
    HRESULT STDMETHODCALLTYPE get_previousSibling(IXMLDOMNode** a) override { return part.get_previousSibling(a); }    \
    HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** a) override { return part.get_nextSibling(a); }            \
    HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** a) override { return part.get_attributes(a); }      \
    HRESULT STDMETHODCALLTYPE insertBefore(IXMLDOMNode* a, VARIANT b, IXMLDOMNode** c) override                        \
    {                                                                                                                  \
        return part.insertBefore(a, b, c);                                                                             \
    }                                                                                                                  \
    HRESULT STDMETHODCALLTYPE replaceChild(IXMLDOMNode* a, IXMLDOMNode* b, IXMLDOMNode** c) override                   \
    {                                                                                                                  \
        return part.replaceChild(a, b, c);                                                                             \
    }                                                                                                                  \
    HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* a, IXMLDOMNode** b) override { return part.removeChild(a, b); } \
    HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* a, IXMLDOMNode** b) override { return part.appendChild(a, b); } \
    HRESULT STDMETHODCALLTYPE hasChildNodes(VARIANT_BOOL* a) override { return part.hasChildNodes(a); }                \
    HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** a) override { return part.get_ownerDocument(a); }    \
    HRESULT STDMETHODCALLTYPE cloneNode(VARIANT_BOOL a, IXMLDOMNode** b) override { return part.cloneNode(a, b); }     \
    HRESULT STDMETHODCALLTYPE get_nodeTypeString(BSTR* a) override { return part.get_nodeTypeString(a); }              \
    HRESULT STDMETHODCALLTYPE get_text(BSTR* a) override { return part.get_text(a); }                                  \
    HRESULT STDMETHODCALLTYPE put_text(BSTR a) override { return part.put_text(a); }                                   \
    HRESULT STDMETHODCALLTYPE get_specified(VARIANT_BOOL* a) override { return part.get_specified(a); }                \
    HRESULT STDMETHODCALLTYPE get_definition(IXMLDOMNode** a) override { return part.get_definition(a); }              \
    HRESULT STDMETHODCALLTYPE get_nodeTypedValue(VARIANT* a) override { return part.get_nodeTypedValue(a); }           \
    HRESULT STDMETHODCALLTYPE put_nodeTypedValue(VARIANT a) override { return part.put_nodeTypedValue(a); }            \
    HRESULT STDMETHODCALLTYPE get_dataType(VARIANT* a) override { return part.get_dataType(a); }                       \
    HRESULT STDMETHODCALLTYPE put_dataType(BSTR a) override { return part.put_dataType(a); }                           \
    HRESULT STDMETHODCALLTYPE get_xml(BSTR* a) override { return part.get_xml(a); }                                    \
    HRESULT STDMETHODCALLTYPE transformNode(IXMLDOMNode* a, BSTR* b) override { return part.transformNode(a, b); }     \
    HRESULT STDMETHODCALLTYPE selectNodes(BSTR a, IXMLDOMNodeList** b) override { return part.selectNodes(a, b); }     \
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR a, IXMLDOMNode** b) override { return part.selectSingleNode(a, b); } \
    HRESULT STDMETHODCALLTYPE get_parsed(VARIANT_BOOL* a) override { return part.get_parsed(a); }                      \
    HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* a) override { return part.get_namespaceURI(a); }                  \
    HRESULT STDMETHODCALLTYPE get_prefix(BSTR* a) override { return part.get_prefix(a); }                              \
    HRESULT STDMETHODCALLTYPE get_baseName(BSTR* a) override { return part.get_baseName(a); }                          \
    HRESULT STDMETHODCALLTYPE transformNodeToObject(IXMLDOMNode* a, VARIANT b) override                                \
    {                                                                                                                  \
        return part.transformNodeToObject(a, b);                                                                       \
    }

class IXMLDOMNode_Mac : public IXMLDOMNode, public IDispatch_Mac, public XmlNodeHolder {
public:
    IXMLDOMNode_Mac(CFXMLNodeRef node, CFXMLTreeRef tree, IXMLDOMDocument* owner) : mPart(node, tree, owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_IDISPATCH_MAC_NOTIMPL
    QEL_XMLDOMNODE_FORWARD(mPart)
    XmlNodePart& NodePart() override { return mPart; }

private:
    XmlNodePart mPart;
};

class IXMLDOMElement_Mac : public IXMLDOMElement, public IDispatch_Mac, public XmlNodeHolder {
public:
    IXMLDOMElement_Mac(CFXMLNodeRef node, CFXMLTreeRef tree, IXMLDOMDocument* owner) : mPart(node, tree, owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_IDISPATCH_MAC_NOTIMPL
    QEL_XMLDOMNODE_FORWARD(mPart)
    XmlNodePart& NodePart() override { return mPart; }

    HRESULT STDMETHODCALLTYPE get_tagName(BSTR*) override { return S_FALSE; }   // read through get_nodeName
    HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override;
    // Always S_FALSE; VT_R4 is stored as "%f", VT_I4 as "%d", VT_BSTR as it is, other types not at all.
    HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE removeAttribute(BSTR) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR, IXMLDOMAttribute**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute*, IXMLDOMAttribute**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE removeAttributeNode(IXMLDOMAttribute*, IXMLDOMAttribute**) override { return S_FALSE; }
    // An empty list and S_FALSE: an element makes no search (the document does).
    HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name, IXMLDOMNodeList** list) override;
    HRESULT STDMETHODCALLTYPE normalize() override { return S_FALSE; }

private:
    XmlNodePart mPart;
};

class IXMLDOMAttribute_Mac : public IXMLDOMAttribute, public IDispatch_Mac, public XmlNodeHolder {
public:
    IXMLDOMAttribute_Mac(CFStringRef name, CFStringRef value);   // a new tree: the name with the value below it
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_IDISPATCH_MAC_NOTIMPL
    QEL_XMLDOMNODE_FORWARD(mPart)
    XmlNodePart& NodePart() override { return mPart; }

    HRESULT STDMETHODCALLTYPE get_name(BSTR*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE get_value(VARIANT*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE put_value(VARIANT) override { return S_FALSE; }

private:
    XmlNodePart mPart;
};

class IXMLDOMNodeList_Mac : public IXMLDOMNodeList, public IDispatch_Mac {
public:
    explicit IXMLDOMNodeList_Mac(IXMLDOMDocument* owner);   // retains the owner
    ~IXMLDOMNodeList_Mac() override;
    void Append(CFXMLTreeRef tree);                          // retains the tree

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_IDISPATCH_MAC_NOTIMPL
    HRESULT STDMETHODCALLTYPE get_item(long, IXMLDOMNode**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE get_length(long* length) override;
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** next) override;
    HRESULT STDMETHODCALLTYPE reset() override;
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown**) override { return S_FALSE; }

private:
    std::vector<CFXMLTreeRef> mEntries;
    size_t mPosition = 0;
    IXMLDOMDocument* mOwner;
};

class IXMLDOMNamedNodeMap_Mac : public IXMLDOMNamedNodeMap, public IDispatch_Mac {
public:
    explicit IXMLDOMNamedNodeMap_Mac(CFDictionaryRef attributes);   // a copy; an empty one for null
    ~IXMLDOMNamedNodeMap_Mac() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_IDISPATCH_MAC_NOTIMPL
    HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** item) override;
    HRESULT STDMETHODCALLTYPE setNamedItem(IXMLDOMNode*, IXMLDOMNode**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE removeNamedItem(BSTR, IXMLDOMNode**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE get_item(long, IXMLDOMNode**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE get_length(long* length) override;   // stores the count, answers S_FALSE
    HRESULT STDMETHODCALLTYPE getQualifiedItem(BSTR, BSTR, IXMLDOMNode**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE removeQualifiedItem(BSTR, BSTR, IXMLDOMNode**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE reset() override
    {
        mPosition = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown**) override { return S_FALSE; }

private:
    CFMutableDictionaryRef mAttributes;
    long mPosition = 0;
};

// Records no details: every getter stores 0 (or a null string) and answers E_NOTIMPL.
class IXMLDOMParseError_Mac : public IXMLDOMParseError, public IDispatch_Mac {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_IDISPATCH_MAC_NOTIMPL
    HRESULT STDMETHODCALLTYPE get_errorCode(long* code) override { return Zero(code); }
    HRESULT STDMETHODCALLTYPE get_url(BSTR* url) override { return Null(url); }
    HRESULT STDMETHODCALLTYPE get_reason(BSTR* reason) override { return Null(reason); }
    HRESULT STDMETHODCALLTYPE get_srcText(BSTR* text) override { return Null(text); }
    HRESULT STDMETHODCALLTYPE get_line(long* line) override { return Zero(line); }
    HRESULT STDMETHODCALLTYPE get_linepos(long* position) override { return Zero(position); }
    HRESULT STDMETHODCALLTYPE get_filepos(long* position) override { return Zero(position); }

private:
    static HRESULT Zero(long* out)
    {
        if (out)
            *out = 0;
        return E_NOTIMPL;
    }
    static HRESULT Null(BSTR* out)
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
};

class IXMLDOMSchemaCollection_Mac : public IXMLDOMSchemaCollection, public IDispatch_Mac {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_IDISPATCH_MAC_NOTIMPL
    HRESULT STDMETHODCALLTYPE add(BSTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get(BSTR, IXMLDOMNode**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_length(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_namespaceURI(long, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE addCollection(IXMLDOMSchemaCollection*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown**) override { return E_NOTIMPL; }
};

// Every match of the path from the tree, in document order. Steps are cut at
// '/'; a leading "//" starts at the root; "*" matches every element and
// name[@attr="value"] the elements with that attribute value. The search's
// state is its own: searches may nest or run side by side.
std::vector<CFXMLTreeRef> XmlPathSearch(CFXMLTreeRef from, const wchar_t* path);

BSTR NewBSTRFromCFString(CFStringRef text);   // null for null
