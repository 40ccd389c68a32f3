/*
 * Keeps the state of keys, mouse buttons, pads and sticks, reports changes to handlers, and
 * answers queries about actions through stacks of input maps. Each Update first ages last frame's
 * presses and releases, then calls PollDevices, whose overrides feed the state setters; the
 * setters store values and dispatch events at once. An action query walks the controller's map
 * stack from the top, finds the action's bindings and takes the first that matches with its
 * conditionals met. Conditionals may ask about other actions, so queries recurse, with a depth
 * limit and a cache of answers. Initialize must succeed before most calls do anything.
 */
#include "input/MorvekInputBase.h"

#include "input/MorvekInputHandler.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

// Conditionals that name actions may lead back to their own action; past this
// depth a conditional reads as false instead of recursing further.
constexpr int kMaxConditionalDepth = 8;

// The mirror flag lives outside this class and is read afresh on each use, so its owner must keep
// it alive. Pointing at this zero byte by default spares the readers a null check.
const uint8_t kZeroByte = 0;
const uint8_t* gMirrorFlag = &kZeroByte;

// DirectInput key codes, the same numbering that indexes m_keys.
constexpr int kKeyLShift = 42, kKeyRShift = 54, kKeyLCtrl = 29, kKeyRCtrl = 157, kKeyLAlt = 56, kKeyRAlt = 184;

bool ValidController(int controller) { return controller >= 0 && controller < MorvekInputBase::kControllers; }
bool ValidStick(int stick) { return stick >= 0 && stick < MorvekInputBase::kSticks; }
// A press counts as held from its first frame; a release frame does not.
bool Held(uint32_t state) { return state == kInputPressed || state == kInputDown; }

// Index of an axis bit in the six floats X, XRot, Y, YRot, Z, ZRot; -1 for none.
int AxisIndex(uint32_t axis)
{
    switch (axis) {
    case kAxisX: return 0;
    case kAxisXRot: return 1;
    case kAxisY: return 2;
    case kAxisYRot: return 3;
    case kAxisZ: return 4;
    case kAxisZRot: return 5;
    default: return -1;
    }
}

// Keeps the direction of (a, b) and remaps its length from [d, 1] to [0, 1].
void RadialDeadZone(float* a, float* b, float d)
{
    const float m = *a * *a + *b * *b;
    if (d * d > m) {
        *a = 0.0f;
        *b = 0.0f;
        return;
    }
    const float theta = std::atan2(*a, *b);
    // Lengths of 1 or more are capped, which covers pads that reach past the unit circle in the
    // corners. It also avoids dividing by zero when d is 1, as only such lengths get this far.
    const float s = m >= 1.0f ? 1.0f : (std::sqrt(m) - d) / (1.0f - d);
    *a = std::sin(theta) * s;
    *b = std::cos(theta) * s;
}

} // namespace

// The questions RunQuery can answer. State compares with the state a binding asks for, while Down,
// Pressed and Released fix it; Axis and Value return numbers.
enum class MorvekInputQuery { State, Down, Pressed, Released, Axis, Value };

MorvekInputBase::MorvekInputBase() = default;
MorvekInputBase::~MorvekInputBase() = default;

void MorvekInputBase::SetMirrorFlagSource(const uint8_t* flag) { gMirrorFlag = flag ? flag : &kZeroByte; }

// Only stick 1 is mirrored, and its callers apply the result to the X axis alone.
bool MorvekInputBase::MirrorStick(int stick) const { return *gMirrorFlag != 0 && stick == 1; }

// Moves a button between up, pressed, down and released from one polled bit. Pressed and Released
// are left for Update to age, so a button held for three frames reads Pressed, Down, Down and then
// Released.
void MorvekInputBase::UpdateState(uint32_t* state, bool* spent, bool down)
{
    // A button that was held when its state was cleared is swallowed once: still down, it becomes
    // Down without a Pressed; let go, it stays up without a Released. Handlers thus see no false
    // press after a clear.
    if (*spent) {
        *spent = false;
        if (down)
            *state = kInputDown;
        return;
    }
    if (down) {
        if (*state != kInputDown)
            *state = kInputPressed;
    } else if (*state != kInputUp) {
        *state = kInputReleased;
    }
}

// ---------------------------------------------------------------------------
// Lifecycle and the frame

uint32_t MorvekInputBase::Initialize(bool ignorePs3Names, bool ignoreX360Names, bool ignoreMouseNames, bool ignoreKeyNames,
                                     bool ignoreJoystickNames, HWND_Mac* window)
{
    // A second call succeeds but ignores its arguments, the window included.
    if (m_initialised)
        return kInputOk;
    // Stored before CreateDevices, because the devices' cooperative levels are tied to a window.
    m_window = window;
    m_ignorePs3 = ignorePs3Names;
    m_ignoreX360 = ignoreX360Names;
    m_ignoreMouse = ignoreMouseNames;
    m_ignoreKeys = ignoreKeyNames;
    m_ignoreJoystick = ignoreJoystickNames;
    m_rumbleDisabled = false;
    for (auto& timers : m_rumbleTimers)
        std::fill(std::begin(timers), std::end(timers), 0.0f);
    // On failure m_initialised stays false, so the call can be repeated.
    const uint32_t created = CreateDevices();
    if (created & kInputFailed)
        return created;
    ClearStates(false);
    m_keyboardSuspended = false;
    m_mouseSuspended = false;
    m_keepTransitions = false;
    m_initialised = true;
    return kInputOk;
}

namespace {

// Clears a button's state; one held then (or held through an earlier clear
// no poll has seen since) is spent.
void ClearButton(uint32_t& state, bool& spent, bool spendHeld)
{
    // Keeping an earlier spent mark matters when two clears follow each other: the first sets the
    // state to up, and without the mark the second would forget that the button is physically
    // held.
    spent = spendHeld && (spent || Held(state));
    state = kInputUp;
}

} // namespace

