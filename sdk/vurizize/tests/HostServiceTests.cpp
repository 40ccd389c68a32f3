// The kit's host services: its memory goes through the host's table and
// balances, its messages reach the host's logger, messages need the plugin,
// and message names hash as the host expects.
#include "KitTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace kittest;

TEST(KitHostServices, EveryKitBlockGoesThroughTheTableAndAllAreGivenBack)
{
    // The table's object lives outside the inner block, so it outlasts the context and can be
    // examined after the last block should have come back. A KitScene would destroy its context
    // too late for that.
    CountingMemory memory;
    {
        auto world = makeTestWorld();
        RecordingLogger logger;
        auto* context = new ART::Context(memory.table(), 50, 255, 6);
        ART::HavokPluginRegistrar registrar;
        context->registerPlugin(registrar);
        context->init(&logger);
        context->setHavokWorld(world.get());
        context->initialisePlugins();
        const std::string rig = bodyRig();
        ASSERT_TRUE(context->loadAsset(rig.data(), rig.size()));
        // The length 8 covers just this opening fragment, so parsing stops partway, with blocks
        // possibly already taken.
        ASSERT_FALSE(context->loadAsset("<rig id=", 8));  // a refused rig gives its blocks back too
        ART::Agent* a = context->createAgent(kBodyRig);
        ART::Agent* b = context->createAgent(kBodyRig);
        ASSERT_TRUE(context->insertAgent(a));
        ART::MessageParams params;
        params.addFloat("strength", 0.5f);
        EXPECT_TRUE(context->sendMessage(context->getPlugin(114), a, "hold pose", params));
        float value = 1.0f;
        context->registerDynamicFloat(0x42, &value);
        for (int i = 0; i < 5; ++i) {
            context->preStep(1.0f / 60.0f);
            world->stepDeltaTime(1.0f / 60.0f);
            context->step(1.0f / 60.0f);
            context->updateOutput(1.0f / 60.0f);
        }
        EXPECT_GT(memory.live.size(), 0u);
        // Both ways out are covered: b was not inserted and is destroyed by hand, while a is left
        // for the context to clean up.
        context->destroyAgent(b);
        delete context;  // destroys the inserted agent with it
    }
    EXPECT_TRUE(memory.live.empty()) << memory.live.size() << " blocks never given back";
    EXPECT_EQ(memory.badFrees, 0);
    // The counters show that the table was really used, since an empty live map would also result
    // if the kit took its memory elsewhere. Slots 0, 1 and 3 hand out blocks, 2 and 5 take them
    // back.
    EXPECT_GT(memory.calls[0] + memory.calls[1] + memory.calls[3], 0);
    EXPECT_GT(memory.calls[2] + memory.calls[5], 0);
}

TEST(KitHostServices, TheKitsMessagesReachTheHostsLogger)
{
    KitScene scene;
    // Building the scene may already have logged something, so the new line is counted from here.
    const size_t before = scene.logger.lines.size();
    // The sphere and its radius are present and the mass is 0, so the refusal must name the mass,
    // in one line.
    EXPECT_FALSE(scene.load("<rig id=\"5\"><part name=\"a\" mass=\"0\"><shape kind=\"sphere\" radius=\"1\"/></part></rig>"));
    ASSERT_EQ(scene.logger.lines.size(), before + 1);
    EXPECT_NE(scene.logger.lines.back().find("mass"), std::string::npos) << scene.logger.lines.back();
}

TEST(KitHostServices, WithoutARegisteredPluginEverySendIsRefused)
{
    KitScene scene(false);
    EXPECT_EQ(scene.plugin, nullptr);
    ART::Agent* agent = scene.context->createAgent(kBodyRig);
    ASSERT_NE(agent, nullptr);
    // A plugin object that was not given to the context must be refused just like a null pointer,
    // whether or not the name is one the rig knows.
    ART::HavokPlugin stray;
    for (ART::HavokPlugin* plugin : {static_cast<ART::HavokPlugin*>(nullptr), &stray})
        for (const char* name : {"relax", "Stop_All_Behaviours", "nothing"})
            EXPECT_FALSE(scene.context->sendMessage(plugin, agent, name, ART::MessageParams())) << name;
}

TEST(KitHostServices, ThePluginIsFoundOnlyByItsIdentifier)
{
    KitScene scene;
    EXPECT_NE(scene.context->getPlugin(114), nullptr);
    EXPECT_EQ(scene.context->getPlugin(113), nullptr);
    EXPECT_EQ(scene.context->getPlugin(0), nullptr);
}

TEST(KitMessages, NamesHashByTimes65599PlusEachByte)
{
    // The hash starts at 0 and takes hash x 65599 + byte in 32 bits: "a" is 97 and "ab" is
    // 6363201. With "abc" the product passes 32 bits and wraps, which the unsigned literals here
    // do as well. Reading \xff as a signed char would add -1 instead of 255.
    struct Case {
        const char* name;
        uint32_t hash;
    } const cases[] = {
        {"", 0u},
        {"a", 97u},
        {"ab", 97u * 65599u + 98u},
        {"abc", (97u * 65599u + 98u) * 65599u + 99u},
        {"\xff", 255u},  // bytes are unsigned
    };
    for (const Case& c : cases)
        EXPECT_EQ(ART::HashMessageName(c.name), c.hash) << c.name;
}

} // namespace
