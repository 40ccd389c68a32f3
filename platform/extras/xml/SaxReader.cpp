/*
 * Reads an XML file from disk and turns the CoreFoundation parser's callbacks into calls on a SAX
 * content handler. A caller first hands its handler to putContentHandler, which also fills the
 * callback table, then calls parseURL, which loads the file, runs the parser and returns when the
 * parse has ended. During the parse, Create reports the start of a node and returns a marker, and
 * End gets that marker back to choose the closing call. The callbacks share the reader's handler,
 * text buffer and last error, reached through the parser context. Static initialization registers
 * the function that constructs readers.
 */
#include "platform/extras/xml/SaxReader.h"

#include "platform/win32/WideStrings.h"

#include <CoreFoundation/CFURLAccess.h>

#include <cstdio>
#include <cwchar>
#include <new>

const IID IID_ISAXXMLReader = {0xA4F96ED0, 0xF829, 0x476E, {0x81, 0xC0, 0xCD, 0xC7, 0xBD, 0x2A, 0x08, 0x02}};
const IID IID_ISAXAttributes = {0xF078ABE1, 0x45D2, 0x4832, {0x91, 0xEA, 0x44, 0x66, 0xCE, 0x2F, 0x25, 0xC9}};

namespace {

// The node types whose structures the reader makes; the type code is the marker.
enum SaxMarker : intptr_t { kSaxDocument = kCFXMLNodeTypeDocument, kSaxElement = kCFXMLNodeTypeElement };

// With whitespace skipped here and no case for it in Create, the handler gets no call for
// whitespace-only nodes between elements.
constexpr CFOptionFlags kSaxParseOptions = kCFXMLParserSkipMetaData | kCFXMLParserSkipWhitespace;

} // namespace

ISAXAttributes_Mac::ISAXAttributes_Mac(CFDictionaryRef attributes)
    : mAttributes(static_cast<CFDictionaryRef>(CFRetain(attributes)))
{
    // Both arrays must have room for the full count before the call below fills them. They are
    // filled in parallel, so index i names the same attribute in both.
    const size_t count = size_t(CFDictionaryGetCount(attributes));
    mKeys.resize(count);
    mValues.resize(count);
    CFDictionaryGetKeysAndValues(attributes, mKeys.data(), mValues.data());
}

ISAXAttributes_Mac::~ISAXAttributes_Mac()
{
    // The pointers in mKeys and mValues are not retained one by one, so they are dead after this
    // release.
    CFRelease(mAttributes);
}

