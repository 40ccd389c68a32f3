// Finishing moves that end a fight. A character with finishing-move data
// (the victim) becomes finishable once its health falls to a fraction while
// a player stands in a zone in front of it; the pair is locked, the victim
// dazed, and when the player (the executor) presses the glaive button both
// play the move's stages face to face while the player answers button
// prompts that choose the next stage and earn points. The last stage kills
// the victim or gives it its health back.
#pragma once

#include "JovTech/Core/LibJOV/ServiceSlots.h"
#include "engine/entity/Ren.h"
#include "engine/entity/SortedCompPtrList.h"

#include "JovTech/Core/LibJOV/math/Matrix.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Morvek {

class AnimationComp;
class EventComp;
class GameQuorvaneComp;
class PhysicsComp;

// A stage's button tests: one button match per listed button (each naming the
// stage that follows when it passes), or a button mash when there is no match.
struct ConditionalButtonMatch {
    struct Match {
        int32_t button = 0;
        int32_t next = -1;
    };
    struct Mash {
        int32_t button = 0;
        int32_t next = -1;
        float gainRate = 0.25f;
    };
    float windowOpen = 0.0f;
    float windowClose = 0.0f;
    bool failOnMismatch = false;
    std::vector<Match> matches;   // empty: none
    std::vector<Mash> mashes;     // only the first is filled from the definition
};

// The name CRCs a stage plays, in the order of StageData::crcs.
enum StageAnimation : int {
    kMasterChore, kMasterBlock, kSlaveChore, kSlaveBlock, kBackgroundChore, kBackgroundBlock, kCameraChore, kCameraBlock,
    kStageAnimationCount
};

struct StageData {
    uint32_t crcs[kStageAnimationCount] = {};   // 0 for an absent name; the camera pair only with a camera rig
    bool killMaster = false;
    int32_t defaultNext = -1;                   // -1: the last stage
    ConditionalButtonMatch buttons;
    std::vector<int32_t> points;                // awarded by misses: the first on a perfect pass
    int32_t missCount = 0;                      // times left without a match in this execution
    bool awarded = false;
};

struct FinisherData {
    int32_t startStage = -1;
    std::vector<StageData> stages;
};

// What a finishing move asks of the systems around it: the player's
// controls and mini-game tests, the scripts, actor spawning, the camera,
// the cloth, the AI's path and the physical behaviours. A slot left empty
// is skipped (a test state then reads 0, still running).
struct FinishingMoveServices {
    void (*setPlayerInFinishingMove)(RenID player, bool on) = nullptr;
    bool (*pushMiniGameInput)(RenID player) = nullptr;   // the "playerMiniGame" input map; whether it was pushed
    void (*popMiniGameInput)(RenID player) = nullptr;
    void (*releaseStrafeMode)(RenID player) = nullptr;
    void (*resetMovementVelocity)(RenID player) = nullptr;
    void (*startButtonMatch)(RenID player, int slot, int button, float timeOut, bool failOnMismatch) = nullptr;
    int (*buttonMatchState)(RenID player, int slot) = nullptr;   // 0 running, 1 failed, 2 passed
    void (*startButtonMash)(RenID player, int button, float timeOut, float startFraction, float gainRate, float lossRate,
                            float successFraction, bool failAtZero, bool succeedAtFull) = nullptr;
    int (*buttonMashState)(RenID player) = nullptr;
    void (*runScript)(const char* name) = nullptr;
    RenID (*spawnActor)(uint32_t actorKey, const char* name, const VintraMath::Mat44& placement) = nullptr;   // 0 when refused
    void (*destroyRen)(RenID ren) = nullptr;
    // The rig's camera at the time ahead: its matrix from "camera[0]" and the
    // length of "camera[1]" (0 when the rig has no such bone); false while
    // the rig plays nothing.
    bool (*rigCamera)(RenID rig, float ahead, VintraMath::Mat44& camera, float& fovLength) = nullptr;
    void (*placeCamera)(const VintraMath::Mat44& camera) = nullptr;
    void (*setCameraFov)(float horizontalDegrees) = nullptr;
    void (*endCameraScriptControl)() = nullptr;
    void (*setClothPause)(bool paused) = nullptr;
    void (*dropAIPath)(RenID ai) = nullptr;
    bool (*behaviourDrives)(RenID ren) = nullptr;   // a physical behaviour drives the character
    void (*endBehaviour)(RenID ren) = nullptr;
    void (*playChoreBlock)(RenID ren, uint32_t chore, uint32_t block) = nullptr;

    static std::span<const jov::ServiceSlot> Slots();   // the members by name, for the start-up check
};
FinishingMoveServices& GetFinishingMoveServices();
void ResetFinishingMoveServices();
// The slots the running game can answer: the player's finishing-move flag,
// its mini-game input map, button tests, strafe and velocity, scripts,
// spawning and destroying the camera rig, placing the active game camera and
// its field of view, handing the camera back to the player, the cloth pause,
// the AI's path, the chore blocks of the stages, whether a physical
// behaviour drives a character and ending it, and the camera the rig's
// playing block carries.
void BindFinishingMoveServices();

