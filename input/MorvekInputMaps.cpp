// Input-map files (".inputmap.xml"): the folder search, the names of buttons
// and axes, conditionals, and the parse that builds a map's sorted items.
#include "input/MorvekInputBase.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/XMLParser.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The number becomes the low 16 bits of a button code, with the modifier bits from bit 16 up, so
// it has to stay below 65536.
struct NamedNumber {
    const char* name;
    uint32_t number;
};

enum Family { kFamilyPs3, kFamilyX360, kFamilyJoystick, kFamilyMouse, kFamilyKeys };

// The three pad tables reuse the numbers 0 to 15: ps3_btn_x, x360_btn_Dleft and joy_btn_2 all
// resolve to pad button 2. A map file that lists bindings for several families therefore relies on
// the ignore flags to drop the ones that do not apply.
const NamedNumber kPs3Buttons[] = {
    {"ps3_btn_o", 1}, {"ps3_btn_triangle", 0}, {"ps3_btn_square", 3}, {"ps3_btn_x", 2},
    {"ps3_btn_right", 13}, {"ps3_btn_up", 12}, {"ps3_btn_left", 15}, {"ps3_btn_down", 14},
    {"ps3_btn_l1", 6}, {"ps3_btn_l2", 4}, {"ps3_btn_r1", 7}, {"ps3_btn_r2", 5},
    {"ps3_btn_joyr", 10}, {"ps3_btn_joyl", 9}, {"ps3_btn_start", 11}, {"ps3_btn_select", 8},
};

const NamedNumber kX360Buttons[] = {
    {"x360_btn_A", 10}, {"x360_btn_B", 11}, {"x360_btn_X", 12}, {"x360_btn_Y", 13},
    {"x360_btn_Dright", 3}, {"x360_btn_Dup", 0}, {"x360_btn_Dleft", 2}, {"x360_btn_Ddown", 1},
    {"x360_btn_LB", 8}, {"x360_btn_LTrig", 14}, {"x360_btn_RB", 9}, {"x360_btn_RTrig", 15},
    {"x360_btn_RThumb", 7}, {"x360_btn_LThumb", 6}, {"x360_btn_start", 4}, {"x360_btn_back", 5},
};

const NamedNumber kJoystickButtons[] = {
    {"joy_btn_0", 0}, {"joy_btn_1", 1}, {"joy_btn_2", 2}, {"joy_btn_3", 3}, {"joy_btn_4", 4}, {"joy_btn_5", 5},
    {"joy_btn_6", 6}, {"joy_btn_7", 7}, {"joy_btn_8", 8}, {"joy_btn_9", 9}, {"joy_btn_10", 10}, {"joy_btn_11", 11},
    {"joy_btn_12", 12}, {"joy_btn_13", 13}, {"joy_btn_14", 14}, {"joy_btn_15", 15},
};

const NamedNumber kMouseButtonNames[] = {
    {"mouse_btn_0", 0}, {"mouse_btn_1", 1}, {"mouse_btn_2", 2}, {"mouse_btn_3", 3}, {"mouse_btn_4", 4},
    {"mouse_btn_5", 5}, {"mouse_btn_6", 6}, {"mouse_btn_7", 7}, {"mouse_btn_8", 8},
    {"mouse_btn_left", 0}, {"mouse_btn_right", 1}, {"mouse_btn_middle", 2},
};

