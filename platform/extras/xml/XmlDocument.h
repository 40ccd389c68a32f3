// The DOM document: IXMLDOMDocument2 over a CoreFoundation XML tree that
// load and loadXML replace, with the node operations of its node part.
#pragma once

#include "platform/extras/xml/XmlNode.h"

class IXMLDOMDocument2_Mac : public IXMLDOMDocument2, public IDispatch_Mac, public XmlNodeHolder {
public:
    IXMLDOMDocument2_Mac();   // an empty document node
    ~IXMLDOMDocument2_Mac() override;

    // IUnknown and IXMLDOMDocument2 only (not IXMLDOMNode or IXMLDOMDocument).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD
    QEL_IDISPATCH_MAC_NOTIMPL
    QEL_XMLDOMNODE_FORWARD(mPart)
    XmlNodePart& NodePart() override { return mPart; }

    HRESULT STDMETHODCALLTYPE get_doctype(IXMLDOMDocumentType**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE get_implementation(IXMLDOMImplementation**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE putref_documentElement(IXMLDOMElement*) override { return S_FALSE; }
    // A new element attached nowhere (appendChild places it).
    HRESULT STDMETHODCALLTYPE createElement(BSTR tagName, IXMLDOMElement** element) override;
    HRESULT STDMETHODCALLTYPE createDocumentFragment(IXMLDOMDocumentFragment**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE createTextNode(BSTR, IXMLDOMText**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE createComment(BSTR, IXMLDOMComment**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE createCDATASection(BSTR, IXMLDOMCDATASection**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE createProcessingInstruction(BSTR, BSTR, IXMLDOMProcessingInstruction**) override
    {
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE createAttribute(BSTR, IXMLDOMAttribute**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE createEntityReference(BSTR, IXMLDOMEntityReference**) override { return S_FALSE; }
    // The path search from the document; S_FALSE even with matches.
    HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR name, IXMLDOMNodeList** list) override;
    HRESULT STDMETHODCALLTYPE createNode(VARIANT, BSTR, BSTR, IXMLDOMNode**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE nodeFromID(BSTR, IXMLDOMNode**) override { return S_FALSE; }
    // A path relative to the folder holding the application bundle (or to
    // the bundle when it is no folder), Windows style when it holds a '\'.
    HRESULT STDMETHODCALLTYPE load(VARIANT source, VARIANT_BOOL* ok) override;
    HRESULT STDMETHODCALLTYPE get_readyState(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** error) override;
    HRESULT STDMETHODCALLTYPE get_url(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_async(VARIANT_BOOL* async) override;
    HRESULT STDMETHODCALLTYPE put_async(VARIANT_BOOL async) override;   // loading is always synchronous
    HRESULT STDMETHODCALLTYPE abort() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE loadXML(BSTR text, VARIANT_BOOL* ok) override;
    // A path relative to the bundle itself; E_FAIL when the file cannot be written.
    HRESULT STDMETHODCALLTYPE save(VARIANT destination) override;
    HRESULT STDMETHODCALLTYPE get_validateOnParse(VARIANT_BOOL* value) override { return Flag(mValidateOnParse, value); }
    HRESULT STDMETHODCALLTYPE put_validateOnParse(VARIANT_BOOL value) override { return Store(mValidateOnParse, value); }
    HRESULT STDMETHODCALLTYPE get_resolveExternals(VARIANT_BOOL* value) override { return Flag(mResolveExternals, value); }
    HRESULT STDMETHODCALLTYPE put_resolveExternals(VARIANT_BOOL value) override { return Store(mResolveExternals, value); }
    HRESULT STDMETHODCALLTYPE get_preserveWhiteSpace(VARIANT_BOOL* value) override
    {
        return Flag(mPreserveWhiteSpace, value);
    }
    HRESULT STDMETHODCALLTYPE put_preserveWhiteSpace(VARIANT_BOOL value) override
    {
        return Store(mPreserveWhiteSpace, value);
    }
    HRESULT STDMETHODCALLTYPE put_onreadystatechange(VARIANT) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE put_ondataavailable(VARIANT) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE put_ontransformnode(VARIANT) override { return S_FALSE; }

    HRESULT STDMETHODCALLTYPE get_namespaces(IXMLDOMSchemaCollection**) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE get_schemas(VARIANT*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE putref_schemas(VARIANT) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE validate(IXMLDOMParseError** error) override;   // always E_NOTIMPL
    HRESULT STDMETHODCALLTYPE setProperty(BSTR, VARIANT) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE getProperty(BSTR, VARIANT*) override { return S_FALSE; }

private:
    static HRESULT Flag(VARIANT_BOOL stored, VARIANT_BOOL* out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = stored ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    static HRESULT Store(VARIANT_BOOL& stored, VARIANT_BOOL value)
    {
        stored = value;
        return S_OK;
    }
    CFOptionFlags ParseOptions() const;
    void ReplaceTree(CFXMLTreeRef tree);   // takes the caller's reference

    XmlNodePart mPart;
    VARIANT_BOOL mResolveExternals = VARIANT_TRUE;
    VARIANT_BOOL mValidateOnParse = VARIANT_TRUE;
    VARIANT_BOOL mPreserveWhiteSpace = VARIANT_FALSE;
    CFXMLTreeRef mDocumentTree = nullptr;
};

// Drops whitespace nodes that do not sit between text, and trims the text
// nodes not following an entity reference, through the whole tree.
void XMLNormalizeWhitespace(CFXMLTreeRef tree);

namespace QEL {

// Puts the DOM document and the schema collection into CoCreateInstance's table.
void RegisterXMLDOMClasses();

} // namespace QEL
