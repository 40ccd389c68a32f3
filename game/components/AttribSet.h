// AttribSet: the attributes a placed marker gives the entity it creates,
// the attributes a creator hands down to the markers nested under it, and
// the entity that owns what is created from them.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/defs/AttribMap.h"

namespace Morvek {

struct AttribSet {
    Def::AttribMap map;           // the marker's own attributes and what it inherited
    Def::AttribMap inheritable;   // handed to the markers nested under it
    RenID owner = kNoRen;

    AttribSet()
    {
        Def::DefInitAttribMap(map);
        Def::DefInitAttribMap(inheritable);
    }
    ~AttribSet()
    {
        Def::DefAttribMapClear(map);
        Def::DefAttribMapClear(inheritable);
    }
    AttribSet(const AttribSet&) = delete;
    AttribSet& operator=(const AttribSet&) = delete;

    bool Contains(uint32_t groupCrc) const { return Def::AttribMapHasTagInGroup(map, groupCrc); }
};

} // namespace Morvek
