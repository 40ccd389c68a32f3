// The platform services wrapper's fixed answers and its save and load
// requests, served as whole files in the test bundle's documents folder.
#include "input/PlatformWrapperDX.h"

#include "platform/shell/GameInternal.h"
#include "platform/shell/tests/ShellTestBundle.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string>* gReports = nullptr;

void OnStatus(PlatformWrapperBase::SaveDataStatus status, void* user)
{
    gReports->push_back("status " + std::to_string(status) + (user ? " user" : ""));
}

void OnError(PlatformWrapperBase::SaveDataError error, void* user)
{
    gReports->push_back("error " + std::to_string(error) + (user ? " user" : ""));
}

class SaveAndLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[1024] = {};
        ASSERT_TRUE(Tessary::Win::GetDocumentsPath(folder, sizeof folder));
        mFolder = folder;
        ASSERT_FALSE(mFolder.empty());
        ASSERT_EQ(mFolder.rfind(ShellTest::Root(), 0), 0u) << "the documents folder lies in the test's folder";
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        gReports = &mReports;
        mWrapper.SetSaveStatusCallback(OnStatus);
        mWrapper.SetSaveErrorCallback(OnError);
    }

    void TearDown() override
    {
        mWrapper.SetSaveDataTarget(0, nullptr);
        mWrapper.SetLoadDataTarget(0, nullptr);
        mWrapper.SetSaveStatusCallback(nullptr);
        mWrapper.SetSaveErrorCallback(nullptr);
        gReports = nullptr;
        fs::remove_all(mFolder);
    }

    // The reports of one update, emptied.
    std::vector<std::string> Serve()
    {
        mReports.clear();
        mWrapper.Update(1.0f / 30.0f);
        return mReports;
    }

    std::string File(const std::string& name) { return ShellTest::ReadFile(mFolder + "/" + name); }
    void Write(const std::string& name, const std::string& text) { ShellTest::WriteFile(mFolder + "/" + name, text); }

    PlatformWrapperDX& mWrapper = PlatformWrapperDX::Instance();
    std::string mFolder;
    std::vector<std::string> mReports;
};

using Reports = std::vector<std::string>;
const Reports kSucceeded = {"status 4"};

PlatformWrapperBase::SaveRequest Save(const char* name, const std::string& data)
{
    PlatformWrapperBase::SaveRequest request;
    request.fileName = name;
    request.data = data.data();
    request.size = uint32_t(data.size());
    return request;
}

TEST_F(SaveAndLoad, ASaveAndALoadOfOneFrameAreServedInTwoUpdatesSaveFirst)
{
    const std::string data = "progress record";
    const auto save = Save("QVOVT.BIN", data);
    std::array<char, 15> buffer{};
    const PlatformWrapperBase::LoadRequest load{"QVOVT.BIN", buffer.data(), uint32_t(buffer.size())};
    EXPECT_EQ(mWrapper.SetLoadDataTarget(0, &load), 1);
    EXPECT_EQ(mWrapper.SetSaveDataTarget(0, &save), 1);

    EXPECT_EQ(Serve(), kSucceeded);
    EXPECT_EQ(File("QVOVT.BIN"), data);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(15, '\0')) << "the load waits for the next update";
    EXPECT_FALSE(fs::exists(mFolder + "/QVOVT.BIN.tmp"));

    EXPECT_EQ(Serve(), kSucceeded);
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), data);
    EXPECT_EQ(Serve(), Reports{}) << "each request is served once";
}

TEST_F(SaveAndLoad, LoadsReportMissingShortAndLongFiles)
{
    Write("short.bin", "abc");
    Write("long.bin", "0123456789");
    const struct {
        const char* name;
        Reports reports;
        std::string buffer;   // after the update; the buffer starts as eight '-'
    } cases[] = {
        {"missing.bin", {"error 6", "status 5"}, "--------"},
        {"short.bin", {"error 5", "status 5"}, "abc-----"},
        {"long.bin", {"status 4"}, "012345--"},
    };
    for (const auto& c : cases) {
        std::string buffer(8, '-');
        const PlatformWrapperBase::LoadRequest load{c.name, buffer.data(), 6};
        mWrapper.SetLoadDataTarget(0, &load);
        EXPECT_EQ(Serve(), c.reports) << c.name;
        EXPECT_EQ(buffer, c.buffer) << c.name;
    }
}

TEST_F(SaveAndLoad, ASecondSaveBeforeTheUpdateReplacesTheFirst)
{
    const std::string first = "first", second = "second";
    const auto a = Save("slot.bin", first);
    const auto b = Save("slot.bin", second);
    mWrapper.SetSaveDataTarget(0, &a);
    mWrapper.SetSaveDataTarget(0, &b);
    EXPECT_EQ(Serve(), kSucceeded);
    EXPECT_EQ(File("slot.bin"), second);
    EXPECT_EQ(Serve(), Reports{});
}

TEST_F(SaveAndLoad, NamesOutsideTheDocumentsFolderAreRefused)
{
    Write("kept.bin", "secret");
    const std::string data = "overwrite";
    for (const char* name : {"..\\x", "../kept.bin", "sub/kept.bin", "..", ".", "", static_cast<const char*>(nullptr)}) {
        const std::string shown = name ? name : "(null)";
        const auto save = Save(name, data);
        mWrapper.SetSaveDataTarget(0, &save);
        EXPECT_EQ(Serve(), (Reports{"error 7", "status 5"})) << shown;
        std::string buffer(6, '-');
        const PlatformWrapperBase::LoadRequest load{name, buffer.data(), 6};
        mWrapper.SetLoadDataTarget(0, &load);
        EXPECT_EQ(Serve(), (Reports{"error 6", "status 5"})) << shown;
        EXPECT_EQ(buffer, "------") << shown;
    }
    EXPECT_EQ(File("kept.bin"), "secret");
    EXPECT_FALSE(fs::exists(fs::path(mFolder).parent_path() / "x"));
    EXPECT_FALSE(fs::exists(fs::path(mFolder).parent_path() / "..\\x"));
}

