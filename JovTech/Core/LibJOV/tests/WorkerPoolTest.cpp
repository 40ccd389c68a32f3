/*
 * Exercises the job pool, the scheduler's thread count, the semaphore and the sleep calls by
 * running them for real and checking threads, handles and finished jobs. One test starts the
 * program again in a child held to fewer processors and compares the sizes it reports with the
 * sizing functions. The pool is shared by the whole process, so tests that need workers call the
 * init and set the enabled flag themselves instead of relying on what an earlier test left. Jobs
 * that must overlap spin on a Gate, which the test opens before it waits for them.
 */
#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "JovTech/Core/LibJOV/JovSystem.h"
#include "JovTech/Core/LibJOV/Scheduler.h"

#include "platform/win32/ShellSupport.h"

#include <CoreServices/Multiprocessing.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// A single core still gets one worker instead of none; from two cores up, one is left over, so 8
// cores give 7 workers.
TEST(JOVMultiproc, WorkerCountIsOneLessThanTheCores)
{
    const int table[][2] = {{1, 1}, {2, 1}, {3, 2}, {8, 7}, {16, 15}};
    for (const auto& row : table)
        EXPECT_EQ(JOVMultiprocWorkerCountForCores(row[0]), row[1]) << row[0] << " cores";
}

// Linux keeps one directory per thread under /proc/self/task, so the names without a leading dot
// (this leaves out "." and "..") are the live threads. The result is 0 if the directory cannot be
// opened.
int ThreadsOfThisProcess()
{
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

// The test runs itself again in a child held to a few of the processors it
// may use; the child reports what it counted and started through a pipe.
constexpr const char* kAffinityProbe = "QO_AFFINITY_PROBE_FD";

TEST(JOVMultiproc, PoolsSizeThemselvesFromTheProcessorsTheProcessMayRunOn)
{
    // The variable is set after the fork, in the child, so finding it means this is the second
    // run: measure, report and exit without reaching the parent's half.
    if (const char* fd = std::getenv(kAffinityProbe)) {
        QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
        // A thread sanitizer's runtime starts a thread of its own beside the
        // process's first one: one started and ended here has it running
        // before anything is counted, so the counts are the pools' threads.
        std::thread([] {}).join();
        // A count is taken right before and after each start, so a difference belongs to one pool
        // alone: counts of 1, 4 and 7 would be reported as 3 scheduler threads and 3 workers.
        const int before = ThreadsOfThisProcess();
        const bool scheduler = jov::Scheduler::Create(jov::Scheduler::kDefaultSlots);
        const int afterScheduler = ThreadsOfThisProcess();
        JOVMultiprocInit(nullptr, nullptr);
        const int afterWorkers = ThreadsOfThisProcess();
        char line[128];
        const int length = std::snprintf(line, sizeof(line), "%d %d %d %u %d %d %d\n", int(MPProcessors()),
                                         jov::sys::CpuCoreCount(), int(scheduler), jov::Scheduler::ThreadCount(),
                                         afterScheduler - before, JOVMultiprocWorkerCount(), afterWorkers - afterScheduler);
        // A short or failed write becomes exit status 1, which the parent turns into a test
        // failure.
        const bool written = write(std::atoi(fd), line, size_t(length)) == length;
        _exit(written ? 0 : 1);
    }

    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mine), &mine), 0);
    const int available = CPU_COUNT(&mine);
    if (available < 2)
        GTEST_SKIP() << "needs two processors to hold a child to fewer";
    // Four, as a process started with taskset -c 0-3 has, or fewer on a
    // small machine: always fewer than this process may use.
    const int limit = available > 4 ? 4 : available - 1;
    cpu_set_t held;
    CPU_ZERO(&held);
    // The permitted processors need not be numbered from 0, so the whole set is walked and its
    // first members are taken: from {2, 3, 6} with a limit of 2, the child gets 2 and 3.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < limit; ++cpu) {
        if (CPU_ISSET(cpu, &mine)) {
            CPU_SET(cpu, &held);
            ++taken;
        }
    }

    char executable[4096];
    // readlink adds no terminator; the reduced size keeps one byte free for the one written below.
    const ssize_t n = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    ASSERT_GT(n, 0);
    executable[n] = '\0';
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const std::string filter = "--gtest_filter=JOVMultiproc.PoolsSizeThemselvesFromTheProcessorsTheProcessMayRunOn";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // The processor set survives execv, so it is narrowed before the new image starts
        // counting. Statuses 2 and 3 tell a refused set from a failed exec.
        if (sched_setaffinity(0, sizeof(held), &held) != 0)
            _exit(2);
        // The pipe has no close-on-exec flag, so its write end is still open in the new image
        // under the number passed here.
        setenv(kAffinityProbe, std::to_string(pipeFds[1]).c_str(), 1);
        char* const args[] = {executable, const_cast<char*>(filter.c_str()), nullptr};
        execv(executable, args);
        _exit(3);
    }
    // The parent has to drop its own copy of the write end, or the read loop would never see the
    // end of the pipe after the child exits.
    close(pipeFds[1]);
    std::string report;
    char buffer[128];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        report.append(buffer, size_t(got));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    int processors = 0, cores = 0, created = 0, schedulerThreads = 0, startedByScheduler = 0, workers = 0,
        startedByWorkers = 0;
    // The seven fields are read in the order the child printed them; a partial report stops the
    // test before any comparison.
    ASSERT_EQ(std::sscanf(report.c_str(), "%d %d %d %d %d %d %d", &processors, &cores, &created, &schedulerThreads,
                          &startedByScheduler, &workers, &startedByWorkers),
              7)
        << report;
    EXPECT_EQ(processors, limit);
    EXPECT_EQ(cores, limit);
    ASSERT_EQ(created, 1);
    EXPECT_EQ(uint32_t(schedulerThreads), jov::Scheduler::ThreadCountForCores(limit));
    EXPECT_EQ(startedByScheduler, schedulerThreads);
    EXPECT_EQ(workers, JOVMultiprocWorkerCountForCores(limit));
    EXPECT_EQ(startedByWorkers, workers);
}

