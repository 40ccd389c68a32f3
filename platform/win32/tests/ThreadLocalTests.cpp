/*
 * Checks that variables registered with the thread-local layer start from their registered bytes
 * in a new thread, and that one thread's writes don't show in another. Three variables are
 * registered during static initialisation, and the tests reach them through the offsets that come
 * back. The tests work on the same main-thread variables, so one that changes a value sets it back
 * at its end.
 */
#include <windows.h>

#include "platform/win32/ShellSupport.h"
#include "platform/win32/ThreadLocal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

struct Counters {
    int depth;
    float scale;
    char name[8];
};

const int kFirstInitial = 0x1234;
const Counters kCountersInitial { 3, 0.5f, "init" };
const char kLastInitial = 'q';

// Registered by static initialisers, as the layer's users do.
const uint32_t gFirst = QEL::RegisterThreadLocal(sizeof(int), &kFirstInitial);
// Twelve bytes take in depth, scale and the four letters of name. The next offset is rounded up,
// so gLast lies 16 past this one, not 12.
const uint32_t gCounters = QEL::RegisterThreadLocal(12, &kCountersInitial);
const uint32_t gLast = QEL::RegisterThreadLocal(1, &kLastInitial);

int& First()
{
    return *static_cast<int*>(QEL::ThreadLocalAddress(gFirst));
}

Counters& CountersHere()
{
    return *static_cast<Counters*>(QEL::ThreadLocalAddress(gCounters));
}

bool StartsAtInitialValues()
{
    return First() == kFirstInitial && CountersHere().depth == 3 && CountersHere().scale == 0.5f &&
           *static_cast<char*>(QEL::ThreadLocalAddress(gLast)) == 'q';
}

TEST(ThreadLocals, OffsetsAreSixteenByteAligned)
{
    EXPECT_EQ(gFirst % 16, 0u);
    EXPECT_EQ(gCounters, gFirst + 16);
    EXPECT_EQ(gLast, gCounters + 16);
    EXPECT_GE(QEL::ThreadLocalTemplateSize(), size_t(gLast) + 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(QEL::ThreadLocalAddress(gCounters)) % 16, 0u);
}

TEST(ThreadLocals, EveryNewThreadStartsAtTheInitialValues)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    First() = 99;
    CountersHere().depth = 42;
    EXPECT_TRUE(QEL::HasThreadLocals());

    // The lambda captures nothing, so it can serve as a plain thread procedure; its verdict
    // travels back as the exit code.
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        const bool fresh = StartsAtInitialValues();
        First() = -1;
        return fresh ? 1 : 0;
    }, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD fresh = 0;
    GetExitCodeThread(thread, &fresh);
    CloseHandle(thread);
    EXPECT_EQ(fresh, 1u);

    // A thread the layer did not start gets its block on first use.
    bool foreignFresh = false;
    std::thread([&] {
        foreignFresh = StartsAtInitialValues();
        First() = -2;
    }).join();
    EXPECT_TRUE(foreignFresh);

    EXPECT_EQ(First(), 99);
    EXPECT_EQ(CountersHere().depth, 42);
    First() = kFirstInitial;
    CountersHere().depth = 3;
}

TEST(ThreadLocals, AVariableRegisteredLateReachesThreadsThatAlreadyHaveABlock)
{
    // This first use gives the thread its block before the new variable exists, and the 5 must
    // survive the late registration.
    First() = 5;
    const double initial = 2.25;
    const uint32_t late = QEL::RegisterThreadLocal(sizeof(double), &initial);
    EXPECT_EQ(*static_cast<double*>(QEL::ThreadLocalAddress(late)), 2.25);
    EXPECT_EQ(First(), 5);
    First() = kFirstInitial;
}

}  // namespace
