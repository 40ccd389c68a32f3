/*
 * Feeds DirectInput, XInput and Win32 cursor data into the device-independent state kept by
 * MorvekInputBase. CreateDevices opens the devices and applies cooperative modes that may have
 * been chosen earlier; the per-frame poll then takes one of two paths, keyboard and mouse through
 * a virtual pad, or XInput pad 0 with a DirectInput joystick as the alternative. Both paths end in
 * SetControllerState for controller 0, so the base sees the same sixteen buttons and sticks
 * whichever device is used. The acquired flags carry device loss across frames: a failed read
 * clears the flag, and the next poll tries to acquire again.
 */
#include "input/MorvekInput.h"

#include "platform/input/XInput.h"
#include "platform/shell/GameInternal.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/WinUserApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Whether this layer last showed (true) or hid the system cursor.
bool gCursorShown = true;

constexpr float kDefaultSensitivity = 11.0f / 19.0f;
// Indexed by slider step minus one. The eleventh entry is the neutral 1.0; the steps below it are
// 0.015 apart, the steps above it 0.01.
constexpr float kSensitivityFactors[19] = {0.85f, 0.865f, 0.88f, 0.895f, 0.91f, 0.925f, 0.94f, 0.955f, 0.97f, 0.985f,
                                           1.0f,  1.01f,  1.02f,  1.03f,  1.04f,  1.05f,  1.06f,  1.07f,  1.08f};
constexpr int kFrameLeft = 3;    // the window frame
constexpr int kFrameTop = 22;    // and title bar above the client area
constexpr UINT kVkShift = 16;
constexpr UINT kMapScanToVirtualKey = 1;

// SetJoystickMode uses this table for game controllers too. An unlisted mode yields 0, which names
// neither an exclusivity nor a focus flag, while DirectInput asks for one of each.
DWORD KeyboardLevel(uint32_t mode)
{
    switch (mode) {
    case 0: return DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
    case 1: return DISCL_EXCLUSIVE | DISCL_BACKGROUND;
    default: return 0;
    }
}

// Modes 0 and 1 get the same level, as do 2 and 3. What separates the modes within a pair is
// decided in SetMouseState.
DWORD MouseLevel(uint32_t mode)
{
    switch (mode) {
    case 0:
    case 1: return DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
    case 2:
    case 3: return DISCL_EXCLUSIVE | DISCL_FOREGROUND;
    default: return 0;
    }
}

// Collects only the GUID of each controller; CreateDevices opens them after the enumeration has
// ended. The reference must be a std::vector<GUID>.
BOOL CollectJoystick(LPCDIDEVICEINSTANCEA instance, LPVOID reference)
{
    static_cast<std::vector<GUID>*>(reference)->push_back(instance->guidInstance);
    return DIENUM_CONTINUE;
}

BOOL SetAxisRange(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID reference)
{
    if (object->dwType & DIDFT_AXIS) {
        // PollPads divides by 1000.0f, so this range makes full deflection 1.0. The two numbers
        // must change together.
        DIPROPRANGE range = {{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), object->dwType, DIPH_BYID}, -1000, 1000};
        static_cast<IDirectInputDevice8A*>(reference)->SetProperty(DIPROP_RANGE, &range.diph);
    }
    return DIENUM_CONTINUE;
}

// Takes the pointer by reference and leaves it null, so a second call on the same device does
// nothing.
void ReleaseDevice(IDirectInputDevice8A*& device)
{
    if (!device)
        return;
    device->Unacquire();
    device->Release();
    device = nullptr;
}

} // namespace

MorvekInput::MorvekInput()
    : m_directInputBindings(std::make_unique<DirectInputBindingManager>()),
      m_keyboardAndMouse(std::make_unique<KeyboardAndMouseBindingManager>()),
      m_mouseSensitivity(std::make_unique<float>(kDefaultSensitivity))
{
}

MorvekInput::~MorvekInput()
{
    // Shutdown has to start here: once the base destructor runs, virtual calls no longer reach
    // this class's ReleaseDevices and SetMotorSpeed.
    if (m_initialised)
        Shutdown();
}

