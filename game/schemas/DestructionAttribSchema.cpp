// The attribute through which level data makes an actor breakable: the
// destruction material of the object built from its model's tetrahedral
// mesh. The destruction manager reads it by CRC alone, so the data gives it
// under any element name of that CRC.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

namespace Morvek {

void RegisterDestructionAttribSchema()
{
    using namespace Def;
    using namespace AttribTags;
    static AttribTagSpec specs[] = {
        Named("ATTRIB_GROUP_DESTRUCTIBLE", DT_BOOL),
        Tag(0x37B9EC60, nullptr, DT_STRING),   // the destruction material's name
        EndOfGroup(),
    };
    static AttribTagGroup group = SwitchedGroup("ATTRIB_GROUP_DESTRUCTIBLE", "Destructible", "ATTRIB_GROUP_DESTRUCTIBLE",
                                                {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs);
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