HRESULT ISAXAttributes_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(interfaceId, IID_IUnknown) || IsEqualGUID(interfaceId, IID_ISAXAttributes)) {
        // The caller receives a counted reference and has to release it.
        AddRef();
        *object = static_cast<ISAXAttributes*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ISAXAttributes_Mac::getLength(int* length)
{
    if (!length)
        return E_POINTER;
    *length = int(mKeys.size());
    return S_OK;
}

// Serves names and values alike: checks the index, converts the string into the given buffer and
// points *text at it. With three attributes, indexes 0 to 2 pass, and -1 or 3 gives E_INVALIDARG
// with both outputs untouched. The pointer holds until the next call that converts into the same
// buffer.
HRESULT ISAXAttributes_Mac::Copy(const std::vector<const void*>& strings, int index, std::wstring& buffer,
                                 const wchar_t** text, int* length)
{
    if (!text || !length)
        return E_POINTER;
    if (index < 0 || size_t(index) >= strings.size())
        return E_INVALIDARG;
    const auto string = static_cast<CFStringRef>(strings[size_t(index)]);
    const CFIndex units = CFStringGetLength(string);
    if (units != 0) {
        QEL::CFStringToWide(string, &buffer);
        *text = buffer.c_str();
    }
    *length = int(units);
    return S_OK;
}

HRESULT ISAXAttributes_Mac::getLocalName(int index, const wchar_t** name, int* length)
{
    return Copy(mKeys, index, mNameBuffer, name, length);
}

HRESULT ISAXAttributes_Mac::getValue(int index, const wchar_t** value, int* length)
{
    return Copy(mValues, index, mValueBuffer, value, length);
}

HRESULT ISAXXMLReader_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualGUID(interfaceId, IID_IUnknown) || IsEqualGUID(interfaceId, IID_ISAXXMLReader)) {
        AddRef();
        *object = static_cast<ISAXXMLReader*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The parser's callbacks; the context's info is the reader.
struct SaxCallbacks {
    // The info pointer is the "this" that parseURL puts in the parser context.
    static ISAXXMLReader_Mac& Reader(void* info) { return *static_cast<ISAXXMLReader_Mac*>(info); }

    static void CopyName(ISAXXMLReader_Mac& reader, CFStringRef text)
    {
        // Clearing first makes a null string come out empty instead of repeating the previous name
        // or text.
        reader.mName.clear();
        if (text)
            QEL::CFStringToWide(text, &reader.mName);
    }

    // The return value goes back to End as its marker. For "<a>hi</a>" the handler sees
    // startDocument, startElement with "a", characters with "hi" and length 2, endElement,
    // endDocument.
    static void* Create(CFXMLParserRef, CFXMLNodeRef node, void* info)
    {
        ISAXXMLReader_Mac& reader = Reader(info);
        ISAXContentHandler* handler = reader.mHandler;
        switch (CFXMLNodeGetTypeCode(node)) {
        case kCFXMLNodeTypeElement: {
            const auto* element = static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(node));
            ISAXAttributes_Mac* attributes = nullptr;
            // The pointer stays null for an element without attributes, and also when the
            // allocation fails, so a handler has to accept null.
            if (element && element->attributes && CFDictionaryGetCount(element->attributes) > 0)
                attributes = new (std::nothrow) ISAXAttributes_Mac(element->attributes);
            CopyName(reader, CFXMLNodeGetString(node));
            // Just the local name is filled in; namespace and qualified name go out as null with
            // length 0. The name lies in mName, which the next element or text overwrites.
            handler->startElement(nullptr, 0, reader.mName.c_str(), int(reader.mName.size()), nullptr, 0, attributes);
            if (attributes)
                attributes->Release();   // a handler that took a reference keeps the object
            return reinterpret_cast<void*>(kSaxElement);
        }
        case kCFXMLNodeTypeText:
            CopyName(reader, CFXMLNodeGetString(node));
            handler->characters(reader.mName.c_str(), int(reader.mName.size()));
            // Matches neither marker that End tests, so text gets no closing call.
            return reinterpret_cast<void*>(intptr_t(kCFXMLNodeTypeText));
        case kCFXMLNodeTypeDocument:
            handler->startDocument();
            return reinterpret_cast<void*>(kSaxDocument);
        default: return nullptr;   // skipped with everything below it
        }
    }

    // The parser calls this to link a child to its parent, but no tree is kept here, so there is
    // nothing to link.
    static void AddChild(CFXMLParserRef, void*, void*, void*) { std::printf("---Add Child Called--- \n"); }

    // No name goes with endElement, so a handler that needs one must keep its own stack of open
    // elements.
    static void End(CFXMLParserRef, void* marker, void* info)
    {
        ISAXContentHandler* handler = Reader(info).mHandler;
        if (reinterpret_cast<intptr_t>(marker) == kSaxDocument)
            handler->endDocument();
        else if (reinterpret_cast<intptr_t>(marker) == kSaxElement)
            handler->endElement(nullptr, 0, nullptr, 0, nullptr, 0);
    }

    static CFDataRef Resolve(CFXMLParserRef, CFXMLExternalID*, void*)
    {
        std::printf("---resolveEntity Called---\n");
        // Null gives the parser no replacement data for the external entity.
        return nullptr;
    }

    static Boolean Error(CFXMLParserRef parser, CFXMLParserStatusCode code, void* info)
    {
        CFStringRef description = CFXMLParserCopyErrorDescription(parser);
        // This quick access may return null even for a good string, in which case the text is
        // copied into the local buffer.
        const char* text = CFStringGetCStringPtr(description, kCFStringEncodingUTF8);
        char copied[512] = "";
        if (!text && description)
            CFStringGetCString(description, copied, sizeof copied, kCFStringEncodingUTF8);
        std::printf("Parse error (%d) %s on line %d, character %d\n", int(code), text ? text : copied,
                    int(CFXMLParserGetLineNumber(parser)), int(CFXMLParserGetLocation(parser)));
        CFRelease(description);
        // Kept for parseURL, which returns it once the false below has stopped the parser.
        Reader(info).mLastError = HRESULT(code);
        return false;
    }
};

