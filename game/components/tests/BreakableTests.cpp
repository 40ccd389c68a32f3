// Breakables over a world written by the world writer: requests and
// contacts that break or do not, the break into a prefab's pieces, restoring
// and breaking again, notices, and the break of a prop that dies.

#include "engine/world/tests/WorldTestSupport.h"

#include "game/ai/AIManager.h"
#include "game/components/BreakableManager.h"
#include "game/components/QuorvaneServices.h"
#include "game/player/PlayerManager.h"

#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "game/components/AudioManager.h"
#include "fx/effects/VfxComp.h"
#include "fx/effects/VfxManager.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogItem.h"
#include "JovTech/System/MorvekRenderer/Visibility/Sector.h"
#include "engine/entity/RenAttribs.h"
#include "engine/base/GameComp.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "physics/MorvekPhysicsCollisionFilter.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

namespace WW = WorldWriter;
using Morvek::BreakableComp;
using Morvek::RenID;

// The two paths exist only because SetUp passes them to LoadMainSet with their contents. A test
// that needs a missing asset names a path outside this pair, as the sound and effect test does.
const char* const kPrefab = "Plenk/Prefabs/shards.prefab.xml";
const char* const kBurst = "Shared/Effects/burst.vfx";
// Kept at namespace scope because the notice handler captures nothing. SetUp zeroes it, so counts
// do not carry over between tests.
int gNotices = 0;

// Each test starts with a loaded world holding one crate, whose breakable has a break speed of 3
// and kPrefab for its pieces. Requests made on comp are acted on when Frame runs, so a test asks
// first, calls Frame, and then looks at the result.
class BreakableTest : public WorldTest::WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        gNotices = 0;
        // The resets come before BindBreakableServices, since running them afterwards would wipe
        // what it binds.
        Morvek::ResetQuorvaneServices();
        Morvek::ResetGameCompHooks();
        Morvek::gpBreakableManager = &breakables;
        Morvek::gpGameMessageMgr = new Morvek::GameMessageMgr;
        Morvek::BindBreakableServices();
        // The prefab: twelve pieces on a ring, more than a first guess of ten would hold.
        std::vector<WW::Marker> pieces;
        // Lays the pieces out as four columns and three rows, 0.3 apart: i = 7 gives column 3, row
        // 1, so (0.9, 0.3, 0). The extent of 0.9 by 0.6 is what the placement check in the first
        // test relies on.
        for (int i = 0; i < 12; ++i) {
            WW::Marker& piece = pieces.emplace_back();
            piece.type = "DT_XFORM", piece.name = "piece" + std::to_string(i);
            piece.position = {float(i % 4) * 0.3f, float(i / 4) * 0.3f, 0.0f};
        }
        const std::string prefab = WW::PrefabXml(pieces);
        WW::Marker crate;
        crate.type = "DT_XFORM", crate.name = "crate", crate.position = {2, 1, 3};
        WW::MarkerSet set;
        set.markers = {crate};
        LoadMainSet(set, {{kPrefab, prefab}, {kBurst, "burst"}});
        crateRen = Find("r/main/crate")->renID;
        // The handler sits on the crate's own message component, so only notices sent to the crate
        // are counted.
        Morvek::gpGameMessageMgr->GetOrCreateMessageComp(crateRen)->RegisterHandler(
            Morvek::MsgNotifyBreak::Type(), [](const Morvek::GameMessage&, RenID, RenID) {
                ++gNotices;
                return true;
            });
        Morvek::BreakableSettings settings;
        settings.breakPrefab = Key(kPrefab);
        settings.breakVelocity = 3.0f;
        // The component is created, initialised and then looked up. The breakable manager owns it,
        // so comp is good only until DestroyAllComps in TearDown.
        breakables.CreateBreakableComp(crateRen, settings);
        breakables.InitBreakableComp(crateRen);
        comp = breakables.GetBreakableComp(crateRen);
    }
    void TearDown() override
    {
        // The components go while the message manager and the world still exist. The breakable
        // manager is a member of the fixture, so only its global pointer is cleared, whereas the
        // message manager was allocated in SetUp and is deleted.
        breakables.DestroyAllComps();
        Morvek::gpBreakableManager = nullptr;
        delete Morvek::gpGameMessageMgr;
        Morvek::gpGameMessageMgr = nullptr;
        Morvek::ResetGameCompHooks();
        Morvek::ResetQuorvaneServices();
        WorldFixture::TearDown();
    }
    void Frame()
    {
        // Thinking comes first, so a message that the think delays is still delivered within the
        // same Frame.
        breakables.ThinkAll();
        Morvek::gpGameMessageMgr->PumpAllDelayedMessages();
    }
    bool InWorld(RenID ren) const
    {
        // A handle without a record counts as out of the world, so callers need no validity check
        // of their own.
        const Morvek::Ren* r = Morvek::RenGetRecord(ren);
        return r && (r->flags & Morvek::kRenFlagInWorld) != 0;
    }

    Morvek::BreakableManager breakables;
    BreakableComp* comp = nullptr;
    RenID crateRen = 0;
};

