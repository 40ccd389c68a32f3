/*
 * Turns snapshots of the keyboard and mouse into the virtual pad's 16 buttons and two sticks. The
 * constructor builds two binding sets, a fixed one for menus and one for play whose keys come from
 * the configuration. Update stores the raw input in members, and SourceByte and Contribution read
 * it from there through the set in use. A requested change of set is carried out at the end of
 * Update, and held back with neutral output while the buttons that lead across are down.
 */
#include "input/KeyboardAndMouseBindingManager.h"

#include "platform/shell/GameInternal.h"

#include <cmath>
#include <cstring>

namespace {

constexpr size_t kConfigBuffer = 260;

// Keyboard codes are DirectInput key codes and index the key state directly. The codes from 248 up
// are mouse buttons, so one byte can name either kind of source.
struct KeyName {
    const char* name;
    uint8_t code;
};

const KeyName kKeyNames[] = {
    {"DIK_NULL", 0}, {"DIK_ESCAPE", 1}, {"DIK_1", 2}, {"DIK_2", 3}, {"DIK_3", 4}, {"DIK_4", 5}, {"DIK_5", 6},
    {"DIK_6", 7}, {"DIK_7", 8}, {"DIK_8", 9}, {"DIK_9", 10}, {"DIK_0", 11}, {"DIK_MINUS", 12}, {"DIK_EQUALS", 13},
    {"DIK_BACK", 14}, {"DIK_TAB", 15}, {"DIK_Q", 16}, {"DIK_W", 17}, {"DIK_E", 18}, {"DIK_R", 19}, {"DIK_T", 20},
    {"DIK_Y", 21}, {"DIK_U", 22}, {"DIK_I", 23}, {"DIK_O", 24}, {"DIK_P", 25}, {"DIK_LBRACKET", 26},
    {"DIK_RBRACKET", 27}, {"DIK_RETURN", 28}, {"DIK_LCONTROL", 29}, {"DIK_A", 30}, {"DIK_S", 31}, {"DIK_D", 32},
    {"DIK_F", 33}, {"DIK_G", 34}, {"DIK_H", 35}, {"DIK_J", 36}, {"DIK_K", 37}, {"DIK_L", 38},
    {"DIK_SEMICOLON", 39}, {"DIK_APOSTROPHE", 40}, {"DIK_GRAVE", 41}, {"DIK_LSHIFT", 42}, {"DIK_BACKSLASH", 43},
    {"DIK_Z", 44}, {"DIK_X", 45}, {"DIK_C", 46}, {"DIK_V", 47}, {"DIK_B", 48}, {"DIK_N", 49}, {"DIK_M", 50},
    {"DIK_COMMA", 51}, {"DIK_PERIOD", 52}, {"DIK_SLASH", 53}, {"DIK_RSHIFT", 54}, {"DIK_MULTIPLY", 55},
    {"DIK_LMENU", 56}, {"DIK_SPACE", 57}, {"DIK_CAPITAL", 58}, {"DIK_F1", 59}, {"DIK_F2", 60}, {"DIK_F3", 61},
    {"DIK_F4", 62}, {"DIK_F5", 63}, {"DIK_F6", 64}, {"DIK_F7", 65}, {"DIK_F8", 66}, {"DIK_F9", 67},
    {"DIK_F10", 68}, {"DIK_NUMLOCK", 69}, {"DIK_SCROLL", 70}, {"DIK_NUMPAD7", 71}, {"DIK_NUMPAD8", 72},
    {"DIK_NUMPAD9", 73}, {"DIK_SUBTRACT", 74}, {"DIK_NUMPAD4", 75}, {"DIK_NUMPAD5", 76}, {"DIK_NUMPAD6", 77},
    {"DIK_ADD", 78}, {"DIK_NUMPAD1", 79}, {"DIK_NUMPAD2", 80}, {"DIK_NUMPAD3", 81}, {"DIK_NUMPAD0", 82},
    {"DIK_DECIMAL", 83}, {"DIK_OEM_102", 86}, {"DIK_F11", 87}, {"DIK_F12", 88}, {"DIK_F13", 100},
    {"DIK_F14", 101}, {"DIK_F15", 102}, {"DIK_KANA", 112}, {"DIK_ABNT_C1", 115}, {"DIK_CONVERT", 121},
    {"DIK_NOCONVERT", 123}, {"DIK_YEN", 125}, {"DIK_ABNT_C2", 126}, {"DIK_NUMPADEQUALS", 141},
    {"DIK_PREVTRACK", 144}, {"DIK_AT", 145}, {"DIK_COLON", 146}, {"DIK_UNDERLINE", 147}, {"DIK_KANJI", 148},
    {"DIK_STOP", 149}, {"DIK_AX", 150}, {"DIK_UNLABELED", 151}, {"DIK_NEXTTRACK", 153},
    {"DIK_NUMPADENTER", 156}, {"DIK_RCONTROL", 157}, {"DIK_MUTE", 160}, {"DIK_CALCULATOR", 161},
    {"DIK_PLAYPAUSE", 162}, {"DIK_VOLUMEDOWN", 174}, {"DIK_VOLUMEUP", 176}, {"DIK_WEBHOME", 178},
    {"DIK_NUMPADCOMMA", 179}, {"DIK_DIVIDE", 181}, {"DIK_SYSRQ", 183}, {"DIK_RMENU", 184}, {"DIK_PAUSE", 197},
    {"DIK_HOME", 199}, {"DIK_UP", 200}, {"DIK_PRIOR", 201}, {"DIK_LEFT", 203}, {"DIK_RIGHT", 205},
    {"DIK_END", 207}, {"DIK_DOWN", 208}, {"DIK_NEXT", 209}, {"DIK_INSERT", 210}, {"DIK_DELETE", 211},
    {"DIK_LWIN", 219}, {"DIK_RWIN", 220}, {"DIK_APPS", 221}, {"DIK_POWER", 222}, {"DIK_SLEEP", 223},
    {"DIK_WAKE", 227}, {"DIK_WEBSEARCH", 229}, {"DIK_WEBFAVORITES", 230}, {"DIK_WEBREFRESH", 231},
    {"DIK_WEBSTOP", 232}, {"DIK_WEBFORWARD", 233}, {"DIK_WEBBACK", 234}, {"DIK_MYCOMPUTER", 235},
    {"DIK_MAIL", 236}, {"DIK_MEDIASELECT", 237}, {"MOUSE_B0", 248}, {"MOUSE_B1", 249}, {"MOUSE_B2", 250},
    {"MOUSE_B3", 251}, {"MOUSE_B4", 252}, {"MOUSE_B5", 253}, {"MOUSE_B6", 254}, {"MOUSE_B7", 255},
};
static_assert(std::size(kKeyNames) == 152, "every key name");

// MOUSE_B2 has the code 250, so its button is 250 - 248 = 2. KeyNameOf adds the same number back.
constexpr uint8_t kFirstMouseCode = 248;

// The configurable actions 0 to 19 of the gameplay set.
const KeyboardAndMouseBindingManager::BindingInfo& Info(int action)
{
    using M = KeyboardAndMouseBindingManager;
    // Rows 0 to 19 are found by action number, so a row's position must equal its action. The
    // second attack binding has its own row at the end, 20, and Info sends its action there.
    static const M::BindingInfo infos[] = {
        {M::kActivateActionCamera, "ActivateActionCamera", "DIK_V"},
        {M::kActivateActionCameraDown, "ActivateActionCameraDown", "DIK_NULL"},
        {M::kActivateActionCameraLeft, "ActivateActionCameraLeft", "DIK_NULL"},
        {M::kActivateActionCameraRight, "ActivateActionCameraRight", "DIK_NULL"},
        {M::kPause, "Pause", "DIK_RETURN"},
        {M::kPlayerOptions, "PlayerOptions", "DIK_ESCAPE"},
        {M::kNoFunctionality, "NoFunctionality", "DIK_NULL"},
        {M::kCenterCamera, "CenterCamera", "DIK_C"},
        {M::kVurorDash, "VurorDash", "DIK_LSHIFT"},
        {M::kLockOn, "LockOn", "DIK_LCONTROL"},
        {M::kJump, "Jump", "DIK_SPACE"},
        {M::kVurorPush, "VurorPush", "DIK_E"},
        {M::kEmberbrandAttack, "EmberbrandAttack", "MOUSE_B0"},
        {M::kVurorLightning, "VurorLightning", "DIK_Q"},
        {M::kBlock, "Block", "DIK_R"},
        {M::kVurorGrip, "VurorGrip", "MOUSE_B1"},
        {M::kMovementLeft, "MovementLeft", "DIK_A"},
        {M::kMovementRight, "MovementRight", "DIK_D"},
        {M::kMovementForward, "MovementForward", "DIK_W"},
        {M::kMovementBack, "MovementBack", "DIK_S"},
        {M::kAltEmberbrandAttack, "AltEmberbrandAttack", "DIK_SLASH"},
    };
    return infos[action == M::kAltEmberbrandAttack ? 20 : action];
}

// An exact, case-sensitive two-way setting: anything else is the default, written back.
bool ReadSwitch(const char* key, bool defaultOn)
{
    const char* defaultText = defaultOn ? "TRUE" : "FALSE";
    char buffer[kConfigBuffer] = {};
    // The third text is what comes back when the key is not set, so a missing setting reads as the
    // default and passes the comparisons below.
    Tessary::Win::GetConfigString(key, buffer, sizeof buffer, defaultText, false);
    if (std::strcmp(buffer, "TRUE") == 0)
        return true;
    if (std::strcmp(buffer, "FALSE") == 0)
        return false;
    Tessary::Win::SetConfigString(key, defaultText);
    return defaultOn;
}

} // namespace