HRESULT ISAXXMLReader_Mac::putContentHandler(ISAXContentHandler* handler)
{
    // No reference is taken, so the caller must keep the handler alive until parseURL returns.
    // Null is accepted and makes parseURL return E_FAIL.
    mHandler = handler;
    mCallBacks = CFXMLParserCallBacks{0, SaxCallbacks::Create, SaxCallbacks::AddChild, SaxCallbacks::End,
                                      SaxCallbacks::Resolve, SaxCallbacks::Error};
    return S_OK;
}

HRESULT ISAXXMLReader_Mac::parseURL(const wchar_t* url)
{
    static const wchar_t kScheme[] = L"file://";
    if (!url || std::wcsncmp(url, kScheme, 7) != 0)
        return E_INVALIDARG;
    if (!mHandler)
        return E_FAIL;   // nothing to report to
    // Windows separators become this file system's.
    std::wstring path(url + 7);
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    CFStringRef text = QEL::WideToCFString(path.c_str());
    if (!text)
        return E_OUTOFMEMORY;
    CFURLRef location = CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, false);
    CFDataRef data = nullptr;
    SInt32 error = 0;
    if (!location || !CFURLCreateDataAndPropertiesFromResource(nullptr, location, &data, nullptr, nullptr, &error)) {
        CFRelease(location);
        CFRelease(text);
        return location ? HRESULT(error) : E_INVALIDARG;
    }
    // Clears the code of an earlier parse, which would otherwise be returned for a later failure
    // that sets none.
    mLastError = S_OK;
    // The null entries mean the parser does not retain the reader; it is used only during this
    // call.
    CFXMLParserContext context{0, this, nullptr, nullptr, nullptr};
    CFXMLParserRef parser =
        CFXMLParserCreate(nullptr, data, location, kSaxParseOptions, kCFXMLNodeCurrentVersion, &mCallBacks, &context);
    const bool parsed = parser && CFXMLParserParse(parser);
    CFRelease(parser);
    CFRelease(data);
    CFRelease(location);
    CFRelease(text);
    if (parsed)
        return S_OK;
    // E_FAIL covers a parse that failed without the Error callback storing a code.
    return mLastError != S_OK ? mLastError : E_FAIL;
}

namespace {

// Stores the interface pointer, not the class pointer, because the caller gets a void* and the two
// addresses can differ with several bases.
HRESULT ConstructSAXReader(void** reader)
{
    auto* made = new (std::nothrow) ISAXXMLReader_Mac;
    if (!made)
        return E_OUTOFMEMORY;
    *reader = static_cast<ISAXXMLReader*>(made);
    return S_OK;
}

// The comma expression runs the registration during static initialization and yields true for the
// constant.
const bool kSAXReaderRegistered = (QEL::RegisterSAXReaderClass(), true);

} // namespace

namespace QEL {

void RegisterSAXReaderClass()
{
    SetSAXReaderConstructor(ConstructSAXReader);
}

} // namespace QEL
