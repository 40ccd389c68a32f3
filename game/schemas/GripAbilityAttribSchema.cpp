// The attributes of the grip's throw abilities that the throw-target search
// reads: the link from a throw ability to its search entry (a group key and
// the entry's name) and the entry's cone and range. Their names are not
// known, so the tags are registered by CRC alone; an attribute map keeps
// only registered tags, so without them no search could ever be read.
// Beside them, the tunables of the grip, push and combo starts: the named
// lift, hold and move records and those known only by their CRCs. A lift's
// height, time and pull and a throw's speed, flight and guidance have
// defaults that lift and throw a crate-sized body, so an ability that names
// none of them still lifts and throws.

#include "game/schemas/GameSchemas.h"
#include "game/schemas/AttribTagBuilders.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <bit>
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

std::vector<AttribTagSpec> PowerSpecs()
{
    std::vector<AttribTagSpec> specs = {Named("ability_vurorgrip_attribs", DT_BOOL)};
    for (const char* name :
         {"ability_translate_gravitate_offset", "ability_translate_havok_vuror",
          "ability_translate_magic_havok_counter_vuror_scaler", "ability_translate_havok_linear_damping",
          "ability_translate_havok_angular_damping", "ability_translate_havok_max_angular_velocity",
          "ability_translate_havok_max_linear_velocity", "ability_lift_havok_vuror",
          "ability_lift_magic_havok_counter_vuror_scaler", "ability_lift_havok_linear_damping",
          "ability_lift_havok_angular_damping", "ability_lift_havok_max_linear_velocity",
          "ability_lift_havok_max_angular_velocity", "ability_hold_havok_linear_damping",
          "ability_hold_havok_angular_damping", "ability_hold_havok_max_linear_velocity",
          "ability_hold_havok_max_angular_velocity", "ability_vurorgrip_rank2_group_selection_radius",
          "ability_vurorgrip_rank2_group_max_objects", "ability_vurorgrip_rank2_group_max_signifcant_objects",
          "ability_vurorgrip_rank3_group_selection_radius", "ability_vurorgrip_rank3_group_max_objects",
          "ability_vurorgrip_rank3_group_max_signifcant_objects", "ability_distance_min_limit",
          "ability_distance_max_limit"})
        specs.push_back(Named(name, DT_FLOAT));
    struct Entry {
        uint32_t crc;
        DefTypeHandle type;
        float fallback = 0.0f;
    };
    const Entry entries[] = {
        // The lift: height, longest time and pull; distance interpolation (switch, reach, far and near height).
        {0x7132597F, DT_FLOAT, 2.0f}, {0x38ACB457, DT_FLOAT, 1.5f}, {0x59FF5D3D, DT_FLOAT, 40.0f},
        {0xDCAFEDD2, DT_BOOL}, {0x544C95CD, DT_FLOAT}, {0xFDBD16CB, DT_FLOAT}, {0xC1B02992, DT_FLOAT},
        // The linked hold ability (entry name, group key), whether it reaches a secondary object; the slot's extras.
        {0xF4FD52BE, DT_STRING}, {0x7DABF092, DT_INT}, {0xAD93B6F0, DT_BOOL}, {0x9CEAC721, DT_FLOAT},
        {0x6442FE59, DT_FLOAT},
        // The throw: speed, longest flight, guidance, two carried values (the second in degrees).
        {0x8666E825, DT_FLOAT, 20.0f}, {0x30793A60, DT_FLOAT, 2.0f}, {0xBF1ADD9C, DT_FLOAT, 0.5f},
        {0x58313DD9, DT_FLOAT}, {0x35E2CA6E, DT_FLOAT},
        // The choke's six values and its duration (also the AI throws' timer).
        {0xDE922BE0, DT_FLOAT}, {0xDF9EB154, DT_FLOAT}, {0xA31B875E, DT_FLOAT}, {0xAF035459, DT_FLOAT},
        {0x41684CE3, DT_FLOAT}, {0x3733C74F, DT_FLOAT}, {0x26AE1494, DT_FLOAT},
        // The AI's throws: hold time, steering period, chance of the linked throw, the sideways throw.
        {0x9EC2BFA8, DT_FLOAT}, {0x22EA6256, DT_FLOAT}, {0x85D2E42D, DT_FLOAT}, {0xE1A25C46, DT_BOOL},
        // The pushes: extra distance, speed, the cone (yaw, switch), the BB curve, the ABB hold vector and
        // follow-up time, the spike cross's centre, side offset and lifetime.
        {0x4B0440EC, DT_FLOAT}, {0x43583478, DT_FLOAT}, {0x826EDA36, DT_FLOAT}, {0x5ADDF216, DT_BOOL},
        {0x00102CAD, DT_FLOAT}, {0x553E2AFA, DT_FLOAT}, {0x6C9E1054, DT_FLOAT}, {0x4121D7A1, DT_FLOAT},
        {0x7D2CE8F8, DT_FLOAT}, {0x0EEE3B36, DT_FLOAT}, {0x384093F6, DT_FLOAT}, {0xD782F8C8, DT_FLOAT},
        {0xEAA0ED2C, DT_FLOAT},
        // The glaive throw: spin, catch time, catch-arming and catch distances, arrival distance, vertical
        // homing limit, search radius, arc and side (height or offset, share of a leg), roll (peak share,
        // amplitude), hit, catch and thrown cues.
        {0x654D5246, DT_FLOAT}, {0x71172EF7, DT_FLOAT}, {0x0E75DAAA, DT_FLOAT}, {0xA64B644F, DT_FLOAT},
        {0x84E0CBF9, DT_FLOAT}, {0x038C28CE, DT_FLOAT}, {0x86D9D7D6, DT_FLOAT}, {0x74A50495, DT_FLOAT},
        {0xE0C89491, DT_FLOAT}, {0x49FE8DBF, DT_FLOAT}, {0xF1E9D36A, DT_FLOAT}, {0x0FB6BE59, DT_FLOAT},
        {0xFE243858, DT_FLOAT}, {0xF7F0DE4A, DT_INT}, {0xA3FD1947, DT_INT}, {0xF6BB4CE3, DT_INT},
        {0xBA2AD578, DT_VEC3},
        // The impale: hold time, impale and release forces, the carrying effect hook, the fallback bone.
        {0x779D331E, DT_FLOAT}, {0x40987213, DT_FLOAT}, {0xA13A5CF8, DT_FLOAT}, {0x249CBBF6, DT_INT},
        {0xC9290629, DT_STRING},
        // The linked abilities D (a grip throw's throw) and H (a combo's follow-up): asset, group, entry name.
        {0xA5DE7002, DT_INT}, {0x0C4CDBAF, DT_INT}, {0xB8235B3D, DT_STRING},
        {0xBA60A098, DT_INT}, {0xD3934C37, DT_INT}, {0x86E4FAB9, DT_STRING},
    };
    for (const Entry& e : entries)
        specs.push_back(Tag(e.crc, nullptr, e.type, e.type == DT_FLOAT ? std::bit_cast<uint32_t>(e.fallback) : 0));
    specs.push_back(EndOfGroup());
    return specs;
}

