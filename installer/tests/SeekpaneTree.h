// A temporary tree for the pane's tests: HOME and the XDG data folders point
// into it, the application walk starts from its opt/ and Applications/
// folders, and helpers lay out installed copies, desktop entries and the
// installer package that carries the pane and its settings.
#pragma once

#include "sdk/macos/tests/TempFolder.h"

#include <CoreFoundation/CFRunLoop.h>
#include <Foundation/NSMetadata.h>
#include <InstallerPlugins/InstallerPane.h>

#include "sdk/macos/src/AlertBox.h"
#include "sdk/macos/src/LinuxApplications.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace SeekpaneTest {

namespace fs = std::filesystem;

// Sets an environment variable for the fixture's life.
class ScopedEnv {
public:
    // Keeps the name as a bare pointer, so it must outlive the object; string literals do.
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        // An unset variable leaves old_ empty, which is different from a variable set to an empty
        // string. The destructor needs that difference to choose between restoring and unsetting.
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// An empty identifier leaves its key out altogether. The values go into the XML unescaped, so they
// must not contain characters such as & or <.
inline std::string InfoPlist(const std::string& identifier, const std::string& name, const std::string& version)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    if (!identifier.empty())
        text += "<key>CFBundleIdentifier</key><string>" + identifier + "</string>\n";
    text += "<key>CFBundleName</key><string>" + name + "</string>\n";
    text += "<key>CFBundleShortVersionString</key><string>" + version + "</string>\n";
    return text + "</dict>\n</plist>\n";
}

// A settings dictionary from raw XML values: {"TessaryLocateBundleName", "<string>Game.app</string>"}.
inline std::string SettingsPlist(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries)
        text += "<key>" + key + "</key>" + value + "\n";
    return text + "</dict>\n</plist>\n";
}
// Wraps a value for SettingsPlist, which inserts values as raw XML. The text is not escaped here
// either.
inline std::string Str(const std::string& s) { return "<string>" + s + "</string>"; }
inline std::string Int(int v) { return "<integer>" + std::to_string(v) + "</integer>"; }

constexpr const char* kGameId = "com.tessary.quorvaneovertide";

// Stands in for the user at alert boxes: each alert is recorded and answered at once, so tests can
// check its wording without a dialog waiting for input.
struct Alerts {
    struct Shown {
        std::string title, text;
    };
    // A function-local static gives one log for the whole process. Tree's constructor empties it,
    // so each test counts only its own alerts.
    static std::vector<Shown>& log()
    {
        static std::vector<Shown> shown;
        return shown;
    }
    static int Answer(const MacStandIn::AlertBox& alert)
    {
        log().push_back({alert.title, alert.text});
        return 1;
    }
};

class Tree {
public:
    // The three overrides use temp.path, which works because temp is declared before them and is
    // therefore constructed first, whatever the order written here.
    Tree()
        : home_("HOME", temp.path + "/home"), dataHome_("XDG_DATA_HOME", temp.path + "/home/.local/share"),
          dataDirs_("XDG_DATA_DIRS", temp.path + "/usr/share")
    {
        fs::create_directories(temp.path + "/home/.local/share/applications");
        fs::create_directories(temp.path + "/usr/share/applications");
        fs::create_directories(temp.path + "/opt");
        fs::create_directories(temp.path + "/Applications");
        fs::create_directories(temp.path + "/target");
        // Keeps the walk inside the tree, so applications installed on the machine cannot appear
        // in a test's results. home/ is left out on purpose for copies placed there: they are
        // found only by a desktop entry or by browsing.
        MacStandIn::SetApplicationSearchFolders({temp.path + "/opt", temp.path + "/Applications"});
        Alerts::log().clear();
        MacStandIn::SetAlertAnswerHook(&Alerts::Answer);
    }
    // The hook and the search folders are process-wide, so they are reset before the next test.
    // The environment is restored afterwards, as the ScopedEnv members are destroyed.
    ~Tree()
    {
        MacStandIn::SetAlertAnswerHook(nullptr);
        MacStandIn::SetApplicationSearchFolders({});
    }

    std::string path(const std::string& relative) const { return temp.path + "/" + relative; }

    // A copy laid out like the built game: <folder>/<name>/Contents/Info.plist
    // (and its program), with a data file beside the bundle when asked.
    std::string Copy(const std::string& folder, const std::string& name, const std::string& identifier = kGameId,
                     const std::string& version = "1.0", const std::string& datafile = "") const
    {
        const std::string bundle = path(folder + "/" + name);
        temp.Write(folder + "/" + name + "/Contents/Info.plist", InfoPlist(identifier, name, version));
        temp.Write(folder + "/" + name + "/Contents/MacOS/QuorvaneOvertide", "#!/bin/false\n");
        // The data file goes beside the bundle, not inside it: folder "opt/Games" with
        // "Data/main.pak" gives opt/Games/Data/main.pak.
        if (!datafile.empty())
            temp.Write(folder + "/" + datafile, "data");
        return bundle;
    }

