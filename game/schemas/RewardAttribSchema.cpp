// The attribute tags of a pickup the player collects by walking into it:
// the progression package it unlocks, its kind, the ability it runs on the
// collector, the effect it plays, how near the collector must come, whether
// it refills health or energy, its message and its multiplayer return.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

namespace Morvek {

void RegisterRewardAttribSchema()
{
    using namespace Def;
    using namespace AttribTags;
    static AttribTagSpec specs[] = {
        Named("reward_attribs", DT_BOOL),
        Named("reward_unlock_package", DT_STRING),
        Named("reward_type", DT_STRING),
        Named("reward_ability", DT_ASSET, 0, NameCrc("ASSET_TYPE_ABILITY")),
        Named("reward_effect", DT_ASSET, 0, NameCrc("ASSET_TYPE_VISUALFX")),
        NamedFloat("reward_pickup_radius", 1.0f),
        Named("reward_collect_again", DT_BOOL),
        Named("reward_refill_health", DT_BOOL),
        Named("reward_refill_shield", DT_BOOL),
        Named("reward_message", DT_STRING),
        Named("reward_respawns", DT_BOOL),
        NamedFloat("reward_respawn_delay", 0.0f),
        EndOfGroup(),
    };
    static AttribTagGroup group = SwitchedGroup("ATTRIB_GROUP_REWARD", "Reward", "reward_attribs",
                                                {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs);
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
