/*
 * Runs the Core Services File Manager calls against real files in a temporary folder that is made
 * for each test and deleted after it. Paths become FSRefs, the calls under test work on those, and
 * the results are compared with what std::filesystem and plain streams see. The environment
 * decides where the user folders lie: the fixture points QEL_FOLDER_ROOT at the temporary folder,
 * and the test of the desktop's own settings removes that variable first.
 */
#include <CoreServices/CoreServices.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

class FileManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qel-fm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        setenv("QEL_FOLDER_ROOT", mRoot.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("QEL_FOLDER_ROOT");
        // Emptying a folder needs write and search rights on it, so the owner's rights on the root
        // are added back before the removal.
        fs::permissions(mRoot, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(mRoot);
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed
    // lookup is thus reported with its path and the test goes on with the FSRef as it is.
    FSRef Ref(const std::string& path)
    {
        FSRef ref {};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr) << path;
        return ref;
    }

    // Widens each char to one 16-bit unit, which is correct for ASCII text only.
    static std::u16string Units(const char* ascii) { return std::u16string(ascii, ascii + std::strlen(ascii)); }

    std::string mRoot;
};

TEST_F(FileManager, FindFolderMapsTypesUnderTheFolderRootAndCreatesThem)
{
    struct Case {
        OSType type;
        const char* leaf;
    };
    const Case cases[] = {
        { kDocumentsFolderType, "Documents" },       { kApplicationSupportFolderType, "Application Support" },
        { kPreferencesFolderType, "Preferences" },   { kCachedDataFolderType, "Caches" },
        { kTemporaryFolderType, "Temporary Items" }, { kLogsFolderType, "Logs" },
        { kDesktopFolderType, "Desktop" },           { kPictureDocumentsFolderType, "Pictures" },
    };
    for (const Case& c : cases) {
        FSRef ref {};
        // The root starts empty, so without permission to create, each folder must be reported as
        // missing. The next call creates it, which makes the order of the two matter.
        EXPECT_EQ(FSFindFolder(kUserDomain, c.type, kDontCreateFolder, &ref), fnfErr) << c.leaf;
        ASSERT_EQ(FSFindFolder(kUserDomain, c.type, kCreateFolder, &ref), noErr) << c.leaf;
        UInt8 path[1024];
        ASSERT_EQ(FSRefMakePath(&ref, path, sizeof(path)), noErr);
        // The returned path has symbolic links resolved, so the root is resolved too. Otherwise
        // the two would differ wherever /tmp is a link.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), fs::canonical(mRoot).string() + "/" + c.leaf);
    }
    FSRef ref {};
    // Permission to create does not help with an unknown type, since there is no folder name to
    // create for it.
    EXPECT_EQ(FSFindFolder(kUserDomain, 0x6E6F6E65 /* 'none' */, kCreateFolder, &ref), fnfErr);
}

