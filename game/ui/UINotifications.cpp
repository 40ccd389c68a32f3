#include "game/ui/UINotifications.h"

#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "game/components/CampaignState.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/GameUIAttributes.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace Morvek {

namespace {

constexpr size_t kAutoSaveByte = 102;   // of the save header: auto-saving switched on


// The eight prompt flags of the mini-game widget, in kind order (A, X, B, Y)
// for the matches and then the mashes.
constexpr const char* kPromptNames[8] = {"matchA", "matchX", "matchB", "matchY", "mashA", "mashX", "mashB", "mashY"};

Kivra::CElement* NoticeContract() { return gpKivraManager ? gpKivraManager->FindUIContractElement() : nullptr; }

Kivra::CElement* NoticeMiniGame()
{
    return gpKivraManager ? gpKivraManager->FindContractElement("MiniGameContract1") : nullptr;
}

void SetContractText(const char* attribute, const char* text)
{
    if (Kivra::CElement* contract = NoticeContract())
        UISetElementString(contract, GetKivraAttributeId(attribute), text);
}

void SetContractTexts(std::initializer_list<std::pair<const char*, const char*>> texts)
{
    Kivra::CElement* contract = NoticeContract();
    if (!contract)
        return;
    for (const auto& [attribute, text] : texts)
        UISetElementString(contract, GetKivraAttributeId(attribute), text);
}

} // namespace

void UIShowLevelUpIcon(bool show)
{
    if (Kivra::CElement* contract = NoticeContract())
        UISetElementBool(contract, GetKivraAttributeId("levelUpIcon"), show);
}

void ShowSecondaryObjectiveMessage(const char* text) { SetContractText("strSecondaryObjective", text); }
void UIPrimaryObjectiveMessage(const char* text) { SetContractText("strPrimaryObjective", text); }
void UIRewardMessage(const char* text) { SetContractText("strReward", text); }

void UIShowTrainingBox(const char* title, const char* message, const char* button1, const char* text1, const char* button2,
                       const char* text2)
{
    SetContractTexts({{"strShow", "trainingBox"},
                      {"trainingTitle", title},
                      {"trainingMessage", message},
                      {"trainingButton1", button1},
                      {"trainingText1", text1},
                      {"trainingButton2", button2},
                      {"trainingText2", text2}});
}

void UIHideTrainingBox() { SetContractText("strHide", "trainingBox"); }

void UIShowTutorialMenuButton(const char* icon1, const char* label1, const char* icon2, const char* label2)
{
    SetContractTexts({{"tutorialIcon1", icon1}, {"tutorialLabel1", label1}, {"tutorialIcon2", icon2}, {"tutorialLabel2", label2}});
}

void UIHideTutorialMenuButton() { SetContractText("tutorialOff", "*"); }

void UIShowTutorialBox(const char* stringId)
{
    SetContractTexts({{"strShow", "tutorial"},
                      {"tutorialString", stringId},
                      {"tutorialIcon1", ""},
                      {"tutorialLabel1", ""},
                      {"tutorialIcon2", ""},
                      {"tutorialLabel2", ""}});
}

void UIHideTutorialBox() { SetContractText("strHide", "tutorial"); }

void UITriggerLevelMessage(int power, int talent, int combo)
{
    Kivra::CElement* contract = NoticeContract();
    if (!contract)
        return;
    char text[32];
    std::snprintf(text, sizeof text, "%d\n%d\n%d", power, talent, combo);
    UISetElementString(contract, GetKivraAttributeId("levelSpheres"), text);
    UISetElementBool(contract, GetKivraAttributeId("levelUp"), true);
}

void UIShowTimerMeter(float totalTime)
{
    Kivra::CElement* contract = NoticeContract();
    if (!contract)
        return;
    UISetElementString(contract, UIAttr::kStrShow, "timermeter");
    if (Kivra::CElement* timer = gpKivraManager->FindContractElement("TimerContract")) {
        UISetElementBool(timer, GetKivraAttributeId("timerSet"), true);
        UISetElementFloat(timer, GetKivraAttributeId("totalTime"), totalTime);
    }
}

void UIHideTimerMeter() { SetContractText("strHide", "timermeter"); }

void UITriggerAutoSave()
{
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    if (!save || !gpKivraManager || !gpKivraManager->IsAutoSaveAllowed() || !save->SaveDataHeader()[kAutoSaveByte])
        return;
    // While the game is paused the interface's contract is the pause menu's,
    // or none while the presentations change over, and neither saves: a
    // trigger raised then (the room's checkpoint reached in the frame the
    // pause comes up) waits on the campaign's auto-save countdown, which
    // raises it again on the first frame the game runs.
    if (gEngineTimeMode != kTimeRunning) {
        if (CampaignState* campaign = GameManager::GetCampaignState())
            campaign->autoSaveCountdown = std::max(campaign->autoSaveCountdown, 1);
        return;
    }
    static const uint32_t kTriggerAutoSave = GetKivraAttributeId("triggerAutoSave");
    if (Kivra::CElement* contract = NoticeContract())
        UISetElementBool(contract, kTriggerAutoSave, true);
}

void UIShowMiniGameContract(bool show)
{
    if (Kivra::CElement* widget = NoticeMiniGame())
        UISetElementBool(widget, GetKivraAttributeId("bFinishMove"), show);
}

void UIMiniGameTriggerResult(bool success)
{
    if (Kivra::CElement* widget = NoticeMiniGame())
        UISetElementBool(widget, GetKivraAttributeId(success ? "success" : "fail"), true);
}

void UISetMiniGameButton(int32_t buttonKind, bool on, bool match)
{
    Kivra::CElement* widget = NoticeMiniGame();
    if (!widget || buttonKind < 1 || buttonKind > 4)
        return;
    UISetElementBool(widget, GetKivraAttributeId(kPromptNames[(match ? 0 : 4) + buttonKind - 1]), on);
}

void UIMiniGameSetButton(const char* buttonName, bool on)
{
    Kivra::CElement* widget = NoticeMiniGame();
    if (!widget || !buttonName)
        return;
    static const uint32_t kAll = NameCrc("all");
    static const struct NamedFlag {
        uint32_t crc;
        uint32_t id;
    } kFlags[8] = {
#define QO_PROMPT_FLAG(i) {NameCrc(kPromptNames[i]), GetKivraAttributeId(kPromptNames[i])}
        QO_PROMPT_FLAG(0), QO_PROMPT_FLAG(1), QO_PROMPT_FLAG(2), QO_PROMPT_FLAG(3),
        QO_PROMPT_FLAG(4), QO_PROMPT_FLAG(5), QO_PROMPT_FLAG(6), QO_PROMPT_FLAG(7),
#undef QO_PROMPT_FLAG
    };
    const uint32_t crc = NameCrc(buttonName);
    for (const NamedFlag& flag : kFlags)
        if (crc == kAll || crc == flag.crc)
            UISetElementBool(widget, flag.id, on);
}

void UISetPendingFlags(uint32_t bits)
{
    if (gpKivraManager)
        gpKivraManager->pendingNotificationFlags |= bits;
}

} // namespace Morvek