TEST_F(BreakableTest, BreakingTwiceInAFrameBreaksOnceIntoEveryPiece)
{
    EXPECT_TRUE(comp->Break());
    // The first request is still waiting for the think, so a second one in the same frame is
    // refused and adds neither pieces nor a notice.
    EXPECT_FALSE(comp->Break());
    Frame();
    ASSERT_TRUE(comp->IsBroken());
    EXPECT_FALSE(InWorld(crateRen));
    EXPECT_EQ(gNotices, 1);
    // The prefab's own entity and its twelve pieces, each flagged and placed about the crate.
    ASSERT_EQ(comp->GetPieceCount(), 13);
    int placed = 0;
    for (int i = 0; i < comp->GetPieceCount(); ++i) {
        const Morvek::Ren* piece = Morvek::RenGetRecord(comp->GetPiece(i));
        ASSERT_NE(piece, nullptr);
        EXPECT_TRUE(piece->flags & Morvek::kRenFlagBreakablePiece);
        const VintraMath::Vec4 at = PositionOf(piece);
        // The crate stands at (2, 1, 3), so pieces belong at x 2 to 2.9, y 1 to 1.6 and z 3, with
        // a margin of 0.01 on x and y. Each piece adds 1 or 0. Twelve are enough, because the
        // prefab's own entity need not lie on the grid.
        placed += at.x >= 1.99f && at.x <= 2.91f && at.y >= 0.99f && at.y <= 1.61f && std::abs(at.z - 3.0f) < 1e-4f;
    }
    EXPECT_GE(placed, 12);
    // An index equal to the count gives handle 0 rather than a read past the end.
    EXPECT_EQ(comp->GetPiece(13), 0u);
    Frame();   // nothing more queued
    EXPECT_EQ(comp->GetPieceCount(), 13);
}

TEST_F(BreakableTest, RestoredAndBrokenAgainMakesFreshPieces)
{
    // The main effect is set before the break so that Restore has something to start again.
    Morvek::VfxComp* effects = Morvek::gpVfxManager->GetOrCreateComp(crateRen);
    effects->SetMainEffect(0xE77, VintraMath::Vec4(1, 1, 1, 0), true);
    comp->Break();
    Frame();
    Morvek::gpVfxManager->KillEffectsOnRen(crateRen);   // as the break does in the running game
    // The handles are copied because Restore ends these pieces, and the test still needs the old
    // values to compare with the second break's.
    std::vector<RenID> first(comp->pieces);
    comp->Restore();
    EXPECT_TRUE(InWorld(crateRen));
    EXPECT_TRUE(effects->mainOn && effects->IsHookWanted(0xE77)) << "its main effect runs again";
    EXPECT_FALSE(comp->IsBroken());
    for (RenID old : first)
        EXPECT_FALSE(Morvek::RenIsValid(old));
    ASSERT_TRUE(comp->Break());
    Frame();
    EXPECT_EQ(gNotices, 2);
    ASSERT_EQ(comp->GetPieceCount(), 13);
    // Checking against the old handles shows that the second break made new entities and did not
    // hand out a stale handle again.
    const std::set<RenID> before(first.begin(), first.end());
    for (RenID fresh : comp->pieces) {
        EXPECT_TRUE(Morvek::RenIsValid(fresh));
        EXPECT_EQ(before.count(fresh), 0u);
    }
}

