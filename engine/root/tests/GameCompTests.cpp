// Health meters, damage intake and its messages, queued and radial damage.
#include "animation/gamelayer/GameAnimServices.h"
#include "animation/gamelayer/GameBlockEventDispatch.h"
#include "animation/gamelayer/GameBlockEvents.h"
#include "engine/entity/LocationComp.h"
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/entity/RenHooks.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "engine/base/GameMessages.h"
#include "engine/root/MorvekEngine.h"
#include "game/player/PlayerManager.h"
#include "input/MorvekInput.h"
#include "physics/CommandQueue.h"
#include "simulation/cloth/ClothManager.h"
#include "simulation/cloth/ClothPiece.h"

#include "JovTech/Core/LibJOV/defs/DefPath.h"
#include "JovTech/Core/LibJOV/defs/DefSchema.h"
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Morvek;

namespace {

// AddValue returns how much the value went down, old minus new, after locks and limits. So 50 to
// 30 returns 20, and 90 plus 20 stops at 100 and returns -10.
TEST(GameMeter, LocksAndClampsAsTheirFlagsSay)
{
    struct Case {
        const char* what;
        uint32_t flags;
        float value;
        float amount;
        float expectedValue;
        float expectedReturn;
        uint32_t expectedFlags;
    };
    // A lock on increases does not hold an empty meter unless lock-on-empty is set too: the same
    // +20 at 0 gives 20 in one case and 0 in the other. With lock-on-empty, reaching 0 also sets
    // the increase lock, which is why the flags are compared afterwards.
    const Case cases[] = {
        {"plain decrease", 0, 50, -20, 30, 20, 0},
        {"clamped at the minimum", 0, 10, -20, 0, 10, 0},
        {"clamped at the maximum", 0, 90, 20, 100, -10, 0},
        {"decrease locked", kMeterLockDecrease, 50, -20, 50, 0, kMeterLockDecrease},
        {"increase locked", kMeterLockIncrease, 50, 20, 50, 0, kMeterLockIncrease},
        {"all locked", kMeterLockAll, 50, 20, 50, 0, kMeterLockAll},
        {"empty without lock-on-empty takes changes", kMeterLockIncrease, 0, 20, 20, -20, kMeterLockIncrease},
        {"empty with lock-on-empty stays locked", kMeterLockOnEmpty | kMeterLockIncrease, 0, 20, 0, 0,
         kMeterLockOnEmpty | kMeterLockIncrease},
        {"reaching 0 locks increases", kMeterLockOnEmpty, 30, -30, 0, 30, kMeterLockOnEmpty | kMeterLockIncrease},
    };
    for (const Case& c : cases) {
        GameMeter meter;
        meter.maximum = 100;
        meter.flags = c.flags;
        // Written directly and not through a setter, so each case starts from exactly this value
        // and these flags.
        meter.value = c.value;
        EXPECT_EQ(meter.AddValue(c.amount), c.expectedReturn) << c.what;
        EXPECT_EQ(meter.value, c.expectedValue) << c.what;
        EXPECT_EQ(meter.flags, c.expectedFlags) << c.what;
    }
    GameMeter meter;
    // A negative maximum becomes 0, which keeps the maximum from falling below the minimum.
    meter.SetMax(-5);
    EXPECT_EQ(meter.GetMax(), 0.0f);
}

std::vector<std::string> gMessages;

// Writes a message as its kind, the damage if it is a hit, and the sender's id: a hit of 30 from
// attacker 77 becomes "hit 30 77".
bool Record(const GameMessage& message, RenID sender, RenID)
{
    std::string what = message.nameCrc == MsgNotifyOnHit::Type()     ? "hit "
                       : message.nameCrc == MsgNotifyOnDeath::Type() ? "death "
                       : message.nameCrc == MsgNotifyOnArrival::Type() ? "arrival "
                                                                      : "other ";
    // The message is cast to the hit type just after its type was compared; no other kind carries
    // a damage amount here.
    if (message.nameCrc == MsgNotifyOnHit::Type())
        what += std::to_string(int(static_cast<const MsgNotifyOnHit&>(message).Get().damageAmount)) + " ";
    gMessages.push_back(what + std::to_string(sender));
    return true;
}

class GameCompTest : public ::testing::Test {
protected:
    // Clears the hooks, the entity table, the time and the message log, all of them global, before
    // the managers are made. A game component hook that a test leaves set is removed here, at the
    // next test's start.
    void SetUp() override
    {
        ResetRenHooks();
        ResetGameCompHooks();
        RenInitTable(false);
        MorvekResetEngineTime();
        gMessages.clear();
        gpGameMessageMgr = new GameMessageMgr;
        gpGameManager = new GameManager;
        gpLocationManager = new LocationManager;
        // These two steps tie components to their entity. Without them FindGameComp would go on
        // finding the component of a destroyed entity.
        SetRenDestroyStep(RenDestroyStep::GameManager, [](RenID ren) { gpGameManager->DestroyGameComp(ren); });
        SetRenDestroyStep(RenDestroyStep::GameMessageMgr, [](RenID ren) { gpGameMessageMgr->DestroyMessageComp(ren); });
    }
    void TearDown() override
    {
        // The game and message managers go before the entity table, the location manager after it.
        delete gpGameManager;
        gpGameManager = nullptr;
        delete gpGameMessageMgr;
        gpGameMessageMgr = nullptr;
        RenDisposeTable();
        delete gpLocationManager;
        gpLocationManager = nullptr;
        ResetRenHooks();
    }

