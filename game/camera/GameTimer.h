// Morvek::GameTimer: a span of the engine's game clock. Started for d at now
// it holds {now + d, now, -1}; it has run out once now reaches its end while
// it is not paused (pause value below 0).
#pragma once

namespace Morvek {

struct GameTimer {
    float endTime = 0.0f;
    float startTime = 0.0f;
    float pauseTime = -1.0f;

    void Start(float duration, float now) { endTime = now + duration, startTime = now, pauseTime = -1.0f; }
    bool IsDone(float now) const { return now >= endTime && pauseTime < 0.0f; }
    float Duration() const { return endTime - startTime; }
};

} // namespace Morvek
