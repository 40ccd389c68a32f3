// Garbage collection on the worker pool while the main thread runs scripts.
// Run under ThreadSanitizer (scripts/run-tests --tsan) this shows that every
// entry into the state holds the script-state lock.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/JOVMultiproc.h"
#include "platform/win32/ShellSupport.h"

class ScriptCollection : public ScriptHostTest {};

TEST_F(ScriptCollection, CollectionJobsOnWorkersInterleaveWithScripts)
{
    QEL::CoreInitialisedForTest core;  // worker threads are made only once the shell has started
    JOVMultiprocInit(nullptr, nullptr);
    ASSERT_GT(JOVMultiprocWorkerCount(), 0);
    const bool wasEnabled = JOVMultiprocIsEnabled();
    JOVMultiprocSetEnabled(true);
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
