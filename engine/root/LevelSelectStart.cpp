#include "engine/root/LevelSelectStart.h"

#include "engine/root/EngineDevOptions.h"
#include "engine/root/EngineMain.h"
#include "engine/root/MorvekEngine.h"

#include "JovTech/System/MorvekRenderer/Device/FrameSnapshot.h"
#include "JovTech/System/UI/LevelSelector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using SelectorClock = std::chrono::steady_clock;
constexpr auto kSelectorFrameTime = std::chrono::milliseconds(16);

// The renderer's drawing, with the developer's picture of one frame taken
// before it is presented.
class SnapshotSelectorDraw final : public Morvek::LevelSelectorDraw {
public:
    SnapshotSelectorDraw()
    {
        if (const char* path = std::getenv("QO_LEVEL_SELECT_SNAPSHOT"); path && *path) {
            mPath = path;
            const char* frame = std::getenv("QO_LEVEL_SELECT_SNAPSHOT_FRAME");
            mWanted = frame && *frame ? std::max(1L, std::strtol(frame, nullptr, 10)) : 5;
        }
    }
    int frame = 0;

protected:
    void Composed() override
    {
        if (!mPath.empty() && frame == mWanted)
            Morvek::SaveBackBufferSnapshot(mPath, "level selector frame " + std::to_string(frame));
    }

private:
    std::string mPath;
    long mWanted = 0;
};

} // namespace

std::string MorvekRunLevelSelector(MorvekEngine* engine)
{
    Morvek::LevelSelector selector(true);
    SnapshotSelectorDraw draw;
    selector.SetDraw(&draw);
    const int count = selector.BuildLevelList(nullptr);
    std::fprintf(stderr, "level selector: %d entries\n", count);
    SelectorClock::time_point last = SelectorClock::now();
    Morvek::PostInputScriptEvents(0);   // what the first frame reads
    while (engine->running) {
        // The quit of the window, Ctrl-C or SIGTERM ends the process here.
        MorvekDispatchMessages(engine);
        if (!engine->running)
            break;
        const SelectorClock::time_point now = SelectorClock::now();
        // Never a zero step: the selector's repeat takes that for a reset.
        const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.001f, 0.1f);
        last = now;
        ++draw.frame;
        if (selector.Update(dt, false)) {
            std::fprintf(stderr, "level selector: chose %s%s%s\n", selector.Chosen().name.c_str(),
                         selector.Chosen().args.empty() ? "" : " ", selector.Chosen().args.c_str());
            Morvek::SetInputScriptFrameOffset(draw.frame);
            return selector.Chosen().name;
        }
        selector.Render();
        Morvek::PostInputScriptEvents(draw.frame);   // the next frame's events
        std::this_thread::sleep_until(now + kSelectorFrameTime);
    }
    return {};
}
