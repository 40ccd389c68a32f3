// The options screens: the presentation shows every option as an integer
// choice, the updaters convert between choices and the stored options of
// the save header and apply them. The front-end page holds the picture
// brightness and the three volumes.
#pragma once

#include "JovTech/System/UI/UIHooks.h"

#include <cstdint>
#include <string>

namespace Morvek {

// Choices 2 to 19 span -25 dB to 0 dB; choice 1 is silence.
int32_t UIVolumeToChoice(float gainDb);
float UIChoiceToVolume(int32_t choice);
// Choices 1 to 19 span brightness -1 to 1; choice 0 counts as 1.
int32_t UIBrightnessToChoice(float brightness);
float UIChoiceToBrightness(int32_t choice);
int32_t UISensitivityToChoice(float sensitivity);
float UIChoiceToSensitivity(int32_t choice);   // choice / 19

// Where the save header keeps the options the pages show.
struct SaveHeaderOptions {
    static constexpr size_t kEffectsGain = 8;    // float, dB
    static constexpr size_t kMusicGain = 12;
    static constexpr size_t kSpeechGain = 16;
    static constexpr size_t kBrightness = 20;    // float, -1 to 1
};
float UIReadHeaderFloat(size_t offset);        // 0 without save data
void UIWriteHeaderFloat(size_t offset, float value);

// "optionsFrontEndContract": "requestRefresh" 1 writes "video1", "audio1",
// "audio2" and "audio3" from the stored values (also on attach), 2 stores
// the page's choices and applies brightness and the three gains.
class UIUpdaterOptionsFrontendQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    static void Refresh(Kivra::CElement* element);
    static void Apply(Kivra::CElement* element);
};

// "ControlsContract": the keys of play as the bindings read them now, so a
// rebind in the Preferences shows. Request 1 (and the attach) writes
// "bindingTable": a row for each action of play with a key or a mouse
// button, what it does in a player's words ("DASH"), a tab, the key as a
// player reads it ("LEFT SHIFT", "LEFT MOUSE"), a tab and "key"; then a row
// for each power two keys start together ("REPULSE", "R + E"), the grip's
// after a heading row ("WHILE GRIPPING", "RIGHT MOUSE HELD"), each ending
// in "chord".
class UIUpdaterControlsQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    static std::string BindingRows();
};

// "optionsContract": the in-game pages. Request 1 (and the attach) shows
// the difficulty rows, the record's difficulty and every stored option;
// request 2 stores the page's choices, applies the ones that changed and
// re-applies brightness and the three gains. On/off choices are 1 on, 2 off.
class UIUpdaterOptionsQV : public UIUpdater {
public:
    void OnAttachContract(Kivra::CElement* element) override;
    void Update(Kivra::CElement* element) override;

    static void Refresh(Kivra::CElement* element);
    static void Apply(Kivra::CElement* element);
    // The difficulty rows: a string id, a tab and 1 when the row is locked.
    static std::string DifficultyRows(bool highestUnlocked);
};

} // namespace Morvek
