// The engine's input object without its devices: four logical controllers,
// two mice and the keyboard with their per-frame transitions, the input-map
// stacks and the action queries. MorvekInput (MorvekInput.h) adds the devices.
//
// Every operation that can fail returns a result code: bit 0 success, bit 1
// failure plus one reason bit. Callers test (code & 2).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MorvekInputHandler;
enum class MorvekInputQuery;
struct HWND_Mac;

enum MorvekInputResult : uint32_t {
    kInputOk = 1,                 // also an action without a binding
    kInputFailed = 2,
    kInputNotInitialised = 6,
    kInputWrongController = 10,   // keyboard binding off controller 0; rumble on a controller above 3
    kInputBadStick = 18,
    kInputBadKey = 66,
    kInputNoMap = 1026,
    kInputMapsPushed = 2050,
};

// Button, key and mouse-button states.
enum MorvekInputState : uint32_t {
    kInputUp = 0,
    kInputPressed = 1,    // went down this frame
    kInputDown = 2,       // held
    kInputReleased = 3,   // went up this frame
};

// One axis of a stick or mouse, as named by maps and queries.
enum MorvekInputAxis : uint32_t {
    kAxisX = 1,
    kAxisY = 2,
    kAxisZ = 4,
    kAxisXRot = 8,
    kAxisYRot = 16,
    kAxisZRot = 32,
};

class MorvekInputBase {
public:
    static constexpr int kControllers = 4;
    static constexpr int kSticks = 4;
    static constexpr int kPadButtons = 16;
    static constexpr int kMice = 2;
    static constexpr int kMouseButtons = 8;
    static constexpr int kKeys = 256;
    static constexpr uint64_t kNoPort = ~uint64_t(0);
    static constexpr size_t kMaxMapName = 255;   // longest map name or map path

    // Binding kinds.
    enum BindingKind : uint32_t { kBindNone = 0, kBindKey = 1, kBindPadButton = 2, kBindMouseButton = 3, kBindPadAxis = 4, kBindMouseAxis = 5 };
    // Conditional kinds and modes.
    enum ConditionalKind : uint32_t { kCondAction = 1, kCondKey = 2, kCondMouseButton = 3, kCondPadButton = 4 };
    enum ConditionalMode : uint32_t { kCondDown = 1, kCondUp = 2, kCondSatisfied = 3, kCondNotSatisfied = 4 };
    // Modifier bits of a button code.
    static constexpr uint32_t kModShift = 1u << 16, kModCtrl = 1u << 17, kModAlt = 1u << 18;
    static constexpr uint32_t kAxisFlip = 64;

    struct ConditionalButtonInfo {
        uint32_t kind = 0;
        uint32_t mode = 0;
        uint8_t minPressure = 1;
        uint8_t maxPressure = 255;
        uint32_t code = 0;   // action name CRC for an action, else a button code
    };

    struct ButtonAxisConditionalsInfo {
        uint32_t kind = kBindNone;
        uint32_t code = 0;
        uint32_t wantedState = kInputPressed;
        uint8_t minPressure = 1;
        uint8_t maxPressure = 255;
        std::unique_ptr<std::vector<ConditionalButtonInfo>> conditionals;   // null: none
    };

    struct ButtonAxisItem {
        uint32_t action = 0;   // name CRC
        std::unique_ptr<std::vector<ButtonAxisConditionalsInfo>> bindings;   // null: no usable binding
    };

    struct Map {
        std::string name;
        std::unique_ptr<std::vector<ButtonAxisItem>> items;   // sorted by action; null: no mapping
    };

    struct MapStackEntry {
        Map* map = nullptr;   // owned by the loaded maps
        bool exclusive = false;
    };

    MorvekInputBase();
    MorvekInputBase(const MorvekInputBase&) = delete;
    MorvekInputBase& operator=(const MorvekInputBase&) = delete;
    virtual ~MorvekInputBase();

