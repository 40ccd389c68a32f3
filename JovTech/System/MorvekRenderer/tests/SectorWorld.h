#pragma once
// A small sector world for the sector tests: "UNSECTORED" (0), then the
// named sectors in order; portal pairs added by name. Every test starts and
// ends with empty tables.

#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace Morvek::test {

inline VintraMath::Vec4 P(float x, float y, float z) { return VintraMath::Vec4(x, y, z, 1.0f); }
inline VintraMath::Vec4 D(float x, float y, float z) { return VintraMath::Vec4(x, y, z, 0.0f); }

class SectorWorld : public ::testing::Test {
protected:
    void SetUp() override { ResetSectors(); }
    void TearDown() override
    {
        ResetSectors();
        GetSectorSystem().enabled = 1;
        GetSectorSystem().visitStamp = 1;
    }

    static SectorSystem& System() { return GetSectorSystem(); }

    // "UNSECTORED" then the given sectors, entered in the name map.
    static void AddSectors(std::initializer_list<const char*> names)
    {
        Sector* reference = AppendSector();
        reference->Init(nullptr, "UNSECTORED", 0, kSectorNotAnArea);
        System().referenceSector = reference;
        int index = 1;
        for (const char* name : names)
            AppendSector()->Init(nullptr, name, index++, 0);
        RegisterSectorNames();
    }

    // A 4 x 6 door in the plane x = at (normal +x), from one sector into the other.
    static int AddDoorX(const char* name, const char* from, const char* to, float at)
    {
        return CreatePortalPair(name, name, from, to, P(at, 0, 0), D(1, 0, 0), D(0, 3, 2), D(0, 3, -2), -1, -1, -1,
                                -1, 1.0f, 0.0f, false);
    }

    // A -- doorAB (x = 10) -- B -- doorBC (x = 20) -- C, portals linked.
    static void BuildCorridor()
    {
        AddSectors({"A", "B", "C"});
        AddDoorX("doorAB", "A", "B", 10);
        AddDoorX("doorBC", "B", "C", 20);
        LinkPortalsToSectors();
    }

    static Sector* S(const char* name) { return Sector::Get(name); }
};

} // namespace Morvek::test
