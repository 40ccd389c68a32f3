// The CoreFoundation XML parser over expat, the trees it builds and their
// text form. The whole document is handed to expat at once, so the raw bytes
// of each event can be read back: that is how the parser tells an entity or
// character reference in content from plain text, and an empty element from
// an open one.
#include <CoreFoundation/CFXMLParser.h>

#include "sdk/macos/src/CFRuntime.h"
#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/FileBytes.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum : CFTypeID { kXMLParserTypeID = 45 };

// Deeper documents are refused: trees are freed and written by recursion.
constexpr int kMostDepth = 2048;

bool IsXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

CFStringRef MakeString(const XML_Char* text) { return MacStandIn::CreateCFString(text ? text : ""); }
CFStringRef MakeString(const std::string& text) { return MacStandIn::CreateCFString(text); }

// Errors without a case of their own become kCFXMLErrorMalformedDocument. expat's
// XML_ERROR_NO_ELEMENTS can also mean that an element was left open; CFXMLParserParse sorts that
// out before it calls this.
CFXMLParserStatusCode StatusOfExpatError(XML_Error error)
{
    switch (error) {
    case XML_ERROR_NO_ELEMENTS: return kCFXMLErrorElementlessDocument;
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR: return kCFXMLErrorUnexpectedEOF;
    case XML_ERROR_TAG_MISMATCH: return kCFXMLErrorMalformedCloseTag;
    case XML_ERROR_DUPLICATE_ATTRIBUTE: return kCFXMLErrorMalformedStartTag;
    case XML_ERROR_BAD_CHAR_REF: return kCFXMLErrorMalformedCharacterReference;
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING: return kCFXMLErrorUnknownEncoding;
    case XML_ERROR_UNCLOSED_CDATA_SECTION: return kCFXMLErrorMalformedCDSect;
    case XML_ERROR_UNDEFINED_ENTITY:
    case XML_ERROR_RECURSIVE_ENTITY_REF: return kCFXMLErrorMalformedParsedCharacterData;
    case XML_ERROR_MISPLACED_XML_PI: return kCFXMLErrorMalformedProcessingInstruction;
    default: return kCFXMLErrorMalformedDocument;
    }
}

} // namespace

// One object serves one parse: status leaves kCFXMLStatusParseNotBegun once and CFXMLParserParse
// refuses any other starting value. The parser retains its data, source and error description, but
// the structures in open belong to the client's callbacks and are only passed back to them.
struct __CFXMLParser : __CFType {
    __CFXMLParser() : __CFType(kXMLParserTypeID) {}
    ~__CFXMLParser() override
    {
        if (context.release && context.info)
            context.release(context.info);
        CFRelease(data);
        CFRelease(source);
        CFRelease(errorDescription);
    }

    CFDataRef data = nullptr;
    CFURLRef source = nullptr;
    CFOptionFlags options = 0;
    CFIndex version = kCFXMLNodeCurrentVersion;
    CFXMLParserCallBacks callBacks{};
    CFXMLParserContext context{};

    // expat, bytes and byteCount must change together, because a byte index from expat makes sense
    // only against the buffer that same parser is reading.
    XML_Parser expat = nullptr;      // the one running now (an external entity's while it parses)
    const char* bytes = nullptr;     // of the document being parsed now
    size_t byteCount = 0;
    CFXMLParserStatusCode status = kCFXMLStatusParseNotBegun;
    CFStringRef errorDescription = nullptr;
    CFIndex errorLine = 0;
    CFIndex errorLocation = 0;
    // Set by Fail and not cleared again. Handlers test it because expat may still deliver a few
    // events after XML_StopParser.
    bool stopped = false;

    // The first entry is the document's own structure and stays until the parse ends, so a size of
    // 1 means that no element is open.
    std::vector<void*> open;         // structures of the open element chain; null where skipped
    // expat may split one run of text over several calls, so the pieces gather here until
    // FlushText reports them as one node.
    std::string text;                // character data not yet reported
    bool inCData = false;
    std::string cdata;
    std::string folder;              // where external entities may come from; empty for none
};