    // Lifecycle and the frame.
    virtual uint32_t Initialize(bool ignorePs3Names, bool ignoreX360Names, bool ignoreMouseNames, bool ignoreKeyNames,
                                bool ignoreJoystickNames, HWND_Mac* window);
    virtual uint32_t Shutdown();
    virtual uint32_t Update(float dt);

    // Device slots, implemented by MorvekInput.
    virtual uint32_t SetKeyboardMode(uint32_t mode) = 0;
    virtual uint32_t GetKeyChar(int key, char* character, bool shift) = 0;
    virtual uint32_t SetJoystickMode(uint32_t mode) = 0;
    virtual uint32_t GetControllerStatus(uint32_t* status, int controller) = 0;
    virtual uint32_t SetMotorSpeed(int motor, float speed, int controller) = 0;

    virtual uint32_t SetXAxisInverted(bool inverted, int controller, int stick);
    virtual uint32_t IsXAxisInverted(bool* inverted, int controller, int stick);
    virtual uint32_t SetYAxisInverted(bool inverted, int controller, int stick);
    virtual uint32_t IsYAxisInverted(bool* inverted, int controller, int stick);

    virtual uint32_t SetMouseMode(uint32_t mode) = 0;
    // motor 0, 1 or 2 (both); intensity 0..1; duration in seconds.
    virtual uint32_t Rumble(int motor, float intensity, float duration, int controller);

    virtual uint32_t CreateDevices() = 0;
    virtual uint32_t ReleaseDevices() = 0;
    virtual uint32_t PollDevices() = 0;

    // State setters, called by the poll (or by callers that feed state themselves).
    virtual void SetMouseState(float dx, float dy, float dz, const uint8_t* buttons, int count);
    virtual void SetMouseButtonStates(const uint8_t* buttons, int count);
    virtual void SetControllerState(int controller, float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                                    float y2, float z2, float x3, float y3, float z3, const uint8_t* buttons, int count);
    virtual void SetKeyStates(const uint8_t* keys, int count);

    // Input-map stacks (maps are found by name, case-insensitively).
    uint32_t PushInputMap(const char* name, int controller, bool exclusive = false);
    uint32_t PopInputMap(int controller);
    uint32_t RemoveInputMap(const char* name, int controller);   // always 1
    uint32_t ClearInputMaps(int controller);
    bool IsInputMapActive(const char* name, int controller) const;
    bool IsTopInputMap(const char* name, int controller) const;
    uint32_t AddInputMapFolder(const char* folder);   // 2 when already listed
    void DumpInputMaps() const;
    uint32_t LoadInputMap(const char* name);
    uint32_t FreeInputMaps();

    // Action queries; the action is its name CRC.
    uint32_t GetActionState(bool* out, uint32_t action, int controller);
    uint32_t IsActionDown(bool* out, uint32_t action, int controller);
    uint32_t WasActionPressed(bool* out, uint32_t action, int controller);
    uint32_t WasActionReleased(bool* out, uint32_t action, int controller);
    uint32_t GetActionAxis(float* out, uint32_t action, int controller);
    uint32_t GetActionValue(float* out, uint32_t action, int controller);

    // Raw state.
    uint32_t IsButtonPressed(bool* out, int button, int controller);
    uint32_t IsButtonPressureInRange(bool* out, int button, float minimum, float maximum, int controller);
    uint32_t IsMouseButtonDown(bool* out, int button, int mouse);
    uint32_t GetStickX(float* out, int controller, int stick);
    uint32_t GetStickY(float* out, int controller, int stick);
    uint32_t GetMouseX(float* out, int mouse);
    uint32_t GetMouseY(float* out, int mouse);