// With spendHeld set, buttons held now give no new press on the next poll; without it they are
// reported as freshly pressed.
void MorvekInputBase::ClearStates(bool spendHeld)
{
    for (int key = 0; key < kKeys; ++key)
        ClearButton(m_keys[key], m_keysSpent[key], spendHeld);
    for (auto& pad : m_padButtons)
        for (PadButton& button : pad) {
            ClearButton(button.state, button.spent, spendHeld);
            button.pressure = 0;
        }
    for (int mouse = 0; mouse < kMice; ++mouse)
        for (int button = 0; button < kMouseButtons; ++button)
            ClearButton(m_mouseButtons[mouse][button], m_mouseButtonsSpent[mouse][button], spendHeld);
}

uint32_t MorvekInputBase::Shutdown()
{
    if (!m_initialised)
        return kInputNotInitialised;
    // The stacks are emptied first, because FreeInputMaps refuses to run while any map is pushed.
    for (auto& stack : m_stacks)
        stack.clear();
    FreeInputMaps();
    m_folders.clear();
    // The motors must stop while m_initialised is still true and the devices still exist, since
    // SetMotorSpeed does nothing once the flag is cleared.
    StopAllRumble();
    ReleaseDevices();
    m_initialised = false;
    return kInputOk;
}

uint32_t MorvekInputBase::Update(float dt)
{
    if (!m_initialised)
        return kInputNotInitialised;
    // Ageing comes before the poll, so that a press or release lasts from one Update to the next.
    // When m_keepTransitions is set, ageing is skipped for one Update and the transitions live a
    // frame longer.
    if (!m_keepTransitions) {
        auto decay = [](uint32_t& state) {
            if (state == kInputPressed)
                state = kInputDown;
            else if (state == kInputReleased)
                state = kInputUp;
        };
        for (uint32_t& key : m_keys)
            decay(key);
        for (auto& pad : m_padButtons)
            for (PadButton& button : pad)
                decay(button.state);
        for (auto& mouse : m_mouseButtons)
            for (uint32_t& button : mouse)
                decay(button);
    }
    m_keepTransitions = false;
    PollDevices();
    for (int controller = 0; controller < kControllers; ++controller) {
        for (int timer = 0; timer < 3; ++timer) {
            // Timer 2 stands for both motors together. A duration of 0.5 with a dt of 0.2 leaves
            // 0.3, then 0.1, and stops on the third update. A timer at 0 is idle, so rumble
            // started with duration 0 runs until something else stops it.
            float& left = m_rumbleTimers[controller][timer];
            if (left > 0.0f) {
                left -= dt;
                if (left <= 0.0f) {
                    left = 0.0f;
                    StopRumble(timer, controller);
                }
            }
        }
    }
    return kInputOk;
}

// ---------------------------------------------------------------------------
// State setters and dispatch