TEST_F(BreakableTest, ThresholdsOfRequestsAndContacts)
{
    comp->SetMinMass(2.0f);
    EXPECT_FALSE(comp->TryBreak(2.0f, -1.0f));   // slower than 3
    EXPECT_FALSE(comp->TryBreak(-1.0f, 1.0f));   // lighter than 2
    EXPECT_TRUE(comp->TryBreak(-1.0f, -1.0f));   // -1 skips both

    // This listener is not attached to a body. It carries its own limits and is fed contacts by
    // hand, with the refused ones first, because nothing here lowers hit once it is up.
    Morvek::BreakableCollisionListener contact(crateRen);
    contact.breakVelocity = 3.0f;
    contact.minMass = 2.0f;
    MorvekPhysics::CollisionResult result;
    MorvekPhysics::CollisionData data;
    data.speed = 5.0f;
    data.otherMass = 1.0f;   // too light
    contact.ContactCallback(data, result, 0);
    EXPECT_FALSE(contact.hit);
    data.otherMass = 0.0f;   // a body that forces do not move
    data.speed = 2.0f;       // too slow
    contact.ContactCallback(data, result, 0);
    EXPECT_FALSE(contact.hit);
    data.speed = 5.0f;
    // Mass 0 is below the minimum of 2 yet does not stop the hit. The contact before it failed on
    // speed alone, 2 against 3, and this one passes with 5.
    contact.ContactCallback(data, result, 0);
    EXPECT_TRUE(contact.hit);
}

TEST_F(BreakableTest, WithPlayerContactBreakingOnlyThePlayerBreaksIt)
{
    Morvek::PlayerManager players;
    // The manager is a local, so the global pointer to it is cleared before the test returns.
    Morvek::gpPlayerManager = &players;
    const RenID player = Morvek::RenCreate("hero", 0)->renID, soldier = Morvek::RenCreate("soldier", 0)->renID;
    players.GetOrCreateComp(player, 0);
    Morvek::BreakableCollisionListener contact(crateRen);
    contact.characterContact = true;
    contact.requiredCharacter = Morvek::kBreakLocalPlayer;
    MorvekPhysicsPhantomObject character;
    MorvekPhysics::CollisionData data;
    MorvekPhysics::CollisionResult result;
    data.otherCharacter = &character;
    // The same contact is sent twice with only the character's owner changed, so the owner alone
    // decides the result.
    character.owner = soldier;
    contact.ContactCallback(data, result, 0);
    EXPECT_FALSE(contact.hit);
    character.owner = player;
    contact.ContactCallback(data, result, 0);
    EXPECT_TRUE(contact.hit);
    Morvek::gpPlayerManager = nullptr;
}

TEST_F(BreakableTest, AnAIsBreakableBreaksOnRequestOnlyWithACleanupOfItsOwn)
{
    Morvek::AIManager ai;
    Morvek::gpAIManager = &ai;
    // An AI component on the crate makes it an AI's breakable. The cleanup time of -1 set next
    // means it has none of its own yet.
    ai.CreateAIComp(crateRen, 0);
    comp->SetCleanupTime(-1.0f);
    comp->listener = new Morvek::BreakableCollisionListener(crateRen);   // the crate has no body: a contact by hand
    comp->listener->hit = true;
    Frame();
    // A contact that was recorded as a hit does not break an AI's breakable; the explicit request
    // that follows does.
    EXPECT_FALSE(comp->IsBroken());
    EXPECT_TRUE(comp->Break());
    // The AI cleanup time is filled in by the request itself, before the think that breaks the
    // crate. A time already set, such as the 7 below, is kept.
    EXPECT_FLOAT_EQ(comp->cleanupTime, Morvek::kAIBreakableCleanupTime);
    Frame();
    EXPECT_TRUE(comp->IsBroken());
    comp->Restore();
    comp->SetCleanupTime(7.0f);
    comp->Break();
    EXPECT_FLOAT_EQ(comp->cleanupTime, 7.0f);
    ai.DestroyAll();
    Morvek::gpAIManager = nullptr;
}

TEST_F(BreakableTest, NotifyOnlySendsOneNoticeAndDoesNotBreak)
{
    // While notifyOnly is on, the request stays pending after its notice. That is why two frames
    // give one notice, and why switching it off later breaks the crate without a new request.
    comp->notifyOnly = true;
    comp->Break();
    Frame();
    Frame();
    EXPECT_EQ(gNotices, 1);
    EXPECT_FALSE(comp->IsBroken());
    comp->notifyOnly = false;
    Frame();
    EXPECT_TRUE(comp->IsBroken());
    EXPECT_EQ(gNotices, 1);   // the notice of this request was sent already
}

