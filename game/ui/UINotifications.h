// The notices the game and its scripts send the loaded presentation:
// messages, tutorial and training boxes, the level-up message, the timer
// meter, the finishing-move mini-game prompt and the auto-save. Each writes
// attributes of a contract element and does nothing while that element is
// missing; texts are 8-bit.
#pragma once

#include <cstdint>

namespace Morvek {

// On the UI contract element.
void UIShowLevelUpIcon(bool show);
void ShowSecondaryObjectiveMessage(const char* text);
void UIPrimaryObjectiveMessage(const char* text);
void UIRewardMessage(const char* text);
void UIShowTrainingBox(const char* title, const char* message, const char* button1, const char* text1, const char* button2,
                       const char* text2);
void UIHideTrainingBox();
void UIShowTutorialMenuButton(const char* icon1, const char* label1, const char* icon2, const char* label2);
void UIHideTutorialMenuButton();
void UIShowTutorialBox(const char* stringId);
void UIHideTutorialBox();
// The three sphere numbers of a level-up, one a line, then the message raised.
void UITriggerLevelMessage(int power, int talent, int combo);
void UIShowTimerMeter(float totalTime);   // also sets the first "TimerContract" element's clock
void UIHideTimerMeter();
void UITriggerAutoSave();   // only while auto-saving is allowed and switched on in the save header

// On the first "MiniGameContract1" element.
void UIShowMiniGameContract(bool show);
void UIMiniGameTriggerResult(bool success);
void UISetMiniGameButton(int32_t buttonKind, bool on, bool match);   // kinds 1 A, 2 X, 3 B, 4 Y
void UIMiniGameSetButton(const char* buttonName, bool on);           // "all" or one of "matchA" … "mashY"

void UISetPendingFlags(uint32_t bits);   // into the UI manager's pending notifications

} // namespace Morvek