// Each number must stay below kKeys, the size of the key state arrays; the highest one used is
// 220.
const NamedNumber kKeyNameTable[] = {
    {"key_a", 30}, {"key_b", 48}, {"key_c", 46}, {"key_d", 32}, {"key_e", 18}, {"key_f", 33}, {"key_g", 34},
    {"key_h", 35}, {"key_i", 23}, {"key_j", 36}, {"key_k", 37}, {"key_l", 38}, {"key_m", 50}, {"key_n", 49},
    {"key_o", 24}, {"key_p", 25}, {"key_q", 16}, {"key_r", 19}, {"key_s", 31}, {"key_t", 20}, {"key_u", 22},
    {"key_v", 47}, {"key_w", 17}, {"key_x", 45}, {"key_y", 21}, {"key_z", 44}, {"key_0", 11}, {"key_1", 2},
    {"key_2", 3}, {"key_3", 4}, {"key_4", 5}, {"key_5", 6}, {"key_6", 7}, {"key_7", 8}, {"key_8", 9},
    {"key_9", 10}, {"key_F1", 59}, {"key_F2", 60}, {"key_F3", 61}, {"key_F4", 62}, {"key_F5", 63},
    {"key_F6", 64}, {"key_F7", 65}, {"key_F8", 66}, {"key_F9", 67}, {"key_F10", 68}, {"key_F11", 87},
    {"key_F12", 88}, {"key_return", 28}, {"key_up", 200}, {"key_down", 208}, {"key_left", 203},
    {"key_right", 205}, {"key_escape", 1}, {"key_back", 14}, {"key_lbracket", 26}, {"key_rbracket", 27},
    {"key_space", 57}, {"key_minus", 12}, {"key_equals", 13}, {"key_tab", 15}, {"key_semicolon", 39},
    {"key_apostrophe", 40}, {"key_grave", 41}, {"key_backslash", 43}, {"key_comma", 51}, {"key_period", 52},
    {"key_slash", 53}, {"key_multiply", 55}, {"key_capslock", 58}, {"key_numlock", 69}, {"key_scroll", 70},
    {"key_numpad7", 71}, {"key_numpad8", 72}, {"key_numpad9", 73}, {"key_subtract", 74}, {"key_numpad4", 75},
    {"key_numpad5", 76}, {"key_numpad6", 77}, {"key_add", 78}, {"key_numpad1", 79}, {"key_numpad2", 80},
    {"key_numpad3", 81}, {"key_numpad0", 82}, {"key_decimal", 83}, {"key_F13", 100}, {"key_F14", 101},
    {"key_F15", 102}, {"key_numpadequals", 141}, {"key_numpadenter", 156}, {"key_numpadcomma", 179},
    {"key_divide", 181}, {"key_sysrq", 183}, {"key_home", 199}, {"key_pageup", 201}, {"key_end", 207},
    {"key_pagedown", 209}, {"key_insert", 210}, {"key_delete", 211}, {"key_lwin", 219}, {"key_rwin", 220},
    {"key_lalt", 56}, {"key_ralt", 184}, {"key_lctrl", 29}, {"key_rctrl", 157},
};
// Adding or removing a name stops the build until the count is changed with it.
static_assert(std::size(kKeyNameTable) == 105, "every key name");

struct AxisName {
    const char* name;
    uint32_t axis;
    int stick;   // -1: the element's "stick" attribute
};

// Motion is addressed as extra sticks: x, y and z on stick 2, and yaw as the Y axis of stick 3.
const AxisName kPs3Axes[] = {
    {"ps3_joyl_x", kAxisX, 0}, {"ps3_joyl_y", kAxisY, 0}, {"ps3_joyr_x", kAxisX, 1}, {"ps3_joyr_y", kAxisY, 1},
    {"ps3_motion_x", kAxisX, 2}, {"ps3_motion_y", kAxisY, 2}, {"ps3_motion_z", kAxisZ, 2},
    {"ps3_motion_yaw", kAxisY, 3},
};
const AxisName kX360Axes[] = {
    {"x360_LThumb_x", kAxisX, 0}, {"x360_LThumb_y", kAxisY, 0}, {"x360_RThumb_x", kAxisX, 1},
    {"x360_RThumb_y", kAxisY, 1},
};
// These names give the axis alone, so JoyX in an element with stick 2 means the X axis of stick 2,
// and without that attribute stick 0.
const AxisName kJoystickAxes[] = {
    {"JoyX", kAxisX, -1}, {"JoyY", kAxisY, -1}, {"JoyZ", kAxisZ, -1},
    {"JoyXRot", kAxisXRot, -1}, {"JoyYRot", kAxisYRot, -1}, {"JoyZRot", kAxisZRot, -1},
};
const AxisName kMouseAxes[] = {{"MouseX", kAxisX, 0}, {"MouseY", kAxisY, 0}, {"MouseZ", kAxisZ, 0}};

