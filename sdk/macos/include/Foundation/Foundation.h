// Foundation for the Installer pane (C++ over CoreFoundation and POSIX):
// geometry, key-value answers, notifications, property-list dictionaries
// and bundles. Objects are shared through std::shared_ptr where Cocoa would
// retain them; selectors are member functions named after their first part.
#pragma once

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct NSPoint {
    float x = 0, y = 0;
};
struct NSSize {
    float width = 0, height = 0;
};
struct NSRect {
    NSPoint origin;
    NSSize size;
};
inline NSRect NSMakeRect(float x, float y, float w, float h) { return NSRect {{x, y}, {w, h}}; }
inline bool NSPointInRect(NSPoint p, NSRect r)
{
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width && p.y < r.origin.y + r.size.height;
}

class NSImage;

// What key-value coding gives for a key path: nothing, a string or an image.
using NSKeyValue = std::variant<std::monostate, std::string, std::shared_ptr<NSImage>>;

class NSObject {
public:
    virtual ~NSObject() = default;
    virtual NSKeyValue valueForKeyPath(const std::string& keyPath) const; // nothing unless a class answers the key
};

// A notification: its name and the object that posted it.
struct NSNotification {
    std::string name;
    const void* object = nullptr;
};

// Observers are called synchronously on the posting thread, in the order
// they were added. An empty name or a null object matches every one.
class NSNotificationCenter {
public:
    using Handler = std::function<void(const NSNotification&)>;
    static NSNotificationCenter& defaultCenter();
    void addObserver(const void* observer, Handler handler, const std::string& name, const void* object);
    void removeObserver(const void* observer); // every registration of the observer
    void postNotification(const NSNotification& notification);

private:
    struct Entry {
        const void* observer;
        Handler handler;
        std::string name;
        const void* object;
        unsigned serial;
    };
    std::vector<Entry> entries_;
    unsigned serial_ = 0;
};

// A property-list dictionary read from a file (retained CFDictionary).
class NSDictionary {
public:
    static std::shared_ptr<NSDictionary> dictionaryWithContentsOfFile(const std::string& path); // null unless a dictionary
    explicit NSDictionary(CFDictionaryRef dictionary);                                      // retains
    ~NSDictionary();
    NSDictionary(const NSDictionary&) = delete;
    NSDictionary& operator=(const NSDictionary&) = delete;

    CFDictionaryRef cf() const { return dictionary_; }
    bool hasKey(const std::string& key) const;
    std::string stringForKey(const std::string& key, bool* present = nullptr) const; // present only for a string value
    long long integerForKey(const std::string& key, bool* present = nullptr) const;  // a number, or a string's leading integer
    std::vector<std::shared_ptr<NSDictionary>> dictionariesForKey(const std::string& key) const; // the dictionaries of an array

private:
    CFDictionaryRef dictionary_;
};

// A bundle folder (Contents/Info.plist).
class NSBundle {
public:
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path); // null when no bundle opens there
    ~NSBundle();
    NSBundle(const NSBundle&) = delete;
    NSBundle& operator=(const NSBundle&) = delete;

    const std::string& bundlePath() const { return path_; }
    std::string resourcePath() const { return path_ + "/Contents/Resources"; }
    std::string bundleIdentifier() const;
    std::shared_ptr<NSDictionary> infoDictionary() const;
    std::string objectForInfoDictionaryKey(const std::string& key) const; // a string value, else ""
    // The key's text in the table ("Localizable" when empty); the value when
    // the table lacks the key and the value is not empty, else the key.
    std::string localizedStringForKey(const std::string& key, const std::string& value, const std::string& table) const;

private:
    NSBundle(std::string path, CFBundleRef bundle);
    std::string path_;
    CFBundleRef bundle_;
};

// NSString's path operations (lexical, as Cocoa's).
namespace NSPath {
std::vector<std::string> pathComponents(const std::string& path); // "/" first for an absolute path
std::string pathWithComponents(const std::vector<std::string>& components);
std::string lastPathComponent(const std::string& path);
std::string stringByDeletingLastPathComponent(const std::string& path);
std::string stringByAppendingPathComponent(const std::string& path, const std::string& component);
std::string pathExtension(const std::string& path);
std::string stringByDeletingPathExtension(const std::string& path);
std::string stringByResolvingSymlinksInPath(const std::string& path); // the real path when it exists, else unchanged
} // namespace NSPath

// "%@" placeholders filled in order (Cocoa's stringWithFormat: for objects).
std::string NSStringWithFormat(const std::string& format, const std::vector<std::string>& arguments);

void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2))); // one line on standard error
