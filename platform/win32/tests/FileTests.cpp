/*
 * Exercises the Win32 file layer against a real disk: path conversion, C runtime wrappers, file
 * handles, overlapped reads, directory searches and the data folder. The usual pattern is to act
 * through the layer with backslash paths and then inspect the result with std::filesystem or plain
 * streams, so a conversion error cannot hide by happening on both sides. The fixture supplies a
 * private working directory and a separate root for the special folders. Working directory,
 * environment variable and bundle path belong to the whole process, so two of these tests must not
 * run at once in one process. The fixture restores the first two; the test that sets the bundle
 * path clears it itself.
 */
#include <windows.h>

#include "platform/win32/CRuntimeFiles.h"
#include "platform/win32/FileRoutines.h"
#include "platform/win32/FileTypeMap.h"
#include "platform/win32/PathConversion.h"

#include <CoreServices/CoreServices.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh data folder (the working directory) with the
// special folders under it.
class Win32Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array; afterwards it
        // holds the name of the created folder.
        char pattern[] = "/tmp/qel-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Resolving symbolic links here lets expected strings built from mRoot equal paths that
        // the layer reports after resolving them, such as the one from FSRefMakePath.
        mRoot = fs::canonical(pattern).string();
        mOldDirectory = fs::current_path();
        fs::create_directory(mRoot + "/Data");
        fs::current_path(mRoot + "/Data");
        // The User folder is not created here, so a test that writes below it also shows that the
        // missing parents get made.
        setenv("QEL_FOLDER_ROOT", (mRoot + "/User").c_str(), 1);
        QEL::SetGameName("TestGame");
    }
    void TearDown() override
    {
        // Leave the folder before deleting it. Otherwise the process would keep a working
        // directory that no longer exists, and current_path() in the next SetUp would throw.
        fs::current_path(mOldDirectory);
        unsetenv("QEL_FOLDER_ROOT");
        fs::remove_all(mRoot);
    }
    void Write(const std::string& path, const std::string& bytes)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the next call can already read the bytes.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, so a comparison with "" does not
        // prove that the file exists.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string mRoot;
    fs::path mOldDirectory;
};

// Checks the rules of conversion in both directions: separators are swapped, a drive letter is
// dropped, and a known folder token becomes that folder plus the game name. An unknown token stays
// as ordinary text and the conversion still succeeds.
TEST_F(Win32Files, GamePathsConvertToSystemPaths)
{
    struct Case {
        const char* game;
        std::string system;
    };
    const std::string user = mRoot + "/User";
    const Case cases[] = {
        { "Levels\\Packs\\a.lp", "Levels/Packs/a.lp" },
        { "C:\\Program Files\\x.txt", "/Program Files/x.txt" },
        { "{kDocumentsFolderType}\\Saves\\slot1.sav", user + "/Documents/Tessary/TestGame/Saves/slot1.sav" },
        { "{kCachedDataFolderType}\\c.bin", user + "/Caches/TestGame/c.bin" },
        { "{kTemporaryFolderType}\\t", user + "/Temporary Items/TestGame/t" },
        { "{kMacVolumeName}Macintosh HD\\Users\\me", "/Users/me" },
        { "{kUnknownFolder}\\x", "{kUnknownFolder}/x" },
        { "caf\x8E.txt", "caf\xC3\xA9.txt" },  // Mac Roman e-acute becomes UTF-8
    };
    for (const Case& c : cases) {
        std::string system;
        ASSERT_TRUE(QEL::ToSystemPath(c.game, &system)) << c.game;
        EXPECT_EQ(system, c.system) << c.game;
    }
    // The wide variant understands the same tokens. Its result is narrowed to UTF-8 for the
    // comparison, where the single character U+00E9 becomes the two bytes C3 A9.
    std::wstring wide;
    ASSERT_TRUE(QEL::ConvertWidePath(L"{kLogsFolderType}\\run\u00E9.log", &wide));
    std::string narrow;
    ASSERT_TRUE(QEL::WideToNarrow(wide.c_str(), &narrow, kCFStringEncodingUTF8));
    EXPECT_EQ(narrow, user + "/Logs/TestGame/run\xC3\xA9.log");
    // Going back, the leading slash becomes a leading backslash with no drive letter added, and
    // the two bytes C3 A9 shrink to the one Mac Roman byte 8E.
    std::string back;
    ASSERT_TRUE(QEL::ToGamePath("/a/b\xC3\xA9", &back));
    EXPECT_EQ(back, "\\a\\b\x8E");
}

