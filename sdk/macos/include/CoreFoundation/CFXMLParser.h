// The CoreFoundation XML parser and the trees made with it (stand-in over
// expat). Validation: expat does not validate, so kCFXMLParserValidateDocument
// checks well-formedness only. Skipping meta data leaves out comments,
// processing instructions and the document type. External entities are read
// with kCFXMLParserResolveExternalEntities only, and only from files in the
// document's own folder named by a relative path without ".."; any other is
// a parse error. Expat's entity-expansion limits stay on.
#pragma once

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFXMLNode.h>

typedef struct __CFXMLParser* CFXMLParserRef;

enum : CFOptionFlags {
    kCFXMLParserValidateDocument = 1,
    kCFXMLParserSkipMetaData = 2,
    kCFXMLParserReplacePhysicalEntities = 4,
    kCFXMLParserSkipWhitespace = 8,
    kCFXMLParserResolveExternalEntities = 16,
    kCFXMLParserNoOptions = 0,
};

enum CFXMLParserStatusCode : CFIndex {
    kCFXMLStatusParseNotBegun = -2,
    kCFXMLStatusParseInProgress = -1,
    kCFXMLStatusParseSuccessful = 0,
    kCFXMLErrorUnexpectedEOF = 1,
    kCFXMLErrorUnknownEncoding = 2,
    kCFXMLErrorEncodingConversionFailure = 3,
    kCFXMLErrorMalformedProcessingInstruction = 4,
    kCFXMLErrorMalformedDTD = 5,
    kCFXMLErrorMalformedName = 6,
    kCFXMLErrorMalformedCDSect = 7,
    kCFXMLErrorMalformedCloseTag = 8,
    kCFXMLErrorMalformedStartTag = 9,
    kCFXMLErrorMalformedDocument = 10,
    kCFXMLErrorElementlessDocument = 11,
    kCFXMLErrorMalformedComment = 12,
    kCFXMLErrorMalformedCharacterReference = 13,
    kCFXMLErrorMalformedParsedCharacterData = 14,
    kCFXMLErrorNoData = 15,
};

// Null from create skips the node and everything below it. Add-child runs
// after the child is made and before its own children; end runs after them.
typedef void* (*CFXMLParserCreateXMLStructureCallBack)(CFXMLParserRef parser, CFXMLNodeRef nodeDesc, void* info);
typedef void (*CFXMLParserAddChildCallBack)(CFXMLParserRef parser, void* parent, void* child, void* info);
typedef void (*CFXMLParserEndXMLStructureCallBack)(CFXMLParserRef parser, void* xmlType, void* info);
typedef CFDataRef (*CFXMLParserResolveExternalEntityCallBack)(CFXMLParserRef parser, CFXMLExternalID* extID, void* info);
// The parse stops after an error whatever this returns.
typedef Boolean (*CFXMLParserHandleErrorCallBack)(CFXMLParserRef parser, CFXMLParserStatusCode error, void* info);

struct CFXMLParserCallBacks {
    CFIndex version;
    CFXMLParserCreateXMLStructureCallBack createXMLStructure;
    CFXMLParserAddChildCallBack addChild;
    CFXMLParserEndXMLStructureCallBack endXMLStructure;
    CFXMLParserResolveExternalEntityCallBack resolveExternalEntity;
    CFXMLParserHandleErrorCallBack handleError;
};

typedef const void* (*CFXMLParserRetainCallBack)(const void* info);
typedef void (*CFXMLParserReleaseCallBack)(const void* info);
typedef CFStringRef (*CFXMLParserCopyDescriptionCallBack)(const void* info);

struct CFXMLParserContext {
    CFIndex version;
    void* info;
    CFXMLParserRetainCallBack retain;
    CFXMLParserReleaseCallBack release;
    CFXMLParserCopyDescriptionCallBack copyDescription;
};

CFTypeID CFXMLParserGetTypeID();
// Null without data or callbacks. The data source names the document's
// location (its folder is where external entities may come from).
CFXMLParserRef CFXMLParserCreate(CFAllocatorRef allocator, CFDataRef xmlData, CFURLRef dataSource,
                                 CFOptionFlags parseOptions, CFIndex versionOfNodes, CFXMLParserCallBacks* callBacks,
                                 CFXMLParserContext* context);
Boolean CFXMLParserParse(CFXMLParserRef parser);   // true when the whole document parsed
// From a callback: ends the parse with the error; the description is retained.
void CFXMLParserAbort(CFXMLParserRef parser, CFXMLParserStatusCode errorCode, CFStringRef errorDescription);
CFStringRef CFXMLParserCopyErrorDescription(CFXMLParserRef parser); // null without an error
CFIndex CFXMLParserGetLineNumber(CFXMLParserRef parser);            // 1 for the first line
CFIndex CFXMLParserGetLocation(CFXMLParserRef parser);              // characters from the start
CFXMLParserStatusCode CFXMLParserGetStatusCode(CFXMLParserRef parser);

// A tree of the whole document (its root a document node); null on any error.
CFXMLTreeRef CFXMLTreeCreateFromData(CFAllocatorRef allocator, CFDataRef xmlData, CFURLRef dataSource,
                                     CFOptionFlags parseOptions, CFIndex versionOfNodes);
CFXMLTreeRef CFXMLTreeCreateWithDataFromURL(CFAllocatorRef allocator, CFURLRef dataSource, CFOptionFlags parseOptions,
                                            CFIndex versionOfNodes);
// The tree written out as UTF-8 text, with "&", "<", ">" and quotes escaped.
CFDataRef CFXMLTreeCreateXMLData(CFAllocatorRef allocator, CFXMLTreeRef xmlTree);
// Replaces the five predefined entities, character references and the
// dictionary's names (name to replacement text); others stay as written.
CFStringRef CFXMLCreateStringByUnescapingEntities(CFAllocatorRef allocator, CFStringRef string,
                                                  CFDictionaryRef entitiesDictionary);
