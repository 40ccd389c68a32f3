/*
 * Turns the name/value attributes of a chore-set event into a game block event. Create finds the
 * type first, makes the matching event object, then applies the remaining attributes to its
 * definition block in list order. A visual-script event takes one more step, in which
 * BuildMcGuffinNode turns its function name and parameter text into a node, using the function
 * table from the game's services. A failure at any step deletes the half-built event and returns
 * null, so the caller gets a complete event or nothing.
 */
#include "animation/gamelayer/GameBlockEventFactory.h"

#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameBlockEvents.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefPath.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Morvek {

namespace {

// Counted after escapes are resolved, so "\," uses up one character, not two.
constexpr size_t kMaxParamLength = 255;

// Compares without case; a null on either side never matches, not even another null.
bool Is(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Walks the name/value pairs up to the first with a null name or value.
template <class Fn>
void ForEachPair(const char** attributes, Fn fn)
{
    for (int i = 0; attributes && attributes[i] && attributes[i + 1]; i += 2)
        fn(attributes[i], attributes[i + 1]);
}

// Several types share one class and differ only in the kind passed to it, so the kind has to be
// given here and cannot be told from the class.
Animation::BlockEvent* NewEventOfType(const char* type)
{
    if (Is(type, "MCG"))
        return new GameMcGuffinEvent("DT_RANIM_GAME_MCGUFFIN_EVENT");
    if (Is(type, "AUD") || Is(type, "Audio"))
        return new GameAudioEvent("DT_RANIM_GAME_AUDIO_EVENT");
    if (Is(type, "CUE"))
        return new GameBlockEvent(kEventCue, "DT_RANIM_GAME_BLOCK_EVENT");
    if (Is(type, "RUMBLE"))
        return new GameRumbleEvent("DT_RANIM_GAME_RUMBLE_EVENT");
    if (Is(type, "Attach"))
        return new GameAttachEvent("DT_RANIM_GAME_ATTACH_EVENT");
    if (Is(type, "Set"))
        return new GameBlockEvent(kEventSet, "DT_RANIM_GAME_BLOCK_EVENT");
    if (Is(type, "Clear"))
        return new GameBlockEvent(kEventClear, "DT_RANIM_GAME_BLOCK_EVENT");
    if (Is(type, "WindowBegin"))
        return new GameWindowEvent(kEventWindowBegin, "DT_RANIM_GAME_WINDOW_EVENT");
    if (Is(type, "WindowEnd"))
        return new GameWindowEvent(kEventWindowEnd, "DT_RANIM_GAME_WINDOW_EVENT");
    if (Is(type, "ClothStateAccelMultiplier"))
        return new GameClothParamEvent(kEventClothStateAccelMultiplier, "DT_RANIM_GAME_CLOTH_PARAM_EVENT");
    if (Is(type, "ClothStateSelfCollision"))
        return new GameClothStateEvent(kEventClothStateSelfCollision, "DT_RANIM_GAME_CLOTH_STATE_EVENT");
    if (Is(type, "ClothStateBodyRepulsion"))
        return new GameClothStateEvent(kEventClothStateBodyRepulsion, "DT_RANIM_GAME_CLOTH_STATE_EVENT");
    if (Is(type, "ClothParamBindingTweakValue"))
        return new GameClothParamEvent(kEventClothParamBindingTweakValue, "DT_RANIM_GAME_CLOTH_PARAM_EVENT");
    return nullptr;
}

// Text fields go through the definition's field handles, and only into a text field.
void SetText(GameBlockEvent& event, const char* field, const char* text)
{
    Def::DefSetValueByPath(event.mDefBlock, event.mDefType, field, Def::DT_STRING, Def::DefPtrValue(text));
}

// The kinds whose Data attribute is a name, stored as its CRC; for other kinds than these and
// audio it is read as a number.
bool DataIsNameCrc(uint32_t kind)
{
    return kind == kEventCue || kind == kEventWindowBegin || kind == kEventWindowEnd || kind == kEventSet ||
           kind == kEventClear;
}

// Each cast gives null unless the event is of that class, so an attribute meant for another class
// is ignored without an error. When an attribute is repeated, the later value overwrites the
// earlier one.
void ApplyAttribute(GameBlockEvent& event, const char* name, const char* value)
{
    auto* audio = const_cast<GameAudioEvent*>(GameAudioEvent::Cast(&event));
    auto* rumble = const_cast<GameRumbleEvent*>(GameRumbleEvent::Cast(&event));
    auto* window = const_cast<GameWindowEvent*>(GameWindowEvent::Cast(&event));
    auto* attach = const_cast<GameAttachEvent*>(GameAttachEvent::Cast(&event));
    auto* mcguffin = const_cast<GameMcGuffinEvent*>(GameMcGuffinEvent::Cast(&event));
    auto* clothState = const_cast<GameClothStateEvent*>(GameClothStateEvent::Cast(&event));
    auto* clothParam = const_cast<GameClothParamEvent*>(GameClothParamEvent::Cast(&event));

    // The class decides how the text is read: "0.5" gives 0.5 on a window or cloth parameter
    // event, but 0 on a cloth state event, whose value is an integer.
    if (Is(name, "value")) {
        if (window)
            window->EventBlock()->mValue = float(std::atof(value));
        else if (clothState)
            clothState->EventBlock()->mValue = std::atoi(value);
        else if (clothParam)
            clothParam->EventBlock()->mValue = float(std::atof(value));
    } else if (Is(name, "motor")) {
        if (rumble)
            rumble->EventBlock()->mMotor = std::atoi(value);
    } else if (Is(name, "peak")) {
        if (rumble)
            rumble->EventBlock()->mPeakIntensity = float(std::atof(value));
    } else if (Is(name, "timepeaked")) {
        if (rumble)
            rumble->EventBlock()->mTimePeaked = float(std::atof(value));
    } else if (Is(name, "Data")) {
        // One attribute with three readings: the cue name as text for audio, a name CRC for the
        // kinds in DataIsNameCrc, and an integer for the rest, so "12" on a rumble event stores
        // 12.
        if (audio)
            SetText(event, "mCueName", value);
        else if (DataIsNameCrc(event.GetKind()))
            event.GameEventBlock()->mData = int32_t(NameCrc(value));
        else
            event.GameEventBlock()->mData = std::atoi(value);
    } else if (Is(name, "FunctionName")) {
        if (mcguffin)
            SetText(event, "mName", value);
    } else if (Is(name, "ParamMap")) {
        if (mcguffin)
            SetText(event, "mParamMap", value);
    } else if (Is(name, "AttachKey")) {
        // The key is an asset name, so it is hashed with the asset catalog's function, as asset
        // literals are, and not with plain NameCrc.
        if (attach)
            attach->EventBlock()->mKey = int32_t(AssetCatalog::AssetNameCrc(value, false));
    } else if (Is(name, "AttachLocation") || Is(name, "TriggerName") || Is(name, "EffectState") ||
               Is(name, "AttachmentName") || Is(name, "BoneName") || Is(name, "AttachType")) {
        // "m" and the attribute's name; a field the definition lacks takes nothing.
        if (attach)
            SetText(event, (std::string("m") + name).c_str(), value);
    } else if (Is(name, "Target")) {
        if (clothState)
            clothState->EventBlock()->mTarget = int32_t(NameCrc(value));
        else if (clothParam)
            clothParam->EventBlock()->mTarget = int32_t(NameCrc(value));
    } else if (Is(name, "TimeToValue")) {
        if (clothParam)
            clothParam->EventBlock()->mTimeToValue = float(std::atof(value));
    }
}

// Linear search without case; the first matching entry wins. The result points into the services'
// table and is not a copy. A null name finds nothing.
McGuffinFunctionEntry const* FindFunction(const char* name)
{
    GameAnimServices const& services = GetGameAnimServices();
    for (int i = 0; name && i < services.functionCount; ++i)
        if (Is(services.functionTable[i].name, name))
            return &services.functionTable[i];
    return nullptr;
}

// Fills one parameter's literal by the signature letter; false for a letter no literal kind answers.
bool SetLiteral(McGuffinLiteralDef& literal, char letter, std::string const& text)
{
    // The literal's type number and the tag its value is stored under are chosen together; a new
    // letter has to set both.
    Def::AttribMap& attribs = literal.mLiteralAttribs;
    switch (letter) {
    case 'A':
    case 'a': {
        literal.mLiteralType = 5;
        const uint32_t key = AssetCatalog::AssetNameCrc(text.c_str(), false);
        Def::AttribMapSetAsset(attribs, NameCrc("mcguffin_literal_type_asset"), key);
        // The preload hook is optional; without it the key is still stored.
        if (auto preload = GetGameAnimServices().preloadLiteralAsset)
            preload(key);
        return true;
    }
    case 'B':
    case 'b':
        literal.mLiteralType = 1;
        // Only lower-case "true" or a number equal to 1 counts as true: "1" gives true, while
        // "TRUE" and "2" give false.
        Def::AttribMapSetBool(attribs, NameCrc("mcguffin_literal_type_bool"),
                              text == "true" || std::atol(text.c_str()) == 1);
        return true;
    case 'E':
    case 'R':
    case 'S':
    case 'e':
    case 'r':
    case 's':
        // The three letters give the same string literal; the signature's distinction between them
        // is not kept in the node.
        literal.mLiteralType = 4;
        Def::AttribMapSetString(attribs, NameCrc("mcguffin_literal_type_string"), text.c_str());
        return true;
    case 'F':
    case 'f':
        literal.mLiteralType = 3;
        Def::AttribMapSetFloat(attribs, NameCrc("mcguffin_literal_type_float"), float(std::atof(text.c_str())));
        return true;
    case 'I':
    case 'U':
    case 'i':
    case 'u':
        literal.mLiteralType = 2;
        Def::AttribMapSetInt(attribs, NameCrc("mcguffin_literal_type_int"), int32_t(std::atol(text.c_str())));
        return true;
    default: return false;
    }
}

} // namespace

// For example, "a\,b,c" gives "a,b" and "c", and "a,,b" gives "a", an empty parameter and "b". A
// comma at the very end adds nothing: "a," gives only "a". Null or empty text gives no parameters.
std::vector<std::string> GameBlockEventFactory::SplitParamMap(const char* text)
{
    std::vector<std::string> params;
    const char* p = text;
    while (p && *p) {
        std::string param;
        while (*p && *p != ',') {
            // The character is consumed before the length test below, so an overlong parameter is
            // cut without its tail spilling into the next one.
            char c = *p++;
            if (c == '\\') {
                if (!*p)
                    break;   // a "\" at the very end is dropped
                c = *p++;
            }
            if (param.size() < kMaxParamLength)
                param += c;
        }
        if (*p == ',')
            ++p;
        params.push_back(std::move(param));
    }
    return params;
}

// Needs the function name and parameter text already set on the event. It can return false with
// the node partly filled in, so on failure the event should be dropped, as Create does.
bool GameBlockEventFactory::BuildMcGuffinNode(GameMcGuffinEvent& event)
{
    DefRAnimGameMcGuffinEvent* d = event.EventBlock();
    McGuffinFunctionEntry const* function = d ? FindFunction(d->mName) : nullptr;
    if (!function)
        return false;

    Def::FieldHandle nodes = Def::BlockHandle{event.mDefType, event.mDefBlock}.find("mNodeDef");
    // Clears nodes from an earlier build, so that calling this again still leaves exactly one;
    // McGuffinCaller runs only the first.
    while (nodes.mCount > 0)
        nodes.remove(0, true);
    auto* node = static_cast<McGuffinNodeDef*>(nodes.add().mData);
    const Def::DefTypeHandle blockType = Def::DefTypeFromName("DT_MCGUFFIN_BLOCK");
    if (!node || !blockType)
        return false;
    node->mNodeType = 1;
    const uint32_t blockTag = NameCrc("mcguffin_node_type_block");
    // Puts a block definition under the tag; the next call fetches it so that its fields can be
    // filled in.
    Def::AttribMapSetValue(node->mTypeAttribs, blockType, blockTag, 0, true);
    auto* call = static_cast<McGuffinBlockDef*>(Def::AttribMapGetDef(node->mTypeAttribs, blockType, blockTag));
    if (!call)
        return false;
    Def::DefSetValueByPath(call, blockType, "mFuncName", Def::DT_STRING, Def::DefPtrValue(d->mName));

    const std::vector<std::string> texts = SplitParamMap(d->mParamMap);
    Def::FieldHandle params = Def::BlockHandle{blockType, call}.find("mFuncParams");
    const char* signature = function->signature ? function->signature : "";
    // The signature, not the text, sets the number of parameters. With signature "IF" and text
    // "5", the first becomes integer 5 and the second, having no text, becomes float 0. Texts
    // beyond the signature's end are ignored.
    for (size_t i = 0; signature[i]; ++i) {
        auto* expression = static_cast<McGuffinExpressionDef*>(params.add().mData);
        if (!expression)
            return false;
        expression->mExpressionType = 0;
        static const std::string kEmpty;
        if (!SetLiteral(expression->mLiteral, signature[i], i < texts.size() ? texts[i] : kEmpty))
            return false;
    }
    return true;
}

Animation::BlockEvent* GameBlockEventFactory::Create(const char** attributes, const char*, int)
{
    const char* type = nullptr;
    // The type may stand anywhere in the list, but the object has to exist before any field can be
    // set, so it is searched for first. The first "Type" wins; like ForEachPair, the search stops
    // at a null name or value.
    for (int i = 0; attributes && attributes[i] && attributes[i + 1] && !type; i += 2)
        if (Is(attributes[i], "Type"))
            type = attributes[i + 1];
    if (!type)
        return nullptr;
    Animation::BlockEvent* created = NewEventOfType(type);
    // The downcast holds because NewEventOfType makes only GameBlockEvent and classes derived from
    // it; a new type added there must keep to this.
    auto* event = static_cast<GameBlockEvent*>(created);
    if (!event)
        return nullptr;
    // Checked before any attribute is applied, because the setters write straight into this block.
    if (!event->mDefBlock) {   // the definition type is not registered
        delete event;
        return nullptr;
    }
    ForEachPair(attributes, [event](const char* name, const char* value) {
        if (!Is(name, "Type"))
            ApplyAttribute(*event, name, value);
    });
    // Done after all attributes are in, since the node needs both FunctionName and ParamMap and
    // these may come in either order.
    if (auto* mcguffin = const_cast<GameMcGuffinEvent*>(GameMcGuffinEvent::Cast(event)))
        if (!BuildMcGuffinNode(*mcguffin)) {
            delete event;
            return nullptr;
        }
    return event;
}

} // namespace Morvek
