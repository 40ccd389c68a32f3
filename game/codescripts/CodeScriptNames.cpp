/*
 * Keeps one table of name texts per code script class and serves it in two forms. Scripts get
 * arrays of name hashes, built on first use and read by index through CodeScriptNames and
 * CodeScriptNameCount. The attribute system gets tag groups, built from the same texts by
 * RegisterCodeScriptAttribSchema, which leaves out names that are not attributes. Both forms hash
 * with NameCrc, so a script's lookup key matches the registered attribute. The cosine helper
 * stands apart from the tables.
 */
#include "game/codescripts/CodeScriptNames.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <array>
#include <cmath>
#include <vector>

namespace Morvek {

namespace {

using namespace Def;

// A name and, for an attribute, the kind of its value (0: not an attribute).
struct NameText {
    const char* text;
    DefTypeHandle kind;
};

// The schema loop drops entries of this kind, yet they still take up an index in the hash arrays.
// The row with "Lift" and "Drop" has 7 names but yields only 5 attribute specs.
constexpr DefTypeHandle kNotAttribute = 0;

// The texts, in each class's index order; a group's key is a flag attribute.
const std::array<std::vector<NameText>, size_t(CodeScriptClass::Count)> kTexts = {{
    {{"ATTRIB_GROUP_CODESCRIPT_ELECTRIFIEDOBJECT", DT_BOOL}, {"cs_ges_SparkVFX", DT_ASSET},
     {"cs_ges_MinSparkPause", DT_FLOAT}, {"cs_ges_MinSparkDuration", DT_FLOAT}},
    {{"ATTRIB_GROUP_CODESCRIPT_EXPLODABLEOBJECT", DT_BOOL}, {"cs_exp_damage", DT_FLOAT},
     {"cs_exp_blastradius", DT_FLOAT}, {"cs_exp_blastforce", DT_FLOAT}, {"cs_exp_ExplosionEffect", DT_ASSET},
     {"cs_exp_ExplosionEffect1", DT_ASSET}, {"cs_exp_ExplosionEffect2", DT_ASSET}, {"cs_exp_ExplosionEffect3", DT_ASSET},
     {"cs_exp_ExplosionEffect4", DT_ASSET}, {"cs_exp_ExplosionSoundFX", DT_ASSET}, {"cs_exp_delay", DT_FLOAT},
     {"cs_exp_DelaySoundFX", DT_ASSET}, {"cs_exp_DelayVFX", DT_ASSET}, {"cs_exp_camerashake", DT_ASSET},
     {"cs_exp_ExplosionCollisionTaggerType", DT_STRING}},
    {{"ATTRIB_GROUP_CODESCRIPT_VUROROBJECT", DT_BOOL}, {"cs_fob_GrabTimeThreshold", DT_FLOAT},
     {"cs_fob_DetachSound", DT_ASSET}, {"cs_fob_DetachVFX", DT_ASSET}, {"cs_fob_BreakOnDetach", DT_BOOL},
     {"Lift", kNotAttribute}, {"Drop", kNotAttribute}},
    {{"ATTRIB_GROUP_CODESCRIPT_LASERARMS", DT_BOOL}, {"cs_larm_BeamVFX", DT_ASSET}, {"cs_larm_ContactVFX", DT_ASSET},
     {"cs_larm_ExplosionVFX", DT_ASSET}, {"cs_larm_SparkVFX", DT_ASSET}, {"cs_larm_BeamDamage", DT_FLOAT},
     {"cs_larm_BeamVuror", DT_FLOAT}, {"cs_larm_BeamPulseDuration", DT_FLOAT}, {"cs_larm_AnimatedActor", DT_BOOL},
     {"cs_larm_Active", DT_BOOL}, {"Lift", kNotAttribute}, {"Replace", kNotAttribute}},
    {{"ATTRIB_GROUP_CODESCRIPT_LOOKATOBJECT", DT_BOOL}, {"cs_lookat_blocking", DT_BOOL},
     {"MsgNotifyVisibility", kNotAttribute}},
    {{"ATTRIB_GROUP_CODESCRIPT_QUORRLCILIA", DT_BOOL}, {"cs_cilia_BloodVFX", DT_ASSET},
     {"cs_cilia_ManagerName", DT_STRING}, {"cs_cilia_MaxVelocity", DT_FLOAT}, {"cs_cilia_GrabDistance", DT_FLOAT}},
    {{"ATTRIB_GROUP_CODESCRIPT_QUORRLCILIAMANAGER", DT_BOOL}, {"csm_ComputeGroups", DT_INT},
     {"csm_MaxSpeed", DT_FLOAT}, {"csm_MinSpeed", DT_FLOAT}, {"csm_SlowDownStep", DT_FLOAT}},
    {{"BlockRanged", kNotAttribute}, {"BlockRangedDirectionFront", kNotAttribute},
     {"BlockRangedDirectionFront", kNotAttribute}, {"BlockRangedDirectionLeftHand", kNotAttribute},
     {"BlockRangedAll", kNotAttribute}},
}};

// Mirrors kTexts position by position, so reordering or inserting a text shifts the index a script
// must use for each later name in that row.
struct NameTable {
    NameTable()
    {
        for (size_t c = 0; c < kTexts.size(); ++c)
            for (const NameText& name : kTexts[c])
                crcs[c].push_back(NameCrc(name.text));
    }
    std::array<std::vector<uint32_t>, size_t(CodeScriptClass::Count)> crcs;
};

// Hashed once per program run, on first use.
const NameTable& Names()
{
    static const NameTable table;
    return table;
}

constexpr uint32_t kInstanceTag = 0x1;

} // namespace

// The pointer stays valid until program exit because the table is never changed after
// construction. The class is used as an unchecked index, so it must be below Count.
const uint32_t* CodeScriptNames(CodeScriptClass c) { return Names().crcs[size_t(c)].data(); }
int CodeScriptNameCount(CodeScriptClass c) { return int(Names().crcs[size_t(c)].size()); }

float AutoBlockerFrontCosine()
{
    // std::cos takes radians; the result is computed on the first call and reused.
    static const float cosine = std::cos(kAutoBlockFrontAngle);
    return cosine;
}

// Builds the specs and groups on the first call only, then passes the same group objects to
// RegisterAttribTagGroup on every call. They are static so that the addresses handed over outlive
// the function.
void RegisterCodeScriptAttribSchema()
{
    static std::array<std::vector<AttribTagSpec>, size_t(CodeScriptClass::AutoBlocker)> specs;
    static std::array<AttribTagGroup, size_t(CodeScriptClass::AutoBlocker)> groups;
    static bool registered = false;
    if (!registered) {
        registered = true;
        for (size_t c = 0; c < specs.size(); ++c) {
            for (const NameText& name : kTexts[c])
                if (name.kind != kNotAttribute)
                    specs[c].push_back(AttribTagSpec{NameCrc(name.text), name.text, name.kind, 0, kDefNoAssetType,
                                                     kInstanceTag, nullptr, nullptr, nullptr, nullptr});
            // CurrentState goes only into the schema, not into kTexts, so it has no script index
            // and CodeScriptNameCount for this class stays at 12.
            if (c == size_t(CodeScriptClass::LaserArmObject))   // the arm's state, written by its level's scripts
                specs[c].push_back(AttribTagSpec{NameCrc("CurrentState"), "CurrentState", DT_INT, 0, kDefNoAssetType,
                                                 kInstanceTag, nullptr, nullptr, nullptr, nullptr});
            // An all-zero entry ends the list, as the group receives a bare pointer with no count.
            // It must be appended last, and before data() is taken below, since push_back may move
            // the storage.
            specs[c].push_back(AttribTagSpec{0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr});
            // Entry 0 of each row must be the group key. It also stays in the specs as an ordinary
            // DT_BOOL attribute.
            const char* group = kTexts[c][0].text;
            groups[c] = AttribTagGroup{NameCrc(group), group, group, NameCrc(group), {0, 0, 0, 0},
                                       specs[c].data(), 0, nullptr, nullptr, nullptr};
        }
    }
    for (AttribTagGroup& group : groups)
        RegisterAttribTagGroup(&group);
}

} // namespace Morvek
