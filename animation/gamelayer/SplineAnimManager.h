// Entities moved along splines. Each component has four tracks (0 position,
// 1 rotation, 2 free, 3 look-at) that follow splines with their own time,
// range, speed and end behaviour; once a frame the playing tracks advance,
// play their audio cues, fire the visual-script nodes along track 0's spline
// and handle their ends, and then the controller chosen at set-up turns the
// track points into the entity's motion.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"
#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

namespace Morvek {

class LocationComp;
class SplineAnimComp;

// What spline animation asks of the subsystems above it; the engine binds
// them. Unbound: no physics, audio, player, AI, camera or destructible
// reaction, every entity in sight, and no message or visual script runs.
struct SplineAnimServices {
    const float* frameTime = nullptr;  // null reads 0
    const bool* audioOff = nullptr;    // the engine runs without audio: cue ids are never read

    // Physics of an entity that has a component (ren->physics set).
    bool (*physicsCanKeyframe)(Ren* ren) = nullptr;          // has physics, or is a character or has a fixed body
    bool (*physicsSingleKeyframedBody)(Ren* ren) = nullptr;  // no character, one body, and it is keyframed
    bool (*physicsCharacterDynamic)(Ren* ren) = nullptr;     // a character thrown into its dynamic state
    void (*physicsMakeAllKeyframed)(Ren* ren) = nullptr;
    void (*physicsMakeAllDynamic)(Ren* ren) = nullptr;
    void (*physicsSetVelocity)(Ren* ren, const VintraMath::Vec4& direction, float speed) = nullptr;
    void (*physicsSetAngularVelocityAll)(Ren* ren, const VintraMath::Vec4& axis, float speed) = nullptr;
    void (*physicsGetAngularVelocity)(Ren* ren, VintraMath::Vec4& axis, float& speed) = nullptr;
    void (*physicsMoveAllToKeyframe)(Ren* ren, const VintraMath::Mat44& target, float dt) = nullptr;

    // Audio: the cue operations do nothing for an entity without an audio component.
    bool (*hasAudio)(RenID ren) = nullptr;
    void (*createAudio)(RenID ren) = nullptr;
    void (*startCue)(RenID ren, int32_t cue) = nullptr;
    void (*stopCue)(RenID ren, int32_t cue) = nullptr;
    void (*pauseCue)(RenID ren, int32_t cue) = nullptr;
    void (*fadeOutCue)(RenID ren, int32_t cue, float seconds) = nullptr;

    bool (*playerPosition)(VintraMath::Vec4& out) = nullptr;     // the first player's entity; false without one
    bool (*inSight)(const LocationComp* location) = nullptr;      // no sectors, or one found visible this frame
    void (*stopBrain)(RenID ren) = nullptr;                       // the brain's stop event, or its reset
    void (*runNode)(void* node, RenID subject) = nullptr;         // a visual-script node block
    bool (*registerDetachHandlers)(RenID ren) = nullptr;          // with its message component; false without one
    void (*sendSplineEnd)(RenID ren, int32_t track, int32_t behavior) = nullptr;  // delivered at once
    // The active camera's request: its eye and target, each when given.
    void (*cameraRequest)(const VintraMath::Vec4* eye, const VintraMath::Vec4* target) = nullptr;
    void (*moveAffectorNodes)(RenID ren, const VintraMath::Vec4& delta) = nullptr;  // destructible affector

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
SplineAnimServices& GetSplineAnimServices();
void ResetSplineAnimServices();

class SplineAnimComp {
public:
    using Controller = void (*)(SplineAnimComp& comp);
    enum Behavior : int32_t { kPlay = 0, kLoop = 1, kOscillate = 2 };
    static constexpr int kTrackCount = 4;
    static constexpr int kAllTracks = 5;  // the selector of every track

    struct Track {
        float mTime = 0.0f;
        float mMinTime = 0.0f;
        float mMaxTime = 0.0f;
        float mSpeed = 1.0f;
        float mOffset[3] = {0, 0, 0};
        RenID mSpline = kNoRen;
        bool mPlaying = false;
        bool mConstantSpeed = false;
        int32_t mBehavior = kPlay;
    };

    explicit SplineAnimComp(RenID owner);

    void SetController(Controller controller);  // null removes it
    void SetTrackSpline(int track, RenID spline);
    void SetTrackSpeed(int selector, float speed, bool constant);
    void SetOffset(int selector, const float* offset);
    void Play(int selector, uint32_t frameNameCrc);  // 0: the whole range
    void Loop(int selector);
    void Oscillate(int selector);
    void Pause(int selector);
    void Continue(int selector);
    void Stop(int selector);
    void SetTime(int selector, float time);  // a time outside the range ends the track on the next think
    float GetTime(int track) const;
    float GetMinTime(int track) const;
    float GetMaxTime(int track) const;
    void AssignLoadGroupsToSpline(RenID spline);
    uint32_t GetLoadGroups() const;
    VintraMath::Vec4 GetTrackPosition(int track) const;  // zero without a spline
    void StopMotion(bool snap, int motion);              // motion 0: linear, 3: angular, 5: both
    void UpdateTransform(float dt, bool direct);
    bool Think();  // false when the component went during the think

    static void LocationController(SplineAnimComp& comp);
    static void MarkerController(SplineAnimComp& comp);
    static void CharacterController(SplineAnimComp& comp);
    static void DMMAffectorController(SplineAnimComp& comp);
    static void DMMAffectorKeyframedController(SplineAnimComp& comp);
    static void CameraController(SplineAnimComp& comp);

    RenID renID;  // the owner
    Controller mController = nullptr;
    bool mAutoDetach = true;
    bool mTeleported = false;
    Track mTracks[kTrackCount];
    bool mHasMessageComp = false;
    bool mDebug = false;
    int32_t mStartCue = 0, mMoveCue = 0, mEndCue = 0, mPassbyCue = 0;
    float mPassbyRadius = -1.0f;
    VintraMath::Mat44 mMarkerMatrix;
    VintraMath::Mat44 mStaticInverse;
    uint32_t mLoadGroups = 0;
    void* mLastMcGuffinNode = nullptr;
    bool mPassbyPlayed = false;
    bool mOutOfSight = false;

private:
    template <class Fn>
    void ForSelected(int selector, Fn fn);
    void StartTracks(int selector, int behavior, uint32_t frameNameCrc);
    void StartCue(int32_t cue) const;
    void FireNodes(float from, float to, float speed, bool fromInclusive);

    bool mNodesFromStart = false;  // the next advance also fires nodes at its starting time
};

class SplineAnimManager {
public:
    SplineAnimManager();
    virtual ~SplineAnimManager();
    SplineAnimManager(const SplineAnimManager&) = delete;
    SplineAnimManager& operator=(const SplineAnimManager&) = delete;

    SplineAnimComp* GetOrCreateComp(RenID ren);  // null for a dead Ren
    SplineAnimComp* FindComp(RenID ren) const;
    virtual void ThinkAll();
    virtual void DestroyComp(RenID ren);  // drops the entity's component, if it has one
    virtual void DestroyAllComps();       // world unload
    bool OnDetachMessage(RenID receiver); // always handled
    size_t Count() const { return mComps.size(); }

    // The component thinking now, and whether it went during its think.
    bool ThinkingCompGone() const { return mThinkingGone; }

private:
    void Forget(SplineAnimComp* comp);

    SortedCompPtrList<SplineAnimComp> mComps;
    SplineAnimComp* mThinking = nullptr;
    bool mThinkingGone = false;
};

extern SplineAnimManager* gpSplineAnimManager; // the process-wide manager; null until the engine creates it

} // namespace Morvek
