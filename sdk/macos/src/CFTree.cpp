// CoreFoundation trees and XML nodes as C++ objects (see CFRuntime.h): a
// tree's children are a vector of references it holds.
#include <CoreFoundation/CFTree.h>
#include <CoreFoundation/CFXMLNode.h>

#include "sdk/macos/src/CFRuntime.h"

#include <algorithm>
#include <vector>

namespace {

enum : CFTypeID { kTreeTypeID = 43, kXMLNodeTypeID = 44 };

} // namespace

// The parent pointer is not a reference: the parent already retains the child, and a reference
// back would form a cycle that keeps both alive. A tree sits in at most one children vector, that
// of the tree its parent field names.
struct __CFTree : __CFType {
    explicit __CFTree(const CFTreeContext& c) : __CFType(kTreeTypeID), context(c)
    {
        // Stores what retain returns, which may differ from the pointer passed in, and later
        // releases that same pointer.
        if (context.retain && context.info)
            context.info = const_cast<void*>(context.retain(context.info));
    }
    ~__CFTree() override
    {
        // A child that is also retained elsewhere outlives this tree, so its parent is cleared
        // first; otherwise it would point at freed memory.
        for (CFTreeRef child : children) {
            child->parent = nullptr;
            CFRelease(child);
        }
        if (context.release && context.info)
            context.release(context.info);
    }

    CFTreeContext context;
    CFTreeRef parent = nullptr;
    std::vector<CFTreeRef> children;
};

CFTypeID CFTreeGetTypeID() { return kTreeTypeID; }

CFTreeRef CFTreeCreate(CFAllocatorRef, const CFTreeContext* context)
{
    return new __CFTree(context ? *context : CFTreeContext{});
}

// The copied info pointer gets no extra retain, so it relies on the tree's own reference.
void CFTreeGetContext(CFTreeRef tree, CFTreeContext* context)
{
    if (tree && context)
        *context = tree->context;
}

CFTreeRef CFTreeGetParent(CFTreeRef tree) { return tree ? tree->parent : nullptr; }

CFTreeRef CFTreeGetFirstChild(CFTreeRef tree)
{
    return tree && !tree->children.empty() ? tree->children.front() : nullptr;
}

// A tree doesn't store its index, so its place is searched for among the parent's children. The
// last child and a root both give null.
CFTreeRef CFTreeGetNextSibling(CFTreeRef tree)
{
    if (!tree || !tree->parent)
        return nullptr;
    const std::vector<CFTreeRef>& siblings = tree->parent->children;
    const auto at = std::find(siblings.begin(), siblings.end(), tree);
    return at != siblings.end() && at + 1 != siblings.end() ? *(at + 1) : nullptr;
}

CFIndex CFTreeGetChildCount(CFTreeRef tree) { return tree ? CFIndex(tree->children.size()) : 0; }

CFTreeRef CFTreeGetChildAtIndex(CFTreeRef tree, CFIndex index)
{
    if (!tree || index < 0 || index >= CFIndex(tree->children.size()))
        return nullptr;
    return tree->children[size_t(index)];
}

CFTreeRef CFTreeFindRoot(CFTreeRef tree)
{
    while (tree && tree->parent)
        tree = tree->parent;
    return tree;
}

void CFTreeAppendChild(CFTreeRef tree, CFTreeRef newChild)
{
    // Once newChild is known to have no parent, it can be an ancestor of tree only by being its
    // root, so that one comparison rules out cycles. With b under a, appending a to b finds root a
    // and does nothing.
    if (!tree || !newChild || newChild->parent || newChild == tree || CFTreeFindRoot(tree) == newChild)
        return;
    CFRetain(newChild);
    newChild->parent = tree;
    tree->children.push_back(newChild);
}

void CFTreeRemove(CFTreeRef tree)
{
    if (!tree || !tree->parent)
        return;
    std::vector<CFTreeRef>& siblings = tree->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), tree), siblings.end());
    tree->parent = nullptr;
    // Gives up the reference CFTreeAppendChild took. It comes last because it may destroy tree,
    // whose parent field is written just above.
    CFRelease(tree);
}

