/*
 * Turns a folder path into a record of an application bundle and answers list cells that ask for
 * its values by key. The record keeps shared handles to the dictionary, bundle and icon; its texts
 * are worked out from the bundle path or the dictionary when asked for, so no text is stored.
 */
#include "installer/AppInfo.h"

#include <AppKit/NSWorkspace.h>
#include <Foundation/NSFileManager.h>

#include <functional>

std::shared_ptr<AppInfo> AppInfo::initWithApplicationAtPath(const std::string& path)
{
    bool folder = false;
    // A plain file exists too but leaves folder false, so both tests are needed to turn it away.
    if (!NSFileManager::defaultManager().fileExistsAtPath(path, &folder) || !folder)
        return nullptr;
    std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(path);
    if (!bundle)
        return nullptr;
    return std::make_shared<AppInfo>(bundle->infoDictionary(), bundle, NSWorkspace::sharedWorkspace().iconForFile(path));
}

AppInfo::AppInfo(std::shared_ptr<NSDictionary> infoDictionary, std::shared_ptr<NSBundle> bundle, std::shared_ptr<NSImage> icon)
    : infoDictionary_(std::move(infoDictionary)), bundle_(std::move(bundle)), icon_(std::move(icon))
{
}

std::shared_ptr<AppInfo> AppInfo::copyWithZone() const { return std::make_shared<AppInfo>(infoDictionary_, bundle_, icon_); }

std::string AppInfo::bundlePath() const { return bundle_ ? bundle_->bundlePath() : std::string(); }

std::string AppInfo::displayName() const { return NSFileManager::defaultManager().displayNameAtPath(bundlePath()); }

std::string AppInfo::appVersion() const { return infoDictionary_ ? infoDictionary_->stringForKey("CFBundleShortVersionString") : std::string(); }

std::string AppInfo::details() const
{
    // For "/Apps/Games.localized/X.app" this gives "/Apps/Games.localized" and then "/Apps/Games";
    // a folder with another extension is returned unchanged.
    const std::string folder = NSPath::stringByDeletingLastPathComponent(bundlePath());
    return NSPath::pathExtension(folder) == "localized" ? NSPath::stringByDeletingPathExtension(folder) : folder;
}

int AppInfo::displayNameCompare(const AppInfo& other) const { return displayName().compare(other.displayName()); }

// Hashes the same string that isEqual compares, so equal records get equal hashes; change the two
// together.
size_t AppInfo::hash() const { return std::hash<std::string>()(bundlePath()); }

NSKeyValue AppInfo::valueForKeyPath(const std::string& keyPath) const
{
    if (keyPath == "icon")
        return icon_;
    if (keyPath == "displayName")
        return displayName();
    if (keyPath == "details")
        return details();
    if (keyPath == "bundlePath")
        return bundlePath();
    if (keyPath == "appVersion")
        return appVersion();
    return NSKeyValue();
}
