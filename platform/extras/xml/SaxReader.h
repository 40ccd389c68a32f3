// The SAX reader: ISAXXMLReader over the CoreFoundation XML parser, calling
// the caller's ISAXContentHandler for the document, its elements with their
// attributes, and its text. Only the content handler and parseURL do work.
#pragma once

#include "platform/extras/xml/XmlVariant.h"
#include "platform/win32/ComBase.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFXMLParser.h>

#include <string>
#include <vector>

// Declared but not defined here, which is enough because the signatures below use them through
// pointers.
struct ISAXLocator;
struct ISAXEntityResolver;
struct ISAXDTDHandler;
struct ISAXErrorHandler;

// A const at namespace scope is private to its source file by default; this extern is what lets
// other files link to the definitions.
extern const IID IID_ISAXXMLReader;
extern const IID IID_ISAXAttributes;

// The order of the virtual methods is part of the interface: callers reach them by position, so
// inserting or moving one breaks code built against the old order. Strings travel as a pointer
// with a separate length.
struct ISAXAttributes : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE getLength(int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE getURI(int index, const wchar_t** uri, int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE getLocalName(int index, const wchar_t** name, int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE getQName(int index, const wchar_t** name, int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE getName(int index, const wchar_t** uri, int* uriLength, const wchar_t** localName,
                                              int* localNameLength, const wchar_t** qName, int* qNameLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE getIndexFromName(const wchar_t* uri, int uriLength, const wchar_t* localName,
                                                       int localNameLength, int* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE getIndexFromQName(const wchar_t* qName, int qNameLength, int* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE getType(int index, const wchar_t** type, int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE getTypeFromName(const wchar_t* uri, int uriLength, const wchar_t* localName,
                                                      int localNameLength, const wchar_t** type, int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE getTypeFromQName(const wchar_t* qName, int qNameLength, const wchar_t** type,
                                                       int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE getValue(int index, const wchar_t** value, int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE getValueFromName(const wchar_t* uri, int uriLength, const wchar_t* localName,
                                                       int localNameLength, const wchar_t** value, int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE getValueFromQName(const wchar_t* qName, int qNameLength, const wchar_t** value,
                                                        int* length) = 0;
};

// Implemented by the caller. The reader in this header drives five of these methods:
// startDocument, endDocument, startElement, endElement and characters. It does not call the
// others, so a handler must not wait for them.
struct ISAXContentHandler : IUnknown {
    // The reader supplies no locator, so a handler has no position to ask for during a parse.
    virtual HRESULT STDMETHODCALLTYPE putDocumentLocator(ISAXLocator* locator) = 0;
    virtual HRESULT STDMETHODCALLTYPE startDocument() = 0;
    virtual HRESULT STDMETHODCALLTYPE endDocument() = 0;
    virtual HRESULT STDMETHODCALLTYPE startPrefixMapping(const wchar_t* prefix, int prefixLength, const wchar_t* uri,
                                                         int uriLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE endPrefixMapping(const wchar_t* prefix, int prefixLength) = 0;
    // From this reader, the namespace and qualified name are null with length 0, and attributes
    // can be null. A handler that needs the attributes after the call must take its own reference.
    virtual HRESULT STDMETHODCALLTYPE startElement(const wchar_t* namespaceUri, int namespaceUriLength,
                                                   const wchar_t* localName, int localNameLength, const wchar_t* qName,
                                                   int qNameLength, ISAXAttributes* attributes) = 0;
    // This reader passes null and 0 throughout, so the matching start has to be remembered by the
    // handler.
    virtual HRESULT STDMETHODCALLTYPE endElement(const wchar_t* namespaceUri, int namespaceUriLength,
                                                 const wchar_t* localName, int localNameLength, const wchar_t* qName,
                                                 int qNameLength) = 0;
    // The text points into the reader's own buffer and is overwritten by the next element or text,
    // so a handler that needs it later must copy it.
    virtual HRESULT STDMETHODCALLTYPE characters(const wchar_t* chars, int length) = 0;
    virtual HRESULT STDMETHODCALLTYPE ignorableWhitespace(const wchar_t* chars, int length) = 0;
    virtual HRESULT STDMETHODCALLTYPE processingInstruction(const wchar_t* target, int targetLength, const wchar_t* data,
                                                            int dataLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE skippedEntity(const wchar_t* name, int length) = 0;
};

// The interface callers hold. Its methods are also reached by position, so their order must stay
// as it is.
struct ISAXXMLReader : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE getFeature(const wchar_t* name, VARIANT_BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE putFeature(const wchar_t* name, VARIANT_BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE getProperty(const wchar_t* name, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE putProperty(const wchar_t* name, VARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE getEntityResolver(ISAXEntityResolver** resolver) = 0;
    virtual HRESULT STDMETHODCALLTYPE putEntityResolver(ISAXEntityResolver* resolver) = 0;
    virtual HRESULT STDMETHODCALLTYPE getContentHandler(ISAXContentHandler** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE putContentHandler(ISAXContentHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE getDTDHandler(ISAXDTDHandler** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE putDTDHandler(ISAXDTDHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE getErrorHandler(ISAXErrorHandler** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE putErrorHandler(ISAXErrorHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE getBaseURL(const wchar_t** url) = 0;
    virtual HRESULT STDMETHODCALLTYPE putBaseURL(const wchar_t* url) = 0;
    virtual HRESULT STDMETHODCALLTYPE getSecureBaseURL(const wchar_t** url) = 0;
    virtual HRESULT STDMETHODCALLTYPE putSecureBaseURL(const wchar_t* url) = 0;
    virtual HRESULT STDMETHODCALLTYPE parse(VARIANT input) = 0;
    virtual HRESULT STDMETHODCALLTYPE parseURL(const wchar_t* url) = 0;
};

// An element's attributes for one startElement: keys and values in the
// dictionary's own order. It keeps the dictionary and its own copies of the
// strings it hands out, so a handler that keeps a reference keeps valid data.
class ISAXAttributes_Mac : public IUnknown_Mac, public ISAXAttributes {
public:
    explicit ISAXAttributes_Mac(CFDictionaryRef attributes);   // retains it
    ~ISAXAttributes_Mac() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    HRESULT STDMETHODCALLTYPE getLength(int* length) override;
    // Returns success without touching the outputs, as do the other inline methods of this class.
    // A caller should set its variables beforehand, since S_OK does not mean that they were
    // filled.
    HRESULT STDMETHODCALLTYPE getURI(int, const wchar_t**, int*) override { return S_OK; }
    // An empty name stores length 0 and leaves *name as it was.
    HRESULT STDMETHODCALLTYPE getLocalName(int index, const wchar_t** name, int* length) override;
    HRESULT STDMETHODCALLTYPE getQName(int, const wchar_t**, int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getName(int, const wchar_t**, int*, const wchar_t**, int*, const wchar_t**, int*) override
    {
        return S_OK;
    }
    // No index is stored. To find an attribute by name, loop from 0 to getLength and compare what
    // getLocalName gives.
    HRESULT STDMETHODCALLTYPE getIndexFromName(const wchar_t*, int, const wchar_t*, int, int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getIndexFromQName(const wchar_t*, int, int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getType(int, const wchar_t**, int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getTypeFromName(const wchar_t*, int, const wchar_t*, int, const wchar_t**, int*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE getTypeFromQName(const wchar_t*, int, const wchar_t**, int*) override { return S_OK; }
    // Follows the same rule as getLocalName: for an attribute such as a="", length becomes 0 and
    // *value is not written, so test the length before reading the pointer.
    HRESULT STDMETHODCALLTYPE getValue(int index, const wchar_t** value, int* length) override;
    HRESULT STDMETHODCALLTYPE getValueFromName(const wchar_t*, int, const wchar_t*, int, const wchar_t**, int*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE getValueFromQName(const wchar_t*, int, const wchar_t**, int*) override { return S_OK; }

private:
    // Returns E_POINTER for a null output and E_INVALIDARG for an index outside the array. The
    // buffer argument decides which earlier result is overwritten.
    HRESULT Copy(const std::vector<const void*>& strings, int index, std::wstring& buffer, const wchar_t** text, int* length);

    // The one owning reference, taken in the constructor and released in the destructor. It keeps
    // the strings behind mKeys and mValues alive.
    CFDictionaryRef mAttributes;
    // Borrowed CFStringRefs, read once in the constructor; their order gives the index used by
    // getLocalName and getValue.
    std::vector<const void*> mKeys;
    // Parallel to mKeys: mValues[i] belongs to mKeys[i].
    std::vector<const void*> mValues;
    // Separate from mValueBuffer so that a name and a value can be held together. A second
    // getLocalName with a non-empty name still replaces the first one's text.
    std::wstring mNameBuffer;
    std::wstring mValueBuffer;
};

// Call putContentHandler before parseURL. One reader can parse several files in turn, but not from
// inside a handler call, because a nested parse would overwrite mName and mLastError while the
// outer one still uses them.
class ISAXXMLReader_Mac : public IUnknown_Mac, public ISAXXMLReader {
public:
    ISAXXMLReader_Mac() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void** object) override;
    QEL_IUNKNOWN_MAC_FORWARD

    HRESULT STDMETHODCALLTYPE getFeature(const wchar_t*, VARIANT_BOOL*) override { return S_OK; }
    // Accepts any feature and stores nothing, so the parse runs with the same fixed options
    // whatever is set here.
    HRESULT STDMETHODCALLTYPE putFeature(const wchar_t*, VARIANT_BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getProperty(const wchar_t*, VARIANT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE putProperty(const wchar_t*, VARIANT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getEntityResolver(ISAXEntityResolver**) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE putEntityResolver(ISAXEntityResolver*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getContentHandler(ISAXContentHandler**) override { return S_OK; }   // output untouched
    HRESULT STDMETHODCALLTYPE putContentHandler(ISAXContentHandler* handler) override;
    HRESULT STDMETHODCALLTYPE getDTDHandler(ISAXDTDHandler**) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE putDTDHandler(ISAXDTDHandler*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getErrorHandler(ISAXErrorHandler**) override { return S_OK; }
    // The handler is not kept. A parse error shows up in the result of parseURL and in a printed
    // line.
    HRESULT STDMETHODCALLTYPE putErrorHandler(ISAXErrorHandler*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getBaseURL(const wchar_t**) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE putBaseURL(const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE getSecureBaseURL(const wchar_t**) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE putSecureBaseURL(const wchar_t*) override { return S_OK; }
    // Reads no input and calls no handler; S_OK here does not mean that a document was parsed.
    HRESULT STDMETHODCALLTYPE parse(VARIANT) override { return S_OK; }
    // Only "file://" URLs (E_INVALIDARG otherwise, and for null); the file's
    // read error, S_OK, or the parse error's code.
    HRESULT STDMETHODCALLTYPE parseURL(const wchar_t* url) override;

private:
    // The callbacks are static functions outside the class, yet they read mHandler and write mName
    // and mLastError.
    friend struct SaxCallbacks;

    // All zero until putContentHandler fills it. parseURL tests mHandler first, so the empty table
    // does not reach the parser.
    CFXMLParserCallBacks mCallBacks{};
    ISAXContentHandler* mHandler = nullptr;   // the caller's; no reference of ours
    std::wstring mName;                       // the element name or text being reported
    // Reset at the start of each parse and set by the Error callback, whose code parseURL then
    // returns.
    HRESULT mLastError = S_OK;
};

namespace QEL {

// Puts the SAX reader into CoCreateInstance's table.
void RegisterSAXReaderClass();

} // namespace QEL
