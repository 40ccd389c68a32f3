/*
 * Copies game state into the attributes of Kivra elements that make up the heads-up display.
 * Attaching an updater resets what it remembers, and Update then reads the player, target, boss or
 * timer and writes the element. The player and boss updaters write their meters through
 * CachedWrite, using the attribute ids set in their constructors. The small helpers at the top
 * turn a missing manager, entity or component into kNoRen, null or 0, so an updater can run before
 * the player exists. Data flows mostly towards the element; the countdown is the one that sends a
 * game message back when it ends.
 */
#include "game/ui/UIHudUpdatersQV.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/UI/KivraManager.h"
#include "engine/base/EngineAccess.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/entity/LocationComp.h"
#include "game/ai/AIComp.h"
#include "game/ai/AIManager.h"
#include "game/components/CampaignState.h"
#include "game/components/CharacterComp.h"
#include "game/components/CharacterManager.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/PlayerManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/schemas/CampaignSchema.h"
#include "game/ui/GameUIAttributes.h"
#include "input/MorvekInput.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

namespace Morvek {

namespace {

using namespace UIAttr;

// Indices into the player updater's mEntries. The name table in the constructor has to keep this
// order. Places 4 and 11 are gaps: their name is null, their id is 0 and Update writes nothing
// through them.
enum PlayerEntry : unsigned {
    kHealth = 0, kVuror = 1, kVurorPoints = 2, kVurorProgress = 3, kTargetHealth = 5, kTargetVuror = 6,
    kLevel = 7, kColorGem = 8, kPowerGem = 9, kScore = 10, kAnalogX = 12, kAnalogY = 13,
};

// The order left, right, up, down is shared with HudHeldAction and with held[], because Update
// uses one index for all three.
constexpr uint32_t kHeldIds[4] = {GetKivraAttributeId("inLeftHeld"), GetKivraAttributeId("inRightHeld"),
                                  GetKivraAttributeId("inUpHeld"), GetKivraAttributeId("inDownHeld")};
constexpr uint32_t kAlternateCharacter = GetKivraAttributeId("bIsAlternateCharacter");
constexpr uint32_t kDlcCampaign = GetKivraAttributeId("bIsDlcCampaign");
constexpr uint32_t kTrainingRoom = GetKivraAttributeId("bIsTrainingRoom");
constexpr uint32_t kDescription = GetKivraAttributeId("description");
constexpr uint32_t kScoreId = GetKivraAttributeId("score");
constexpr uint32_t kMultiplier = GetKivraAttributeId("multiplier");
constexpr uint32_t kCanHasBonus = GetKivraAttributeId("bCanHasBonus");
constexpr uint32_t kTimerSet = GetKivraAttributeId("timerSet");
constexpr uint32_t kTotalTime = GetKivraAttributeId("totalTime");
constexpr uint32_t kTimeEnd = GetKivraAttributeId("timeEnd");
constexpr uint32_t kObjectSelector = GetKivraAttributeId("objectSelector");
constexpr uint32_t kValid = GetKivraAttributeId("bValid");

// Stands in for zero: a boss energy maximum or a countdown fraction this small counts as nothing
// left.
constexpr float kMeterEpsilon = 1.1920929e-7f;

// The index must be 0 to 3, as it is not checked. The names are hashed once, on the first call.
uint32_t HudHeldAction(int i)
{
    static const uint32_t actions[4] = {NameCrc("USERINTERFACE_LEFT_HELD"), NameCrc("USERINTERFACE_RIGHT_HELD"),
                                        NameCrc("USERINTERFACE_UP_HELD"), NameCrc("USERINTERFACE_DOWN_HELD")};
    return actions[i];
}
uint32_t HudAxisAction(bool y)
{
    static const uint32_t x = NameCrc("USERINTERFACE_X_AXIS");
    static const uint32_t yAxis = NameCrc("USERINTERFACE_Y_AXIS");
    return y ? yAxis : x;
}

// True only when there is an input object, the query returns kInputOk and the action is on. A
// failed query therefore reads as not pressed.
bool EngineActionState(uint32_t action, int controller)
{
    bool state = false;
    MorvekInput* input = Engine().Input();
    return input && input->GetActionState(&state, action, controller) == kInputOk && state;
}
float EngineActionAxis(uint32_t action, int controller)
{
    float value = 0.0f;
    MorvekInput* input = Engine().Input();
    return input && input->GetActionAxis(&value, action, controller) == kInputOk ? value : 0.0f;
}

RenID HudPlayerRen(int index) { return gpPlayerManager ? gpPlayerManager->GetPlayerRen(index) : kNoRen; }
GameComp* HudGameComp(RenID ren) { return gpGameManager && ren != kNoRen ? gpGameManager->FindGameComp(ren) : nullptr; }
CharacterComp* HudCharacterComp(RenID ren)
{
    return gpCharacterManager && ren != kNoRen ? gpCharacterManager->GetCharacterComp(ren) : nullptr;
}
// A meter whose maximum is 0 or less reads 0, which also avoids the division. Nothing is clamped:
// 30 of 120 gives 25, and a value above the maximum gives more than 100.
float HudPercent(const GameMeter& meter) { return meter.GetMax() > 0.0f ? 100.0f * meter.GetValue() / meter.GetMax() : 0.0f; }

// The player's target: its controller's, else its AI component's.
RenID HudTargetOf(RenID player)
{
    // A controller that aims at nothing does not end the search; the AI component is asked next.
    if (const PlayerDravn* dravn = GetPlayerDravn(player); dravn && dravn->GetAimTargetRen() != kNoRen)
        return dravn->GetAimTargetRen();
    const AIComp* ai = gpAIManager && player != kNoRen ? gpAIManager->GetAIComp(player) : nullptr;
    return ai ? ai->target : kNoRen;
}

// Writes a bool only when the element holds another value.
void HudBoolIfChanged(Kivra::CElement* element, uint32_t id, bool value)
{
    // The default passed to the read is the opposite of value, so a read that falls back on its
    // default counts as different and the attribute gets written.
    if (UIGetElementBool(element, id, !value) != value)
        UIUpdaterSetBool(element, id, value);
}

void HudShowOnUIContract(const char* widget, bool show)
{
    Kivra::CElement* contract = gpKivraManager ? gpKivraManager->FindUIContractElement() : nullptr;
    if (contract)
        UIUpdaterSetString(contract, show ? kStrShow : kStrHide, widget);
}

} // namespace

uint64_t& UIUpdaterWriteCount()
{
    static uint64_t count = 0;
    return count;
}

// Returned by reference, so the two functions can be replaced. The player updater tests each
// pointer before it calls it.
UIUpdaterInput& GetUIUpdaterInput()
{
    static UIUpdaterInput input{EngineActionState, EngineActionAxis};
    return input;
}

// ---- player ----

UIUpdaterPlayerQV::UIUpdaterPlayerQV(int32_t index) : localPlayer(index)
{
    // Laid out in PlayerEntry order; a name added or moved here needs the same change in the enum.
    const char* const names[14] = {"playerHealth", "playerVuror", "playerVurorPoints", "playerVurorProgress", nullptr,
                                   "targetHealth", "targetVuror", "playerLevel",       "playerCurrGlaiveColor",
                                   "playerCurrGlaivePower", "score", nullptr,          "analogX",
                                   "analogY"};
    for (unsigned i = 0; i < 14; ++i)
        mEntries[i].id = names[i] ? GetKivraAttributeId(names[i]) : 0;
}

// Adding 0.5 before the floor rounds to the nearest tenth. For x = 0.34 and y = -0.78 the floors
// are 3 and -8, giving 0.3 and 0.8; y is the larger, so x becomes 0 and the result is (0, 0.8).
void UIUpdaterPlayerQV::QuantiseStick(float& x, float& y)
{
    x = std::floor(x * 10.0f + 0.5f) * 0.1f;
    y = std::floor(y * 10.0f + 0.5f) * -0.1f;
    if (std::fabs(y) > std::fabs(x))
        x = 0.0f;
    else
        y = 0.0f;
}

// With p0 = 100, p1 = 300 and total = 150 the result is 50 * 20 / 200 = 5. The result is not
// clamped, so a total outside p0 to p1 falls outside 0 to 20.
float UIUpdaterPlayerQV::LevelProgress(float total, float p0, float p1)
{
    return p1 == p0 ? 0.0f : (total - p0) * 20.0f / (p1 - p0);
}

// Forgetting the player makes the next Update look it up again. The resets come before the early
// return, so they happen even when there is no profile to read preferences from.
void UIUpdaterPlayerQV::OnAttachContract(Kivra::CElement*)
{
    for (unsigned i : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u, 9u, 10u, 12u, 13u})
        mEntries[i].value = 0.0f;
    player = kNoRen;
    for (int32_t& flag : held)
        flag = 0;
    ProfilePersistanceMgr* profile = gpProfilePersistanceMgr;
    if (!gpPlayerDravnPersistanceManager || !profile)
        return;
    const PlayerDravnPersistance* record = PlayerZeroRecord();
    if (gpKivraManager) {
        char text[256];
        // The difficulty goes out counted from 1: a stored 2 is sent as 3, and 1 is sent when
        // there is no record. The script does nothing to the scene when PlayerContract1 is not in
        // it.
        std::snprintf(text, sizeof text,
                      "scene = scene or Presentation.scene;\nif scene.PlayerContract1 then\n"
                      " scene.PlayerContract1.gameDifficulty = %d;\n scene.PlayerContract1.isExtraHardUnlocked = %s;\nend\n",
                      record ? int(record->GetDifficulty()) + 1 : 1,
                      profile->IsHighestDifficultyUnlocked() ? "true" : "false");
        gpKivraManager->RunLuaScript(text, "profilePrefs");
    }
    if (MorvekInput* input = Engine().Input())
        input->SetYAxisInverted(profile->GetOptions().mYAxisInverted != 0, localPlayer, 1);
}

void UIUpdaterPlayerQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    // The lookup is repeated on each update until an entity is found, which is then kept until the
    // next attach.
    if (player == kNoRen)
        player = HudPlayerRen(localPlayer);

    const UIUpdaterInput& input = GetUIUpdaterInput();
    // held[] keeps the last state written, so an attribute is touched only on a press or a
    // release.
    for (int i = 0; i < 4; ++i) {
        const int32_t state = input.actionState && input.actionState(HudHeldAction(i), 0) ? 1 : 0;
        if (state != held[i]) {
            held[i] = state;
            UIUpdaterSetFloat(element, kHeldIds[i], float(state));
        }
    }
    // Held direction buttons win over the analogue axis and count as full deflection. Left beats
    // right, and down beats up. Down gives y = -1, which QuantiseStick turns into 1; left and up
    // together tie in size, so the x direction is kept.
    float x = held[0] ? -1.0f : held[1] ? 1.0f : input.actionAxis ? input.actionAxis(HudAxisAction(false), localPlayer) : 0.0f;
    float y = held[3] ? -1.0f : held[2] ? 1.0f : input.actionAxis ? input.actionAxis(HudAxisAction(true), localPlayer) : 0.0f;
    QuantiseStick(x, y);
    CachedWrite(element, kAnalogX, x);
    CachedWrite(element, kAnalogY, y);

    // The stick has been written by now, so menu input still reaches the element while the player
    // has no entity or components.
    GameComp* game = HudGameComp(player);
    CharacterComp* character = HudCharacterComp(player);
    if (!game || !character)
        return;

    // These zeros are what gets written when the player has no record. The three flags set inside
    // the block keep their earlier values in that case.
    float total = 0.0f, progress = 0.0f, level = 0.0f, colorGem = 0.0f, powerGem = 0.0f;
    if (const PlayerDravnPersistance* record = RecordOfPlayer(player)) {
        // Progress runs from the points of the level below to the points of the current one: level
        // 3 measures between levels 2 and 3. At level 0 both ends are the same, and LevelProgress
        // answers 0.
        const int L = record->GetLevel();
        const float p0 = PlayerDravnPersistance::GetVurorPointsForLevel(L > 0 ? L - 1 : 0);
        const float p1 = PlayerDravnPersistance::GetVurorPointsForLevel(L);
        total = record->Data().mVurorPointsTotal;
        progress = LevelProgress(total, p0, p1);
        level = float(L);
        colorGem = float(record->GetEquippedColorGem());
        powerGem = float(record->GetEquippedPowerGem());
        const CampaignState* campaign = GameManager::GetCampaignState();
        HudBoolIfChanged(element, kAlternateCharacter, false);   // the game has one hero
        HudBoolIfChanged(element, kDlcCampaign, campaign && !campaign->HasNoCampaignPack());
        HudBoolIfChanged(element, kTrainingRoom,
                         campaign && campaign->GetEntryKind(campaign->GetCurrentIndex()) == kLevelStateTrainingRoom);
    }

    // The target's meters drop to 0 when there is no target or when it lacks either component.
    float targetHealth = 0.0f, targetVuror = 0.0f;
    const RenID target = HudTargetOf(player);
    GameComp* targetGame = HudGameComp(target);
    CharacterComp* targetCharacter = HudCharacterComp(target);
    if (targetGame && targetCharacter) {
        targetHealth = HudPercent(targetGame->health);
        targetVuror = HudPercent(targetCharacter->energy);
    }

    CachedWrite(element, kVurorPoints, total);
    CachedWrite(element, kVurorProgress, progress);
    CachedWrite(element, kTargetHealth, targetHealth);
    CachedWrite(element, kTargetVuror, targetVuror);
    CachedWrite(element, kLevel, level);
    CachedWrite(element, kColorGem, colorGem);
    CachedWrite(element, kPowerGem, powerGem);
    CachedWrite(element, kScore, 0.0f);

    // While paused, the health and energy meters keep their last values. An options change also
    // waits here with its flag still set, and is applied once time runs again.
    if (gEngineTimeMode == kTimePaused)
        return;
    CachedWrite(element, kHealth, HudPercent(game->health));
    CachedWrite(element, kVuror, HudPercent(character->energy));

    // The flag lives on the shared manager and is cleared here, so one change of the options is
    // passed on once.
    if (gpKivraManager && gpKivraManager->optionsChanged && gpProfilePersistanceMgr) {
        HudShowOnUIContract("minimap", gpProfilePersistanceMgr->GetOptions().mMinimapShown != 0);
        gpKivraManager->optionsChanged = false;
    }
}