// The counter arrives through the user pointer and the amount through data, so a correct total
// shows that both were passed on.
void Increment(void* user, uintptr_t data) { static_cast<std::atomic<int>*>(user)->fetch_add(int(data)); }

TEST(JOVMultiproc, DisabledPoolRunsJobsInline)
{
    JOVMultiprocSetEnabled(false);
    std::atomic<int> total{0};
    // Handle 0 stands for a job that has already run in the caller, so it counts as finished and
    // waiting on it returns.
    EXPECT_EQ(JOVMultiprocCall(Increment, &total, 5, 0), 0u);
    EXPECT_EQ(total.load(), 5);
    EXPECT_TRUE(JOVMultiprocFinished(0));
    JOVMultiprocWaitUntilFinished(0);
}

// A job that holds its worker until the test lets it go.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};
    std::atomic<int> finished{0};
    // Not atomic: RecordThread writes it in a job that is expected to run inline, and the same
    // thread reads it afterwards.
    std::thread::id ranOn;
};

void HoldUntilOpen(void* user, uintptr_t)
{
    auto* gate = static_cast<Gate*>(user);
    gate->entered.fetch_add(1);
    while (!gate->open.load())
        std::this_thread::yield();
    // Raised only once the gate is open, so a wait that returned too early would leave this count
    // short.
    gate->finished.fetch_add(1);
}

void RecordThread(void* user, uintptr_t) { static_cast<Gate*>(user)->ranOn = std::this_thread::get_id(); }

std::atomic<int> gStartCallbacks{0};
void CountStart(void** slot)
{
    EXPECT_EQ(*slot, nullptr);
    gStartCallbacks.fetch_add(1);
}

TEST(JOVMultiproc, BusyPoolRunsJobsInlineAndHandlesNameTheirWorker)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    // Read before the init call, because an earlier test may already have started the pool; the
    // callback count is compared at the end only if this test did the starting.
    const bool ownInit = !JOVMultiprocIsInitialised();
    JOVMultiprocInit(CountStart, nullptr);
    JOVMultiprocSetEnabled(true);
    const int workers = JOVMultiprocWorkerCount();
    ASSERT_GE(workers, 1);
    EXPECT_EQ(JOVMultiprocIdleWorkerCount(), workers);

    Gate gate;
    std::vector<uint32_t> handles;
    // One held job per worker fills the pool. Job i lands on worker i, whose index is in the
    // handle's top eight bits, and the low bit marks a dispatched job.
    for (int i = 0; i < workers; ++i)
        handles.push_back(JOVMultiprocCall(HoldUntilOpen, &gate, 0, 0));
    for (int i = 0; i < workers; ++i) {
        EXPECT_EQ(handles[i] >> 24, uint32_t(i)) << "dispatch order";
        EXPECT_EQ(handles[i] & 1u, 1u);
        EXPECT_FALSE(JOVMultiprocFinished(handles[i]));
    }
    EXPECT_FALSE(JOVMultiprocHasIdleWorker());

    Gate inline_;
    // With no idle worker the caller runs the job itself and gets 0 back, which the recorded
    // thread id confirms.
    EXPECT_EQ(JOVMultiprocCall(RecordThread, &inline_, 0, 0), 0u);
    EXPECT_EQ(inline_.ranOn, std::this_thread::get_id());

    // This has to come before the waits, since the jobs spin until it is set.
    gate.open.store(true);
    for (uint32_t h : handles)
        JOVMultiprocWaitUntilFinished(h);
    EXPECT_EQ(gate.finished.load(), workers);
    for (uint32_t h : handles)
        EXPECT_TRUE(JOVMultiprocFinished(h));
    EXPECT_EQ(JOVMultiprocIdleWorkerCount(), workers);
    if (ownInit) {
        EXPECT_EQ(gStartCallbacks.load(), workers);
    }

    // The next job of worker 0 gets the next odd sequence number.
    std::atomic<int> total{0};
    // Waiting for the first job before making the second call leaves worker 0 idle again, so both
    // jobs go to it.
    const uint32_t first = JOVMultiprocCall(Increment, &total, 1, 0);
    JOVMultiprocWaitUntilFinished(first);
    const uint32_t second = JOVMultiprocCall(Increment, &total, 1, 0);
    JOVMultiprocWaitUntilFinished(second);
    EXPECT_EQ(second >> 24, 0u);
    // The sequence number fills the low 24 bits and wraps there: 5 is followed by 7, and 0xFFFFFF
    // by 1.
    EXPECT_EQ(second & 0xFFFFFFu, ((first & 0xFFFFFFu) + 2) & 0xFFFFFFu);
    EXPECT_EQ(total.load(), 2);
}

