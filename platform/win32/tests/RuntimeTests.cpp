/*
 * Checks the Win32-style runtime calls and the shell helpers by calling them with fixed inputs and
 * comparing results, error codes and buffer contents. It covers text conversion, C runtime
 * functions, clocks, system information, environment variables, process listing and small geometry
 * and string helpers. Most tests stand alone, but the command line, the environment variable, the
 * last error and the platform mutex are shared by the whole process or thread. Tests that change
 * the first two put them back to empty, and error checks read the last error straight after the
 * failing call.
 */
#include <windows.h>

#include "platform/win32/ShellSupport.h"

#include <mach/mach_time.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(Win32CodePages, ConversionTableHolds)
{
    struct Case {
        UINT codePage;
        const char* bytes;
        std::wstring wide;
    };
    // Each row gives a code page, the input bytes and the wide text expected. The byte 0x80
    // appears under several code pages because it separates them: a euro sign in 1252, a control
    // character in 28591 and a capital A with diaeresis in Mac Roman.
    const Case cases[] = {
        { 65001, "caf\xC3\xA9", L"caf\u00E9" },
        { 8, "\xE2\x82\xAC", L"\u20AC" },
        { 1252, "\x80\xE9", L"\u20AC\u00E9" },
        { 0, "\x80", L"\u20AC" },
        { 1, "\x80", L"\u20AC" },      // 1 is Windows Latin-1 when widening
        { 850, "\x92", L"\u2019" },
        { 28591, "\x80\xE9", L"\u0080\u00E9" },
        { 10000, "\x80\x8E", L"\u00C4\u00E9" },  // anything else is Mac Roman
    };
    for (const Case& c : cases) {
        wchar_t wide[16] = {};
        // A null buffer of size 0 asks only for the length. With -1 as the source length the
        // terminator counts too, so the five bytes of the first row become four characters plus
        // one, giving 5. The real conversion must then return the same number.
        const int needed = MultiByteToWideChar(c.codePage, 0, c.bytes, -1, nullptr, 0);
        EXPECT_EQ(needed, int(c.wide.size()) + 1) << c.codePage;
        EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, c.bytes, -1, wide, 16), needed) << c.codePage;
        EXPECT_EQ(std::wstring(wide), c.wide) << c.codePage;
    }
}

