// The attributes of sound volumes: the mixer presets a plane volume turns on
// for the entity's far and near side when it is crossed.

#include "game/schemas/GameSchemas.h"
#include "game/schemas/AttribTagBuilders.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <vector>

namespace Morvek {

namespace {

std::vector<Def::AttribTagSpec> MixerPresetSpecs()
{
    using namespace AttribTags;
    std::vector<Def::AttribTagSpec> specs = {
        Named("mixer_preset_attribs", Def::DT_BOOL),
        Named("PresetToActivateOnFarSide", Def::DT_STRING),
        Named("PresetToActivateOnNearSide", Def::DT_STRING),
    };
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterMixerPresetAttribSchema()
{
    static std::vector<Def::AttribTagSpec> specs = MixerPresetSpecs();
    static Def::AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_MIXER_PRESETS", "Mixer Presets",
                                                                 "mixer_preset_attribs", {"ATTRIB_CLASS_MARKER"},
                                                                 specs.data());
    Def::RegisterAttribTagGroup(&group);
}

} // namespace Morvek
