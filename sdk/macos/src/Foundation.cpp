// Foundation for the Installer pane over CoreFoundation (bundles, property
// lists) and POSIX paths.
#include "Foundation/Foundation.h"

#include "sdk/macos/src/CFStringUTF8.h"
#include "sdk/macos/src/FileBytes.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Puts C++ classes with Foundation's names over CoreFoundation objects, along with path, format
// and log helpers. NSDictionary and NSBundle each hold one CoreFoundation reference, which their
// destructors release, and convert keys and text to and from std::string at the boundary. The
// typed getters of NSDictionary look a value up through ValueOfKey and test its CFTypeID before
// casting, so a value of the wrong type reads as absent. NSBundle wraps its Info.plist dictionary
// in an NSDictionary to answer queries. The path helpers work on text alone, except the one that
// resolves symlinks.
NSKeyValue NSObject::valueForKeyPath(const std::string&) const { return NSKeyValue(); }

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    static NSNotificationCenter center;
    return center;
}

// An empty name or a null object matches every notification in postNotification. Registering the
// same observer twice makes two entries with different serials, so its handlers run once for each.
void NSNotificationCenter::addObserver(const void* observer, Handler handler, const std::string& name, const void* object)
{
    entries_.push_back({observer, std::move(handler), name, object, ++serial_});
}

// Drops every entry of this observer, whatever its name or object.
void NSNotificationCenter::removeObserver(const void* observer)
{
    std::erase_if(entries_, [observer](const Entry& e) { return e.observer == observer; });
}

void NSNotificationCenter::postNotification(const NSNotification& notification)
{
    // A handler may add or remove observers: walk a snapshot of serials and
    // call only those still registered.
    std::vector<unsigned> serials;
    // Entries added by a handler during this post get serials that are not in the snapshot, so
    // they first hear the next notification.
    for (const Entry& e : entries_)
        if ((e.name.empty() || e.name == notification.name) && (!e.object || e.object == notification.object))
            serials.push_back(e.serial);
    for (unsigned serial : serials)
        for (const Entry& e : entries_)
            if (e.serial == serial) {
                // The handler is copied because it may remove its own entry, which would destroy
                // the stored function while it is still running.
                const Handler handler = e.handler;
                handler(notification);
                // Leaving the inner loop at once is required: the handler may have changed
                // entries_, which invalidates the iterator and the reference e.
                break;
            }
}

std::shared_ptr<NSDictionary> NSDictionary::dictionaryWithContentsOfFile(const std::string& path)
{
    std::string text;
    if (!MacStandIn::ReadWholeFile(path, &text))
        return nullptr;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListImmutable, nullptr, nullptr);
    CFRelease(data);
    if (!list || CFGetTypeID(list) != CFDictionaryGetTypeID()) {
        CFRelease(list);
        return nullptr;
    }
    // The NSDictionary constructor retains the dictionary, so the reference from the parser is
    // released here and the result holds the only one this function leaves behind.
    auto result = std::make_shared<NSDictionary>(static_cast<CFDictionaryRef>(list));
    CFRelease(list);
    return result;
}

NSDictionary::NSDictionary(CFDictionaryRef dictionary) : dictionary_(static_cast<CFDictionaryRef>(CFRetain(dictionary))) {}
NSDictionary::~NSDictionary() { CFRelease(dictionary_); }

namespace {

// Returns a borrowed value that stays valid only while the dictionary holds it, so callers must
// not release it. A key that cannot be made into a CFString counts as missing.
CFTypeRef ValueOfKey(CFDictionaryRef dictionary, const std::string& key)
{
    CFStringRef cfKey = MacStandIn::CreateCFString(key);
    if (!cfKey)
        return nullptr;
    CFTypeRef value = CFDictionaryGetValue(dictionary, cfKey);
    CFRelease(cfKey);
    return value;
}

} // namespace

bool NSDictionary::hasKey(const std::string& key) const { return ValueOfKey(dictionary_, key) != nullptr; }

// The present flag tells an empty string that is stored under the key from a missing or non-string
// value, since both return "".
std::string NSDictionary::stringForKey(const std::string& key, bool* present) const
{
    CFTypeRef value = ValueOfKey(dictionary_, key);
    const bool isString = value && CFGetTypeID(value) == CFStringGetTypeID();
    if (present)
        *present = isString;
    return isString ? MacStandIn::UTF8Of(static_cast<CFStringRef>(value)) : std::string();
}

// Accepts numbers and also strings, read as decimal. A CFBoolean has its own type ID, so it is
// reported as not present.
long long NSDictionary::integerForKey(const std::string& key, bool* present) const
{
    CFTypeRef value = ValueOfKey(dictionary_, key);
    long long result = 0;
    bool found = false;
    if (value && CFGetTypeID(value) == CFNumberGetTypeID()) {
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberLongLongType, &result); // false only when rounded
        found = true;
    } else if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
        // strtoll stops at the first character that is not part of a number: "12abc" gives 12, and
        // "abc" gives 0 with present still set to true. Values too large for long long are clamped
        // to its limits.
        result = std::strtoll(MacStandIn::UTF8Of(static_cast<CFStringRef>(value)).c_str(), nullptr, 10);
        found = true;
    }
    if (present)
        *present = found;
    return result;
}

