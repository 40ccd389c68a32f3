/*
 * Runs the directly drawn HUD against a fake scene and a recorder: enemy status bars and target
 * brackets through NonKivraUI, and player panels through TargetingManager. The helpers run a
 * number of frames and empty the recorder before each, so assertions see the last frame's quads
 * while alpha, fade and pulse build up inside the UI object. Most expected values follow from a
 * fixed step per frame, which makes the frame counts part of each test. The last test uses the
 * real scene class with real animation objects, and has to install and restore global state around
 * itself.
 */
#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"
#include "animation/gamelayer/BehaviorGlue.h"
#include "engine/entity/Ren.h"
#include "game/powers/TargetingManager.h"
#include "physics/MorvekPhysicsObjects.h"
#include "game/ui/NonKivraUI.h"
#include "game/ui/tests/HudFakes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using HudTest::Character;
using HudTest::FakeScene;
using HudTest::Recorder;
using Morvek::NonKivraUI;
using VintraMath::Vec4;

// Serves both the status bar tests and the bracket tests; the two use separate records in the same
// UI object.
class StatusBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        textures.statusBarFill = HudTest::FakeTexture(0);
        textures.statusBarOverlay = HudTest::FakeTexture(1);
        textures.bracket = HudTest::FakeTexture(2);
        textures.bracketSmoke = HudTest::FakeTexture(3);
    }
    // Without a health argument the enemy has 50 of 100, a half-full bar. Adding an id again
    // replaces the whole entry, which also resets flags such as large or inWorld.
    void AddEnemy(Morvek::RenID ren, Vec4 at, float health = 50.0f)
    {
        Character c;
        c.position = at;
        c.health = health;
        scene.characters[ren] = c;
    }
    void Bars(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            // Cleared per frame, not per call, so the quad counts describe one frame however many
            // were run.
            draw.Clear();
            ui.UpdateEnemyStatusBars(scene, textures, draw);
        }
    }
    void Brackets(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            draw.Clear();
            ui.UpdateTargetBrackets(scene, textures, draw);
        }
    }
    // Finds a bar by character, whichever slot it was given. Null means the character has no bar,
    // so tests assert on it before reading the alpha.
    const NonKivraUI::EnemyStatusBar* BarOf(Morvek::RenID ren) const
    {
        for (int i = 0; i < NonKivraUI::kStatusBars; ++i)
            if (ui.Bar(i).ren == ren)
                return &ui.Bar(i);
        return nullptr;
    }

    FakeScene scene;
    Recorder draw;
    Morvek::HudTextures textures;
    NonKivraUI ui;
};

// The alpha moves 0.05 a frame. After 19 steps rounding leaves 0.9500002, and the 0.0499998 still
// missing is less than a step, so the 20th frame leaves it alone. On the way down the same
// rounding keeps a trace above 0 after 19 steps, and the 20th frees the bar.
TEST_F(StatusBars, TheTargetsBarFadesInToJustBelowOneAndIsFreedOnceFadedOut)
{
    AddEnemy(2, Vec4(0, 0, -5, 1));
    scene.target = 2;
    Bars(19);
    ASSERT_NE(BarOf(2), nullptr);
    EXPECT_FLOAT_EQ(BarOf(2)->alpha, 0.9500002f);
    EXPECT_GT(BarOf(2)->alpha, 0.95f) << "19 single-precision steps of 0.05";
    // The fill is recorded first and the overlay second; the indices below rely on that order.
    ASSERT_EQ(draw.quads.size(), 2u);
    // Refers into the recorder's vector, so it is valid only until the next Bars call clears it.
    const HudTest::RecordedQuad& fill = draw.quads[0];
    EXPECT_EQ(fill.label, "statusbar_upper_green.DDS");
    EXPECT_EQ(draw.quads[1].label, "statusbar_overlay.DDS");
    EXPECT_EQ(fill.flags, 2u);
    EXPECT_EQ(fill.sortOffset, 30.0f);
    EXPECT_EQ(draw.quads[1].sortOffset, -30.0f);
    EXPECT_FLOAT_EQ(fill.colour.w, 0.9500002f);
    // Half the health fills half of the 0.8-unit bar, 0.4 above the box's top.
    EXPECT_FLOAT_EQ(fill.corners[0].x, -0.4f);
    EXPECT_FLOAT_EQ(fill.corners[3].x, 0.0f);
    EXPECT_FLOAT_EQ(draw.quads[1].corners[2].x, 0.4f);
    // 2.0 is the fake's box height, 0.4 the head room and 0.05 half the bar's thickness.
    EXPECT_FLOAT_EQ(fill.corners[0].y, 2.0f + 0.4f - 0.05f);
    EXPECT_FLOAT_EQ(fill.corners[1].y, 2.0f + 0.4f + 0.05f);
    Bars(1);
    EXPECT_FLOAT_EQ(BarOf(2)->alpha, 0.9500002f) << "stops within one step of the goal";

    scene.target = 0;
    Bars(19);
    ASSERT_NE(BarOf(2), nullptr) << "still above 0 after 19 steps down";
    Bars(1);
    EXPECT_EQ(BarOf(2), nullptr) << "freed by the 20th step down";
}

