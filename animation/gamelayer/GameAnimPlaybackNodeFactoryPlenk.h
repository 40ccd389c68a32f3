#pragma once
// Morvek::GameAnimPlaybackNodeFactoryPlenk: the node factory the game
// installs. Beyond the game factory it makes the two pooled modifier nodes
// that know the game: a track-target node whose target is chosen by name
// from the owner's AI, the player's input and targets, or the character's
// partners, and an IK node that can reach for the player's projectile point.

#include "animation/core/CorrectionNodes.h"
#include "animation/gamelayer/GameAnimPlaybackNodeFactory.h"
#include "animation/gamelayer/GameAnimPool.h"

#include "engine/entity/Ren.h"

namespace Morvek {

namespace GameAnimTypes {
extern const Animation::AnimTypeInfo GameAnimTrackTargetNodePlenk;
extern const Animation::AnimTypeInfo GameAnimIKNodePlenk;
} // namespace GameAnimTypes

MORVEK_GAME_ANIM_POOL(GameAnimTrackTargetNodePlenkPool, GameAnimTrackTargetNodePlenk, 250, 16, "GameAnimTrackTargetNodePlenk")
MORVEK_GAME_ANIM_POOL(GameAnimIKNodePlenkPool, GameAnimIKNodePlenk, 10, 16, "GameAnimIKNodePlenk")

// Target names of the track-target node (name CRCs of the modifier's "TargetName").
enum GameTrackTargetName : uint32_t {
    kTrackTargetPlayer = 0xD9231C40,        // "Player": the AI's current target, one unit up
    kTrackTargetAimPos = 0x11A61E25,        // "AimPos"
    kTrackTargetLookAtPos = 0xD7044B55,     // "LookAtPos"
    kTrackTargetHitPos = 0xF5E542B2,        // where the owner was last hit
    kTrackTargetMelee = 0x2DF2B791,         // "MeleeTarget"
    kTrackTargetRanged = 0x2B6A8F5B,        // "RangedTarget"
    kTrackTargetVurorLocked = 0x15FE38B3,   // the vazid-lock partner
    kTrackTargetLastHitBy = 0x463CFD31,     // who last hit the owner
};

class GameAnimTrackTargetNodePlenk : public Animation::TrackTargetNode {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimTrackTargetNodePlenk)
    MORVEK_GAME_ANIM_POOLED(GameAnimTrackTargetNodePlenkPool)
    GameAnimTrackTargetNodePlenk(Animation::PlaybackNode* child, RenID owner) : TrackTargetNode(child), mOwner(owner) {}

    // The world point chosen by the modifier's target name; identity when
    // what it needs is missing or stale.
    void GetTarget(VintraMath::TQPair& target) override;
    RenID GetOwner() const { return mOwner; }

private:
    bool MeleeTarget(VintraMath::Vec4& out);
    bool TurningTarget(VintraMath::Vec4& out);
    VintraMath::Vec4 PredictedTargetPosition(RenID target);

    RenID mOwner;
};

class GameAnimIKNodePlenk : public Animation::IKNode {
public:
    MORVEK_ANIM_TYPE_INFO(GameAnimTypes::GameAnimIKNodePlenk)
    MORVEK_GAME_ANIM_POOLED(GameAnimIKNodePlenkPool)
    GameAnimIKNodePlenk(Animation::PlaybackNode* child, RenID owner) : IKNode(child), mOwner(owner) {}

    // The player's projectile point for a modifier aimed at "Projectile"
    // (a position goal); otherwise none, as in the core.
    int32_t HasSecondaryTarget(Animation::BlockModifierIK const* modifier, VintraMath::TQPair& goal) override;
    RenID GetOwner() const { return mOwner; }

private:
    RenID mOwner;
};

class GameAnimPlaybackNodeFactoryPlenk : public GameAnimPlaybackNodeFactory {
public:
    using GameAnimPlaybackNodeFactory::GameAnimPlaybackNodeFactory;
    // Pooled Plenk nodes for IK and track-target modifiers; the game
    // factory's for any other.
    Animation::ModifierNode* CreateModifierNode(Animation::PlaybackNode* child,
                                                Animation::BlockModifier const* modifier) override;
};

} // namespace Morvek
