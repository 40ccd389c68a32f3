#pragma once
// Entities that draw from random streams of their own. An AI's choices (and
// the player's, and a character's voice lines) come from a stream seeded from the world's
// generator as the world fills, mixed with the entity's name, so one
// entity's draws never move another's: a new enemy, a line added to one
// kind or one more draw anywhere leaves every other entity's sequence as it
// was. The name, not the handle or the order of creation, keys the seed: it
// stays the same when other entities join the level, and a spawned entity's
// name comes from its spawn, whatever the machine's load.

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <cstdint>

namespace Morvek {

// What each kind of an entity's own streams mixes in, so that two streams of
// one entity are unrelated.
enum class RenStreamKind : uint32_t { AI = 0xA1D4A5E1u, Voice = 0x5C01CE55u, Player = 0x91A7E12Bu };

// The base the streams of the world's entities are seeded from: the world's
// generator as the world starts to fill (the level load sets it). It also
// forgets the seeds handed out before.
void SetRenStreamBase(uint32_t base);

// The seed of an entity's stream of the kind: the base mixed with the
// entity's folder and name (its handle when it has no name), and, for an
// entity whose name a live entity's stream of the kind already took, with
// its place among those of that name, so that no two live entities draw one
// stream.
uint32_t RenStreamSeed(RenID ren, RenStreamKind kind);

// While alive, the draws of this thread come from the entity's own stream
// when it has one (RenSubsystemHooks::ownDraws); otherwise from wherever they
// came before.
class RenDrawsScope {
public:
    explicit RenDrawsScope(RenID ren);

private:
    VintraMath::RandomStreamScope mScope;
};

} // namespace Morvek
