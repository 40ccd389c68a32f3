// CoreFoundation string formatting over vsnprintf, one conversion at a time.
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFStringFormat.h>

#include "sdk/macos/src/CFStringUTF8.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

// Supplies the text for %@. Numbers pass through a double and %g, so 3.0 prints as 3.
std::string Describe(CFTypeRef object)
{
    if (!object)
        return "(null)";
    if (CFGetTypeID(object) == CFStringGetTypeID())
        return MacStandIn::UTF8Of(static_cast<CFStringRef>(object));
    if (CFGetTypeID(object) == CFNumberGetTypeID()) {
        char buffer[64];
        double value = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(object), kCFNumberDoubleType, &value);
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    return "<object>";
}

// T must be the type the directive names, because snprintf reads its argument by the directive
// alone.
template <typename T>
void Convert(const std::string& directive, T value, std::string* out)
{
    char buffer[512];
    // The result is the full length needed, even when the output was cut short. 511 characters
    // still fit beside the terminator; 512 take the second pass, with a string of 513.
    const int n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out->append(buffer, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    out->append(big.data(), static_cast<size_t>(n));
}

// Copies plain text and hands each directive with its own argument to Convert. For %-8.3f the
// scans pass the flag, then 8.3, and stop at f, so the whole directive goes on unchanged.
// Arguments are taken strictly in order, so reading one with the wrong type would upset those
// after it.
std::string Format(const std::string& format, va_list arguments)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // Working bytewise suits UTF-8, where a percent byte is never part of a longer character.
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::string("-+ #0").find(format[j]) != std::string::npos)
            ++j;
        while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.'))
            ++j;
        std::string length;
        while (j < format.size() && std::string("hlLqjzt").find(format[j]) != std::string::npos)
            length += format[j++];
        // The text ended inside a directive, so the rest is kept as written: "100%" stays "100%".
        if (j >= format.size()) {
            out += format.substr(i);
            break;
        }
        const char conversion = format[j];
        std::string directive = format.substr(i, j - i + 1);
        switch (conversion) {
        case '%': out += '%'; break;
        case '@': {
            // Width and precision apply as to %s.
            directive.back() = 's';
            // The temporary string lives until the end of this statement, which keeps its c_str
            // valid throughout Convert.
            Convert(directive, Describe(va_arg(arguments, CFTypeRef)).c_str(), &out);
            break;
        }
        case 'd':
        case 'i':
        case 'c':
            if (length == "l" || length == "z" || length == "t" || length == "j")
                Convert(directive, va_arg(arguments, long), &out);
            else if (length == "ll" || length == "q") {
                // Rewrites the BSD length q to the standard ll, turning %qd into %lld.
                if (length == "q")
                    directive.replace(directive.find('q'), 1, "ll");
                Convert(directive, va_arg(arguments, long long), &out);
            } else
                Convert(directive, va_arg(arguments, int), &out);
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (length == "l" || length == "z" || length == "t" || length == "j")
                Convert(directive, va_arg(arguments, unsigned long), &out);
            else if (length == "ll")
                Convert(directive, va_arg(arguments, unsigned long long), &out);
            else
                Convert(directive, va_arg(arguments, unsigned int), &out);
            break;
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'e':
        case 'E':
            if (length == "L")
                Convert(directive, va_arg(arguments, long double), &out);
            else
                Convert(directive, va_arg(arguments, double), &out);
            break;
        case 's': Convert(directive, va_arg(arguments, const char*), &out); break;
        case 'p': Convert(directive, va_arg(arguments, void*), &out); break;
        default: out += directive; break; // unknown: kept as written
        }
        // Leaves i on the conversion character; the loop's increment then steps past it.
        i = j;
    }
    return out;
}

} // namespace

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, const void*, CFStringRef format, va_list arguments)
{
    if (!format)
        return nullptr;
    va_list copy;
    // Formatting uses up the list it reads, and on some platforms that would also move the
    // caller's. The copy leaves the caller's list where it was.
    va_copy(copy, arguments);
    const std::string text = Format(MacStandIn::UTF8Of(format), copy);
    va_end(copy);
    return MacStandIn::CreateCFString(text);
}

// The caller owns the returned string; a null format returns null.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef allocator, const void* options, CFStringRef format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    CFStringRef text = CFStringCreateWithFormatAndArguments(allocator, options, format, arguments);
    va_end(arguments);
    return text;
}

// The text is formatted completely before anything is appended, so the target may itself be one of
// the arguments. A null format leaves it unchanged.
void CFStringAppendFormatAndArguments(CFMutableStringRef text, const void* options, CFStringRef format, va_list arguments)
{
    if (!text)
        return;
    CFStringRef formatted = CFStringCreateWithFormatAndArguments(nullptr, options, format, arguments);
    if (formatted) {
        CFStringAppend(text, formatted);
        // Appending copied the units, so the temporary string can go.
        CFRelease(formatted);
    }
}

void CFStringAppendFormat(CFMutableStringRef text, const void* options, CFStringRef format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    CFStringAppendFormatAndArguments(text, options, format, arguments);
    va_end(arguments);
}