// ---------------------------------------------------------------------------
// Devices

uint32_t MorvekInput::ApplyCooperativeLevel(IDirectInputDevice8A* device, bool* acquired, DWORD level)
{
    if (!device)
        return kInputOk;
    // DirectInput refuses to change the cooperative level of an acquired device, so it is let go
    // first.
    device->Unacquire();
    *acquired = false;
    if (FAILED(device->SetCooperativeLevel(GetWindow(), level)))
        return kInputFailed;
    *acquired = SUCCEEDED(device->Acquire());
    // A failed Acquire still counts as success, since a foreground-level device cannot be acquired
    // while the window is behind another. The flag stays false and the poll tries again.
    return kInputOk;
}

// Stores a cooperative mode and, once devices exist, applies its level.
bool MorvekInput::StoreMode(uint32_t* stored, uint32_t mode)
{
    // An unchanged mode is skipped, except during CreateDevices, where the stored mode must still
    // reach a device that has never had it applied.
    if (mode == *stored && !m_creatingDevices)
        return false;
    *stored = mode;
    // False before initialisation: the mode is only remembered, and CreateDevices applies it
    // later.
    return m_initialised || m_creatingDevices;
}

uint32_t MorvekInput::SetKeyboardMode(uint32_t mode)
{
    if (!StoreMode(&m_keyboardMode, mode))
        return kInputOk;
    return ApplyCooperativeLevel(m_keyboard, &m_keyboardAcquired, KeyboardLevel(mode));
}

uint32_t MorvekInput::SetMouseMode(uint32_t mode)
{
    if (!StoreMode(&m_mouseMode, mode))
        return kInputOk;
    return ApplyCooperativeLevel(m_mouse, &m_mouseAcquired, MouseLevel(mode));
}

uint32_t MorvekInput::SetJoystickMode(uint32_t mode)
{
    if (!StoreMode(&m_joystickMode, mode))
        return kInputOk;
    for (size_t i = 0; i < m_joysticks.size(); ++i) {
        // std::vector<bool> packs its elements and cannot give out a bool pointer, so the result
        // goes through a local.
        bool acquired = false;
        const uint32_t code = ApplyCooperativeLevel(m_joysticks[i], &acquired, KeyboardLevel(mode));
        m_joysticksAcquired[i] = acquired;
        // The first failure ends the loop; joysticks handled before it keep their new level.
        if (code & kInputFailed)
            return code;
    }
    return kInputOk;
}

uint32_t MorvekInput::CreateDevices()
{
    void* created = nullptr;
    if (FAILED(DirectInput8Create(reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr)), DIRECTINPUT_VERSION,
                                  IID_IDirectInput8A, &created, nullptr)) ||
        !created)
        return kInputFailed;
    m_directInput = static_cast<IDirectInput8A*>(created);

    // Failures past this point leave through here, so that the flag does not stay raised and
    // whatever was already created is released.
    auto fail = [this] {
        m_creatingDevices = false;
        ReleaseDevices();
        return kInputFailed;
    };
    if (FAILED(m_directInput->CreateDevice(GUID_SysKeyboard, &m_keyboard, nullptr)) || !m_keyboard ||
        FAILED(m_keyboard->SetDataFormat(&c_dfDIKeyboard)))
        return fail();
    // Raised only around the mode call. It lets StoreMode through although m_initialised is still
    // false and the mode equals the stored one.
    m_creatingDevices = true;
    if (SetKeyboardMode(m_keyboardMode) & kInputFailed)
        return fail();
    m_creatingDevices = false;

    if (FAILED(m_directInput->CreateDevice(GUID_SysMouse, &m_mouse, nullptr)) || !m_mouse ||
        FAILED(m_mouse->SetDataFormat(&c_dfDIMouse2)))
        return fail();
    m_creatingDevices = true;
    if (SetMouseMode(m_mouseMode) & kInputFailed)
        return fail();
    m_creatingDevices = false;

    std::vector<GUID> found;
    if (FAILED(m_directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, CollectJoystick, &found, 0)))
        return fail();
    // A controller that cannot be opened or given the joystick format is skipped without failing
    // the whole start. m_joysticks and m_joysticksAcquired grow together, as they share indices.
    for (const GUID& guid : found) {
        IDirectInputDevice8A* device = nullptr;
        if (FAILED(m_directInput->CreateDevice(guid, &device, nullptr)) || !device)
            continue;
        device->EnumObjects(SetAxisRange, device, DIDFT_ALL);
        if (FAILED(device->SetDataFormat(&c_dfDIJoystick))) {
            device->Release();
            continue;
        }
        m_joysticks.push_back(device);
        m_joysticksAcquired.push_back(false);
    }
    m_creatingDevices = true;
    if (SetJoystickMode(m_joystickMode) & kInputFailed)
        return fail();
    m_creatingDevices = false;

    // Only the first joystick is handed over, and PollPads likewise reads only that one.
    if (!m_joysticks.empty())
        m_directInputBindings->SetDevice(m_joysticks.front());
    return kInputOk;
}

