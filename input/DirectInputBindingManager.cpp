/*
 * Turns a DirectInput controller's state into the virtual pad's buttons and sticks through a table
 * of named device elements. The constructor gives each element name a small code, reads the
 * layouts and makes sure that a default one exists. Applying a layout resolves its names once into
 * m_applied, ordered by slot, and MapJoystickState reads that list for every state. Until a layout
 * has been applied, mapping gives zeros.
 */
#include "input/DirectInputBindingManager.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kLabelScan = 260;   // the colon is looked for within this many characters
constexpr size_t kMaxValue = 259;
constexpr int kRecordLines = 20;
const char* const kDefaultLayout = "Default";

// Hat directions in hundredths of a degree: up, down, left, right.
constexpr DWORD kPovAngles[4] = {0, 18000, 27000, 9000};

} // namespace

DirectInputBindingManager::DirectInputBindingManager(const char* configPath)
{
    char name[16];
    for (int button = 1; button <= 32; ++button) {
        std::snprintf(name, sizeof name, "BUTTON_%d", button);
        m_elementNames.emplace(name, static_cast<uint8_t>(button - 1));
    }
    m_elementNames.emplace("NULL", 32);
    const char* axes[] = {"LX", "LY", "LZ", "LRX", "LRY", "LRZ"};
    for (int axis = 0; axis < 6; ++axis)
        m_elementNames.emplace(axes[axis], static_cast<uint8_t>(50 + axis));
    // This order must match kPovAngles, since the direction's position is used as the index there.
    const char* directions[] = {"UP", "DOWN", "LEFT", "RIGHT"};
    for (int hat = 0; hat < 4; ++hat)
        for (int direction = 0; direction < 4; ++direction) {
            std::snprintf(name, sizeof name, "POV_%d_%s", hat + 1, directions[direction]);
            // POV_3_LEFT gets 100 + 2 * 4 + 2 = 110. Entry takes off the 100, and MapJoystickState
            // gets hat 2 and direction 2 back from 10 by / 4 and % 4.
            m_elementNames.emplace(name, static_cast<uint8_t>(100 + hat * 4 + direction));
        }
    m_elementNames.emplace("SLIDER_1", 150);
    m_elementNames.emplace("SLIDER_2", 151);

    if (configPath)
        ReadFile(configPath);
    // ApplyLayout falls back to this layout and uses the result unchecked, so it must exist even
    // when the file is absent or does not define it.
    if (m_layouts.find(kDefaultLayout) == m_layouts.end()) {
        Binding empty;
        empty.names[0] = kDefaultLayout;
        for (size_t i = 1; i < empty.names.size(); ++i)
            empty.names[i] = "NULL";
        m_layouts.emplace(kDefaultLayout, empty);
    }
}

// Records of 20 "label: value" lines; the first value is the layout's name.
void DirectInputBindingManager::ReadFile(const char* path)
{
    // The file is read in binary, so readValue has to strip the '\r' of Windows line ends itself.
    // A file that does not open adds no layouts.
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return;
    std::string text;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);

    size_t at = 0;
    auto readValue = [&](std::string* value) {
        // Skip the label: everything up to and including the first colon
        // within the next 260 characters (which may run into the next line).
        const size_t scanEnd = std::min(text.size(), at + kLabelScan);
        const size_t colon = text.find(':', at);
        // With no colon in reach the value starts where the scan stopped. Either way the position
        // moves forward, so the reading loop ends on any input.
        at = colon != std::string::npos && colon < scanEnd ? colon + 1 : scanEnd;
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        size_t valueEnd = end;
        if (valueEnd > at && text[valueEnd - 1] == '\r')
            --valueEnd;
        *value = text.substr(at, std::min(valueEnd - at, kMaxValue));
        at = end < text.size() ? end + 1 : end;
    };
    while (at < text.size()) {
        Binding binding;
        // A file that ends inside a record leaves the remaining names empty, and Entry treats
        // these as unassigned.
        for (int line = 0; line < kRecordLines && at < text.size(); ++line)
            readValue(&binding.names[line]);
        m_layouts.emplace(binding.names[0], binding);   // the first record of a name counts
    }
}

