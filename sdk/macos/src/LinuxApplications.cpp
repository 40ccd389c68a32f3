// Installed applications of a Linux desktop: XDG desktop entries read as
// text (POSIX files), bundle folders, mount points from /proc/self/mountinfo
// and the trash folders of the XDG trash layout.
#include "sdk/macos/src/LinuxApplications.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// A variable that is set but empty counts as unset, so the fallback applies in both cases.
std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

std::string HomeFolder() { return EnvOr("HOME", "/"); }

// Keeps the absolute parts in their order and drops empty and relative ones: "/a::b:/c" gives "/a"
// and "/c". Text with no absolute part gives an empty list.
std::vector<std::string> SplitColons(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ':'))
        if (!part.empty() && part[0] == '/')
            parts.push_back(part);
    return parts;
}

std::string TrimSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The program of an Exec= line: its first word, with double quotes removed.
std::string ExecProgram(const std::string& exec)
{
    std::string word;
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && quoted && i + 1 < exec.size()) {
            // Inside quotes a backslash passes the next character through as it stands, so an
            // escaped quote does not end the quoted run. Outside quotes a backslash is an ordinary
            // character.
            word += exec[++i];
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // Blanks before the first word are skipped, since the word is still empty. The first
            // unquoted blank after it ends the scan: "/opt/My Game/run" in quotes, followed by -x,
            // gives /opt/My Game/run.
            if (!word.empty())
                break;
        } else {
            word += c;
        }
    }
    return word;
}

// Reads a regular file of at most kDesktopEntryLimit bytes. On false, tooLarge tells an oversized
// file from one that could not be opened or is not regular; text may then hold a partial read.
bool ReadBounded(const std::string& path, std::string* text, bool* tooLarge)
{
    *tooLarge = false;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The type is checked on
    // the open descriptor afterwards, so it describes the very file that is read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    text->clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        // The size is tested before the append, so text does not grow past the limit. A file of
        // exactly the limit is still accepted.
        if (text->size() + static_cast<size_t>(n) > MacStandIn::kDesktopEntryLimit) {
            *tooLarge = true;
            break;
        }
        text->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return !*tooLarge;
}

std::vector<std::string> gSearchFolders;

} // namespace

