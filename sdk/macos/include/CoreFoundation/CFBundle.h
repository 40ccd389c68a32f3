// CoreFoundation bundles over a bundle folder: Contents/Info.plist,
// Contents/Resources with localised string tables (".strings", in
// "<language>.lproj" folders or at the top) and other resources. The main
// bundle is the one whose Contents/MacOS folder holds the executable
// ("<name>.app/Contents/MacOS/<name>"); the environment variable
// QO_MAIN_BUNDLE names another (test programs use it).
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

typedef struct __CFBundle* CFBundleRef;

extern const CFStringRef kCFBundleInfoDictionaryVersionKey;
extern const CFStringRef kCFBundleExecutableKey;
extern const CFStringRef kCFBundleIdentifierKey;
extern const CFStringRef kCFBundleVersionKey;
extern const CFStringRef kCFBundleNameKey;
extern const CFStringRef kCFBundleDevelopmentRegionKey;

CFTypeID CFBundleGetTypeID();
CFBundleRef CFBundleGetMainBundle(); // not retained; null when there is none
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL); // null without Contents/Info.plist
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key); // localised Info.plist keys are not read
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// From CFBundlePackageType and CFBundleSignature ('????' when absent).
void CFBundleGetPackageInfo(CFBundleRef bundle, UInt32* packageType, UInt32* packageCreator);
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
// "<name>.<type>" in the resources folder, or its subfolder; the localised
// folder of the development region is searched first. Null when absent.
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType, CFStringRef subDirName);
// The key's entry in "<table>.strings" ("Localizable" when tableName is
// null). When absent: value when it is given and not empty, else the key.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef bundle, CFStringRef key, CFStringRef value, CFStringRef tableName);

#define CFCopyLocalizedStringFromTable(key, table, comment) \
    CFBundleCopyLocalizedString(CFBundleGetMainBundle(), (key), (key), (table))
