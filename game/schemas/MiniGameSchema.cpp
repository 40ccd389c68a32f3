// Registration of the mini-game schema, in the shape the schema generator
// gives every schema: symbol maps, then each game's type before the type
// that lists them.

#include "game/schemas/MiniGameSchema.h"
#include "game/schemas/SchemaFieldBuilders.h"

#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <cstddef>

namespace Morvek {

using namespace Def;

// Each row gives a value, its short name and the enumerator's spelling. The last row is told by
// its null names and not by its value, since kNullButton is 0 as well. The header declares the
// array extern without a length, so other files cannot take its size and depend on that row. A new
// button needs a row here as well as its enumerator.
const SymbolMap kMiniGameButtons[] = {{kNullButton, "NullButton", "kNullButton"},
                                      {kJumpButton, "JumpButton", "kJumpButton"},
                                      {kGlaiveButton, "GlaiveButton", "kGlaiveButton"},
                                      {kPushButton, "PushButton", "kPushButton"},
                                      {kLightningButton, "LightningButton", "kLightningButton"},
                                      {kGripButton, "GripButton", "kGripButton"},
                                      {kTargetLockButton, "TargetLockButton", "kTargetLockButton"},
                                      {kBlockButton, "BlockButton", "kBlockButton"},
                                      {kDashButton, "DashButton", "kDashButton"},
                                      {0, nullptr, nullptr}};

namespace {

// Like the buttons, kNullStick shares the value 0 with the end row, so a search must stop at the
// null name.
const SymbolMap kSticks[] = {{kNullStick, "NullStick", "kNullStick"},
                             {kLeftStick, "LeftStick", "kLeftStick"},
                             {kRightStick, "RightStick", "kRightStick"},
                             {0, nullptr, nullptr}};
// Here 0 is a real style, kLeftRightRock, and there is no null entry: a zeroed eStickRockStyle
// therefore reads as left-right and not as unset.
const SymbolMap kRockStyles[] = {{kLeftRightRock, "LeftRightRock", "kLeftRightRock"},
                                 {kUpDownRock, "UpDownRock", "kUpDownRock"},
                                 {0, nullptr, nullptr}};

using namespace SchemaFields;

// Each row binds a data name to a member by offsetof, so the rows need not follow the order of the
// struct, but a renamed or retyped member must be changed in both places. The array is passed on
// without a length, which is why DefGenEndField must stay last.
DEF_MAP_FIELD gMatchFields[] = {
    Choice("eButton", offsetof(ButtonMatchMiniGameDef, eButton), kMiniGameButtons),
    Real("fTimeOut", offsetof(ButtonMatchMiniGameDef, fTimeOut), -1.0f),
    Flag("bFailMismatch", offsetof(ButtonMatchMiniGameDef, bFailMismatch), 0),
    DefGenEndField()};
// Takes the array above by pointer, so the fields come first in the file: objects here are
// initialized from top to bottom. The size and the offsets must come from the same struct.
DEF_MAP gMatch = DefGenType("DT_BUTTONMATCH_MINIGAME", "ButtonMatchMiniGameDef", sizeof(ButtonMatchMiniGameDef), gMatchFields);

// By default the window runs from 0.75 to 0.85 on a meter of length 1.0. Each default stands
// alone, so data that sets just fOpenTime to 0.9 gets a window that closes before it opens. The
// score starts at 0.5 and the miss change carries its own minus sign: five hits in a row add up to
// 1.0, five misses to 0. bSucceedOnHit is the one flag in this schema that defaults to 1.
DEF_MAP_FIELD gSwingFields[] = {
    Choice("eButton", offsetof(ButtonSwingMeterMiniGameDef, eButton), kMiniGameButtons),
    Real("fMeterTimeLength", offsetof(ButtonSwingMeterMiniGameDef, fMeterTimeLength), 1.0f),
    Real("fOpenTime", offsetof(ButtonSwingMeterMiniGameDef, fOpenTime), 0.75f),
    Real("fCloseTime", offsetof(ButtonSwingMeterMiniGameDef, fCloseTime), 0.85f),
    Int("iLoopCount", offsetof(ButtonSwingMeterMiniGameDef, iLoopCount), -1),
    Flag("bRebound", offsetof(ButtonSwingMeterMiniGameDef, bRebound), 0),
    Flag("bFailOnMiss", offsetof(ButtonSwingMeterMiniGameDef, bFailOnMiss), 0),
    Flag("bSucceedOnHit", offsetof(ButtonSwingMeterMiniGameDef, bSucceedOnHit), 1),
    Real("fScoreAtStart", offsetof(ButtonSwingMeterMiniGameDef, fScoreAtStart), 0.5f),
    Real("fScoreChangeOnHit", offsetof(ButtonSwingMeterMiniGameDef, fScoreChangeOnHit), 0.1f),
    Real("fScoreChangeOnMiss", offsetof(ButtonSwingMeterMiniGameDef, fScoreChangeOnMiss), -0.1f),
    DefGenEndField()};
DEF_MAP gSwing =
    DefGenType("DT_BUTTONSWINGMETER_MINIGAME", "ButtonSwingMeterMiniGameDef", sizeof(ButtonSwingMeterMiniGameDef), gSwingFields);

// The percentages are fractions, with 1.0 as full, so the default gain of 0.1 is a tenth of the
// way. fLossRate is given as a positive number, unlike the swing meter's fScoreChangeOnMiss.
// fStartPct defaults to 0, which is already the level bFailAtZeroPct names, so data that sets that
// flag should be checked for its start value too.
DEF_MAP_FIELD gMashFields[] = {
    Choice("eButton", offsetof(ButtonMashMiniGameDef, eButton), kMiniGameButtons),
    Real("fTimeOut", offsetof(ButtonMashMiniGameDef, fTimeOut), -1.0f),
    Real("fStartPct", offsetof(ButtonMashMiniGameDef, fStartPct), 0.0f),
    Real("fGainRate", offsetof(ButtonMashMiniGameDef, fGainRate), 0.1f),
    Real("fLossRate", offsetof(ButtonMashMiniGameDef, fLossRate), 0.1f),
    Real("fSucceedPct", offsetof(ButtonMashMiniGameDef, fSucceedPct), 1.0f),
    Flag("bFailAtZeroPct", offsetof(ButtonMashMiniGameDef, bFailAtZeroPct), 0),
    Flag("bSucceedAtFullPct", offsetof(ButtonMashMiniGameDef, bSucceedAtFullPct), 0),
    DefGenEndField()};
DEF_MAP gMash = DefGenType("DT_BUTTONMASH_MINIGAME", "ButtonMashMiniGameDef", sizeof(ButtonMashMiniGameDef), gMashFields);

// With 0 as stick up, the default swipe from 0 to 180 degrees goes from up to down.
DEF_MAP_FIELD gSwipeFields[] = {
    Choice("eStick", offsetof(StickSwipeMiniGameDef, eStick), kSticks),
    Real("fTimeOut", offsetof(StickSwipeMiniGameDef, fTimeOut), -1.0f),
    Real("fStartAngle", offsetof(StickSwipeMiniGameDef, fStartAngle), 0.0f),
    Real("fEndAngle", offsetof(StickSwipeMiniGameDef, fEndAngle), 180.0f),
    Flag("bFailMismatch", offsetof(StickSwipeMiniGameDef, bFailMismatch), 0),
    DefGenEndField()};
DEF_MAP gSwipe = DefGenType("DT_STICKSWIPE_MINIGAME", "StickSwipeMiniGameDef", sizeof(StickSwipeMiniGameDef), gSwipeFields);

// The percentage fields and flags repeat the mash game's names and defaults, so a change to one
// set probably belongs in the other. The default fClearZone of 0.3 lies below fInnerDeadZone at
// 0.7, which leaves a band of 0.4 between them.
DEF_MAP_FIELD gRockFields[] = {
    Choice("eStick", offsetof(StickRockMiniGameDef, eStick), kSticks),
    Choice("eStickRockStyle", offsetof(StickRockMiniGameDef, eStickRockStyle), kRockStyles),
    Real("fTimeOut", offsetof(StickRockMiniGameDef, fTimeOut), -1.0f),
    Real("fClearZone", offsetof(StickRockMiniGameDef, fClearZone), 0.3f),
    Real("fInnerDeadZone", offsetof(StickRockMiniGameDef, fInnerDeadZone), 0.7f),
    Real("fStartPct", offsetof(StickRockMiniGameDef, fStartPct), 0.0f),
    Real("fGainRate", offsetof(StickRockMiniGameDef, fGainRate), 0.1f),
    Real("fLossRate", offsetof(StickRockMiniGameDef, fLossRate), 0.1f),
    Real("fSucceedPct", offsetof(StickRockMiniGameDef, fSucceedPct), 1.0f),
    Flag("bFailAtZeroPct", offsetof(StickRockMiniGameDef, bFailAtZeroPct), 0),
    Flag("bSucceedAtFullPct", offsetof(StickRockMiniGameDef, bSucceedAtFullPct), 0),
    DefGenEndField()};
DEF_MAP gRock = DefGenType("DT_STICKROCK_MINIGAME", "StickRockMiniGameDef", sizeof(StickRockMiniGameDef), gRockFields);

// Each row needs two offsets, the pointer's and that of its own count, plus the element type. The
// counts share one type, so a row that names another game's count would still compile and give its
// table the wrong length.
DEF_MAP_FIELD gMiniGameFields[] = {
    Table("tButtonMatchGame", offsetof(MiniGameDef, tButtonMatchGame), offsetof(MiniGameDef, mButtonMatchCount), DefHandle(&gMatch)),
    Table("tButtonSwingMeterGame", offsetof(MiniGameDef, tButtonSwingMeterGame), offsetof(MiniGameDef, mButtonSwingMeterCount), DefHandle(&gSwing)),
    Table("tButtonMashGame", offsetof(MiniGameDef, tButtonMashGame), offsetof(MiniGameDef, mButtonMashCount), DefHandle(&gMash)),
    Table("tStickSwipeGame", offsetof(MiniGameDef, tStickSwipeGame), offsetof(MiniGameDef, mStickSwipeCount), DefHandle(&gSwipe)),
    Table("tStickRockGame", offsetof(MiniGameDef, tStickRockGame), offsetof(MiniGameDef, mStickRockCount), DefHandle(&gRock)),
    DefGenEndField()};
DEF_MAP gMiniGame = DefGenType("DT_MINIGAME", "MiniGameDef", sizeof(MiniGameDef), gMiniGameFields);

// Ties each map to the name it is registered under; the null pair ends the list.
const DefSchemaSymbols kSymbols[] = {{"MiniGameButton", kMiniGameButtons},
                                     {"MiniGameStick", kSticks},
                                     {"MiniGameStickRockStyle", kRockStyles},
                                     {nullptr, nullptr}};
// A type left out here is not registered by this schema, even if a table above holds its handle.
// New types go before the null end mark, ahead of any type that refers to them.
DEF_MAP* const kTypes[] = {&gMatch, &gSwing, &gMash, &gSwipe, &gRock, &gMiniGame, nullptr};

} // namespace

// Built from the type's address, just as the element handles of the tables are. Calling it does
// not register the schema.
DefTypeHandle MiniGameDefType() { return DefHandle(&gMiniGame); }

// Hands the maps and types over in one call. There is no guard against a second call here.
void RegisterMiniGameSchema()
{
    // The descriptor is local and gone on return, but the arrays it points to last as long as the
    // program. The members not set here keep whatever DefGeneratedSchema gives them.
    DefGeneratedSchema schema;
    schema.mSymbols = kSymbols;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
