// Menus as plain records built from the bundle's nib descriptions; the menu
// bar is one root menu whose items hold the menus.
#include <Carbon/Menus.h>
#include <Carbon/Nibs.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFURL.h>

#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/FileBytes.h"
#include "sdk/macos/src/NibWindows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Turns dictionaries read from a bundle's property-list nib into trees of reference-counted menu
// records, and answers the Carbon menu calls by reading and editing those records in memory. A nib
// reference is opened first, then a menu or the menu bar is built from a named object in it; the
// records copy their strings, so they outlive the nib reference. Calls that address an item take a
// one-based index, while calls that address a command search the tree depth first, from the
// current menu bar when no menu is given. Window objects go to a maker function that has to be
// registered beforehand.
struct OpaqueMenuRef {
    std::atomic<int> references{1};
    struct Item {
        std::string title;
        MenuCommand command = 0;
        bool enabled = true;
        // The item owns one reference to its submenu, given back by Release and DeleteMenuItems.
        // Item has no destructor for this, so erasing one without releasing its submenu leaks it,
        // and a plain copy would share the reference without counting it.
        MenuRef submenu = nullptr;
        std::map<std::pair<OSType, OSType>, std::vector<UInt8>> properties;
    };
    std::string title;
    std::vector<Item> items;
};

struct OpaqueIBNibRef {
    CFDictionaryRef description = nullptr;
};

namespace {

MenuRef gRootMenu = nullptr;
bool gMenuBarVisible = true;
MacStandIn::NibWindowMaker gWindowMaker = nullptr;

MenuRef Retain(MenuRef menu)
{
    if (menu)
        menu->references.fetch_add(1);
    return menu;
}

void Release(MenuRef menu)
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder. With two
    // holders the first call sees 2 and returns; the second sees 1, gives up the submenus in turn
    // and deletes the menu.
    if (!menu || menu->references.fetch_sub(1) != 1)
        return;
    for (auto& item : menu->items)
        Release(item.submenu);
    delete menu;
}

// Item 0 and numbers above the size are refused: a menu of three items accepts 1 to 3, stored at 0
// to 2. This must pass before anything indexes with item - 1.
bool ValidItem(MenuRef menu, MenuItemIndex item) { return menu && item >= 1 && item <= menu->items.size(); }

std::string StringIn(CFDictionaryRef dictionary, const char* key)
{
    CFTypeRef value = CFDictionaryGetValue(dictionary, __CFStringMakeConstantString(key));
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? MacStandIn::UTF8Of(static_cast<CFStringRef>(value)) : std::string();
}

MenuRef BuildMenu(CFDictionaryRef description)
{
    auto* menu = new OpaqueMenuRef;
    menu->title = StringIn(description, "Title");
    CFTypeRef items = CFDictionaryGetValue(description, CFSTR("Items"));
    // An object without an item array still yields a valid, empty menu, so callers get no null
    // from here.
    if (!items || CFGetTypeID(items) != CFArrayGetTypeID())
        return menu;
    const auto list = static_cast<CFArrayRef>(items);
    for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
        CFTypeRef entry = CFArrayGetValueAtIndex(list, i);
        // Skipped entries take no item number: a dictionary, a string and a dictionary become
        // items 1 and 2.
        if (CFGetTypeID(entry) != CFDictionaryGetTypeID())
            continue;
        const auto item = static_cast<CFDictionaryRef>(entry);
        OpaqueMenuRef::Item record;
        record.title = StringIn(item, "Title");
        const std::string command = StringIn(item, "Command");
        // Only a string of exactly four bytes becomes a command, first byte highest: "quit" gives
        // 0x71756974. Other lengths leave 0, which FindCommand refuses to match. The unsigned cast
        // keeps bytes from 0x80 up from being sign-extended over those already shifted in.
        if (command.size() == 4) {
            for (char c : command)
                record.command = record.command << 8 | static_cast<unsigned char>(c);
        }
        // The key's presence alone decides: if its value is not an array, the item still gets a
        // submenu, just an empty one.
        if (CFDictionaryContainsKey(item, CFSTR("Items")))
            record.submenu = BuildMenu(item);
        menu->items.push_back(std::move(record));
    }
    return menu;
}

// Visits an item before its submenu, and the submenu before the next item. The recursion shares
// remaining by reference, so matches are counted over the whole tree: starting at 2, the first
// match lowers it to 1 and the second to 0, which ends the search at every level. The caller must
// pass at least 1.
bool FindCommand(MenuRef menu, MenuCommand command, UInt32& remaining, MenuRef* outMenu, MenuItemIndex* outIndex)
{
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const auto& item = menu->items[i];
        if (item.command == command && command != 0 && --remaining == 0) {
            if (outMenu)
                *outMenu = menu;
            if (outIndex)
                *outIndex = static_cast<MenuItemIndex>(i + 1);
            return true;
        }
        if (item.submenu && FindCommand(item.submenu, command, remaining, outMenu, outIndex))
            return true;
    }
    return false;
}