// The enemy is never the target here, so the hit alone drives the bar.
TEST_F(StatusBars, ARecentHitShowsTheBarOnlyWithinFortyUnitsForAMinute)
{
    AddEnemy(3, Vec4(0, 0, -41, 1));
    // The scene is passed for its clock: the minute is counted from the time at this call.
    ui.NotifyEnemyHit(3, scene);
    Bars(5);
    ASSERT_NE(BarOf(3), nullptr) << "the hit keeps its record";
    EXPECT_EQ(BarOf(3)->recentHitGoal, 0.0f);
    EXPECT_EQ(BarOf(3)->alpha, 0.0f);
    EXPECT_TRUE(draw.quads.empty());

    // Half the minute has passed and the enemy is now 30 units from the player, so the goal turns
    // to 1 and four steps of 0.05 give 0.2.
    scene.clock += 30.0f;
    scene.characters[3].position = Vec4(0, 0, -30, 1);
    Bars(4);
    EXPECT_EQ(BarOf(3)->recentHitGoal, 1.0f);
    EXPECT_FLOAT_EQ(BarOf(3)->alpha, 0.2f);
    EXPECT_EQ(draw.quads.size(), 2u);

    scene.clock += 31.0f;   // 61 s after the hit
    // From 0.2, three steps down leave about 0.05, so the bar still exists; two more frames take
    // it to nothing.
    Bars(3);
    ASSERT_NE(BarOf(3), nullptr) << "fading out";
    Bars(2);
    EXPECT_EQ(BarOf(3), nullptr);
}

TEST_F(StatusBars, DrawingIsSkippedForHiddenDeadBossAndBetweenCameraAndPlayer)
{
    // Each row makes one change that must suppress drawing. keepsRecord separates characters that
    // are merely not drawn from the boss, who gets no bar record at all.
    struct Row {
        const char* what;
        void (*setUp)(Character&, FakeScene&);
        bool keepsRecord;
    } rows[] = {
        {"dead", [](Character& c, FakeScene&) { c.health = 0.0f; }, true},
        {"boss brain", [](Character& c, FakeScene&) { c.brain = Morvek::kBrainBossOverwrite; }, true},
        {"no-bar attribute", [](Character& c, FakeScene&) { c.bools[Morvek::kAttribHudNoStatusBar] = true; }, true},
        {"out of the world", [](Character& c, FakeScene&) { c.inWorld = false; }, true},
        {"between camera and player", [](Character& c, FakeScene&) { c.position = Vec4(0, 0, 5, 1); }, true},
        {"the boss meter's", [](Character&, FakeScene& s) { s.boss = 2; }, false},
    };
    for (const Row& row : rows) {
        // Both resets are needed: the scene drops the last row's change, and the UI drops its
        // bars.
        scene = FakeScene();
        ui.Reset();
        AddEnemy(2, Vec4(0, 0, -5, 1));
        scene.target = 2;
        // Runs after the enemy is added and targeted, so a row can override either of them.
        row.setUp(scene.characters[2], scene);
        // By now a visible bar would have its full alpha, so an empty recorder means drawing was
        // skipped, not that the fade had barely begun.
        Bars(19);
        EXPECT_TRUE(draw.quads.empty()) << row.what;
        EXPECT_EQ(BarOf(2) != nullptr, row.keepsRecord) << row.what;
    }
    // Dead: freed only once faded out.
    scene = FakeScene();
    ui.Reset();
    AddEnemy(2, Vec4(0, 0, -5, 1), 0.0f);
    scene.target = 2;
    // The alpha advances though nothing is drawn: ten frames reach about 0.5, nine without the
    // target leave about 0.05, and two more free the bar.
    Bars(10);
    scene.target = 0;
    Bars(9);
    ASSERT_NE(BarOf(2), nullptr);
    EXPECT_GT(BarOf(2)->alpha, 0.0f);
    Bars(2);
    EXPECT_EQ(BarOf(2), nullptr);
}

