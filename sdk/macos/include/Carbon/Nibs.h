// Interface Builder references over bundle descriptions: "<name>.nib" in the
// bundle's resources is a property list that describes the objects of the
// nib. The menu bar ("MenuBar", an array of menus, each a dictionary with
// "Title" and "Items", an item a dictionary with "Title", optionally
// "Command" (a four-character string) and "Items" for a submenu) is built
// here; windows and their controls are described in Carbon/Controls.h.
#pragma once

#include <Carbon/Menus.h>
#include <CoreFoundation/CFBundle.h>

typedef struct OpaqueIBNibRef* IBNibRef;
typedef struct OpaqueWindowPtr* WindowRef;

enum : OSStatus {
    kIBCarbonRuntimeCantFindNibFile = -10960,
    kIBCarbonRuntimeObjectNotOfRequestedType = -10961,
    kIBCarbonRuntimeCantFindObject = -10962,
};

OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName, IBNibRef* outNibRef);
OSStatus CreateNibReference(CFStringRef nibName, IBNibRef* outNibRef); // from the main bundle
void DisposeNibReference(IBNibRef nib);
OSStatus SetMenuBarFromNib(IBNibRef nib, CFStringRef name);
OSStatus CreateMenuFromNib(IBNibRef nib, CFStringRef name, MenuRef* outMenu);
OSStatus CreateWindowFromNib(IBNibRef nib, CFStringRef name, WindowRef* outWindow);