// Splits a code back into its element type and an index within that type: LRX is 53, so axis 3.
// "NULL" has the code 32, equal to kUnassigned, and passes through the last return as an
// unassigned button, just like an unknown name.
DirectInputBindingManager::BindingDetails DirectInputBindingManager::Entry(const std::string& name, uint32_t slot) const
{
    const auto it = m_elementNames.find(name);
    if (it == m_elementNames.end())
        return {kElementButton, slot, kUnassigned};
    const uint32_t code = it->second;
    if (code >= 50 && code <= 55)
        return {kElementAxis, slot, code - 50};
    if (code >= 100 && code <= 115)
        return {kElementPov, slot, code - 100};
    if (code == 150 || code == 151)
        return {kElementSlider, slot, code - 150};
    return {kElementButton, slot, code};
}

void DirectInputBindingManager::ApplyLayout()
{
    DIDEVICEINSTANCEA info = {};
    info.dwSize = sizeof info;
    if (m_device)
        m_device->GetDeviceInfo(&info);
    // The name is used as a C string next, so its end is forced whatever the device wrote.
    info.tszProductName[sizeof info.tszProductName - 1] = '\0';
    auto layout = m_layouts.find(info.tszProductName);
    if (layout == m_layouts.end())
        layout = m_layouts.find(kDefaultLayout);
    const Binding& binding = layout->second;
    m_applied.clear();
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        // Button 6 has no line in the file. It still gets an entry, so that a slot's number stays
        // its position in m_applied.
        if (slot == 6) {
            m_applied.push_back({kElementButton, slot, kUnassigned});
            continue;
        }
        // Name 0 is the layout's own. Slots 0 to 5 therefore read names 1 to 6, and from slot 7
        // on, the gap at 6 makes the two numbers equal again.
        const size_t nameIndex = slot < 6 ? slot + 1 : slot;
        m_applied.push_back(Entry(binding.names[nameIndex], slot));
    }
}

void DirectInputBindingManager::TryActivate()
{
    if (!m_device)
        return;
    ApplyLayout();
    m_active = true;
}

void DirectInputBindingManager::MapJoystickState(const DIJOYSTATE& state)
{
    // The outputs are cleared first, so a button bound to an axis or a slider, which no branch
    // below handles, reads as released.
    stick0X = stick0Y = stick1X = stick1Y = 0.0f;
    std::memset(buttons, 0, sizeof buttons);
    if (m_applied.size() < static_cast<size_t>(kSlots))
        return;
    for (int button = 0; button < 16; ++button) {
        const BindingDetails& entry = m_applied[button];
        if (button == 6 || entry.index == kUnassigned)
            continue;
        if (entry.type == kElementButton) {
            buttons[button] = entry.index < 32 ? state.rgbButtons[entry.index] : 0;
        } else if (entry.type == kElementPov) {
            const DWORD pov = state.rgdwPOV[(entry.index / 4) & 3];
            const bool centred = (pov & 0xFFFF) == 0xFFFF;
            // The angle must match exactly: a diagonal such as 4500 presses neither up nor right.
            buttons[button] = !centred && pov == kPovAngles[entry.index % 4] ? 255 : 0;
        }
    }
    const LONG axes[6] = {state.lX, state.lY, state.lZ, state.lRx, state.lRy, state.lRz};
    float* sticks[4] = {&stick0X, &stick0Y, &stick1X, &stick1Y};
    for (int i = 0; i < 4; ++i) {
        // Stick values are the raw axis values, unscaled. An unassigned slot holds 32, fails the
        // test against 6 and stays at 0.
        const BindingDetails& entry = m_applied[16 + i];
        *sticks[i] = entry.index < 6 ? static_cast<float>(axes[entry.index]) : 0.0f;
    }
}
