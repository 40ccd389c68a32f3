// The attributes of the grip's throw abilities that the throw-target search
// reads: the link from a throw ability to its search entry (a group key and
// the entry's name) and the entry's cone and range. Their names are not
// known, so the tags are registered by CRC alone; an attribute map keeps
// only registered tags, so without them no search could ever be read.

#include "game/schemas/GameSchemas.h"
#include "game/schemas/AttribTagBuilders.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <vector>

namespace Morvek {

namespace {

using namespace Def;
using namespace AttribTags;

std::vector<AttribTagSpec> Specs()
{
    std::vector<AttribTagSpec> specs = {
        Named("grip_throw_search_attribs", DT_BOOL),
        Tag(kGripSearchGroupAttrib, nullptr, DT_INT),
        Tag(kGripSearchEntryAttrib, nullptr, DT_STRING),
        Tag(kGripSearchCloseHorizontalAttrib, nullptr, DT_FLOAT),
        Tag(kGripSearchCloseVerticalAttrib, nullptr, DT_FLOAT),
        Tag(kGripSearchHorizontalAttrib, nullptr, DT_FLOAT),
        Tag(kGripSearchVerticalAttrib, nullptr, DT_FLOAT),
        Tag(kGripSearchRangeAttrib, nullptr, DT_FLOAT),
    };
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterGripAbilityAttribSchema()
{
    static std::vector<AttribTagSpec> specs = Specs();
    static AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_ABILITY_GRIP_THROW", "Grip Throw",
                                                            "grip_throw_search_attribs", {"ATTRIB_CLASS_ABILITY"},
                                                            specs.data());
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
