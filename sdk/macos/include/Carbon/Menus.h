// Menu Manager: the menu bar as the application describes it in its bundle
// (see Carbon/Nibs.h), menu items with command IDs and texts, and the menu
// bar's visibility. Menus are not drawn: the commands reach the application
// through HI command events.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFString.h>

enum : OSStatus { menuPropertyNotFoundErr = -5604, menuItemNotFoundErr = -5620 };

typedef SInt16 MenuID;
typedef UInt32 MenuAttributes;
typedef UInt32 MenuItemAttributes;

MenuRef AcquireRootMenu(); // retained; the menu bar (null when none was set)
OSStatus ReleaseMenu(MenuRef menu);
UInt16 CountMenuItems(MenuRef menu);
// The first item with the command in the menu or its submenus (menu null:
// the menu bar); itemCount picks the n-th match (1 = first).
OSStatus GetIndMenuItemWithCommandID(MenuRef menu, MenuCommand command, UInt32 itemCount, MenuRef* outMenu,
                                     MenuItemIndex* outIndex);
OSStatus GetMenuItemCommandID(MenuRef menu, MenuItemIndex item, MenuCommand* outCommand);
OSStatus SetMenuItemTextWithCFString(MenuRef menu, MenuItemIndex item, CFStringRef text);
OSStatus CopyMenuItemTextAsCFString(MenuRef menu, MenuItemIndex item, CFStringRef* outText);
void DisableMenuCommand(MenuRef menu, MenuCommand command);
void EnableMenuCommand(MenuRef menu, MenuCommand command);
Boolean IsMenuCommandEnabled(MenuRef menu, MenuCommand command);
MenuRef GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item); // null when the item has none

// Menus the program makes (a pop-up button's items): text, command,
// enabled state and properties per item.
OSStatus CreateNewMenu(MenuID id, MenuAttributes attributes, MenuRef* outMenu);
OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemAttributes attributes, MenuCommand command,
                                        MenuItemIndex* outIndex);
OSStatus DeleteMenuItems(MenuRef menu, MenuItemIndex first, ItemCount count);
void EnableMenuItem(MenuRef menu, MenuItemIndex item);
void DisableMenuItem(MenuRef menu, MenuItemIndex item);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);
OSStatus SetMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType creator, OSType tag, UInt32 size, const void* data);
OSStatus GetMenuItemProperty(MenuRef menu, MenuItemIndex item, OSType creator, OSType tag, UInt32 bufferSize, UInt32* actualSize,
                             void* buffer);

void HideMenuBar();
void ShowMenuBar();
Boolean IsMenuBarVisible();
