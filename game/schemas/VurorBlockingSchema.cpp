// Registration of the vazid-blocking schema: the entry type before the
// parameters that hold one as their defaults and a list of them. An entry
// left without percentages or threshold says "not given" (-1) in each.

#include "game/schemas/VurorBlockingSchema.h"
#include "game/schemas/SchemaFieldBuilders.h"

#include "JovTech/Core/LibJOV/defs/DefGeneratedSchema.h"

#include <cstddef>

namespace Morvek {

using namespace Def;

// Stands outside the unnamed namespace because the header declares it extern. A const array at
// namespace scope would otherwise be private to this source file; the header's declaration, seen
// first, gives it external linkage. The names are matched as text, so "Glaive Throw" and the two
// dash names keep their space. The null name ends the map, since 0 is also the value of None.
const SymbolMap kCounterTypeSymbols[] = {{0, "None", "COUNTER_NONE"},
                                         {1, "Glaive", "COUNTER_GLAIVE"},
                                         {2, "Glaive Throw", "COUNTER_GLAIVE_THROW"},
                                         {3, "Push", "COUNTER_PUSH"},
                                         {4, "Lightning", "COUNTER_LIGHTNING"},
                                         {5, "Grip", "COUNTER_GRIP"},
                                         {6, "Repulse", "COUNTER_REPULSE"},
                                         {7, "Dash Push", "COUNTER_DASH_PUSH"},
                                         {8, "Dash Lightning", "COUNTER_DASH_LIGHTNING"},
                                         {0, nullptr, nullptr}};

namespace {

using namespace SchemaFields;
using Entry = VurorBlockingEntryDef;
using Params = VurorBlockingParamsDef;

// The three numbers start at -1 because 0 is a real setting: a list entry with a block percentage
// of 0 asks for no blocking, while -1 keeps the default. With defaults of 40 to block and 10 to
// counter, an entry that gives just a counter of 25 ends up as 40 and 25.
DEF_MAP_FIELD gEntryFields[] = {Choice("mAttackType", offsetof(Entry, mAttackType), kCounterTypeSymbols),
                                Int("mSpamDetectionThreshold", offsetof(Entry, mSpamDetectionThreshold), -1),
                                Real("mBlockPercentage", offsetof(Entry, mBlockPercentage), -1.0f),
                                Real("mCounterPercentage", offsetof(Entry, mCounterPercentage), -1.0f),
                                Text("mBlockAbility", offsetof(Entry, mBlockAbility)),
                                Text("mCounterAbility", offsetof(Entry, mCounterAbility)),
                                Text("mSpamResponseAbility", offsetof(Entry, mSpamResponseAbility)),
                                AssetLink("mSpamResponseAbilityGroup", offsetof(Entry, mSpamResponseAbilityGroup),
                                          kDefNoAssetType),
                                DefGenEndField()};
DEF_MAP gEntry = DefGenType("DT_VUROR_BLOCKING_ENTRY", "VurorBlockingEntryDef", sizeof(Entry), gEntryFields);

// The defaults are one entry held inside the record, so their row needs just the entry type and an
// offset; the list is a pointer with a count and goes through Table. Both use gEntry, which is why
// it is defined first.
DEF_MAP_FIELD gParamsFields[] = {
    AssetLink("mVurorBlockingAbilityGroup", offsetof(Params, mVurorBlockingAbilityGroup), kDefNoAssetType),
    DefGenField("mVurorBlockingDefaults", DefHandle(&gEntry), offsetof(Params, mVurorBlockingDefaults)),
    Table("mVurorBlockingList", offsetof(Params, mVurorBlockingList), offsetof(Params, mVurorBlockingListCount),
          DefHandle(&gEntry)),
    Real("mSpamDetectionWindow", offsetof(Params, mSpamDetectionWindow), 0.0f),
    DefGenEndField()};
DEF_MAP gParams = DefGenType("DT_VUROR_BLOCKING_PARAMS", "VurorBlockingParamsDef", sizeof(Params), gParamsFields);

const DefSchemaSymbols kSymbols[] = {{"eCounterType", kCounterTypeSymbols}, {nullptr, nullptr}};
DEF_MAP* const kTypes[] = {&gEntry, &gParams, nullptr};

} // namespace

// gParams and gEntry are private to this source file, so other schemas reach the two types through
// these functions.
DefTypeHandle VurorBlockingParamsDefType() { return DefHandle(&gParams); }
DefTypeHandle VurorBlockingEntryDefType() { return DefHandle(&gEntry); }

void RegisterVurorBlockingSchema()
{
    // Neither mHash nor mAssets is set: these records have no asset type of their own and are held
    // by other data.
    DefGeneratedSchema schema;
    schema.mSymbols = kSymbols;
    schema.mTypes = kTypes;
    RegisterGeneratedSchema(schema);
}

} // namespace Morvek