TEST_F(SaveAndLoad, AFailedWriteKeepsThePreviousSave)
{
    Write("QVOVT.BIN", "previous");
    fs::create_directory(mFolder + "/QVOVT.BIN.tmp");   // the temporary file cannot be made
    const std::string data = "new progress";
    const auto save = Save("QVOVT.BIN", data);
    mWrapper.SetSaveDataTarget(0, &save);
    EXPECT_EQ(Serve(), (Reports{"error 7", "status 5"}));
    EXPECT_EQ(File("QVOVT.BIN"), "previous");

    fs::remove(mFolder + "/QVOVT.BIN.tmp");
    PlatformWrapperBase::SaveRequest noData = Save("QVOVT.BIN", data);
    noData.data = nullptr;
    mWrapper.SetSaveDataTarget(0, &noData);
    EXPECT_EQ(Serve(), (Reports{"error 7", "status 5"}));
    EXPECT_EQ(File("QVOVT.BIN"), "previous");
}

TEST_F(SaveAndLoad, RequestsWithoutCallbacksAreServedSilently)
{
    mWrapper.SetSaveStatusCallback(nullptr);
    mWrapper.SetSaveErrorCallback(nullptr);
    const std::string data = "quiet";
    const auto save = Save("quiet.bin", data);
    mWrapper.SetSaveDataTarget(0, &save);
    EXPECT_EQ(Serve(), Reports{});
    EXPECT_EQ(File("quiet.bin"), data);
}

// Every service this platform answers with a fixed result, through the
// interface the game calls.
TEST(PlatformWrapper, FixedAnswersOfTheServiceTable)
{
    PlatformWrapperBase& wrapper = PlatformWrapperDX::Instance();
    const struct {
        const char* slot;
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"IsWaitingOnSystemUI", [&] { return int(wrapper.IsWaitingOnSystemUI()); }, 0},
        {"LoginSystemUser", [&] { return int(wrapper.LoginSystemUser(2)); }, 1},
        {"IsWaitingOnUserLogin", [&] { return int(wrapper.IsWaitingOnUserLogin()); }, 0},
        {"IsSystemUserLoggedIn", [&] { return int(wrapper.IsSystemUserLoggedIn(3)); }, 1},
        {"SetAccomplishment", [&] { return int(wrapper.SetAccomplishment(0, 17)); }, 1},
        {"IsAccomplishmentSet", [&] { return int(wrapper.IsAccomplishmentSet(1, 12345)); }, 1},
        {"GetPendingNotificationFlags", [&] { return int(wrapper.GetPendingNotificationFlags()); }, 0},
        {"CheckAndClearNotificationFlag after setting it",
         [&] {
             wrapper.SetPendingNotificationFlag(PlatformWrapperBase::kNotifyUserChanged);
             return int(wrapper.CheckAndClearNotificationFlag(PlatformWrapperBase::kNotifyUserChanged));
         },
         0},
        {"DeleteSaveData", [&] { return int(wrapper.DeleteSaveData(0)); }, 0},
        {"DoesPlatformSupportDeleting", [&] { return int(wrapper.DoesPlatformSupportDeleting()); }, 0},
        {"IsSaveSystemActive", [&] { return int(wrapper.IsSaveSystemActive()); }, 1},
        {"InitializeFileCache", [&] { return int(wrapper.InitializeFileCache(true, 4096)); }, 1},
        {"CacheFileAsync", [&] { return int(wrapper.CacheFileAsync("LevelPacks\\a_pc.lp")); }, 1},
        {"DeleteCachedFileAsync", [&] { return int(wrapper.DeleteCachedFileAsync("LevelPacks\\a_pc.lp")); }, 1},
        {"BlockingFileCopyToCache", [&] { return int(wrapper.BlockingFileCopyToCache("LevelPacks\\a_pc.lp")); }, 0},
        {"IsUserPrefYAxisInversion", [&] { return int(wrapper.IsUserPrefYAxisInversion(0)); }, 0},
        {"GetUserPrefDifficulty", [&] { return wrapper.GetUserPrefDifficulty(3); }, 1},
        {"IsApplicationInactive while inactive",
         [&] {
             Tessary::Win::WindowProc(nullptr, WM_ACTIVATEAPP, 0, 0);
             return int(wrapper.IsApplicationInactive());
         },
         1},
        {"IsApplicationInactive while active",
         [&] {
             Tessary::Win::WindowProc(nullptr, WM_ACTIVATEAPP, 1, 0);
             return int(wrapper.IsApplicationInactive());
         },
         0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.slot;

    // The services that store nothing accept anything.
    wrapper.Initialize();
    wrapper.MovieSubmit();
    wrapper.CacheLoadingMovie_Blocking("FMV\\FMV-LoadScreen.wmv");
    wrapper.ClearSelectedDevices(true);
    wrapper.SetStorageDeviceChangedCallback([] { FAIL(); });
    wrapper.SetUserLoginStateCallback([](int, PlatformWrapperBase::UserLoginState) { FAIL(); });
    wrapper.SetReturnToMainMenuCallback([](const char*) { FAIL(); });
    wrapper.SetCacheRequestCallback([] { return false; });
    wrapper.SetUserPresence(0, 3);
    wrapper.ClearFileCache();
    wrapper.TerminateFileCache();
    wrapper.Update(0.0f);
}

} // namespace