CFDictionaryRef NibObject(IBNibRef nib, CFStringRef name)
{
    if (!nib || !name)
        return nullptr;
    // The result is borrowed from the nib's description, so it must not be released and is valid
    // only while the nib reference lives.
    CFTypeRef value = CFDictionaryGetValue(nib->description, name);
    return value && CFGetTypeID(value) == CFDictionaryGetTypeID() ? static_cast<CFDictionaryRef>(value) : nullptr;
}

} // namespace

namespace MacStandIn {

void SetNibWindowMaker(NibWindowMaker maker) { gWindowMaker = maker; }

} // namespace MacStandIn

// The caller receives its own reference, to be balanced with ReleaseMenu, and can keep using the
// menu after the bar is replaced. The result is null until a menu bar has been set.
MenuRef AcquireRootMenu() { return Retain(gRootMenu); }

OSStatus ReleaseMenu(MenuRef menu)
{
    if (!menu)
        return paramErr;
    Release(menu);
    return noErr;
}

UInt16 CountMenuItems(MenuRef menu) { return menu ? static_cast<UInt16>(menu->items.size()) : 0; }

OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand command, UInt32 itemCount, MenuRef* outMenu, MenuItemIndex* outIndex)
{
    MenuRef start = menu ? menu : gRootMenu;
    // A count of 0 is taken as 1, the first match; otherwise the decrement in FindCommand would
    // wrap around and find nothing.
    UInt32 remaining = itemCount == 0 ? 1 : itemCount;
    if (!start || !FindCommand(start, command, remaining, outMenu, outIndex))
        return menuItemNotFoundErr;
    return noErr;
}

OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommand)
{
    if (!ValidItem(menu, item) || !outCommand)
        return menuItemNotFoundErr;
    *outCommand = menu->items[item - 1].command;
    return noErr;
}

OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text)
{
    if (!ValidItem(menu, item) || !text)
        return menuItemNotFoundErr;
    menu->items[item - 1].title = MacStandIn::UTF8Of(text);
    return noErr;
}

OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText)
{
    if (!ValidItem(menu, item) || !outText)
        return menuItemNotFoundErr;
    *outText = MacStandIn::CreateCFString(menu->items[item - 1].title);
    return *outText ? noErr : paramErr;
}

static void SetCommandEnabled(MenuRef menu, MenuCommand command, bool enabled)
{
    MenuRef found = nullptr;
    MenuItemIndex index = 0;
    // Each round searches again for the n-th match, so every item with this command changes, in
    // submenus too. Three matches mean a fourth, failing search that ends the loop. Changing
    // enabled does not disturb the numbering, as the search looks only at commands.
    for (UInt32 n = 1; GetIndMenuItemWithCommandID(menu, command, n, &found, &index) == noErr; ++n)
        found->items[index - 1].enabled = enabled;
}

void DisableMenuCommand(MenuRef menu, MenuCommand command) { SetCommandEnabled(menu, command, false); }
void EnableMenuCommand(MenuRef menu, MenuCommand command) { SetCommandEnabled(menu, command, true); }

Boolean IsMenuCommandEnabled(MenuRef menu, MenuCommand command)
{
    MenuRef found = nullptr;
    MenuItemIndex index = 0;
    // The first match speaks for all of them, and a command that is not found counts as disabled.
    return GetIndMenuItemWithCommandID(menu, command, 1, &found, &index) == noErr && found->items[index - 1].enabled;
}

MenuRef GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item)
{
    // No reference is added here: the submenu stays owned by its item, and a caller must not
    // release it.
    return ValidItem(menu, item) ? menu->items[item - 1].submenu : nullptr;
}

OSStatus CreateNewMenu(MenuID, MenuAttributes, MenuRef* outMenu)
{
    if (!outMenu)
        return paramErr;
    *outMenu = new OpaqueMenuRef;
    return noErr;
}

OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemAttributes, MenuCommand command, MenuItemIndex* outIndex)
{
    if (!menu)
        return paramErr;
    OpaqueMenuRef::Item item;
    item.title = text ? MacStandIn::UTF8Of(text) : std::string();
    item.command = command;
    menu->items.push_back(std::move(item));
    if (outIndex)
        *outIndex = static_cast<MenuItemIndex>(menu->items.size());
    return noErr;
}

OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex first, ItemCount count)
{
    if (!ValidItem(menu, first))
        return menuItemNotFoundErr;
    const size_t from = first - 1;
    // The range is cut off at the end of the menu: with five items, first 4 and count 10, from is
    // 3 and to is 5, so two items go. Their submenus are released before the erase, while the
    // pointers can still be reached.
    const size_t to = std::min(menu->items.size(), from + count);
    for (size_t i = from; i < to; ++i)
        Release(menu->items[i].submenu);
    menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(from), menu->items.begin() + static_cast<std::ptrdiff_t>(to));
    return noErr;
}