KeyboardAndMouseBindingManager::BindingInfo::BindingInfo(uint32_t a, const char* name, const char* key)
    : action(a), actionName(name), defaultKey(key)
{
}

// The table covers the first twenty actions and the second attack binding. Any other number, the
// look actions included, gets the NoFunctionality row, which keeps Info from reading past its
// array.
const KeyboardAndMouseBindingManager::BindingInfo& KeyboardAndMouseBindingManager::DefaultBinding(uint32_t action)
{
    const bool configurable = action <= kMovementBack || action == kAltEmberbrandAttack;
    return Info(int(configurable ? action : kNoFunctionality));
}

KeyboardAndMouseBindingManager::KeyboardAndMouseBindingManager() : m_settings(std::make_unique<Settings>())
{
    // The name table must be filled before ReadBinding runs below, because that resolves the
    // configured text through it.
    for (const KeyName& key : kKeyNames)
        m_keyNames.emplace(key.name, key.code);

    m_menuBindings.resize(kActionCount);
    // Each action starts on key 0, the code of DIK_NULL, so the set has an entry for every action
    // Update reads even where the menus use none.
    for (uint32_t action = 0; action < kActionCount; ++action)
        m_menuBindings[action] = {kSourceKey, action, 0};
    // Pairs of action and key code: action 10 is on 28, Return, and 11 on 1, Escape. Actions 16 to
    // 19 are the movement actions on the arrow keys, which is how the arrows move the first stick.
    const std::pair<uint32_t, uint32_t> menuKeys[] = {{8, 26},   {9, 27},   {10, 28},  {11, 1},   {12, 15},
                                                      {13, 14},  {16, 203}, {17, 205}, {18, 200}, {19, 208}};
    for (const auto& [action, key] : menuKeys)
        m_menuBindings[action].index = key;
    // The menus' d-pad: the arrows (which also tilt the stick, as the title
    // screen and the level selector read it) and W, S, A and D.
    const std::pair<uint32_t, uint32_t> menuPadKeys[] = {{kPadUp, 200},   {kPadDown, 208}, {kPadLeft, 203},
                                                         {kPadRight, 205}, {kPadUp, 17},    {kPadDown, 31},
                                                         {kPadLeft, 30},   {kPadRight, 32}};
    for (const auto& [button, key] : menuPadKeys)
        m_menuPad.push_back({kSourceKey, button, key});

    m_settings->keyboardAndMouse = ReadSwitch("IsKBAndMouse", true);
    m_settings->mouseXInverted = ReadSwitch("IsMouseXAxisInverted", false);
    m_settings->mouseYInverted = ReadSwitch("IsMouseYAxisInverted", false);

    // The bindings are appended in action order because Update finds them by action number. The
    // four look entries must follow in the order of their action numbers for the same reason.
    for (int action = 0; action < 20; ++action)
        m_gameplayBindings.push_back(ReadBinding(Info(action)));
    m_gameplayBindings.push_back({kSourceMouseHalfAxis, kLookRight, kHalfRight});
    m_gameplayBindings.push_back({kSourceMouseHalfAxis, kLookLeft, kHalfLeft});
    m_gameplayBindings.push_back({kSourceMouseHalfAxis, kLookDown, kHalfDown});
    m_gameplayBindings.push_back({kSourceMouseHalfAxis, kLookUp, kHalfUp});
    // Kept apart from the set, as it shares its button with the main attack: Update merges the
    // two.
    m_altAttack = ReadBinding(Info(kAltEmberbrandAttack));

    m_activeBindings = m_menuBindings;
}

