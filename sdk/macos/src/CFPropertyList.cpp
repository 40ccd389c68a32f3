// Property lists in the XML format: read with expat into CF objects, written
// as text with tab indentation.
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>

#include "sdk/macos/src/CFStringUTF8.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// ---- reading ---------------------------------------------------------------

struct Frame {
    // Placement and closing rules are chosen by comparing this name, so leaves such as string or
    // integer get a frame too, with no container.
    std::string element;
    CFTypeRef container = nullptr; // the dictionary or array being filled
    std::string pendingKey;        // a dictionary's key waiting for its value
    // Set when a key element closes and cleared when Place stores the value. It enforces strict
    // alternation: a second key, a value without a key, or a dictionary that ends while it is set
    // fails the parse.
    bool hasKey = false;
};

// State of one parse, reached by the expat handlers through the user-data pointer. StartElement
// pushes a frame, CharacterData gathers text, and EndElement pops the frame, turns it into a value
// and gives that to Place, which puts it in the parent container or makes it the root.
struct Reader {
    XML_Parser parser = nullptr;
    std::vector<Frame> stack;
    // Characters since the last tag. Both start and end tags empty it, so the whitespace between
    // elements never reaches a value.
    std::string text;
    CFTypeRef root = nullptr;
    bool failed = false;
    bool sawPlist = false;

    ~Reader()
    {
        for (const Frame& frame : stack)
            CFRelease(frame.container);
        CFRelease(root);
    }

    void Fail()
    {
        failed = true;
        // XML_FALSE makes the stop final, so XML_Parse returns an error. The handlers return right
        // after calling Fail, since stopping does not leave the running handler.
        XML_StopParser(parser, XML_FALSE);
    }

    // Places a finished value into the enclosing container (or as the root).
    void Place(CFTypeRef value)
    {
        // A null value means that creating the object failed. Otherwise Place takes over the
        // caller's reference on each path: the root keeps it, and the other paths release it.
        if (!value) {
            Fail();
            return;
        }
        if (stack.empty() || stack.back().element == "plist") {
            // A property list holds one top-level value, so a second one inside plist fails the
            // parse.
            if (root) {
                CFRelease(value);
                Fail();
                return;
            }
            root = value;
            return;
        }
        Frame& parent = stack.back();
        if (parent.element == "array") {
            CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(parent.container)), value);
        } else if (parent.element == "dict") {
            if (!parent.hasKey) {
                CFRelease(value);
                Fail();
                return;
            }
            CFStringRef key = MacStandIn::CreateCFString(parent.pendingKey);
            if (!key) {
                CFRelease(value);
                Fail();
                return;
            }
            // A key that appears twice keeps the later value, as setting replaces the earlier one.
            CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(parent.container)), key, value);
            CFRelease(key);
            parent.hasKey = false;
        } else {
            // Reached when a dictionary or array closes inside a leaf such as string: StartElement
            // checks the parent only for the other elements.
            CFRelease(value);
            Fail();
            return;
        }
        // The container has retained the value through its callbacks, so the reference passed in
        // is given up.
        CFRelease(value);
    }
};

bool ParseInteger(const std::string& text, long long* out)
{
    // Surrounding whitespace is dropped, so " +42\n" reads as 42; text of whitespace alone becomes
    // empty and fails.
    std::string trimmed = text;
    trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
    trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
    if (trimmed.empty())
        return false;
    const char* begin = trimmed.c_str();
    // from_chars does not accept a leading plus sign, so it is stepped over.
    if (*begin == '+')
        ++begin;
    const char* end = trimmed.c_str() + trimmed.size();
    const auto result = std::from_chars(begin, end, *out);
    // Both tests are needed: the error code catches numbers beyond 64 bits, the end pointer
    // catches trailing text as in "12x".
    return result.ec == std::errc() && result.ptr == end;
}

bool ParseReal(const std::string& text, double* out)
{
    char* end = nullptr;
    // Only the end is trimmed, because strtod skips leading whitespace itself but would stop at
    // trailing whitespace and fail the end test.
    const std::string trimmed = text.substr(0, text.find_last_not_of(" \t\r\n") + 1);
    *out = std::strtod(trimmed.c_str(), &end);
    return !trimmed.empty() && end && *end == '\0';
}

