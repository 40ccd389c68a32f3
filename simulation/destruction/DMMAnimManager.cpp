#include "simulation/destruction/DMMAnimManager.h"

#include <cmath>

namespace Morvek {

DMMAnimManager* gpDMMAnimManager = nullptr;

DMMAnimComp::DMMAnimComp(RenID owner, int first, int last)
    : renID(owner), firstFrame(first), lastFrame(last < first ? first : last)
{
}

int DMMAnimComp::CurrentFrame() const { return firstFrame + int(std::floor(time * kDMMAnimFramesPerSecond + 0.5f)); }

void DMMAnimComp::Play(float newSpeed, int newStopFrame)
{
    speed = newSpeed;
    stopFrame = newStopFrame;
    time = speed < 0.0f ? float(lastFrame - firstFrame) / kDMMAnimFramesPerSecond : 0.0f;
    playing = true;
}

void DMMAnimComp::Pause()
{
    stopFrame = -1;
    time = float(CurrentFrame() - firstFrame) / kDMMAnimFramesPerSecond;
    playing = false;
}

void DMMAnimComp::Reset(int frame)
{
    playing = false;
    if (frame >= 0)
        time = float(frame) / kDMMAnimFramesPerSecond;
    else
        time = speed < 0.0f ? float(lastFrame - firstFrame) / kDMMAnimFramesPerSecond : 0.0f;
}

void DMMAnimComp::Resume(float newSpeed, int newStopFrame)
{
    if (newSpeed != 0.0f)
        speed = newSpeed;
    if (newStopFrame >= 0)
        stopFrame = newStopFrame;
    playing = true;
}

void DMMAnimComp::Advance(float dt)
{
    if (!playing)
        return;
    const float end = float(lastFrame - firstFrame) / kDMMAnimFramesPerSecond;
    time += speed * dt;
    if (stopFrame >= 0) {
        const float stop = float(stopFrame - firstFrame) / kDMMAnimFramesPerSecond;
        const float before = time - speed * dt;
        if ((speed >= 0.0f && before <= stop && time >= stop) || (speed < 0.0f && before >= stop && time <= stop)) {
            time = stop;
            playing = false;
            return;
        }
    }
    if (time >= end && speed >= 0.0f) {
        time = end;
        playing = false;
    } else if (time <= 0.0f && speed < 0.0f) {
        time = 0.0f;
        playing = false;
    }
}

DMMAnimManager::DMMAnimManager() = default;

DMMAnimManager::~DMMAnimManager() { DestroyAllComps(); }

void DMMAnimManager::ThinkAll() { AdvanceAll(frameTime ? *frameTime : 1.0f / kDMMAnimFramesPerSecond); }

void DMMAnimManager::AdvanceAll(float dt)
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->Advance(dt);
}

DMMAnimComp* DMMAnimManager::GetOrCreateComp(RenID ren, int firstFrame, int lastFrame)
{
    if (!RenIsValid(ren))
        return nullptr;
    if (DMMAnimComp* existing = mComps.find(ren))
        return existing;
    auto* comp = new DMMAnimComp(ren, firstFrame, lastFrame);
    mComps.insert(comp);
    return comp;
}

DMMAnimComp* DMMAnimManager::FindComp(RenID ren) const { return const_cast<DMMAnimComp*>(mComps.find(ren)); }

void DMMAnimManager::DestroyComp(RenID ren)
{
    if (DMMAnimComp* comp = mComps.find(ren)) {
        mComps.erase(comp);
        delete comp;
    }
}

void DMMAnimManager::DestroyAllComps()
{
    for (DMMAnimComp* comp : mComps.vector())
        delete comp;
    mComps.vector().clear();
}

void DMMAnimManager::PlayAll(float speed, int stopFrame)
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->Play(speed, stopFrame);
}

void DMMAnimManager::PauseAll()
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->Pause();
}

void DMMAnimManager::ResetAll(int frame)
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->Reset(frame);
}

void DMMAnimManager::ResumeAll(float speed, int stopFrame)
{
    for (DMMAnimComp* comp : mComps.vector())
        comp->Resume(speed, stopFrame);
}

} // namespace Morvek