uint32_t MorvekInput::ReleaseDevices()
{
    ReleaseDevice(m_keyboard);
    m_keyboardAcquired = false;
    ReleaseDevice(m_mouse);
    m_mouseAcquired = false;
    // The binding manager lets go of its device before the joysticks are released, so it is not
    // left holding a pointer to a released one.
    if (m_directInputBindings->GetDevice())
        m_directInputBindings->SetDevice(nullptr);
    for (IDirectInputDevice8A*& device : m_joysticks)
        ReleaseDevice(device);
    m_joysticks.clear();
    m_joysticksAcquired.clear();
    if (m_directInput) {
        m_directInput->Release();
        m_directInput = nullptr;
    }
    return kInputOk;
}

// ---------------------------------------------------------------------------
// The poll

void MorvekInput::ZeroController0()
{
    // Sending sixteen zero bytes through the normal setter turns a held button into
    // kInputReleased, so handlers hear of the release. Clearing the state directly would hide it
    // from them.
    const uint8_t none[16] = {};
    SetControllerState(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, none, 16);
}

uint32_t MorvekInput::PollDevices()
{
    if (!m_initialised)
        return kInputNotInitialised;
    if (!Tessary::Win::IsAppActive())
        return kInputOk;
    if (IsUsingKeyboardAndMouse())
        PollKeyboardAndMouse();
    else
        PollPads();
    return kInputOk;
}

void MorvekInput::PollKeyboardAndMouse()
{
    if (m_keyboard) {
        if (!m_keyboardAcquired)
            m_keyboardAcquired = SUCCEEDED(m_keyboard->Acquire());
        if (m_keyboardAcquired) {
            if (SUCCEEDED(m_keyboard->GetDeviceState(sizeof m_keyBuffer, m_keyBuffer))) {
                SetKeyStates(m_keyBuffer, 256);
            } else {
                // The read fails when the device has been lost. Dropping the flag makes the next
                // poll acquire it again, and zeroing the buffer keeps old key presses from being
                // used.
                m_keyboardAcquired = false;
                std::memset(m_keyBuffer, 0, sizeof m_keyBuffer);
            }
        }
    }
    if (m_mouse) {
        if (!m_mouseAcquired)
            m_mouseAcquired = SUCCEEDED(m_mouse->Acquire());
        if (m_mouseAcquired) {
            if (SUCCEEDED(m_mouse->GetDeviceState(sizeof m_mouseState, &m_mouseState))) {
                SetMouseState(static_cast<float>(m_mouseState.lX), static_cast<float>(m_mouseState.lY),
                              static_cast<float>(m_mouseState.lZ), m_mouseState.rgbButtons, 8);
            } else {
                m_mouseAcquired = false;
                m_mouseState = {};
            }
        }
        UpdateCursorVisibility();
    }
    // The virtual pad needs both devices. Losing either one zeroes controller 0 once, on the
    // change from connected to not connected, and not on each frame after that.
    if (m_keyboardAcquired && m_mouseAcquired) {
        KeyboardAndMouseBindingManager& pad = *m_keyboardAndMouse;
        pad.Update(m_keyBuffer, m_mouseState);
        m_connected[0] = true;
        uint8_t buttons[16];
        for (int i = 0; i < 16; ++i)
            buttons[i] = pad.buttons[i] ? 255 : 0;
        SetControllerState(0, pad.stick0X, pad.stick0Y, 0, pad.stick1X, pad.stick1Y, 0, 0, 0, 0, 0, 0, 0, buttons, 16);
    } else if (m_connected[0]) {
        m_connected[0] = false;
        ZeroController0();
    }
}

