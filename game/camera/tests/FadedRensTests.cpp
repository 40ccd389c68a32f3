// The faded-Ren record without casts: the watched list, fades added and
// stepped back to full alpha, the full list's eviction, the disabled record,
// the player's fade near the camera, and Rens destroyed while faded.
#include "game/camera/QVGameCamera.h"

#include "engine/entity/LocationManager.h"
#include "engine/entity/RenHooks.h"
#include "game/player/PlayerManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Morvek::FadedRens;
using Morvek::QVGameCamera;
using Morvek::RenID;
using VintraMath::Vec4;

// The display-alpha hook captures nothing, so it reaches the running test's map through this
// pointer. It is set in SetUp and cleared in TearDown, and the hook must not run outside that
// span.
std::map<const Morvek::Ren*, float>* gAlphas = nullptr;   // the alpha each display last got

class FadedRensRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        Morvek::ResetRenHooks();
        Morvek::RenInitTable(false);
        Morvek::gpLocationManager = new Morvek::LocationManager;
        Morvek::gpPlayerManager = new Morvek::PlayerManager;
        gAlphas = &alphas;
        Morvek::GetRenHooks().setDisplayAlpha = [](Morvek::Ren* ren, float alpha) { (*gAlphas)[ren] = alpha; };
    }
    void TearDown() override
    {
        // The display pointers hold the address of a plain int, so they are taken off before
        // RenDisposeTable sees the records. A Ren the test destroyed has no record any more and is
        // skipped.
        for (const RenID id : shown)
            if (Morvek::Ren* ren = Morvek::RenGetRecord(id))
                ren->display = nullptr;
        gAlphas = nullptr;
        delete Morvek::gpPlayerManager;
        Morvek::gpPlayerManager = nullptr;
        Morvek::RenDisposeTable();
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::ResetRenHooks();
        Morvek::ResetLocationHooks();
    }
    // A Ren with a location and a stand-in display, so its alpha is seen.
    RenID MakeRen(const char* name, const Vec4& at)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID)->SetPosition(at, false);
        ren->display = reinterpret_cast<Morvek::DisplayComp*>(&displayStandIn);
        shown.push_back(ren->renID);
        return ren->renID;
    }
    // map::at throws when the display never got an alpha, so a fade that was never shown fails the
    // test and is not read as 0.
    float Alpha(RenID ren) { return alphas.at(Morvek::RenGetRecord(ren)); }

    std::map<const Morvek::Ren*, float> alphas;
    std::vector<RenID> shown;
    int displayStandIn = 0;
    QVGameCamera camera;
};

TEST_F(FadedRensRecord, ABlockerLosesAlphaEachFrameDownToHalfAndRegainsItOnceFree)
{
    FadedRens fades;
    const RenID blocker = MakeRen("ogre", {0, 0, 0, 1});
    camera.SetModeType(QVGameCamera::kFly);
    // Each frame takes 0.1 off and then gives 0.05 back after showing, so the shown alpha runs
    // 0.9, 0.85, 0.8 and so on. It meets the 0.5 floor in the ninth frame, and the rest show that
    // it stays there.
    for (int frame = 0; frame < 20; ++frame) {
        fades.AddFade(blocker, 0.5f, 0.1f, 0.05f);
        fades.HandleFadedRens(camera);
    }
    EXPECT_NEAR(Alpha(blocker), 0.5f, 1e-5f);
    ASSERT_EQ(fades.FadeCount(), 1);
    int frames = 0;
    // The last step back left 0.55, so nine steps of 0.05 reach 1. The range of 9 to 11 allows for
    // rounding, and the bound of 100 ends the loop if a fade never finishes.
    while (fades.FadeCount() > 0 && frames < 100) {
        fades.HandleFadedRens(camera);
        ++frames;
    }
    EXPECT_GE(frames, 9);
    EXPECT_LE(frames, 11);
    EXPECT_EQ(Alpha(blocker), 1.0f) << "a finished fade leaves the Ren at full alpha";
}

TEST_F(FadedRensRecord, AThirtyThirdBlockerEvictsTheOldestBackToFullAlpha)
{
    FadedRens fades;
    std::vector<RenID> rens;
    // The loop runs one past kMaxFades, which gives 33 Rens for 32 places.
    for (int i = 0; i <= FadedRens::kMaxFades; ++i)
        rens.push_back(MakeRen(("blocker" + std::to_string(i)).c_str(), {0, 0, 0, 1}));
    for (int i = 0; i < FadedRens::kMaxFades; ++i)
        fades.AddFade(rens[i], 0.5f, 0.1f, 0.05f);
    fades.HandleFadedRens(camera);   // every one shown at 0.9
    EXPECT_EQ(Alpha(rens[0]), 0.9f);
    fades.AddFade(rens.back(), 0.5f, 0.1f, 0.05f);
    EXPECT_EQ(fades.FadeCount(), FadedRens::kMaxFades);
    EXPECT_EQ(Alpha(rens[0]), 1.0f) << "evicted at once";
    // Index order is not age order after an eviction: the entry added last before it now comes
    // first.
    EXPECT_EQ(fades.FadeAt(0).ren, rens[31]) << "the last entry took its place";
    EXPECT_EQ(fades.FadeAt(31).ren, rens.back());
}

