// The start screen's join flow with a fake input layer and content scan;
// the save manager's results arrive through its completion callback, as the
// platform's transfers would give them.
#include "game/ui/tests/GameUITestFixture.h"

#include "JovTech/System/UI/KivraManager.h"
#include "game/player/PlayerDravnPersistanceManager.h"
#include "game/player/ProfilePersistanceMgr.h"
#include "game/ui/UIExtrasQV.h"
#include "game/ui/UISignInQV.h"

#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"
#include "JovTech/Core/LibJOV/assets/ExternalContent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace GameUITest;
using SignIn = Morvek::UIUpdaterProfileSignInQV;

struct FakeJoin : Morvek::UIJoinServices {
    bool HasDevice(int controller) const override { return controller >= 0 && controller < 4 && devices[controller]; }
    int DeviceNumber(int controller) const override { return controller + 10; }
    bool IsSignedIn(int) const override { return true; }
    bool TakeFirstDevice(int) override { return devices[0]; }
    void ResetControllers() override { ++resets; }
    void ClearMapsAndPushPaused(int) override {}
    void ClearAllMaps() override {}
    void StartContentScan() override { ++scans; }
    bool IsContentScanBusy() const override { return scanBusy; }
    void StartLoad(int) override { ++loads; }
    void StartNewSave(int) override { ++saves; }

    bool devices[4] = {true, true, false, false};
    bool scanBusy = false;
    int resets = 0;
    int scans = 0;
    int loads = 0;
    int saves = 0;
};

class JoinFlow : public GameUIFixture {
protected:
    void SetUp() override
    {
        GameUIFixture::SetUp();
        Morvek::SetJoinServices(&join);
        Morvek::gpPlayerDravnPersistanceManager = &records;
        Morvek::gpProfilePersistanceMgr = &save;
        SignIn::State() = {};
        hooks.RegisterUpdater("ProfileSignIn", flow = new SignIn);
        ui->SetHooks(&hooks);
    }
    void TearDown() override
    {
        GameUIFixture::TearDown();
        SignIn::State() = {};
        Morvek::SetJoinServices(nullptr);
        Morvek::gpPlayerDravnPersistanceManager = nullptr;
        Morvek::gpProfilePersistanceMgr = nullptr;
    }
    void Frame() { ui->ThinkAll(); }
    int Step() const { return int(Number("ProfileSignIn", "joinState")); }
    void Reply(int reply)
    {
        Morvek::UISetElementInt(Contract("ProfileSignIn"), Id("userReply"), reply);
        Frame();
    }
    // From the start to the load's answer: step 1 waits for it.
    void ToLoading()
    {
        Load({"ProfileSignIn"});
        Frame();   // the reset request of the attach is taken
        Frame();   // the first device is taken and the load starts
        ASSERT_EQ(Step(), 1);
    }

    FakeJoin join;
    Morvek::PlayerDravnPersistanceManager records;
    Morvek::ProfilePersistanceMgr save;
    Morvek::UIHooks hooks;
    SignIn* flow = nullptr;
};

TEST_F(JoinFlow, AttachTakesTheControllersPortOrPortZero)
{
    const struct {
        int controller;
        int port;
    } rows[] = {{7, 0}, {-1, 0}, {2, 2}, {3, 3}};
    for (const auto& row : rows) {
        Kivra::CElement* element = nullptr;
        Load({"ProfileSignIn"});
        element = Contract("ProfileSignIn");
        Morvek::UISetElementInt(element, Id("controller"), row.controller);
        flow->OnAttachContract(element);
        EXPECT_EQ(flow->GetPort(), row.port) << row.controller;
        EXPECT_EQ(Step(), 0);
        EXPECT_TRUE(Bool("ProfileSignIn", "manageOnLoadFail"));
        ui->UnloadAll();
    }
}

TEST_F(JoinFlow, ALoadFailureAsksByItsCode)
{
    const struct {
        int code;
        int step;
    } rows[] = {{9, 3}, {1, 6}, {8, 6}, {13, 6}};
    for (const auto& row : rows) {
        SignIn::State() = {};
        ToLoading();
        Frame();
        EXPECT_EQ(Step(), 1) << "waits for the status";
        SignIn::OnStorageDone(false, row.code);
        Frame();
        EXPECT_EQ(Step(), row.step) << row.code;
        EXPECT_EQ(Number("ProfileSignIn", "storageCode"), float(row.code));
        EXPECT_EQ(Number("ProfileSignIn", "userReply"), -1.0f);
        EXPECT_FALSE(SignIn::State().statusDone) << "the status is taken";
        ui->UnloadAll();
    }
}