// ---- bonus points ----

void UIUpdaterVurorPointsQV::OnAttachContract(Kivra::CElement*) { player = HudPlayerRen(localPlayer); }

// The newest bonus is taken before the option is looked at, so lastBonusTime is kept up to date
// even when the pop-ups are switched off.
void UIUpdaterVurorPointsQV::Update(Kivra::CElement* element)
{
    PlayerDravn* dravn = GetPlayerDravn(player);
    if (!element || !dravn || !gpProfilePersistanceMgr)
        return;
    PlayerDravnVurorPointCollector& collector = dravn->mVurorPointCollector;
    float time = 0.0f;
    const PlayerDravnVurorPointCollector::RecentBonus* bonus = collector.TakeNewestBonus(time);
    lastBonusTime = time;
    if (!bonus || !gpProfilePersistanceMgr->GetOptions().mBonusPointsShown)
        return;
    // The bonus is a pointer handed out by the collector, so its name and points are read before
    // RemoveShownBonuses is called.
    UIUpdaterSetString(element, kDescription, bonus->name.c_str());
    UIUpdaterSetFloat(element, kScoreId, bonus->points);
    UIUpdaterSetFloat(element, kMultiplier, 1.0f);
    UIUpdaterSetBool(element, kCanHasBonus, true);
    collector.RemoveShownBonuses();
}

