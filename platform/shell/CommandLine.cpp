/*
 * Joins the quoted bundle path, the filtered process arguments and a suffix into one string and
 * installs it as the process's command line. The position where the arguments begin is remembered,
 * so GetCommandArguments returns a pointer into the installed line and not a copy.
 */
#include "platform/shell/CommandLine.h"

#include "platform/win32/SystemInfo.h"

#include <CoreFoundation/CFBundle.h>

#include <cstring>

namespace QEL {

namespace {

size_t gArgumentsOffset = 0;
bool gBuilt = false;

} // namespace

bool ComposeCommandLine(const char* bundlePath, int argc, const char* const* argv, const char* suffix, std::string* line,
                        size_t* argumentsOffset)
{
    std::string text = "\"";
    text += bundlePath ? bundlePath : "";
    text += "\" ";
    // Measured after the closing quote and one space: for the path /A.app that is 1 + 6 + 2 = 9.
    // Each argument adds its own leading space after this point.
    const size_t offset = text.size();
    for (int i = 1; i < argc; ++i) {
        // The system adds "-psn_<number>" when the application is opened
        // from the desktop; it is not the user's.
        if (!argv[i] || std::strncmp(argv[i], "-psn_", 5) == 0)
            continue;
        text += ' ';
        text += argv[i];
    }
    text += ' ';
    text += suffix ? suffix : "";
    // The terminator needs a place too: 1023 characters fit, 1024 do not.
    if (text.size() >= kCommandLineSize)
        return false;
    if (line)
        *line = text;
    if (argumentsOffset)
        *argumentsOffset = offset;
    return true;
}

bool BuildCommandLine(int argc, const char* const* argv, const char* suffix)
{
    char bundlePath[kCommandLineSize] = "";
    if (CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle())) {
        if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(bundlePath), sizeof bundlePath))
            bundlePath[0] = '\0';
        CFRelease(url);
    }
    std::string line;
    size_t offset = 0;
    if (!ComposeCommandLine(bundlePath, argc, argv, suffix, &line, &offset) || !SetCommandLine(line.c_str()))
        return false;
    // Set only after both steps succeeded, so a failed call leaves the offset matching the earlier
    // line.
    gArgumentsOffset = offset;
    gBuilt = true;
    return true;
}

const char* GetCommandArguments() { return gBuilt ? GetCommandLineA() + gArgumentsOffset : ""; }

} // namespace QEL
