// Layouts of DirectInput game controllers: "ControllerConfig.txt" names, per
// device model, the device element that drives each button and stick of the
// virtual pad. The layout whose name is the device's product name (else
// "Default") is applied once; the device state is then mapped every frame.
#pragma once

#include "platform/input/dinput.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class DirectInputBindingManager {
public:
    enum ElementType : uint32_t { kElementButton = 0, kElementAxis = 1, kElementPov = 2, kElementSlider = 3 };
    static constexpr uint32_t kUnassigned = 32;
    static constexpr int kSlots = 20;   // buttons 0..15, then stick 0 X, stick 0 Y, stick 1 X, stick 1 Y

    struct BindingDetails {
        uint32_t type = kElementButton;
        uint32_t slot = 0;
        uint32_t index = kUnassigned;
    };
    // The layout name, then the element names of buttons 0-5 and 7-15 and of the four stick slots.
    struct Binding {
        std::array<std::string, 20> names;
    };

    // Reads the file at configPath (the working folder's "ControllerConfig.txt" by default).
    explicit DirectInputBindingManager(const char* configPath = "ControllerConfig.txt");

    void SetDevice(IDirectInputDevice8A* device) { m_device = device; }
    IDirectInputDevice8A* GetDevice() const { return m_device; }
    void TryActivate();
    void ApplyLayout();
    void MapJoystickState(const DIJOYSTATE& state);

    bool IsActive() const { return m_active; }
    const std::map<std::string, Binding>& GetLayouts() const { return m_layouts; }
    const std::vector<BindingDetails>& GetAppliedLayout() const { return m_applied; }

    float stick0X = 0.0f, stick0Y = 0.0f, stick1X = 0.0f, stick1Y = 0.0f;
    uint8_t buttons[16] = {};

private:
    void ReadFile(const char* path);
    BindingDetails Entry(const std::string& name, uint32_t slot) const;

    bool m_active = false;
    IDirectInputDevice8A* m_device = nullptr;
    std::map<std::string, uint8_t> m_elementNames;
    std::map<std::string, Binding> m_layouts;
    std::vector<BindingDetails> m_applied;
};
