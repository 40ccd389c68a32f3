/*
 * Runs a live TimerThread against a fake engine and fake playables, and a Timer by itself. The
 * tests give a playable a due tick, add it to the thread's table and poll its atomic start count,
 * since the start happens on the other thread. Most of them swap the tick source for a counter
 * they set by hand, so that due times don't depend on the machine's speed. The counter keeps its
 * value from one test to the next, so each test that uses it sets it first.
 */
#include "JovTech/System/Tonvel/TonvelTimer.h"
#include "JovTech/System/Tonvel/TonvelTimerThread.h"

#include "JovTech/System/Tonvel/tests/FakePlayable.h"
#include "JovTech/System/Tonvel/tests/FakeXAudio2.h"

#include "platform/win32/ShellSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

std::atomic<uint32_t> gFakeTicks{0};
uint32_t FakeTicks() { return gFakeTicks.load(); }

// Polls every 2 ms and gives up after 10 seconds, so a start that never comes fails the test
// instead of hanging it.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class TimerThreadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Tonvel::kOk, timers.InitThread(&engine)); }
    void TearDown() override
    {
        // The thread ends before the tick source is reset, so it is not running while the source
        // changes under it.
        timers.Stop();
        Tonvel::SetTickSource(nullptr);
    }
    std::vector<UINT32> Commits()
    {
        Tonvel::AudioLock hold;   // the thread commits under it
        return engine.commits;
    }

    // Members are destroyed in reverse order, so the thread object goes before the engine it was
    // given a pointer to.
    QEL::CoreInitialisedForTest core;
    FakeXAudio2 engine;
    Tonvel::TimerThread timers;
};

TEST_F(TimerThreadTest, AnEntryDueLaterStartsWhenItsTimeHasCome)
{
    FakePlayable buffer(1, nullptr);
    const auto added = std::chrono::steady_clock::now();
    buffer.SetDueTick(Tonvel::Ticks() + 100);
    ASSERT_TRUE(timers.Add(&buffer));
    ASSERT_TRUE(WaitFor([&] { return buffer.starts.load() == 1; }));
    // 90 rather than 100 leaves slack between the tick count and the steady clock.
    EXPECT_GE(std::chrono::steady_clock::now() - added, std::chrono::milliseconds(90));
    EXPECT_EQ(0, timers.GetPendingCount());
    EXPECT_EQ(1u, Commits().size());
}

TEST_F(TimerThreadTest, EntriesDueAtOneTickStartInOneCommittedOperationSet)
{
    gFakeTicks = 1000;
    Tonvel::SetTickSource(&FakeTicks);
    FakePlayable a(1, nullptr), b(2, nullptr), c(3, nullptr);
    for (FakePlayable* buffer : {&a, &b, &c}) {
        buffer->SetDueTick(1050);
        ASSERT_TRUE(timers.Add(buffer));
    }
    // The count stands at 1000, 50 short of the due tick, so nothing may start yet however slowly
    // the test runs.
    EXPECT_EQ(0, a.starts.load() + b.starts.load() + c.starts.load());
    gFakeTicks = 1050;   // the thread sleeps 50 ms and then finds all three due
    ASSERT_TRUE(WaitFor([&] { return a.starts.load() + b.starts.load() + c.starts.load() == 3; }));
    const std::vector<UINT32> commits = Commits();
    ASSERT_EQ(1u, commits.size());
    EXPECT_NE(0u, commits[0]);
    EXPECT_EQ(0u, Tonvel::CurrentOperationSet());
}

TEST_F(TimerThreadTest, APastDueEntryStartsAtTheNextWake)
{
    gFakeTicks = 5000;
    Tonvel::SetTickSource(&FakeTicks);
    FakePlayable buffer(1, nullptr);
    // Ten ticks behind a clock that stands still: the entry must start without the count moving.
    buffer.SetDueTick(4990);
    ASSERT_TRUE(timers.Add(&buffer));
    EXPECT_TRUE(WaitFor([&] { return buffer.starts.load() == 1; }));
}

