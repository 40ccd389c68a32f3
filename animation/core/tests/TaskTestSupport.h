#pragma once
// Runs a task list to the end on worker threads, each with its own task
// context, the way the engine's schedulers take tasks.

#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace TaskTest {

inline void DrainOnWorkers(jov::TaskList& list, int threads)
{
    list.Kick();
    jov::Task::ContextPool contexts;
    ASSERT_TRUE(contexts.Create(uint32_t(threads)));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            jov::Task::Context* context = contexts.Acquire();
            jov::Task::SetCurrentContext(context);
            while (list.Drain() == 0) {
            }
            jov::Task::SetCurrentContext(nullptr);
            contexts.Release(context);
        });
    for (auto& w : workers)
        w.join();
    list.WaitUntilDone();
    contexts.Destroy();
}

} // namespace TaskTest
