#pragma once
// Benchmark workers that drain a task list whenever the main thread opens a
// new frame: RunFrame kicks the list, waits for it and resets it.
#include "JovTech/Core/LibJOV/JovTask.h"
#include "JovTech/Core/LibJOV/TaskList.h"

#include <atomic>
#include <thread>
#include <vector>

namespace bench_support {

class BenchWorkers {
public:
    explicit BenchWorkers(jov::TaskList& list, int count) : mList(list)
    {
        mContexts.Create(uint32_t(count));
        for (int i = 0; i < count; ++i)
            mThreads.emplace_back([this] { Work(); });
    }
    ~BenchWorkers()
    {
        mStop = true;
        mFrame.fetch_add(1);
        for (auto& t : mThreads)
            t.join();
        mContexts.Destroy();
    }
    void RunFrame()
    {
        mList.Kick();
        mFrame.fetch_add(1, std::memory_order_release);
        mList.WaitUntilDone();
        mList.Reset();
    }

private:
    void Work()
    {
        jov::Task::Context* context = mContexts.Acquire();
        jov::Task::SetCurrentContext(context);
        uint32_t seen = 0;
        for (;;) {
            uint32_t frame;
            while ((frame = mFrame.load(std::memory_order_acquire)) == seen)
                std::this_thread::yield();
            seen = frame;
            if (mStop)
                break;
            while (mList.Drain() == 0) {
            }
        }
        jov::Task::SetCurrentContext(nullptr);
        mContexts.Release(context);
    }

    jov::TaskList& mList;
    jov::Task::ContextPool mContexts;
    std::vector<std::thread> mThreads;
    std::atomic<uint32_t> mFrame{0};
    std::atomic<bool> mStop{false};
};

} // namespace bench_support
