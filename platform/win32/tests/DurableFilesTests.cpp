// A replaced or copied file is on disk before the call says so: the
// temporary file is synced before the rename, the folder after it, and a
// failed sync fails the call with the old file as it was.
#include "platform/win32/DurableFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// One sync as the hook saw it: what the descriptor names and what the
// target file held at that moment.
struct Sync {
    std::string what;
    std::string target;
};
std::vector<Sync> gSyncs;
fs::path gTarget;
int gFailAt = -1;   // the index of the sync that fails

int RecordingSync(int descriptor)
{
    char name[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), name, sizeof name - 1);
    gSyncs.push_back({length > 0 ? std::string(name, size_t(length)) : "?", fs::exists(gTarget) ? Read(gTarget) : "<none>"});
    if (int(gSyncs.size()) - 1 == gFailAt)
        return -1;
    return fsync(descriptor);
}

class DurableFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qel-durable-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = fs::canonical(pattern);
        gTarget = mFolder / "save.bin";
        gSyncs.clear();
        gFailAt = -1;
        QEL::SetFileSyncHook(RecordingSync);
    }
    void TearDown() override
    {
        QEL::SetFileSyncHook(nullptr);
        fs::remove_all(mFolder);
    }
    fs::path mFolder;
};

TEST_F(DurableFiles, TheFileIsSyncedBeforeItsRenameAndTheFolderAfter)
{
    const std::string big(300000, 'b');   // more than one copy buffer
    Write(mFolder / "source.bin", big);
    const struct {
        const char* name;
        std::function<bool()> replace;
        std::string bytes;
    } rows[] = {
        {"a replacement", [] { return QEL::ReplaceFileDurably(gTarget.string(), "new bytes", 9); }, "new bytes"},
        {"a copy", [&] {
             return QEL::CopyFileDurably((mFolder / "source.bin").string(), gTarget.string()) == QEL::CopyResult::kCopied;
         },
         big},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Write(gTarget, "old");
        gSyncs.clear();
        ASSERT_TRUE(row.replace());
        EXPECT_EQ(Read(gTarget), row.bytes);
        ASSERT_EQ(gSyncs.size(), 2u) << "the file, then the folder";
        EXPECT_EQ(gSyncs[0].what, gTarget.string() + ".tmp");
        EXPECT_EQ(gSyncs[0].target, "old") << "the file is synced before it replaces the old one";
        EXPECT_EQ(gSyncs[1].what, mFolder.string());
        EXPECT_EQ(gSyncs[1].target, row.bytes) << "the folder is synced once the rename is made";
        EXPECT_FALSE(fs::exists(gTarget.string() + ".tmp"));
    }
}

TEST_F(DurableFiles, AFailedSyncFailsTheCallAndAFailedFileSyncKeepsTheOldFile)
{
    for (const int failAt : {0, 1}) {
        SCOPED_TRACE(failAt);
        Write(gTarget, "old");
        gSyncs.clear();
        gFailAt = failAt;
        EXPECT_FALSE(QEL::ReplaceFileDurably(gTarget.string(), "new", 3));
        EXPECT_FALSE(fs::exists(gTarget.string() + ".tmp"));
        if (failAt == 0) {
            EXPECT_EQ(Read(gTarget), "old") << "nothing replaced a file whose bytes may not be on disk";
        }
    }
}

TEST_F(DurableFiles, ACopyOfNothingMakesNothing)
{
    EXPECT_EQ(QEL::CopyFileDurably((mFolder / "missing.bin").string(), gTarget.string()), QEL::CopyResult::kNoSource);
    EXPECT_FALSE(fs::exists(gTarget));
    EXPECT_TRUE(gSyncs.empty());
    EXPECT_EQ(QEL::CopyFileDurably(mFolder.string(), gTarget.string()), QEL::CopyResult::kFailed) << "a folder is no file";
    EXPECT_FALSE(fs::exists(gTarget));
}

} // namespace