TEST_F(FadedRensRecord, ADisabledRecordAddsNothingButStillStepsAndRestores)
{
    FadedRens fades;
    const RenID a = MakeRen("a", {0, 0, 0, 1}), b = MakeRen("b", {0, 0, 0, 1});
    fades.AddFade(a, 0.5f, 0.4f, 0.05f);
    fades.SetEnabled(false);
    fades.AddFade(b, 0.5f, 0.4f, 0.05f);
    fades.AddFade(a, 0.5f, 0.4f, 0.05f);
    ASSERT_EQ(fades.FadeCount(), 1);
    EXPECT_NEAR(fades.FadeAt(0).alpha, 0.6f, 1e-6f) << "the existing fade is not deepened either";
    fades.HandleFadedRens(camera);
    EXPECT_NEAR(Alpha(a), 0.6f, 1e-6f);
    // The display gets the alpha before the step back, so it shows 0.6 while the record already
    // holds 0.65.
    EXPECT_NEAR(fades.FadeAt(0).alpha, 0.65f, 1e-6f);
    fades.RestoreAll();
    EXPECT_EQ(fades.FadeCount(), 0);
    EXPECT_EQ(Alpha(a), 1.0f);
    // The map is asked by count because Alpha would throw for a Ren whose display was never set.
    EXPECT_EQ(alphas.count(Morvek::RenGetRecord(b)), 0u);
}

TEST_F(FadedRensRecord, ThePlayerFadesNearTheCameraOnlyInSmartFollowAndTheGripCamera)
{
    const RenID player = MakeRen("player", {0, 0, 0, 1});
    Morvek::gpPlayerManager->GetOrCreateComp(player, 0);
    const struct {
        int mode;
        Vec4 eye;
        bool fades;
    } rows[] = {
        {QVGameCamera::kSmartFollow, {0.5f, 1.5f, 0.5f, 1}, true},   // 0.75 squared from the middle (raised by 1)
        {QVGameCamera::kVurorGrip, {0.5f, 1.5f, 0.5f, 1}, true},
        {QVGameCamera::kStrafe, {0.5f, 1.5f, 0.5f, 1}, false},
        {QVGameCamera::kFly, {0.5f, 1.5f, 0.5f, 1}, false},
        {QVGameCamera::kSmartFollow, {0.8f, 1.5f, 0.8f, 1}, false},   // 1.53 squared: too far
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        // A new record for each row keeps one row's fade from counting in the next.
        FadedRens fades;
        fades.mfMinimumPlayerTransparency = 0.55f;
        camera.SetModeType(row.mode);
        camera.SetEye(row.eye);
        // BeginFrame itself puts the player on the watched list, in modes that do not fade it too.
        fades.BeginFrame();
        ASSERT_EQ(fades.WatchedCount(), 1);
        EXPECT_EQ(fades.WatchedAt(0), player);
        for (int frame = 0; frame < 10; ++frame)
            fades.HandleFadedRens(camera);
        ASSERT_EQ(fades.FadeCount(), row.fades ? 1 : 0);
        if (row.fades) {
            EXPECT_NEAR(Alpha(player), 0.55f, 1e-6f) << "never below the minimum";
        }
    }
}

TEST_F(FadedRensRecord, WatchedRensStopAtEightAndFadedRensMayBeDestroyed)
{
    FadedRens fades;
    fades.BeginFrame();
    // No player exists here, so BeginFrame leaves the list empty and the first eight of these ten
    // fill it.
    for (int i = 0; i < 10; ++i)
        fades.AddWatchedRen(MakeRen(("watched" + std::to_string(i)).c_str(), {0, 0, 0, 1}));
    EXPECT_EQ(fades.WatchedCount(), FadedRens::kMaxWatched);

    const RenID gone = MakeRen("gone", {0, 0, 0, 1}), kept = MakeRen("kept", {0, 0, 0, 1});
    fades.AddFade(gone, 0.5f, 0.2f, 0.05f);
    fades.AddFade(kept, 0.5f, 0.2f, 0.05f);
    Morvek::RenGetRecord(gone)->display = nullptr;   // the stand-in is no display to destroy
    Morvek::RenDestroy(gone);
    // The fade of the destroyed Ren still holds its old handle and must leave the list without a
    // record behind it. The kept one needs about four steps from 0.8 to 1, so 30 frames are
    // plenty.
    for (int frame = 0; frame < 30; ++frame)
        fades.HandleFadedRens(camera);
    EXPECT_EQ(fades.FadeCount(), 0);
    EXPECT_EQ(Alpha(kept), 1.0f);
}

} // namespace