// The prefix match lets one element carry several conditions of the same sort: XML forbids
// repeating an attribute name, but down1 and down2 are different names and both count as down.
bool StartsWith(const char* text, const char* prefix) { return strncasecmp(text, prefix, std::strlen(prefix)) == 0; }
// Any other text, including 1 and yes, counts as false.
bool IsTrue(const char* value) { return strcasecmp(value, "true") == 0; }

constexpr const char* kSuffix = ".inputmap.xml";

// The parse of one file.
struct ParseContext {
    const MorvekInputBase* input = nullptr;
    MorvekInputBase::Map* map = nullptr;
    bool inMap = false, inButtonMapping = false, inAxisMapping = false;
    // Above 0 while a mapping element is open; BUTTON and AXIS elements outside one are skipped.
    int mappingDepth = 0;
    uint32_t action = 0;
    // Gathered for the open mapping and moved into its item at the end tag. Stays null until a
    // first binding is added, which is how an item without a usable binding gets its null pointer.
    std::unique_ptr<std::vector<MorvekInputBase::ButtonAxisConditionalsInfo>> bindings;
    XML_Parser parser = nullptr;
    const char* assetName = "";
};

// Turns a pressure of 0..1 into a byte of 0..255, rounding down: 0.5 gives 127.5 and so 127. Text
// that is not a number gives 0, as atof returns 0 for it.
uint8_t PressureByte(const char* value)
{
    float number = static_cast<float>(std::atof(value));
    if (!(number >= 0.0f))   // negative or not a number
        number = 0.0f;
    // The upper limit has to come before the conversion: a float too large for an int has no
    // defined result when cast.
    number = std::min(number, 1.0f);
    return static_cast<uint8_t>(static_cast<int>(number * 255.0f));
}

void AddBinding(ParseContext* context, MorvekInputBase::ButtonAxisConditionalsInfo binding)
{
    if (!context->bindings)
        context->bindings = std::make_unique<std::vector<MorvekInputBase::ButtonAxisConditionalsInfo>>();
    context->bindings->push_back(std::move(binding));
}

// Reads the attributes in whatever order they come, then resolves the id after the loop, because
// the modifier attributes that go into the code may follow the id.
void StartButton(ParseContext* context, const char** attributes)
{
    MorvekInputBase::ButtonAxisConditionalsInfo binding;
    const char* id = nullptr;
    bool shift = false, ctrl = false, alt = false;
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
        const char* name = attributes[i];
        const char* value = attributes[i + 1];
        if (strcasecmp(name, "id") == 0) {
            id = value;
        } else if (strcasecmp(name, "state") == 0) {
            // An unknown state name leaves the default, kInputPressed.
            if (strcasecmp(value, "Pressed") == 0)
                binding.wantedState = kInputPressed;
            else if (strcasecmp(value, "Released") == 0)
                binding.wantedState = kInputReleased;
            else if (strcasecmp(value, "Down") == 0)
                binding.wantedState = kInputDown;
            else if (strcasecmp(value, "Up") == 0)
                binding.wantedState = kInputUp;
        } else if (strcasecmp(name, "minvalue") == 0) {
            binding.minPressure = PressureByte(value);
        } else if (strcasecmp(name, "maxvalue") == 0) {
            binding.maxPressure = PressureByte(value);
        } else if (strcasecmp(name, "shift") == 0) {
            shift = IsTrue(value);
        } else if (strcasecmp(name, "ctrl") == 0) {
            ctrl = IsTrue(value);
        } else if (strcasecmp(name, "alt") == 0) {
            alt = IsTrue(value);
        } else if (StartsWith(name, "down") || StartsWith(name, "up") || StartsWith(name, "satisfied") ||
                   StartsWith(name, "notsatisfied")) {
            context->input->ParseConditional(name, value, &binding);
        }
    }
    if (!id)
        return;
    uint32_t kind = 0, code = 0;
    // Both an ignored family and an unknown name drop the binding, along with the conditions
    // already collected for it.
    if (context->input->ParseButtonName(id, shift, ctrl, alt, &kind, &code) != 0)
        return;
    binding.kind = kind;
    binding.code = code;
    AddBinding(context, std::move(binding));
}

