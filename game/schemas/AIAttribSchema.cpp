// The attribute tags of AI characters that the AI manager and the spawners
// read, known to the data only by their CRCs: the AI type (any value makes
// an actor an AI, 13 a boss) and the boss camera's switch that a spawner
// copies onto what it spawns; the mover's radius, whether it may fly or jump,
// and the steering behaviours' update times.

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
        Tag(0x50E05FA3, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(0.48f)),   // mover radius
        Tag(0x70696F72, nullptr, DT_BOOL, 0),   // may fly
        Tag(0xA29FD899, nullptr, DT_BOOL, 0),   // may jump
        NamedFloat("ai_evade_repath_time", 1.0f),
        NamedFloat("ai_wander_min_update", 3.0f),
        NamedFloat("ai_wander_max_update", 6.0f),
        EndOfGroup(),
    };
    static AttribTagGroup group =
        SwitchedGroup("ATTRIB_GROUP_ACTOR_AI", "AI", "ai_attribs", {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs);
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