// An over-long path has to fail as a whole, because a shortened name could open or create some
// other file. The refusal shows as false, as a null stream with errno, or as INVALID_HANDLE_VALUE
// with a last error, depending on the entry point. The two lengths place the limit between 1000
// and 1100 characters.
TEST_F(Win32Files, PathsLongerThanTheWorkingBufferAreRefusedNotCut)
{
    const std::string longName(1100, 'x');
    // A marker value, to show that a refused conversion leaves the caller's string alone.
    std::string system = "unchanged";
    EXPECT_FALSE(QEL::ToSystemPath(longName.c_str(), &system));
    EXPECT_EQ(system, "unchanged");
    // Cleared first, so the value checked below can only come from this fopen call.
    errno = 0;
    EXPECT_EQ(QEL::fopen(longName.c_str(), "w"), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(CreateFileA(longName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    const std::string fits(1000, 'y');
    EXPECT_TRUE(QEL::ToSystemPath(fits.c_str(), &system));
}

TEST_F(Win32Files, FopenForWritingCreatesTheFolderChain)
{
    // Opening for reading must not leave folders behind when the file is missing.
    EXPECT_EQ(QEL::fopen("Missing\\Dir\\old.txt", "rb"), nullptr);
    EXPECT_FALSE(fs::exists("Missing"));
    FILE* file = QEL::fopen("Sub\\Dir\\new.txt", "w");
    ASSERT_NE(file, nullptr);
    std::fputs("hello", file);
    std::fclose(file);
    EXPECT_EQ(Read("Sub/Dir/new.txt"), "hello");

    // Append mode builds the chain too. Here nothing exists below the test root's User folder, so
    // the whole path down to Saves has to be made.
    FILE* saved = QEL::fopen("{kDocumentsFolderType}\\Saves\\one.sav", "ab");
    ASSERT_NE(saved, nullptr);
    std::fclose(saved);
    EXPECT_TRUE(fs::exists(mRoot + "/User/Documents/Tessary/TestGame/Saves/one.sav"));

    EXPECT_EQ(QEL::rename("Sub\\Dir\\new.txt", "Sub\\moved.txt"), 0);
    struct stat st {};
    EXPECT_EQ(QEL::_stat("Sub\\moved.txt", &st), 0);
    // Five bytes is the length of "hello", so the rename carried the contents along.
    EXPECT_EQ(st.st_size, 5);
    EXPECT_EQ(QEL::unlink("Sub\\moved.txt"), 0);
    // The file is already gone after unlink, so this second deletion has to report failure.
    EXPECT_EQ(QEL::remove("Sub\\moved.txt"), -1);
    EXPECT_EQ(QEL::_mkdir("Sub\\Made"), 0);
    EXPECT_TRUE(fs::is_directory("Sub/Made"));
}

// A lone carriage return, a lone line feed and the pair each end one line and come back as a
// single "\n". In "\r\r\n\n" the first \r stands alone, the following \r\n is one ending and the
// last \n another, which makes three empty lines. A last line without an ending is returned as it
// is.
TEST_F(Win32Files, FgetsEndsLinesAtCarriageReturnLineFeedOrBoth)
{
    struct Case {
        std::string bytes;
        // The size includes the terminator: with 4, three characters fit, so "abcdef" arrives as
        // "abc" and "def".
        int size;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "ab\r\ncd\ref", 64, { "ab\n", "cd\n", "ef" } },
        { "one\ntwo\n", 64, { "one\n", "two\n" } },
        { "\r\r\n\n", 64, { "\n", "\n", "\n" } },
        { "abcdef", 4, { "abc", "def" } },
        { "", 64, {} },
    };
    for (const Case& c : cases) {
        Write("lines.txt", c.bytes);
        FILE* file = std::fopen("lines.txt", "rb");
        ASSERT_NE(file, nullptr);
        std::vector<std::string> lines;
        char buffer[64];
        while (QEL::fgets(buffer, c.size, file) != nullptr)
            lines.push_back(buffer);
        EXPECT_EQ(lines, c.lines);
        std::fclose(file);
    }
    // The file is still the empty one from the last case. A size of 1 has room for the terminator
    // alone and must succeed even at end of file, while a size of 0 has no room for anything and
    // gives null.
    FILE* file = std::fopen("lines.txt", "rb");
    char one[1] = { 'x' };
    EXPECT_EQ(QEL::fgets(one, 1, file), one);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(QEL::fgets(one, 0, file), nullptr);
    std::fclose(file);
}

TEST_F(Win32Files, OpenWithCreateGivesTheExtensionsTypeAndCreator)
{
    // The creator is passed before the type, the reverse of the order in which the checks below
    // read them.
    QEL::RegisterFilenameExtension(".txt", 0x74747874 /* 'ttxt' */, 0x54455854 /* 'TEXT' */);
    const int fd = QEL::_open("notes.txt", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    FSRef ref {};
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>("notes.txt"), &ref, nullptr), noErr);
    FSCatalogInfo info {};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    FileInfo finder {};
    // FSCatalogInfo holds the Finder information as raw bytes, so it is copied into the structure
    // that names its fields.
    std::memcpy(&finder, info.finderInfo, sizeof(finder));
    EXPECT_EQ(finder.fileType, 0x54455854u);
    EXPECT_EQ(finder.fileCreator, 0x74747874u);
    // The fixture does not reset extension registrations, so the test registers zeros for its
    // extension to keep its codes from reaching later tests.
    QEL::RegisterFilenameExtension(".txt", 0, 0);
}

// Walks one file through the creation dispositions, and fixes how a synchronous handle reports
// sizes and the end of the file.
TEST_F(Win32Files, CreateFileDispositionsAndSynchronousReads)
{
    // Start from zero, so that the code checked below must have been set by the failing call.
    SetLastError(0);
    EXPECT_EQ(CreateFileA("missing.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // This access word contains neither GENERIC_READ nor GENERIC_WRITE, so the call is refused
    // even though OPEN_ALWAYS could have created the file.
    EXPECT_EQ(CreateFileA("x.bin", 0x1234, 0, nullptr, OPEN_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);

    // OPEN_ALWAYS creates the missing file even for read access, and it starts empty. Its
    // existence is what makes CREATE_NEW fail further down.
    HANDLE created = CreateFileA("made.bin", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(created, nullptr), 0u);
    CloseHandle(created);
    EXPECT_EQ(CreateFileA("made.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);

    Write("hundred.bin", std::string(100, 'h'));
    HANDLE file = CreateFileA("hundred.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // From position 95 of 100 only five bytes remain, so a request for ten succeeds with a count
    // of 5. The next read succeeds with a count of 0: on a synchronous handle the end of the file
    // is no error, and callers must look at the count.
    EXPECT_EQ(SetFilePointer(file, 95, nullptr, FILE_BEGIN), 95u);
    char buffer[10];
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, 10, &read, nullptr));
    EXPECT_EQ(read, 5u);
    EXPECT_TRUE(ReadFile(file, buffer, 10, &read, nullptr));
    EXPECT_EQ(read, 0u);
    CloseHandle(file);

    // CREATE_ALWAYS empties the existing file, so its 100 bytes are gone before anything is
    // written.
    HANDLE truncated = CreateFileA("hundred.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(truncated, INVALID_HANDLE_VALUE);
    // A nonzero start shows that GetFileSize really stores the high half.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(truncated, &high), 0u);
    EXPECT_EQ(high, 0u);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(truncated, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    CloseHandle(truncated);
    EXPECT_EQ(Read("hundred.bin"), "abc");

    // Unlike QEL::fopen in a writing mode, CreateFileA does not make missing parent folders.
    HANDLE nested = CreateFileA("NoSuchDir\\f.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(nested, INVALID_HANDLE_VALUE);
}

// An overlapped read takes its position from the record, not from the handle, and its outcome is
// collected later. The record and the buffer must stay valid and untouched until
// GetOverlappedResult has reported completion.
TEST_F(Win32Files, OverlappedReadCompletesThroughGetOverlappedResult)
{
    Write("stream.wav", "0123456789abcdef");
    HANDLE file = CreateFileA("stream.wav", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped {};
    overlapped.Offset = 10;
    // A manual-reset event that is signalled from the start; that initial state must not make an
    // unfinished read look complete.
    overlapped.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    char buffer[16] = {};
    // A started read returns false as well, so only ERROR_IO_PENDING tells it apart from a
    // failure.
    EXPECT_FALSE(ReadFile(file, buffer, 4, nullptr, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    DWORD transferred = 0;
    EXPECT_TRUE(GetOverlappedResult(file, &overlapped, &transferred, TRUE));
    EXPECT_EQ(transferred, 4u);
    // Offset 10 in the sixteen characters is "a". The buffer was zeroed and is longer than the
    // read, so it is also a terminated string.
    EXPECT_EQ(std::string(buffer), "abcd");
    // The count is delivered through the out parameter alone: InternalHigh is expected to be zero
    // although four bytes were read.
    EXPECT_EQ(overlapped.InternalHigh, 0u);

    // Reading past the end: what was there counts as success; nothing at all is the end of the file.
    overlapped.Offset = 14;
    // The file has 16 bytes, so a request for 8 at offset 14 yields 2, and one at offset 100
    // yields none. The return value is ignored because the outcome is taken from
    // GetOverlappedResult, and the record is reused only after its previous read has completed.
    ReadFile(file, buffer, 8, nullptr, &overlapped);
    EXPECT_TRUE(GetOverlappedResult(file, &overlapped, &transferred, TRUE));
    EXPECT_EQ(transferred, 2u);
    overlapped.Offset = 100;
    ReadFile(file, buffer, 8, nullptr, &overlapped);
    EXPECT_FALSE(GetOverlappedResult(file, &overlapped, &transferred, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    CloseHandle(overlapped.hEvent);
    CloseHandle(file);
}

// The routine does not run when the data arrives but inside an alertable wait of the thread that
// started the read, so a thread that never waits that way would never see its completion.
TEST_F(Win32Files, CompletionRoutineRunsInAnAlertableWaitOfTheReadingThread)
{
    Write("stream.wav", "0123456789");
    HANDLE file = CreateFileA("stream.wav", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The routine is passed as a plain function pointer, so the lambda cannot capture anything and
    // reports through static variables. The counter is reset by hand because statics survive a
    // repeated run of the test.
    static DWORD sError;
    static DWORD sBytes;
    static int sCalls;
    sCalls = 0;
    OVERLAPPED overlapped {};
    overlapped.Offset = 2;
    char buffer[8] = {};
    ASSERT_TRUE(ReadFileEx(file, buffer, 3, &overlapped, [](DWORD error, DWORD bytes, LPOVERLAPPED) {
        sError = error;
        sBytes = bytes;
        ++sCalls;
    }));
    DWORD woke = 0;
    // Waits in steps of 10 ms, at most about five seconds, and stops as soon as a wait reports
    // that a routine ran. A read that never completes thus fails the test instead of hanging it.
    for (int i = 0; i < 500 && woke != WAIT_IO_COMPLETION; ++i)
        woke = SleepEx(10, TRUE);
    EXPECT_EQ(woke, WAIT_IO_COMPLETION);
    EXPECT_EQ(sCalls, 1);
    EXPECT_EQ(sError, 0u);
    EXPECT_EQ(sBytes, 3u);
    // Three bytes from offset 2 of "0123456789".
    EXPECT_EQ(std::string(buffer), "234");
    EXPECT_EQ(SleepEx(0, TRUE), 0u);  // nothing left to run
    CloseHandle(file);
}

// A refused asynchronous read names its reason whatever the last error was
// before: a caller that reads it must not take the refusal for a read started.
TEST_F(Win32Files, ARefusedAsynchronousReadSetsItsOwnLastError)
{
    Write("plain.wav", "0123");
    HANDLE synchronous = CreateFileA("plain.wav", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The same file opened a second time; the overlapped flag is what lets ReadFileEx accept this
    // handle and refuse the other.
    HANDLE overlappedFile = CreateFileA("plain.wav", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(synchronous, INVALID_HANDLE_VALUE);
    ASSERT_NE(overlappedFile, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped {};
    char buffer[4] = {};
    const struct {
        const char* what;
        HANDLE file;
        LPOVERLAPPED record;
        DWORD error;
    } cases[] = {
        {"no file", INVALID_HANDLE_VALUE, &overlapped, ERROR_INVALID_HANDLE},
        {"a file opened for plain reads", synchronous, &overlapped, ERROR_INVALID_PARAMETER},
        {"no record", overlappedFile, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Zero would pass for "no error", so a refusal that left the last error alone is caught
        // here.
        SetLastError(0);
        EXPECT_FALSE(ReadFileEx(c.file, buffer, 1, c.record, [](DWORD, DWORD, LPOVERLAPPED) {})) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    CloseHandle(overlappedFile);
    CloseHandle(synchronous);
}

// Covers the order of results, pattern matching, and the error codes that distinguish a search
// with no match from a wrong path.
TEST_F(Win32Files, FindListsDotEntriesThenVisibleEntriesMatchingThePattern)
{
    fs::create_directory("Folder");
    fs::create_directory("Folder/Sub");
    Write("Folder/a.txt", "1");
    Write("Folder/B.TXT", "22");
    Write("Folder/c.dat", "333");
    Write("Folder/.hidden", "4");

    // Collects the names a pattern finds; a search that cannot start gives an empty list.
    // FindFirstFileA already fills in the first entry, hence the do loop. The last error is
    // checked before FindClose, which could change it.
    auto list = [](const char* pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(pattern, &data);
        if (find == INVALID_HANDLE_VALUE)
            return names;
        do
            names.push_back(data.cFileName);
        while (FindNextFileA(find, &data));
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        return names;
    };
    std::vector<std::string> all = list("Folder\\*");
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], ".");
    EXPECT_EQ(all[1], "..");
    // Only the two dot entries have a fixed place, so the rest is compared as a set. The set lacks
    // ".hidden", which means names with a leading dot are left out.
    EXPECT_EQ(std::set<std::string>(all.begin() + 2, all.end()),
              (std::set<std::string> { "Sub", "a.txt", "B.TXT", "c.dat" }));
    // Matching ignores case, so "*.TXT" finds both spellings, and the dot entries are missing
    // because they must match the pattern too.
    const std::vector<std::string> texts = list("Folder\\*.TXT");
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()), (std::set<std::string> { "a.txt", "B.TXT" }));
    EXPECT_EQ(list("Folder\\?.dat"), std::vector<std::string> { "c.dat" });
    EXPECT_EQ(list("Folder\\c.dat"), std::vector<std::string> { "c.dat" });

    WIN32_FIND_DATAA data;
    // A wildcard without a match, a missing folder and a missing plain name give three different
    // codes, so a caller can tell which part of the path was wrong.
    EXPECT_EQ(FindFirstFileA("Folder\\*.none", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(FindFirstFileA("NoFolder\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA("Folder\\missing.txt", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    // A nonzero last argument is refused with a null handle, not with the INVALID_HANDLE_VALUE
    // that FindFirstFileA returns on failure.
    EXPECT_EQ(FindFirstFileExA("Folder\\*", FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 1), nullptr);
}

TEST_F(Win32Files, AttributesCopiesFoldersAndDeletion)
{
    fs::create_directory("Dir");
    Write("file.bin", std::string(20000, 'z'));
    WIN32_FILE_ATTRIBUTE_DATA info {};
    ASSERT_TRUE(GetFileAttributesExA("Dir", GetFileExInfoStandard, &info));
    EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(GetFileAttributesExA("file.bin", GetFileExInfoStandard, &info));
    EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(info.nFileSizeLow, 20000u);
    // One step of the high half is 2^32 units of 100 ns, about 429 seconds, counted from 1601. A
    // time still counted from 1970 would fall far below this bound.
    EXPECT_GT(info.ftLastWriteTime.dwHighDateTime, 0x01D00000u);  // after 2014 in FILETIME units

    EXPECT_TRUE(SetFileAttributesA("file.bin", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(GetFileAttributesExA("file.bin", GetFileExInfoStandard, &info));
    // FILE_ATTRIBUTE_NORMAL stands for "no other attribute", so it disappears once the file is
    // read-only and comes back when that is cleared.
    EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(SetFileAttributesA("file.bin", FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(GetFileAttributesExA("file.bin", GetFileExInfoStandard, &info));
    EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);

    // With TRUE as the last argument an existing target is an error, so the same call succeeds
    // once and then fails; with FALSE the target is replaced.
    EXPECT_TRUE(CopyFileA("file.bin", "Dir\\copy.bin", TRUE));
    EXPECT_EQ(Read("Dir/copy.bin"), std::string(20000, 'z'));
    EXPECT_FALSE(CopyFileA("file.bin", "Dir\\copy.bin", TRUE));
    Write("small.bin", "s");
    EXPECT_TRUE(CopyFileA("small.bin", "Dir\\copy.bin", FALSE));
    EXPECT_EQ(Read("Dir/copy.bin"), "s");
    // A folder as the target is refused; the copy is not placed inside it under the source's name.
    EXPECT_FALSE(CopyFileA("file.bin", "Dir", FALSE));
    EXPECT_FALSE(CopyFileA("nothing.bin", "x.bin", FALSE));

    // A copy that fails part-way leaves the file it would have replaced as it
    // was, and no partial file beside it (this process's memory file cannot
    // be read from its start).
    fs::create_symlink("/proc/self/mem", "unreadable.bin");
    EXPECT_FALSE(CopyFileA("unreadable.bin", "Dir\\copy.bin", FALSE));
    EXPECT_EQ(Read("Dir/copy.bin"), "s");
    // A count of one means that copy.bin is alone in the folder, so no temporary file was left
    // over.
    EXPECT_EQ(std::distance(fs::directory_iterator("Dir"), fs::directory_iterator()), 1);

    EXPECT_FALSE(CreateDirectoryA("Dir", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CreateDirectoryA("Dir\\Inner", nullptr));
    EXPECT_TRUE(CreateDirectoryW(L"Dir\\Wide", nullptr));
    EXPECT_TRUE(fs::is_directory("Dir/Wide"));
    EXPECT_TRUE(DeleteFileA("Dir\\copy.bin"));
    EXPECT_FALSE(DeleteFileA("Dir\\copy.bin"));
}

TEST_F(Win32Files, DataFolderIsTheAssetsFolderBesideTheBundle)
{
    fs::create_directory(mRoot + "/Game.app");
    fs::create_directory(mRoot + "/RealAssets");
    fs::create_directory_symlink(mRoot + "/RealAssets", mRoot + "/Assets");  // an alias
    // This setting is global to the process, so the test clears it at its end.
    QEL::SetBundlePath((mRoot + "/Game.app").c_str());
    FSRef folder {};
    ASSERT_EQ(QEL::GetDataFolder(&folder), noErr);
    UInt8 path[1024];
    ASSERT_EQ(FSRefMakePath(&folder, path, sizeof(path)), noErr);
    // The link is followed: the folder is reported under its real name, not as Assets.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), mRoot + "/RealAssets");
    EXPECT_TRUE(QEL::IsBundleFolder());
    // This changes the working directory of the process, which TearDown puts back.
    ASSERT_EQ(QEL::SetDefaultFolder(&folder), noErr);
    EXPECT_EQ(fs::current_path(), fs::path(mRoot + "/RealAssets"));
    EXPECT_EQ(QEL::GetBundleLocation(nullptr), paramErr);
    char module[1024];
    // The module name is the path of the bundle itself, with slashes turned into backslashes and
    // no drive letter in front.
    GetModuleFileNameA(nullptr, module, sizeof(module));
    std::string expected = mRoot + "/Game.app";
    for (char& c : expected)
        c = c == '/' ? '\\' : c;
    EXPECT_EQ(std::string(module), expected);
    QEL::SetBundlePath(nullptr);
}

}  // namespace