    // Settings.
    uint32_t SetDeadZoneX(float value, int controller, int stick);
    uint32_t SetDeadZoneXRot(float value, int controller, int stick);
    uint32_t SetDeadZoneY(float value, int controller, int stick);
    uint32_t SetDeadZoneYRot(float value, int controller, int stick);
    float ApplyAxisDeadZone(float value, uint32_t axis, int controller, int stick) const;
    uint32_t ToggleYAxisInverted(int controller, int stick);
    uint32_t SetMouseBounds(int width, int height, int mouse);
    void SetRumbleDisabled(bool disabled) { m_rumbleDisabled = disabled; }

    // Rumble.
    uint32_t StopRumble(int motor, int controller);
    uint32_t StopAllRumble();

    // Ports.
    uint32_t AssignControllerPort(int controller, uint64_t port);
    uint32_t ResetControllerPorts();
    uint64_t GetControllerPort(int controller) const;
    // One bit per controller whose port is port 0..31: the platform wrapper's controller mask.
    uint32_t GetControllerMask() const;
    // The platform user signed in on each controller, -1 for none. The
    // desktop has one user, on controller 0.
    static int GetPlatformUserIndex(int controller);   // -1 outside 0..3
    static void SetPlatformUserIndex(int controller, int user);

    // Handlers (not owned).
    uint32_t AddInputHandler(MorvekInputHandler* handler);
    uint32_t RemoveInputHandler(MorvekInputHandler* handler);

    // Zeroes every stick and pad button of the four controllers, without
    // reports. A button still held at the next poll reads as held, not as a
    // new press: its press was spent where it was made (on the menu page it
    // opened, in the world it left), so a press acts once however long it lasts.
    uint32_t ResetControllerStates();
    // Forgets every key, mouse-button and pad state without reports, so that
    // nothing pressed before a pause reads as pressed after it (what is still
    // held reads as held, as after ResetControllerStates).
    void DropPendingState();

    // Flags for callers that feed state themselves.
    void SetKeyboardSuspended(bool suspended) { m_keyboardSuspended = suspended; }
    void SetMouseSuspended(bool suspended) { m_mouseSuspended = suspended; }
    void KeepTransitions() { m_keepTransitions = true; }

    // The byte whose value mirrors stick 1's X axis; null points back at a zero byte.
    static void SetMirrorFlagSource(const uint8_t* flag);

    bool IsInitialised() const { return m_initialised; }
    HWND_Mac* GetWindow() const { return m_window; }
    uint32_t GetKeyboardMode() const { return m_keyboardMode; }
    uint32_t GetJoystickMode() const { return m_joystickMode; }
    uint32_t GetMouseMode() const { return m_mouseMode; }
    uint32_t GetKeyState(int key) const { return key >= 0 && key < kKeys ? m_keys[key] : kInputUp; }
    uint32_t GetPadButtonState(int controller, int button) const;
    uint32_t GetMouseButtonState(int mouse, int button) const { return button < 0 ? kInputUp : MouseButtonState(mouse, uint32_t(button)); }
    int GetCursorX(int mouse) const { return mouse >= 0 && mouse < kMice ? m_cursors[mouse].x : 0; }
    int GetCursorY(int mouse) const { return mouse >= 0 && mouse < kMice ? m_cursors[mouse].y : 0; }
    void SetCursorScale(int mouse, float scale);
    const std::vector<std::unique_ptr<Map>>& GetLoadedMaps() const { return m_loadedMaps; }
    const std::vector<MapStackEntry>& GetMapStack(int controller) const { return m_stacks[controller & 3]; }
    const std::vector<std::string>& GetInputMapFolders() const { return m_folders; }

    // Names of map files: result 0 found, 1 found in an ignored family, 2 unknown.
    int ParseButtonName(const char* name, bool shift, bool ctrl, bool alt, uint32_t* kind, uint32_t* code) const;
    int ParseAxisName(const char* name, int stick, bool flip, uint32_t* kind, uint32_t* code) const;
    void ParseConditional(const char* attribute, const char* value, ButtonAxisConditionalsInfo* binding) const;

protected:
    struct Stick {
        float raw[6] = {};
        float processed[6] = {};
        uint8_t invert[6] = {};
        float deadZone[6] = {};
    };
    struct Mouse {
        float axes[6] = {};
        uint8_t invert[6] = {};
    };
    struct PadButton {
        uint32_t state = kInputUp;
        uint8_t pressure = 0;
        bool spent = false;   // cleared while held: the next poll gives no press
    };
    struct Cursor {
        int width = 0, height = 0;
        int x = 0, y = 0;
        float scale = 1.0f;
    };