// ---- boss ----

UIUpdaterBossQV::UIUpdaterBossQV()
{
    // The base class has room for three entries; the first two are given ids and used.
    mEntries[0].id = GetKivraAttributeId("bossHealth");
    mEntries[1].id = GetKivraAttributeId("bossVuror");
}

void UIUpdaterBossQV::OnAttachContract(Kivra::CElement*)
{
    mEntries[0].value = 0.0f;
    mEntries[1].value = 0.0f;
}

// The boss is read anew from the first player on each update, so a change of boss is followed at
// once. Without a boss nothing is written, and the element keeps its last meters.
void UIUpdaterBossQV::Update(Kivra::CElement* element)
{
    const PlayerDravn* dravn = GetPlayerDravn(HudPlayerRen(0));
    boss = dravn ? dravn->mBossMeterRen : kNoRen;
    GameComp* game = HudGameComp(boss);
    CharacterComp* character = HudCharacterComp(boss);
    if (!element || !game || !character)
        return;
    const GameMeter& energy = character->energy;
    CachedWrite(element, 0, HudPercent(game->health));
    CachedWrite(element, 1, energy.GetMax() > kMeterEpsilon ? 100.0f * energy.GetValue() / energy.GetMax() : 0.0f);
}

// ---- countdown meter ----

void UIUpdaterTimeMeterQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    // Clearing timerSet at the end acknowledges the request; left set, it would restart the
    // countdown on each update. A missing totalTime reads -1, which the next test treats as no
    // countdown.
    if (UIGetElementBool(element, kTimerSet, false)) {
        elapsed = 0.0f;
        done = false;
        fraction = 1.0f;
        totalTime = UIGetElementFloat(element, kTotalTime, -1.0f);
        UIUpdaterSetFloat(element, kTimeEnd, 1.0f);
        UIUpdaterSetBool(element, kTimerSet, false);
    }
    if (done || totalTime < 0.0f)
        return;
    // The test looks at the fraction before this frame is taken off, so the message follows one
    // update after the meter is empty. With 2 seconds and frames of 0.5, four updates write 0.75,
    // 0.5, 0.25 and 0, and the fifth sends the message.
    const float next = fraction - gEngineFrameTime / totalTime;
    if (!(fraction < kMeterEpsilon)) {
        UIUpdaterSetFloat(element, kTimeEnd, next);
    } else {
        const MsgNotifyTimerMeterDone message;
        const RenID player = HudPlayerRen(0);
        if (gpGameMessageMgr)
            gpGameMessageMgr->SendMessage(message, player, player);
        // Set even when there is no message manager, so the ending is not tried again until
        // timerSet starts a new countdown.
        done = true;
    }
    fraction = next;
    elapsed = 0.0f;
}

// ---- followed object ----

void UIUpdaterPositionQV::OnAttachContract(Kivra::CElement* element)
{
    // Makes the next Update write bValid whatever its value. An element without objectSelector
    // keeps the followed entity and mode from before.
    validWritten = false;
    if (!element || !UIElementHasAttribute(element, kObjectSelector))
        return;
    followed = HudPlayerRen(localPlayer);
    // Upper and lower case are equal here, and a selector with other text means the player itself.
    mode = strcasecmp(UIGetElementString(element, kObjectSelector), "player1.target") == 0 ? 1 : 0;
}

// Whether the followed object can be placed; the widget's placement on the
// screen is not written yet.
void UIUpdaterPositionQV::Update(Kivra::CElement* element)
{
    if (!element)
        return;
    // The player is fixed at attach, but its target is looked up on each update because it can
    // change at any time.
    const RenID entity = mode == 1 ? HudTargetOf(followed) : followed;
    const bool valid = entity != kNoRen && RenGetMatrix(entity) != nullptr;
    // lastValid starts as false, which looks the same as a written false; validWritten tells them
    // apart, so the first result is written even when it is false.
    if (!validWritten || valid != lastValid) {
        UIUpdaterSetBool(element, kValid, valid);
        lastValid = valid;
        validWritten = true;
    }
}

} // namespace Morvek