// Works like StartButton, but takes just down and up conditions and treats an unknown name
// differently from an ignored one.
void StartAxis(ParseContext* context, const char** attributes)
{
    MorvekInputBase::ButtonAxisConditionalsInfo binding;
    const char* id = nullptr;
    int stick = 0;
    bool flip = false;
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2) {
        const char* name = attributes[i];
        const char* value = attributes[i + 1];
        if (strcasecmp(name, "id") == 0)
            id = value;
        else if (strcasecmp(name, "stick") == 0)
            stick = std::atoi(value);
        else if (strcasecmp(name, "flip") == 0)
            flip = IsTrue(value);
        else if (StartsWith(name, "down") || StartsWith(name, "up"))
            context->input->ParseConditional(name, value, &binding);
    }
    uint32_t kind = 0, code = 0;
    // A missing id is handled as an unknown name.
    const int result = id ? context->input->ParseAxisName(id, stick, flip, &kind, &code) : 2;
    if (result == 1)
        return;
    // An unknown name still adds a binding, left at kBindNone with code 0, so the item's binding
    // list is not null. An ignored family has already returned without adding one.
    if (result == 0) {
        binding.kind = kind;
        binding.code = code;
    }
    AddBinding(context, std::move(binding));
}

// Called by the parser for each start tag, with attributes as a null-terminated array of
// alternating names and values. Element names are compared without regard to case.
void XMLCALL StartElement(void* data, const XML_Char* element, const XML_Char** attributes)
{
    auto* context = static_cast<ParseContext*>(data);
    const bool buttonMapping = strcasecmp(element, "BUTTON_MAPPING") == 0;
    if (strcasecmp(element, "MAP") == 0) {
        context->inMap = true;
    } else if (buttonMapping || strcasecmp(element, "AXIS_MAPPING") == 0) {
        (buttonMapping ? context->inButtonMapping : context->inAxisMapping) = true;
        // Created at the first mapping, so a file without any leaves the list null, the mark of a
        // map with no mapping.
        if (!context->map->items)
            context->map->items = std::make_unique<std::vector<MorvekInputBase::ButtonAxisItem>>();
        for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
            if (strcasecmp(attributes[i], "action") == 0)
                context->action = NameCrc(attributes[i + 1]);
        context->bindings.reset();
        ++context->mappingDepth;
    } else if (context->mappingDepth > 0 && strcasecmp(element, "BUTTON") == 0) {
        StartButton(context, attributes);
    } else if (context->mappingDepth > 0 && strcasecmp(element, "AXIS") == 0) {
        StartAxis(context, attributes);
    }
}

// Closes a mapping by turning the action and the bindings gathered since its start tag into one
// item.
void XMLCALL EndElement(void* data, const XML_Char* element)
{
    auto* context = static_cast<ParseContext*>(data);
    const bool buttonMapping = strcasecmp(element, "BUTTON_MAPPING") == 0;
    if (buttonMapping || strcasecmp(element, "AXIS_MAPPING") == 0) {
        if (context->mappingDepth <= 0)
            return;
        --context->mappingDepth;
        (buttonMapping ? context->inButtonMapping : context->inAxisMapping) = false;
        MorvekInputBase::ButtonAxisItem item;
        item.action = context->action;
        item.bindings = std::move(context->bindings);
        // The item is added even when its bindings are null, so the action is still present in the
        // map. The list exists by now because the start tag created it. Items go in file order and
        // are sorted after the parse.
        context->map->items->push_back(std::move(item));
    } else if (strcasecmp(element, "MAP") == 0) {
        context->inMap = false;
    }
}

} // namespace

