// An installed copy of an application: its bundle, information dictionary
// and icon, as one row of the installer pane's list. Records are equal when
// their bundle paths are.
#pragma once

#include <AppKit/NSView.h>
#include <Foundation/Foundation.h>

#include <memory>
#include <string>

class AppInfo : public NSObject {
public:
    // Null when no bundle opens at the path (or it is no existing folder).
    static std::shared_ptr<AppInfo> initWithApplicationAtPath(const std::string& path);
    AppInfo(std::shared_ptr<NSDictionary> infoDictionary, std::shared_ptr<NSBundle> bundle, std::shared_ptr<NSImage> icon); // initWithInfoDictionary:bundle:icon:
    std::shared_ptr<AppInfo> copyWithZone() const;

    const std::shared_ptr<NSBundle>& bundle() const { return bundle_; }
    const std::shared_ptr<NSDictionary>& infoDictionary() const { return infoDictionary_; }
    const std::shared_ptr<NSImage>& icon() const { return icon_; }
    std::string bundlePath() const;
    std::string displayName() const; // the file manager's display name of the bundle path
    std::string appVersion() const;  // CFBundleShortVersionString
    std::string details() const;     // the folder holding the bundle, without a ".localized" extension
    int displayNameCompare(const AppInfo& other) const; // <0, 0, >0: ascending by display name
    bool isEqual(const AppInfo& other) const { return bundlePath() == other.bundlePath(); }
    size_t hash() const;

    // Key paths: "icon", "displayName", "details", "bundlePath", "appVersion".
    NSKeyValue valueForKeyPath(const std::string& keyPath) const override;

private:
    std::shared_ptr<NSDictionary> infoDictionary_;
    std::shared_ptr<NSBundle> bundle_;
    std::shared_ptr<NSImage> icon_;
};
