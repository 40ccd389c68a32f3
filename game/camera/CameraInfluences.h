// What the boss cameras frame besides the player: the Rens a level script
// names (influences, some of them for a time), and the field-of-view limits
// the scripts set for them.
#pragma once

#include "game/camera/GameTimer.h"

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

namespace Morvek {

class CameraInfluenceList {
public:
    static constexpr int kCapacity = 8;

    struct Entry {
        RenID ren = kNoRen;
        GameTimer expiry;
        bool timed = false;
    };

    CameraInfluenceList() { Reset(); }

    void Reset();   // empty, every timer run out
    // A listed Ren takes the new timed flag and time; a new live Ren is
    // appended while there is room; anything else is dropped.
    void Add(RenID ren, bool timed, float time);
    void Remove(RenID ren);   // the last entry moves into its place
    void Clear() { mCount = 0; }
    void PurgeExpired();      // the timed entries whose time has run out
    // The aim positions (w 1) of the listed live Rens in list order, at most capacity.
    int GatherPositions(VintraMath::Vec4* out, int capacity) const;
    int Count() const { return mCount; }
    const Entry& At(int i) const { return mEntries[i]; }

private:
    void RemoveAt(int i);

    Entry mEntries[kCapacity];
    int mCount = 0;
};

// Stored as given: a minimum above the maximum stays so.
class CameraFovLimits {
public:
    float GetMinFov() const { return mfMinFov; }
    float GetMaxFov() const { return mfMaxFov; }
    void SetMinFov(float degrees) { mfMinFov = degrees; }
    void SetMaxFov(float degrees) { mfMaxFov = degrees; }
    float* MinFovValue() { return &mfMinFov; }   // for the debug menu
    float* MaxFovValue() { return &mfMaxFov; }

private:
    float mfMinFov = 5.0f;
    float mfMaxFov = 43.0f;
};

} // namespace Morvek