// Returns -1 for an unknown name, since 0 is a valid code, that of DIK_NULL.
int KeyboardAndMouseBindingManager::LookUpKeyName(const std::string& name) const
{
    const auto it = m_keyNames.find(name);
    return it == m_keyNames.end() ? -1 : it->second;
}

std::string KeyboardAndMouseBindingManager::KeyNameOf(const BindingDetails& binding)
{
    // The reverse of ReadBinding: mouse button 1 becomes 249 and finds MOUSE_B1. A half-axis
    // becomes 0 and has no name, and a mouse index above 7 would pass 255 and has none either.
    const uint32_t code = binding.source == kSourceKey           ? binding.index
                          : binding.source == kSourceMouseButton ? kFirstMouseCode + binding.index
                                                                 : 0;
    if (code == 0 || code > 255)
        return "";
    for (const KeyName& key : kKeyNames)
        if (key.code == code)
            return key.name;
    return "";
}

KeyboardAndMouseBindingManager::BindingDetails KeyboardAndMouseBindingManager::ReadBinding(const BindingInfo& info)
{
    // An action with no default key stays unbound: its setting is not even looked up, so the
    // configuration cannot give it a key.
    if (info.defaultKey == "DIK_NULL")
        return {kSourceKey, info.action, 0};
    char buffer[kConfigBuffer] = {};
    Tessary::Win::GetConfigString(info.actionName.c_str(), buffer, sizeof buffer, info.defaultKey.c_str(), false);
    int code = LookUpKeyName(buffer);
    // A name that is not in the table is replaced by the default, in the configuration too.
    // DIK_NULL is in the table, so a player can unbind an action with it and the setting is kept.
    if (code < 0) {
        Tessary::Win::SetConfigString(info.actionName.c_str(), info.defaultKey.c_str());
        code = LookUpKeyName(info.defaultKey);
    }
    // MOUSE_B1 is 249 and becomes mouse button 1; a smaller code stays a key.
    if (code >= kFirstMouseCode)
        return {kSourceMouseButton, info.action, static_cast<uint32_t>(code - kFirstMouseCode)};
    return {kSourceKey, info.action, static_cast<uint32_t>(code)};
}

