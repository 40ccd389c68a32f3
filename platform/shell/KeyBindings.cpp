/*
 * Translates between input codes and the names stored in the preferences, and holds the table of
 * actions that the launcher edits. BuildKeyTables fills both shared maps, LoadBindings then
 * replaces the current codes with stored ones, and SaveBindings writes them back as names. The
 * name lookups read the same maps, so before BuildKeyTables or after ClearKeyTables they find
 * nothing, and loading and saving have no bindings to walk. Display names take a separate path
 * through the localised strings and need neither map.
 */
#include "platform/shell/KeyBindings.h"

#include "platform/shell/LocalizedStrings.h"
#include "platform/shell/Preferences.h"

#include <cstdio>
#include <cstring>

namespace QVOVT {

namespace {

struct KeyNameEntry {
    UInt16 code;
    const char* name;
};

// DirectInput's keyboard constants and the mouse buttons. 161 and 164 share
// a name, as in the game's own table, so a stored "DIK_CALCULATOR" reads
// back as 161.
const KeyNameEntry kKeyNames[] = {
    {0, "DIK_NULL"},          {1, "DIK_ESCAPE"},       {2, "DIK_1"},           {3, "DIK_2"},           {4, "DIK_3"},
    {5, "DIK_4"},             {6, "DIK_5"},            {7, "DIK_6"},           {8, "DIK_7"},           {9, "DIK_8"},
    {10, "DIK_9"},            {11, "DIK_0"},           {12, "DIK_MINUS"},      {13, "DIK_EQUALS"},     {14, "DIK_BACK"},
    {15, "DIK_TAB"},          {16, "DIK_Q"},           {17, "DIK_W"},          {18, "DIK_E"},          {19, "DIK_R"},
    {20, "DIK_T"},            {21, "DIK_Y"},           {22, "DIK_U"},          {23, "DIK_I"},          {24, "DIK_O"},
    {25, "DIK_P"},            {26, "DIK_LBRACKET"},    {27, "DIK_RBRACKET"},   {28, "DIK_RETURN"},     {29, "DIK_LCONTROL"},
    {30, "DIK_A"},            {31, "DIK_S"},           {32, "DIK_D"},          {33, "DIK_F"},          {34, "DIK_G"},
    {35, "DIK_H"},            {36, "DIK_J"},           {37, "DIK_K"},          {38, "DIK_L"},          {39, "DIK_SEMICOLON"},
    {40, "DIK_APOSTROPHE"},   {41, "DIK_GRAVE"},       {42, "DIK_LSHIFT"},     {43, "DIK_BACKSLASH"},  {44, "DIK_Z"},
    {45, "DIK_X"},            {46, "DIK_C"},           {47, "DIK_V"},          {48, "DIK_B"},          {49, "DIK_N"},
    {50, "DIK_M"},            {51, "DIK_COMMA"},       {52, "DIK_PERIOD"},     {53, "DIK_SLASH"},      {54, "DIK_RSHIFT"},
    {55, "DIK_MULTIPLY"},     {56, "DIK_LMENU"},       {57, "DIK_SPACE"},      {58, "DIK_CAPITAL"},    {59, "DIK_F1"},
    {60, "DIK_F2"},           {61, "DIK_F3"},          {62, "DIK_F4"},         {63, "DIK_F5"},         {64, "DIK_F6"},
    {65, "DIK_F7"},           {66, "DIK_F8"},          {67, "DIK_F9"},         {68, "DIK_F10"},        {69, "DIK_NUMLOCK"},
    {70, "DIK_SCROLL"},       {71, "DIK_NUMPAD7"},     {72, "DIK_NUMPAD8"},    {73, "DIK_NUMPAD9"},    {74, "DIK_SUBTRACT"},
    {75, "DIK_NUMPAD4"},      {76, "DIK_NUMPAD5"},     {77, "DIK_NUMPAD6"},    {78, "DIK_ADD"},        {79, "DIK_NUMPAD1"},
    {80, "DIK_NUMPAD2"},      {81, "DIK_NUMPAD3"},     {82, "DIK_NUMPAD0"},    {83, "DIK_DECIMAL"},    {86, "DIK_OEM_102"},
    {87, "DIK_F11"},          {88, "DIK_F12"},         {100, "DIK_F13"},       {101, "DIK_F14"},       {102, "DIK_F15"},
    {112, "DIK_KANA"},        {115, "DIK_ABNT_C1"},    {121, "DIK_CONVERT"},   {123, "DIK_NOCONVERT"}, {125, "DIK_YEN"},
    {126, "DIK_ABNT_C2"},     {141, "DIK_NUMPADEQUALS"}, {144, "DIK_PREVTRACK"}, {145, "DIK_AT"},        {146, "DIK_COLON"},
    {147, "DIK_UNDERLINE"},   {148, "DIK_KANJI"},      {149, "DIK_STOP"},      {150, "DIK_AX"},        {151, "DIK_UNLABELED"},
    {153, "DIK_NEXTTRACK"},   {156, "DIK_NUMPADENTER"}, {157, "DIK_RCONTROL"}, {160, "DIK_MUTE"},      {161, "DIK_CALCULATOR"},
    {162, "DIK_PLAYPAUSE"},   {164, "DIK_CALCULATOR"}, {174, "DIK_VOLUMEDOWN"}, {176, "DIK_VOLUMEUP"}, {178, "DIK_WEBHOME"},
    {179, "DIK_NUMPADCOMMA"}, {181, "DIK_DIVIDE"},     {183, "DIK_SYSRQ"},     {184, "DIK_RMENU"},     {197, "DIK_PAUSE"},
    {199, "DIK_HOME"},        {200, "DIK_UP"},         {201, "DIK_PRIOR"},     {203, "DIK_LEFT"},      {205, "DIK_RIGHT"},
    {207, "DIK_END"},         {208, "DIK_DOWN"},       {209, "DIK_NEXT"},      {210, "DIK_INSERT"},    {211, "DIK_DELETE"},
    {219, "DIK_LWIN"},        {220, "DIK_RWIN"},       {221, "DIK_APPS"},      {222, "DIK_POWER"},     {223, "DIK_SLEEP"},
    {227, "DIK_WAKE"},        {229, "DIK_WEBSEARCH"},  {230, "DIK_WEBFAVORITES"}, {231, "DIK_WEBREFRESH"}, {232, "DIK_WEBSTOP"},
    {233, "DIK_WEBFORWARD"},  {234, "DIK_WEBBACK"},    {235, "DIK_MYCOMPUTER"}, {236, "DIK_MAIL"},     {237, "DIK_MEDIASELECT"},
    {248, "MOUSE_B0"},        {249, "MOUSE_B1"},       {250, "MOUSE_B2"},      {251, "MOUSE_B3"},      {252, "MOUSE_B4"},
    {253, "MOUSE_B5"},        {254, "MOUSE_B6"},       {255, "MOUSE_B7"},
};

struct DefaultBinding {
    BindingAction action;
    CFStringRef key;
    UInt16 code;
};

// The codes are those of kKeyNames: Jump starts at 57, DIK_SPACE, and EmberbrandAttack at 248,
// MOUSE_B0. The preference keys are constant strings that last for the whole run, so bindings hold
// them without retaining them.
const DefaultBinding kDefaultBindings[] = {
    {0, CFSTR("ActivateActionCamera"), 47}, {4, CFSTR("Pause"), 28},          {5, CFSTR("PlayerOptions"), 1},
    {7, CFSTR("CenterCamera"), 46},         {8, CFSTR("VurorDash"), 42},      {9, CFSTR("LockOn"), 29},
    {10, CFSTR("Jump"), 57},                {11, CFSTR("VurorPush"), 18},     {12, CFSTR("EmberbrandAttack"), 248},
    {13, CFSTR("VurorLightning"), 16},      {14, CFSTR("Block"), 19},         {15, CFSTR("VurorGrip"), 249},
    {16, CFSTR("MovementLeft"), 30},        {17, CFSTR("MovementRight"), 32}, {18, CFSTR("MovementForward"), 17},
    {19, CFSTR("MovementBack"), 31},        {24, CFSTR("AltEmberbrandAttack"), 53},
};

// Ordered by code, which KeyCodeForName relies on when two codes share a name.
std::map<UInt16, const char*> gKeyNames;
std::map<BindingAction, MacBindingInfo> gBindings;

// Indexed by code minus kFirstMouseCode, so it needs exactly eight entries for 248 to 255. The
// texts are lookup keys for the localised strings.
const char* const kMouseButtonNames[] = {"Primary Button", "Secondary Button", "Tertiary Button", "Button 4",
                                         "Button 5",       "Button 6",         "Button 7",        "Button 8"};

} // namespace

// Clearing first makes a second call a full reset. It also throws away loaded or edited codes, so
// LoadBindings has to come afterwards.
void BuildKeyTables()
{
    gKeyNames.clear();
    for (const KeyNameEntry& entry : kKeyNames)
        gKeyNames.emplace(entry.code, entry.name);
    gBindings.clear();
    for (const DefaultBinding& binding : kDefaultBindings)
        gBindings[binding.action] = MacBindingInfo {binding.code, binding.code, binding.key};
}

void ClearKeyTables()
{
    gKeyNames.clear();
    gBindings.clear();
}

// Hands out the live table: a changed currentCode counts at once, but reaches the preferences only
// through SaveBindings.
std::map<BindingAction, MacBindingInfo>& Bindings() { return gBindings; }

const char* KeyName(UInt16 code)
{
    const auto it = gKeyNames.find(code);
    // The pointer is to a string literal, so it stays valid after ClearKeyTables.
    return it == gKeyNames.end() ? nullptr : it->second;
}

// The comparison is case-sensitive. 0 is also the code of DIK_NULL, so the result does not tell an
// unknown name from a deliberately unbound key.
UInt16 KeyCodeForName(const char* name)
{
    if (!name)
        return 0;
    for (const auto& [code, entry] : gKeyNames) // ascending codes: the lowest wins
        if (std::strcmp(entry, name) == 0)
            return code;
    return 0;
}

size_t KeyNameCount() { return gKeyNames.size(); }

void LoadBindings()
{
    for (auto& [action, binding] : gBindings) {
        // Fetched only to learn whether a value exists. An absent one leaves the current code
        // alone, which is the default straight after BuildKeyTables, while a present but unusable
        // one unbinds the action.
        CFStringRef stored = QEL::CopyPrefString(binding.prefKey);
        if (!stored)
            continue;
        CFRelease(stored);
        // A longer text is no key's name.
        char name[128];
        // "DIK_SPACE" gives 57; "DIK_NULL", an unknown name or a failed read gives 0.
        binding.currentCode = QEL::GetPrefCString(binding.prefKey, name, sizeof name, kCFStringEncodingUTF8) ? KeyCodeForName(name) : 0;
    }
}

void SaveBindings()
{
    for (const auto& [action, binding] : gBindings) {
        const char* name = binding.currentCode != 0 ? KeyName(binding.currentCode) : "DIK_NULL";
        // A code without a name, such as 84, is not written, and the preference keeps its earlier
        // value. Code 164 is written as "DIK_CALCULATOR" and so comes back as 161.
        if (name)
            QEL::SetPrefCString(binding.prefKey, name, kCFStringEncodingUTF8);
    }
    QEL::SynchronizePrefs();
}

// The caller owns the returned string and releases it.
CFStringRef CopyKeyDisplayName(UInt16 code)
{
    // The upper bound keeps the index within the eight names, since a UInt16 can exceed 255. Code
    // 249 gives index 1, "Secondary Button". CFSTR accepts only literals, hence the function call
    // for a name picked at run time; its result is a constant and is not released.
    if (code >= kFirstMouseCode && code <= 255)
        return QEL::CopyLocalizedString(__CFStringMakeConstantString(kMouseButtonNames[code - kFirstMouseCode]));
    char key[32];
    // Code 57 asks for "ScanCode_57". The longest key, "ScanCode_65535", fits the buffer easily.
    std::snprintf(key, sizeof key, "ScanCode_%d", code);
    CFStringRef cfKey = CFStringCreateWithCString(nullptr, key, kCFStringEncodingASCII);
    CFStringRef name = QEL::CopyLocalizedString(cfKey);
    CFRelease(cfKey);
    return name;
}

} // namespace QVOVT
