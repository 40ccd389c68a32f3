// Pre-baked destruction animations: an entity whose breaking was recorded as
// a run of frames plays them back at 30 frames a second, forwards or
// backwards, up to a stop frame or the end of the run. The manager keeps one
// component per animated entity and advances the playing ones in its think
// pass.
#pragma once

#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include <cstdint>

namespace Morvek {

constexpr float kDMMAnimFramesPerSecond = 30.0f;

class DMMAnimComp {
public:
    explicit DMMAnimComp(RenID owner, int firstFrame = 0, int lastFrame = 0);

    void Play(float newSpeed, int newStopFrame);     // from the start (the last frame for a negative speed)
    void Pause();                                    // stays on the current frame
    void Reset(int frame);                           // stopped; -1: the start (the end when running backwards)
    void Resume(float newSpeed, int newStopFrame);   // 0 keeps the speed, -1 the stop frame
    void Advance(float dt);                          // a playing animation moves on; stops at its stop frame or end
    int CurrentFrame() const;                        // the frame shown, first frame + time in frames

    RenID renID;
    bool playing = false;
    float speed = 1.0f;
    int stopFrame = -1;      // -1 for none
    float time = 0.0f;       // seconds from the first frame
    int firstFrame = 0;
    int lastFrame = 0;
};

template <>
struct SortedCompOwner<DMMAnimComp> {
    static RenID Get(const DMMAnimComp* comp) { return comp->renID; }
};

class DMMAnimManager {
public:
    DMMAnimManager();
    virtual ~DMMAnimManager();

    virtual void ThinkAll();    // advances the playing animations by the frame time
    void AdvanceAll(float dt);
    DMMAnimComp* GetOrCreateComp(RenID ren, int firstFrame, int lastFrame);  // null for a stale handle
    DMMAnimComp* FindComp(RenID ren) const;
    void DestroyComp(RenID ren);
    void DestroyAllComps();

    void PlayAll(float speed, int stopFrame);
    void PauseAll();
    void ResetAll(int frame);
    void ResumeAll(float speed, int stopFrame);

    const SortedCompPtrList<DMMAnimComp>& Comps() const { return mComps; }
    bool debugDraw = false;
    const float* frameTime = nullptr;   // the engine's frame time; null advances a frame at 30 a second

private:
    SortedCompPtrList<DMMAnimComp> mComps;
};

extern DMMAnimManager* gpDMMAnimManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