// The raw state byte of a key or mouse button, 0 when up. An index out of range and a half-axis
// both give 0, so a look binding cannot press a button.
uint8_t KeyboardAndMouseBindingManager::SourceByte(const BindingDetails& binding) const
{
    if (binding.source == kSourceKey)
        return binding.index < 256 ? m_keys[binding.index] : 0;
    if (binding.source == kSourceMouseButton)
        return binding.index < 8 ? m_mouseButtons[binding.index] : 0;
    return 0;
}

// One binding's signed share of a stick axis. The action gives the sign: right, forward and look
// up count as positive, left, back and look down as negative. DirectInput reports a held key as
// 128, so forward alone gives 128 and back alone -128.
float KeyboardAndMouseBindingManager::Contribution(const BindingDetails& binding) const
{
    const uint32_t a = binding.action;
    if (binding.source == kSourceKey || (binding.source == kSourceMouseButton && a >= kMovementLeft && a <= kMovementBack)) {
        const float byte = SourceByte(binding);
        if (a == kMovementRight || a == kMovementForward)
            return byte;
        if (a == kMovementLeft || a == kMovementBack)
            return -byte;
        return 0.0f;
    }
    // A half-axis (or a mouse button bound to a look action, read as one).
    const float half = binding.index < 4 ? m_halfAxes[binding.index] : 0.0f;
    if (a == kLookRight || a == kLookUp)
        return half;
    if (a == kLookLeft || a == kLookDown)
        return -half;
    return 0.0f;
}

// Opposite keys held together cancel to 0. The order of the two bindings does not matter, as each
// carries its own sign.
float KeyboardAndMouseBindingManager::StickValue(const BindingDetails& first, const BindingDetails& second) const
{
    return Contribution(first) + Contribution(second);
}

