// The attribute tags of what may be targeted: the target priority that
// gives its social component its enemy type (and with it its weight as a
// target), how far beyond a search's radius it still counts, its faction and
// its social flags (what it stands as: without any it is nobody's enemy).

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

namespace Morvek {

void RegisterTargetingAttribSchema()
{
    using namespace Def;
    using namespace AttribTags;
    static AttribTagSpec specs[] = {
        Named("targeting_attribs", DT_BOOL),
        Named("target_priority", DT_INT),               // "eTargetPriority": 5 an enemy
        NamedFloat("extended_targetable_range", 0.0f),  // at most 40
        Named("faction", DT_STRING),
        Named("Social", DT_INT),                        // "eSocialFlags": 2 an ally, 4 an enemy; 0 stands nowhere
        EndOfGroup(),
    };
    static AttribTagGroup group = SwitchedGroup("ATTRIB_GROUP_TARGETING", "Targeting", "targeting_attribs",
                                                {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs);
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
