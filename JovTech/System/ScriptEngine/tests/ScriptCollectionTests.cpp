// Garbage collection on the worker pool while the main thread runs scripts.
// Run under ThreadSanitizer (scripts/run-tests --tsan) this shows that every
// entry into the state holds the script-state lock.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "platform/win32/ShellSupport.h"

#include <chrono>
#include <thread>

class ScriptCollection : public ScriptHostTest {
protected:
    // Starts the pool (once per process) and waits until a worker is ready for a job.
    static bool StartWorkers()
    {
        JOVMultiprocInit(nullptr, nullptr);
        JOVMultiprocSetEnabled(true);
        for (int i = 0; i < 500 && !JOVMultiprocHasIdleWorker(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return JOVMultiprocHasIdleWorker();
    }
};

TEST_F(ScriptCollection, CollectionJobsOnWorkersInterleaveWithScripts)
{
    QEL::CoreInitialisedForTest core;  // worker threads are made only once the shell has started
    const bool wasEnabled = JOVMultiprocIsEnabled();
    ASSERT_TRUE(StartWorkers());
    StartHost({});
    ASSERT_TRUE(Run("kept = {}"));

    std::vector<uint32_t> jobs;
    for (int frame = 0; frame < 200; ++frame) {
        // Garbage for the collector and live data it must keep.
        ASSERT_TRUE(Run("for i = 1, 50 do local t = {i, tostring(i)} end; kept[#kept + 1] = {" +
                        std::to_string(frame) + "}"));
        if (const uint32_t job = MorvekLua::ScheduleGarbageCollect(frame % 50 == 0, frame % 50 != 0))
            jobs.push_back(job);
    }
    EXPECT_FALSE(jobs.empty());  // some ran on a worker, not inline
    for (const uint32_t job : jobs)
        JOVMultiprocWaitUntilFinished(job);
    JOVMultiprocSetEnabled(wasEnabled);
    EXPECT_EQ(Eval("#kept"), "200");
    EXPECT_EQ(Eval("kept[200][1]"), "199");
    EXPECT_EQ(mErrorFlag, 0);
}

TEST_F(ScriptCollection, ACollectionJobWaitsWhileTheMainThreadHoldsTheState)
{
    QEL::CoreInitialisedForTest core;
    const bool wasEnabled = JOVMultiprocIsEnabled();
    StartHost({});
    ASSERT_TRUE(StartWorkers());
    MorvekLua::LockState();
    const uint32_t job = MorvekLua::ScheduleGarbageCollect(true, false);
    ASSERT_NE(job, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(JOVMultiprocFinished(job));  // it cannot finish while the lock is held
    MorvekLua::UnlockState();
    JOVMultiprocWaitUntilFinished(job);
    EXPECT_TRUE(JOVMultiprocFinished(job));
    JOVMultiprocSetEnabled(wasEnabled);
}

TEST_F(ScriptCollection, NoJobWithoutAnIdleWorkerUnlessForced)
{
    StartHost({});
    // Before the pool starts no worker is idle: an unforced step is skipped,
    // a forced collection runs at once on the calling thread.
    if (JOVMultiprocWorkerCount() != 0)
        GTEST_SKIP() << "the worker pool of an earlier test in this process is running";
    EXPECT_EQ(MorvekLua::ScheduleGarbageCollect(false, true), 0u);
    ASSERT_TRUE(Run("weak = setmetatable({}, {__mode = 'k'}); weak[{}] = true"));
    EXPECT_EQ(MorvekLua::ScheduleGarbageCollect(true, false), 0u);
    EXPECT_EQ(Eval("next(weak)"), "nil");
}
