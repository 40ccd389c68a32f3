#include <windows.h>

#include "platform/win32/ShellSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Thread-local data the size of a large program's, which the C library keeps
// in every thread's stack unless the stand-in adds room for it.
thread_local volatile char tLargeThreadData[96 * 1024];

struct StackJob {
    uintptr_t want = 0;  // bytes of stack the thread goes down
    uintptr_t used = 0;
};

// Goes down the stack in frames of a kilobyte until `want` bytes below `top`
// are in use, writing every frame.
__attribute__((noinline)) uintptr_t Descend(uintptr_t top, uintptr_t want)
{
    volatile char frame[1024];
    frame[0] = 1;
    frame[sizeof(frame) - 1] = 1;
    const uintptr_t used = top - reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (used >= want)
        return used;
    const uintptr_t deeper = Descend(top, want);
    frame[1] = char(deeper);  // keeps the call from becoming a jump
    return deeper;
}

DWORD UseStack(LPVOID parameter)
{
    auto* job = static_cast<StackJob*>(parameter);
    tLargeThreadData[0] = 1;
    tLargeThreadData[sizeof(tLargeThreadData) - 1] = 1;
    job->used = Descend(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)), job->want);
    return 0;
}

TEST(Win32Threads, AThreadCanUseMostOfTheStackItAskedForWhateverThreadLocalDataTheProgramHas)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    struct Case {
        SIZE_T asked;
        SIZE_T usable;  // what the thread must be able to use: 3/4 of its stack
    };
    const Case cases[] = {
        { 0x1000, 0x1000 * 3 / 4 },    // under the least a thread runs on
        { 0x10000, 0x10000 * 3 / 4 },
        { 0x20000, 0x20000 * 3 / 4 },  // the engine's scheduler threads
        { 0x80000, 0x80000 * 3 / 4 },
        { 0, 0x100000 * 3 / 4 },       // the default, one megabyte
    };
    for (const Case& c : cases) {
        StackJob job;
        job.want = c.usable;
        HANDLE thread = CreateThread(nullptr, c.asked, UseStack, &job, 0, nullptr);
        ASSERT_NE(thread, nullptr) << "stack " << c.asked;
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(thread));
        EXPECT_GE(job.used, c.usable) << "stack " << c.asked;
    }
}

TEST(Win32Threads, AStackTooLargeToAddressMakesNoThread)
{
    QEL::CoreInitialisedForTest core;
    StackJob job;
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, ~SIZE_T(0), UseStack, &job, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

}  // namespace
