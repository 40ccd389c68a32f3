// The heads-up display's updaters: the player's meters, level, gems and
// menu stick ("PlayerContract1"), bonus-point pop-ups
// ("BonusPointsContract"), the boss meters ("BossContract"), the countdown
// meter ("TimerContract"), the object a widget follows ("PositionContract")
// and the tutorial box, which is left as the presentation made it
// ("TutorialContract").
#pragma once

#include "engine/base/GameMessage.h"
#include "engine/entity/Ren.h"
#include "game/ui/UIUpdaterCachedFloats.h"

#include <cstdint>

namespace Morvek {

class UIUpdaterPlayerQV : public UIUpdaterCachedFloats<14u> {
public:
    explicit UIUpdaterPlayerQV(int32_t localPlayer = 0);
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    // The menu stick as the presentation reads it: each axis to a tenth,
    // y turned over, and only the larger of the two (a tie keeps x).
    static void QuantiseStick(float& x, float& y);
    // 0..20 of the way from p0 to p1 points; 0 when the two are equal.
    static float LevelProgress(float total, float p0, float p1);

    RenID player = kNoRen;
    int32_t localPlayer = 0;
    int32_t held[4] = {};   // left, right, up, down
};

class UIUpdaterVurorPointsQV : public UIUpdater {
public:
    explicit UIUpdaterVurorPointsQV(int32_t localPlayer = 0) : localPlayer(localPlayer) {}
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    RenID player = kNoRen;
    int32_t localPlayer = 0;
    float lastBonusTime = -1.0f;
};

class UIUpdaterBossQV : public UIUpdaterCachedFloats<3u> {
public:
    UIUpdaterBossQV();
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    RenID boss = kNoRen;
};

// Sent to the first player's entity when the countdown meter ran out.
class MsgNotifyTimerMeterDone : public SimpleGameMessage<MsgNotifyTimerMeterDone, MessageGroup::Level> {
public:
    MORVEK_MESSAGE_TYPE(MsgNotifyTimerMeterDone)
    void PushToLua(lua_State*, int) const override {}
};

// A one-shot: from "timerSet" the meter runs down over "totalTime" seconds
// of game time, then sends its message and stays silent.
class UIUpdaterTimeMeterQV : public UIUpdater {
public:
    void Update(Kivra::CElement* element) override;

    bool done = false;
    float elapsed = 0.0f;
    float totalTime = -1.0f;
    float fraction = 1.0f;
};

class UIUpdaterPositionQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    RenID followed = kNoRen;
    int32_t localPlayer = 0;
    int32_t mode = 0;          // 1: the player's target, 0: the player
    bool lastValid = false;
    bool validWritten = false;
};

class UIUpdaterTutorialQV : public UIUpdater {
public:
    void Update(Kivra::CElement*) override {}
};

} // namespace Morvek
