/*
 * Fills the game's fields of blocks and events while the core parser reads a chore set. The two
 * element handlers run the core's version first, then look at what it left in mBlock or mEventInfo
 * and add the game's part only if the object turns out to be a game one. That test matters because
 * CreateBlock can fall back to core blocks, which do not have the game fields. Flag text goes
 * through ParseBlockFlags, and window events end up with an id and a type in their definition
 * whichever of the two event forms they came from.
 */
#include "animation/gamelayer/GameChoreSetParser.h"

#include "animation/gamelayer/GameAnimBlock.h"
#include "animation/gamelayer/GameAnimDefCallbacks.h"
#include "animation/gamelayer/GameBlockEvents.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetTypes.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"

#include <cstdlib>
#include <string>
#include <strings.h>

namespace Morvek {

namespace {

struct FlagName {
    const char* name;
    uint32_t bit;
};

// Names paired with 0 are listed but set no bit, so they give the same result as a name that is
// not in the table.
constexpr FlagName kBlockFlagNames[] = {
    {"kTracking", 0},
    {"kLookAt", kBlockLookAt},
    {"kDriveRootFully", kBlockDriveRootFully},
    {"kOrientMe", kBlockOrientMe},
    {"kUpdateParamsPerFrame", kBlockUpdateParamsPerFrame},
    {"kOnlyUseParamSetter", kBlockOnlyUseParamSetter},
    {"kNoFade", 0},
    {"kIgnoreFadeOut", kBlockIgnoreFadeOut},
    {"kRateFromActiveAbility", kBlockRateFromActiveAbility},
    {"kRestartable", kBlockRestartable},
    {"kDisallowSecondaryMotionSys", 0},
    {"kDriveRoot", kBlockDriveRoot},
    {"kNoCollision", kBlockNoCollision},
    {"kDontInterrupt", kBlockDontInterrupt},
    {"kDriveRootHoriz", kBlockDriveRootHoriz},
};

// The whole name has to match apart from case: "klookat" finds kBlockLookAt, but " kLookAt" with a
// leading space finds nothing.
uint32_t FlagBit(std::string const& name)
{
    for (FlagName const& flag : kBlockFlagNames)
        if (strcasecmp(flag.name, name.c_str()) == 0)
            return flag.bit;
    return 0;
}

// The window name a visual-script window event passes as its first
// parameter, when that is a text literal; 0 otherwise.
uint32_t McGuffinWindowName(DefRAnimGameMcGuffinEvent const& d)
{
    // Each pointer and count on the way to the first parameter is tested before it is followed, as
    // any of them may be empty in an event that calls no function or passes nothing.
    if (d.mNodeDefCount == 0 || !d.mNodeDef || !d.mNodeDef[0].mBlock)
        return 0;
    auto const* node = static_cast<McGuffinNodeDef const*>(d.mNodeDef[0].mBlock);
    auto const* call = static_cast<McGuffinBlockDef const*>(
        Def::AttribMapGetDef(node->mTypeAttribs, 0, NameCrc("mcguffin_node_type_block")));
    if (!call || call->mFuncParamsCount == 0 || !call->mFuncParams)
        return 0;
    Def::AttribMap const& literal = call->mFuncParams[0].mLiteral.mLiteralAttribs;
    const uint32_t tag = NameCrc("mcguffin_literal_type_string");
    // The tag has to be present and be of string type before the value is read as text; a number
    // or another literal gives 0.
    if (!Def::AttribMapContains(literal, tag) || Def::GetAttribTagDefType(tag) != Def::DT_STRING)
        return 0;
    return NameCrc(Def::AttribMapGetString(literal, tag));
}

} // namespace

// Cuts the text at each bar and ORs the bits together. "kLookAt|kNoFade|kDriveRoot" gives
// kBlockLookAt, 0 and kBlockDriveRoot, so two bits are set. The piece after the last bar ends the
// loop.
uint32_t GameChoreSetParser::ParseBlockFlags(const char* text)
{
    uint32_t flags = 0;
    const std::string list = text ? text : "";
    size_t start = 0;
    for (;;) {
        const size_t bar = list.find('|', start);
        flags |= FlagBit(list.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return flags;
        start = bar + 1;
    }
}

Animation::Block* GameChoreSetParser::CreateBlock()
{
    // A game block is freed with its definition only through the game's
    // callbacks: a reader running before the game's start-up (a tool, an
    // engine without the game) reads core blocks instead of leaking them.
    if (!GameAnimationDefCallbacksRegistered())
        return ChoreSetParser::CreateBlock();
    auto* block = new GameAnimBlock("DT_RANIM_GAME_BLOCK");
    if (block->mDefBlock)
        return block;
    // Without the game's block type the file still reads, as core blocks.
    delete block;
    return ChoreSetParser::CreateBlock();
}

void GameChoreSetParser::StartBlockElement(const char** attributes)
{
    ChoreSetParser::StartBlockElement(attributes);
    // The definition type is compared before the cast below, since CreateBlock may have made a
    // core block.
    if (!mBlock || !mBlock->mDefBlock || mBlock->mDefType != Def::DefTypeFromName("DT_RANIM_GAME_BLOCK"))
        return;
    DefRAnimGameBlock* d = static_cast<GameAnimBlock*>(mBlock)->GameBlock();
    // An absent attribute leaves its field as it was.
    if (const char* flags = FindAttribute(attributes, "Flags"))
        d->mFlags = int32_t(ParseBlockFlags(flags));
    if (const char* time = FindAttribute(attributes, "ConstantTime"))
        d->mConstantTime = float(std::atof(time));
    // The block has the overlay's key already; its bones are prepared when the block binds.
    if (const char* overlay = FindAttribute(attributes, "Overlay"))
        AssetCatalog::PreloadAsset(AssetCatalog::AssetNameCrc(overlay, false), ASSET_TYPE_ANIM_OVERLAY);
}

void GameChoreSetParser::StartFadeEventElement(const char** attributes)
{
    ChoreSetParser::StartFadeEventElement(attributes);
    // The event exists only after the core handler has run, so this lookup cannot move above that
    // call.
    GameBlockEvent const* event = AsGameBlockEvent(mEventInfo.event);
    if (!event)
        return;
    DefRAnimGameBlockEvent* d = event->GameEventBlock();
    const uint32_t kind = event->GetKind();
    if (kind == kEventWindowBegin || kind == kEventWindowEnd) {
        // A plain window event carries its window id as its data.
        d->mWindowID = d->mData;
        d->mWindowType = kind == kEventWindowBegin ? Animation::kWindowPreBegin : Animation::kWindowPreEnd;
    } else if (auto const* mcguffin = GameMcGuffinEvent::Cast(event)) {
        const char* name = mcguffin->GetName();
        const bool begin = strcasecmp(name, "AnimWindowBegin") == 0;
        // Events calling other functions keep the window fields the core gave them.
        if (!begin && strcasecmp(name, "AnimWindowEnd") != 0)
            return;
        // The id becomes 0 if the first parameter is not a text literal; the window type is set
        // all the same.
        d->mWindowID = int32_t(McGuffinWindowName(*mcguffin->EventBlock()));
        d->mWindowType = begin ? Animation::kWindowPreBegin : Animation::kWindowPreEnd;
    }
}

} // namespace Morvek
