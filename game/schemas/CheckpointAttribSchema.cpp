// The attribute tags of a checkpoint: whether reaching it saves, and what
// the player's respawn does there.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

namespace Morvek {

void RegisterCheckpointAttribSchema()
{
    using namespace Def;
    using namespace AttribTags;
    static AttribTagSpec specs[] = {
        Named("checkpoint_attribs", DT_BOOL),
        Named("checkpoint_savepoint", DT_BOOL),   // reaching it commits the progress and saves
        Named("checkpoint_action", DT_INT),       // 0 the level's choice, 1 restart in place
        EndOfGroup(),
    };
    static AttribTagGroup group = SwitchedGroup("ATTRIB_GROUP_CHECKPOINT", "Checkpoint", "checkpoint_attribs",
                                                {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs);
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