// Three times the 0.8 width is 2.4, so the edges lie at 1.2 either side, and half the thickness
// grows from 0.05 to 0.15. The head room goes from 0.4 to 1.6, a factor of four.
TEST_F(StatusBars, ALargeCharacterGetsAThreeTimesBiggerBarWithMoreHeadRoom)
{
    AddEnemy(2, Vec4(0, 0, -5, 1), 100.0f);
    scene.characters[2].large = true;
    scene.target = 2;
    Bars(1);
    ASSERT_EQ(draw.quads.size(), 2u);
    // The overlay is measured because it spans the whole bar whatever the health. One frame is
    // enough, since the size does not depend on the fade.
    const HudTest::RecordedQuad& whole = draw.quads[1];
    EXPECT_FLOAT_EQ(whole.corners[0].x, -1.2f);
    EXPECT_FLOAT_EQ(whole.corners[2].x, 1.2f);
    EXPECT_FLOAT_EQ(whole.corners[0].y, 2.0f + 1.6f - 0.15f);
    EXPECT_FLOAT_EQ(whole.corners[1].y, 2.0f + 1.6f + 0.15f);
}

TEST_F(StatusBars, ThirtyBarsAtMostAndNothingWithTheOptionOff)
{
    // Ids 10 to 44 make 35 hits, more than there are bars; the surplus must be dropped without
    // disturbing the count.
    for (Morvek::RenID ren = 10; ren < 45; ++ren) {
        AddEnemy(ren, Vec4(0, 0, -5, 1));
        ui.NotifyEnemyHit(ren, scene);
    }
    EXPECT_EQ(ui.BarsInUse(), NonKivraUI::kStatusBars);
    ui.Reset();
    scene.option = false;
    // A target normally gets a bar on the first frame, so zero in use shows that the option
    // prevents even the record.
    scene.target = 10;
    Bars(3);
    EXPECT_EQ(ui.BarsInUse(), 0);
}

// --- brackets ---

TEST_F(StatusBars, BracketsFadeInInThreeFramesAndOutInSix)
{
    AddEnemy(2, Vec4(0, 0, -5, 1));
    scene.target = 2;
    Brackets(1);
    // Fading in moves a third per frame and fading out a sixth, hence three frames up and six
    // down.
    EXPECT_NEAR(ui.Status(0).fade, 1.0f / 3.0f, 1e-5f);
    // Each of the four corners draws a bracket and then its smoke, so corner k has quads 2k and 2k
    // + 1.
    ASSERT_EQ(draw.quads.size(), 8u);
    EXPECT_EQ(draw.quads[0].label, "bracket");
    EXPECT_EQ(draw.quads[0].flags, 3u);
    EXPECT_EQ(draw.quads[0].sortOffset, 20.0f);
    EXPECT_EQ(draw.quads[1].label, "bluesmoke");
    EXPECT_EQ(draw.quads[1].flags, 2u);
    Brackets(2);
    EXPECT_EQ(ui.Status(0).fade, 1.0f);
    scene.target = 0;
    // Five sixths are gone and one sixth is left, so the slot still holds the character.
    Brackets(5);
    EXPECT_EQ(ui.Status(0).ren, 2u);
    Brackets(1);
    EXPECT_EQ(ui.Status(0).ren, 0u) << "freed in the frame its fade drops below 0.001";
}

// Red stays at 1 while green and blue follow twice the pulse minus 1, held at 0 below a pulse of
// one half.
TEST_F(StatusBars, StrafingFlashesTheTargetFromRedToWhite)
{
    AddEnemy(2, Vec4(0, 0, -5, 1));
    scene.target = 2;
    scene.strafing = true;
    scene.dt = 0.05f;   // the pulse moves 0.1 a frame
    // Rows continue from one another: the frames add up to 3, 5, 6 and 8, so the pulse reads 0.3,
    // 0.5, 0.6 and 0.8, and green 0, 0, 0.2 and 0.6.
    struct Row {
        int frames;
        float green;
    } rows[] = {{3, 0.0f}, {2, 0.0f}, {1, 0.2f}, {2, 0.6f}};
    for (const Row& row : rows) {
        Brackets(row.frames);
        ASSERT_FALSE(draw.quads.empty());
        EXPECT_EQ(draw.quads[0].colour.x, 1.0f);
        EXPECT_NEAR(draw.quads[0].colour.y, row.green, 1e-5f) << "pulse " << ui.Status(0).pulse;
        // The smoke is checked on blue and the bracket on green, covering both channels that move.
        EXPECT_NEAR(draw.quads[1].colour.z, row.green, 1e-5f);
    }
    scene.strafing = false;
    Brackets(1);
    EXPECT_EQ(draw.quads[0].colour.y, 1.0f) << "white without strafing";
}