// keys must point to at least as many bytes as m_keys holds. The snapshot is stored before
// anything else, because each read below goes through the members and not through the arguments.
void KeyboardAndMouseBindingManager::Update(const uint8_t* keys, const DIMOUSESTATE2& mouse)
{
    std::memcpy(m_keys, keys, sizeof m_keys);
    std::memcpy(m_mouseButtons, mouse.rgbButtons, sizeof m_mouseButtons);

    const float x = static_cast<float>(mouse.lX);
    const float y = static_cast<float>(mouse.lY);
    // Splits the horizontal movement into two halves that are never negative, with at most one
    // above 0. A movement of 12 sets the right half to 12 and the stick to 12; inverted, it sets
    // the left half and the stick becomes -12.
    if (!m_settings->mouseXInverted) {
        m_halfAxes[kHalfRight] = x > 0 ? x : 0.0f;
        m_halfAxes[kHalfLeft] = x > 0 ? 0.0f : std::fabs(x);
    } else {
        m_halfAxes[kHalfRight] = x < 0 ? -x : 0.0f;
        m_halfAxes[kHalfLeft] = x < 0 ? 0.0f : x;
    }
    // Vertical movement works the same way, but a positive y means down: 5 sets the down half and
    // gives the stick -5, or 5 when inverted.
    if (!m_settings->mouseYInverted) {
        m_halfAxes[kHalfDown] = y > 0 ? y : 0.0f;
        m_halfAxes[kHalfUp] = y > 0 ? 0.0f : std::fabs(y);
    } else {
        m_halfAxes[kHalfDown] = y < 0 ? -y : 0.0f;
        m_halfAxes[kHalfUp] = y < 0 ? 0.0f : y;
    }

    // The request can differ from the set in use for several calls. m_activeBindings and
    // m_gameplaySetActive describe the set in use and change together below.
    const bool requestGameplay = m_requestedSet == kGameplaySet;
    for (int button = 0; button < 16; ++button)
        buttons[button] = SourceByte(m_activeBindings[button]);
    if (requestGameplay)
        buttons[kEmberbrandAttack] |= SourceByte(m_altAttack);
    // The letters and arrows are merged into the pad buttons with |=, so a press already found
    // through the menu set is not lost.
    if (!m_gameplaySetActive)
        for (const BindingDetails& key : m_menuPad)
            buttons[key.action] |= SourceByte(key);

    // Both sets hold an entry for each action named here, so the same four reads serve menus and
    // play.
    stick0X = StickValue(m_activeBindings[kMovementLeft], m_activeBindings[kMovementRight]);
    stick0Y = StickValue(m_activeBindings[kMovementForward], m_activeBindings[kMovementBack]);
    stick1X = StickValue(m_activeBindings[kLookRight], m_activeBindings[kLookLeft]);
    stick1Y = StickValue(m_activeBindings[kLookDown], m_activeBindings[kLookUp]);

    if (requestGameplay != m_gameplaySetActive) {
        // Switch only once the buttons that lead in and out of play are released,
        // so that a press does not act in both sets: Return and Escape (start and
        // back) out of play; into it, the menus' accept and cancel, Return and
        // Escape again (A and B). A Return that picks a menu's resume and is
        // still held once play has its set back would otherwise press start
        // there and pause again.
        constexpr int kMenuAccept = 10, kMenuCancel = 11;
        // The buttons tested belong to the set being left, because the values above were read
        // through it.
        const bool blocked = m_gameplaySetActive ? (buttons[kPause] != 0 || buttons[kPlayerOptions] != 0)
                                                 : (buttons[kMenuAccept] != 0 || buttons[kMenuCancel] != 0);
        if (!blocked) {
            // The new set takes effect from the next call; the buttons and sticks of this one
            // still come from the old set.
            m_activeBindings = requestGameplay ? m_gameplayBindings : m_menuBindings;
            m_gameplaySetActive = requestGameplay;
        } else {
            // While the change waits, the pad reads as untouched. The request stays in
            // m_requestedSet, so each call tests again until the buttons are up.
            std::memset(buttons, 0, sizeof buttons);
            stick0X = stick0Y = stick1X = stick1Y = 0.0f;
        }
    }
}