TEST(Win32CodePages, NarrowingUsesMacRomanForCodePageOne)
{
    const wchar_t euro[] = L"\u20AC";
    char bytes[8] = {};
    // Code page 1 is not symmetrical: it widens as Windows Latin-1 but narrows as Mac Roman, so
    // the euro becomes 0xDB here and 0x80 under 1252. The result 2 is one byte plus the
    // terminator.
    EXPECT_EQ(WideCharToMultiByte(1, 0, euro, -1, bytes, 8, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(bytes), "\xDB");  // Mac Roman
    EXPECT_EQ(WideCharToMultiByte(1252, 0, euro, -1, bytes, 8, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(bytes), "\x80");  // Windows Latin-1
    EXPECT_EQ(WideCharToMultiByte(65001, 0, euro, -1, bytes, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(bytes), "\xE2\x82\xAC");
    // An explicit length of 1 leaves out the terminator, so only the three UTF-8 bytes are
    // counted.
    EXPECT_EQ(WideCharToMultiByte(65001, 0, euro, 1, nullptr, 0, nullptr, nullptr), 3);

    // The middle letter has no place in Latin-1. Without a default character the whole call fails
    // with 0; with "?" it is replaced and the count is three characters plus the terminator.
    const wchar_t cyrillic[] = L"a\u0416b";
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(28591, 0, cyrillic, -1, bytes, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(WideCharToMultiByte(28591, 0, cyrillic, -1, bytes, 8, "?", nullptr), 4);
    EXPECT_EQ(std::string(bytes), "a?b");
    // This relies on wchar_t being wide enough for a value above 0xFFFF. The replacement character
    // takes three UTF-8 bytes, so with the terminator the result is 4.
    const wchar_t beyond[] = { wchar_t(0x1F600), 0 };
    EXPECT_EQ(WideCharToMultiByte(65001, 0, beyond, -1, bytes, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(bytes), "\xEF\xBF\xBD");  // above 0xFFFF becomes U+FFFD
}

TEST(Win32CodePages, BufferAndArgumentErrors)
{
    wchar_t two[2] = {};
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "abc", -1, nullptr, 0), 4);
    // Four units are needed and two fit. The call returns 0, yet the units that did fit have been
    // written, so callers cannot take a failed call to mean an untouched buffer.
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "abc", -1, two, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(two[0], L'a');
    EXPECT_EQ(two[1], L'b');
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "abc", 3, nullptr, 0), 3);  // no terminator counted
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "ab\0", 3, nullptr, 0), 3);  // a final zero byte counts as one
    // A null buffer is only accepted together with size 0; a claimed size of 5 is an invalid
    // argument.
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "abc", -1, nullptr, 5), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(65001, 0, nullptr, -1, two, 2), 0);
    // 0xC3 starts a two-byte UTF-8 sequence and nothing follows it, so it is reported as
    // untranslatable.
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "\xC3", -1, two, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

    char small[2];
    EXPECT_EQ(WideCharToMultiByte(65001, 0, L"abc", -1, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A source length of 0 is an argument error, not an empty conversion.
    EXPECT_EQ(WideCharToMultiByte(65001, 0, L"abc", 0, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    wchar_t copy[4];
    // _TRUNCATE fills the four units with three characters and a terminator and still returns 0. A
    // count of 2 copies two characters and also ends the text.
    EXPECT_EQ(wcsncpy_s(copy, 4, L"abcdef", _TRUNCATE), 0);
    EXPECT_EQ(std::wstring(copy), L"abc");
    EXPECT_EQ(wcsncpy_s(copy, 4, L"abcdef", 2), 0);
    EXPECT_EQ(std::wstring(copy), L"ab");
    // The number 22 is EINVAL, given for a null destination.
    EXPECT_EQ(wcsncpy_s(nullptr, 4, L"a", 1), 22);
    EXPECT_EQ(lstrlenW(L"four"), 4);
}

TEST(Win32CRuntime, StringAndNumberFunctions)
{
    EXPECT_EQ(_stricmp("Hello", "hELLO"), 0);
    // The comparison yields exactly -1 or 1, not just some negative or positive value.
    EXPECT_EQ(_stricmp("abc", "abd"), -1);
    EXPECT_EQ(_stricmp("b", "A"), 1);
    EXPECT_EQ(_strnicmp("abcX", "ABCy", 3), 0);
    char text[] = "MiXeD";
    EXPECT_STREQ(_strlwr(text), "mixed");
    struct Case {
        int value;
        int radix;
        const char* text;
    };
    // Only radix 10 shows a sign. In radix 16 the value -5 is printed as its unsigned 32-bit
    // pattern, 2^32 - 5, which is fffffffb. INT32_MIN is included because its positive counterpart
    // does not fit in an int.
    for (const Case c : { Case { -5, 16, "fffffffb" }, Case { -5, 10, "-5" }, Case { 255, 2, "11111111" },
                          Case { 0, 10, "0" }, Case { 35, 36, "z" }, Case { INT32_MIN, 10, "-2147483648" } }) {
        // Radix 2 can need 32 digits and a terminator, so 40 bytes are enough for every radix.
        char buffer[40];
        EXPECT_STREQ(_itoa(c.value, buffer, c.radix), c.text) << c.value << " radix " << c.radix;
    }
    char version[16];
    QEL::FormatNumVersion(0x06000000, version, sizeof(version));
    EXPECT_STREQ(version, "6.0");
    // The top byte is the major number and the two halves of the next byte are the minor and fix
    // numbers: 0x07 and 0x16 give 7.1.6. A zero fix number is left out, as in 6.0.
    QEL::FormatNumVersion(0x07168000, version, sizeof(version));
    EXPECT_STREQ(version, "7.1.6");
    // The bytes are read as hexadecimal digits, so 0x10, 0x03 and 0x09 print as 10.3.9 and not
    // 16.3.9. A last part of zero is left out.
    QEL::FormatSystemVersion(0x00100309, version, sizeof(version));
    EXPECT_STREQ(version, "10.3.9");
    QEL::FormatSystemVersion(0x00100400, version, sizeof(version));
    EXPECT_STREQ(version, "10.4");
    // The results fit a zero-based position in the digit string: position 1 of "230" is 3.
    // Position 5 lies past the end and gives 3 again, the digit before the closing 0.
    EXPECT_EQ(QEL::DigitGroupSize("230", 1), 3);
    EXPECT_EQ(QEL::DigitGroupSize("230", 5), 3);
    EXPECT_EQ(QEL::DigitGroupSize("3320", 2), 2);
    char reversed[] = "abc";
    EXPECT_STREQ(QEL::ReverseString(reversed), "cba");
}

TEST(Win32CRuntime, SplitPathAndMakePathRoundTrip)
{
    char drive[256], directory[256], name[256], extension[256];
    _splitpath("C:\\dir\\file.ext", drive, directory, name, extension);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(directory, "\\dir\\");
    EXPECT_STREQ(name, "file");
    EXPECT_STREQ(extension, ".ext");
    char path[260];
    _makepath(path, drive, directory, name, extension);
    EXPECT_STREQ(path, "C:\\dir\\file.ext");
    // The missing separators are put in: a colon after the drive, a backslash after the directory
    // and a dot before the extension. The forward slash inside the directory is left as it is.
    _makepath(path, "D", "a/b", "n", "txt");
    EXPECT_STREQ(path, "D:a/b\\n.txt");
    // Outputs that are not wanted may be null. Parts that are absent come back as empty strings.
    _splitpath("noext", nullptr, directory, name, extension);
    EXPECT_STREQ(directory, "");
    EXPECT_STREQ(name, "noext");
    EXPECT_STREQ(extension, "");
    // A path that begins with two backslashes has no drive letter, and the drive part comes back
    // as a single backslash.
    _splitpath("\\\\server\\share\\f", drive, nullptr, nullptr, nullptr);
    EXPECT_STREQ(drive, "\\");
}

TEST(Win32CRuntime, AlignedBlocksKeepAlignmentAndSizeOnSixtyFourBits)
{
    for (size_t alignment : { size_t(1), size_t(8), size_t(16), size_t(64), size_t(4096) }) {
        auto* block = static_cast<unsigned char*>(_aligned_malloc(100, alignment));
        ASSERT_NE(block, nullptr);
        // Requests below 16 must still give 16-byte alignment, so alignments 1 and 8 are checked
        // against 16.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (alignment < 16 ? 16 : alignment), 0u) << alignment;
        std::memset(block, 0xAB, 100);
        // Growing must keep the first 100 bytes, and byte 99 is the last of them. After shrinking
        // to 10 bytes, byte 9 is the last one still valid.
        block = static_cast<unsigned char*>(_aligned_realloc(block, 300, alignment));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[99], 0xAB);
        block = static_cast<unsigned char*>(_aligned_realloc(block, 10, alignment));
        EXPECT_EQ(block[9], 0xAB);
        _aligned_free(block);
    }
    // 24 is not a power of two, so the request is refused with null.
    EXPECT_EQ(_aligned_malloc(10, 24), nullptr);
    // Resizing to 0 gives null back, so there is no block left to free.
    EXPECT_EQ(_aligned_realloc(_aligned_malloc(8, 16), 0, 16), nullptr);
    _aligned_free(nullptr);
}

TEST(Win32Clocks, TickCountAndPerformanceCounterAgree)
{
    LARGE_INTEGER frequency {};
    EXPECT_TRUE(QueryPerformanceFrequency(&frequency));
    mach_timebase_info_data_t info {};
    mach_timebase_info(&info);
    // The counter runs in mach ticks, and this turns the timebase into ticks per second. With
    // numer 125 and denom 3, for example, it gives 24,000,000.
    EXPECT_EQ(frequency.QuadPart, LONGLONG(1000000000ull * info.denom / info.numer));
    EXPECT_TRUE(QueryPerformanceFrequency(nullptr));
    LARGE_INTEGER before {};
    QueryPerformanceCounter(&before);
    const DWORD start = GetTickCount();
    Sleep(50);
    // Unsigned subtraction gives the right difference even if the tick count wraps between the two
    // readings.
    const DWORD elapsed = GetTickCount() - start;
    // The bound is 49 rather than 50 because each reading is in whole milliseconds and can lose
    // part of one.
    EXPECT_GE(elapsed, 49u);
    EXPECT_LT(elapsed, 1000u);
    LARGE_INTEGER after {};
    QueryPerformanceCounter(&after);
    // One twentieth of a second less one thousandth is 49 ms in counter ticks, the same allowance
    // as above.
    EXPECT_GE(after.QuadPart - before.QuadPart, frequency.QuadPart / 20 - frequency.QuadPart / 1000);
    EXPECT_EQ(DWORD(GetTickCount64()), GetTickCount());
}

TEST(Win32Clocks, FileTimesAndSystemTimesConvertBothWays)
{
    // The third field is the day of the week and is given as 0. The conversion back returns 2, so
    // the weekday is worked out from the date and not carried over.
    SYSTEMTIME time { 2008, 9, 0, 16, 13, 45, 30, 250 };
    FILETIME file {};
    ASSERT_TRUE(SystemTimeToFileTime(&time, &file));
    SYSTEMTIME back {};
    ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
    EXPECT_EQ(back.wYear, 2008);
    EXPECT_EQ(back.wMonth, 9);
    EXPECT_EQ(back.wDay, 16);
    EXPECT_EQ(back.wDayOfWeek, 2);  // a Tuesday
    EXPECT_EQ(back.wHour, 13);
    EXPECT_EQ(back.wMinute, 45);
    EXPECT_EQ(back.wSecond, 30);
    EXPECT_EQ(back.wMilliseconds, 250);
    // The low half comes first. Together the halves count the 100 ns steps from 1601 to 1970.
    const FILETIME epoch { 0xD53E8000u, 0x019DB1DEu };  // 1970-01-01
    ASSERT_TRUE(FileTimeToSystemTime(&epoch, &back));
    EXPECT_EQ(back.wYear, 1970);
    EXPECT_EQ(back.wDayOfWeek, 4);
    EXPECT_EQ(CompareFileTime(&epoch, &file), -1);
    EXPECT_EQ(CompareFileTime(&file, &epoch), 1);
    EXPECT_EQ(CompareFileTime(&file, &file), 0);
    // A null argument compares as equal, so 0 does not prove that two times match.
    EXPECT_EQ(CompareFileTime(nullptr, &file), 0);
    // Month 13 must be refused, not rolled over into the next year.
    SYSTEMTIME bad { 2008, 13, 0, 1, 0, 0, 0, 0 };
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &file));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &back));
    SYSTEMTIME now {};
    GetSystemTime(&now);
    // A loose lower bound that shows the year comes from a real clock; it fails on a machine set
    // to an earlier date.
    EXPECT_GE(now.wYear, 2024);
}