namespace {

// Turns a byte offset into a character offset by counting the bytes that don't continue a UTF-8
// sequence. "é" is C3 A9: C3 counts and A9, which masks to 0x80, doesn't, so the two bytes make
// one character. The count starts from the beginning of the buffer each time.
CFIndex CharactersBefore(const __CFXMLParser& p, size_t byteIndex)
{
    CFIndex count = 0;
    for (size_t i = 0; i < byteIndex && i < p.byteCount; ++i)
        if ((static_cast<unsigned char>(p.bytes[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

// The first failure wins: later calls return at once, so an error that follows from stopping can't
// replace the real cause. Line and location are taken from p.expat, so a failure inside an
// external entity is placed within that entity. This must therefore run before the outer parser is
// put back and before the parser is freed.
void Fail(__CFXMLParser& p, CFXMLParserStatusCode code, CFStringRef description)
{
    if (p.stopped)
        return;
    p.stopped = true;
    p.status = code;
    CFRelease(p.errorDescription);
    p.errorDescription = description ? static_cast<CFStringRef>(CFRetain(description)) : nullptr;
    p.errorLine = XML_GetCurrentLineNumber(p.expat);
    const XML_Index at = XML_GetCurrentByteIndex(p.expat);
    p.errorLocation = CharactersBefore(p, at < 0 ? 0 : size_t(at));
    // XML_FALSE makes the stop final rather than a pause. It stops only the parser running now; an
    // enclosing one ends through the error that OnExternalEntity returns.
    XML_StopParser(p.expat, XML_FALSE);
}

void FailWith(__CFXMLParser& p, CFXMLParserStatusCode code, const std::string& description)
{
    const CFStringRef text = MakeString(description);
    Fail(p, code, text);
    // Fail retains the description for itself, so the reference made here is dropped.
    CFRelease(text);
}

// A null on top hides a whole subtree: Report returns null for anything beneath it, and OnStart
// pushes that null in turn.
bool Skipping(const __CFXMLParser& p) { return p.stopped || p.open.empty() || p.open.back() == nullptr; }

// Reports a node under the innermost open structure; the new structure, or
// null when the node is skipped.
void* Report(__CFXMLParser& p, CFXMLNodeRef node, bool leaf)
{
    void* made = nullptr;
    // The order for a client is create, add to the parent, then end. A leaf is ended here at once;
    // an element gets its end from OnEnd, after its children. Each callback may abort the parse,
    // which is why stopped is read again before the end call.
    if (!Skipping(p)) {
        void* parent = p.open.back();
        made = p.callBacks.createXMLStructure(&p, node, p.context.info);
        if (made && p.callBacks.addChild)
            p.callBacks.addChild(&p, parent, made, p.context.info);   // also after an abort: the structure is placed
        if (made && leaf && !p.stopped && p.callBacks.endXMLStructure)
            p.callBacks.endXMLStructure(&p, made, p.context.info);
    }
    // The node is released whether or not it was reported, so callers hand over their reference. A
    // client that keeps the node must retain it, as the tree builder does through
    // CFXMLTreeCreateWithNode.
    CFRelease(node);
    return made;
}

// Also takes over the caller's reference to string, which the node retains for itself. Whatever
// info points to stays the caller's to release.
void ReportLeaf(__CFXMLParser& p, CFXMLNodeTypeCode type, CFStringRef string, const void* info = nullptr)
{
    Report(p, CFXMLNodeCreate(nullptr, type, string, info, p.version), true);
    CFRelease(string);
}

// Each handler that begins or ends something other than plain text calls this first, so nodes come
// out in document order. "a &amp; b" gives the text "a ", the reference "amp" and the text " b".
void FlushText(__CFXMLParser& p)
{
    if (p.text.empty())
        return;
    std::string run;
    // The swap empties p.text before any callback runs, so the same run can't be reported twice.
    run.swap(p.text);
    bool blank = true;
    for (char c : run)
        blank = blank && IsXMLSpace(c);
    // Only a run made wholly of whitespace is dropped; spaces beside other text stay in its text
    // node.
    if (blank && (p.options & kCFXMLParserSkipWhitespace))
        return;
    ReportLeaf(p, blank ? kCFXMLNodeTypeWhitespace : kCFXMLNodeTypeText, MakeString(run));
}

// The name of a predefined entity or character reference that the current
// event's raw text is, or empty when it is plain text.
std::string ReferenceName(const __CFXMLParser& p)
{
    // expat hands over a reference already replaced by its character, so only the raw bytes at the
    // event's start show how it was written. The offset is checked against the buffer before it is
    // used.
    const XML_Index at = XML_GetCurrentByteIndex(p.expat);
    if (at < 0 || size_t(at) >= p.byteCount || p.bytes[at] != '&')
        return {};
    const char* begin = p.bytes + at + 1;
    // The search for ';' covers at most 16 bytes after the '&' and doesn't run past the buffer's
    // end.
    const char* end = static_cast<const char*>(std::memchr(begin, ';', std::min<size_t>(p.byteCount - size_t(at) - 1, 16)));
    if (!end)
        return {};
    const std::string name(begin, end);
    static const char* const kPredefined[] = {"amp", "lt", "gt", "quot", "apos"};
    for (const char* known : kPredefined)
        if (name == known)
            return name;
    // Character references keep their '#', as in "#65" or "#x41". Other names, such as those of
    // entities declared in the document, give an empty string, so their replacement text counts as
    // plain text.
    return !name.empty() && name[0] == '#' ? name : std::string();
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& p = *static_cast<__CFXMLParser*>(data);
    FlushText(p);
    if (p.stopped)
        return;
    // open also holds the document's entry, so an element at depth d finds d entries here. Depth
    // 2048 still passes and 2049 is refused.
    if (p.open.size() > size_t(kMostDepth)) {
        FailWith(p, kCFXMLErrorMalformedDocument, "elements nested too deeply");
        return;
    }
    CFMutableDictionaryRef dictionary =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The dictionary doesn't keep the order of the attributes, so the keys are listed here as
    // well, in the order of the start tag.
    CFMutableArrayRef order = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // expat passes names and values in turn and ends the list with a null name, hence the step of
    // two.
    for (const XML_Char** a = attributes; a && a[0]; a += 2) {
        const CFStringRef key = MakeString(a[0]), value = MakeString(a[1]);
        CFDictionarySetValue(dictionary, key, value);
        CFArrayAppendValue(order, key);
        CFRelease(key);
        CFRelease(value);
    }
    const XML_Index at = XML_GetCurrentByteIndex(p.expat);
    const int count = XML_GetCurrentByteCount(p.expat);
    // The byte before the closing '>' tells the two forms apart. For "<b/>" at offset 0 the count
    // is 4 and bytes[2] is '/'; for "<b>" the count is 3 and bytes[1] is 'b'. The bounds are
    // tested first because the index is taken from the raw buffer.
    const bool empty = at >= 0 && count >= 2 && size_t(at) + size_t(count) <= p.byteCount && p.bytes[at + count - 2] == '/';
    CFXMLElementInfo info{dictionary, order, Boolean(empty), {}};
    const CFStringRef tag = MakeString(name);
    void* made = Report(p, CFXMLNodeCreate(nullptr, kCFXMLNodeTypeElement, tag, &info, p.version), false);
    CFRelease(tag);
    CFRelease(dictionary);
    CFRelease(order);
    // Pushed even when null, because OnEnd pops one entry for each end tag; leaving out a skipped
    // element would make its end tag close the parent.
    p.open.push_back(made);
}

void XMLCALL OnEnd(void* data, const XML_Char*)
{
    auto& p = *static_cast<__CFXMLParser*>(data);
    // Must come before the pop, so that the last text is reported under the element being closed
    // and not under its parent.
    FlushText(p);
    // The document's entry is never popped here; CFXMLParserParse sends its end call itself.
    if (p.stopped || p.open.size() < 2)
        return;
    void* made = p.open.back();
    p.open.pop_back();
    if (made && !Skipping(p) && p.callBacks.endXMLStructure)
        p.callBacks.endXMLStructure(&p, made, p.context.info);
}

void XMLCALL OnCharacters(void* data, const XML_Char* text, int length)
{
    auto& p = *static_cast<__CFXMLParser*>(data);
    if (p.stopped)
        return;
    // Tested before ReferenceName, because "&amp;" inside a CDATA section is literal text although
    // its raw bytes look like a reference.
    if (p.inCData) {
        p.cdata.append(text, size_t(length));
        return;
    }
    const std::string reference = ReferenceName(p);
    if (reference.empty()) {
        p.text.append(text, size_t(length));
        return;
    }
    // The character that expat supplied is dropped and the node carries the reference's name
    // instead, which lets WriteTree write it back as it was.
    FlushText(p);
    ReportLeaf(p, kCFXMLNodeTypeEntityReference, MakeString(reference));
}

void XMLCALL OnComment(void* data, const XML_Char* text)
{
    auto& p = *static_cast<__CFXMLParser*>(data);
    // Flushed even when the comment itself is skipped, so "a<!--x-->b" gives two text nodes, "a"
    // and "b", under either option.
    FlushText(p);
    if (!(p.options & kCFXMLParserSkipMetaData))
        ReportLeaf(p, kCFXMLNodeTypeComment, MakeString(text));
}

void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char* text)
{
    auto& p = *static_cast<__CFXMLParser*>(data);
    FlushText(p);
    if (p.options & kCFXMLParserSkipMetaData)
        return;
    const CFStringRef dataString = MakeString(text);
    const CFXMLProcessingInstructionInfo info{dataString};
    // ReportLeaf releases the target's string, while dataString is still this function's own and
    // is released below.
    ReportLeaf(p, kCFXMLNodeTypeProcessingInstruction, MakeString(target), &info);
    CFRelease(dataString);
}

void XMLCALL OnCDataStart(void* data)
{
    auto& p = *static_cast<__CFXMLParser*>(data);
    FlushText(p);
    p.inCData = true;
    // expat may deliver a section in several pieces; they are joined in cdata and reported once at
    // its end. An empty section still gives a node, with an empty string.
    p.cdata.clear();
}

void XMLCALL OnCDataEnd(void* data)
{
    auto& p = *static_cast<__CFXMLParser*>(data);
    p.inCData = false;
    ReportLeaf(p, kCFXMLNodeTypeCDATASection, MakeString(p.cdata));
}

// Only the name goes into the node; the public and system identifiers are not passed on.
void XMLCALL OnDoctype(void* data, const XML_Char* name, const XML_Char*, const XML_Char*, int)
{
    auto& p = *static_cast<__CFXMLParser*>(data);
    FlushText(p);
    if (!(p.options & kCFXMLParserSkipMetaData))
        ReportLeaf(p, kCFXMLNodeTypeDocumentType, MakeString(name));
}

// A system id the document may read: a relative path (or a file URL of one)
// that stays inside the document's folder.
bool InsideFolder(std::string id, std::string* relative)
{
    if (id.rfind("file:", 0) == 0)
        id.erase(0, 5);
    if (id.empty() || id[0] == '/' || id.find(':') != std::string::npos || id.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    // Compares whole segments: "a/../b" is refused for its middle one, while "a..b" is a single
    // ordinary name. find returns npos at the last segment, which min turns into the string's end;
    // start then passes the size and the loop stops.
    while (start <= id.size()) {
        const size_t end = std::min(id.find('/', start), id.size());
        if (id.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    *relative = id;
    return true;
}

// Runs nested inside the outer XML_Parse call. The entity's elements and text reach the same
// handlers and the same open stack, so its nodes land where the reference stood. Returning
// XML_STATUS_ERROR makes the outer parser fail as well; each such return comes after Fail has
// recorded the cause.
int XMLCALL OnExternalEntity(XML_Parser expat, const XML_Char* context, const XML_Char*, const XML_Char* systemId,
                             const XML_Char* publicId)
{
    auto& p = *static_cast<__CFXMLParser*>(XML_GetUserData(expat));
    if (!(p.options & kCFXMLParserResolveExternalEntities))
        return XML_STATUS_OK;   // not read: the reference stands for nothing
    std::string relative;
    // The folder is that of the main document, also for an entity referenced from within another
    // entity. A document without a source has no folder, so its external entities are refused.
    if (p.folder.empty() || !systemId || !InsideFolder(systemId, &relative)) {
        FailWith(p, kCFXMLErrorMalformedDocument,
                 std::string("external entity refused: ") + (systemId ? systemId : "(none)"));
        return XML_STATUS_ERROR;
    }
    const std::string path = p.folder + "/" + relative;
    std::string bytes;
    CFDataRef given = nullptr;
    // The client may supply the bytes itself. Data it returns is used in place of the file and
    // released here; null falls back to reading the file.
    if (p.callBacks.resolveExternalEntity) {
        CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                               CFIndex(path.size()), false);
        const CFStringRef publicString = publicId ? MakeString(publicId) : nullptr;
        CFXMLExternalID id{url, publicString};
        given = p.callBacks.resolveExternalEntity(&p, &id, p.context.info);
        CFRelease(url);
        CFRelease(publicString);
        // The callback may have called CFXMLParserAbort, so its data is released unused and
        // parsing ends.
        if (p.stopped) {
            CFRelease(given);
            return XML_STATUS_ERROR;
        }
    }
    if (given) {
        bytes.assign(reinterpret_cast<const char*>(CFDataGetBytePtr(given)), size_t(CFDataGetLength(given)));
        CFRelease(given);
    } else if (!MacStandIn::ReadWholeFile(path, &bytes)) {
        FailWith(p, kCFXMLErrorMalformedDocument, "external entity not found: " + relative);
        return XML_STATUS_ERROR;
    }
    // expat copies the handlers and user data to the inner parser, so they aren't set again. It
    // must be freed before the outer parser is.
    XML_Parser inner = XML_ExternalEntityParserCreate(expat, context, nullptr);
    if (!inner) {
        FailWith(p, kCFXMLErrorMalformedDocument, "out of memory");
        return XML_STATUS_ERROR;
    }
    // Saved on the stack, so entities nested in entities unwind in the right order. While the
    // inner parser runs, ReferenceName, OnStart and CharactersBefore must read its bytes and not
    // the outer document's.
    const XML_Parser outer = p.expat;
    const char* const outerBytes = p.bytes;
    const size_t outerCount = p.byteCount;
    p.expat = inner;
    p.bytes = bytes.data();
    p.byteCount = bytes.size();
    const XML_Status status = XML_Parse(inner, bytes.data(), int(bytes.size()), XML_TRUE);
    // Reported before the outer state is put back, so that Fail reads the position from the parser
    // that met the error.
    if (status != XML_STATUS_OK && !p.stopped)
        FailWith(p, StatusOfExpatError(XML_GetErrorCode(inner)), XML_ErrorString(XML_GetErrorCode(inner)));
    p.expat = outer;
    p.bytes = outerBytes;
    p.byteCount = outerCount;
    XML_ParserFree(inner);
    return status == XML_STATUS_OK && !p.stopped ? XML_STATUS_OK : XML_STATUS_ERROR;
}

std::string FolderOf(CFURLRef url)
{
    char path[4096];
    if (!url || !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return {};
    std::string folder(path);
    const size_t slash = folder.rfind('/');
    // "/a/doc.xml" gives "/a". For "/doc.xml" the slash is at 0, and a length of 1 keeps "/"
    // instead of an empty string, which would mean that there is no folder.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash ? slash : 1);
}

} // namespace

CFTypeID CFXMLParserGetTypeID() { return kXMLParserTypeID; }

CFXMLParserRef CFXMLParserCreate(CFAllocatorRef, CFDataRef xmlData, CFURLRef dataSource, CFOptionFlags parseOptions,
                                 CFIndex versionOfNodes, CFXMLParserCallBacks* callBacks, CFXMLParserContext* context)
{
    // createXMLStructure is called later without a test, so a parser can't exist without one. The
    // other callbacks are optional and tested at each use.
    if (!xmlData || !callBacks || !callBacks->createXMLStructure)
        return nullptr;
    auto* parser = new __CFXMLParser;
    parser->data = static_cast<CFDataRef>(CFRetain(xmlData));
    parser->source = dataSource ? static_cast<CFURLRef>(CFRetain(dataSource)) : nullptr;
    parser->options = parseOptions;
    parser->version = versionOfNodes;
    // The callbacks and context are copied, so the caller's structs may go away after this call.
    // info is retained only if the context has a retain function.
    parser->callBacks = *callBacks;
    if (context) {
        parser->context = *context;
        if (context->retain && context->info)
            parser->context.info = const_cast<void*>(context->retain(context->info));
    }
    return parser;
}

// Runs the whole parse before it returns: the document's structure is made first, then expat
// drives the handlers, then comes either the error callback or the document's end call. A second
// call on the same parser returns false.
Boolean CFXMLParserParse(CFXMLParserRef parser)
{
    if (!parser || parser->status != kCFXMLStatusParseNotBegun)
        return false;
    __CFXMLParser& p = *parser;
    p.status = kCFXMLStatusParseInProgress;
    p.bytes = reinterpret_cast<const char*>(CFDataGetBytePtr(p.data));
    p.byteCount = size_t(CFDataGetLength(p.data));
    p.folder = FolderOf(p.source);
    // A null encoding lets expat work it out from the document itself. The parser must exist
    // before the first callback, because CFXMLParserAbort ignores a parser whose expat is null.
    p.expat = XML_ParserCreate(nullptr);
    if (!p.expat) {
        p.status = kCFXMLErrorMalformedDocument;
        return false;
    }
    // No handler is set for the XML declaration, so it gives no node and doesn't appear in text
    // written from the tree.
    XML_SetUserData(p.expat, &p);
    XML_SetElementHandler(p.expat, OnStart, OnEnd);
    XML_SetCharacterDataHandler(p.expat, OnCharacters);
    XML_SetCommentHandler(p.expat, OnComment);
    XML_SetProcessingInstructionHandler(p.expat, OnInstruction);
    XML_SetCdataSectionHandler(p.expat, OnCDataStart, OnCDataEnd);
    XML_SetStartDoctypeDeclHandler(p.expat, OnDoctype);
    XML_SetExternalEntityRefHandler(p.expat, OnExternalEntity);

    const CFXMLDocumentInfo info{p.source, kCFStringEncodingUTF8};
    CFXMLNodeRef document = CFXMLNodeCreate(nullptr, kCFXMLNodeTypeDocument, nullptr, &info, p.version);
    void* root = p.callBacks.createXMLStructure(&p, document, p.context.info);
    CFRelease(document);
    // Pushed even if the client returned null for the document; the input is then still parsed and
    // checked, but no nodes are reported.
    p.open.push_back(root);

    if (p.byteCount == 0) {
        FailWith(p, kCFXMLErrorNoData, "no data");
    } else if (!p.stopped) {
        const XML_Status status = XML_Parse(p.expat, p.bytes, int(p.byteCount), XML_TRUE);
        // "<a><b>" ends with a and b still open, so open holds 3 entries and the result is an
        // unexpected end. Input of only spaces leaves 1 entry and stays an elementless document.
        const XML_Error error = XML_GetErrorCode(p.expat);
        // Expat says "no element found" also when the text ends inside the root element.
        const bool endedInside = error == XML_ERROR_NO_ELEMENTS && p.open.size() > 1;
        if (status != XML_STATUS_OK && !p.stopped)
            FailWith(p, endedInside ? kCFXMLErrorUnexpectedEOF : StatusOfExpatError(error), XML_ErrorString(error));
        else if (!p.stopped)
            FlushText(p);   // nothing follows the root but misc; kept for symmetry
    }
    if (p.stopped) {
        // Only positive codes are handed to handleError. expat is still alive here, and the line
        // and location come from the values Fail saved.
        if (p.callBacks.handleError && p.status > 0)
            p.callBacks.handleError(&p, p.status, p.context.info);
    } else {
        p.status = kCFXMLStatusParseSuccessful;
        if (root && p.callBacks.endXMLStructure)
            p.callBacks.endXMLStructure(&p, root, p.context.info);
    }
    XML_ParserFree(p.expat);
    // Marks the parse as over: CFXMLParserAbort now does nothing, and the position getters return
    // the saved values, which are 0 after a parse that didn't fail.
    p.expat = nullptr;
    p.open.clear();
    return p.status == kCFXMLStatusParseSuccessful;
}

// Works only during CFXMLParserParse, which in practice means from one of the callbacks. If a
// failure was already recorded, Fail keeps that one.
void CFXMLParserAbort(CFXMLParserRef parser, CFXMLParserStatusCode errorCode, CFStringRef errorDescription)
{
    if (!parser || parser->status != kCFXMLStatusParseInProgress || !parser->expat)
        return;
    Fail(*parser, errorCode, errorDescription);
}

CFStringRef CFXMLParserCopyErrorDescription(CFXMLParserRef parser)
{
    return parser && parser->errorDescription ? static_cast<CFStringRef>(CFRetain(parser->errorDescription)) : nullptr;
}

// During the parse this is the line of the event being handled; after a failure it is the line
// where that happened. Inside an external entity, lines are counted from the entity's own start.
CFIndex CFXMLParserGetLineNumber(CFXMLParserRef parser)
{
    if (!parser)
        return 0;
    if (parser->stopped || !parser->expat)
        return parser->errorLine;
    return CFIndex(XML_GetCurrentLineNumber(parser->expat));
}

// Counts characters, not bytes, and rescans the buffer from its start on each call while the parse
// runs.
CFIndex CFXMLParserGetLocation(CFXMLParserRef parser)
{
    if (!parser)
        return 0;
    if (parser->stopped || !parser->expat)
        return parser->errorLocation;
    const XML_Index at = XML_GetCurrentByteIndex(parser->expat);
    return CharactersBefore(*parser, at < 0 ? 0 : size_t(at));
}

CFXMLParserStatusCode CFXMLParserGetStatusCode(CFXMLParserRef parser)
{
    return parser ? parser->status : kCFXMLStatusParseNotBegun;
}

namespace {

// The tree builder's callbacks: the first structure made is the document's root.
struct TreeBuild {
    // Holds the one reference that BuildTree hands to its caller or releases on failure.
    CFXMLTreeRef root = nullptr;
};

// The new tree retains the node, so it outlives the release in Report. Each tree starts with one
// reference, which TreeAddChild passes to the parent; only the root, which has no parent, keeps
// it.
void* TreeCreate(CFXMLParserRef, CFXMLNodeRef node, void* info)
{
    auto* build = static_cast<TreeBuild*>(info);
    CFXMLTreeRef made = CFXMLTreeCreateWithNode(nullptr, node);
    if (!build->root)
        build->root = made;
    return made;
}

void TreeAddChild(CFXMLParserRef, void* parent, void* child, void*)
{
    CFTreeAppendChild(static_cast<CFTreeRef>(parent), static_cast<CFTreeRef>(child));
    CFRelease(child);   // the parent holds it now
}

CFXMLTreeRef BuildTree(CFDataRef xmlData, CFURLRef dataSource, CFOptionFlags parseOptions, CFIndex versionOfNodes)
{
    TreeBuild build;
    // Without an end callback or an error handler, failure is seen only through the result of
    // CFXMLParserParse.
    CFXMLParserCallBacks callBacks{0, TreeCreate, TreeAddChild, nullptr, nullptr, nullptr};
    // build lives on the stack and needs no retain or release functions, as the parser is released
    // before this function returns.
    CFXMLParserContext context{0, &build, nullptr, nullptr, nullptr};
    CFXMLParserRef parser = CFXMLParserCreate(nullptr, xmlData, dataSource, parseOptions, versionOfNodes, &callBacks, &context);
    if (!parser)
        return nullptr;
    const bool parsed = CFXMLParserParse(parser);
    CFRelease(parser);
    if (!parsed) {
        CFRelease(build.root);   // everything made hangs below it
        return nullptr;
    }
    return build.root;
}

// A quote needs escaping only inside an attribute, since WriteTree puts values in double quotes.
// '>' is escaped in text as well, so "]]>" can't appear there.
std::string Escaped(const std::string& text, bool attribute)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        default: out += c; break;
        }
    }
    return out;
}

// Calls itself for each child, so stack use grows with the depth of the tree. Names, comments,
// CDATA and instruction data are written as they stand; only text and attribute values go through
// Escaped.
void WriteTree(CFXMLTreeRef tree, std::string& out)
{
    const CFXMLNodeRef node = CFXMLTreeGetNode(tree);
    const std::string string = MacStandIn::UTF8Of(CFXMLNodeGetString(node));
    auto children = [&] {
        for (CFTreeRef child = CFTreeGetFirstChild(tree); child; child = CFTreeGetNextSibling(child))
            WriteTree(child, out);
    };
    switch (CFXMLNodeGetTypeCode(node)) {
    case kCFXMLNodeTypeDocument: children(); break;
    case kCFXMLNodeTypeElement: {
        const auto* info = static_cast<const CFXMLElementInfo*>(CFXMLNodeGetInfoPtr(node));
        out += "<" + string;
        // Keys already written. The ordered list comes first and the dictionary's own keys after
        // it, so an attribute missing from the list still appears, and one found in both is
        // written once. A listed key without a value in the dictionary is left out.
        std::vector<CFStringRef> written;
        auto attribute = [&](CFStringRef key) {
            const auto value = static_cast<CFStringRef>(info->attributes ? CFDictionaryGetValue(info->attributes, key) : nullptr);
            for (CFStringRef done : written)
                if (CFEqual(done, key))
                    return;
            if (!value)
                return;
            written.push_back(key);
            out += " " + MacStandIn::UTF8Of(key) + "=\"" + Escaped(MacStandIn::UTF8Of(value), true) + "\"";
        };
        for (CFIndex i = 0, n = info->attributeOrder ? CFArrayGetCount(info->attributeOrder) : 0; i < n; ++i)
            attribute(static_cast<CFStringRef>(CFArrayGetValueAtIndex(info->attributeOrder, i)));
        if (info->attributes) {
            std::vector<const void*> keys(size_t(CFDictionaryGetCount(info->attributes)));
            CFDictionaryGetKeysAndValues(info->attributes, keys.data(), nullptr);
            for (const void* key : keys)
                attribute(static_cast<CFStringRef>(key));
        }
        // Keeps "<b/>" and "<b></b>" apart as they were read. An element marked empty that has
        // since been given children gets both tags.
        if (CFTreeGetChildCount(tree) == 0 && info->isEmpty) {
            out += "/>";
        } else {
            out += ">";
            children();
            out += "</" + string + ">";
        }
        break;
    }
    case kCFXMLNodeTypeText: out += Escaped(string, false); break;
    case kCFXMLNodeTypeWhitespace: out += string; break;
    // The string is the bare name, so "amp" becomes "&amp;" and "#65" becomes "&#65;" again.
    case kCFXMLNodeTypeEntityReference: out += "&" + string + ";"; break;
    case kCFXMLNodeTypeCDATASection: out += "<![CDATA[" + string + "]]>"; break;
    case kCFXMLNodeTypeComment: out += "<!--" + string + "-->"; break;
    case kCFXMLNodeTypeProcessingInstruction: {
        const auto* info = static_cast<const CFXMLProcessingInstructionInfo*>(CFXMLNodeGetInfoPtr(node));
        const std::string data = MacStandIn::UTF8Of(info->dataString);
        // The space is written only if there is data: "<?t?>" without any, "<?t x?>" with "x".
        out += "<?" + string + (data.empty() ? "" : " " + data) + "?>";
        break;
    }
    case kCFXMLNodeTypeDocumentType: out += "<!DOCTYPE " + string + ">"; break;
    default: break;
    }
}

// Splits the code into groups of six bits under a lead byte that tells the length. 0x20AC takes
// the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2 82 AC. The caller must have
// excluded surrogates and codes above 0x10FFFF.
void AppendUTF8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The text of one reference's name, or false when it is not one this knows.
bool Unescape(const std::string& name, CFDictionaryRef entities, std::string* out)
{
    static const struct {
        const char* name;
        const char* text;
    } kPredefined[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    // Tried before the caller's dictionary, so an entry there can't redefine "amp" or the other
    // four names.
    for (const auto& entry : kPredefined)
        if (name == entry.name) {
            *out += entry.text;
            return true;
        }
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits = name.substr(hex ? 2 : 1);
        // stoul throws on empty or overflowing input and accepts signs and leading spaces, so
        // those are kept out first. Eight digits fit an unsigned long in either base. "#x41"
        // leaves the digits "41" and gives code 65, "A".
        if (digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
            return false;
        const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
        // Zero, the surrogate range and codes past the end of Unicode are no characters in XML, so
        // such a reference is left as it was written.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        AppendUTF8(*out, code);
        return true;
    }
    if (!entities)
        return false;
    const CFStringRef key = MakeString(name);
    const auto value = static_cast<CFStringRef>(key ? CFDictionaryGetValue(entities, key) : nullptr);
    CFRelease(key);
    // The dictionary may hold other kinds of objects, so the type is checked before the value is
    // used as a string.
    if (!value || CFGetTypeID(value) != CFStringGetTypeID())
        return false;
    *out += MacStandIn::UTF8Of(value);
    return true;
}

} // namespace

CFXMLTreeRef CFXMLTreeCreateFromData(CFAllocatorRef, CFDataRef xmlData, CFURLRef dataSource, CFOptionFlags parseOptions,
                                     CFIndex versionOfNodes)
{
    return BuildTree(xmlData, dataSource, parseOptions, versionOfNodes);
}

CFXMLTreeRef CFXMLTreeCreateWithDataFromURL(CFAllocatorRef, CFURLRef dataSource, CFOptionFlags parseOptions,
                                            CFIndex versionOfNodes)
{
    char path[4096];
    if (!dataSource || !CFURLGetFileSystemRepresentation(dataSource, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return nullptr;
    std::string bytes;
    if (!MacStandIn::ReadWholeFile(path, &bytes))
        return nullptr;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size()));
    // The URL goes along with the data so that the parser can find external entities in the file's
    // folder.
    CFXMLTreeRef tree = BuildTree(data, dataSource, parseOptions, versionOfNodes);
    CFRelease(data);
    return tree;
}

// The result is UTF-8 text without a terminating NUL. Any subtree may be given, not only a whole
// document.
CFDataRef CFXMLTreeCreateXMLData(CFAllocatorRef, CFXMLTreeRef xmlTree)
{
    if (!xmlTree || !CFXMLTreeGetNode(xmlTree))
        return nullptr;
    std::string out;
    WriteTree(xmlTree, out);
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(out.data()), CFIndex(out.size()));
}

CFStringRef CFXMLCreateStringByUnescapingEntities(CFAllocatorRef, CFStringRef string, CFDictionaryRef entitiesDictionary)
{
    if (!string)
        return nullptr;
    const std::string text = MacStandIn::UTF8Of(string);
    std::string out;
    // One pass over the text; replacements aren't scanned again. "&amp;lt;" gives "&" from the
    // first five bytes and then copies "lt;", so the result is "&lt;" and not "<".
    for (size_t i = 0; i < text.size();) {
        const size_t end = text[i] == '&' ? text.find(';', i + 1) : std::string::npos;
        if (end != std::string::npos && Unescape(text.substr(i + 1, end - i - 1), entitiesDictionary, &out)) {
            i = end + 1;
        } else {
            // An unknown reference loses nothing: only its '&' is copied and the scan goes on with
            // the next byte. In "&x&amp;" the first try is the name "x&amp", which fails; the
            // later "&amp;" is still found, and the result is "&x&".
            out += text[i++];
        }
    }
    return MakeString(out);
}