class FinishingMoveComp {
public:
    enum State : int32_t { kIdle = 0, kExecutorWaiting = 1, kDazed = 2, kVictimExecuting = 3, kExecutorExecuting = 4 };
    enum Prompt : int32_t { kNoPrompt = 0, kFailed = 1, kSucceeded = 2, kSeveralButtons = 7 };   // 3 to 6: buttons 1 to 4

    explicit FinishingMoveComp(RenID owner);
    virtual ~FinishingMoveComp();   // frees its data and destroys its camera rig; a running move is not undone
    FinishingMoveComp(const FinishingMoveComp&) = delete;
    FinishingMoveComp& operator=(const FinishingMoveComp&) = delete;

    void Init();    // once the entity's components exist: its siblings and its definition
    void Think(float dt);
    void CheckAutoStart();

    // For the game component, the reaction and the scripts.
    void ResetDazeTime();   // the definition's daze time; 10 without one
    void GetStageAnimations(uint32_t out[4]) const;   // master chore and block, slave chore and block
    void ClearStageChanged() { stageChanged = false, stageTimer = 0.0f; }
    void PlayBackgroundAnimation() const;
    void PlayCameraAnimation() const;
    void EndFinishingMove();
    void OnAdvanceEvent();             // "TriggerNextFinishingMoveNextStage", while running
    void OnWindow(bool open);          // "FinishingMoveWindow", while running
    // Makes invisible, with their attachments, the dynamic bodies inside
    // the volume and the AI characters around it (but this pair and the
    // background actor), remembering them; nothing when the Ren has no volume.
    void HideObjectsInVolume(RenID volume);
    void RestoreHiddenObjects();       // every remembered one visible again

    // The trigger zone of this victim for the player at the position.
    bool TestTriggerZone(const VintraMath::Vec4& player) const;
    bool IsBusy() const;
    bool IsReady() const;

    RenID renID;
    uint64_t playback[2] = {};   // the chore block the reaction plays here
    VintraMath::Mat44 pinned[3];  // victim, executor, background actor
    float triggerLifeFraction = 0.15f;
    bool autoStart = false;
    float slaveOffset = 0.0f;
    float minDistanceSq = 0.0f, maxDistanceSq = 200.0f, halfAngle = 3.14159265f;
    float dazeTimer = 0.0f;
    float dazeTime = 10.0f;
    RenID partner = 0;
    std::string backgroundName;
    uint32_t cameraRigKey = 0;
    RenID cameraRig = 0;
    RenID background = 0;
    uint32_t savedCollision[3] = {};
    bool executorHealthLock = false;
    int32_t state = kIdle;
    int32_t prompt = kNoPrompt;
    int32_t miniGameKind = 1;   // 1 button match, 2 button mash
    bool executesFinisher = false;
    bool hasFinisherData = false;
    bool running = false;
    bool advanceRequested = false;
    bool stageChanged = false;
    bool windowOpen = false;
    bool lastStage = false;
    uint32_t stageCrcs[kStageAnimationCount] = {};
    int32_t currentStage = -1;
    float stageTimer = 0.0f;
    PhysicsComp* physics = nullptr;
    AnimationComp* animation = nullptr;
    GameQuorvaneComp* game = nullptr;
    EventComp* events = nullptr;
    VintraMath::Mat44 startPlacement[2];   // victim, executor
    int32_t matchedIndex = 0;
    std::string startScript, endScript;
    std::unique_ptr<FinisherData> finisher;
    std::vector<RenID> hiddenObjects, hiddenAIs;
    bool miniGameInputPushed = false;

private:
    friend class FinishingMoveManager;
    void BuildFinisherData(const struct DefFinishingMove& def);
    bool PairWith(RenID player);
    bool BeginExecution(RenID victim);
    void StartExecution(float dt);
    void SavePlacement();
    void SpawnCameraRig();
    // A level-pack build gathers what the move needs: its scripts, run once,
    // and its camera rig, spawned once and destroyed.
    void GatherForPackBuild();
    void RunStages(float dt);
    void Advance();
    void StartStageTests(const StageData& stage);
    void ReadStageTests(StageData& stage);
    void AwardStage(StageData& stage);
    void EnterStage(int32_t index);
    void RestoreHealthAboveTrigger();
    void RestorePlacement();
    void ClearPairing();
    FinishingMoveComp* Partner() const;
};

class FinishingMoveManager {
public:
    FinishingMoveManager();
    virtual ~FinishingMoveManager();

    virtual void ThinkAll();   // every component's think, in ascending RenID order
    virtual void MoveAll();    // the executors' auto-start check

    // The entity's finishing-move component (actor load): created, then bound to its siblings.
    virtual void CreateFinishingMoveComp(RenID ren);
    virtual void InitFinishingMoveComp(RenID ren);
    void DestroyFinishingMoveComp(RenID ren);
    void DestroyAllComps();
    FinishingMoveComp* GetFinishingMoveComp(RenID ren) const;   // null when the Ren has none
    size_t Count() const { return mComps.size(); }

private:
    SortedCompPtrList<FinishingMoveComp> mComps;
};

extern FinishingMoveManager* gpFinishingMoveManager; // the process-wide manager; null until the engine creates it

// The Ren's finishing-move component through the process-wide manager; null without one.
FinishingMoveComp* FindFinishingMoveComp(RenID ren);

} // namespace Morvek