TEST(Win32System, FixedSystemInformationReportsOneProcessor)
{
    SYSTEM_INFO info {};
    GetSystemInfo(&info);
    // These values are constants, whatever machine runs the test, so callers that size their work
    // by processor count will see one.
    EXPECT_EQ(info.dwNumberOfProcessors, 1u);
    EXPECT_EQ(info.dwActiveProcessorMask, 1u);
    EXPECT_EQ(info.dwPageSize, 4096u);
    EXPECT_EQ(info.dwProcessorType, 586u);
    EXPECT_EQ(info.dwAllocationGranularity, 0x10000u);
    EXPECT_EQ(GetCurrentProcess(), INVALID_HANDLE_VALUE);
    // An arbitrary handle value is refused, so the test process itself keeps running.
    EXPECT_FALSE(TerminateProcess(reinterpret_cast<HANDLE>(uintptr_t(1234)), 0));
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    // KERNEL32.DLL resolves to the same handle as the program itself, while a library name that is
    // not known gives null.
    EXPECT_EQ(GetModuleHandleA("KERNEL32.DLL"), GetModuleHandleA(nullptr));
    EXPECT_EQ(GetModuleHandleA("libsomething.dylib"), nullptr);
    char module[1024];
    const DWORD length = GetModuleFileNameA(nullptr, module, sizeof(module));
    EXPECT_GT(length, 0u);
    // The path is returned with backslashes throughout, including the leading one.
    EXPECT_EQ(module[0], '\\');
    EXPECT_EQ(std::string(module).find('/'), std::string::npos);
}

