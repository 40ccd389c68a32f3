// The attributes through which level data makes an actor breakable: the
// destruction material of the object built from its model's tetrahedral mesh
// and the render material its pieces draw with, whether scripts alone wake
// it (the streaming by the player's distance leaves it be), when it breaks
// down and fades away (by default never: a tag the data leaves out reads its
// default), how hard sphere impacts push it, how many nodes its pieces may
// take and which of its nodes hold it where it stands, whether rigid bodies
// collide with its material, whether it is awake from its set-up on and
// whether a stand-in's body takes the mass of its kit nodes. The destruction
// manager reads them by CRC alone, so the data gives them under any element
// name of that CRC.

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
    static AttribTagSpec specs[] = {
        Named("ATTRIB_GROUP_DESTRUCTIBLE", DT_BOOL),
        Tag(0x37B9EC60, nullptr, DT_STRING),   // the destruction material's name
        Tag(0x7C44F200, nullptr, DT_BOOL),     // woken and put to sleep by scripts alone
        // The break-down: the broken fraction that starts it (negative:
        // never) and the seconds of its fade-out.
        Tag(0xF6DD92DC, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(-1.0f)),
        Tag(0x8165FA96, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(1.0f)),
        // The scale of the force a sphere impact puts on its nodes.
        Tag(0x755503B9, nullptr, DT_FLOAT, std::bit_cast<uint32_t>(1.0f)),
        // The nodes its kit object holds, as 1.4 times a share of its
        // tetrahedra (0: no more than the mesh's own, so it never cracks).
        Tag(0x549B8D08, nullptr, DT_FLOAT, 0),
        // The region of its rest shape whose nodes are anchored (0 none, 2
        // below the bottom plus the inset) and that inset.
        Tag(0x5A112B4D, nullptr, DT_INT, 0),
        Tag(0x57B3AC93, nullptr, DT_FLOAT, 0),
        Tag(0xCDCE7D21, nullptr, DT_BOOL),     // awake, its outer tets lend keyframed bodies to the physics world
        // The entity asks for a stand-in in the destruction kit: a fixed one
        // is part of its sector's static scenery, which pieces land on.
        Tag(0xB81D0F4C, nullptr, DT_BOOL),
        Tag(0xA344EC0A, nullptr, DT_STRING),   // the material its pieces draw with once it breaks
        Tag(0x3D9EEBA7, nullptr, DT_BOOL),     // awake in the kit from its set-up on
        Tag(0x188CE00A, nullptr, DT_BOOL),     // a stand-in's body weighs what its kit nodes weigh
        EndOfGroup(),
    };
    static AttribTagGroup group = SwitchedGroup("ATTRIB_GROUP_DESTRUCTIBLE", "Destructible", "ATTRIB_GROUP_DESTRUCTIBLE",
                                                {"ATTRIB_CLASS_ACTOR", "ATTRIB_CLASS_MARKER"}, specs);
    RegisterAttribTagGroup(&group);
}

} // namespace Morvek