// "2001-01-01T00:00:00Z" → seconds since 2001.
bool ParseDate(const std::string& text, double* out)
{
    int y, mo, d, h, mi, s;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &y, &mo, &d, &h, &mi, &s) != 6)
        return false;
    std::tm tm{};
    // tm counts years from 1900 and months from 0. timegm reads the fields as UTC, where mktime
    // would shift them by the local zone; 2001-01-02T00:00:00Z gives 86400.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    *out = static_cast<double>(timegm(&tm)) - kCFAbsoluteTimeIntervalSince1970;
    return true;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Collects six bits per character and emits a byte whenever eight are ready. For "QQ==", 16 and 16
// make 1040 in twelve bits; shifting right by the four left over gives 65, the letter A. Those
// four bits are dropped, and padding and whitespace are skipped, so wrapped text decodes too.
bool DecodeBase64(const std::string& text, std::vector<UInt8>* out)
{
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        const int v = Base64Value(c);
        if (v < 0)
            return false;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out->push_back(static_cast<UInt8>((bits >> count) & 0xFF));
        }
    }
    return true;
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char**)
{
    auto& reader = *static_cast<Reader*>(data);
    reader.text.clear();
    const std::string element = name;
    if (element == "plist") {
        // plist must be the outermost element and may appear once.
        if (!reader.stack.empty() || reader.sawPlist)
            return reader.Fail();
        reader.sawPlist = true;
    } else if (reader.stack.empty()) {
        return reader.Fail(); // every value sits inside <plist>
    }
    Frame frame;
    frame.element = element;
    // Containers are made at the start tag because their children are placed before the end tag
    // arrives. An unknown element name passes here and is refused when it closes.
    if (element == "dict")
        frame.container = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    else if (element == "array")
        frame.container = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    else if (!reader.stack.empty() && reader.stack.back().element != "dict" && reader.stack.back().element != "array" &&
             reader.stack.back().element != "plist")
        return reader.Fail(); // leaves hold no elements
    reader.stack.push_back(std::move(frame));
}

void XMLCALL EndElement(void* data, const XML_Char*)
{
    auto& reader = *static_cast<Reader*>(data);
    // Expat can still report the end of an empty element after StartElement has stopped the parser
    // without pushing a frame.
    if (reader.stack.empty())
        return reader.Fail();
    // Popped before the value is placed, so that the top of the stack is the parent.
    Frame frame = std::move(reader.stack.back());
    reader.stack.pop_back();
    const std::string& element = frame.element;
    const std::string text = std::move(reader.text);
    // A moved-from string has unspecified contents, so it is emptied explicitly.
    reader.text.clear();
    CFTypeRef value = nullptr;
    if (element == "plist") {
        return;
    } else if (element == "dict") {
        // The frame has already left the stack, so the Reader's destructor will not release this
        // container.
        if (frame.hasKey) { // a key without its value
            CFRelease(frame.container);
            return reader.Fail();
        }
        value = frame.container;
    } else if (element == "array") {
        value = frame.container;
    } else if (element == "key") {
        // A key belongs directly inside a dictionary that is not already waiting for a value.
        if (reader.stack.empty() || reader.stack.back().element != "dict" || reader.stack.back().hasKey)
            return reader.Fail();
        reader.stack.back().pendingKey = text;
        reader.stack.back().hasKey = true;
        return;
    } else if (element == "string") {
        value = MacStandIn::CreateCFString(text);
    } else if (element == "integer") {
        long long v = 0;
        if (!ParseInteger(text, &v))
            return reader.Fail();
        // Numbers that fit take the 32-bit type: 2147483647 is stored as SInt32 and 2147483648 as
        // SInt64.
        const bool small = v >= INT32_MIN && v <= INT32_MAX;
        if (small) {
            const SInt32 v32 = static_cast<SInt32>(v);
            value = CFNumberCreate(nullptr, kCFNumberSInt32Type, &v32);
        } else {
            const SInt64 v64 = v;
            value = CFNumberCreate(nullptr, kCFNumberSInt64Type, &v64);
        }
    } else if (element == "real") {
        double v = 0;
        if (!ParseReal(text, &v))
            return reader.Fail();
        value = CFNumberCreate(nullptr, kCFNumberFloat64Type, &v);
    } else if (element == "true") {
        // Place releases the reference it gets, so the shared constant is retained first.
        value = CFRetain(kCFBooleanTrue);
    } else if (element == "false") {
        value = CFRetain(kCFBooleanFalse);
    } else if (element == "date") {
        double at = 0;
        if (!ParseDate(text, &at))
            return reader.Fail();
        value = CFDateCreate(nullptr, at);
    } else if (element == "data") {
        std::vector<UInt8> bytes;
        if (!DecodeBase64(text, &bytes))
            return reader.Fail();
        value = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    } else {
        return reader.Fail();
    }
    reader.Place(value);
}