// What a lifted object says of itself: whether a group lift may take it beside its target.
std::vector<AttribTagSpec> LiftedSpecs()
{
    // And what an impaled victim keeps: the bone the blade sticks in, and
    // whether its death at the impact ends the thrower's grip hold.
    return {Named("vurorgrip_lifted_attribs", DT_BOOL), Named("ability_lift_can_be_secondary_object", DT_BOOL),
            Tag(0xEF1262DA, nullptr, DT_INT), Tag(0x46090249, nullptr, DT_BOOL), EndOfGroup()};
}

} // namespace

void RegisterGripAbilityAttribSchema()
{
    static std::vector<AttribTagSpec> liftedSpecs = LiftedSpecs();
    static AttribTagGroup lifted = AttribTags::SwitchedGroup("ATTRIB_GROUP_ACTOR_VURORGRIP_LIFTED", "Grip Lifted",
                                                             "vurorgrip_lifted_attribs",
                                                             {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"},
                                                             liftedSpecs.data());
    RegisterAttribTagGroup(&lifted);
    static std::vector<AttribTagSpec> powerSpecs = PowerSpecs();
    static AttribTagGroup powers = AttribTags::SwitchedGroup("ATTRIB_GROUP_ABILITY_VURORGRIP", "Grip and Push",
                                                             "ability_vurorgrip_attribs", {"ATTRIB_CLASS_ABILITY"},
                                                             powerSpecs.data());
    RegisterAttribTagGroup(&powers);
    static std::vector<AttribTagSpec> specs = Specs();
    static AttribTagGroup group = AttribTags::SwitchedGroup("ATTRIB_GROUP_ABILITY_GRIP_THROW", "Grip Throw",
                                                            "grip_throw_search_attribs", {"ATTRIB_CLASS_ABILITY"},
                                                            specs.data());
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