TEST_F(BreakableTest, APropThatDiesBreaks)
{
    Morvek::GameManager game;
    Morvek::gpGameManager = &game;
    // The attribute is set after SetUp has already made the breakable, so it does not have to be
    // there when that component is created.
    Morvek::RenAttribSetBoolean(crateRen, NameCrc("prop_breakOnDeath"), true);
    Morvek::GameComp* health = game.GetOrCreateGameComp(crateRen);
    health->SetMaxHealth(5.0f);
    health->SetHealth(5.0f);
    health->Kill(0);
    Frame();
    EXPECT_TRUE(comp->IsBroken());
    // The game manager is a local too, so its components and the global pointer go before it
    // leaves scope.
    game.DestroyAllGameComps();
    Morvek::gpGameManager = nullptr;
}

// The break's sound and effect are kept only when they can be found; a
// missing one leaves what was set before.
TEST_F(BreakableTest, ASoundOrAnEffectIsKeptOnlyWhenItCanBeFound)
{
    // Answers for a single cue and returns null for others, which lets one test cover both a found
    // and a missing sound.
    struct KnownCue : Morvek::AudioManager {
        AssetCatalogItem* LookupAudioCue(uint32_t cue) override { return cue == 0xC0E ? &known : nullptr; }
        AssetCatalogItem known;
    } audio;
    comp->SetBreakSound(0xC0E);   // no audio: no cue is known
    EXPECT_EQ(comp->breakSound, 0u);
    Morvek::gpAudioManager = &audio;
    comp->SetBreakSound(0xC0E);
    // The failed lookup must leave the cue set just before in place, not clear it to 0.
    comp->SetBreakSound(0xBAD);
    EXPECT_EQ(comp->breakSound, 0xC0Eu);
    Morvek::gpAudioManager = nullptr;

    comp->SetBreakEffect(Key("Shared/Effects/none.vfx"));
    EXPECT_EQ(comp->breakEffect, 0u);
    comp->SetBreakEffect(Key(kBurst));
    comp->SetBreakEffect(Key("Shared/Effects/none.vfx"));
    EXPECT_EQ(comp->breakEffect, Key(kBurst));
}

// Pieces are in the sectors of the breakable they came from, wherever they
// land; pieces that an asset-gathering load shares between breakables of one
// prefab and scale are in the sectors of all of them.
TEST_F(BreakableTest, PiecesAreInTheSectorsOfTheBreakablesTheyServe)
{
    // hooks refers to the shared table while before is a copy of it. The copy is written back at
    // the end so that later tests do not inherit this lambda.
    Morvek::LocationHooks& hooks = Morvek::GetLocationHooks();
    const Morvek::LocationHooks before = hooks;
    hooks.sectorCopyFrom = [](Morvek::LocationComp* to, const Morvek::LocationComp* from) {
        to->sectors.CopyFrom(to->renID, from->sectors);
    };
    // Sector indices become bits of a mask: index 1 gives 0x2, index 0 gives 0x1, and both
    // together give 0x3.
    Morvek::AppendSector()->index = 0;
    Morvek::AppendSector()->index = 1;
    Morvek::SectorSystem& system = Morvek::GetSectorSystem();
    Morvek::RenGetRecord(crateRen)->location->sectors.AddSector(crateRen, &system.sectors[1]);
    // Collects the distinct masks of the crate's pieces that have a location. A result of exactly
    // one value means that they all agree.
    const auto sectorsOfPieces = [this] {
        std::set<uint64_t> masks;
        for (const RenID id : comp->pieces)
            if (const Morvek::Ren* piece = Morvek::RenGetRecord(id); piece && piece->location)
                masks.insert(piece->location->sectors.sectors);
        return masks;
    };
    comp->Break();
    Frame();
    ASSERT_EQ(comp->GetPieceCount(), 13);
    EXPECT_EQ(sectorsOfPieces(), std::set<uint64_t>{0x2});
    comp->Restore();

    const RenID urn = MakeAt("urn", VintraMath::Vec4(-2, 1, 0));
    Morvek::BreakableSettings settings;
    settings.breakPrefab = Key(kPrefab);
    breakables.CreateBreakableComp(urn, settings);
    Morvek::RenGetRecord(urn)->location->sectors.AddSector(urn, &system.sectors[0]);
    // The crate prepares first and so has the pieces when the urn, with the same prefab, asks.
    // Sharing them adds the urn's sector 0 to the crate's sector 1, which turns the mask from 0x2
    // into 0x3.
    comp->PreparePieces();
    breakables.GetBreakableComp(urn)->PreparePieces();
    EXPECT_FALSE(breakables.GetBreakableComp(urn)->IsBroken()) << "the urn is served by the crate's pieces";
    EXPECT_EQ(sectorsOfPieces(), std::set<uint64_t>{0x3});
    hooks = before;
}

} // namespace