TEST(JOVMultiproc, GroupsCollectTheJobsOfOneThread)
{
    QEL::CoreInitialisedForTest core;  // threads are made only once the shell has started
    JOVMultiprocInit(nullptr, nullptr);
    JOVMultiprocSetEnabled(true);
    if (JOVMultiprocWorkerCount() < 2)
        GTEST_SKIP() << "needs two workers";
    // Group ids are per thread: a fresh thread starts at 1.
    std::thread([] {
        EXPECT_FALSE(JOVMultiprocGroupModeEnabled());
        Gate outside;
        const uint32_t loose = JOVMultiprocCall(HoldUntilOpen, &outside, 0, 0);  // group -1

        // Ids rise by two, from 1 to 3 and then 5. The second call makes 5 the current group, so
        // the next job counts towards it and 3 stays empty, hence finished.
        const uint32_t g3 = JOVMultiprocNewGroup();
        EXPECT_EQ(g3, 3u);
        const uint32_t g5 = JOVMultiprocNewGroup();
        EXPECT_EQ(g5, 5u);
        EXPECT_TRUE(JOVMultiprocGroupModeEnabled());
        Gate inGroup;
        const uint32_t job = JOVMultiprocCall(HoldUntilOpen, &inGroup, 0, 0);
        ASSERT_NE(job, 0u);
        EXPECT_FALSE(JOVMultiprocGroupFinished(5));
        EXPECT_TRUE(JOVMultiprocGroupFinished(3));
        inGroup.open.store(true);
        JOVMultiprocWaitUntilGroupFinished(5);  // the loose job is still running
        EXPECT_EQ(inGroup.finished.load(), 1);
        EXPECT_EQ(outside.finished.load(), 0);
        EXPECT_FALSE(JOVMultiprocGroupModeEnabled());
        EXPECT_TRUE(JOVMultiprocGroupFinished(0));
        // The gate lives on this thread's stack, so its job must be released and waited for before
        // the lambda returns.
        outside.open.store(true);
        JOVMultiprocWaitUntilFinished(loose);
        EXPECT_EQ(outside.finished.load(), 1);
    }).join();
}

TEST(JovSemaphore, CountsAreCheckedAndKept)
{
    // The maximum must be above zero and the starting count within it. From 1 of 2, a release
    // gives 2, the next is refused, and two waits bring it down to 0.
    JovSemaphore s;
    EXPECT_FALSE(s.IsCreated());
    EXPECT_FALSE(s.TryWait());
    EXPECT_FALSE(s.Create(0, 0));
    EXPECT_FALSE(s.Create(3, 2));
    ASSERT_TRUE(s.Create(1, 2));
    EXPECT_TRUE(s.Release(1));
    EXPECT_FALSE(s.Release(1));  // would pass the maximum
    EXPECT_TRUE(s.TryWait());
    EXPECT_TRUE(s.Wait());
    EXPECT_FALSE(s.TryWait());

    std::thread releaser([&s] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        s.Release(1);
    });
    // The count is 0 here, so this blocks until the other thread releases; the join then keeps s
    // alive until that thread is done with it.
    EXPECT_TRUE(s.Wait());
    releaser.join();
}

TEST(JovSleep, SleepsAtLeastTheTimeAndZeroYields)
{
    // A steady clock cannot be set back during the sleep. Only a lower bound is checked, as a
    // thread may wake later than asked.
    const auto start = std::chrono::steady_clock::now();
    JovSleep(0);
    JovSleepEx(25, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
}

} // namespace
