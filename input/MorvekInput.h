// The game's input object: MorvekInputBase with its devices. Once a frame the
// poll reads the DirectInput keyboard and mouse (through the keyboard-and-mouse
// binding manager's virtual pad), XInput pad 0 or the first DirectInput game
// controller, and feeds everything into controller 0.
#pragma once

#include "input/DirectInputBindingManager.h"
#include "input/KeyboardAndMouseBindingManager.h"
#include "input/MorvekInputBase.h"
#include "input/MorvekInputHandler.h"

#include "platform/input/dinput.h"

#include <vector>

class MorvekInput : public MorvekInputBase {
public:
    MorvekInput();
    ~MorvekInput() override;

    uint32_t SetKeyboardMode(uint32_t mode) override;
    uint32_t GetKeyChar(int key, char* character, bool shift) override;
    uint32_t SetJoystickMode(uint32_t mode) override;
    uint32_t GetControllerStatus(uint32_t* status, int controller) override;
    uint32_t SetMotorSpeed(int motor, float speed, int controller) override;
    uint32_t SetXAxisInverted(bool inverted, int controller, int stick) override;
    uint32_t IsXAxisInverted(bool* inverted, int controller, int stick) override;
    uint32_t SetYAxisInverted(bool inverted, int controller, int stick) override;
    uint32_t IsYAxisInverted(bool* inverted, int controller, int stick) override;
    uint32_t SetMouseMode(uint32_t mode) override;
    uint32_t Rumble(int motor, float intensity, float duration, int controller) override;
    uint32_t CreateDevices() override;
    uint32_t ReleaseDevices() override;
    uint32_t PollDevices() override;
    void SetMouseState(float dx, float dy, float dz, const uint8_t* buttons, int count) override;

    bool IsUsingKeyboardAndMouse() const;
    float GetKeyboardMouseLookX() const;
    float GetKeyboardMouseLookY() const;
    void SetMouseSensitivity(float slider);
    float GetMouseSensitivity() const { return *m_mouseSensitivity; }

    // The engine's input context (2 while the game is played), copied in once a frame.
    void SetInputContext(int32_t context);

    KeyboardAndMouseBindingManager& GetKeyboardAndMouseBindings() { return *m_keyboardAndMouse; }
    DirectInputBindingManager& GetDirectInputBindings() { return *m_directInputBindings; }
    bool IsPortConnected(int port) const { return port >= 0 && port < 4 && m_connected[port]; }

private:
    bool StoreMode(uint32_t* stored, uint32_t mode);
    uint32_t ApplyCooperativeLevel(IDirectInputDevice8A* device, bool* acquired, DWORD level);
    void ZeroController0();
    void PollKeyboardAndMouse();
    void PollPads();
    void UpdateCursorVisibility();

    std::unique_ptr<DirectInputBindingManager> m_directInputBindings;
    std::unique_ptr<KeyboardAndMouseBindingManager> m_keyboardAndMouse;
    IDirectInput8A* m_directInput = nullptr;
    IDirectInputDevice8A* m_keyboard = nullptr;
    bool m_keyboardAcquired = false;
    IDirectInputDevice8A* m_mouse = nullptr;
    bool m_mouseAcquired = false;
    std::vector<IDirectInputDevice8A*> m_joysticks;
    std::vector<bool> m_joysticksAcquired;
    bool m_creatingDevices = false;
    bool m_connected[4] = {};
    WORD m_motorSpeeds[4][2] = {};   // the last speeds sent to each pad's two motors
    std::unique_ptr<float> m_mouseSensitivity;
    uint8_t m_keyBuffer[256] = {};
    DIMOUSESTATE2 m_mouseState = {};
};