// Gripping or killing the target starts the fade out even though it is still the target. Leaving
// the world does something else: the fade neither rises nor falls, and nothing is drawn.
TEST_F(StatusBars, AGrippedOrDeadTargetFadesAndOneOutOfTheWorldFreezesEverything)
{
    for (bool grip : {true, false}) {
        ui.Reset();
        AddEnemy(2, Vec4(0, 0, -5, 1));
        scene.gripped = 0;
        scene.target = 2;
        // Three frames reach a fade of 1, so the single frame after the change must give 5/6.
        Brackets(3);
        if (grip)
            scene.gripped = 2;
        else
            scene.characters[2].health = 0.0f;
        Brackets(1);
        EXPECT_NEAR(ui.Status(0).fade, 5.0f / 6.0f, 1e-5f) << (grip ? "gripped" : "dead");
    }
    ui.Reset();
    scene.gripped = 0;
    // The loop ended with the target dead, so it has to be revived before its bracket can fade in
    // again.
    scene.characters[2].health = 50.0f;
    Brackets(1);
    // Taken at a third, where a fade moving in either direction would show.
    const float fade = ui.Status(0).fade;
    scene.characters[2].inWorld = false;
    Brackets(3);
    EXPECT_EQ(ui.Status(0).fade, fade);
    EXPECT_TRUE(draw.quads.empty());
}

TEST_F(StatusBars, BracketSizeAndTheAtlasCellFollowTheCharacterAndThePhase)
{
    for (bool large : {false, true}) {
        ui.Reset();
        AddEnemy(2, Vec4(0, 0, -5, 1));
        scene.characters[2].large = large;
        scene.target = 2;
        Brackets(1);
        const HudTest::RecordedQuad& corner0 = draw.quads[0];
        // The vector along one edge of the quad. Its length is compared, not its x extent, so the
        // check holds however the quad is turned.
        const Vec4 d(corner0.corners[3].x - corner0.corners[0].x, corner0.corners[3].y - corner0.corners[0].y, 0, 0);
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y), large ? 0.9f : 0.45f, 1e-5f);
    }
    // One frame of 0.5625 s takes the phase to 13.5: corner 3 shows cell 25.
    ui.Reset();
    scene.characters[2].large = false;
    // 0.5625 s gives 13.5, a rate of 24 phase units a second.
    scene.dt = 0.5625f;
    Brackets(1);
    EXPECT_FLOAT_EQ(ui.Status(0).animationPhase, 13.5f);
    // Quad 6 is corner 3's bracket, as each corner takes two quads.
    const HudTest::RecordedQuad& corner3 = draw.quads[6];
    // Cells are a quarter wide, four to a row: cell 25 is row 6, column 1, so U starts at 0.25 and
    // V at 6 / 4 = 1.5. V is not brought back below 1.
    EXPECT_FLOAT_EQ(corner3.uv[3].x, 0.25f);
    EXPECT_FLOAT_EQ(corner3.uv[3].y, 1.5f);
    EXPECT_FLOAT_EQ(corner3.uv[0].x, 0.5f);   // U3 first: mirrored
}

// --- panels ---

class PlayerPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager is handed the addresses of the scene and recorder. Both are declared before
        // it, so they are destroyed after it.
        manager.SetScene(&scene, &draw);
        scene.energyBar = HudTest::FakeTexture(4);
        // Four players without AI, ready for the panel lists; entry 1 replaces the one FakeScene
        // makes itself.
        for (Morvek::RenID ren : {1u, 5u, 6u, 7u}) {
            Character c;
            c.ai = false;
            c.player = true;
            scene.characters[ren] = c;
        }
    }
    // Gathers one position per drawn panel, in drawing order, from the one label used to locate
    // panels.
    std::vector<std::pair<float, float>> PlayerNumbers() const
    {
        std::vector<std::pair<float, float>> out;
        for (const HudTest::RecordedText& t : draw.texts)
            if (t.label == "X PlayerNum")
                out.push_back({t.x, t.y});
        return out;
    }
    FakeScene scene;
    Recorder draw;
    Morvek::TargetingManager manager;
};

