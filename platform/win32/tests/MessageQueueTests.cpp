/*
 * Drives a message queue directly with made-up window handles and checks what comes out, in which
 * order, and what is merged, filtered or dropped. Most tests fill a local queue with Post, then
 * take messages with Retrieve, either one at a time or through a helper that empties the queue.
 * The last two go through the per-thread queues instead, where one thread posts to another by its
 * task id. Those two need the shell core initialised first, because they create threads.
 */
#include "platform/win32/MessageQueue.h"

#include "platform/win32/ShellSupport.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Synchronization.h"

#include <gtest/gtest.h>

#include <atomic>

#include <vector>

namespace {

// The first value of the application-defined range, so it cannot collide with the system messages
// used beside it.
constexpr UINT WM_USER_TEST = 0x0400;

// The handle is only a number to compare. No window exists behind it, so it must not reach code
// that looks inside a window.
HWND Window(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// Leaving low and high at 0 means no filter. The final true removes each message as it is read;
// with false the loop would find the same message again and not end.
std::vector<UINT> Drain(QEL::MessageQueue& queue, UINT low = 0, UINT high = 0)
{
    std::vector<UINT> order;
    MSG msg;
    while (queue.Retrieve(&msg, low, high, true))
        order.push_back(msg.message);
    return order;
}

TEST(MessageQueue, PassesTakePostedThenInputThenPaintThenQuit)
{
    QEL::MessageQueue queue;
    // Of the two flags, the first marks a message as posted rather than input, and the second
    // marks it as coming from another thread. The paint arrives first here yet leaves fifth, so
    // the kind decides the order before arrival does.
    queue.Post(QEL::MakeMessage(Window(1), WM_PAINT, 0, 0), false, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_QUIT, 0, 0), true, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_KEYDOWN, 0x20, 0), false, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_USER_TEST, 0, 0), true, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_TIMER, 1, 0), false, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_CLOSE, 0, 0), true, true);
    // Cross-thread first, then posted (WM_QUIT counts as posted), input, paint, timer.
    EXPECT_EQ(Drain(queue), (std::vector<UINT> {WM_CLOSE, WM_QUIT, WM_USER_TEST, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
}

TEST(MessageQueue, FilterKeepsOtherMessagesAndQuitAlwaysMatches)
{
    QEL::MessageQueue queue;
    queue.Post(QEL::MakeMessage(Window(1), WM_MOUSEMOVE, 0, 0), false, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_KEYDOWN, 0, 0), false, false);
    // WM_QUIT lies outside the WM_KEYDOWN to WM_KEYUP range but is still returned. It is sent as
    // input here, so it comes out after the earlier key instead of ahead of it as a posted one
    // would.
    queue.Post(QEL::MakeMessage(nullptr, WM_QUIT, 0, 0), false, false);
    EXPECT_EQ(Drain(queue, WM_KEYDOWN, WM_KEYUP), (std::vector<UINT> {WM_KEYDOWN, WM_QUIT}));
    EXPECT_EQ(queue.Size(), 2u);  // the move and its WM_SETCURSOR
}

TEST(MessageQueue, PaintCoalescesAndDuplicateTimersAreDropped)
{
    QEL::MessageQueue queue;
    // Six posts leave four messages: one paint for each of two windows, and timers 5 and 6. Timer
    // 5 is a duplicate although its lParam differs, so window and timer id decide.
    queue.Post(QEL::MakeMessage(Window(1), WM_PAINT, 1, 0), true, false);
    queue.Post(QEL::MakeMessage(Window(2), WM_PAINT, 0, 0), true, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_PAINT, 2, 7), true, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_TIMER, 5, 0), true, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_TIMER, 5, 1), true, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_TIMER, 6, 0), true, false);
    EXPECT_EQ(queue.Size(), 4u);
    MSG msg;
    // The merged paint keeps its place ahead of window 2's paint but carries the newest
    // parameters.
    ASSERT_TRUE(queue.Retrieve(&msg, 0, 0, true));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    EXPECT_EQ(msg.wParam, 2u);  // the second message's fields
    EXPECT_EQ(msg.lParam, 7);
}

TEST(MessageQueue, MouseMoveIsFollowedBySetCursor)
{
    QEL::MessageQueue queue;
    queue.Post(QEL::MakeMessage(Window(3), WM_MOUSEMOVE, 0, 0), true, false);
    MSG msg;
    // The first call takes the move itself; the second finds the WM_SETCURSOR that the queue added
    // without a Post for it.
    ASSERT_TRUE(queue.Retrieve(&msg, 0, 0, true));
    ASSERT_TRUE(queue.Retrieve(&msg, 0, 0, true));
    EXPECT_EQ(msg.message, UINT(WM_SETCURSOR));
    EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(Window(3)));
    EXPECT_EQ(msg.lParam, HTCLIENT);
}

