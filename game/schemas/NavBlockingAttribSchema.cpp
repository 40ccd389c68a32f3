// The attributes that decide whether a physical Ren may block the
// navigation graph while it rests: one forces it to be considered whatever
// its size and mass, the other keeps it out of the graph's way.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

namespace Morvek {

void RegisterNavBlockingAttribSchema()
{
    using namespace Def;
    using namespace AttribTags;
    static AttribTagSpec specs[] = {
        Named("ATTRIB_GROUP_NAV_BLOCKING", DT_BOOL),
        Named("blockNavGraph", DT_BOOL),
        Named("doNotBlockNavGraph", DT_BOOL),
        EndOfGroup(),
    };
    static AttribTagGroup group = SwitchedGroup("ATTRIB_GROUP_NAV_BLOCKING", "Navigation Blocking", "ATTRIB_GROUP_NAV_BLOCKING",
                                                {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs);
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
