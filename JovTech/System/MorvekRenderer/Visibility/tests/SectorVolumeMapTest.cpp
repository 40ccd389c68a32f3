// Building the sector volume map and asking it which sectors lie at a point.

#include "JovTech/System/MorvekRenderer/Visibility/SectorLocate.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMapConstructor.h"
#include "JovTech/System/MorvekRenderer/tests/SectorWorld.h"
#include "engine/entity/SectorMask.h"

#include "JovTech/Core/LibJOV/math/Quat.h"

#include <gtest/gtest.h>

#include <memory>

namespace Morvek::test {
namespace {

class SectorVolumes : public SectorWorld {
protected:
    // Registers every sector of the table, as the population step does.
    void RegisterAll()
    {
        for (Sector& sector : System().sectors)
            mBuilder.AddSector(&sector);
    }
    int Box(const char* name, const VintraMath::Vec4& centre, float half)
    {
        return mBuilder.AddVolume(name, "level", centre, D(half, half, half), VintraMath::Quat(), 0);
    }
    // Builds and installs the map; false when the builder refuses.
    bool Install()
    {
        if (!mBuilder.Build())
            return false;
        auto* map = new SectorVolumeMap();
        mBuilder.FillMap(map);
        System().volumeMap = map;
        return true;
    }
    const SectorVolumeMap& Map() const { return *System().volumeMap; }

    SectorVolumeMapConstructor mBuilder;
};

TEST_F(SectorVolumes, AVolumeOfThreeSectorsBecomesThreeOrderedBySector)
{
    AddSectors({"A", "B", "C", "D", "E"});
    RegisterAll();
    const int shared = Box("shared", P(0, 0, 0), 1);
    const int ofE = Box("ofE", P(50, 0, 0), 1);
    Box("loose", P(90, 0, 0), 1);
    const int ofB = Box("ofB", P(70, 0, 0), 1);
    mBuilder.AttachSector(shared, 5);
    mBuilder.AttachSector(shared, 2);
    mBuilder.AttachSector(shared, 4);
    mBuilder.AttachSector(shared, 2);  // a second attachment changes nothing
    mBuilder.AttachSector(ofE, 5);
    mBuilder.AttachSector(ofB, 2);
    mBuilder.AttachSector(99, 2);
    EXPECT_EQ(mBuilder.Volumes()[size_t(shared)].sectors.size(), 3u);
    EXPECT_EQ(mBuilder.Sectors()[2].volumes, (std::vector<int>{shared, ofB}));
    ASSERT_TRUE(Install());

    ASSERT_EQ(Map().Count(), 6u);
    const char* expected[] = {nullptr, "B", "B", "D", "E", "E"};  // volumes without a sector first
    for (uint32_t i = 0; i < Map().Count(); ++i) {
        const SectorVolume& volume = Map().Volumes()[i];
        EXPECT_EQ(volume.sector, expected[i] ? S(expected[i]) : nullptr) << i;
        EXPECT_EQ(volume.centre.w, 2.0f);  // the position's w plus 1
        EXPECT_EQ(volume.axisX.w, 1.0f);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&volume) % 16, 0u);
    }
    // The copies of "shared" answer for their own sectors; the sector index decides the first.
    SectorVolumeQuery result;
    ASSERT_TRUE(SectorVolumeMap::Query(result, D(0, 0, 0), &Map()));
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.GetResultSector(0), S("B"));
    EXPECT_EQ(result.GetResultSector(2), S("E"));
    EXPECT_EQ(result.GetResultSector(-1), nullptr);
    EXPECT_EQ(result.GetResultSector(result.count), nullptr);
}

TEST_F(SectorVolumes, NoMapWithoutSectorsOrVolumes)
{
    AddSectors({"A"});
    Box("lonely", P(0, 0, 0), 1);
    EXPECT_FALSE(Install());

    SectorVolumeMapConstructor noVolumes;
    noVolumes.AddSector(S("A"));
    EXPECT_FALSE(noVolumes.Build());
    SectorVolumeMap map;
    noVolumes.FillMap(&map);
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.Volumes(), nullptr);
    EXPECT_EQ(noVolumes.FilledMap(), &map);

    SectorVolumeQuery result;
    EXPECT_FALSE(SectorVolumeMap::Query(result, D(0, 0, 0), nullptr));
}

