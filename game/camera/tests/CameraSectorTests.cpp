// The sector the game camera's view is in, written into its render record:
// found by walking the portals from the focus Ren's sector to the eye, or by
// searching every sector for the eye.
#include "game/camera/QVGameCamera.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/EngineTime.h"

#include "JovTech/System/MorvekRenderer/Visibility/SectorLocate.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMap.h"
#include "JovTech/System/MorvekRenderer/Visibility/SectorVolumeMapConstructor.h"
#include "JovTech/System/MorvekRenderer/tests/SectorWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace CameraSectorTests {

using Morvek::RenID;
using Morvek::Sector;
using Morvek::test::D;
using Morvek::test::P;
using VintraMath::Vec4;

// A hall (z from -10 to 1) and an annex (z from 0 to 8) whose volumes overlap
// between z = 0 and 1, joined by a 2 x 3 doorway in the plane z = 0.
class CameraSector : public Morvek::test::SectorWorld {
protected:
    void SetUp() override
    {
        SectorWorld::SetUp();
        Morvek::ResetRenHooks();
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        gEngineGameTime = 100.0f;
        gEngineFrameTime = gEngineBoundedFrameTime = 1.0f / 30.0f;

        AddSectors({"hall", "annex"});
        Morvek::CreatePortalPair("doorway", "doorway", "hall", "annex", P(0, 1.5f, 0), D(0, 0, 1), D(1, 1.5f, 0),
                                 D(-1, 1.5f, 0), -1, -1, -1, -1, 1.0f, 0.0f, false);
        Morvek::LinkPortalsToSectors();
        Morvek::SectorVolumeMapConstructor builder;
        for (Sector& sector : System().sectors)
            builder.AddSector(&sector);
        builder.AttachSector(builder.AddVolume("hall_volume", "", P(0, 2.5f, -4.5f), D(6, 2.5f, 5.5f), {}, 0), 1);
        builder.AttachSector(builder.AddVolume("annex_volume", "", P(0, 2, 4), D(4, 2, 4), {}, 0), 2);
        ASSERT_TRUE(builder.Build());
        System().volumeMap = new Morvek::SectorVolumeMap();
        builder.FillMap(System().volumeMap);
        camera = std::make_unique<Morvek::QVGameCamera>();
    }
    void TearDown() override
    {
        camera.reset();
        Morvek::RenDisposeTable();
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::ResetRenHooks();
        gEngineGameTime = gEngineFrameTime = gEngineBoundedFrameTime = 0.0f;
        SectorWorld::TearDown();
    }
    RenID MakeRen(const char* name, const Vec4& at)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID)->SetPosition(at, false);
        return ren->renID;
    }
    // The camera's own frame with its eye there, looking along +z.
    void FrameWithEyeAt(const Vec4& eye)
    {
        camera->SetEye(eye);
        camera->SetTarget(Vec4(eye.x, eye.y, eye.z + 1, 1));
        gEngineGameTime += 1.0f / 30.0f;
        camera->Update(1.0f / 30.0f);
    }
    std::unique_ptr<Morvek::QVGameCamera> camera;
};

TEST_F(CameraSector, TheViewsSectorIsWalkedToFromTheFocusRenAndElseSearchedAtTheEye)
{
    const Vec4 overlap(0, 1.7f, 0.5f);   // in both volumes, beyond the doorway
    // The premise: the volumes alone name the hall there.
    ASSERT_EQ(Morvek::FindSectorAtPoint(overlap, 0.0f), S("hall"));

    enum Focus { kNone, kInHall, kInAnnex, kOutOfTheWorld, kBehindEveryVolume, kDestroyed };
    const struct {
        const char* what;
        Focus focus;
        Vec4 eye;
        const char* sector;   // expected
    } rows[] = {
        {"from the hall through the doorway", kInHall, overlap, "annex"},
        {"from the hall deep into the annex", kInHall, {0, 1.7f, 5, 1}, "annex"},
        {"from the hall to the hall", kInHall, {2, 1.7f, -2, 1}, "hall"},
        {"from the annex, no portal crossed", kInAnnex, overlap, "annex"},
        {"no focus Ren: the eye searched", kNone, overlap, "hall"},
        {"a focus Ren out of the world", kOutOfTheWorld, overlap, "hall"},
        {"a focus Ren destroyed", kDestroyed, overlap, "hall"},
        // Outside every volume a point takes its side of the nearest portal.
        {"a focus Ren behind every volume, the walk from the hall", kBehindEveryVolume, overlap, "annex"},
        {"an eye beyond every volume", kNone, {0, 1.7f, 20, 1}, "annex"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RenID focus = Morvek::kNoRen;
        switch (row.focus) {
        case kNone: break;
        case kInHall: focus = MakeRen("focus", {0, 1, -5, 1}); break;
        case kInAnnex: focus = MakeRen("focus", {0, 1, 6, 1}); break;
        case kOutOfTheWorld:
            focus = MakeRen("focus", {0, 1, -5, 1});
            Morvek::RenRemoveFromWorld(Morvek::RenGetRecord(focus));
            break;
        case kBehindEveryVolume: focus = MakeRen("focus", {0, 1, -30, 1}); break;
        case kDestroyed:
            focus = MakeRen("focus", {0, 1, -5, 1});
            Morvek::RenDestroy(focus);
            break;
        }
        camera->SetFocusRen(focus);
        FrameWithEyeAt(row.eye);
        Sector* const expected = S(row.sector);
        EXPECT_EQ(camera->mCamera.currentSector, expected);
        EXPECT_EQ(camera->GetCameraSector(), expected);
        if (Morvek::RenIsValid(focus))
            Morvek::RenDestroy(focus);
    }

    // The world's sectors go at unload: the record keeps none of them.
    camera->ResetForWorldUnload();
    EXPECT_EQ(camera->mCamera.currentSector, nullptr);
}

} // namespace CameraSectorTests