TEST_F(PlayerPanels, PanelsTakeTheCornersAndSkipMissingPlayers)
{
    // Offsets are laid out on an 800 by 600 screen and scaled: at 1024 by 768 both factors are
    // 1.28, so 40 becomes 51.2.
    const float W = 1024, H = 768, sx = W / 800, sy = H / 600;
    // With one player in the list, the flag alone must be enough to draw a panel.
    scene.multiplayer = true;
    manager.DrawPlayerStatus();
    ASSERT_EQ(PlayerNumbers().size(), 1u);
    EXPECT_FLOAT_EQ(PlayerNumbers()[0].first, 40 * sx);

    struct Row {
        std::vector<Morvek::RenID> players;
        std::vector<std::pair<float, float>> origins;
    } rows[] = {
        {{1, 5, 6, 7}, {{0, 0}, {3 * W / 4, 0}, {0, H / 2}, {3 * W / 4, H / 2}}},
        {{1, 0, 6, 7}, {{0, 0}, {3 * W / 4, 0}, {3 * W / 4, 0}}},
    };
    for (const Row& row : rows) {
        draw.Clear();
        scene.players = row.players;
        // The count stays 4 in every row; a missing player is a 0 in the list, not a shorter
        // count.
        scene.playerCount = 4;
        manager.DrawPlayerStatus();
        const auto numbers = PlayerNumbers();
        // Asserted before the loop, which indexes both lists by the same i.
        ASSERT_EQ(numbers.size(), row.origins.size());
        for (size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_FLOAT_EQ(numbers[i].first, row.origins[i].first + 40 * sx) << i;
            EXPECT_FLOAT_EQ(numbers[i].second, row.origins[i].second + 80 * sy) << i;
        }
    }
}

// The energy is clamped to 0 and the maximum of 4, then scaled to the recorder's 128 texture
// width: 9 gives 128, -2 gives 0, and 1 gives a quarter, 32.
TEST_F(PlayerPanels, RulesTextsAndTheEnergyBar)
{
    scene.multiplayer = true;
    scene.scores = {"a", "b", "c"};
    scene.status = "Round 2";
    scene.encounter.maximum = 4.0f;
    struct Row {
        float energy, width;
    } rows[] = {{9.0f, 128.0f}, {-2.0f, 0.0f}, {1.0f, 32.0f}};
    for (const Row& row : rows) {
        draw.Clear();
        scene.encounter.energy = row.energy;
        manager.DrawPlayerStatus();
        ASSERT_EQ(draw.Count("bar_encounter_energy"), 2);
        // Backing and fill carry the same label, so the fill is picked by its index, after the
        // backing at 0.
        const HudTest::RecordedQuad& fill = draw.quads[1];
        EXPECT_FLOAT_EQ(fill.corners[2].x - fill.corners[0].x, row.width) << row.energy;
        EXPECT_FLOAT_EQ(draw.quads[0].colour.w, 0.8f);
    }
    std::vector<float> scoreRows;
    // Points into the recorder's texts, so it must be read before the Clear further down.
    const HudTest::RecordedText* status = nullptr;
    for (const HudTest::RecordedText& t : draw.texts) {
        if (t.label == "GamerulesScore")
            scoreRows.push_back(t.y);
        if (t.label == "GamerulesStatus")
            status = &t;
        EXPECT_EQ(t.layer, 0x10000u);
    }
    ASSERT_EQ(scoreRows.size(), 3u);
    // Two gaps between three rows, so the rows are 20 apart.
    EXPECT_FLOAT_EQ(scoreRows[2] - scoreRows[0], 40.0f);
    ASSERT_NE(status, nullptr);
    // On the 800 by 600 layout this is x 360 and y 580, each times 1.28.
    EXPECT_FLOAT_EQ(status->x, 460.8f);
    EXPECT_FLOAT_EQ(status->y, 742.4f);

    draw.Clear();
    // The scores, status and encounter are still set, so the empty recorder is due to the
    // single-player state and not to missing data.
    scene.multiplayer = false;
    manager.DrawPlayerStatus();
    EXPECT_TRUE(draw.texts.empty()) << "one player: no encounter panel and no rules texts";
    EXPECT_TRUE(draw.quads.empty());
}

} // namespace