    // An entity with a game component at a position, its health full at 100.
    GameComp* MakeVictim(const VintraMath::Vec4& position = VintraMath::Vec4(0, 0, 0, 1))
    {
        Ren* ren = RenCreate("victim", 0);
        gpLocationManager->GetOrCreateLocationComp(ren->renID);
        RenRecordSetPosition(ren, position);
        // Making the game component also provides the message component that is looked up below
        // without being created. An entity without a game component has to ask for one itself, as
        // the volumes further down do.
        GameComp* comp = gpGameManager->GetOrCreateGameComp(ren->renID);
        // The maximum has to be set before the refill, which fills up to it.
        comp->SetMaxHealth(100);
        comp->RefillHealth();
        gpGameMessageMgr->FindMessageComp(ren->renID)->RegisterHandler(CatchAllMessageKey(), Record);
        return comp;
    }
    static GameDamage Damage(float amount, uint32_t extraBits = kDamageNotifyHit)
    {
        GameDamage d;
        d.amount = amount;
        // No entity has to exist for this id; it is the number that appears as the sender in the
        // recorded messages.
        d.attacker = 77;
        // One word carries both the damage type and the flag bits. Passing 0 as the extra bits
        // gives a hit that does not ask for a notice.
        d.typeWord = kDefaultDamageType | extraBits;
        return d;
    }
};

TEST_F(GameCompTest, DamageSendsHitAndDeathAsItShould)
{
    struct Case {
        const char* what;
        float startHealth;
        float amount;
        uint32_t bits;
        float returned;
        float healthAfter;
        std::vector<std::string> messages;
    };
    // The return value is the damage dealt, not the health lost: 150 against 100 health returns
    // 150. A lethal hit sends its hit message even without the notice bit. A victim already dead
    // takes nothing, and the notice then reports 0.
    const std::vector<Case> cases = {
        {"zero does nothing", 100, 0, kDamageNotifyHit, 0, 100, {}},
        {"a hit that asks for notice", 100, 30, kDamageNotifyHit, 30, 70, {"hit 30 77"}},
        {"a quiet hit", 100, 30, 0, 30, 70, {}},
        {"lethal: hit then death", 100, 150, 0, 150, 0, {"hit 150 77", "death 77"}},
        {"already dead: a zero hit only", 0, 40, kDamageNotifyHit, 0, 0, {"hit 0 77"}},
    };
    for (const Case& c : cases) {
        GameComp* comp = MakeVictim();
        // Sets the health without going through damage, so the case that starts at 0 has sent no
        // death message and set no lock.
        comp->health.value = c.startHealth;
        gMessages.clear();
        EXPECT_EQ(comp->TakeDamage(Damage(c.amount, c.bits), false), c.returned) << c.what;
        EXPECT_EQ(comp->GetHealth(), c.healthAfter) << c.what;
        EXPECT_EQ(gMessages, c.messages) << c.what;
        // Zero health counts as dead, whether damage brought it there or the case started with it.
        EXPECT_EQ(gpGameManager->IsRenDead(comp->Owner()), !(c.healthAfter > 0)) << c.what;
        // The last damage is kept even when it had no effect: the dead victim's entry holds 40
        // although its message said 0.
        EXPECT_EQ(comp->LastDamage().amount, c.amount == 0 ? 0.0f : c.amount) << c.what;
    }
    // An entity without a game component has no health and does not count as dead.
    EXPECT_FALSE(gpGameManager->IsRenDead(RenCreate("plain", 0)->renID));
}

// What a handler does when the victim hears of its hit or death: end the
// victim, and maybe spawn another entity with a game component that can
// take the freed storage.
enum class Ending { None, End, EndAndSpawn };
// None switches the ending handlers off, so they can be in place while a victim is still being set
// up.
Ending gEnding = Ending::None;
std::vector<RenID> gBystanders;

void EndVictim(RenID victim)
{
    if (gEnding == Ending::None)
        return;
    // The victim goes first, so the storage of its component is free when the bystander's
    // component is made and may be given to it. A caller still using the old pointer would then
    // reach the bystander.
    RenDestroy(victim);
    if (gEnding != Ending::EndAndSpawn)
        return;
    const RenID bystander = RenCreate("bystander", 0)->renID;
    gpGameManager->GetOrCreateGameComp(bystander);
    gpGameMessageMgr->FindMessageComp(bystander)->RegisterHandler(CatchAllMessageKey(), Record);
    gBystanders.push_back(bystander);
}

TEST_F(GameCompTest, VictimEndedByItsHitOrDeathHandlerHearsNothingMoreAndNoBystanderDoes)
{
    // The path is what is done to the victim, and Where is the notice whose handler ends it.
    enum class Path { LethalDamage, NoticedHit, Kill };
    enum class Where { HitMessage, AiHit, AiDeath };
    struct Case {
        const char* what;
        Path path;
        Where where;
        Ending ending;
        std::vector<std::string> messages;   // the bystander's, and the victim's before it ended
    };
    // The lists show the order of notices for a lethal hit: AI hit, hit message, AI death, death
    // message. Ending the victim in the AI hit notice leaves no message at all, while ending it in
    // the AI death notice leaves just the hit.
    const std::vector<Case> cases = {
        {"lethal hit, hit message ends it", Path::LethalDamage, Where::HitMessage, Ending::End, {}},
        {"lethal hit, hit message ends it and spawns", Path::LethalDamage, Where::HitMessage, Ending::EndAndSpawn, {}},
        {"lethal hit, AI hit notice ends it", Path::LethalDamage, Where::AiHit, Ending::End, {}},
        {"lethal hit, AI hit notice ends it and spawns", Path::LethalDamage, Where::AiHit, Ending::EndAndSpawn, {}},
        {"lethal hit, AI death notice ends it and spawns", Path::LethalDamage, Where::AiDeath, Ending::EndAndSpawn,
         {"hit 150 77"}},
        {"noticed hit, AI hit notice ends it", Path::NoticedHit, Where::AiHit, Ending::EndAndSpawn, {}},
        {"kill, AI death notice ends it and spawns", Path::Kill, Where::AiDeath, Ending::EndAndSpawn, {}},
        {"lethal hit, nothing ends it", Path::LethalDamage, Where::HitMessage, Ending::None,
         {"hit 150 77", "death 77"}},
    };
    GameCompHooks& hooks = GetGameCompHooks();
    // The AI notices are for entities with AI, so all victims are declared to have it.
    hooks.hasAI = [](RenID) { return true; };
    for (const Case& c : cases) {
        // Switched off while the victim is made, and set to the case's ending just before the
        // damage.
        gEnding = Ending::None;
        GameComp* comp = MakeVictim();
        // The id is kept because the component pointer may be dead once the damage has been dealt;
        // everything afterwards goes through the id.
        const RenID victim = comp->Owner();
        hooks.aiNotifyHit = nullptr;
        hooks.aiNotifyDeath = nullptr;
        switch (c.where) {
        case Where::HitMessage:
            // This handler takes the hit message in place of the catch-all one, so it has to
            // record the message itself. The case where nothing ends the victim expects the hit
            // once, not twice.
            gpGameMessageMgr->FindMessageComp(victim)->RegisterHandler(
                MsgNotifyOnHit::Type(), [](const GameMessage& message, RenID sender, RenID self) {
                    Record(message, sender, self);
                    EndVictim(self);
                    return true;
                });
            break;
        case Where::AiHit: hooks.aiNotifyHit = [](RenID self, const GameDamage&) { EndVictim(self); }; break;
        case Where::AiDeath: hooks.aiNotifyDeath = [](RenID self, RenID) { EndVictim(self); }; break;
        }
        gMessages.clear();
        gBystanders.clear();
        gEnding = c.ending;
        switch (c.path) {
        // 150 against 100 health kills, without the notice bit. The noticed hit of 10 leaves the
        // victim alive, so it tests the path without a death.
        case Path::LethalDamage: comp->TakeDamage(Damage(150, 0), false); break;
        case Path::NoticedHit: comp->TakeDamage(Damage(10), false); break;
        case Path::Kill: comp->Kill(77); break;
        }
        // The hit message handler records before it ends the victim.
        std::vector<std::string> expected = c.messages;
        // The lists of these cases are empty because they leave out the hit that the ending
        // handler itself recorded, so it is added here.
        if (c.where == Where::HitMessage && c.ending != Ending::None)
            expected.insert(expected.begin(), "hit 150 77");
        EXPECT_EQ(gMessages, expected) << c.what;
        EXPECT_EQ(gBystanders.size(), c.ending == Ending::EndAndSpawn ? 1u : 0u) << c.what;
        for (const RenID bystander : gBystanders) {
            ASSERT_NE(gpGameManager->FindGameComp(bystander), nullptr) << c.what;
            // The bystander's health was never filled, so 0 is its starting value; the empty
            // message list is what shows that no hit or death was sent to it.
            EXPECT_EQ(gpGameManager->FindGameComp(bystander)->GetHealth(), 0.0f) << c.what;  // never filled, never hit
            RenDestroy(bystander);
        }
        EXPECT_EQ(gpGameManager->FindGameComp(victim) == nullptr, c.ending != Ending::None) << c.what;
        // Where the case ended the victim this is a second destroy of the same id, which
        // RenDestroy has to accept.
        RenDestroy(victim);
    }
    gEnding = Ending::None;
}

TEST_F(GameCompTest, DeathLocksTheMeterUntilRevive)
{
    GameComp* comp = MakeVictim();
    // Exactly the whole health: reaching 0 is enough for death and its lock, without going below.
    comp->TakeDamage(Damage(100), false);
    EXPECT_EQ(comp->GetHealth(), 0.0f);
    // Healing a dead entity does nothing, because the meter is locked against increases; Revive
    // lifts the lock and fills it.
    comp->AddHealth(Damage(30));
    EXPECT_EQ(comp->GetHealth(), 0.0f);
    comp->Revive();
    EXPECT_EQ(comp->GetHealth(), 100.0f);
    // Lowering the maximum pulls the value down with it, from 100 to 60.
    comp->SetMaxHealth(60);
    EXPECT_EQ(comp->GetHealth(), 60.0f);
}

TEST_F(GameCompTest, QueuedDamageAppliesAtTheNextUpdateAndTheListHolds256)
{
    GameComp* comp = MakeVictim();
    // Enough health to outlast the whole list: 256 hits of 1 leave 744, so no death gets in the
    // way.
    comp->SetMaxHealth(1000);
    comp->RefillHealth();
    // One more than fits. The extra hit is dropped and the overflow is remembered, while the count
    // stays at the limit.
    for (int i = 0; i < kMaxPendingDamage + 1; ++i)
        comp->QueueDamage(Damage(1, 0));
    EXPECT_EQ(gpGameManager->PendingDamageCount(), kMaxPendingDamage);
    EXPECT_TRUE(gpGameManager->PendingDamageOverflowed());
    // Queueing alone changes no health; ThinkAll applies the entries and empties the list.
    EXPECT_EQ(comp->GetHealth(), 1000.0f);
    gpGameManager->ThinkAll(0.033f);
    EXPECT_EQ(comp->GetHealth(), 1000.0f - kMaxPendingDamage);
    EXPECT_EQ(gpGameManager->PendingDamageCount(), 0);
    // A victim gone before the update loses its damage.
    comp->QueueDamage(Damage(1, 0));
    // The entry is still waiting when its victim goes. The update must drop it without reaching
    // for the component and still leave the list empty.
    RenDestroy(comp->Owner());
    gpGameManager->ThinkAll(0.033f);
    EXPECT_EQ(gpGameManager->PendingDamageCount(), 0);
}

TEST_F(GameCompTest, RadialDamageFallsOffToNothingAtTheRadius)
{
    GameComp* centre = MakeVictim(VintraMath::Vec4(0, 0, 0, 1));
    GameComp* half = MakeVictim(VintraMath::Vec4(5, 0, 0, 1));
    GameComp* edge = MakeVictim(VintraMath::Vec4(0, 10, 0, 1));
    GameComp* outside = MakeVictim(VintraMath::Vec4(0, 0, 11, 1));
    gMessages.clear();
    // The damage falls in a straight line, 40 * (1 - distance / 10): 40 at the centre, 20 at five
    // units and 0 at ten.
    gpGameManager->DoRadialDamage(VintraMath::Vec4(0, 0, 0, 1), 10.0f, 0, 40.0f, 3, false);
    EXPECT_EQ(centre->GetHealth(), 60.0f);
    EXPECT_EQ(half->GetHealth(), 80.0f);
    EXPECT_EQ(edge->GetHealth(), 100.0f);
    EXPECT_EQ(outside->GetHealth(), 100.0f);
    // At distance zero there is no direction away from the blast, so straight up is used.
    // Elsewhere the direction points from the centre to the victim, here along x.
    EXPECT_EQ(centre->LastDamage().GetHitDirection().y, 1.0f);
    EXPECT_EQ(half->LastDamage().GetHitDirection().x, 1.0f);
    EXPECT_EQ(half->LastDamage().DamageType(), 3);
    // A radius of zero hurts nobody, not even the victim standing at the centre, where the
    // distance is zero too.
    gpGameManager->DoRadialDamage(VintraMath::Vec4(0, 0, 0, 1), 0.0f, 0, 40.0f, 3, false);
    EXPECT_EQ(centre->GetHealth(), 60.0f);
    // With the centre's own id and the last argument true, that entity is spared. It stays at 60,
    // while the one at five units drops from 80 to 60.
    gpGameManager->DoRadialDamage(VintraMath::Vec4(0, 0, 0, 1), 10.0f, centre->Owner(), 40.0f, 3, true);
    EXPECT_EQ(centre->GetHealth(), 60.0f);
    EXPECT_EQ(half->GetHealth(), 60.0f);
}

// A death handler that ends a later victim and spawns an entity whose
// component takes the freed storage: the blast reaches neither.
TEST_F(GameCompTest, RadialDamageSkipsAVictimEndedMeanwhileAndNeverHitsItsSuccessor)
{
    // Static, because the handler captures nothing and still has to share these with the test.
    static RenID sDoomed;
    static GameComp* sSpawned;
    GameComp* first = MakeVictim(VintraMath::Vec4(0, 0, 0, 1));
    // With 10 health the 40 at the centre is lethal, so the death handler runs in the middle of
    // the blast.
    first->SetMaxHealth(10);
    first->RefillHealth();
    GameComp* second = MakeVictim(VintraMath::Vec4(5, 0, 0, 1));
    sDoomed = second->Owner();
    sSpawned = nullptr;
    gpGameMessageMgr->FindMessageComp(first->Owner())
        ->RegisterHandler(MsgNotifyOnDeath::Type(), [](const GameMessage&, RenID, RenID) {
            RenDestroy(sDoomed);
            Ren* spawned = RenCreate("spawned", 0);
            gpLocationManager->GetOrCreateLocationComp(spawned->renID);
            // Placed where the ended victim stood and with full health, so a hit from the same
            // blast would show as 80 instead of 100.
            RenRecordSetPosition(spawned, VintraMath::Vec4(5, 0, 0, 1));
            sSpawned = gpGameManager->GetOrCreateGameComp(spawned->renID);
            sSpawned->SetMaxHealth(100);
            sSpawned->RefillHealth();
            return true;
        });
    gpGameManager->DoRadialDamage(VintraMath::Vec4(0, 0, 0, 1), 10.0f, 0, 40.0f, 3, false);
    EXPECT_EQ(first->GetHealth(), 0.0f);
    ASSERT_NE(sSpawned, nullptr);
    EXPECT_EQ(sSpawned->GetHealth(), 100.0f);
    EXPECT_EQ(gpGameManager->FindGameComp(sDoomed), nullptr);
}

// Each component thinks once a frame even when one before it ends its own
// entity or another's.
TEST_F(GameCompTest, EveryComponentThinksInAFrameWhereOneEndsAnEntity)
{
    static RenID sEndsOnArrival;
    static RenID sEndedByIt;
    static std::vector<RenID> sArrived;
    struct Case {
        const char* what;
        int ender;        // the component whose arrival ends an entity
        int ended;        // which entity it ends
    };
    const Case cases[] = {
        {"the first ends itself", 0, 0},
        {"the middle ends itself", 1, 1},
        {"the first ends the last", 0, 2},
        {"the last ends the first", 2, 0},
    };
    for (const Case& c : cases) {
        std::vector<RenID> owners;
        for (int i = 0; i < 3; ++i) {
            GameComp* comp = MakeVictim();
            // So close that the first update arrives. The arrival message then serves as proof
            // that the component had its turn.
            comp->StartMoveTo(VintraMath::Vec4(0.1f, 0, 0, 1));
            owners.push_back(comp->Owner());
            gpGameMessageMgr->FindMessageComp(comp->Owner())
                ->RegisterHandler(MsgNotifyOnArrival::Type(), [](const GameMessage&, RenID, RenID self) {
                    // Recorded before anything is destroyed, so a component that ends its own
                    // entity is still counted.
                    sArrived.push_back(self);
                    if (self == sEndsOnArrival)
                        RenDestroy(sEndedByIt);
                    return true;
                });
        }
        sEndsOnArrival = owners[size_t(c.ender)];
        sEndedByIt = owners[size_t(c.ended)];
        sArrived.clear();
        gpGameManager->ThinkAll(0.033f);
        // An entity ended before its turn does not think; every other one does.
        std::vector<RenID> expected = owners;
        // An entity loses its turn only if it comes later than the one that ends it. When the
        // first ends the last, two arrivals remain; when the last ends the first, all three have
        // already happened.
        if (c.ended > c.ender)
            expected.erase(expected.begin() + c.ended);
        // Compares the order as well: components think in the order they were made.
        EXPECT_EQ(sArrived, expected) << c.what;
        // One of these is already gone; the others are cleared so that the next case starts with
        // its own three.
        for (const RenID owner : owners)
            RenDestroy(owner);
    }
}

// The update calls a component's Think only when it has something to do,
// and never while its entity is suspended or a script has stopped it.
TEST_F(GameCompTest, AComponentThinksWhenItHasWorkUnlessSuspendedOrStopped)
{
    // Counts the calls of Think and then does the base's work, so arriving and refilling go on as
    // usual.
    struct CountingComp : GameComp {
        explicit CountingComp(RenID owner) : GameComp(owner, 1) {}
        void Think(float step) override
        {
            ++thinks;
            GameComp::Think(step);
        }
        int thinks = 0;
    };
    // Has to be set before the first component is made. The factory builds in a slot it is handed,
    // so the size goes along to make the slots large enough for the derived class.
    ASSERT_TRUE(SetGameCompFactory([](void* slot, RenID owner) -> GameComp* { return new (slot) CountingComp(owner); },
                                   sizeof(CountingComp)));
    struct Case {
        const char* what;
        void (*set)(GameComp& comp);
        int thinks;
    };
    // One kind of work is enough for a turn. The refill flag counts as work even while the health
    // is still full. Suspending the entity or clearing its thinking field wins over any work.
    const Case cases[] = {
        {"nothing to do", [](GameComp&) {}, 0},
        {"a pending sound", [](GameComp& c) { c.SetPendingSound(true); }, 1},
        {"a move under way", [](GameComp& c) { c.StartMoveTo(VintraMath::Vec4(50, 0, 0, 1)); }, 1},
        {"a meter that refills itself", [](GameComp& c) { c.SetHealthFlags(c.health.flags | kMeterAutoRefill); }, 1},
        {"work of the derived class", [](GameComp& c) { c.SetClassThinkWork(true); }, 1},
        {"suspended with work",
         [](GameComp& c) {
             c.SetClassThinkWork(true);
             RenSetSuspended(c.Owner(), true);
         },
         0},
        {"stopped by a script with work",
         [](GameComp& c) {
             c.SetClassThinkWork(true);
             c.thinking = 0;
         },
         0},
    };
    for (const Case& c : cases) {
        // This cast holds only while the factory above is set, since it makes every component a
        // CountingComp.
        auto* comp = static_cast<CountingComp*>(MakeVictim());
        c.set(*comp);
        gpGameManager->ThinkAll(0.033f);
        EXPECT_EQ(comp->thinks, c.thinks) << c.what;
        RenDestroy(comp->Owner());
    }
    // The refilling meter is full again after the update.
    GameComp* refilling = MakeVictim();
    refilling->SetHealthFlags(refilling->health.flags | kMeterAutoRefill);
    // One update brings the meter from 40 straight to its maximum.
    refilling->SetHealth(40);
    gpGameManager->ThinkAll(0.033f);
    EXPECT_EQ(refilling->GetHealth(), 100.0f);
    // Takes the factory back, as its class is local to this test and later tests expect the
    // ordinary component.
    SetGameCompFactory(nullptr, 0);
}

// The think walk reads only the record beside each component, so every
// writer of what HasThinkWork derives from must move the record with it:
// one left out leaves a component that never thinks, or one that thinks
// for nothing.
TEST_F(GameCompTest, TheWalksRecordOfThinkWorkFollowsEveryWriter)
{
    struct Step {
        const char* what;
        void (*write)(GameComp& comp);
        bool work;
    };
    // The steps run one after another on the same component, so each starts from what the last one
    // left and their order matters. Work is any of several sources: with both the class and a
    // sound waiting, ending one leaves it true and ending the other makes it false.
    const Step steps[] = {
        {"made", [](GameComp&) {}, false},
        {"a move starts", [](GameComp& c) { c.StartMoveTo(VintraMath::Vec4(10, 0, 0, 1)); }, true},
        {"an update short of the target", [](GameComp&) { gpGameManager->ThinkAll(0.033f); }, true},
        {"an update at the target arrives",
         [](GameComp& c) {
             // Puts the entity on its target, so the next update arrives and the move stops being
             // work.
             RenRecordSetPosition(RenGetRecord(c.Owner()), VintraMath::Vec4(10, 0, 0, 1));
             gpGameManager->ThinkAll(0.033f);
         },
         false},
        {"a sound waits", [](GameComp& c) { c.SetPendingSound(true); }, true},
        {"the sound is spent", [](GameComp& c) { c.SetPendingSound(false); }, false},
        {"other meter flags", [](GameComp& c) { c.SetHealthFlags(c.health.flags | kMeterLockDecrease); }, false},
        {"the meter refills itself", [](GameComp& c) { c.SetHealthFlags(c.health.flags | kMeterAutoRefill); }, true},
        {"a revive clears the refill", [](GameComp& c) { c.Revive(); }, false},
        {"the derived class has work", [](GameComp& c) { c.SetClassThinkWork(true); }, true},
        {"a second source beside it", [](GameComp& c) { c.SetPendingSound(true); }, true},
        {"one of two ends", [](GameComp& c) { c.SetClassThinkWork(false); }, true},
        {"the other ends", [](GameComp& c) { c.SetPendingSound(false); }, false},
    };
    // A neighbour on each side, one without work and one with it. A write that lands in the wrong
    // record changes one of them and shows up.
    GameComp* before = MakeVictim(VintraMath::Vec4(0, 0, 5, 1));
    GameComp* comp = MakeVictim();
    GameComp* after = MakeVictim(VintraMath::Vec4(0, 0, 9, 1));
    after->SetClassThinkWork(true);
    for (const Step& step : steps) {
        step.write(*comp);
        EXPECT_EQ(comp->HasThinkWork(), step.work) << step.what;
        // HasThinkWork looks at the component and this at the manager's record of it. They must
        // agree after each step, since the walk trusts the record.
        EXPECT_EQ(gpGameManager->RecordedThinkWork(comp), step.work) << step.what;
        EXPECT_FALSE(gpGameManager->RecordedThinkWork(before)) << step.what;
        EXPECT_TRUE(gpGameManager->RecordedThinkWork(after)) << step.what;
        EXPECT_TRUE(gpGameManager->ThinkRecordsInStep()) << step.what;
    }
    // A component the list no longer holds has no record.
    gpGameManager->DestroyGameComp(after->Owner());
    EXPECT_TRUE(gpGameManager->ThinkRecordsInStep());
}

TEST_F(GameCompTest, MoveToPointArrivesAndTellsTheOwner)
{
    GameComp* comp = MakeVictim();
    // In a straight line this is about 0.64 away and still counts as arrived, so the slack is not
    // a plain radius of 0.5.
    comp->StartMoveTo(VintraMath::Vec4(0.5f, 0, 0.4f, 1));  // within the 0.5 slack of the start
    gpGameManager->ThinkAll(0.033f);
    EXPECT_FALSE(comp->IsMoving());
    // On arrival the entity is put exactly on the target and not left somewhere inside the slack.
    EXPECT_EQ(RenGetPosition(comp->Owner())->x, 0.5f);
    // The owner sends the message to itself, so its own id is the sender.
    EXPECT_EQ(gMessages, (std::vector<std::string>{"arrival " + std::to_string(comp->Owner())}));
    comp->StartMoveTo(VintraMath::Vec4(10, 0, 0, 1));
    gpGameManager->ThinkAll(0.033f);
    EXPECT_TRUE(comp->IsMoving());
}

TEST_F(GameCompTest, DestroyingAnEntityInsideVolumesSendsOneExitPairEach)
{
    GameComp* comp = MakeVictim();
    // The header that holds the entity's volumes exists once it takes part in them, so this comes
    // before any use of it.
    comp->SetVolumeParticipation(true);
    ASSERT_NE(comp->VolumeHeader(), nullptr);
    std::vector<RenID> volumes;
    for (int i = 0; i < 2; ++i) {
        const RenID volume = RenCreate("volume", 0)->renID;
        // The volumes have no game component, so their message component is made explicitly.
        gpGameMessageMgr->GetOrCreateMessageComp(volume)->RegisterHandler(CatchAllMessageKey(), Record);
        // Uses slots 3 and 4 and leaves the first ones empty, so the exits must be found by going
        // over the slots and not by stopping at the first gap.
        comp->VolumeHeader()->volumes[3 + i] = volume;
        volumes.push_back(volume);
    }
    // Read beforehand, because the component is gone after the destroy and the expected messages
    // need the id.
    const RenID owner = comp->Owner();
    gMessages.clear();
    RenDestroy(owner);
    // Each volume hears from the owner and the owner from each volume:
    // game components go before message components.
    EXPECT_EQ(gMessages, (std::vector<std::string>{"other " + std::to_string(owner), "other " + std::to_string(volumes[0]),
                                                   "other " + std::to_string(owner), "other " + std::to_string(volumes[1])}));
}

TEST_F(GameCompTest, AnEntityThatIsNeitherPlayerNorAIIsAPropForVolumesOnlyWithoutAnAnimationComponent)
{
    // Static, so that the hook, which captures nothing, can read the value of the current round.
    static bool animated = false;
    GetGameCompHooks().hasAnimationComp = [](RenID) { return animated; };
    for (bool withComponent : {false, true}) {
        SCOPED_TRACE(withComponent);
        // Set before the entity takes part in volumes. An animated one gets an empty mask, one
        // without animation the mask for unanimated things.
        animated = withComponent;
        GameComp* comp = MakeVictim();
        comp->SetVolumeParticipation(true);
        ASSERT_NE(comp->VolumeHeader(), nullptr);
        EXPECT_EQ(comp->VolumeHeader()->mask, withComponent ? 0 : kVolumeMaskUnanimated);
    }
}

// Block events reach the entity's game component through the callers when the queue runs.
class GameCompEventTest : public GameCompTest {
protected:
    // Records what the engine passes to the pad. The duration is left out, as no test here looks
    // at it.
    struct Vibrations : MorvekInput {
        uint32_t Rumble(int motor, float intensity, float, int controller) override
        {
            calls.push_back({motor, intensity, controller});
            return 0;
        }
        struct Call {
            int motor;
            float intensity;
            int controller;
        };
        std::vector<Call> calls;
    };
    void SetUp() override
    {
        GameCompTest::SetUp();
        // The event objects are built from named definition types, so the schemas that describe
        // them have to be registered before a test makes an event.
        Def::ClearDefSchemas();
        RegisterChoreSetSchema();
        RegisterSchemaGameAnim();
        // A copy of the whole service table, which TearDown writes back, so a test may replace any
        // entry.
        mServices = GetGameAnimServices();
        GetGameAnimServices().findGameComp = FindGameCompForEvents;
        RegisterGameBlockEventCallers(GetGameCompBlockEventHandlers());
        mSavedState = gEngineGameState;
        // Outside the world state the engine refuses vibration, and the rumble test would see no
        // calls.
        gEngineGameState = kGameStateWorld;
        gpMorvekEngine = new MorvekEngine;
        gpMorvekEngine->input = &mInput;
        gpPlayerManager = new PlayerManager;
    }
    void TearDown() override
    {
        // Items still waiting may point at events from a test's stack, so they are thrown away and
        // not run.
        CommandQueue::Get().Discard();
        // The caller map is global; the kinds are taken out one by one so that no handler stays
        // behind for other tests.
        for (uint32_t kind : {kEventMcGuffin, kEventAudio, kEventRumble, kEventAttach, kEventClothStateAccelMultiplier,
                              kEventClothStateSelfCollision, kEventClothStateBodyRepulsion,
                              kEventClothParamBindingTweakValue})
            GetGameBlockEventCallerMap().erase(kind);
        delete gpPlayerManager;
        gpPlayerManager = nullptr;
        // The input object is a member of the fixture, so the engine must let go of it before it
        // is deleted.
        gpMorvekEngine->input = nullptr;
        delete gpMorvekEngine;
        gpMorvekEngine = nullptr;
        gEngineGameState = mSavedState;
        GetGameAnimServices() = mServices;
        Def::ClearDefSchemas();
        GameCompTest::TearDown();
    }
    // The event fired by the entity's playback, run when the queue flushes.
    static void Fire(RenID owner, GameBlockEvent const& event)
    {
        auto* item = new GeneralBlockedEventItem(owner, 1, 0.0f, 0, event.GetName());
        // The item keeps a pointer to the event and not a copy, so the event has to live until the
        // queue has been flushed or emptied.
        item->context = GameBlockEventContext{owner, &event, 1};
        // The kind picks the caller when the item runs, independently of the event's class. The
        // cloth test uses this to send an event of the wrong class.
        item->kind = event.GetKind();
        // The queue takes the item over; nothing here deletes it.
        CommandQueue::Get().AddCommand(item);
    }

