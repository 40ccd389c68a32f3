#include "platform/shell/CommandLine.h"

#include "platform/shell/ShellState.h"

#include <cstring>
#include <string>

namespace QEL {

bool ComposeCommandLine(const char* bundlePath, int argc, const char* const* argv, const char* suffix)
{
    std::string line = "\"";
    line += bundlePath ? bundlePath : "";
    line += "\" ";
    const size_t argumentsOffset = line.size();
    for (int i = 1; i < argc; ++i) {
        // The system adds "-psn_<number>" when the application is opened
        // from the desktop; it is not the user's.
        if (!argv[i] || std::strncmp(argv[i], "-psn_", 5) == 0)
            continue;
        line += ' ';
        line += argv[i];
    }
    line += ' ';
    line += suffix ? suffix : "";
    return SetShellCommandLine(line, argumentsOffset);
}

} // namespace QEL
