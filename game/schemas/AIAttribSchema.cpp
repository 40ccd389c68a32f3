// The attribute tags of AI characters that the AI manager and the spawners
// read, known to the data only by their CRCs: the AI type (any value makes
// an actor an AI, 13 a boss) and the boss camera's switch that a spawner
// copies onto what it spawns.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

namespace Morvek {

void RegisterAIAttribSchema()
{
    using namespace Def;
    using namespace AttribTags;
    static AttribTagSpec specs[] = {
        Named("ai_attribs", DT_BOOL),
        Tag(0x4BCCFBD7, nullptr, DT_INT, 0),    // AI type: 13 a boss
        Tag(0x47171271, nullptr, DT_BOOL, 0),   // considered by the boss camera
        EndOfGroup(),
    };
    static AttribTagGroup group =
        SwitchedGroup("ATTRIB_GROUP_ACTOR_AI", "AI", "ai_attribs", {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs);
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