void MorvekInput::PollPads()
{
    XINPUT_STATE state = {};
    const DWORD result = XInputGetState(0, &state);
    if (result == 0) {
        // Capabilities are asked for only until the pad counts as connected, not on every frame.
        if (!m_connected[0]) {
            XINPUT_CAPABILITIES capabilities = {};
            m_connected[0] = XInputGetCapabilities(0, 0, &capabilities) == 0;
        }
        const XINPUT_GAMEPAD& pad = state.Gamepad;
        uint8_t buttons[16];
        // Packs the XInput button bits without their gap: bits 0 to 9 keep their place, 10 and 11
        // are skipped, and 12 to 15 become buttons 10 to 13. The A button, bit 12, is therefore
        // button 10.
        for (int i = 0; i < 10; ++i)
            buttons[i] = (pad.wButtons >> i) & 1 ? 255 : 0;
        for (int i = 10; i < 14; ++i)
            buttons[i] = (pad.wButtons >> (i + 2)) & 1 ? 255 : 0;
        // The triggers keep their analog value of 0 to 255 as pressure. Since SetControllerState
        // treats any nonzero byte as down, even a light pull presses the button.
        buttons[14] = pad.bLeftTrigger;
        buttons[15] = pad.bRightTrigger;
        // A thumb value of -32768 gives slightly less than -1; the radial dead zone in
        // SetControllerState caps the length at 1.
        SetControllerState(0, pad.sThumbLX / 32767.0f, pad.sThumbLY / 32767.0f, 0, pad.sThumbRX / 32767.0f,
                           pad.sThumbRY / 32767.0f, 0, 0, 0, 0, 0, 0, 0, buttons, 16);
    } else {
        // Other errors leave the controller's state alone; only a definite disconnect zeroes it,
        // and only once.
        if (result == ERROR_DEVICE_NOT_CONNECTED && m_connected[0]) {
            m_connected[0] = false;
            ZeroController0();
        }
        if (!m_directInputBindings->IsActive())
            m_directInputBindings->TryActivate();
    }

    if (!m_directInputBindings->IsActive() || m_joysticks.empty())
        return;
    IDirectInputDevice8A* device = m_joysticks.front();
    if (!m_joysticksAcquired[0]) {
        m_joysticksAcquired[0] = SUCCEEDED(device->Acquire());
        if (!m_joysticksAcquired[0]) {
            ZeroController0();
            return;
        }
    }
    DIJOYSTATE joystick = {};
    if (FAILED(device->GetDeviceState(sizeof joystick, &joystick))) {
        // The last state stands for this frame. If the device cannot be acquired again on the next
        // poll, controller 0 is zeroed there.
        m_joysticksAcquired[0] = false;
        return;
    }
    DirectInputBindingManager& layout = *m_directInputBindings;
    layout.MapJoystickState(joystick);
    uint8_t buttons[16];
    for (int i = 0; i < 16; ++i)
        buttons[i] = layout.buttons[i] ? 255 : 0;
    // DirectInput's Y grows downwards and XInput's upwards, so Y is negated to give both paths the
    // same sense.
    SetControllerState(0, layout.stick0X / 1000.0f, -layout.stick0Y / 1000.0f, 0, layout.stick1X / 1000.0f,
                       -layout.stick1Y / 1000.0f, 0, 0, 0, 0, 0, 0, 0, buttons, 16);
}