// Array items that are not dictionaries are skipped, so positions in the result can differ from
// those in the plist. Each returned item retains its own dictionary and can outlive this one.
std::vector<std::shared_ptr<NSDictionary>> NSDictionary::dictionariesForKey(const std::string& key) const
{
    std::vector<std::shared_ptr<NSDictionary>> out;
    CFTypeRef value = ValueOfKey(dictionary_, key);
    if (!value || CFGetTypeID(value) != CFArrayGetTypeID())
        return out;
    const CFArrayRef array = static_cast<CFArrayRef>(value);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        CFTypeRef item = CFArrayGetValueAtIndex(array, i);
        if (item && CFGetTypeID(item) == CFDictionaryGetTypeID())
            out.push_back(std::make_shared<NSDictionary>(static_cast<CFDictionaryRef>(item)));
    }
    return out;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path)
{
    if (path.empty())
        return nullptr;
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                           static_cast<CFIndex>(path.size()), true);
    CFBundleRef bundle = url ? CFBundleCreate(nullptr, url) : nullptr;
    CFRelease(url);
    if (!bundle)
        return nullptr;
    return std::shared_ptr<NSBundle>(new NSBundle(path, bundle));
}

// Takes over the caller's reference to the bundle without retaining it; the destructor gives it
// up. Trailing slashes are cut from the stored path, but a lone "/" is kept.
NSBundle::NSBundle(std::string path, CFBundleRef bundle) : path_(std::move(path)), bundle_(bundle)
{
    while (path_.size() > 1 && path_.back() == '/')
        path_.pop_back();
}

NSBundle::~NSBundle() { CFRelease(bundle_); }

std::string NSBundle::bundleIdentifier() const { return MacStandIn::UTF8Of(CFBundleGetIdentifier(bundle_)); }

std::shared_ptr<NSDictionary> NSBundle::infoDictionary() const
{
    CFDictionaryRef info = CFBundleGetInfoDictionary(bundle_);
    return info ? std::make_shared<NSDictionary>(info) : nullptr;
}

// Returns string values only; a number or an array under the key gives "", just as a missing key
// does.
std::string NSBundle::objectForInfoDictionaryKey(const std::string& key) const
{
    const auto info = infoDictionary();
    return info ? info->stringForKey(key) : std::string();
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value, const std::string& table) const
{
    CFStringRef cfKey = MacStandIn::CreateCFString(key);
    CFStringRef cfValue = MacStandIn::CreateCFString(value);
    CFStringRef cfTable = table.empty() ? nullptr : MacStandIn::CreateCFString(table);
    CFStringRef text = CFBundleCopyLocalizedString(bundle_, cfKey, cfValue, cfTable);
    std::string result = text ? MacStandIn::UTF8Of(text) : key;
    CFRelease(text);
    CFRelease(cfTable);
    CFRelease(cfValue);
    CFRelease(cfKey);
    return result;
}

namespace NSPath {

// A leading slash becomes a component of its own, and empty parts from doubled or trailing slashes
// vanish: "/usr//local/" gives "/", "usr", "local".
std::vector<std::string> pathComponents(const std::string& path)
{
    std::vector<std::string> parts;
    if (!path.empty() && path[0] == '/')
        parts.push_back("/");
    size_t at = 0;
    while (at < path.size()) {
        const size_t slash = path.find('/', at);
        const std::string part = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (!part.empty())
            parts.push_back(part);
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    return parts;
}

std::string pathWithComponents(const std::vector<std::string>& components)
{
    std::string path;
    for (const std::string& part : components) {
        // A "/" component restarts the path at the root, discarding what was joined before it.
        if (part == "/") {
            path = "/";
            continue;
        }
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += part;
    }
    return path;
}

std::string lastPathComponent(const std::string& path)
{
    const auto parts = pathComponents(path);
    return parts.empty() ? std::string() : parts.back();
}

std::string stringByDeletingLastPathComponent(const std::string& path)
{
    auto parts = pathComponents(path);
    // The root has no parent and stays "/". Otherwise "/usr" shortens to "/", and "usr" to an
    // empty string.
    if (parts.empty() || (parts.size() == 1 && parts[0] == "/"))
        return parts.empty() ? std::string() : std::string("/");
    parts.pop_back();
    return pathWithComponents(parts);
}

std::string stringByAppendingPathComponent(const std::string& path, const std::string& component)
{
    if (path.empty())
        return component;
    // Only a slash at the end of path is considered: "a" with "/b" gives "a//b".
    return path.back() == '/' ? path + component : path + "/" + component;
}

std::string pathExtension(const std::string& path)
{
    const std::string last = lastPathComponent(path);
    const size_t dot = last.rfind('.');
    // A dot in first place marks a hidden file, not an extension, so ".profile" has none. Only the
    // last dot counts: "a.tar.gz" gives "gz".
    return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}

std::string stringByDeletingPathExtension(const std::string& path)
{
    const std::string extension = pathExtension(path);
    if (extension.empty())
        return path;
    // pathExtension ignores trailing slashes, so they must go before counting back from the end.
    // "/a/b.txt/" becomes "/a/b.txt", 8 characters, and 8 - 3 - 1 leaves the 4 of "/a/b".
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed.substr(0, trimmed.size() - extension.size() - 1);
}

std::string stringByResolvingSymlinksInPath(const std::string& path)
{
    char real[PATH_MAX];
    // realpath fails when the path does not exist, for example, and the input then comes back
    // unchanged.
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

} // namespace NSPath

// Replaces each "%@" with the next argument and "%%" with "%"; any other specifier is copied as it
// stands. A "%@" with no argument left adds nothing, and surplus arguments are ignored.
std::string NSStringWithFormat(const std::string& format, const std::vector<std::string>& arguments)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            if (next < arguments.size())
                out += arguments[next++];
            // Skips the second character of the pair, so that "%%@" yields a literal "%@" and does
            // not consume an argument.
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