void XMLCALL CharacterData(void* data, const XML_Char* text, int length)
{
    // Expat may deliver one run of text in several pieces, for example around an entity, so each
    // is appended.
    static_cast<Reader*>(data)->text.append(text, static_cast<size_t>(length));
}

// ---- writing ---------------------------------------------------------------

// False for text that XML cannot hold (control characters other than tab,
// newline and carriage return; U+FFFE and U+FFFF): a file holding it would
// not read back.
bool Escape(const std::string& text, std::string* out)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        // These are the three-byte UTF-8 forms of U+FFFE and U+FFFF.
        if (text.compare(i, 3, "\xEF\xBF\xBE") == 0 || text.compare(i, 3, "\xEF\xBF\xBF") == 0)
            return false;
        switch (c) {
        case '&': *out += "&amp;"; break;
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '\r': *out += "&#13;"; break; // a bare one would read back as a newline
        default: *out += c; break;
        }
    }
    return true;
}

// Turns three bytes into four digits and pads a short last group. The single byte 65 gives 65 >> 2
// = 16 and (65 & 3) << 4 = 16, so "QQ==".
void EncodeBase64(const UInt8* bytes, size_t length, std::string* out)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < length; i += 3) {
        const unsigned b0 = bytes[i];
        const unsigned b1 = i + 1 < length ? bytes[i + 1] : 0;
        const unsigned b2 = i + 2 < length ? bytes[i + 2] : 0;
        *out += kDigits[b0 >> 2];
        *out += kDigits[((b0 & 3) << 4) | (b1 >> 4)];
        *out += i + 1 < length ? kDigits[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        *out += i + 2 < length ? kDigits[b2 & 63] : '=';
    }
}