    // The state after a new source value. A button cleared while held
    // (`spent`) is held at its next poll without a press transition.
    static void UpdateState(uint32_t* state, bool* spent, bool down);
    bool MirrorStick(int stick) const;
    void DispatchSticks();
    void DispatchButtons();
    void DispatchMouseAxes();
    uint32_t SetDeadZone(int axisIndex, float value, int controller, int stick);
    uint32_t CheckStick(int controller, int stick) const;   // 1, or the failure of a bad index
    uint32_t SetInvertFlag(int axisIndex, bool inverted, int controller, int stick);
    uint32_t GetInvertFlag(int axisIndex, bool* inverted, int controller, int stick) const;
    uint32_t GetMouseAxis(int axisIndex, float* out, int mouse) const;

    Mouse m_mice[kMice];
    Cursor m_cursors[kMice];
    bool m_initialised = false;

private:
    const std::vector<ButtonAxisConditionalsInfo>* FindBindings(uint32_t action, int controller, bool* found) const;
    uint32_t RunQuery(MorvekInputQuery query, uint32_t action, int controller, int depth, float* value);
    uint32_t RunFlagQuery(MorvekInputQuery query, bool* out, uint32_t action, int controller);
    bool CheckConditionals(const std::vector<ConditionalButtonInfo>* conditionals, int controller, int depth);
    float ConditionQuery(MorvekInputQuery query, uint32_t action, int controller, int depth);   // answered once per query
    bool ModifiersHeld(uint32_t code) const;
    bool KeyHeld(uint32_t key) const;
    bool MouseButtonHeld(int mouse, uint32_t button) const;
    uint32_t MouseButtonState(int mouse, uint32_t button) const;
    bool PadButtonHeldInRange(int controller, uint32_t button, uint8_t minimum, uint8_t maximum) const;
    float StickAxis(int controller, int stick, uint32_t axis) const;
    void ClearStates(bool spendHeld);   // every key, pad and mouse button up; what is held spent, or nothing

    std::vector<MorvekInputHandler*> m_handlers;
    bool m_keyboardSuspended = false;
    bool m_mouseSuspended = false;
    bool m_keepTransitions = false;
    HWND_Mac* m_window = nullptr;
    bool m_ignorePs3 = false, m_ignoreX360 = false, m_ignoreMouse = false, m_ignoreKeys = false, m_ignoreJoystick = false;

protected:
    uint32_t m_keyboardMode = 0;
    uint32_t m_joystickMode = 0;
    uint32_t m_mouseMode = 0;

private:
    std::vector<std::unique_ptr<Map>> m_loadedMaps;
    std::vector<MapStackEntry> m_stacks[kControllers];
    uint64_t m_ports[kControllers] = {0, 1, 2, 3};
    Stick m_sticks[kControllers][kSticks];
    uint32_t m_mouseButtons[kMice][kMouseButtons] = {};
    bool m_mouseButtonsSpent[kMice][kMouseButtons] = {};
    PadButton m_padButtons[kControllers][kPadButtons];
    uint32_t m_keys[kKeys] = {};
    bool m_keysSpent[kKeys] = {};
    float m_rumbleTimers[kControllers][3] = {};
    bool m_rumbleDisabled = false;
    std::vector<std::string> m_folders;   // most recently added first
    // The answers of the action conditionals met during one query, keyed by
    // action, query kind and depth; cleared when the next query starts.
    std::unordered_map<uint64_t, float> m_conditionAnswers;
};