    Vibrations mInput;
    GameAnimServices mServices;
    int mSavedState = 0;
};

TEST_F(GameCompEventTest, ARumbleWithoutDataShakesThePlayersPadAndOneWithDataIsSilent)
{
    GameComp* comp = MakeVictim();
    // Makes the victim player 0, which is how the rumble finds controller 0.
    gpPlayerManager->GetOrCreateComp(comp->Owner(), 0);
    GameRumbleEvent silent("DT_RANIM_GAME_RUMBLE_EVENT");
    // Any data set on the event makes it silent. It is flushed alone, so the empty list can only
    // be due to this event.
    silent.EventBlock()->mData = 1;
    GameRumbleEvent rumble("DT_RANIM_GAME_RUMBLE_EVENT");
    rumble.EventBlock()->mMotor = 1;
    rumble.EventBlock()->mPeakIntensity = 0.5f;
    Fire(comp->Owner(), silent);
    CommandQueue::Get().Flush();
    EXPECT_TRUE(mInput.calls.empty());
    Fire(comp->Owner(), rumble);
    CommandQueue::Get().Flush();
    ASSERT_EQ(mInput.calls.size(), 1u);
    EXPECT_EQ(mInput.calls[0].motor, 1);
    EXPECT_FLOAT_EQ(mInput.calls[0].intensity, 0.5f);
    EXPECT_EQ(mInput.calls[0].controller, 0);

    GameComp* stranger = MakeVictim();   // no player component: nothing to shake
    Fire(stranger->Owner(), rumble);
    CommandQueue::Get().Flush();
    // The count is still the one from before, so the event of the entity without a player was
    // dropped.
    EXPECT_EQ(mInput.calls.size(), 1u);
}

// The pending cue is the one the audio side's check finds for the name (0,
// nothing to play, for a cue no bank holds); without the check bound, the
// name's CRC.
TEST_F(GameCompEventTest, AnAudioEventLeavesAPendingCueAtTheEntity)
{
    const struct {
        const char* name;
        uint32_t (*check)(const char*);
        uint32_t cue;
    } cases[] = {
        {"Swoosh", nullptr, NameCrc("Swoosh")},
        {"Swoosh", [](const char* name) { return NameCrc(name); }, NameCrc("Swoosh")},
        {"Missing", [](const char*) { return 0u; }, 0u},
    };
    for (const auto& c : cases) {
        // A null check means that none is bound, and the name's CRC is used directly.
        GetGameCompHooks().audioCue = c.check;
        GameComp* comp = MakeVictim(VintraMath::Vec4(1, 2, 3, 1));
        GameAudioEvent audio("DT_RANIM_GAME_AUDIO_EVENT");
        Def::DefSetValueByPath(audio.mDefBlock, audio.mDefType, "mCueName", Def::DT_STRING, Def::DefPtrValue(c.name));
        Fire(comp->Owner(), audio);
        CommandQueue::Get().Flush();
        // The sound is pending even when the check answered 0. Pending is therefore separate from
        // the cue number, and a reader must not take 0 for "no sound waiting".
        EXPECT_TRUE(comp->HasPendingSound()) << c.name;
        EXPECT_TRUE(gpGameManager->RecordedThinkWork(comp)) << c.name;
        EXPECT_EQ(comp->pendingSoundCue, c.cue) << c.name;
        EXPECT_FLOAT_EQ(comp->pendingSoundVolume, 1.0f);
        // The sound is placed where the entity stands, (1, 2, 3), so y is 2.
        EXPECT_FLOAT_EQ(comp->pendingSoundPosition.y, 2.0f);
    }
}

// The four cloth events reach the owner's cloth when the queue runs: each
// through its caller, the component found in the cloth manager's list, and
// the adapter of its event class.
TEST_F(GameCompEventTest, ClothEventsReachTheOwnersClothAtTheFlushAndAnOwnerWithoutClothAnswersFalse)
{
    ClothManager cloths;
    gpClothManager = &cloths;
    // The finder goes through the global manager because it captures nothing; it has to answer
    // null for an owner without cloth.
    GetGameAnimServices().findClothComp = [](RenID owner) -> void* { return gpClothManager->FindComp(owner); };
    GameComp* caped = MakeVictim();
    ClothComp* cloth = cloths.CreateComp(caped->Owner());
    cloth->AddClothItem(Def::BlockHandle());
    cloth->CreatePieces();
    ClothPiece* piece = cloth->mEntities[0]->mPiece;
    piece->mSetUp = true;  // as its setup leaves it, without a model to build from
    piece->mSkin.mSubMeshNameCrc = NameCrc("cape");
    // Both switches start opposite to what the events set, 0 to become 1 and 1 to become 0, so
    // each change can be seen.
    piece->mSkin.mUsesSelfCollision = 0;
    piece->mSkin.mBodyAccurateRepulsionsOn = 1;

    const auto param = [](uint32_t kind, float value, float time) {
        auto* e = new GameClothParamEvent(kind, "DT_RANIM_GAME_CLOTH_PARAM_EVENT");
        // The target is a sub-mesh's name CRC kept in a signed field, hence the cast; the bits
        // stay the same.
        e->EventBlock()->mTarget = int32_t(NameCrc("cape"));
        e->EventBlock()->mValue = value;
        e->EventBlock()->mTimeToValue = time;
        return std::unique_ptr<GameBlockEvent>(e);
    };
    const auto state = [](uint32_t kind, int32_t value, uint32_t target) {
        auto* e = new GameClothStateEvent(kind, "DT_RANIM_GAME_CLOTH_STATE_EVENT");
        e->EventBlock()->mTarget = int32_t(target);
        e->EventBlock()->mValue = value;
        return std::unique_ptr<GameBlockEvent>(e);
    };
    // The vector keeps the events alive until the flush, since the queued items point at them, and
    // again for the direct calls at the end.
    std::vector<std::unique_ptr<GameBlockEvent>> events;
    events.push_back(param(kEventClothStateAccelMultiplier, 0.5f, 2.0f));
    // The time of this kind is in frames, thirty to the second, so 30 becomes 1.0. The
    // acceleration event above gives seconds, and its 2 stays 2.
    events.push_back(param(kEventClothParamBindingTweakValue, 0.75f, 30.0f));
    events.push_back(state(kEventClothStateSelfCollision, 1, NameCrc("cape")));
    events.push_back(state(kEventClothStateBodyRepulsion, 0, 0));
    for (const auto& e : events)
        Fire(caped->Owner(), *e);
    EXPECT_EQ(piece->mSkin.mUsesSelfCollision, 0) << "nothing before the flush";
    CommandQueue::Get().Flush();
    EXPECT_EQ(piece->mSkin.mAccelMultiplierRamp.mTarget, 0.5f);
    EXPECT_EQ(piece->mSkin.mAccelMultiplierRamp.mRemaining, 2.0f) << "in seconds";
    EXPECT_EQ(piece->mSkin.mBindingTweakRamp.mTarget, 0.75f);
    EXPECT_NEAR(piece->mSkin.mBindingTweakRamp.mRemaining, 1.0f, 1e-6f) << "thirty frames";
    EXPECT_EQ(piece->mSkin.mUsesSelfCollision, 1);
    EXPECT_EQ(piece->mSkin.mBodyAccurateRepulsionsOn, 0) << "selector 0: every cloth";

    // A state event under a parameter event's name changes nothing; another sub-mesh's neither.
    piece->mSkin.mAccelMultiplierRamp = ClothValueRamp();
    // The kind leads to the parameter adapter but the object is a state event. The adapter has to
    // check the class before it reads the fields.
    const auto wrongClass = state(kEventClothStateAccelMultiplier, 1, NameCrc("cape"));
    // Its value would switch self-collision off again, but it names a sub-mesh this cloth does not
    // have.
    const auto elsewhere = state(kEventClothStateSelfCollision, 0, NameCrc("skirt"));
    Fire(caped->Owner(), *wrongClass);
    Fire(caped->Owner(), *elsewhere);
    CommandQueue::Get().Flush();
    EXPECT_EQ(piece->mSkin.mAccelMultiplierRamp.mState, ClothValueRamp::kIdle);
    EXPECT_EQ(piece->mSkin.mUsesSelfCollision, 1);

    GameComp* plain = MakeVictim();
    for (const auto& e : events) {
        // Starts true, so the false below must have been written by the call.
        bool result = true;
        // Called directly, without the queue. The return value says that a caller exists for the
        // kind, and the result says whether the event reached anything.
        EXPECT_TRUE(GetGameBlockEventCallerMap()(e->GetKind(), GameBlockEventContext{plain->Owner(), e.get(), 1}, &result));
        EXPECT_FALSE(result) << "no cloth component";
    }
    // The cloth components go while their manager is whole, and the global is cleared before the
    // local manager leaves scope.
    cloths.DestroyAllComps();
    gpClothManager = nullptr;
}

} // namespace
