#include "game/ui/UIOptionsQV.h"

#include "JovTech/System/Tonvel/Tonvel.h"
#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "game/components/AudioManager.h"
#include "engine/base/EngineAccess.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "input/MorvekInput.h"
#include "game/ui/GameUIAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Morvek {

namespace {

constexpr float kSilence = -3.4028235e38f;

constexpr uint32_t kVideo1 = GetKivraAttributeId("video1");
constexpr uint32_t kAudio1 = GetKivraAttributeId("audio1");   // effects
constexpr uint32_t kAudio2 = GetKivraAttributeId("audio2");   // music
constexpr uint32_t kAudio3 = GetKivraAttributeId("audio3");   // speech

struct GainRow {
    uint32_t choice;
    size_t offset;
    const char* leaf;
};
const GainRow kGains[] = {
    {kAudio2, SaveHeaderOptions::kMusicGain, "Music"},
    {kAudio1, SaveHeaderOptions::kEffectsGain, "Master_SFX"},
    {kAudio3, SaveHeaderOptions::kSpeechGain, "Speech"},
};

// A choice the page left at 0 counts as 1.
int32_t ReadChoice(const Kivra::CElement* element, uint32_t id) { return std::max(UIGetElementInt(element, id, 0), 1); }

// The audio manager writes its gains to the mixer every frame: it gets the
// stored ones too, so the choice holds after this frame.
void ApplyStoredGains()
{
    for (const GainRow& gain : kGains)
        TonvelSetUserGain(gain.leaf, UIReadHeaderFloat(gain.offset));
    if (AudioManager* audio = gpAudioManager) {
        audio->sfxGain = UIReadHeaderFloat(SaveHeaderOptions::kEffectsGain);
        audio->musicGain = UIReadHeaderFloat(SaveHeaderOptions::kMusicGain);
        audio->speechGain = UIReadHeaderFloat(SaveHeaderOptions::kSpeechGain);
    }
}

} // namespace

int32_t UIVolumeToChoice(float gainDb)
{
    const float t = (25.0f + gainDb) * 0.68f;
    return t > -0.5f ? int32_t(std::floor(t + 0.5f)) + 2 : 1;
}

float UIChoiceToVolume(int32_t choice) { return choice > 1 ? float(choice - 2) * 1.4705882f - 25.0f : kSilence; }

int32_t UIBrightnessToChoice(float brightness)
{
    const float b = std::isnan(brightness) ? 0.0f : std::clamp(brightness, -1.0f, 1.0f);
    return int32_t(std::floor((b + 1.0f) * 0.5f * 18.0f + 0.5f)) + 1;
}

float UIChoiceToBrightness(int32_t choice)
{
    if (choice == 0)
        choice = 1;
    return float(choice - 1) / 18.0f * 2.0f - 1.0f;
}

int32_t UISensitivityToChoice(float sensitivity) { return int32_t(std::floor(sensitivity * 19.0f + 0.5f)); }
float UIChoiceToSensitivity(int32_t choice) { return float(choice) * 0.05263158f; }