namespace MacStandIn {

bool PathIsInside(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.empty())
        return false;
    if (folder == "/")
        return path[0] == '/';
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    // The character after the prefix must be a slash, so "/opt/ab" is not inside "/opt/a" while
    // "/opt/a/b" is. The root was handled earlier, because its prefix already ends in that slash.
    return path == f || (path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/');
}

std::vector<std::string> DesktopEntryFolders()
{
    std::vector<std::string> folders;
    folders.push_back(EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share") + "/applications");
    for (const std::string& dir : SplitColons(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
        folders.push_back(dir + "/applications");
    return folders;
}

// Strict about form: a NUL byte, an unclosed group header, or a line without a key before '='
// rejects the whole text, in whichever group it stands. On false, exec and path may already hold
// values from earlier lines. On true they may still be empty, since neither key is required.
bool ParseDesktopEntry(const std::string& text, std::string* exec, std::string* path)
{
    exec->clear();
    path->clear();
    if (text.find('\0') != std::string::npos)
        return false;
    std::istringstream lines(text);
    std::string line;
    bool sawGroup = false, inEntry = false;
    while (std::getline(lines, line)) {
        const std::string t = TrimSpaces(line);
        if (t.empty() || t[0] == '#')
            continue;
        if (t[0] == '[') {
            if (t.back() != ']')
                return false;
            // Groups other than the main one, such as those for desktop actions, are still checked
            // for form, but their Exec and Path keys are not taken. Within the main group a
            // repeated key overwrites the earlier value.
            inEntry = t == "[Desktop Entry]";
            sawGroup = sawGroup || inEntry;
            continue;
        }
        const size_t equals = t.find('=');
        if (equals == std::string::npos || equals == 0)
            return false;
        if (!inEntry)
            continue;
        const std::string key = TrimSpaces(t.substr(0, equals));
        const std::string value = TrimSpaces(t.substr(equals + 1));
        if (key == "Exec")
            *exec = ExecProgram(value);
        else if (key == "Path")
            *path = value;
    }
    return sawGroup;
}

// The suffix test needs at least one character before ".app", and a trailing slash makes it fail.
// lstat rejects a symbolic link to a bundle, while the stat of Info.plist follows links.
bool IsBundleFolder(const std::string& path)
{
    if (path.size() < 5 || path.compare(path.size() - 4, 4, ".app") != 0)
        return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return stat((path + "/Contents/Info.plist").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Tests the path itself, then climbs one component at a time: "/opt/G.app/Contents/MacOS/run"
// reaches "/opt/G.app" after three steps. The innermost bundle wins when bundles are nested. The
// loop ends at "/", which is not tested.
std::string BundleHoldingPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return std::string();
    std::string at = path;
    while (at.size() > 1) {
        if (IsBundleFolder(at))
            return at;
        const size_t slash = at.find_last_of('/');
        at = slash == 0 ? std::string("/") : at.substr(0, slash);
    }
    return std::string();
}

// Goes through the folders in XDG order and skips those that cannot be opened. An entry name found
// in two folders yields two results, as nothing is merged here. Oversized and malformed entries
// are reported on stderr, unreadable ones are passed over silently, and none of them stops the
// listing.
std::vector<DesktopEntryApp> ReadDesktopEntries()
{
    std::vector<DesktopEntryApp> apps;
    for (const std::string& folder : DesktopEntryFolders()) {
        DIR* listing = opendir(folder.c_str());
        if (!listing)
            continue;
        std::vector<std::string> names;
        while (dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0)
                names.push_back(name);
        }
        closedir(listing);
        // readdir gives names in no fixed order; sorting makes the result repeatable.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string file = folder + "/" + name;
            std::string text, exec, workingFolder;
            bool tooLarge = false;
            if (!ReadBounded(file, &text, &tooLarge)) {
                if (tooLarge)
                    std::fprintf(stderr, "desktop entry %s is larger than %zu bytes: skipped\n", file.c_str(), kDesktopEntryLimit);
                continue;
            }
            if (!ParseDesktopEntry(text, &exec, &workingFolder)) {
                std::fprintf(stderr, "desktop entry %s is malformed: skipped\n", file.c_str());
                continue;
            }
            DesktopEntryApp app;
            app.entryPath = file;
            if (!workingFolder.empty() && workingFolder[0] == '/')
                app.named.push_back(workingFolder);
            std::string program = exec;
            // A relative program is joined to an absolute Path= folder when it contains a slash:
            // "bin/run" with "/opt/g" becomes "/opt/g/bin/run". A bare name such as "run" stays as
            // it is and names no folder, since PATH is not searched.
            if (!program.empty() && program[0] != '/' && !workingFolder.empty() && workingFolder[0] == '/' &&
                program.find('/') != std::string::npos)
                program = workingFolder + "/" + program;
            if (!program.empty() && program[0] == '/') {
                const size_t slash = program.find_last_of('/');
                app.named.push_back(slash == 0 ? std::string("/") : program.substr(0, slash));
                app.bundlePath = BundleHoldingPath(program);
            }
            // The program's bundle has precedence; the working folder is asked when the program
            // led to none.
            if (app.bundlePath.empty() && !workingFolder.empty())
                app.bundlePath = BundleHoldingPath(workingFolder);
            std::fflush(stderr);
            apps.push_back(std::move(app));
        }
    }
    return apps;
}

void SetApplicationSearchFolders(const std::vector<std::string>& folders) { gSearchFolders = folders; }

// Folders set by the program come first, then the environment variable, then the defaults.
// Relative parts of the variable are dropped by SplitColons.
std::vector<std::string> ApplicationSearchFolders()
{
    if (!gSearchFolders.empty())
        return gSearchFolders;
    if (const char* folders = std::getenv("QEL_APPLICATION_FOLDERS"); folders && *folders)
        return SplitColons(folders);
    const std::string home = HomeFolder();
    return {"/opt", "/usr/local", "/usr/games", "/usr/local/games", home + "/Applications", home + "/.local/share", home + "/Games"};
}

// Picks the longest mount point that contains the path: with "/" and "/home" mounted, "/home/a"
// gives "/home". A path that realpath cannot resolve is compared as given.
std::string MountPointOf(const std::string& path)
{
    char real[PATH_MAX];
    const std::string resolved = realpath(path.c_str(), real) ? std::string(real) : path;
    std::ifstream in("/proc/self/mountinfo");
    std::string line, best = "/";
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        if (!(fields >> id >> parent >> device >> root >> mountPoint))
            continue;
        // Octal escapes of spaces and the like in mount points.
        std::string decoded;
        for (size_t i = 0; i < mountPoint.size(); ++i) {
            if (mountPoint[i] == '\\' && i + 3 < mountPoint.size()) {
                // Three octal digits follow the backslash: "\040" becomes character 32, a space.
                // The index then skips the digits.
                decoded += static_cast<char>(std::strtol(mountPoint.substr(i + 1, 3).c_str(), nullptr, 8));
                i += 3;
            } else {
                decoded += mountPoint[i];
            }
        }
        if (PathIsInside(resolved, decoded) && decoded.size() > best.size())
            best = decoded;
    }
    return best;
}

// Compares text and does not touch the disk. With user id 1000 the per-mount suffix is
// "/.Trash-1000/files", and something must stand before it.
bool IsTrashFilesFolder(const std::string& folder)
{
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/')
        f.pop_back();
    const std::string home = EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share");
    if (f == home + "/Trash/files")
        return true;
    const std::string suffix = "/.Trash-" + std::to_string(getuid()) + "/files";
    return f.size() > suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace MacStandIn