namespace {

// A behaviour character holding the parts given, for the HUD's read of a body.
class PartsOnly final : public BehaviorCharacter {
public:
    int GetPartCount() const override { return int(parts.size()); }
    MorvekPhysicsEntity_Base* GetPartEntity(int i) const override
    {
        // Indices outside the list give null, and so may one inside it, since the test stores a
        // null part on purpose.
        return i >= 0 && i < GetPartCount() ? parts[size_t(i)] : nullptr;
    }
    MorvekPhysicsEntity_Base* GetEntityForPart(uint32_t) const override { return nullptr; }
    uint32_t GetBoneCrcForEntity(MorvekPhysicsEntity_Base const*) const override { return 0; }
    bool IsPartIntact(int) const override { return true; }
    bool AddFeedback(BehaviorFeedback*) override { return false; }
    bool RemoveFeedback(BehaviorFeedback*) override { return false; }
    bool IsActive() const override { return true; }
    bool IsDrivingPosition() const override { return true; }
    bool IsDrivingRotation() const override { return true; }
    void SetDeformationEnabled(bool) override {}
    float GetOverstretchTime() const override { return 0.0f; }
    std::vector<MorvekPhysicsEntity_Base*> parts;
};

// The game's scene reads a body from its physical character's parts: the
// box of their world positions, which the status bars and brackets size by.
TEST(GameHudScene, ACharactersBodyIsTheBoxOfItsPhysicalPartsWorldPositions)
{
    // The table must exist before RenCreate, and it is disposed of last.
    Morvek::RenInitTable(false);
    Morvek::AnimationManager animations;
    Morvek::AnimationManager* const previous = Morvek::gpAnimationManager;
    // GameHudScene is built without arguments, so the manager is supplied through this global. The
    // previous value is put back at the end to keep other tests unaffected.
    Morvek::gpAnimationManager = &animations;
    const Morvek::RenID ren = Morvek::RenCreate("ragdoll", 0)->renID;
    animations.CreateAnimationComp(ren, 0);
    Morvek::AnimationComp* animation = animations.GetAnimationComp(ren);
    ASSERT_NE(animation, nullptr);

    Vec4 low, high;
    EXPECT_FALSE(Morvek::GameHudScene().PartsBox(ren, low, high)) << "no physical character";
    MorvekPhysicsEntity_Base head, foot, hand;
    const struct {
        MorvekPhysicsEntity_Base* part;
        float x, y, z;
    } placed[] = {{&head, 1, 1.8f, 2}, {&foot, 1.2f, 0.1f, 2.5f}, {&hand, 0.4f, 1.1f, 1.9f}};
    for (const auto& p : placed) {
        VintraMath::Mat44 at;
        // The fourth row of the matrix holds the translation, so these three entries are the
        // part's world position.
        at.m[3][0] = p.x;
        at.m[3][1] = p.y;
        at.m[3][2] = p.z;
        p.part->SetTransform(at);
    }
    PartsOnly character;
    // A raw pointer to a local object, which has to be detached before the test ends.
    animation->behaviorCharacter = &character;
    EXPECT_FALSE(Morvek::GameHudScene().PartsBox(ren, low, high)) << "a character without parts";
    // The null part must be skipped: counted as a point at the origin, it would pull every lower
    // bound down to 0.
    character.parts = {&head, nullptr, &foot, &hand};
    ASSERT_TRUE(Morvek::GameHudScene().PartsBox(ren, low, high));
    // No single part supplies the box. The hand gives the lowest x and z and the foot the lowest
    // y; the foot gives the highest x and z and the head the highest y.
    EXPECT_FLOAT_EQ(low.x, 0.4f);
    EXPECT_FLOAT_EQ(low.y, 0.1f);
    EXPECT_FLOAT_EQ(low.z, 1.9f);
    EXPECT_FLOAT_EQ(high.x, 1.2f);
    EXPECT_FLOAT_EQ(high.y, 1.8f);
    EXPECT_FLOAT_EQ(high.z, 2.5f);

    // Detached first, so the component no longer points at the local character while DestroyAll
    // tears it down.
    animation->behaviorCharacter = nullptr;
    animations.DestroyAll();
    Morvek::gpAnimationManager = previous;
    Morvek::RenDisposeTable();
}

} // namespace
