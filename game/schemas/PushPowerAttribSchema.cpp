// The attributes of the push powers, known only by their CRCs: the push
// routine's force range, charge, tilt, redirect search and the two falloff
// curves of objects and characters; the dash, the picked-up and thrown
// objects; the push damage and the dash push; the repulse and vazid-wave
// charge levels, their effects and linked level abilities; the waves'
// widths, cones and switches. Beside them what
// a pushed Ren says of itself: its push scale (1 unless it says otherwise),
// its mass factor (below 0: the player's push-by-mass curve decides) and
// the bone a ground-bound AI is pushed at; and the pusher's charge bonus and
// the height above its feet its pushes leave from.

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

struct Entry {
    uint32_t crc;
    DefTypeHandle type;
    float fallback = 0.0f;
};

std::vector<AttribTagSpec> Build(const char* switchName, std::initializer_list<Entry> entries)
{
    std::vector<AttribTagSpec> specs = {Named(switchName, DT_BOOL)};
    for (const Entry& e : entries)
        specs.push_back(Tag(e.crc, nullptr, e.type, e.type == DT_FLOAT ? std::bit_cast<uint32_t>(e.fallback) : 0));
    specs.push_back(EndOfGroup());
    return specs;
}

} // namespace

void RegisterPushPowerAttribSchema()
{
    static std::vector<AttribTagSpec> abilitySpecs = Build(
        "ability_push_power_attribs",
        {
            // The push routine: kind, force range, full charge, tilt, hold, the redirect search, the second curve.
            {0x85695ACA, DT_INT}, {0x4121D7A1, DT_FLOAT}, {0x7D2CE8F8, DT_FLOAT}, {0xD2D39A62, DT_FLOAT},
            {0x2D5ABB4A, DT_FLOAT}, {0x11578413, DT_FLOAT}, {0x553E2AFA, DT_FLOAT}, {0x2F28FA2B, DT_BOOL},
            {0x5CF8A478, DT_FLOAT}, {0x94379089, DT_FLOAT}, {0x69794E08, DT_BOOL},
            // Falloff of objects, then of characters: starts, ends, middle keys of the two curves.
            {0x32B74E12, DT_FLOAT}, {0xA5ADA557, DT_FLOAT}, {0x35A3BC40, DT_FLOAT}, {0xFD91714B, DT_FLOAT},
            {0x8A37BA5B, DT_FLOAT}, {0x2C40B1EF, DT_FLOAT}, {0xBC8E26BA, DT_FLOAT}, {0x1AF92D0E, DT_FLOAT},
            {0xAF6A8535, DT_FLOAT}, {0xA88E33B6, DT_FLOAT}, {0x97DD3903, DT_FLOAT}, {0x1EAFA307, DT_FLOAT},
            {0x467EBFD4, DT_FLOAT}, {0xC1D87497, DT_FLOAT}, {0xB0F53555, DT_FLOAT}, {0x3753FE16, DT_FLOAT},
            // Hit effect, attack pitch, dash speed, the object's asset and pool, throw speed and spin.
            {0x4D1162EB, DT_INT}, {0x00102CAD, DT_FLOAT}, {0x57453275, DT_FLOAT}, {0xB671D5D8, DT_INT},
            {0x1B7A9E46, DT_INT}, {0xFB2827B7, DT_FLOAT}, {0x33824E08, DT_FLOAT},
            // Push damage and the dash push: bodies, kill effect, sweep radius and offset, impact and cone, distance.
            {0x9B7753B0, DT_BOOL}, {0xFA4DB975, DT_INT}, {0x84B12DEA, DT_FLOAT}, {0x4E6062EF, DT_FLOAT},
            {0x82CA6271, DT_FLOAT}, {0x0C456592, DT_FLOAT}, {0xA58E2E9D, DT_FLOAT}, {0x16C1656B, DT_FLOAT},
            {0xDBD53889, DT_FLOAT},
            // Charges: three level times and effects, full-charge effect and its second point, the slam's
            // effect and count, the wave's loop cue, the AI's charge time.
            {0x6A455D72, DT_FLOAT}, {0xA1198ED7, DT_FLOAT}, {0x278DFC79, DT_FLOAT}, {0x1CBCAC1E, DT_INT},
            {0x21DC85AE, DT_INT}, {0x667CFF7E, DT_INT}, {0x46D86942, DT_INT}, {0x9CB0FBE5, DT_STRING},
            {0x5E7807AF, DT_INT}, {0x46DA5824, DT_INT}, {0xA65389CA, DT_INT}, {0x9EC2BFA8, DT_FLOAT},
            {0xB9FD4CD6, DT_STRING},
            // Waves: width and cone from launch to end, charged, stop at the target, the block's effect and
            // cue, the rank flag handed on.
            {0x62D1820B, DT_FLOAT}, {0x51B258DE, DT_FLOAT}, {0xB7D2F73F, DT_FLOAT}, {0xA0586404, DT_BOOL},
            {0x0C0A605E, DT_BOOL}, {0xA5404E47, DT_BOOL}, {0x4BDAA000, DT_INT}, {0x0585CBC6, DT_BOOL},
            // Linked abilities A, C, E, G, level 3 and F: asset, group, entry name.
            {0x8FEB0980, DT_INT}, {0x59D92767, DT_INT}, {0x0FE69059, DT_STRING}, {0xD7363DE3, DT_INT},
            {0x35895A99, DT_INT}, {0x38F4B571, DT_STRING}, {0x0D066D9D, DT_INT},
            {0x4C87B1A4, DT_INT}, {0xE953E2FE, DT_STRING}, {0x90098CEB, DT_INT}, {0x29E08AE2, DT_INT},
            {0xE8E61FE3, DT_STRING}, {0xEC68A930, DT_INT}, {0x8649C728, DT_INT}, {0xEA3818C4, DT_STRING},
            {0x9D06132E, DT_INT}, {0x6B283621, DT_INT}, {0x2492ED13, DT_STRING},
        });
    static AttribTagGroup abilities = AttribTags::SwitchedGroup("ATTRIB_GROUP_ABILITY_PUSH_POWERS", "Push Powers",
                                                                "ability_push_power_attribs", {"ATTRIB_CLASS_ABILITY"},
                                                                abilitySpecs.data());
    RegisterAttribTagGroup(&abilities);
    static std::vector<AttribTagSpec> renSpecs = Build("push_target_attribs", {
                                                                                  {0x7D042EBA, DT_FLOAT},
                                                                                  {0x95329863, DT_FLOAT, 1.0f},
                                                                                  {0x1D1AD719, DT_FLOAT, 1.0f},
                                                                                  {0x0E543D26, DT_FLOAT, -1.0f},
                                                                                  {0x9EFA23D0, DT_STRING},
                                                                                  {0xF5214D9E, DT_BOOL},
                                                                                  {0x341782B0, DT_FLOAT},
                                                                              });
    static AttribTagGroup rens = AttribTags::SwitchedGroup("ATTRIB_GROUP_ACTOR_PUSH_TARGET", "Push Target",
                                                           "push_target_attribs",
                                                           {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, renSpecs.data());
    RegisterAttribTagGroup(&rens);
}

} // namespace Morvek