TEST(Win32System, CommandLineLongerThanItsBufferIsRefused)
{
    ASSERT_TRUE(QEL::SetCommandLine("\"/Apps/Game\"  -noRebuild -uselevelpack"));
    EXPECT_STREQ(GetCommandLineA(), "\"/Apps/Game\"  -noRebuild -uselevelpack");
    // The buffer holds 1023 characters and a terminator. With 1024 the call is refused and the
    // previous line stays whole, not cut short.
    EXPECT_FALSE(QEL::SetCommandLine(std::string(1024, 'x').c_str()));
    EXPECT_STREQ(GetCommandLineA(), "\"/Apps/Game\"  -noRebuild -uselevelpack");
    EXPECT_TRUE(QEL::SetCommandLine(std::string(1023, 'x').c_str()));
    // The command line is shared by the process, so it is emptied for the tests that follow.
    QEL::SetCommandLine("");
}

TEST(Win32System, EnvironmentAndUserName)
{
    EXPECT_TRUE(SetEnvironmentVariableA("QEL_TEST_VAR", "abcd"));
    char buffer[8];
    // When the buffer is too small the result is the size needed with the terminator, 5. On
    // success it is the length without it, 4. A caller must compare the result with its buffer
    // size to tell them apart.
    EXPECT_EQ(GetEnvironmentVariableA("QEL_TEST_VAR", buffer, 4), 5u);
    EXPECT_EQ(GetEnvironmentVariableA("QEL_TEST_VAR", buffer, 5), 4u);
    EXPECT_STREQ(buffer, "abcd");
    // A null value removes the variable, so the next read returns 0 and reports it as not found.
    EXPECT_TRUE(SetEnvironmentVariableA("QEL_TEST_VAR", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("QEL_TEST_VAR", buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
    EXPECT_FALSE(SetEnvironmentVariableA("", "x"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    DWORD size = 0;
    char tiny[1];
    // The failed call writes the length of the name into size. That length leaves out the
    // terminator, which is why the buffer below is one byte larger.
    EXPECT_FALSE(GetUserNameA(tiny, &size));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    const DWORD length = size;
    std::vector<char> name(length + 1);
    size = DWORD(name.size());
    EXPECT_TRUE(GetUserNameA(name.data(), &size));
    EXPECT_EQ(size, length);
    EXPECT_EQ(std::strlen(name.data()), length);
}

// The process list holds this process by its name, searchable as bytes;
// a list that grows between the size query and the copy is asked for again.
TEST(ShellSupport, TheProcessListHoldsThisProcessAndIsAskedAgainWhenItGrew)
{
    // The expected name is read from the system, not written here, so the test works under
    // whatever name it runs. The newline is cut off, and the name is limited to MAXCOMLEN, the
    // longest that a process record can hold.
    char own[32] = {};
    {
        std::FILE* comm = std::fopen("/proc/self/comm", "r");
        ASSERT_NE(comm, nullptr);
        ASSERT_NE(std::fgets(own, sizeof own, comm), nullptr);
        std::fclose(comm);
        own[std::strcspn(own, "\n")] = '\0';
        own[MAXCOMLEN] = '\0';
    }
    // Both rounds must give the same result: one where the size asked for still holds at the copy,
    // and one where the list has become larger in between.
    for (const int grew : {0, 1024}) {
        SCOPED_TRACE(grew ? "the list grew after its size was asked" : "a steady list");
        MacStandIn::SetProcessListShortfall(grew);
        kinfo_proc* list = nullptr;
        size_t size = 0;
        ASSERT_EQ(QEL::CopyProcessList(&list, &size), 0);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(size % sizeof(kinfo_proc), 0u);
        bool self = false;
        for (size_t i = 0; i < size / sizeof(kinfo_proc); ++i)
            self = self || (list[i].kp_proc.p_pid == getpid() && std::strcmp(list[i].kp_proc.p_comm, own) == 0);
        EXPECT_TRUE(self);
        EXPECT_NE(QEL::FindBytes(reinterpret_cast<const char*>(list), size, own), nullptr);
        // The list is allocated for the caller, who must free it.
        std::free(list);
    }
    EXPECT_EQ(QEL::CopyProcessList(nullptr, nullptr), EINVAL);
}

TEST(ShellSupport, SearchesClampsAndPixelRows)
{
    const char buffer[] = "xxgdb-i386-appl\0yy";
    // The match lies beyond the zero byte at offset 15, so the search goes by the given length and
    // does not stop at a terminator. An empty search text finds nothing.
    EXPECT_EQ(QEL::FindBytes(buffer, sizeof(buffer), "yy"), buffer + 16);
    EXPECT_EQ(QEL::FindBytes(buffer, 3, "gdb-i386"), nullptr);
    EXPECT_EQ(QEL::FindBytes(buffer, sizeof(buffer), ""), nullptr);
    EXPECT_STREQ(QEL::FindNoCase("Launched by XCODE 3", "xcode"), "XCODE 3");
    EXPECT_EQ(QEL::FindNoCase("abc", "abcd"), nullptr);

    // The far edges are exclusive, so x = 700 becomes 639 in a width of 640. The return value says
    // whether the point was moved, and a null point counts as not moved.
    float point[2] = { 700, -3 };
    EXPECT_TRUE(QEL::ClampPointToRect(0, 0, 640, 480, point));
    EXPECT_EQ(point[0], 639.0f);
    EXPECT_EQ(point[1], 0.0f);
    float inside[2] = { 10, 10 };
    EXPECT_FALSE(QEL::ClampPointToRect(0, 0, 640, 480, inside));
    EXPECT_FALSE(QEL::ClampPointToRect(0, 0, 640, 480, nullptr));

    uint32_t rows[3][2] = { { 1, 2 }, { 3, 4 }, { 5, 6 } };
    // The 8 is the length of a row in bytes, two pixels of four bytes. With three rows the first
    // and last swap and the middle one stays.
    QEL::FlipRowsVertically(&rows[0][0], 2, 3, 8);
    EXPECT_EQ(rows[0][0], 5u);
    EXPECT_EQ(rows[1][0], 3u);
    EXPECT_EQ(rows[2][1], 2u);

    char converted[16];
    EXPECT_TRUE(QEL::ConvertCString("caf\x8E", converted, sizeof(converted), kCFStringEncodingMacRoman,
                                    kCFStringEncodingUTF8));
    EXPECT_STREQ(converted, "caf\xC3\xA9");
    // The literal is split because a, b and c are hexadecimal digits and would otherwise become
    // part of the \x escape. The first byte is the length, 3.
    const unsigned char pascal[] = "\x03" "abc";
    // Three characters and a terminator do not fit in 2 bytes. The call fails and leaves an empty
    // string, not the text from the conversion before it.
    EXPECT_TRUE(QEL::PascalToCString(converted, pascal, 2, kCFStringEncodingMacRoman, kCFStringEncodingUTF8) == false);
    EXPECT_STREQ(converted, "");

    float z[16];
    QEL::MakeRotationMatrix('Z', 0.5f, z);
    // Element 1 is the positive sine and element 4 the negative one, which is a column-by-column
    // layout; stored by rows, the same matrix would turn the other way.
    EXPECT_FLOAT_EQ(z[1], std::sin(0.5f));
    EXPECT_FLOAT_EQ(z[4], -std::sin(0.5f));
    // The length is 5, so the last part becomes 4 / 5 = 0.8. The zero vector has no direction and
    // is left as it is, without a division by zero.
    float v[3] = { 3, 0, 4 };
    QEL::NormalizeVector3(v);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    float zero[3] = { 0, 0, 0 };
    QEL::NormalizeVector3(zero);
    EXPECT_EQ(zero[0], 0.0f);
}

TEST(ShellSupport, PlatformMutexIsRecursive)
{
    QEL::InitPlatformMutex();
    // A second initialisation must do no harm, since the locks below are taken after it.
    QEL::InitPlatformMutex();
    ASSERT_EQ(pthread_mutex_lock(&QEL::gPlatformMutex), 0);
    EXPECT_EQ(pthread_mutex_lock(&QEL::gPlatformMutex), 0);
    int other = -1;
    // The attempt has to come from another thread, because the holder would simply succeed again.
    // Each of the two locks then needs its own unlock.
    std::thread([&] { other = pthread_mutex_trylock(&QEL::gPlatformMutex); }).join();
    EXPECT_NE(other, 0);
    pthread_mutex_unlock(&QEL::gPlatformMutex);
    pthread_mutex_unlock(&QEL::gPlatformMutex);
}

}  // namespace