// Without the folder root the pictures, documents and desktop folders are
// the desktop's: the variable when it names an absolute path, else its line
// in the user-dirs file of the configuration folder (a "$HOME/" path or an
// absolute one), else the usual folder under home.
TEST_F(FileManager, TheUserFoldersAreTheOnesTheDesktopsUserDirsNames)
{
    // While this variable is set the folders lie under it, so it has to go before the desktop's
    // settings can have an effect.
    unsetenv("QEL_FOLDER_ROOT");
    const std::string home = mRoot + "/home", config = mRoot + "/config";
    fs::create_directories(config);
    const char* saved[] = {"HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR"};
    std::string before[5];
    // A separate flag records whether a variable existed, because an empty value and an unset
    // variable must be told apart when they are restored.
    bool had[5] = {};
    for (int i = 0; i < 5; ++i)
        if (const char* value = std::getenv(saved[i]))
            had[i] = true, before[i] = value;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const struct Folder {
        OSType type;
        std::string variable, usual;
    } folders[] = {
        {kPictureDocumentsFolderType, "XDG_PICTURES_DIR", "Pictures"},
        {kDocumentsFolderType, "XDG_DOCUMENTS_DIR", "Documents"},
        {kDesktopFolderType, "XDG_DESKTOP_DIR", "Desktop"},
    };
    for (const Folder& folder : folders) {
        SCOPED_TRACE(folder.variable);
        // All three variables are cleared for each folder, so that a value from the user's session
        // or from the previous round cannot decide the result.
        for (const Folder& other : folders)
            unsetenv(other.variable.c_str());
        struct Case {
            const char* variable;   // the folder's variable, or null for none
            std::string userDirs;   // the user-dirs file, or empty for none
            std::string expected;
        };
        // Kept in a named string because the table below stores a pointer to its characters.
        const std::string fromEnvironment = mRoot + "/from-env";
        const std::string v = folder.variable;
        // For the pictures folder, the second row has a comment and a music line to skip before
        // "$HOME/Eigen" gives home/Eigen. A relative path, in the file or in the variable, is
        // ignored and gives home/Pictures. The fifth row sets both sources, and the variable wins.
        const Case cases[] = {
            {nullptr, "", home + "/" + folder.usual},
            {nullptr, "# written by the desktop\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n" + v + "=\"$HOME/Eigen\"\n", home + "/Eigen"},
            {nullptr, v + "=\"" + mRoot + "/elsewhere\"\n", mRoot + "/elsewhere"},
            {nullptr, v + "=\"relative\"\n", home + "/" + folder.usual},
            {fromEnvironment.c_str(), v + "=\"$HOME/Eigen\"\n", mRoot + "/from-env"},
            {"relative", "", home + "/" + folder.usual},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expected);
            if (c.variable)
                setenv(v.c_str(), c.variable, 1);
            else
                unsetenv(v.c_str());
            // Removing the old file first lets an empty entry in the table mean that there is no
            // file, not that the last row's file remains.
            fs::remove(config + "/user-dirs.dirs");
            if (!c.userDirs.empty())
                std::ofstream(config + "/user-dirs.dirs") << c.userDirs;
            FSRef ref {};
            // The folder has to be created here, because fs::canonical below fails for a path that
            // does not exist.
            ASSERT_EQ(FSFindFolder(kUserDomain, folder.type, kCreateFolder, &ref), noErr);
            UInt8 path[1024];
            ASSERT_EQ(FSRefMakePath(&ref, path, sizeof(path)), noErr);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), fs::canonical(c.expected).string());
        }
    }
    for (int i = 0; i < 5; ++i)
        if (had[i])
            setenv(saved[i], before[i].c_str(), 1);
        else
            unsetenv(saved[i]);
}

TEST_F(FileManager, ForksReadWriteAndReportEndOfFile)
{
    const FSRef folder = Ref(mRoot);
    const std::u16string name = Units("data.bin");
    FSRef file {};
    ASSERT_EQ(FSCreateFileUnicode(&folder, name.size(), reinterpret_cast<const UniChar*>(name.data()), 0, nullptr,
                                  &file, nullptr),
              noErr);
    // The same name in the same folder is refused as a duplicate. The new FSRef is optional, so
    // null is passed for it.
    EXPECT_EQ(FSCreateFileUnicode(&folder, name.size(), reinterpret_cast<const UniChar*>(name.data()), 0, nullptr,
                                  nullptr, nullptr),
              dupFNErr);
    FSIORefNum fork = 0;
    ASSERT_EQ(FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &fork), noErr);
    ByteCount done = 0;
    EXPECT_EQ(FSWriteFork(fork, fsFromStart, 0, 10, "0123456789", &done), noErr);
    EXPECT_EQ(done, 10u);
    char buffer[16] = {};
    // Asks for 8 bytes at offset 6 of a 10-byte file. Only 4 are left, so the call reports end of
    // file but still delivers "6789" and a count of 4.
    EXPECT_EQ(FSReadFork(fork, fsFromStart, 6, 8, buffer, &done), eofErr);
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    SInt64 size = 0;
    EXPECT_EQ(FSGetForkSize(fork, &size), noErr);
    EXPECT_EQ(size, 10);
    // The new size is measured from the start of the fork, so offset 0 empties the file.
    EXPECT_EQ(FSSetForkSize(fork, fsFromStart, 0), noErr);
    EXPECT_EQ(FSGetForkSize(fork, &size), noErr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(FSCloseFork(fork), noErr);
    // The first close ended the reference number, so using it again is an error.
    EXPECT_EQ(FSCloseFork(fork), rfNumErr);
}

