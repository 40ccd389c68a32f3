#include "engine/entity/GroupManager.h"
#include "engine/entity/ManagersRegistry.h"
#include "engine/entity/tests/RenTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <string>
#include <vector>

using namespace Morvek;

namespace {

std::vector<std::string> gCalls;

// A plug-in manager that records every call it receives, tagged with its name.
class RecordingManager : public ManagerInterface {
public:
    explicit RecordingManager(const char* name) : mName(name) {}
    ~RecordingManager() override { Log("delete"); }
    void ThinkAll(float dt) override { Log("think " + std::to_string(dt)); }
    void MoveAll(float) override { Log("move"); }
    void ReactAll(float) override { Log("react"); }
    void WorldLoad(unsigned worldId, const DefWorld*) override { Log("load " + std::to_string(worldId)); }
    void InitPostWorldLoad() override { Log("postload"); }
    void WorldUnLoad() override { Log("unload"); }
    void PostWorldUnLoad() override { Log("postunload"); }
    void CreateActorComp(const Def::AttribMap&, RenID ren) override { Log("actor " + std::to_string(ren)); }
    void CreateMarkerComp(const MarkerContext& context, RenID) override { Log(std::string("marker ") + context.markerName); }
    void CreateDependentComps(RenID) override { Log("dependent"); }
    void InitCrossComp(RenID) override { Log("cross"); }
    void InitPostCrossComp(RenID) override { Log("postcross"); }
    void DestroyComp(RenID ren) override { Log("destroy " + std::to_string(ren)); }
    void DestroyAllComps() override { Log("destroyall"); }
    void Initialize(GamePlugInInterface* plugIn) override { Log(plugIn ? "init plugin" : "init"); }
    void UnInitialize() override { Log("uninit"); }

private:
    void Log(const std::string& what) { gCalls.push_back(mName + ": " + what); }
    std::string mName;
};

ManagerInterface* gpFirst = nullptr;
ManagerInterface* gpSecond = nullptr;

ManagerInterface** CreateFirst()
{
    gpFirst = new RecordingManager("first");
    return &gpFirst;
}

ManagerInterface** CreateSecond()
{
    gpSecond = new RecordingManager("second");
    return &gpSecond;
}

struct RecordingPlugIn : GamePlugInInterface {
    std::vector<std::pair<uint32_t, ManagerInterface*>> registered;
    void RegisterPlugIn(uint32_t name, ManagerInterface* manager) override { registered.emplace_back(name, manager); }
};

class ManagersRegistryTest : public RenTableFixture {
protected:
    void SetUp() override
    {
        RenTableFixture::SetUp();
        gCalls.clear();
        gpManagersRegistry = new ManagersRegistry();
    }
    void TearDown() override
    {
        gpManagersRegistry->Shutdown(nullptr);
        delete gpManagersRegistry;
        gpManagersRegistry = nullptr;
        RenTableFixture::TearDown();
    }
};

} // namespace

TEST_F(ManagersRegistryTest, EngineRegistersTheGroupManagerBeforeTheGameAndInitialisesInOrder)
{
    ManagersRegistry& registry = *gpManagersRegistry;
    registry.Initialize(nullptr, [&] {
        gCalls.push_back("game: load managers");
        registry.Register(&CreateFirst);
        registry.Register(&CreateSecond);
    });
    EXPECT_EQ(registry.Count(), 3u);
    ASSERT_NE(gpGroupManager, nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"game: load managers", "first: init", "second: init"}));
}

TEST_F(ManagersRegistryTest, BroadcastsReachEveryManagerInRegistrationOrder)
{
    ManagersRegistry& registry = *gpManagersRegistry;
    registry.Initialize(nullptr, [&] {
        registry.Register(&CreateFirst);
        registry.Register(&CreateSecond);
    });
    gCalls.clear();
    registry.ThinkAll(0.5f);
    registry.WorldLoad(7, nullptr);
    EXPECT_EQ(registry.WorldId(), 7u);
    ManagerInterface::MarkerContext context;
    context.markerName = "m1";
    registry.CreateMarkerComp(context, 3);
    registry.DestroyComp(9);
    const std::vector<std::string> expected = {
        "first: think 0.500000", "second: think 0.500000", "first: load 7", "second: load 7",
        "first: marker m1",      "second: marker m1",      "first: destroy 9", "second: destroy 9"};
    EXPECT_EQ(gCalls, expected);

    gCalls.clear();
    registry.MoveAll(0.1f);
    registry.ReactAll(0.1f);
    registry.InitPostWorldLoad();
    registry.WorldUnLoad();
    registry.PostWorldUnLoad();
    registry.CreateActorComp(Def::AttribMap{}, 4);
    registry.CreateDependentComps(4);
    registry.InitCrossComp(4);
    registry.InitPostCrossComp(4);
    registry.DestroyAllComps();
    EXPECT_EQ(gCalls.size(), 20u);
    EXPECT_EQ(gCalls[18], "first: destroyall");
}

TEST_F(ManagersRegistryTest, ShutdownUnloadsTheGameThenUninitialisesAndDeletesEachManager)
{
    ManagersRegistry& registry = *gpManagersRegistry;
    registry.Initialize(nullptr, [&] {
        registry.Register(&CreateFirst);
        registry.Register(&CreateSecond);
    });
    delete gpFirst;  // a manager already gone is skipped
    gpFirst = nullptr;
    gCalls.clear();
    registry.Shutdown([] { gCalls.push_back("game: unload managers"); });
    EXPECT_EQ(gCalls, (std::vector<std::string>{"game: unload managers", "second: uninit", "second: delete"}));
    EXPECT_EQ(gpSecond, nullptr);
    EXPECT_EQ(gpGroupManager, nullptr);
    EXPECT_EQ(registry.Count(), 0u);
    gCalls.clear();
    registry.ThinkAll(1.0f);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(ManagersRegistryTest, GroupManagerRegistersWithTheGamesPlugInWhenThereIsOne)
{
    RecordingPlugIn plugIn;
    gpManagersRegistry->Initialize(&plugIn, nullptr);
    EXPECT_EQ(gpManagersRegistry->PlugIn(), &plugIn);
    ASSERT_EQ(plugIn.registered.size(), 1u);
    EXPECT_EQ(plugIn.registered[0].first, NameCrc("Group"));
    EXPECT_EQ(plugIn.registered[0].second, gpGroupManager);
}

TEST_F(ManagersRegistryTest, EntityDestructionReachesPlugInManagersLast)
{
    ManagersRegistry& registry = *gpManagersRegistry;
    registry.Initialize(nullptr, [&] { registry.Register(&CreateFirst); });
    static std::vector<std::string>* calls = &gCalls;
    SetRenDestroyStep(RenDestroyStep::FinishingMoveManager, [](RenID) { calls->push_back("finishing moves"); });
    const RenID h = RenCreate("a", 0)->renID;
    gCalls.clear();
    RenDestroy(h);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"finishing moves", "first: destroy " + std::to_string(h)}));
    gCalls.clear();
    RenDestroyAll(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first: destroyall"}));
}