TEST_F(SectorVolumes, FacesAreInsideAndRotationTurnsTheBox)
{
    AddSectors({"A"});
    RegisterAll();
    VintraMath::Quat quarter;
    const float axis[4] = {0, 0, 1, 0};
    VintraMath::AxisAngleToQuat(quarter, axis, 1.5707964f);
    const int turned = mBuilder.AddVolume("turned", "", P(0, 0, 0), D(4, 1, 1), quarter, 0);
    mBuilder.AttachSector(turned, 1);
    ASSERT_TRUE(Install());
    const SectorVolume& volume = Map().Volumes()[0];
    EXPECT_TRUE(volume.Contains(D(0, 3.9f, 0)));  // the long axis now runs along y
    EXPECT_FALSE(volume.Contains(D(3.9f, 0, 0)));
    EXPECT_TRUE(volume.Contains(D(0.5f, 0, 1)));  // on a face
    EXPECT_FLOAT_EQ(volume.DistanceSqr(D(0, 0, 3)), 4.0f);
}

TEST_F(SectorVolumes, OnlyTheFirstTenContainingVolumesCount)
{
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back("S" + std::to_string(i));
    Sector* reference = AppendSector();
    reference->Init(nullptr, "UNSECTORED", 0, kSectorNotAnArea);
    System().referenceSector = reference;
    for (int i = 0; i < 12; ++i)
        AppendSector()->Init(nullptr, names[size_t(i)].c_str(), i + 1, 0);
    RegisterSectorNames();
    RegisterAll();
    for (int i = 0; i < 12; ++i)
        mBuilder.AttachSector(Box("overlap", P(float(i) * 0.1f, 0, 0), 2), i + 1);
    ASSERT_TRUE(Install());

    SectorVolumeQuery result;
    ASSERT_TRUE(SectorVolumeMap::Query(result, D(0.5f, 0, 0), &Map()));
    EXPECT_EQ(result.count, 10);
    EXPECT_EQ(result.GetResultSector(9), S("S9"));
    EXPECT_EQ(result.listed & SectorMask::Bit(11), 0u);
}

TEST_F(SectorVolumes, ContainmentFloodsThroughPortalsTouchingTheSphere)
{
    BuildCorridor();
    RegisterAll();
    mBuilder.AttachSector(Box("a1", P(5, 0, 0), 5), 1);
    mBuilder.AttachSector(Box("a2", P(6, 0, 0), 5), 1);
    mBuilder.AttachSector(Box("c", P(25, 0, 0), 5), 3);
    mBuilder.AttachSector(Box("nowhere", P(-50, 0, 0), 5), 0);
    ASSERT_TRUE(Install());

    SectorVolumeQuery result;
    ASSERT_TRUE(SectorVolumeMap::Query(result, VintraMath::Vec4(8, 0, 0, 1.0f), &Map()));  // inside both of A, door 2 away
    ASSERT_EQ(result.count, 1);
    EXPECT_EQ(result.GetResultSector(0), S("A"));
    ASSERT_TRUE(SectorVolumeMap::Query(result, VintraMath::Vec4(8, 0, 0, 2.0f), &Map()));
    ASSERT_EQ(result.count, 2);
    EXPECT_EQ(result.GetResultSector(1), S("B"));

    // A point only in the "UNSECTORED" volume goes on to the sphere stage.
    EXPECT_FALSE(SectorVolumeMap::Query(result, VintraMath::Vec4(-50, 0, 0, 1.0f), &Map()));
    ASSERT_TRUE(SectorVolumeMap::Query(result, VintraMath::Vec4(-50, 0, 0, 100.0f), &Map()));
    EXPECT_EQ(result.GetResultSector(0), S("A"));
    EXPECT_EQ(result.count, 2);  // A and C; "UNSECTORED" is never listed

    // Location asks the map first and falls back to the portals where it has no volume.
    EXPECT_EQ(FindSectorAtPoint(P(11, 0, 0), 0.0f), S("A"));  // on the face of a2
    EXPECT_EQ(FindSectorAtPoint(P(15, 0, 0), 0.0f), S("B"));
    EXPECT_EQ(FindSectorAtPoint(P(21, 0, 0), 0.0f), S("C"));
}

} // namespace
} // namespace Morvek::test
