// CoreFoundation trees (stand-in; C++ objects with atomic counts): a parent
// holds a reference to each of its children, a child names its parent
// without one. The context's info is retained and released through the
// context's own callbacks.
#pragma once

#include <CoreFoundation/CFBase.h>

typedef struct __CFTree* CFTreeRef;

typedef const void* (*CFTreeRetainCallBack)(const void* info);
typedef void (*CFTreeReleaseCallBack)(const void* info);
typedef CFStringRef (*CFTreeCopyDescriptionCallBack)(const void* info);

struct CFTreeContext {
    CFIndex version;
    void* info;
    CFTreeRetainCallBack retain;
    CFTreeReleaseCallBack release;
    CFTreeCopyDescriptionCallBack copyDescription;
};

CFTypeID CFTreeGetTypeID();
CFTreeRef CFTreeCreate(CFAllocatorRef allocator, const CFTreeContext* context);
void CFTreeGetContext(CFTreeRef tree, CFTreeContext* context);
CFTreeRef CFTreeGetParent(CFTreeRef tree);        // null at the root
CFTreeRef CFTreeGetFirstChild(CFTreeRef tree);    // null without children
CFTreeRef CFTreeGetNextSibling(CFTreeRef tree);   // null for the last child
CFIndex CFTreeGetChildCount(CFTreeRef tree);
CFTreeRef CFTreeGetChildAtIndex(CFTreeRef tree, CFIndex index); // null outside 0 to count - 1
CFTreeRef CFTreeFindRoot(CFTreeRef tree);
// The child must have no parent (one that has is left where it is); the
// parent takes a reference to it.
void CFTreeAppendChild(CFTreeRef tree, CFTreeRef newChild);
// Takes the tree out of its parent, which lets go of its reference.
void CFTreeRemove(CFTreeRef tree);