void MorvekInput::UpdateCursorVisibility()
{
    // Only the two exclusive modes hide the system cursor; the others work from its real position.
    if (m_mouseMode != 2 && m_mouseMode != 3)
        return;
    // ShowCursor counts: show only what this layer hid, or the count would
    // climb every frame the window spends behind another and one hide would
    // no longer hide it.
    if (GetForegroundWindow() != GetWindow()) {
        if (!gCursorShown) {
            ShowCursor(TRUE);
            gCursorShown = true;
        }
    } else if (gCursorShown) {
        ShowCursor(FALSE);
        gCursorShown = false;
    }
}

void MorvekInput::SetMouseState(float dx, float dy, float dz, const uint8_t* buttons, int count)
{
    // The exclusive modes move the cursor by relative motion in the base class. Mode 3 also
    // ignores the mouse while another window is in front.
    if (m_mouseMode >= 2) {
        if (m_mouseMode == 3 && GetForegroundWindow() != GetWindow())
            return;
        MorvekInputBase::SetMouseState(dx, dy, dz, buttons, count);
        return;
    }
    Mouse& mouse = m_mice[0];
    // Cleared before the early returns, so that motion from an earlier frame is not read again
    // when the window is behind or the cursor outside.
    mouse.axes[0] = mouse.axes[2] = mouse.axes[4] = 0.0f;
    if (GetForegroundWindow() != GetWindow())
        return;
    POINT cursor = {};
    RECT rect = {};
    GetCursorPos(&cursor);
    GetWindowRect(GetWindow(), &rect);
    rect.left += kFrameLeft;
    rect.top += kFrameTop;
    const bool inside = cursor.x >= rect.left && cursor.x < rect.right && cursor.y >= rect.top && cursor.y < rect.bottom;
    // Mode 0 drops everything outside the client area. Mode 1 carries on and reports motion there,
    // but the buttons and cursor position below still need the cursor inside.
    if (!inside && m_mouseMode == 0)
        return;
    mouse.axes[0] = dx;
    mouse.axes[2] = dy;
    mouse.axes[4] = dz;
    if (inside) {
        SetMouseButtonStates(buttons, count);
        Cursor& c = m_cursors[0];
        // Takes the position from the system cursor instead of adding up motion. With the window's
        // left edge at 100 and the cursor at 150, x becomes 150 - 103 = 47.
        c.x = std::clamp(static_cast<int>(cursor.x - rect.left), 0, std::max(c.width, 0));
        c.y = std::clamp(static_cast<int>(cursor.y - rect.top), 0, std::max(c.height, 0));
    }
    DispatchMouseAxes();
}

// ---------------------------------------------------------------------------
// Keys, controllers, motors

uint32_t MorvekInput::GetKeyChar(int key, char* character, bool shift)
{
    *character = 0;
    if (!m_initialised)
        return kInputNotInitialised;
    if (key < 0 || key > 255)
        return kInputBadKey;
    const UINT virtualKey = MapVirtualKeyA(static_cast<UINT>(key), kMapScanToVirtualKey);
    BYTE keyState[256] = {};
    // ToAscii reads the high bit of each entry as "key down". The state is built from scratch, so
    // of the modifiers only the shift argument counts.
    if (virtualKey < 256)
        keyState[virtualKey] = 0x80;
    if (shift)
        keyState[kVkShift] = 0x80;
    WORD produced = 0;
    // Exactly one character is wanted. For keys that give none, or for dead keys, the output stays
    // 0 and the call still succeeds.
    if (ToAscii(virtualKey, static_cast<UINT>(key), keyState, &produced, 0) == 1)
        *character = static_cast<char>(produced & 0xFF);
    return kInputOk;
}

uint32_t MorvekInput::GetControllerStatus(uint32_t* status, int controller)
{
    *status = 0;
    if (!m_initialised)
        return kInputNotInitialised;
    if (controller < 0 || controller >= kControllers)
        return kInputOk;
    const uint64_t port = GetControllerPort(controller);
    // Connection is looked up by the assigned port, not by the controller number. The 2 also
    // serves SetMotorSpeed as the number of motors, so a disconnected controller has none.
    if (port < 4 && m_connected[port])
        *status = 2;
    return kInputOk;
}