// Searches the families in table order and takes the first match. The code is the button number
// with shift, ctrl and alt as bits 16, 17 and 18: key_s with ctrl gives 31 + 131072 = 131103. On
// any result but 0, kind and code stay 0.
int MorvekInputBase::ParseButtonName(const char* name, bool shift, bool ctrl, bool alt, uint32_t* kind, uint32_t* code) const
{
    *kind = 0;
    *code = 0;
    if (!name || !*name)
        return 2;
    struct Table {
        const NamedNumber* begin;
        const NamedNumber* end;
        uint32_t kind;
        bool ignored;
    };
    const Table tables[] = {
        {std::begin(kPs3Buttons), std::end(kPs3Buttons), kBindPadButton, m_ignorePs3},
        {std::begin(kX360Buttons), std::end(kX360Buttons), kBindPadButton, m_ignoreX360},
        {std::begin(kJoystickButtons), std::end(kJoystickButtons), kBindPadButton, m_ignoreJoystick},
        {std::begin(kMouseButtonNames), std::end(kMouseButtonNames), kBindMouseButton, m_ignoreMouse},
        {std::begin(kKeyNameTable), std::end(kKeyNameTable), kBindKey, m_ignoreKeys},
    };
    for (const Table& table : tables)
        for (const NamedNumber* entry = table.begin; entry != table.end; ++entry)
            if (strcasecmp(entry->name, name) == 0) {
                // Reported apart from an unknown name because ParseConditional reads an unknown
                // name as an action, which a button of an ignored family must not become.
                if (table.ignored)
                    return 1;
                *kind = table.kind;
                *code = entry->number | ((shift ? 1u : 0u) + (ctrl ? 2u : 0u) + (alt ? 4u : 0u)) << 16;
                return 0;
            }
    return 2;
}

// Packs axis, flip and stick into one code: the axis bit (1 to 32), 64 for flip, and the stick
// from bit 16 up. ps3_joyr_y with flip gives 2 + 64 + 65536 = 65602. The parts share no bits for a
// stick of 0 to 3, so adding them equals combining them with or.
int MorvekInputBase::ParseAxisName(const char* name, int stick, bool flip, uint32_t* kind, uint32_t* code) const
{
    *kind = 0;
    *code = 0;
    if (!name || !*name)
        return 2;
    struct Table {
        const AxisName* begin;
        const AxisName* end;
        uint32_t kind;
        bool ignored;
    };
    const Table tables[] = {
        {std::begin(kPs3Axes), std::end(kPs3Axes), kBindPadAxis, m_ignorePs3},
        {std::begin(kX360Axes), std::end(kX360Axes), kBindPadAxis, m_ignoreX360},
        {std::begin(kJoystickAxes), std::end(kJoystickAxes), kBindPadAxis, m_ignoreJoystick},
        {std::begin(kMouseAxes), std::end(kMouseAxes), kBindMouseAxis, m_ignoreMouse},
    };
    for (const Table& table : tables)
        for (const AxisName* entry = table.begin; entry != table.end; ++entry)
            if (strcasecmp(entry->name, name) == 0) {
                if (table.ignored)
                    return 1;
                // The caller's stick counts just for the joystick names; the other tables fix
                // their own, so a stick attribute on ps3_joyl_x changes nothing.
                const uint32_t s = static_cast<uint32_t>(entry->stick < 0 ? stick : entry->stick);
                *kind = table.kind;
                *code = entry->axis + (flip ? kAxisFlip : 0u) + (s << 16);
                return 0;
            }
    return 2;
}

// Adds one condition to the binding. The attribute's prefix picks the mode and the value names
// what is tested: down with key_lctrl becomes a key condition with code 29, while down with a name
// found in no button table becomes an action condition holding the name's CRC.
void MorvekInputBase::ParseConditional(const char* attribute, const char* value, ButtonAxisConditionalsInfo* binding) const
{
    ConditionalButtonInfo conditional;
    if (StartsWith(attribute, "down"))
        conditional.mode = kCondDown;
    else if (StartsWith(attribute, "up"))
        conditional.mode = kCondUp;
    else if (StartsWith(attribute, "satisfied"))
        conditional.mode = kCondSatisfied;
    else if (StartsWith(attribute, "notsatisfied"))
        conditional.mode = kCondNotSatisfied;
    else
        return;
    // These two modes take the value as an action name without trying the button tables, so even a
    // value such as key_a is hashed as an action.
    if (conditional.mode == kCondSatisfied || conditional.mode == kCondNotSatisfied) {
        conditional.kind = kCondAction;
        conditional.code = NameCrc(value);
    } else {
        uint32_t kind = 0, code = 0;
        // No modifiers are passed, so a condition's code is the bare button number.
        const int result = ParseButtonName(value, false, false, false, &kind, &code);
        // A condition on an ignored family is left out rather than stored as failing, so the
        // binding works as if it had not been written.
        if (result == 1)
            return;
        if (result == 2) {
            conditional.kind = kCondAction;
            conditional.code = NameCrc(value);
        } else {
            conditional.kind = kind == kBindKey ? kCondKey : kind == kBindMouseButton ? kCondMouseButton : kCondPadButton;
            conditional.code = code;
        }
    }
    if (!binding->conditionals)
        binding->conditionals = std::make_unique<std::vector<ConditionalButtonInfo>>();
    binding->conditionals->push_back(conditional);
}