TEST_F(FileManager, AsynchronousReadCompletesThroughItsRoutine)
{
    std::ofstream(mRoot + "/async.txt") << "asynchronous";
    const FSRef file = Ref(mRoot + "/async.txt");
    FSIORefNum fork = 0;
    ASSERT_EQ(FSOpenFork(&file, 0, nullptr, fsRdPerm, &fork), noErr);
    // A lambda without captures can become a plain function pointer, but it can then reach only
    // variables with static storage. Being static, the counter keeps its value if the test is
    // repeated, hence the reset below.
    static std::atomic<int> completions;
    completions = 0;
    char buffer[32] = {};
    FSForkIOParam request {};
    request.ioCompletion = [](FSForkIOParam*) { ++completions; };
    request.forkRefNum = fork;
    request.positionMode = fsFromStart;
    // "asynchronous" has 12 characters, so from offset 5 there are 7 left: "hronous". The 20
    // requested bytes cannot be filled, and the read ends with eofErr.
    request.positionOffset = 5;
    request.buffer = buffer;
    request.requestCount = 20;
    PBReadForkAsync(&request);
    // The request and the buffer live on this stack frame, so the test must not move on until the
    // completion routine has run.
    while (completions.load() == 0)
        std::this_thread::yield();
    // The result may have been written by another thread, so it is read atomically.
    EXPECT_EQ(std::atomic_ref<OSErr>(const_cast<OSErr&>(request.ioResult)).load(), eofErr);
    EXPECT_EQ(request.actualCount, 7u);
    EXPECT_EQ(std::string(buffer), "hronous");
    FSCloseFork(fork);
}

TEST_F(FileManager, CatalogInfoAndIterationSeeFoldersFilesAndFinderInfo)
{
    fs::create_directory(mRoot + "/sub");
    std::ofstream(mRoot + "/a.txt") << "12345";
    std::ofstream(mRoot + "/.hidden") << "x";
    FSRef file = Ref(mRoot + "/a.txt");
    FSCatalogInfo info {};
    FileInfo finder {};
    finder.fileType = 0x54455854;     // 'TEXT'
    finder.fileCreator = 0x74747874;  // 'ttxt'
    // The catalog record holds Finder info as raw bytes, so the typed record is copied in and out
    // with memcpy.
    std::memcpy(info.finderInfo, &finder, sizeof(finder));
    ASSERT_EQ(FSSetCatalogInfo(&file, kFSCatInfoFinderInfo, &info), noErr);
    // Wiping the record makes sure that the type and creator checked below were read from the file
    // and are not left over from the call that set them.
    std::memset(&info, 0, sizeof(info));
    HFSUniStr255 name {};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoGettableInfo, &info, &name, nullptr, nullptr), noErr);
    EXPECT_EQ(info.dataLogicalSize, 5u);
    EXPECT_EQ(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    std::memcpy(&finder, info.finderInfo, sizeof(finder));
    EXPECT_EQ(finder.fileType, 0x54455854u);
    EXPECT_EQ(finder.fileCreator, 0x74747874u);
    // The name comes with a length in 16-bit units, so that length is used and no terminator is
    // expected.
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(name.unicode), name.length), Units("a.txt"));

    const FSRef folder = Ref(mRoot);
    FSIterator iterator = nullptr;
    ASSERT_EQ(FSOpenIterator(&folder, kFSIterateFlat, &iterator), noErr);
    std::set<std::string> seen;
    // Entries arrive at most two at a time, so the three in the folder need at least two
    // successful calls. A batch is looked at only if its call returned noErr, and any other result
    // ends the loop.
    for (;;) {
        FSCatalogInfo infos[2];
        HFSUniStr255 names[2];
        ItemCount count = 0;
        if (FSGetCatalogInfoBulk(iterator, 2, &count, nullptr, kFSCatInfoGettableInfo, infos, nullptr, nullptr,
                                 names) != noErr)
            break;
        for (ItemCount i = 0; i < count; ++i) {
            std::string leaf(names[i].unicode, names[i].unicode + names[i].length);
            FileInfo f {};
            std::memcpy(&f, infos[i].finderInfo, sizeof(f));
            if (infos[i].nodeFlags & kFSNodeIsDirectoryMask)
                leaf += "/";
            // No Finder info was set on ".hidden", so its invisible flag has to come from the
            // leading dot in its name.
            if (f.finderFlags & kIsInvisible)
                leaf += " (invisible)";
            seen.insert(leaf);
        }
    }
    FSCloseIterator(iterator);
    // A set is compared, so the order in which the iterator returns the entries does not matter.
    EXPECT_EQ(seen, (std::set<std::string> { "sub/", "a.txt", ".hidden (invisible)" }));
}

}  // namespace
