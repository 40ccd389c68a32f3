// CoreFoundation XML nodes (stand-in; see CFXMLParser.h for how the parser
// over expat fills them) and XML trees, which are CFTrees whose info is a
// node.
#pragma once

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFTree.h>
#include <CoreFoundation/CFURL.h>

typedef const struct __CFXMLNode* CFXMLNodeRef;
typedef CFTreeRef CFXMLTreeRef;

enum CFXMLNodeTypeCode : CFIndex {
    kCFXMLNodeTypeDocument = 1,
    kCFXMLNodeTypeElement = 2,
    kCFXMLNodeTypeAttribute = 3,
    kCFXMLNodeTypeProcessingInstruction = 4,
    kCFXMLNodeTypeComment = 5,
    kCFXMLNodeTypeText = 6,
    kCFXMLNodeTypeCDATASection = 7,
    kCFXMLNodeTypeDocumentFragment = 8,
    kCFXMLNodeTypeEntity = 9,
    kCFXMLNodeTypeEntityReference = 10,
    kCFXMLNodeTypeDocumentType = 11,
    kCFXMLNodeTypeWhitespace = 12,
    kCFXMLNodeTypeNotation = 13,
    kCFXMLNodeTypeElementTypeDeclaration = 14,
    kCFXMLNodeTypeAttributeListDeclaration = 15,
};

enum : CFIndex { kCFXMLNodeCurrentVersion = 1 };

// The attributes by name (CFString to CFString) and their names in the order
// of the text. Elements the parser makes hold mutable ones.
struct CFXMLElementInfo {
    CFDictionaryRef attributes;
    CFArrayRef attributeOrder;
    Boolean isEmpty;   // written as <name/>
    char _reserved[3];
};

struct CFXMLDocumentInfo {
    CFURLRef sourceURL;
    CFStringEncoding encoding;
};

struct CFXMLProcessingInstructionInfo {
    CFStringRef dataString;
};

struct CFXMLExternalID {
    CFURLRef systemID;
    CFStringRef publicID;
};

CFTypeID CFXMLNodeGetTypeID();
// The node keeps its own copy of the info of element, document and
// processing-instruction nodes (retaining what it names); other types take
// none.
CFXMLNodeRef CFXMLNodeCreate(CFAllocatorRef allocator, CFXMLNodeTypeCode type, CFStringRef dataString,
                             const void* additionalInfoPtr, CFIndex version);
CFXMLNodeTypeCode CFXMLNodeGetTypeCode(CFXMLNodeRef node);
CFStringRef CFXMLNodeGetString(CFXMLNodeRef node);   // the name, text or target; may be null
// The node's own info record, null for types without one. Fields may be
// replaced in place; the node releases what they name when it goes.
const void* CFXMLNodeGetInfoPtr(CFXMLNodeRef node);
CFIndex CFXMLNodeGetVersion(CFXMLNodeRef node);

CFXMLTreeRef CFXMLTreeCreateWithNode(CFAllocatorRef allocator, CFXMLNodeRef node); // retains the node
CFXMLNodeRef CFXMLTreeGetNode(CFXMLTreeRef tree);
