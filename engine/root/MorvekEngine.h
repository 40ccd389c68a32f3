// The engine object: what the frame, the world update and the level flow
// share, created once by MorvekCreateEngine and reached through gpMorvekEngine.
#pragma once

#include "engine/root/CameraSystemSelector.h"
#include "engine/root/EngineStartupOptions.h"
#include "JovTech/System/ScriptEngine/modules/MorvekScriptModule.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class MorvekInput;
class MorvekEngineInputHandler;
class MorvekPhysicsManager_Havok;
class MorvekPhysicsWorld_Havok;
class RenCollisionFilter;
class SoundCollisionListener;
class AttackerCollisionListener;
class ScreenEffectMgr;
struct AssetCatalogItem;
struct EngineSettingDef;

namespace Morvek {
struct LightDesc;
class LightComp;
}

class MorvekEngine {
public:
    class TrackedPhysics;   // TrackedPhysics.h
    static constexpr size_t kPhysicsMemorySize = 8388608;   // 8 MiB for the physics kit
    static constexpr size_t kPhysicsManagerShare = 3145728; // the manager's first 3 MiB; the world takes the rest
    static constexpr int kMaxQueuedMovies = 8;

    MorvekEngine();
    ~MorvekEngine();
    MorvekEngine(const MorvekEngine&) = delete;
    MorvekEngine& operator=(const MorvekEngine&) = delete;

    static void* operator new(size_t size);   // the engine allocator, 16-byte aligned
    static void operator delete(void* block);

    // Time scale and physics step smoothing (each does nothing for a step of 0).
    void SetTimeScaleTarget(float value) { timeScaleTarget = value; }
    void UpdateTimeScale(float dt);
    void UpdatePhysicsStep(float dt);
    void ResumeTime() { resumeFlag = true; }
    void SetHudCountdown(int frames);
    // A level start from a save point: cinematics wait until the frames
    // have run (the frame counts them down).
    void SetPendingCountdown(int frames);
    void SetIdleTimerEnabled(bool enabled);
    Morvek::GameCamera* GetActiveCamera() const { return cameras.GetCamera(0); }
    Morvek::GameCamera* GetCamera(int view) const { return cameras.GetCamera(view); }
    void SetAspectRatio(float value);
    // An entity named and placed by the description (its owner names the
    // folder), with a location and a light component the description is
    // applied to. Null when the entity cannot be made.
    Morvek::LightComp* CreateLight(const Morvek::LightDesc& desc, bool dynamic);
    Morvek::LightComp* AddDynamicLight(const Morvek::LightDesc& desc) { return CreateLight(desc, true); }
    // Entities the cameras keep in view (each handle once).
    void AddCameraTrackedRen(uint32_t ren);
    bool IsCameraTrackedRen(uint32_t ren) const;
    // Hands a rumble to the input object while the world runs; anywhere
    // else it returns 2 and no device is touched.
    uint32_t SetControllerVibration(int controller, int motor, float strength, float duration);
    // The model's catalog item, not loaded, or a placeholder bound to the
    // model type's failure asset when the catalog has no such model.
    static AssetCatalogItem* FindModelAsset(uint32_t nameCrc);
    void ClearMovieQueue() { movieCount = 0; }
    // Level transitions, carried out at the end of the frame: kind 0 reloads
    // the current level, 1 loads the current level name, 2 reloads two
    // frames later. LoadLevel names the level; the same name without a full
    // load is a reload.
    void RequestLevelTransition(int kind, int argument);
    void LoadLevel(const char* name, int argument, bool fullLoad);

