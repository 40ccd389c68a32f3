#include "tests/support/PreferencesFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace d3d9_test {

namespace {

class PreferencesFolder : public ::testing::Environment {
public:
    explicit PreferencesFolder(const char* prefix) : mPattern(std::string("/tmp/") + prefix + "-XXXXXX") {}

    void SetUp() override
    {
        if (const char* made = mkdtemp(mPattern.data())) {
            mFolder = made;
            setenv("QEL_FOLDER_ROOT", mFolder.c_str(), 1);
        }
    }
    void TearDown() override
    {
        if (!mFolder.empty())
            std::filesystem::remove_all(mFolder);
    }

private:
    std::string mPattern;
    std::string mFolder;
};

} // namespace

::testing::Environment* AddPreferencesFolder(const char* prefix)
{
    return ::testing::AddGlobalTestEnvironment(new PreferencesFolder(prefix));
}

} // namespace d3d9_test