uint32_t MorvekInputBase::LoadInputMap(const char* name)
{
    // Names and paths live in 255-character buffers: a longer one is refused, never cut.
    if (!name || std::strlen(name) > kMaxMapName)
        return kInputFailed;
    // Folders are held most recently added first, so a map in a newer folder hides one of the same
    // name in an older folder.
    for (const std::string& folder : m_folders) {
        std::string path = folder + name;
        // A name given with the suffix is used as it stands; otherwise the suffix is added.
        if (path.find(kSuffix) == std::string::npos)
            path += kSuffix;
        if (path.size() > kMaxMapName)
            return kInputFailed;
        const uint32_t crc = AssetCatalog::AssetNameCrc(path.c_str(), false);
        // A result of 0 from ContainsAsset is taken as present; anything else, or a zero CRC,
        // moves on to the next folder.
        if (crc == 0 || AssetCatalog::ContainsAsset(crc, ASSET_TYPE_INPUTMAP) != 0)
            continue;
        AssetCatalogItem* item = nullptr;
        void* data = nullptr;
        uint32_t size = 0;
        // Once a folder is found to hold the map, a failure to lock or parse it ends the load;
        // older folders are not tried as a fallback.
        if (!AssetCatalog::LockAssetData(crc, ASSET_TYPE_INPUTMAP, &item, &data, &size) || !item)
            return kInputFailed;

        // Owned locally until the parse has succeeded, so a failed load leaves the loaded maps
        // unchanged and frees whatever was built.
        auto map = std::make_unique<Map>();
        // The name as the caller gave it, without the folder.
        map->name = name;
        ParseContext context;
        context.input = this;
        context.map = map.get();
        context.parser = XMLParserCreate();
        context.assetName = AssetCatalog::GetAssetName(crc, ASSET_TYPE_INPUTMAP);
        // Stays false when no parser could be created, so that case shares the release and failure
        // path of a file with bad XML.
        bool parsed = false;
        if (context.parser) {
            XML_SetUserData(context.parser, &context);
            XML_SetElementHandler(context.parser, StartElement, EndElement);
            // The whole document goes in as one final chunk, so an element left open is an error,
            // and the callbacks have finished with the context, a local variable, when the call
            // returns.
            parsed = XML_Parse(context.parser, static_cast<const char*>(data), static_cast<int>(size & 0xFFFFFF), 1) !=
                     XML_STATUS_ERROR;
            if (!parsed) {
                char message[512];
                std::snprintf(message, sizeof message, "%s at line %d of %s\n",
                              XML_ErrorString(XML_GetErrorCode(context.parser)),
                              static_cast<int>(XML_GetCurrentLineNumber(context.parser)), context.assetName);
                (void)message;   // a diagnostic for a debugger; shown nowhere
            }
        }
        // Runs after a failed parse too, which is why the result is tested further down. Unlocking
        // has to wait until here because the parser reads the asset's data in place; the finished
        // map holds numbers, CRCs and its own copy of the name, nothing that points into that
        // data.
        AssetCatalog::UnlockAsset(item);
        AssetCatalog::UnloadAsset(item, false);
        if (context.parser)
            XML_ParserFree(context.parser);
        if (!parsed)
            return kInputFailed;
        // Establishes the order by action that the map's items are declared to have. The sort is
        // stable, so when a file maps one action several times, its items end up next to each
        // other in file order.
        if (map->items)
            std::stable_sort(map->items->begin(), map->items->end(),
                             [](const ButtonAxisItem& a, const ButtonAxisItem& b) { return a.action < b.action; });
        // The list holds pointers, so its growth does not move the Map objects, and the raw
        // pointers in the map stacks stay valid when another map is loaded.
        m_loadedMaps.push_back(std::move(map));
        return kInputOk;
    }
    // Reached when no listed folder has the map, which includes an empty folder list.
    return kInputFailed;
}