    MorvekInput* input = nullptr;
    uint8_t* physicsMemory = nullptr;
    int physicsMemorySize = 0;
    MorvekPhysicsManager_Havok* physicsManager = nullptr;
    MorvekPhysicsWorld_Havok* physicsWorld = nullptr;
    TrackedPhysics* trackedPhysics = nullptr;   // the level's physics objects no component owns
    RenCollisionFilter* collisionFilter = nullptr;
    SoundCollisionListener* soundCollisionListener = nullptr;
    AttackerCollisionListener* attackerCollisionListener = nullptr;
    float fixedStep = 1.0f / 60.0f;
    float physicsStep = 1.0f / 60.0f;
    float physicsStepMaxRatio = 1.2f;
    bool renderOption = false;
    ScreenEffectMgr* screenEffects = nullptr;
    // The engine settings definition, locked for the run (its first word in
    // the stored layout); null when the catalog has none.
    const EngineSettingDef* engineSettings = nullptr;
    Morvek::CameraSystemSelector cameras;
    int activeView = 0;
    int viewCount = 1;
    bool noAudio = false, noAudioMixing = false;
    float timeScaleTarget = 1.0f;
    float timeScaleMaxRatio = 1.2f;
    bool running = true;
    bool firstLoadFailed = false;   // a quit message then ends the loop, so the entry returns its status
    bool worldUpdateRunning = true, worldUpdated = true;
    MorvekEngineInputHandler* inputHandler = nullptr;
    int transitionKind = -1, transitionArgument = 0;
    bool hudAllowed = true;
    int hudCountdown = 0;
    int pendingCountdown = 0;
    bool cinematicsAllowed = true;    // cleared while the pending countdown runs
    bool hudAllowedAfterCountdown = true;
    bool twoPlayers = false;
    bool appActive = true;
    int movieCount = 0;
    // The user changed; a sign-out waits for its screen (raised by the profile side).
    bool signOutSeen = false, signOutPending = false;
    float idleTimeLimit = 300.0f, idleTime = 0.0f;
    bool idleTimerEnabled = true;
    void* textConsole = nullptr;
    int renderResetCountdown = 0;
    float fieldOfView = 45.0f, aspectRatio = 4.0f / 3.0f;
    float cachedFieldOfView = 0.0f, cachedAspectRatio = 0.0f, cachedNearPlane = 0.0f, cachedFarPlane = 0.0f;

    // The tool switches copied from the options.
    bool packBuildMode = false, cargoBuildMode = false, catalogBuildMode = false;
    int targetPlatform = 0;
    bool wholeGame = false;

    bool createDefaultLights = true;
    std::set<std::string> textureClampSet;
    int resumeRequest = 0;

    // Timer: the tick counter of the last frame, its delta and length, the tick period, the two bases.
    int64_t lastTicks = 0;
    int64_t tickDelta = 0;
    float tickDeltaSeconds = 0.0f;
    double tickPeriod = 0.0;
    int64_t realBase = 0, gameBase = 0;
    float fixedFrameRate = 30.0f;

    int loadCountdown = 0;
    bool checkpointRestartInPlace = false;   // from the start-up options
    bool activityLog = false;                // from the start-up options
    bool frameClock = false;                 // from the start-up options: the real step goes by frames
    bool fixedRandomSeed = false;            // from the start-up options: the global generator
    uint32_t randomSeed = 0;                 // restarts from randomSeed as each world fills
    uint32_t spareModels = 0;                // from the start-up options: unseen model instances per world
    bool resumeFlag = false;          // the frame runs again at the start of the next in-game frame
    bool debugDraw = false, debugDrawGravity = false;   // the scripts' debug-drawing switches
    MorvekLua::MorvekCaptureSettings captureSettings;  // movie capture and frame numbering, set by scripts
    bool loading = false;             // a world load runs
    bool moviePlaying = false;        // a full-screen movie plays
    bool inGame = true;               // the game is played: cleared while a cinematic holds it

    // The movie queue and the loading-screen state.
    std::string movieNames[kMaxQueuedMovies];   // copies of the queued names
    bool QueueMovie(const char* name);          // false when 8 are queued (the name is dropped)
    std::string TakeQueuedMovie();              // the first name, the rest moved up; "" when empty
    bool loadingScreenUp = false;
    std::atomic<bool> loadDone{false};        // written by the main thread, read by the loading-screen job

    // The script host raises the script-error indicator (flag 1, shown for
    // the display time in seconds) when a script call fails; compiled
    // scripts keep their debug information when the flag below is set.
    uint8_t scriptErrorFlag = 0;
    float scriptErrorTime = 0.0f;
    bool keepScriptDebugInfo = false;

    // Frame bookkeeping of the render submission.
    bool firstFrameDone = false;      // the first frame after a world load has run
    int heapCompactIndex = 0;         // cycles 0 to 15
    bool hudHidden = false, hudFading = false, hudRestorePending = false;  // the HUD fader
    std::string currentLevelArgument;
};

extern MorvekEngine* gpMorvekEngine; // null until MorvekCreateEngine, and after MorvekEngineShutdown