TEST_F(JoinFlow, PlayingWithoutSavingJoinsOrStartsOverAndTheScanIsWaitedFor)
{
    ToLoading();
    SignIn::OnStorageDone(false, 9);
    Frame();
    ASSERT_EQ(Step(), 3);
    Frame();
    EXPECT_EQ(Step(), 3) << "no reply yet";
    Reply(0);   // play without saving
    ASSERT_EQ(Step(), 2);
    Reply(0);   // then no: back to the start
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Number("ProfileSignIn", "port"), -1.0f);

    Frame();   // the reset's request is taken
    Frame();
    ASSERT_EQ(Step(), 1);
    SignIn::OnStorageDone(false, 9);
    Frame();
    Reply(0);
    join.scanBusy = true;
    Reply(1);   // yes: joined without a save slot, the scan runs
    EXPECT_EQ(Step(), 100);
    EXPECT_EQ(join.scans, 1);
    EXPECT_TRUE(SignIn::State().joined);
    EXPECT_EQ(Number("ProfileSignIn", "port"), 10.0f);
    EXPECT_EQ(Number("ProfileSignIn", "usedSlotCount"), 0.0f) << "no auto-save without a chosen slot";
    Frame();
    Frame();
    EXPECT_EQ(Step(), 100) << "the scan is not done";
    EXPECT_TRUE(ui->suppressSignOutScreen) << "a busy step keeps the sign-out screen away";
    join.scanBusy = false;
    Frame();
    EXPECT_EQ(Step(), 7);

    SignIn::RequestReset();   // a sign-out
    Frame();
    EXPECT_EQ(Step(), 0);
    EXPECT_FALSE(SignIn::State().joined);
}

TEST_F(JoinFlow, ALoadedProfileJoinsAndAFailedWriteAsksAgain)
{
    ToLoading();
    SignIn::OnStorageDone(true, 0);
    Frame();
    EXPECT_EQ(Step(), 100);
    EXPECT_TRUE(Bool("ProfileSignIn", "storageSuccess"));
    ui->UnloadAll();

    SignIn::State() = {};
    ToLoading();
    SignIn::OnStorageDone(false, 9);
    Frame();
    Reply(1);   // make a new save file
    ASSERT_EQ(Step(), 9);
    Reply(1);
    ASSERT_EQ(Step(), 4);
    EXPECT_EQ(join.saves, 1);
    SignIn::OnStorageDone(false, 10);
    Frame();
    EXPECT_EQ(Step(), 5);
    Reply(2);
    EXPECT_EQ(Step(), 2);
}

} // namespace

namespace {

// The real content scan over the catalog's pack lists.
class DownloadedContent : public GameUITest::GameUIFixture {
protected:
    void SetUp() override
    {
        GameUIFixture::SetUp();
        Morvek::DownloadableContentState() = {};
    }
    void TearDown() override
    {
        Morvek::DownloadableContentState() = {};
        GameUIFixture::TearDown();
    }
};

TEST_F(DownloadedContent, TheJoinFlowsScanFindsNewListsAndFinishesOnce)
{
    ExternalContent* external = AssetCatalog::State()->external;
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(AssetCatalog::FindExternalPack(external, "bonusoffer"), nullptr);
    // A list that arrived after start-up, naming an offer's data pack that is not there.
    {
        std::FILE* list = std::fopen("LevelPacks/bonusDLCList.txt", "w");
        ASSERT_NE(list, nullptr);
        std::fputs("Packinfo 0x1 0x1\nbonusoffer offerdata 0x1\n", list);
        std::fclose(list);
    }
    Morvek::UIJoinServices& services = Morvek::JoinServices();
    EXPECT_FALSE(services.IsContentScanBusy()) << "no scan started: nothing to wait for";
    EXPECT_TRUE(Morvek::UIStartContentScan());   // the join flow's start, for controller 0's device
    const Morvek::DownloadableContent& state = Morvek::DownloadableContentState();
    EXPECT_TRUE(state.scanStarted);
    for (int i = 0; i < 2000 && services.IsContentScanBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(state.scanStarted);
    EXPECT_TRUE(state.campaignsLoaded);
    EXPECT_NE(AssetCatalog::FindExternalPack(external, "bonusoffer"), nullptr) << "the scan read the new list";
    ASSERT_FALSE(external->offers.empty());
    EXPECT_TRUE(external->offers[0].seen) << "finishing marks the offers seen";

    EXPECT_FALSE(Morvek::UIStartContentScan()) << "the downloadable campaigns are loaded already";
    EXPECT_FALSE(state.scanStarted);
}

} // namespace