    // A desktop entry; entries under home/ come before usr/share/ in XDG order.
    std::string Entry(const std::string& relativeFile, const std::string& exec, const std::string& workingFolder = "") const
    {
        std::string text = "[Desktop Entry]\nType=Application\nName=Game\nExec=" + exec + "\n";
        if (!workingFolder.empty())
            text += "Path=" + workingFolder + "\n";
        return temp.Write(relativeFile, text);
    }
    std::string HomeEntry(const std::string& name, const std::string& bundle) const
    {
        // The program path is quoted because bundle names may contain spaces, as "Another
        // Copy.app" does; unquoted, the command would be split there. %u is the desktop entry
        // placeholder for a URL.
        return Entry("home/.local/share/applications/" + name + ".desktop", "\"" + bundle + "/Contents/MacOS/QuorvaneOvertide\" %u");
    }

    // The package carrying the pane: its bundle (Info.plist, library and
    // strings) in Contents/Plugins, the settings in Contents/Resources.
    // Gives the bundle.
    std::string Package(const std::optional<std::string>& settings, const std::string& strings = "") const
    {
        const std::string bundle = "pkg/Contents/Plugins/Seekpane.bundle";
        temp.Write(bundle + "/Contents/Info.plist", temp.ReadAbsolute(std::string(SEEKPANE_SOURCE_DIR) + "/resources/Info.plist"));
        const fs::path library = fs::path(path(bundle)) / "Contents/MacOS/libSeekpane.so";
        std::error_code ignored;
        fs::create_directories(library.parent_path());
        // A test may build the package twice in one tree. create_symlink fails if the path exists,
        // so an earlier link is removed first; the error code covers the usual case where there is
        // none.
        fs::remove(library, ignored);
        fs::create_symlink(SEEKPANE_LIBRARY, library); // the built library, as the host would load it
        // An empty argument means the project's own English table, so a test cannot ask for an
        // empty table this way.
        const std::string table = !strings.empty() ? strings : temp.ReadAbsolute(std::string(SEEKPANE_SOURCE_DIR) + "/resources/English.lproj/Localizable.strings");
        temp.Write(bundle + "/Contents/Resources/English.lproj/Localizable.strings", table);
        // Without settings no file is written, which is how a test gets a package whose settings
        // are missing.
        if (settings)
            temp.Write("pkg/Contents/Resources/TessaryDefinitions.plist", *settings);
        return path(bundle);
    }

    struct TempWithRead : MacStandInTest::TempFolder {
        // Takes a path outside the temporary folder as it stands. A file that cannot be opened
        // gives an empty string and no error.
        std::string ReadAbsolute(const std::string& file) const
        {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    };
    // Must stay declared above the ScopedEnv members, which build their values from its path.
    // Being destroyed after them, it also outlasts the variables that point into it.
    TempWithRead temp;

private:
    ScopedEnv home_, dataHome_, dataDirs_;
};

// Runs the current thread's loop until the query has finished gathering.
inline bool RunUntilGathered(const NSMetadataQuery* query)
{
    // The steady clock keeps the limit of 20 seconds unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A null query, or one that was not started, is not gathering, so the result is true at once.
    // True therefore means there is nothing left to wait for, not that a search took place.
    while (query && query->isGathering()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Runs in short slices of at most 0.01 seconds, returning early once a source is handled,
        // so the end of gathering and the deadline are both noticed promptly.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, true);
    }
    return true;
}

// The pane library opened as the installer opens it, and its entry.
struct PaneLibrary {
    PaneLibrary()
    {
        // RTLD_NOW resolves the symbols at opening, so an unresolved function makes dlopen fail
        // here instead of in the middle of a test. On failure handle, create and release all stay
        // null.
        handle = dlopen(SEEKPANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            // The entry points are looked up by their plain exported names; dlsym gives null for a
            // name the library does not export.
            create = reinterpret_cast<InstallerPaneCreateFunction>(dlsym(handle, "LocateSoftwarePane_create"));
            release = reinterpret_cast<InstallerPaneReleaseFunction>(dlsym(handle, "LocateSoftwarePane_release"));
        }
    }
    // Closing may unmap the library's code, so a pane it made must be released before this runs.
    ~PaneLibrary()
    {
        if (handle)
            dlclose(handle);
    }
    void* handle = nullptr;
    InstallerPaneCreateFunction create = nullptr;
    InstallerPaneReleaseFunction release = nullptr;
};

inline std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ignored;
    // If the folder cannot be opened, the iterator equals the end iterator and the result is an
    // empty list.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::none, ignored); it != fs::recursive_directory_iterator(); ++it)
        names.push_back(it->path().string());
    // Directory order is unspecified, so sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Compares the link's stored text and does not resolve it, so a different spelling of the same
// place does not match. A missing path or an ordinary file gives false, since symlink_status does
// not follow links.
inline bool IsLinkTo(const std::string& link, const std::string& content)
{
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(link, error)) && fs::read_symlink(link, error).string() == content;
}

} // namespace SeekpaneTest
