// The attributes through which level data makes an actor breakable and sets
// how its destructible object is built, behaves and draws: its materials,
// its kit object's group and states, the collision kinds it answers, the
// switches its component copies into its flags at construction and when it
// binds its sibling components, the sub-meshes it hides and the strain its
// tet texture shows, when it breaks down and fades away, how hard impacts
// and pushes move it, which breakables it links with, what a stand-in it
// asks for is, and the volumes that carve, anchor or re-material it. A tag
// the data leaves out reads its default, which is what the component holds
// without an entity record (by default nothing is set, and an object never
// breaks down). The destruction manager reads them by CRC alone, so the data
// gives them under any element name of that CRC.

#include "game/schemas/AttribTagBuilders.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include <bit>
#include <cstdint>

namespace Morvek {

void RegisterDestructionAttribSchema()
{
    using namespace Def;
    using namespace AttribTags;
    const auto flag = [](uint32_t crc) { return Tag(crc, nullptr, DT_BOOL); };
    const auto number = [](uint32_t crc, float fallback = 0.0f) {
        return Tag(crc, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(fallback));
    };
    const auto whole = [](uint32_t crc, int32_t fallback = 0) { return Tag(crc, nullptr, DT_INT, DefValue(fallback)); };
    const auto text = [](uint32_t crc) { return Tag(crc, nullptr, DT_STRING); };
    static AttribTagSpec specs[] = {
        Named("ATTRIB_GROUP_DESTRUCTIBLE", DT_BOOL),
        // The kit object: its destruction material, the material its pieces
        // draw with once it breaks, the nodes it may take (as 1.4 times a
        // share of its tetrahedra; 0: no more than the mesh's own, so it never
        // cracks), its group (below 0 its own, 1 static, 2 the second group),
        // four states it starts in, a preparation step before its data is
        // read, and a stand-in's fallback to the mesh.
        text(0x37B9EC60), text(0xA344EC0A), number(0x549B8D08), whole(0x704FA785, -1),
        flag(0x42BDE395), flag(0x644F10D8), flag(0xBFE3E07B), flag(0xD7379993), flag(0xB6EB9E83), flag(0xADB4BD3E),
        // The collision kinds it answers (the fourth is answered unless set);
        // the second also lends its outer tets' keyframed bodies to the
        // physics world while it is awake.
        flag(0xE799E6F5), flag(0xCDCE7D21), flag(0x4D4CF489), flag(0x9C49EE66), flag(0xC5A6A0BA), flag(0xC4C3B3FE),
        // Switches the component copies at construction: bound to its sector,
        // full strain records, held while gripped, the set-up after its kit
        // object exists, grippable pieces, disabled until a charged push or
        // until any impact, woken and put to sleep by scripts alone, a fresh
        // collision group on an outward push, and debris-quality tet bodies.
        flag(0x066F1523), flag(0xB96A30C0), flag(0xCF6B52D5), flag(0x95679778), flag(0xA0A64AA3), flag(0xFA58E81E),
        flag(0x4116ACFF), flag(0x7C44F200), flag(0x9AECEE89), flag(0x3F0215D1),
        // Switches it copies when it binds its siblings: a target of the
        // swept-shape queries, no step-up onto its shield, no support from
        // its shield, and a shield of held islands alone after a fracture.
        flag(0xF32C2B44), flag(0xFF1BFC54), flag(0x52D346DD), flag(0xCAC5AE25),
        // Wake in the kit from its set-up on, and a stand-in's body weighing
        // what its kit nodes weigh.
        flag(0x3D9EEBA7), flag(0x188CE00A),
        // The sub-meshes it hides (0 none, 1 always, 2 while intact) and
        // which, and the strain range its tet texture shows.
        whole(0xD410617A), whole(0x98889020, 1), whole(0xAB111FBD, -1), number(0xFEB12386), number(0xC2BC1CDF, 1.0f),
        // The break-down: the broken fraction that starts it (negative:
        // never), the seconds of its fade-out and, set on the entity itself,
        // its target time.
        number(0xF6DD92DC, -1.0f), number(0x8165FA96, 1.0f), number(0x71E2D9B4),
        // The region of its rest shape whose nodes are anchored (0 none, 2
        // below the bottom plus the inset) and that inset.
        whole(0x5A112B4D), number(0x57B3AC93),
        // Pushes and impacts: the scale of a sphere impact's force and the
        // hold strength's multiplier, the force and hold of the plain, the
        // alternate and the charged push, an impact that frees anchored
        // nodes, a hit's push strength, a hit that pushes without fracturing,
        // and the drag of its moving pieces.
        number(0x755503B9, 1.0f), number(0x01645681), number(0xD36573C3), number(0xE67A0B4C), number(0x23E0E730),
        number(0x28D604D1), number(0xE60B8A53), flag(0xEA5D57F9), number(0xF8271C0D), flag(0x102EC3EF), number(0x87B6887B),
        // Breakables of one link group (0 or more) whose boxes overlap are linked.
        whole(0x22F06EC1, -1),
        // The entity asks for a stand-in in the destruction kit (a fixed one
        // is part of its sector's static scenery, which pieces land on), and
        // the kind of stand-in it is.
        flag(0xB81D0F4C), whole(0xE8C4EA4E),
        // Volumes: one that carves away the nodes inside it, one that anchors
        // them, whether a volume counts at all (set on the entity itself), the
        // anchoring and the material a set-up volume gives the nodes inside
        // it, and the material of the tetrahedra a mesh puts in a group.
        flag(0x8F61D296), flag(0xDBDE210E), flag(0x252471BF), flag(0xF6C11AB6), text(0x2C51259D), text(0xA3DBC396),
        EndOfGroup(),
    };
    static AttribTagGroup group = SwitchedGroup("ATTRIB_GROUP_DESTRUCTIBLE", "Destructible", "ATTRIB_GROUP_DESTRUCTIBLE",
                                                {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs);
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