void MorvekInputBase::SetControllerState(int controller, float x0, float y0, float z0, float x1, float y1, float z1,
                                         float x2, float y2, float z2, float x3, float y3, float z3,
                                         const uint8_t* buttons, int count)
{
    if (!ValidController(controller))
        return;
    // Each stick has six axis slots in the order X, XRot, Y, YRot, Z, ZRot. Only 0, 2 and 4 are
    // filled here; the rotation slots are not written.
    const float given[kSticks][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
    for (int stick = 0; stick < kSticks; ++stick) {
        Stick& s = m_sticks[controller][stick];
        s.raw[0] = given[stick][0];
        s.raw[2] = given[stick][1];
        s.raw[4] = given[stick][2];
        float x = s.raw[0], y = s.raw[2];
        // The first two sticks get the radial dead zone, using the larger of their X and Y
        // thresholds for the whole circle. The other two pass through unchanged.
        if (stick < 2)
            RadialDeadZone(&x, &y, std::max(s.deadZone[0], s.deadZone[2]));
        s.processed[0] = x;
        s.processed[2] = y;
        s.processed[4] = s.raw[4];
    }
    // Limits the loop to the buttons that exist; buttons past the count keep their state. A null
    // array updates the sticks only.
    count = std::clamp(count, 0, kPadButtons);
    for (int button = 0; button < count && buttons; ++button) {
        PadButton& b = m_padButtons[controller][button];
        UpdateState(&b.state, &b.spent, buttons[button] != 0);
        b.pressure = buttons[button];
    }
    DispatchSticks();
    DispatchButtons();
}

// A stick whose processed axes are all zero sends no event, so a handler cannot wait for a zero to
// learn that the stick went back to centre.
void MorvekInputBase::DispatchSticks()
{
    for (int controller = 0; controller < kControllers; ++controller) {
        for (int stick = 0; stick < kSticks; ++stick) {
            const Stick& s = m_sticks[controller][stick];
            if (std::all_of(std::begin(s.processed), std::end(s.processed), [](float v) { return v == 0.0f; }))
                continue;
            float v[6];
            for (int axis = 0; axis < 6; ++axis)
                v[axis] = s.invert[axis] ? -s.processed[axis] : s.processed[axis];
            // Inversion and mirroring are combined as an exclusive or: either one flips X, both
            // together cancel out. StickAxis follows the same rule, so events and queries agree.
            v[0] = (s.invert[0] != 0) != MirrorStick(stick) ? -s.processed[0] : s.processed[0];
            for (MorvekInputHandler* handler : m_handlers)
                handler->OnStick(controller, stick, v[0], v[1], v[2], v[3], v[4], v[5]);
        }
    }
}

// Sends only the transitions; a button that is merely held gives no event. It covers all
// controllers, not just the one whose state was set.
void MorvekInputBase::DispatchButtons()
{
    for (int controller = 0; controller < kControllers; ++controller)
        for (int button = 0; button < kPadButtons; ++button) {
            const uint32_t state = m_padButtons[controller][button].state;
            if (state == kInputPressed || state == kInputReleased)
                for (MorvekInputHandler* handler : m_handlers)
                    handler->OnButton(controller, button, state);
        }
}

void MorvekInputBase::SetKeyStates(const uint8_t* keys, int count)
{
    if (m_keyboardSuspended || !keys)
        return;
    count = std::clamp(count, 0, kKeys);
    // DirectInput marks a key that is down with the high bit. All keys are updated before the
    // modifiers are read, so shift, ctrl and alt belong to this poll whatever their key codes.
    for (int key = 0; key < count; ++key)
        UpdateState(&m_keys[key], &m_keysSpent[key], (keys[key] & 0x80) != 0);
    const bool shift = KeyHeld(kKeyLShift) || KeyHeld(kKeyRShift);
    const bool ctrl = KeyHeld(kKeyLCtrl) || KeyHeld(kKeyRCtrl);
    const bool alt = KeyHeld(kKeyLAlt) || KeyHeld(kKeyRAlt);
    for (int key = 0; key < kKeys; ++key) {
        // Unlike buttons, keys are reported on each poll while they are held, with the state
        // telling a new press from a repeat.
        if (m_keys[key] == kInputUp)
            continue;
        char character = 0;
        // A failed lookup gives character 0, and the event is still sent.
        if (GetKeyChar(key, &character, shift) & kInputFailed)
            character = 0;
        for (MorvekInputHandler* handler : m_handlers)
            handler->OnKey(0, key, m_keys[key], character, shift, ctrl, alt);
    }
}

// Turns relative motion into a cursor position. The scaled step is truncated towards zero, so a
// motion of 3 at scale 0.5 moves the cursor by 1. The far limit is the width or height itself,
// inclusive.
void MorvekInputBase::SetMouseState(float dx, float dy, float dz, const uint8_t* buttons, int count)
{
    if (m_mouseSuspended)
        return;
    Mouse& mouse = m_mice[0];
    mouse.axes[0] = dx;
    mouse.axes[2] = dy;
    mouse.axes[4] = dz;
    Cursor& cursor = m_cursors[0];
    cursor.x = std::clamp(cursor.x + static_cast<int>(dx * cursor.scale), 0, std::max(cursor.width, 0));
    cursor.y = std::clamp(cursor.y + static_cast<int>(dy * cursor.scale), 0, std::max(cursor.height, 0));
    // The cursor is moved first, so button events carry the new position.
    SetMouseButtonStates(buttons, count);
    DispatchMouseAxes();
}

void MorvekInputBase::SetMouseButtonStates(const uint8_t* buttons, int count)
{
    if (m_mouseSuspended || !buttons)
        return;
    count = std::clamp(count, 0, kMice * kMouseButtons);
    // The array runs through the mice one after another: with eight buttons each, byte 9 is button
    // 1 of mouse 1.
    for (int i = 0; i < count; ++i)
        UpdateState(&m_mouseButtons[i / kMouseButtons][i % kMouseButtons], &m_mouseButtonsSpent[i / kMouseButtons][i % kMouseButtons],
                    (buttons[i] & 0x80) != 0);
    for (int mouse = 0; mouse < kMice; ++mouse)
        for (int button = 0; button < kMouseButtons; ++button) {
            const uint32_t state = m_mouseButtons[mouse][button];
            if (state == kInputPressed || state == kInputReleased)
                for (MorvekInputHandler* handler : m_handlers)
                    handler->OnMouseButton(mouse, button, state, m_cursors[mouse].x, m_cursors[mouse].y);
        }
}

// A mouse with no motion and no wheel movement sends nothing. The rotation arguments are passed as
// zero.
void MorvekInputBase::DispatchMouseAxes()
{
    for (int m = 0; m < kMice; ++m) {
        const Mouse& mouse = m_mice[m];
        if (std::all_of(std::begin(mouse.axes), std::end(mouse.axes), [](float v) { return v == 0.0f; }))
            continue;
        const float x = mouse.invert[0] ? -mouse.axes[0] : mouse.axes[0];
        const float y = mouse.invert[2] ? -mouse.axes[2] : mouse.axes[2];
        const float z = mouse.invert[4] ? -mouse.axes[4] : mouse.axes[4];
        for (MorvekInputHandler* handler : m_handlers)
            handler->OnMouseAxes(m, x, 0.0f, y, 0.0f, z, 0.0f, m_cursors[m].x, m_cursors[m].y);
    }
}

// ---------------------------------------------------------------------------
// Map stacks

uint32_t MorvekInputBase::PushInputMap(const char* name, int controller, bool exclusive)
{
    // Puts a map on top of a controller's stack, loading it first if needed. Names are compared
    // without regard to case, and the same map may be pushed more than once.
    if (!ValidController(controller) || !name)
        return kInputFailed;
    Map* found = nullptr;
    auto find = [&] {
        for (const auto& map : m_loadedMaps)
            if (strcasecmp(map->name.c_str(), name) == 0)
                return map.get();
        return static_cast<Map*>(nullptr);
    };
    found = find();
    if (!found) {
        // The result of loading is not looked at; whether the map can now be found decides.
        LoadInputMap(name);
        found = find();
    }
    if (!found)
        return kInputFailed;
    // The front of the vector is the top of the stack. The entry borrows its map from
    // m_loadedMaps, which is why FreeInputMaps refuses to run while anything is pushed.
    m_stacks[controller].insert(m_stacks[controller].begin(), MapStackEntry{found, exclusive});
    return kInputOk;
}

uint32_t MorvekInputBase::PopInputMap(int controller)
{
    if (!ValidController(controller))
        return kInputFailed;
    // Popping an empty stack is not an error.
    if (!m_stacks[controller].empty())
        m_stacks[controller].erase(m_stacks[controller].begin());
    return kInputOk;
}

uint32_t MorvekInputBase::RemoveInputMap(const char* name, int controller)
{
    if (!ValidController(controller) || !name)
        return kInputOk;
    auto& stack = m_stacks[controller];
    for (auto it = stack.begin(); it != stack.end(); ++it)
        if (strcasecmp(it->map->name.c_str(), name) == 0) {
            // Removes only the topmost entry of that name, so a map pushed twice stays active
            // once. The loop must end here, as erasing invalidates the iterator.
            stack.erase(it);
            break;
        }
    return kInputOk;
}

uint32_t MorvekInputBase::ClearInputMaps(int controller)
{
    if (!ValidController(controller))
        return kInputFailed;
    m_stacks[controller].clear();
    return kInputOk;
}

// True for a map anywhere in the stack, even below an exclusive one that hides its bindings from
// queries.
bool MorvekInputBase::IsInputMapActive(const char* name, int controller) const
{
    if (!ValidController(controller) || !name)
        return false;
    for (const MapStackEntry& entry : m_stacks[controller])
        if (strcasecmp(entry.map->name.c_str(), name) == 0)
            return true;
    return false;
}

bool MorvekInputBase::IsTopInputMap(const char* name, int controller) const
{
    if (!ValidController(controller) || !name || m_stacks[controller].empty())
        return false;
    return strcasecmp(m_stacks[controller].front().map->name.c_str(), name) == 0;
}

uint32_t MorvekInputBase::AddInputMapFolder(const char* folder)
{
    if (!folder)
        return kInputFailed;
    // A folder already listed, ignoring case, is refused with kInputFailed and keeps its place.
    // New folders go to the front.
    for (const std::string& listed : m_folders)
        if (strcasecmp(listed.c_str(), folder) == 0)
            return kInputFailed;
    m_folders.insert(m_folders.begin(), folder);
    return kInputOk;
}

void MorvekInputBase::DumpInputMaps() const
{
    size_t entries = 0;
    for (const auto& stack : m_stacks)
        for (const MapStackEntry& entry : stack)
            entries += entry.map != nullptr;
    (void)entries;
}

uint32_t MorvekInputBase::FreeInputMaps()
{
    // Stack entries are plain pointers into m_loadedMaps, so freeing while one is pushed would
    // leave it dangling. The maps stay loaded and the caller gets kInputMapsPushed.
    for (const auto& stack : m_stacks)
        if (!stack.empty())
            return kInputMapsPushed;
    m_loadedMaps.clear();
    return kInputOk;
}

// ---------------------------------------------------------------------------
// Action queries

const std::vector<MorvekInputBase::ButtonAxisConditionalsInfo>* MorvekInputBase::FindBindings(uint32_t action,
                                                                                                  int controller,
                                                                                                  bool* found) const
{
    *found = false;
    for (const MapStackEntry& entry : m_stacks[controller]) {
        if (entry.map && entry.map->items) {
            const auto& items = *entry.map->items;
            // The binary search relies on each map's items being sorted by action in ascending
            // order.
            auto it = std::lower_bound(items.begin(), items.end(), action,
                                       [](const ButtonAxisItem& item, uint32_t a) { return item.action < a; });
            if (it != items.end() && it->action == action) {
                *found = true;
                // The topmost map that lists the action decides, even if its binding list is null;
                // lower maps are then not consulted. The list stays owned by the map.
                return it->bindings.get();
            }
        }
        // An exclusive map ends the search whether or not it lists the action, so maps below it
        // cannot answer.
        if (entry.exclusive)
            break;
    }
    return nullptr;
}

bool MorvekInputBase::KeyHeld(uint32_t key) const { return key < kKeys && Held(m_keys[key]); }

// Either the left or the right key satisfies a modifier. Only the modifiers asked for are checked:
// a binding for Ctrl alone still matches while Shift is held as well.
bool MorvekInputBase::ModifiersHeld(uint32_t code) const
{
    if ((code & kModShift) && !KeyHeld(kKeyLShift) && !KeyHeld(kKeyRShift))
        return false;
    if ((code & kModCtrl) && !KeyHeld(kKeyLCtrl) && !KeyHeld(kKeyRCtrl))
        return false;
    if ((code & kModAlt) && !KeyHeld(kKeyLAlt) && !KeyHeld(kKeyRAlt))
        return false;
    return true;
}

// Only two mice of eight buttons exist: anything else reads as up.
uint32_t MorvekInputBase::MouseButtonState(int mouse, uint32_t button) const
{
    if (mouse < 0 || mouse >= kMice || button >= kMouseButtons)
        return kInputUp;
    return m_mouseButtons[mouse][button];
}

bool MorvekInputBase::MouseButtonHeld(int mouse, uint32_t button) const { return Held(MouseButtonState(mouse, button)); }

uint32_t MorvekInputBase::GetPadButtonState(int controller, int button) const
{
    if (!ValidController(controller) || button < 0 || button >= kPadButtons)
        return kInputUp;
    return m_padButtons[controller][button].state;
}

// Both pressure limits are inclusive. The controller is not checked here, so callers must pass a
// valid one.
bool MorvekInputBase::PadButtonHeldInRange(int controller, uint32_t button, uint8_t minimum, uint8_t maximum) const
{
    if (button >= kPadButtons)
        return false;
    const PadButton& b = m_padButtons[controller][button];
    return Held(b.state) && b.pressure >= minimum && b.pressure <= maximum;
}

// Inversion is applied on reading, not on storing, so a changed flag takes effect without waiting
// for a poll. The controller must be valid, as only the stick and axis are checked.
float MorvekInputBase::StickAxis(int controller, int stick, uint32_t axis) const
{
    const int index = AxisIndex(axis);
    if (index < 0 || !ValidStick(stick))
        return 0.0f;
    const Stick& s = m_sticks[controller][stick];
    bool negate = s.invert[index] != 0;
    if (index == 0)
        negate = negate != MirrorStick(stick);
    return negate ? -s.processed[index] : s.processed[index];
}

// One query over the bindings of an action: the result goes to *value (1 or
// 0 for the true/false queries).
uint32_t MorvekInputBase::RunQuery(MorvekInputQuery query, uint32_t action, int controller, int depth, float* value)
{
    *value = 0.0f;
    if (!m_initialised)
        return kInputNotInitialised;
    if (!ValidController(controller))
        return kInputFailed;
    // An empty stack gets a code of its own, which sets it apart from an action that no map binds;
    // the latter succeeds with 0.
    if (m_stacks[controller].empty())
        return kInputNoMap;
    // Too deep counts as success with value 0, so an action whose conditionals lead back to itself
    // ends instead of recursing for ever.
    if (depth > kMaxConditionalDepth)
        return kInputOk;
    // Only an outermost query clears the cache, since input may have changed since the last one.
    // Nested queries always have a depth of at least 1 and share the answers.
    if (depth == 0)
        m_conditionAnswers.clear();
    bool found = false;
    const auto* bindings = FindBindings(action, controller, &found);
    if (!bindings)
        return kInputOk;
    // Bindings are alternatives tried in order: the first that matches and passes its conditionals
    // gives the value, and the rest are not looked at.
    for (const ButtonAxisConditionalsInfo& binding : *bindings) {
        float v = 0.0f;
        bool hit = false;
        const uint32_t code = binding.code;
        const uint32_t button = code & 0xFFFF;
        switch (query) {
        case MorvekInputQuery::State: {
            // Each binding names the state it wants, so one action can mix a press on a key with a
            // release on a pad button.
            const uint32_t w = binding.wantedState;
            if (binding.kind == kBindKey) {
                const bool held = KeyHeld(code & 0xFF) && ModifiersHeld(code);
                // Wanting "up" is the exact opposite of held, so Ctrl+S counts as up when either
                // Ctrl or S is not held.
                if (w == kInputDown)
                    hit = held;
                else if (w == kInputUp)
                    hit = !held;
                else
                    hit = m_keys[code & 0xFF] == w && ModifiersHeld(code);
            } else if (binding.kind == kBindPadButton) {
                const uint32_t state = GetPadButtonState(controller, static_cast<int>(code & 0xFF));
                // The pressure range matters only for down and up. A press or release compares the
                // state alone, since the pressure is already 0 on the frame of release.
                const bool inRange = PadButtonHeldInRange(controller, code & 0xFF, binding.minPressure, binding.maxPressure);
                if (w == kInputPressed || w == kInputReleased)
                    hit = state == w;
                else
                    hit = w == kInputDown ? inRange : !inRange;
            } else if (binding.kind == kBindMouseButton) {
                // The controller number doubles as the mouse number, so controllers past the
                // second read their mouse buttons as up.
                const uint32_t state = MouseButtonState(controller, button);
                if (w == kInputPressed || w == kInputReleased)
                    hit = state == w;
                else
                    hit = (w == kInputDown) == Held(state);
            }
            v = hit ? 1.0f : 0.0f;
            break;
        }
        // Both cases match alike and differ only in the result for pad buttons: Value gives the
        // pressure as a fraction, so 51 becomes 0.2, while Down gives 1. Keys and mouse buttons
        // give 1 either way.
        case MorvekInputQuery::Down:
        case MorvekInputQuery::Value:
            if (binding.kind == kBindKey) {
                hit = KeyHeld(code & 0xFF) && ModifiersHeld(code);
                v = hit ? 1.0f : 0.0f;
            } else if (binding.kind == kBindPadButton) {
                hit = PadButtonHeldInRange(controller, code & 0xFF, binding.minPressure, binding.maxPressure);
                if (hit)
                    v = query == MorvekInputQuery::Value ? m_padButtons[controller][code & 0xFF].pressure / 255.0f : 1.0f;
            } else if (binding.kind == kBindMouseButton) {
                hit = MouseButtonHeld(controller, button);
                v = hit ? 1.0f : 0.0f;
            }
            break;
        case MorvekInputQuery::Pressed:
        case MorvekInputQuery::Released: {
            const uint32_t wanted = query == MorvekInputQuery::Pressed ? kInputPressed : kInputReleased;
            if (binding.kind == kBindKey) {
                // Returning here ends the whole query: on another controller, bindings after a key
                // binding are not tried, and the caller gets the code with value 0.
                if (controller != 0)
                    return kInputWrongController;
                if (button > 255)
                    return kInputBadKey;
                hit = m_keys[button] == wanted && ModifiersHeld(code);
            } else if (binding.kind == kBindPadButton) {
                // Keyboard modifiers in the code apply to pad buttons here as well, and to mouse
                // buttons below.
                hit = GetPadButtonState(controller, static_cast<int>(button)) == wanted && ModifiersHeld(code);
            } else if (binding.kind == kBindMouseButton) {
                hit = MouseButtonState(controller, button) == wanted && ModifiersHeld(code);
            }
            v = hit ? 1.0f : 0.0f;
            break;
        }
        case MorvekInputQuery::Axis:
            if (binding.kind == kBindPadAxis) {
                // For axis bindings the code holds the stick in its upper 16 bits and the axis
                // bit, with an optional kAxisFlip, in the lower 16.
                v = StickAxis(controller, static_cast<int>(code >> 16), button & ~kAxisFlip);
            } else if (binding.kind == kBindMouseAxis && controller < kMice) {
                const int index = AxisIndex(button & ~kAxisFlip);
                // Only the three movement axes of a mouse can be read; a rotation axis leaves the
                // value at 0.
                if (index == 0 || index == 2 || index == 4) {
                    const Mouse& mouse = m_mice[controller];
                    v = mouse.invert[index] ? -mouse.axes[index] : mouse.axes[index];
                }
            }
            // The binding's own flip comes on top of the player's inversion, so having both
            // restores the original sign.
            if ((binding.kind == kBindPadAxis || binding.kind == kBindMouseAxis) && (code & kAxisFlip))
                v = -v;
            // A centred stick therefore still wins over later bindings with a value of 0. To
            // choose between two axis bindings, the earlier one needs a conditional.
            hit = true;   // every binding's value counts once its conditionals hold
            break;
        }
        if (hit && CheckConditionals(binding.conditionals.get(), controller, depth)) {
            *value = v;
            return kInputOk;
        }
    }
    *value = 0.0f;
    return kInputOk;
}

// Conditionals are joined by "and": the first that fails rejects the binding, and a null or empty
// list accepts it. An unknown kind or action mode counts as failing.
bool MorvekInputBase::CheckConditionals(const std::vector<ConditionalButtonInfo>* conditionals, int controller, int depth)
{
    if (!conditionals)
        return true;
    for (const ConditionalButtonInfo& c : *conditionals) {
        bool holds = false;
        switch (c.kind) {
        case kCondAction:
            switch (c.mode) {
            // Satisfied asks for the state that the other action's bindings want, Down only
            // whether they are held. Each step adds 1 to the depth, which is what ends circular
            // references.
            case kCondSatisfied: holds = ConditionQuery(MorvekInputQuery::State, c.code, controller, depth + 1) != 0.0f; break;
            case kCondNotSatisfied: holds = ConditionQuery(MorvekInputQuery::State, c.code, controller, depth + 1) == 0.0f; break;
            case kCondDown: holds = ConditionQuery(MorvekInputQuery::Down, c.code, controller, depth + 1) != 0.0f; break;
            case kCondUp: holds = ConditionQuery(MorvekInputQuery::Down, c.code, controller, depth + 1) == 0.0f; break;
            default: holds = false; break;
            }
            break;
        case kCondKey:
        case kCondMouseButton:
        case kCondPadButton:
            if (c.kind == kCondKey)
                holds = KeyHeld(c.code & 0xFFFF);
            else if (c.kind == kCondMouseButton)
                holds = MouseButtonHeld(controller, c.code & 0xFFFF);
            else
                holds = PadButtonHeldInRange(controller, c.code & 0xFFFF, c.minPressure, c.maxPressure);
            // For keys and buttons, only kCondUp reverses the test; the other modes ask for held.
            if (c.mode == kCondUp)
                holds = !holds;
            break;
        default:
            holds = false;
            break;
        }
        if (!holds)
            return false;
    }
    return true;
}

// The depth bounds the recursion but not the work: every level tries every
// binding whose conditional fails, so a map whose conditionals name their own
// actions would cost bindings to the power of the depth. Within one query an
// action's answer at a depth does not change, so it is worked out once; the
// depth stays in the key so that the answers (and a loop reading false past
// the deepest level) are those of the plain recursion.
float MorvekInputBase::ConditionQuery(MorvekInputQuery query, uint32_t action, int controller, int depth)
{
    // The action fills the upper 32 bits, the query starts at bit 8 and the depth takes the low
    // byte. Action 5, query Down (1) and depth 2 give 0x500000102. The controller is left out,
    // because it cannot change within one outermost query.
    const uint64_t key = uint64_t(action) << 32 | uint64_t(query) << 8 | uint64_t(depth & 0xFF);
    if (const auto it = m_conditionAnswers.find(key); it != m_conditionAnswers.end())
        return it->second;
    float v = 0.0f;
    // The return code is dropped, so a nested query that fails counts as 0. The nested call may
    // add entries of its own to the cache before this answer is stored.
    RunQuery(query, action, controller, depth, &v);
    m_conditionAnswers.emplace(key, v);
    return v;
}

// Starts at depth 0, which makes it an outermost query with a fresh cache. The output is written
// on failure too, as false.
uint32_t MorvekInputBase::RunFlagQuery(MorvekInputQuery query, bool* out, uint32_t action, int controller)
{
    float v = 0.0f;
    const uint32_t code = RunQuery(query, action, controller, 0, &v);
    *out = v != 0.0f;
    return code;
}

// Compares with the state each binding asks for, so it can be true while the action is not held.
// IsActionDown ignores that wanted state.
uint32_t MorvekInputBase::GetActionState(bool* out, uint32_t action, int controller) { return RunFlagQuery(MorvekInputQuery::State, out, action, controller); }
uint32_t MorvekInputBase::IsActionDown(bool* out, uint32_t action, int controller) { return RunFlagQuery(MorvekInputQuery::Down, out, action, controller); }
uint32_t MorvekInputBase::WasActionPressed(bool* out, uint32_t action, int controller) { return RunFlagQuery(MorvekInputQuery::Pressed, out, action, controller); }
uint32_t MorvekInputBase::WasActionReleased(bool* out, uint32_t action, int controller) { return RunFlagQuery(MorvekInputQuery::Released, out, action, controller); }

// The result is signed and already contains dead zone, inversion and flip. It may exceed 1 for a
// mouse, whose motion is not scaled.
uint32_t MorvekInputBase::GetActionAxis(float* out, uint32_t action, int controller)
{
    return RunQuery(MorvekInputQuery::Axis, action, controller, 0, out);
}

// For buttons and keys: 0 when not held, up to 1 at full pressure. Axis bindings give 0 here.
uint32_t MorvekInputBase::GetActionValue(float* out, uint32_t action, int controller)
{
    return RunQuery(MorvekInputQuery::Value, action, controller, 0, out);
}

// ---------------------------------------------------------------------------
// Raw state

uint32_t MorvekInputBase::IsButtonPressed(bool* out, int button, int controller)
{
    *out = false;
    if (!m_initialised)
        return kInputNotInitialised;
    if (!ValidController(controller) || button < 0 || button >= kPadButtons)
        return kInputFailed;
    *out = m_padButtons[controller][button].state == kInputPressed;
    return kInputOk;
}

uint32_t MorvekInputBase::IsButtonPressureInRange(bool* out, int button, float minimum, float maximum, int controller)
{
    *out = false;
    if (!m_initialised)
        return kInputNotInitialised;
    if (!ValidController(controller) || button < 0 || button >= kPadButtons)
        return kInputFailed;
    const PadButton& b = m_padButtons[controller][button];
    // The fractions are truncated to the 0 to 255 scale of the stored pressure: 0.5 becomes 127.
    // Both ends are inclusive.
    const int low = static_cast<int>(minimum * 255.0f);
    const int high = static_cast<int>(maximum * 255.0f);
    *out = Held(b.state) && b.pressure >= low && b.pressure <= high;
    return kInputOk;
}

uint32_t MorvekInputBase::IsMouseButtonDown(bool* out, int button, int mouse)
{
    *out = false;
    if (!m_initialised)
        return kInputNotInitialised;
    if (mouse < 0 || mouse >= kMice || button < 0 || button >= kMouseButtons)
        return kInputFailed;
    *out = Held(m_mouseButtons[mouse][button]);
    return kInputOk;
}

// Gives the value after dead zone, inversion and mirroring, and 0 with an error code when the
// controller or stick does not exist.
uint32_t MorvekInputBase::GetStickX(float* out, int controller, int stick)
{
    *out = 0.0f;
    const uint32_t code = CheckStick(controller, stick);
    if (code == kInputOk)
        *out = StickAxis(controller, stick, kAxisX);
    return code;
}

uint32_t MorvekInputBase::GetStickY(float* out, int controller, int stick)
{
    *out = 0.0f;
    const uint32_t code = CheckStick(controller, stick);
    if (code == kInputOk)
        *out = StickAxis(controller, stick, kAxisY);
    return code;
}

uint32_t MorvekInputBase::GetMouseAxis(int axisIndex, float* out, int mouse) const
{
    *out = 0.0f;
    if (!m_initialised)
        return kInputNotInitialised;
    if (mouse < 0 || mouse >= kMice)
        return kInputFailed;
    const Mouse& m = m_mice[mouse];
    *out = m.invert[axisIndex] ? -m.axes[axisIndex] : m.axes[axisIndex];
    return kInputOk;
}

uint32_t MorvekInputBase::GetMouseX(float* out, int mouse) { return GetMouseAxis(0, out, mouse); }
uint32_t MorvekInputBase::GetMouseY(float* out, int mouse) { return GetMouseAxis(2, out, mouse); }

// ---------------------------------------------------------------------------
// Settings

uint32_t MorvekInputBase::SetDeadZone(int axisIndex, float value, int controller, int stick)
{
    const uint32_t code = CheckStick(controller, stick);
    if (code != kInputOk)
        return code;
    if (value < 0.0f || value > 1.0f)
        return kInputFailed;
    m_sticks[controller][stick].deadZone[axisIndex] = value;
    return kInputOk;
}

uint32_t MorvekInputBase::SetDeadZoneX(float value, int controller, int stick) { return SetDeadZone(0, value, controller, stick); }
uint32_t MorvekInputBase::SetDeadZoneXRot(float value, int controller, int stick) { return SetDeadZone(1, value, controller, stick); }
uint32_t MorvekInputBase::SetDeadZoneY(float value, int controller, int stick) { return SetDeadZone(2, value, controller, stick); }
uint32_t MorvekInputBase::SetDeadZoneYRot(float value, int controller, int stick) { return SetDeadZone(3, value, controller, stick); }

// Applies the dead zone to a single axis instead of the circle. With a threshold of 0.25, a value
// of -0.5 becomes -(0.5 - 0.25) / 0.75, about -0.33. An unknown axis, controller or stick returns
// the value unchanged.
float MorvekInputBase::ApplyAxisDeadZone(float value, uint32_t axis, int controller, int stick) const
{
    const int index = AxisIndex(axis);
    if (index < 0 || !ValidController(controller) || !ValidStick(stick))
        return value;
    const float d = m_sticks[controller][stick].deadZone[index];
    if (d == 0.0f)
        return value;
    if (value >= -d && value <= d)
        return 0.0f;
    const float scaled = (std::fabs(value) - d) / (1.0f - d);
    return value < 0.0f ? -scaled : scaled;
}

// The shared check of the stick methods. The order decides which code is reported when several
// things are wrong: initialisation, then controller, then stick.
uint32_t MorvekInputBase::CheckStick(int controller, int stick) const
{
    if (!m_initialised)
        return kInputNotInitialised;
    if (!ValidController(controller))
        return kInputFailed;
    if (!ValidStick(stick))
        return kInputBadStick;
    return kInputOk;
}

// The flag is not applied to the stored stick values, which stay as measured; readers and dispatch
// flip the sign.
uint32_t MorvekInputBase::SetInvertFlag(int axisIndex, bool inverted, int controller, int stick)
{
    const uint32_t code = CheckStick(controller, stick);
    if (code == kInputOk)
        m_sticks[controller][stick].invert[axisIndex] = inverted;
    return code;
}

uint32_t MorvekInputBase::GetInvertFlag(int axisIndex, bool* inverted, int controller, int stick) const
{
    *inverted = false;
    const uint32_t code = CheckStick(controller, stick);
    if (code == kInputOk)
        *inverted = m_sticks[controller][stick].invert[axisIndex] != 0;
    return code;
}

uint32_t MorvekInputBase::SetXAxisInverted(bool inverted, int controller, int stick) { return SetInvertFlag(0, inverted, controller, stick); }
uint32_t MorvekInputBase::IsXAxisInverted(bool* inverted, int controller, int stick) { return GetInvertFlag(0, inverted, controller, stick); }
uint32_t MorvekInputBase::SetYAxisInverted(bool inverted, int controller, int stick) { return SetInvertFlag(2, inverted, controller, stick); }
uint32_t MorvekInputBase::IsYAxisInverted(bool* inverted, int controller, int stick) { return GetInvertFlag(2, inverted, controller, stick); }

// Goes through the virtual getter and setter, so a derived class that redirects them, as
// MorvekInput does for the mouse, has its own setting toggled.
uint32_t MorvekInputBase::ToggleYAxisInverted(int controller, int stick)
{
    bool inverted = false;
    const uint32_t code = IsYAxisInverted(&inverted, controller, stick);
    if (code & kInputFailed)
        return code;
    return SetYAxisInverted(!inverted, controller, stick);
}

uint32_t MorvekInputBase::SetMouseBounds(int width, int height, int mouse)
{
    if (mouse < 0 || mouse >= kMice)
        return kInputFailed;
    Cursor& cursor = m_cursors[mouse];
    cursor.width = width;
    cursor.height = height;
    // Shrinking the bounds pulls the cursor in at once, before the next mouse motion. It works
    // before Initialize as well.
    cursor.x = std::min(cursor.x, width);
    cursor.y = std::min(cursor.y, height);
    return kInputOk;
}

void MorvekInputBase::SetCursorScale(int mouse, float scale)
{
    if (mouse >= 0 && mouse < kMice)
        m_cursors[mouse].scale = scale;
}

// ---------------------------------------------------------------------------
// Rumble, ports, handlers

uint32_t MorvekInputBase::Rumble(int motor, float intensity, float duration, int controller)
{
    if (!ValidController(controller))
        return kInputWrongController;
    if (m_rumbleDisabled)
        return kInputOk;
    if (motor < 0 || motor > 2)
        return kInputFailed;
    if (motor == 2) {
        SetMotorSpeed(0, intensity, controller);
        SetMotorSpeed(1, intensity, controller);
    } else {
        SetMotorSpeed(motor, intensity, controller);
    }
    // The timers run independently: when timer 2 ends it stops both motors, even if one was also
    // started on its own for longer.
    m_rumbleTimers[controller][motor] = duration;
    return kInputOk;
}

// Leaves the timer running; when that ends, Update merely stops the motor once more.
uint32_t MorvekInputBase::StopRumble(int motor, int controller)
{
    if (!ValidController(controller))
        return kInputWrongController;
    if (motor == 2) {
        SetMotorSpeed(0, 0.0f, controller);
        SetMotorSpeed(1, 0.0f, controller);
    } else {
        SetMotorSpeed(motor, 0.0f, controller);
    }
    return kInputOk;
}

uint32_t MorvekInputBase::StopAllRumble()
{
    for (int controller = 0; controller < kControllers; ++controller)
        StopRumble(2, controller);
    return kInputOk;
}

uint32_t MorvekInputBase::AssignControllerPort(int controller, uint64_t port)
{
    if (!ValidController(controller))
        return kInputFailed;
    // A port belongs to at most one controller, so the previous holder loses it. Giving port 1 to
    // controller 0 leaves controller 1 with kNoPort and port 0 unassigned.
    for (uint64_t& held : m_ports)
        if (held == port)
            held = kNoPort;
    m_ports[controller] = port;
    return kInputOk;
}

uint32_t MorvekInputBase::ResetControllerPorts()
{
    for (int controller = 0; controller < kControllers; ++controller)
        m_ports[controller] = static_cast<uint64_t>(controller);
    return kInputOk;
}

uint64_t MorvekInputBase::GetControllerPort(int controller) const
{
    return ValidController(controller) ? m_ports[controller] : kNoPort;
}

uint32_t MorvekInputBase::GetControllerMask() const
{
    const uint64_t port = m_ports[0];
    // Controller 0's port as a single bit: port 2 gives 4. Shifting a 32-bit value by 32 or more
    // is undefined, so larger ports give 0.
    return port < 32 ? 1u << port : 0u;
}

// Handlers are borrowed, not owned, and must be removed before they are destroyed. Dispatch walks
// this list directly, so it must not change from inside a handler's callback. Null and duplicates
// are refused, the latter to prevent double events.
uint32_t MorvekInputBase::AddInputHandler(MorvekInputHandler* handler)
{
    if (!handler || std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end())
        return kInputFailed;
    m_handlers.push_back(handler);
    return kInputOk;
}

// Removing a handler that was never added succeeds and changes nothing.
uint32_t MorvekInputBase::RemoveInputHandler(MorvekInputHandler* handler)
{
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
    return kInputOk;
}

uint32_t MorvekInputBase::ResetControllerStates()
{
    if (!m_initialised)
        return kInputNotInitialised;
    for (int controller = 0; controller < kControllers; ++controller) {
        for (Stick& stick : m_sticks[controller]) {
            std::fill(std::begin(stick.raw), std::end(stick.raw), 0.0f);
            std::fill(std::begin(stick.processed), std::end(stick.processed), 0.0f);
        }
        for (PadButton& button : m_padButtons[controller]) {
            // Held buttons are marked as spent, so they do not come back as new presses on the
            // next poll. No release event is sent either.
            ClearButton(button.state, button.spent, true);
            button.pressure = 0;
        }
    }
    return kInputOk;
}

void MorvekInputBase::DropPendingState()
{
    if (!m_initialised)
        return;
    ResetControllerStates();
    // This clears the pad buttons a second time. Their spent marks survive, because ClearButton
    // keeps a mark that is already set.
    ClearStates(true);
    for (Mouse& mouse : m_mice)
        std::fill(std::begin(mouse.axes), std::end(mouse.axes), 0.0f);
}

namespace {
// Shared by all input objects. Controller 0 starts with user 0, the others with -1 for no user.
int gPlatformUsers[MorvekInputBase::kControllers] = {0, -1, -1, -1};
}

int MorvekInputBase::GetPlatformUserIndex(int controller)
{
    return controller >= 0 && controller < kControllers ? gPlatformUsers[controller] : -1;
}

void MorvekInputBase::SetPlatformUserIndex(int controller, int user)
{
    if (controller >= 0 && controller < kControllers)
        gPlatformUsers[controller] = user < 0 ? -1 : user;
}
