// The close-combat and set-piece behaviours: taunting round the player,
// turtling behind a shield, sidestepping, playing an ability's animation
// for a bounded time, and the AI's side of a player mini game.
#pragma once

#include "game/ai/AIBehavior.h"

namespace Morvek {

class MiniGameSet;

constexpr int kVoiceTaunt = 30;
constexpr uint32_t kTurtleShieldKind = 0x709E6A23;
constexpr uint32_t kPlayAnimDoneEvent = 0x905BB6A6;   // with 0x69F2E0A2: the animation ended
constexpr float kSidestepKeepSeconds = 4.0f;

class AIBehaviorTaunt : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void RefreshBehaviorData() override;
    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    void Think() override;

    int circlingMode = 0;   // 0 none, 1 first direction, 2 second, 3 on its own
    GameTimer animationCountdown;
    GameTimer circleCountdown;
    GameTimer circleChangeCountdown;
    bool adjustingDistance = false;
    GameTimer voiceCountdown;

private:
    void StopTaunter();
    void Circle(bool hasPlayer, RenID player);
};

class AIBehaviorTurtle : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void RefreshBehaviorData() override;
    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override;   // while its shield lasts
    void Think() override;

    bool counterOpening = false;
    GameTimer attackCountdown;
    AbilityAssetKey shieldKey;
    bool shieldRaised = false;
    GameTimer guardCountdown;
};

class AIBehaviorSidestep : public AIBehaviorBase {
public:
    AIBehaviorSidestep(AIComp& ai, const char* name);
    void Activate() override;
    void Deactivate() override;
    void Think() override;

    uint8_t side = 0;
    float nextSideChoice = 0.0f;   // a reactivation before this keeps the side
};

class AIBehaviorPlayAnim : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override;

    bool finished = false;
    bool invulnerable = false;
    GameTimer playCountdown;
    float minimumTime = 0.0f;
    float maximumTime = 3.4028235e38f;
};

// The AI's side of a struggle with the player: 0 inactive, 1 playing, 3 result known, 2 result shown.
class AIBehaviorMiniGame : public AIBehaviorBase {
public:
    using AIBehaviorBase::AIBehaviorBase;
    void Activate() override;
    void Deactivate() override;
    float GetBehaviorFrequency() override { return 0.0f; }
    bool HandleEvent(uint32_t eventCrc) override;
    bool Validate() override { return !done; }
    void Think() override;

    int state = 0;
    uint32_t cameraA = 0, cameraB = 0, holdBone = 0;
    int playerSignal = 0, playerWinSignal = 0, playerFailSignal = 0, aiFailSignal = 0, aiWinSignal = 0;
    int aiWatchSignal = 0, playerWatchSignal = 0;
    int extra[2] = {};
    float aiBlendWeight = 0.0f, playerBlendWeight = 1.0f;
    bool done = false;
    bool won = false;
    bool resultSignalsRaised = false;
    RenID player = 0;   // the player it plays against; its mini games are looked up anew each time

private:
    MiniGameSet* PlayerMiniGames() const;   // null once the player has gone
    void RaiseResultSignals(bool on);
};

} // namespace Morvek