// Appends one value, and whatever it contains, at the given tab depth. False means that something
// inside cannot be held in the format; the output then ends in the middle, and callers must
// discard it.
bool Write(CFTypeRef value, int depth, std::string* out)
{
    const std::string indent(static_cast<size_t>(depth), '\t');
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) {
        *out += indent + "<string>";
        if (!Escape(MacStandIn::UTF8Of(static_cast<CFStringRef>(value)), out))
            return false;
        *out += "</string>\n";
    } else if (type == CFBooleanGetTypeID()) {
        *out += indent + (CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>\n" : "<false/>\n");
    } else if (type == CFNumberGetTypeID()) {
        const auto number = static_cast<CFNumberRef>(value);
        char buffer[64];
        // Floating and integer numbers get different elements so that the kind of number survives
        // being read back.
        if (CFNumberIsFloatType(number)) {
            double v = 0;
            CFNumberGetValue(number, kCFNumberFloat64Type, &v);
            // to_chars writes the shortest text that reads back as the same double, so 0.1 stays
            // "0.1", whatever the locale. It adds no terminator, hence the byte kept free for one.
            const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, v);
            *result.ptr = '\0';
            *out += indent + "<real>" + buffer + "</real>\n";
        } else {
            SInt64 v = 0;
            CFNumberGetValue(number, kCFNumberSInt64Type, &v);
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(v));
            *out += indent + "<integer>" + buffer + "</integer>\n";
        }
    } else if (type == CFDateGetTypeID()) {
        // The format holds whole seconds, so the fraction is cut: 0.9 seconds after the start of
        // 2001 is written as 2001-01-01T00:00:00Z.
        const std::time_t at = static_cast<std::time_t>(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)) + kCFAbsoluteTimeIntervalSince1970);
        std::tm tm{};
        gmtime_r(&at, &tm);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
        *out += indent + "<date>" + buffer + "</date>\n";
    } else if (type == CFDataGetTypeID()) {
        const auto data = static_cast<CFDataRef>(value);
        *out += indent + "<data>";
        EncodeBase64(CFDataGetBytePtr(data), static_cast<size_t>(CFDataGetLength(data)), out);
        *out += "</data>\n";
    } else if (type == CFArrayGetTypeID()) {
        const auto array = static_cast<CFArrayRef>(value);
        *out += indent + "<array>\n";
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            if (!Write(CFArrayGetValueAtIndex(array, i), depth + 1, out))
                return false;
        }
        *out += indent + "</array>\n";
    } else if (type == CFDictionaryGetTypeID()) {
        const auto dictionary = static_cast<CFDictionaryRef>(value);
        const CFIndex count = CFDictionaryGetCount(dictionary);
        std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        // Keys in a stable order, so that a file changes only where a value did.
        std::vector<std::pair<std::string, const void*>> entries;
        for (size_t i = 0; i < keys.size(); ++i) {
            // Dictionary keys are written as text, so a key of another type makes the whole list
            // unwritable.
            if (CFGetTypeID(keys[i]) != CFStringGetTypeID())
                return false;
            entries.emplace_back(MacStandIn::UTF8Of(static_cast<CFStringRef>(keys[i])), values[i]);
        }
        // Compares UTF-8 bytes, not by language rules, so "B" comes before "a".
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        *out += indent + "<dict>\n";
        for (const auto& [key, item] : entries) {
            *out += indent + "\t<key>";
            if (!Escape(key, out))
                return false;
            *out += "</key>\n";
            if (!Write(item, depth + 1, out))
                return false;
        }
        *out += indent + "</dict>\n";
    } else {
        return false;
    }
    return true;
}

} // namespace

// Returns a list the caller owns, or null on any failure. The error output is only ever set to
// null, so the result is what tells success. The options are ignored: containers are built mutable
// whatever is asked.
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags, CFPropertyListFormat* format,
                                               CFErrorRef* error)
{
    if (error)
        *error = nullptr;
    if (!data)
        return nullptr;
    Reader reader;
    // Naming the encoding here overrides the one declared in the document.
    reader.parser = XML_ParserCreate("UTF-8");
    if (!reader.parser)
        return nullptr;
    XML_SetUserData(reader.parser, &reader);
    XML_SetElementHandler(reader.parser, StartElement, EndElement);
    XML_SetCharacterDataHandler(reader.parser, CharacterData);
    const auto status = XML_Parse(reader.parser, reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                                  static_cast<int>(CFDataGetLength(data)), XML_TRUE);
    XML_ParserFree(reader.parser);
    // An empty plist element parses without error but leaves no root, so it is refused as well.
    if (status != XML_STATUS_OK || reader.failed || !reader.stack.empty() || !reader.root)
        return nullptr;
    if (format)
        *format = kCFPropertyListXMLFormat_v1_0;
    CFTypeRef root = reader.root;
    // Ownership passes to the caller; clearing the field keeps the Reader's destructor from
    // releasing the value.
    reader.root = nullptr;
    return root;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef list, CFPropertyListFormat format, CFOptionFlags,
                                   CFErrorRef* error)
{
    if (error)
        *error = nullptr;
    if (!list || format != kCFPropertyListXMLFormat_v1_0)
        return nullptr;
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // The partial text is dropped on failure, so a caller gets a complete document or null.
    if (!Write(list, 0, &text))
        return nullptr;
    text += "</plist>\n";
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()));
}

// Runs the real writer into a throwaway string, so its answer matches what
// CFPropertyListCreateData will accept. The cost grows with the size of the value, and
// CFPreferencesSetAppValue pays it on each call.
Boolean CFPropertyListIsValid(CFPropertyListRef list, CFPropertyListFormat format)
{
    std::string ignored;
    return list && format == kCFPropertyListXMLFormat_v1_0 && Write(list, 0, &ignored);
}