// type says which union member is live, if any, and is const so that the constructor's choice
// still holds in the destructor. The constructor leaves the union unset; CFXMLNodeCreate must fill
// it before the node can be released.
struct __CFXMLNode : __CFType {
    __CFXMLNode(CFXMLNodeTypeCode t, CFStringRef s, CFIndex v)
        : __CFType(kXMLNodeTypeID), type(t), string(s ? static_cast<CFStringRef>(CFRetain(s)) : nullptr), version(v)
    {
    }
    ~__CFXMLNode() override
    {
        CFRelease(string);
        // These cases must mirror the retains in CFXMLNodeCreate: a type handled in only one of
        // the two would leak or release too often.
        switch (type) {
        case kCFXMLNodeTypeElement:
            CFRelease(element.attributes);
            CFRelease(element.attributeOrder);
            break;
        case kCFXMLNodeTypeDocument: CFRelease(document.sourceURL); break;
        case kCFXMLNodeTypeProcessingInstruction: CFRelease(instruction.dataString); break;
        default: break;
        }
    }

    const CFXMLNodeTypeCode type;
    const CFStringRef string;
    const CFIndex version;
    union {
        CFXMLElementInfo element;
        CFXMLDocumentInfo document;
        CFXMLProcessingInstructionInfo instruction;
    };
};

CFTypeID CFXMLNodeGetTypeID() { return kXMLNodeTypeID; }

// additionalInfoPtr is cast by type alone, so it must point to the struct that belongs to that
// type. The struct is copied and the objects inside it are retained, so the caller may drop its
// own afterwards. Null gives an empty struct.
CFXMLNodeRef CFXMLNodeCreate(CFAllocatorRef, CFXMLNodeTypeCode type, CFStringRef dataString,
                             const void* additionalInfoPtr, CFIndex version)
{
    auto* node = new __CFXMLNode(type, dataString, version);
    switch (type) {
    case kCFXMLNodeTypeElement:
        node->element = additionalInfoPtr ? *static_cast<const CFXMLElementInfo*>(additionalInfoPtr) : CFXMLElementInfo{};
        CFRetain(node->element.attributes);
        CFRetain(node->element.attributeOrder);
        break;
    case kCFXMLNodeTypeDocument:
        node->document = additionalInfoPtr ? *static_cast<const CFXMLDocumentInfo*>(additionalInfoPtr)
                                           : CFXMLDocumentInfo{nullptr, kCFStringEncodingUTF8};
        CFRetain(node->document.sourceURL);
        break;
    case kCFXMLNodeTypeProcessingInstruction:
        node->instruction = additionalInfoPtr ? *static_cast<const CFXMLProcessingInstructionInfo*>(additionalInfoPtr)
                                              : CFXMLProcessingInstructionInfo{};
        CFRetain(node->instruction.dataString);
        break;
    default: break;
    }
    return node;
}

CFXMLNodeTypeCode CFXMLNodeGetTypeCode(CFXMLNodeRef node)
{
    return node ? node->type : CFXMLNodeTypeCode(0);
}

CFStringRef CFXMLNodeGetString(CFXMLNodeRef node) { return node ? node->string : nullptr; }

// The result points into the node itself and lives only as long as the node does. Types that carry
// no extra struct give null.
const void* CFXMLNodeGetInfoPtr(CFXMLNodeRef node)
{
    if (!node)
        return nullptr;
    switch (node->type) {
    case kCFXMLNodeTypeElement: return &node->element;
    case kCFXMLNodeTypeDocument: return &node->document;
    case kCFXMLNodeTypeProcessingInstruction: return &node->instruction;
    default: return nullptr;
    }
}

CFIndex CFXMLNodeGetVersion(CFXMLNodeRef node) { return node ? node->version : 0; }

namespace {

const void* RetainNode(const void* info) { return CFRetain(info); }
void ReleaseNode(const void* info) { CFRelease(info); }

} // namespace

CFXMLTreeRef CFXMLTreeCreateWithNode(CFAllocatorRef allocator, CFXMLNodeRef node)
{
    // CFTreeCreate copies this local context and retains the node through it, so the tree keeps
    // the node alive and the caller keeps its own reference.
    const CFTreeContext context{0, const_cast<__CFXMLNode*>(node), RetainNode, ReleaseNode, nullptr};
    return CFTreeCreate(allocator, &context);
}

CFXMLNodeRef CFXMLTreeGetNode(CFXMLTreeRef tree)
{
    // info is cast unchecked, so the tree must come from CFXMLTreeCreateWithNode or hold a node in
    // the same way.
    return tree ? static_cast<CFXMLNodeRef>(tree->context.info) : nullptr;
}