uint32_t MorvekInput::SetMotorSpeed(int motor, float speed, int controller)
{
    if (!m_initialised)
        return kInputNotInitialised;
    uint32_t status = 0;
    GetControllerStatus(&status, controller);
    if (controller < 0 || controller >= kControllers || motor < 0 || static_cast<uint32_t>(motor) >= status)
        return kInputOk;
    // The product is truncated: a speed of 0.5 gives 32767.
    const WORD value = static_cast<WORD>(std::clamp(speed, 0.0f, 1.0f) * 65535.0f);
    // Each call sets both motors: keep the other motor's speed so that a
    // request for both leaves both running.
    WORD (&speeds)[2] = m_motorSpeeds[controller];
    speeds[motor] = value;
    XINPUT_VIBRATION vibration = {speeds[0], speeds[1]};
    XInputSetState(static_cast<DWORD>(controller), &vibration);
    return kInputOk;
}

uint32_t MorvekInput::Rumble(int motor, float intensity, float duration, int controller)
{
    // Reports success without touching a motor or a timer, so callers need not know which mode is
    // in use.
    if (IsUsingKeyboardAndMouse())
        return kInputOk;
    return MorvekInputBase::Rumble(motor, intensity, duration, controller);
}

// ---------------------------------------------------------------------------
// Keyboard-and-mouse mode

bool MorvekInput::IsUsingKeyboardAndMouse() const { return m_keyboardAndMouse->IsKeyboardAndMouse(); }
// Reads the virtual pad directly, so neither the stick dead zone nor the base class's inversion is
// applied to this value.
float MorvekInput::GetKeyboardMouseLookX() const { return m_keyboardAndMouse->stick1X; }
float MorvekInput::GetKeyboardMouseLookY() const { return m_keyboardAndMouse->stick1Y; }
void MorvekInput::SetInputContext(int32_t context) { m_keyboardAndMouse->SetRequestedSet(context); }

// With keyboard and mouse in use, the controller and stick arguments are ignored and the mouse
// setting is changed instead. The three methods after this one choose the same way.
uint32_t MorvekInput::SetXAxisInverted(bool inverted, int controller, int stick)
{
    if (!IsUsingKeyboardAndMouse())
        return MorvekInputBase::SetXAxisInverted(inverted, controller, stick);
    m_keyboardAndMouse->SetMouseXInverted(inverted);
    return kInputOk;
}

uint32_t MorvekInput::IsXAxisInverted(bool* inverted, int controller, int stick)
{
    if (!IsUsingKeyboardAndMouse())
        return MorvekInputBase::IsXAxisInverted(inverted, controller, stick);
    *inverted = m_keyboardAndMouse->IsMouseXInverted();
    return kInputOk;
}

uint32_t MorvekInput::SetYAxisInverted(bool inverted, int controller, int stick)
{
    if (!IsUsingKeyboardAndMouse())
        return MorvekInputBase::SetYAxisInverted(inverted, controller, stick);
    m_keyboardAndMouse->SetMouseYInverted(inverted);
    return kInputOk;
}

uint32_t MorvekInput::IsYAxisInverted(bool* inverted, int controller, int stick)
{
    if (!IsUsingKeyboardAndMouse())
        return MorvekInputBase::IsYAxisInverted(inverted, controller, stick);
    *inverted = m_keyboardAndMouse->IsMouseYInverted();
    return kInputOk;
}

void MorvekInput::SetMouseSensitivity(float slider)
{
    // Compares exactly, so the slider must be a step computed as k / 19 in float. Step 11 selects
    // 1.0; any other value, 0 included, leaves the sensitivity as it was.
    for (int k = 1; k <= 19; ++k)
        if (slider == static_cast<float>(k) / 19.0f) {
            *m_mouseSensitivity = kSensitivityFactors[k - 1];
            return;
        }
}