TEST_F(TimerThreadTest, TheTableRefusesItsTwoHundredAndFirstEntryAndEveryEntryAfterStop)
{
    gFakeTicks = 0;
    Tonvel::SetTickSource(&FakeTicks);
    std::vector<std::unique_ptr<FakePlayable>> buffers;
    for (int i = 0; i < Tonvel::TimerThread::kMaxEntries + 1; ++i) {
        buffers.push_back(std::make_unique<FakePlayable>(i, nullptr));
        // Far ahead of a clock held at 0, so no entry starts and frees a slot while the table is
        // filled.
        buffers.back()->SetDueTick(1000000);
    }
    for (int i = 0; i < Tonvel::TimerThread::kMaxEntries; ++i)
        ASSERT_TRUE(timers.Add(buffers[size_t(i)].get())) << i;
    EXPECT_FALSE(timers.Add(buffers.back().get()));
    // The second Remove finds nothing and says so; the freed slot then takes the entry refused
    // above.
    EXPECT_TRUE(timers.Remove(buffers[0].get()));
    EXPECT_FALSE(timers.Remove(buffers[0].get()));
    EXPECT_TRUE(timers.Add(buffers.back().get()));

    timers.Stop();
    EXPECT_FALSE(timers.IsRunning());
    EXPECT_FALSE(timers.Add(buffers[0].get()));
}

TEST_F(TimerThreadTest, RemovingAnEntryKeepsItFromStarting)
{
    FakePlayable kept(1, nullptr), removed(2, nullptr);
    kept.SetDueTick(Tonvel::Ticks() + 30);
    removed.SetDueTick(Tonvel::Ticks() + 30);
    // Added on both sides of an entry with the same due tick, so once that one has started, the
    // time for these has come too.
    ASSERT_TRUE(timers.Add(&removed));
    ASSERT_TRUE(timers.Add(&kept));
    ASSERT_TRUE(timers.Add(&removed));
    EXPECT_TRUE(timers.Remove(&removed));   // both of its entries
    ASSERT_TRUE(WaitFor([&] { return kept.starts.load() == 1; }));
    EXPECT_EQ(0, removed.starts.load());
}

// Run under ThreadSanitizer: adds, removes and a stop racing the thread.
TEST_F(TimerThreadTest, AddRemoveAndStopRaceTheThreadSafely)
{
    std::vector<std::unique_ptr<FakePlayable>> buffers;
    for (int i = 0; i < 64; ++i) {
        buffers.push_back(std::make_unique<FakePlayable>(i, nullptr));
        // Due 0 to 3 ticks ahead, so entries come due while the workers are still adding and
        // removing.
        buffers.back()->SetDueTick(Tonvel::Ticks() + uint32_t(i % 4));
    }
    std::atomic<bool> go{false};
    // One worker takes the even indices and the other the odd ones; both spin on the flag so that
    // they begin together.
    auto worker = [&](int first) {
        while (!go.load()) {
        }
        for (int round = 0; round < 50; ++round)
            for (int i = first; i < 64; i += 2) {
                timers.Add(buffers[size_t(i)].get());
                if (round % 3 == 0)
                    timers.Remove(buffers[size_t(i)].get());
            }
    };
    std::thread one(worker, 0), two(worker, 1);
    go = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Workers may still be adding here, so their Add results go unchecked. Both are joined before
    // the buffers go out of scope.
    timers.Stop();
    one.join();
    two.join();
    EXPECT_FALSE(timers.Add(buffers[0].get()));
}

TEST(TonvelTimer, CountsPlayedTimeOnlyWhileRunning)
{
    gFakeTicks = 100;
    Tonvel::SetTickSource(&FakeTicks);
    Tonvel::Timer timer;
    EXPECT_EQ(0.0f, timer.GetTime());
    timer.Start();
    gFakeTicks = 600;
    EXPECT_FLOAT_EQ(0.5f, timer.GetTime());
    timer.Stop();
    // The 4400 ticks spent stopped don't count: 500 ticks before them and 250 after give 0.75
    // seconds.
    gFakeTicks = 5000;
    EXPECT_FLOAT_EQ(0.5f, timer.GetTime());
    timer.Start();
    gFakeTicks = 5250;
    EXPECT_FLOAT_EQ(0.75f, timer.GetTime());
    timer.Reset();
    EXPECT_EQ(0.0f, timer.GetTime());
    Tonvel::SetTickSource(nullptr);
}

} // namespace