TEST(MessageQueue, StatusWordTracksKindsPresentAndNew)
{
    QEL::MessageQueue queue;
    queue.Post(QEL::MakeMessage(Window(1), WM_KEYDOWN, 0, 0), false, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_LBUTTONDOWN, 0, 0), true, false);
    queue.Post(QEL::MakeMessage(Window(1), WM_MOUSEWHEEL, 0, 0), false, false);
    // The low 16 bits tell which kinds are in the queue, the high 16 bits which kinds are new.
    // Nothing has been read yet, so both halves match.
    const DWORD status = queue.Status();
    EXPECT_EQ(status & 0xFFFF, DWORD(QS_KEY | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_ALLPOSTMESSAGE));
    EXPECT_EQ(status >> 16, DWORD(QS_KEY | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_ALLPOSTMESSAGE));
    MSG msg;
    ASSERT_TRUE(queue.Retrieve(&msg, 0, 0, false));  // peeking clears the new-posted bits only
    EXPECT_EQ(queue.Status() >> 16, DWORD(QS_KEY | QS_MOUSEBUTTON));
    Drain(queue);
    EXPECT_EQ(queue.Status(), 0u);
}

TEST(MessageQueue, DroppingAWindowForgetsItsMessages)
{
    QEL::MessageQueue queue;
    queue.Post(QEL::MakeMessage(Window(1), WM_KEYDOWN, 0, 0), false, false);
    queue.Post(QEL::MakeMessage(Window(2), WM_KEYDOWN, 0, 0), false, false);
    // Only the key for window 2 may survive, so one Retrieve succeeds and the next finds nothing.
    queue.DropWindow(Window(1));
    MSG msg;
    ASSERT_TRUE(queue.Retrieve(&msg, 0, 0, true));
    EXPECT_EQ(msg.hwnd, Window(2));
    EXPECT_FALSE(queue.Retrieve(&msg, 0, 0, true));
}

TEST(MessageQueue, OtherThreadsPostCrossThreadAndUnknownThreadsDrop)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    QEL::MessageQueue* own = QEL::CurrentThreadQueue();
    // This thread's queue outlives a single test, so anything left from earlier would upset the
    // checks below.
    Drain(*own);
    struct Shared {
        MPTaskID mainTask;
    } shared {MPCurrentTaskID()};
    HANDLE thread = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        QEL::PostThreadQueueMessage(static_cast<Shared*>(p)->mainTask, nullptr, WM_CLOSE, 4, 5);
        return 0;
    }, &shared, 0, nullptr);
    // Waiting ensures the message is queued before it is read, and keeps the shared record alive
    // while the thread uses it.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // An unknown task id still reports success. The last Retrieve below proves that the message
    // did not land in this queue.
    EXPECT_TRUE(QEL::PostThreadQueueMessage(reinterpret_cast<MPTaskID>(0x1234), nullptr, WM_CLOSE, 0, 0));
    PostMessage(nullptr, WM_KEYUP, 0, 0);
    MSG msg;
    ASSERT_TRUE(own->Retrieve(&msg, 0, 0, true));
    EXPECT_EQ(msg.message, UINT(WM_CLOSE));
    EXPECT_EQ(msg.wParam, 4u);
    ASSERT_TRUE(own->Retrieve(&msg, 0, 0, true));
    EXPECT_EQ(msg.message, UINT(WM_KEYUP));
    EXPECT_FALSE(own->Retrieve(&msg, 0, 0, true));
}

TEST(MessageQueue, PostingToAThreadWhoseQueueIsGoingAwayIsSafe)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    // One thread keeps posting to whichever thread is current while those
    // threads end and their records (with their queues) are closed.
    struct Shared {
        std::atomic<MPTaskID> target {nullptr};
        std::atomic<bool> stop {false};
        // Auto-reset, so each SetEvent releases the wait of one round and the next round must wait
        // for its own signal.
        HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    } shared;
    HANDLE poster = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        while (!s->stop.load())
            QEL::PostThreadQueueMessage(s->target.load(), nullptr, WM_USER, 0, 0);
        return 0;
    }, &shared, 0, nullptr);
    for (int round = 0; round < 300; ++round) {
        HANDLE thread = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            // The thread asks for its queue before publishing its id, so the poster has a real
            // queue to aim at.
            QEL::CurrentThreadQueue();
            s->target.store(MPCurrentTaskID());
            SetEvent(s->ready);
            return 0;
        }, &shared, 0, nullptr);
        WaitForSingleObject(shared.ready, INFINITE);
        // After this the thread has ended, but target still holds its id until the next round
        // stores a new one. The poster therefore keeps posting while the record is being closed,
        // which is the overlap this test is after.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    // The poster reads the shared record on this stack frame, so it must be stopped and waited for
    // before the event is closed and the record goes out of scope.
    shared.stop.store(true);
    WaitForSingleObject(poster, INFINITE);
    CloseHandle(poster);
    CloseHandle(shared.ready);
}

}  // namespace
