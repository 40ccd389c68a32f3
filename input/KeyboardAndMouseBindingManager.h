// Lets the keyboard and the mouse stand in for the game pad: once a frame it
// turns the DirectInput keyboard and mouse state into a virtual pad of sixteen
// buttons and two sticks. It keeps a fixed binding set for menus and a
// configurable one for play; the player's keys and the mode switches come from
// the configuration store, read once when the manager is made.
#pragma once

#include "platform/input/dinput.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KeyboardAndMouseBindingManager {
public:
    enum Source : uint32_t { kSourceKey = 0, kSourceMouseButton = 1, kSourceMouseHalfAxis = 2 };
    enum Action : uint32_t {
        kActivateActionCamera, kActivateActionCameraDown, kActivateActionCameraLeft, kActivateActionCameraRight,
        kPause, kPlayerOptions, kNoFunctionality, kCenterCamera, kVurorDash, kLockOn, kJump, kVurorPush,
        kEmberbrandAttack, kVurorLightning, kBlock, kVurorGrip, kMovementLeft, kMovementRight, kMovementForward,
        kMovementBack, kLookRight, kLookLeft, kLookDown, kLookUp, kAltEmberbrandAttack,
        kActionCount = 24,   // actions of a binding set; the alternate attack stands apart
    };
    enum HalfAxis : uint32_t { kHalfUp = 0, kHalfRight = 1, kHalfDown = 2, kHalfLeft = 3 };
    // The virtual pad's d-pad buttons.
    enum PadButton : uint32_t { kPadUp = 0, kPadDown = 1, kPadLeft = 2, kPadRight = 3 };
    static constexpr int kGameplaySet = 2;

    struct BindingDetails {
        uint32_t source = kSourceKey;
        uint32_t action = 0;
        uint32_t index = 0;
    };
    struct BindingInfo {
        BindingInfo(uint32_t action, const char* actionName, const char* defaultKey);
        uint32_t action;
        std::string actionName;
        std::string defaultKey;
    };
    struct Settings {
        bool keyboardAndMouse = true;
        bool mouseXInverted = false;
        bool mouseYInverted = false;
    };

    KeyboardAndMouseBindingManager();

    // An action's name and default key as the Preferences' binding sheet has
    // them: the configurable actions up to kMovementBack and the alternate
    // attack; any other action answers kNoFunctionality's (no key).
    static const BindingInfo& DefaultBinding(uint32_t action);

    void Update(const uint8_t* keys, const DIMOUSESTATE2& mouse);

    bool IsKeyboardAndMouse() const { return m_settings->keyboardAndMouse; }
    bool IsMouseXInverted() const { return m_settings->mouseXInverted; }
    void SetMouseXInverted(bool inverted) { m_settings->mouseXInverted = inverted; }
    bool IsMouseYInverted() const { return m_settings->mouseYInverted; }
    void SetMouseYInverted(bool inverted) { m_settings->mouseYInverted = inverted; }

    void SetRequestedSet(int32_t set) { m_requestedSet = set; }
    bool IsGameplaySetActive() const { return m_gameplaySetActive; }
    const std::vector<BindingDetails>& GetActiveBindings() const { return m_activeBindings; }
    const std::vector<BindingDetails>& GetGameplayBindings() const { return m_gameplayBindings; }
    const BindingDetails& GetAltAttackBinding() const { return m_altAttack; }
    // The code of a key name ("DIK_SPACE", "MOUSE_B0"), or -1.
    int LookUpKeyName(const std::string& name) const;
    // The name of the key or mouse button a binding reads ("DIK_SPACE",
    // "MOUSE_B0"); empty for no key and for the mouse's motion.
    static std::string KeyNameOf(const BindingDetails& binding);

    // The virtual pad of this frame.
    float stick0X = 0.0f, stick0Y = 0.0f, stick1X = 0.0f, stick1Y = 0.0f;
    uint8_t buttons[16] = {};

private:
    BindingDetails ReadBinding(const BindingInfo& info);
    uint8_t SourceByte(const BindingDetails& binding) const;
    float StickValue(const BindingDetails& negative, const BindingDetails& positive) const;
    float Contribution(const BindingDetails& binding) const;

    int32_t m_requestedSet = -1;
    bool m_gameplaySetActive = false;
    std::map<std::string, uint8_t> m_keyNames;
    std::vector<BindingDetails> m_menuBindings;
    std::vector<BindingDetails> m_gameplayBindings;
    std::vector<BindingDetails> m_activeBindings;
    BindingDetails m_altAttack{kSourceKey, kAltEmberbrandAttack, 0};
    std::vector<BindingDetails> m_menuPad;   // keys pressing the d-pad in the menus (action: the button)
    std::unique_ptr<Settings> m_settings;
    uint8_t m_keys[256] = {};
    uint8_t m_mouseButtons[8] = {};
    float m_halfAxes[4] = {};
};
