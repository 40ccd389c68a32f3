/*
 * Lays out a temporary application bundle and points the process at it through environment
 * variables, so the tests work on folders of their own. One function-local object does this in its
 * constructor, and a file-level constant forces its creation during static initialisation. The
 * path getters return references into that object, and its destructor removes the folder at exit.
 */
#include "platform/shell/tests/ShellTestBundle.h"

#include "platform/shell/LocalizedStrings.h"
#include "sdk/macos/src/PreferencesStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace ShellTest {

namespace {

std::string MakeRoot()
{
    // mkdtemp replaces the X's in place, so the string has to be writable and afterwards holds the
    // real path.
    std::string pattern = (fs::temp_directory_path() / "qo-shell-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
}

// Made at static initialisation, before any test (and before anything asks
// for the main bundle, which is found once per process).
struct TestFolders {
    TestFolders()
    {
        root = MakeRoot();
        // No executable is passed, so only the description and resources are copied. The extra
        // string table is written afterwards, into the finished bundle.
        bundle = LayOutBundle(root, "TestGame", "");
        WriteFile(bundle + "/Contents/Resources/English.lproj/Test.strings",
                  "\"LANGUAGE\" = \"german\";\n\"Greeting\" = \"from the test table\";\n"
                  "\"NotMacRoman\" = \"caf\\u00e9 \\u0416\";\n");
        setenv("QO_MAIN_BUNDLE", bundle.c_str(), 1);
        setenv("QEL_FOLDER_ROOT", (root + "/user").c_str(), 1);
        // The tables are registered only once QO_MAIN_BUNDLE is set, since the main bundle is
        // looked up a single time.
        QEL::AddStringTable(CFSTR("QELCore"));
        QEL::AddStringTable(CFSTR("QVOVT"));
        QEL::AddStringTable(CFSTR("Test"));
    }
    ~TestFolders()
    {
        // With an error code remove_all reports a failure there; an exception must not leave a
        // destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string root;
    std::string bundle;
};

TestFolders& Folders()
{
    // Built on the first call, so a static in another source file that asks for a path earlier
    // still finds the folders made.
    static TestFolders folders;
    return folders;
}

const bool kMadeEarly = (Folders(), true);

} // namespace

const std::string& Root() { return Folders().root; }
const std::string& BundlePath() { return Folders().bundle; }

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string LayOutBundle(const std::string& folder, const std::string& name, const std::string& executable)
{
    const std::string bundle = folder + "/" + name + ".app";
    fs::create_directories(bundle + "/Contents/MacOS");
    fs::copy(QO_APP_BUNDLE_SOURCE "/Contents", bundle + "/Contents", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    if (!executable.empty())
        fs::copy_file(executable, bundle + "/Contents/MacOS/" + name, fs::copy_options::overwrite_existing);
    return bundle;
}

void ForgetPreferences() { MacStandIn::ForgetLoadedPreferences(); }

} // namespace ShellTest