void EnableMenuItem(MenuRef menu, MenuItemIndex item)
{
    if (ValidItem(menu, item))
        menu->items[item - 1].enabled = true;
}

void DisableMenuItem(MenuRef menu, MenuItemIndex item)
{
    if (ValidItem(menu, item))
        menu->items[item - 1].enabled = false;
}

Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item) { return ValidItem(menu, item) && menu->items[item - 1].enabled; }

OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType creator, OSType tag, UInt32 size, const void* data)
{
    if (!ValidItem(menu, item))
        return menuItemNotFoundErr;
    if (size > 0 && !data)
        return paramErr;
    const auto* bytes = static_cast<const UInt8*>(data);
    // The whole value under this creator and tag is replaced. Size 0 stores an empty value, which
    // is later found as a property of length 0 and not reported as missing.
    menu->items[item - 1].properties[{creator, tag}] = std::vector<UInt8>(bytes, bytes + size);
    return noErr;
}

OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType creator, OSType tag, UInt32 bufferSize, UInt32* actualSize,
                             void* buffer)
{
    if (!ValidItem(menu, item))
        return menuItemNotFoundErr;
    const auto& properties = menu->items[item - 1].properties;
    const auto it = properties.find({creator, tag});
    if (it == properties.end())
        return menuPropertyNotFoundErr;
    // The full stored size is reported even when the copy is cut short: 8 stored bytes and a
    // buffer of 4 give 4 copied bytes and a size of 8. With a null buffer the call just asks for
    // the size.
    if (actualSize)
        *actualSize = static_cast<UInt32>(it->second.size());
    if (buffer && bufferSize > 0)
        std::memcpy(buffer, it->second.data(), std::min<size_t>(bufferSize, it->second.size()));
    return noErr;
}

void HideMenuBar() { gMenuBarVisible = false; }
void ShowMenuBar() { gMenuBarVisible = true; }
Boolean IsMenuBarVisible() { return gMenuBarVisible; }

OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName, IBNibRef* outNibRef)
{
    if (!nibName || !outNibRef)
        return paramErr;
    *outNibRef = nullptr;
    CFURLRef url = CFBundleCopyResourceURL(bundle, nibName, CFSTR("nib"), nullptr);
    if (!url)
        return kIBCarbonRuntimeCantFindNibFile;
    char path[4096];
    const bool ok = CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path);
    CFRelease(url);
    if (!ok)
        return kIBCarbonRuntimeCantFindNibFile;
    std::string text;
    MacStandIn::ReadWholeFile(path, &text);
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
    CFPropertyListRef description = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr);
    CFRelease(data);
    // Lookups by name need a dictionary at the top, so any other property list is released and
    // refused. On success the nib reference takes over the created object, and DisposeNibReference
    // releases it.
    if (!description || CFGetTypeID(description) != CFDictionaryGetTypeID()) {
        if (description)
            CFRelease(description);
        return kIBCarbonRuntimeCantFindNibFile;
    }
    *outNibRef = new OpaqueIBNibRef{static_cast<CFDictionaryRef>(description)};
    return noErr;
}

OSStatus CreateNibReference(CFStringRef nibName, IBNibRef* outNibRef)
{
    return CreateNibReferenceWithCFBundle(CFBundleGetMainBundle(), nibName, outNibRef);
}

void DisposeNibReference(IBNibRef nib)
{
    if (!nib)
        return;
    CFRelease(nib->description);
    delete nib;
}

OSStatus CreateMenuFromNib(IBNibRef nib, CFStringRef name, MenuRef* outMenu)
{
    CFDictionaryRef object = NibObject(nib, name);
    if (!object || !outMenu)
        return kIBCarbonRuntimeCantFindObject;
    *outMenu = BuildMenu(object);
    return noErr;
}

OSStatus SetMenuBarFromNib(IBNibRef nib, CFStringRef name)
{
    MenuRef root = nullptr;
    const OSStatus status = CreateMenuFromNib(nib, name, &root);
    if (status != noErr)
        return status;
    // The new menu is complete before the old one is let go, so a failed build leaves the present
    // bar untouched. Only the global's reference is dropped here.
    Release(gRootMenu);
    gRootMenu = root;
    return noErr;
}

OSStatus CreateWindowFromNib(IBNibRef nib, CFStringRef name, WindowRef* outWindow)
{
    CFDictionaryRef object = NibObject(nib, name);
    if (!object || !outWindow || !gWindowMaker)
        return kIBCarbonRuntimeCantFindObject;
    return gWindowMaker(name, object, outWindow);
}