float UIReadHeaderFloat(size_t offset)
{
    if (!gpProfilePersistanceMgr || offset + 4 > ProfilePersistanceMgr::kSaveDataHeaderSize)
        return 0.0f;
    const uint8_t* at = gpProfilePersistanceMgr->SaveDataHeader() + offset;
    const uint32_t bits = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void UIWriteHeaderFloat(size_t offset, float value)
{
    if (!gpProfilePersistanceMgr || offset + 4 > ProfilePersistanceMgr::kSaveDataHeaderSize)
        return;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t* at = gpProfilePersistanceMgr->SaveDataHeader() + offset;
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(bits >> (8 * i));
}

namespace {

// An options page's request: 1 refreshes it, 2 applies it. Any request is
// reset before it is acted on, so a page answers it once.
int TakeOptionsRequest(Kivra::CElement* element)
{
    if (!element)
        return 0;
    const int request = UIGetElementInt(element, UIAttr::kRequestRefresh, 0);
    if (request != 0)
        UISetElementInt(element, UIAttr::kRequestRefresh, 0);
    return request;
}

} // namespace

void UIUpdaterOptionsFrontendQV::OnAttachContract(Kivra::CElement* element) { Refresh(element); }

void UIUpdaterOptionsFrontendQV::Update(Kivra::CElement* element)
{
    switch (TakeOptionsRequest(element)) {
    case 1: Refresh(element); break;
    case 2: Apply(element); break;
    default: break;
    }
}

void UIUpdaterOptionsFrontendQV::Refresh(Kivra::CElement* element)
{
    if (!element || !gpProfilePersistanceMgr)
        return;
    UISetElementInt(element, kVideo1, UIBrightnessToChoice(UIReadHeaderFloat(SaveHeaderOptions::kBrightness)));
    for (const GainRow& gain : kGains)
        UISetElementInt(element, gain.choice, UIVolumeToChoice(UIReadHeaderFloat(gain.offset)));
}

void UIUpdaterOptionsFrontendQV::Apply(Kivra::CElement* element)
{
    if (!element || !gpProfilePersistanceMgr || !gpKivraManager)
        return;
    UIWriteHeaderFloat(SaveHeaderOptions::kBrightness, UIChoiceToBrightness(ReadChoice(element, kVideo1)));
    for (const GainRow& gain : kGains)
        UIWriteHeaderFloat(gain.offset, UIChoiceToVolume(ReadChoice(element, gain.choice)));
    ApplyStoredGains();
}

namespace {

constexpr uint32_t kDifficulty1 = GetKivraAttributeId("difficulty1");

// The on/off options of the in-game pages by their save-header byte.
struct SwitchRow {
    const char* choice;
    size_t headerByte;
};
const SwitchRow kSwitches[] = {
    {"difficulty3", 97},  {"difficulty4", 98}, {"difficulty5", 99},  {"difficulty6", 100}, {"difficulty7", 101},
    {"difficulty8", 103}, {"controller1", 105}, {"controller2", 107}, {"controller4", 108}, {"controller5", 106},
    {"controller6", 109},
};
constexpr size_t kSensitivityByte = 104;
constexpr size_t kVibrationByte = 105;
constexpr size_t kXInversionByte = 106;
constexpr size_t kYInversionByte = 107;

int32_t OnOffChoice(uint8_t stored) { return stored ? 1 : 2; }

// What an option changes besides its byte: the input layer keeps the
// rumble switch and the camera stick's inversions of the first pad; the
// player, the camera and the HUD read the rest from the header.
void ApplySwitch(size_t headerByte, bool on)
{
    MorvekInput* input = Engine().Input();
    if (!input)
        return;
    if (headerByte == kVibrationByte)
        input->SetRumbleDisabled(!on);
    else if (headerByte == kXInversionByte)
        input->SetXAxisInverted(on, 0, 1);
    else if (headerByte == kYInversionByte)
        input->SetYAxisInverted(on, 0, 1);
}

} // namespace

std::string UIUpdaterOptionsQV::DifficultyRows(bool highestUnlocked)
{
    return std::string("MENU_FRONTEND_DIFFICULTY_NOVICE\t0\nMENU_FRONTEND_DIFFICULTY_DRAVNWARRIOR\t0\n"
                       "MENU_FRONTEND_DIFFICULTY_DRAVNLORD\t0\n") +
           (highestUnlocked ? "MENU_FRONTEND_DIFFICULTY_DRAVNMASTER\t0\n" : "MENU_FRONTEND_DIFFICULTY_DRAVNMASTER\t1\n");
}

void UIUpdaterOptionsQV::OnAttachContract(Kivra::CElement* element) { Refresh(element); }

void UIUpdaterOptionsQV::Update(Kivra::CElement* element)
{
    switch (TakeOptionsRequest(element)) {
    case 1: Refresh(element); break;
    case 2: Apply(element); break;
    default: break;
    }
}

void UIUpdaterOptionsQV::Refresh(Kivra::CElement* element)
{
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    const PlayerDravnPersistance* record = PlayerZeroRecord();
    if (!element || !save || !record)
        return;
    UISetElementString(element, GetKivraAttributeId("difficultyOptions"),
                       DifficultyRows(save->IsHighestDifficultyUnlocked()).c_str());
    UISetElementInt(element, kDifficulty1, record->GetDifficulty() + 1);
    const uint8_t* header = save->SaveDataHeader();
    for (const SwitchRow& row : kSwitches)
        UISetElementInt(element, GetKivraAttributeId(row.choice), OnOffChoice(header[row.headerByte]));
    UISetElementInt(element, GetKivraAttributeId("controller3"), std::clamp<int>(int8_t(header[kSensitivityByte]), 1, 19));
    UISetElementInt(element, kVideo1, UIBrightnessToChoice(UIReadHeaderFloat(SaveHeaderOptions::kBrightness)));
    for (const GainRow& gain : kGains)
        UISetElementInt(element, gain.choice, UIVolumeToChoice(UIReadHeaderFloat(gain.offset)));
}

void UIUpdaterOptionsQV::Apply(Kivra::CElement* element)
{
    ProfilePersistanceMgr* save = gpProfilePersistanceMgr;
    PlayerDravnPersistance* record = PlayerZeroRecord();
    if (!element || !save || !gpKivraManager || !record)
        return;
    record->SetDifficulty(uint8_t(std::clamp(ReadChoice(element, kDifficulty1) - 1, 0, 3)));
    gpKivraManager->optionsChanged = true;
    uint8_t* header = save->SaveDataHeader();
    for (const SwitchRow& row : kSwitches) {
        const uint8_t on = ReadChoice(element, GetKivraAttributeId(row.choice)) == 1 ? 1 : 0;
        if (header[row.headerByte] == on)
            continue;
        header[row.headerByte] = on;
        ApplySwitch(row.headerByte, on != 0);
    }
    // The player reads the sensitivity from the header each frame.
    header[kSensitivityByte] = uint8_t(std::clamp(ReadChoice(element, GetKivraAttributeId("controller3")), 1, 19));
    UIWriteHeaderFloat(SaveHeaderOptions::kBrightness, UIChoiceToBrightness(ReadChoice(element, kVideo1)));
    for (const GainRow& gain : kGains)
        UIWriteHeaderFloat(gain.offset, UIChoiceToVolume(ReadChoice(element, gain.choice)));
    ApplyStoredGains();
}

// --- the controls page ---------------------------------------------------

namespace {

// A key as a player reads it: "DIK_LSHIFT" is "LEFT SHIFT", "MOUSE_B0"
// the "LEFT MOUSE".
std::string KeyForPlayer(const std::string& name)
{
    static const struct {
        const char* name;
        const char* words;
    } kWords[] = {{"DIK_LSHIFT", "LEFT SHIFT"},     {"DIK_RSHIFT", "RIGHT SHIFT"}, {"DIK_LCONTROL", "LEFT CONTROL"},
                  {"DIK_RCONTROL", "RIGHT CONTROL"}, {"DIK_LMENU", "LEFT ALT"},     {"DIK_RMENU", "RIGHT ALT"},
                  {"DIK_SLASH", "/"},                {"DIK_BACK", "BACKSPACE"},     {"DIK_CAPITAL", "CAPS LOCK"}};
    for (const auto& w : kWords)
        if (name == w.name)
            return w.words;
    if (name.rfind("DIK_", 0) == 0)
        return name.substr(4);
    const char* const buttons[] = {"LEFT MOUSE", "RIGHT MOUSE", "MIDDLE MOUSE"};
    if (name.rfind("MOUSE_B", 0) == 0) {
        const int n = std::atoi(name.c_str() + 7);
        return n >= 0 && n < 3 ? buttons[n] : "MOUSE BUTTON " + std::to_string(n + 1);
    }
    return name;
}

using Bindings = KeyboardAndMouseBindingManager;

// What each action of play does, in the words a player reads.
const char* ActionWords(uint32_t action)
{
    switch (action) {
    case Bindings::kActivateActionCamera: return "ACTION CAMERA";
    case Bindings::kPause: return "PAUSE";
    case Bindings::kPlayerOptions: return "PAUSE MENU";
    case Bindings::kCenterCamera: return "CENTRE CAMERA";
    case Bindings::kVurorDash: return "DASH";
    case Bindings::kLockOn: return "LOCK ON";
    case Bindings::kJump: return "JUMP";
    case Bindings::kVurorPush: return "PUSH";
    case Bindings::kEmberbrandAttack: return "STRIKE";
    case Bindings::kVurorLightning: return "LIGHTNING";
    case Bindings::kBlock: return "GUARD";
    case Bindings::kVurorGrip: return "GRIP";
    case Bindings::kMovementLeft: return "WALK LEFT";
    case Bindings::kMovementRight: return "WALK RIGHT";
    case Bindings::kMovementForward: return "WALK FORWARD";
    case Bindings::kMovementBack: return "WALK BACK";
    case Bindings::kAltEmberbrandAttack: return "STRIKE";
    default: return nullptr;
    }
}

// The powers two keys start together: the guard's with a second key, and
// what the grip does to what it holds with one more.
struct Chord {
    const char* words;
    uint32_t first, second;   // the second is kNoFunctionality for a heading
};
constexpr Chord kChords[] = {
    {"REPULSE", Bindings::kBlock, Bindings::kVurorPush},
    {"MAELSTROM", Bindings::kBlock, Bindings::kVurorDash},
    {"CORRUPTION", Bindings::kBlock, Bindings::kJump},
    {"STORM", Bindings::kBlock, Bindings::kVurorGrip},
    {"LIGHTNING SHIELD", Bindings::kBlock, Bindings::kVurorLightning},
    {"GLAIVE THROW", Bindings::kBlock, Bindings::kEmberbrandAttack},
    {"WHILE GRIPPING", Bindings::kVurorGrip, Bindings::kNoFunctionality},
    {"CHOKE", Bindings::kVurorGrip, Bindings::kVurorDash},
    {"DROP", Bindings::kVurorGrip, Bindings::kBlock},
    {"HURL", Bindings::kVurorGrip, Bindings::kVurorPush},
    {"SMASH", Bindings::kVurorGrip, Bindings::kJump},
    {"IMPALE", Bindings::kVurorGrip, Bindings::kEmberbrandAttack},
    {"CHARGE", Bindings::kVurorGrip, Bindings::kVurorLightning},
};

} // namespace

std::string UIUpdaterControlsQV::BindingRows()
{
    MorvekInput* input = Engine().Input();
    if (!input)
        return "";
    const Bindings& bindings = input->GetKeyboardAndMouseBindings();
    std::vector<Bindings::BindingDetails> keys = bindings.GetGameplayBindings();
    keys.push_back(bindings.GetAltAttackBinding());
    std::string rows;
    const auto keyOf = [&](uint32_t action) {
        for (const Bindings::BindingDetails& binding : keys)
            if (binding.action == action && binding.source != Bindings::kSourceMouseHalfAxis)
                return KeyForPlayer(Bindings::KeyNameOf(binding));
        return std::string();
    };
    for (const Bindings::BindingDetails& binding : keys) {
        const std::string key = Bindings::KeyNameOf(binding);
        const char* words = ActionWords(binding.action);
        if (!key.empty() && words)
            rows += std::string(words) + "\t" + KeyForPlayer(key) + "\tkey\n";
    }
    for (const Chord& chord : kChords) {
        const std::string first = keyOf(chord.first), second = keyOf(chord.second);
        if (chord.second == Bindings::kNoFunctionality)
            rows += std::string(chord.words) + "\t" + first + " HELD\tchord\n";
        else if (!first.empty() && !second.empty())
            rows += std::string(chord.words) + "\t" + (chord.first == Bindings::kVurorGrip ? "+ " : first + " + ") + second + "\tchord\n";
    }
    return rows;
}

void UIUpdaterControlsQV::OnAttachContract(Kivra::CElement* element)
{
    if (element)
        UISetElementString(element, GetKivraAttributeId("bindingTable"), BindingRows().c_str());
}

void UIUpdaterControlsQV::Update(Kivra::CElement* element)
{
    if (!element || UIGetElementInt(element, UIAttr::kRequestRefresh, 0) != 1)
        return;
    UISetElementInt(element, UIAttr::kRequestRefresh, 0);
    OnAttachContract(element);
}

} // namespace Morvek
