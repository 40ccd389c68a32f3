/*
 * Turns one frame's physics results into sounds. Update passes the manager's active breakables to
 * UpdateSounds, which measures the game time gone by and then handles fracture, bending and
 * collisions in that order. Fracture and bending compare each object with the node count and peak
 * strain that the previous update stored on it, so a second call in the same frame would find no
 * change. The bucket last played is remembered, and a fracture sound or bending loop starts anew
 * when the bucket differs or was forgotten. Those pointers lead into the table and the shared
 * sound blocks, so they must be cleared before either is emptied.
 */
#include "simulation/destruction/DMMSoundSystem.h"

#include "simulation/destruction/DMMMaterialMap.h"
#include "simulation/destruction/DMMSoundTable.h"

#include "DMMContact.h"
#include "DMMIsland.h"
#include "DMMMaterial.h"
#include "DMMNode.h"
#include "DMMObject.h"
#include "DMMTet.h"

#include "JovTech/Core/LibJOV/math/Random.h"

#include <algorithm>
#include <cmath>

namespace Morvek {
namespace {

// Cue volumes are in decibels: 0 plays a cue at its own level.
constexpr float kFullVolume = 0.0f;

// Where the sound choices' own stream starts, with each table.
uint32_t DrawsSeed() { return VintraMath::MixRandomSeed(VintraMath::kRandomSeedStart, 0x444D4D53u); }   // "DMMS"

// Without a bound clock the time stays 0, so the delta in UpdateSounds is 0 as well.
float GameClock()
{
    const auto clock = Pixelux::GetSoundTableServices().gameTime;
    return clock ? clock() : 0.0f;
}

// The material's user data must be a DMMMaterialInfo, as the cast does not check it. A missing
// material or info gives 0, which the table also uses as its key for "*".
uint32_t SoundMaterialOf(const Pixelux::Material* material)
{
    const auto* info = material ? static_cast<const DMMMaterialInfo*>(material->GetUserData()) : nullptr;
    return info ? info->mSoundMaterial : 0u;
}

uint32_t SoundMaterialOf(const Pixelux::Tet* tet) { return SoundMaterialOf(tet ? tet->GetMaterial() : nullptr); }

VintraMath::Vec4 PositionOf(const Pixelux::Node* node)
{
    if (node == nullptr)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    const Pixelux::Vector& p = node->GetPos();
    return {p.x, p.y, p.z, 1.0f};
}

// An estimate that takes the island's tets to be as large as this one: 40 tets with a rest volume
// of 0.5 give 20. The result 0 means the size is unknown, and PlayCollisions relies on that.
float IslandSize(const Pixelux::Tet* tet)
{
    const Pixelux::Island* island = tet ? tet->GetIsland() : nullptr;
    return island ? float(island->GetNumTets()) * DMMSoundSystem::TetRestVolume(tet) : 0.0f;
}

} // namespace

DMMSoundSystem& DMMSoundSystem::Instance()
{
    static DMMSoundSystem system;
    return system;
}

DMMSoundSystem::DMMSoundSystem() : mTable(std::make_unique<Pixelux::SoundTable>()), mDraws(DrawsSeed()) {}

DMMSoundSystem::~DMMSoundSystem()
{
    mTable.reset();
    Pixelux::CSound::FreeAllSounds();
}

// The stream restarts even when the load fails, so the sequence of choices after a load does not
// depend on what was played before it.
bool DMMSoundSystem::LoadTable(const char* name)
{
    mDraws.SetSeed(DrawsSeed());
    return mTable && name && mTable->Load(name);
}

void DMMSoundSystem::UnloadWorldTable()
{
    // The sounds go with the table: nothing may keep pointing into them.
    Pixelux::SoundTable::StopSound(mBendLoopSound);
    // StopSound above still reads the loop's cue handle, so the pointers are dropped only after it
    // and before the table deletes its buckets.
    ForgetSounds();
    if (!mTable)
        return;
    mTable->Unload();
    Pixelux::CSound::FreeAllSounds();
}

void DMMSoundSystem::ForgetSounds()
{
    mFractureSound = nullptr;
    mFractureBucket = nullptr;
    mBendLoopSound = nullptr;
    mBendSweetSound = nullptr;
    mBendBucket = nullptr;
}

// A sixth of the determinant of the three edges that leave node 0. Edges of length 1 along the
// axes have a determinant of 1 and give about 0.167. Rest positions keep the result the same
// however far the tet is bent, and the absolute value makes the node order irrelevant. The tet
// itself must not be null; a missing node gives 0.
float DMMSoundSystem::TetRestVolume(const Pixelux::Tet* tet)
{
    const Pixelux::Node* n[4] = {tet->GetNode(0), tet->GetNode(1), tet->GetNode(2), tet->GetNode(3)};
    if (!n[0] || !n[1] || !n[2] || !n[3])
        return 0.0f;
    const Pixelux::Vector& p0 = n[0]->GetPosMaterial();
    float e[3][3];
    for (int k = 0; k < 3; ++k) {
        const Pixelux::Vector& p = n[k + 1]->GetPosMaterial();
        e[k][0] = p.x - p0.x, e[k][1] = p.y - p0.y, e[k][2] = p.z - p0.z;
    }
    const float det = e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                      e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                      e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
    return std::fabs(det) * 0.16666667f;
}

void DMMSoundSystem::Update(const Pixelux::ContactSummary* contacts, int count)
{
    // Without a manager the empty list still lets the clock advance and the collisions sound.
    static const DMMCompList kNone;
    UpdateSounds(contacts, count, kDMMSoundRateStep, gpDMMManager ? gpDMMManager->mActiveBreakables : kNone);
}

void DMMSoundSystem::UpdateSounds(const Pixelux::ContactSummary* contacts, int count, float step,
                                  const DMMCompList& breakables)
{
    // Must live until PlayCollisions returns, because the buckets draw their starting places in
    // all three steps.
    const VintraMath::RandomStreamScope ownDraws(&mDraws);
    const float now = GameClock();
    const float delta = now - mLastClock;
    mLastClock = now;
    UpdateFracture(breakables);
    // Added before UpdateBending, which compares this time with its limit and sets it back to 0
    // when something bends.
    mBendQuietTime += delta;
    UpdateBending(step, breakables);
    PlayCollisions(contacts, count);
}

// The object that gained the most nodes since the last update sounds; one
// seen for the first time only gives its count.
void DMMSoundSystem::UpdateFracture(const DMMCompList& breakables)
{
    const DMMComp* winner = nullptr;
    int32_t best = 0, previous = 0;
    for (DMMComp* comp : breakables) {
        const int32_t nodes = comp->mObject ? int32_t(comp->mObject->GetNumNodes()) : 0;
        // A stored count of 0 means the object has not been counted yet, so its full node count is
        // not taken for growth.
        const int32_t growth = comp->mSoundNodeCount > 0 ? nodes - comp->mSoundNodeCount : 0;
        if (growth > best)
            winner = comp, best = growth, previous = comp->mSoundNodeCount;
        comp->mSoundNodeCount = nodes;
    }
    // An update without growth ends the fracture. The next one then counts as a first fracture and
    // sounds even if it falls in the same bucket as before.
    if (winner == nullptr) {
        mFractureSound = nullptr;
        mFractureBucket = nullptr;
        return;
    }
    const Pixelux::Object* object = winner->mObject;
    const Pixelux::Tet* first = object->BeginTets();
    Pixelux::SoundBucket* bucket = nullptr;
    Pixelux::CSound* sound = mTable ? mTable->GetFractureSound(SoundMaterialOf(first), float(best), &bucket) : nullptr;
    if (bucket == nullptr)
        return;   // the previous fracture's sound stays the one to differ from
    if (mFractureBucket == nullptr) {
        Pixelux::SoundTable::PlaySound(sound, PositionOf(first ? first->GetNode(0) : nullptr), kFullVolume);
        mFractureSound = sound, mFractureBucket = bucket;
        return;
    }
    // Breaking that goes on over several updates stays silent while its bucket is the same. With
    // the default threshold of 3, a growth of 2 followed by 5 moves from few to many and is heard
    // again.
    if (bucket == mFractureBucket || sound == nullptr)
        return;
    // A different kind of break: heard at one of the new nodes.
    const int32_t pick = previous + int32_t(VintraMath::RandomFloat() * float(best) - 0.000001f);
    // Takes the new nodes to be the last ones of the node array. With 10 nodes before, 4 new ones
    // and a draw of 0.6, the pick is 10 + 2 = 12. The clamp holds the index within 10 to 13 at
    // both ends of the draw.
    const int32_t index = std::clamp(pick, previous, previous + best - 1);
    const Pixelux::Node* node = object->BeginNodes() ? object->BeginNodes() + index : nullptr;
    Pixelux::Tet* const* tets = node ? node->BeginTets() : nullptr;
    if (tets == nullptr || tets == node->EndTets())
        return;   // a node of no tet has no place to be heard at
    if (const auto play = Pixelux::GetSoundTableServices().playCueAtPosition)
        play(sound->asset, PositionOf(node), kFullVolume);
    mFractureSound = sound, mFractureBucket = bucket;
}

void DMMSoundSystem::UpdateBending(float step, const DMMCompList& breakables)
{
    float best = 0.0f;
    const Pixelux::Object* chosen = nullptr;
    int32_t chosenTet = -1;
    for (DMMComp* comp : breakables) {
        if (comp->mMovingTetCount == 0)
            continue;
        // The step must not be 0. Update passes a fixed one, so the rate does not follow the real
        // frame time: a strain going from 0.20 to 0.21 in one update counts as about 0.3.
        const float rate = std::fabs(comp->mPeakStrain - comp->mSoundPeakStrain) / step;
        comp->mSoundPeakStrain = comp->mPeakStrain;
        if (rate > best) {
            if (comp->mPeakStrainTet >= 0 && rate > kDMMBendStartRate && comp->mObject &&
                uint32_t(comp->mPeakStrainTet) < comp->mObject->GetNumTets())
                chosen = comp->mObject, chosenTet = comp->mPeakStrainTet;
            // Raised also by a rate that is too low or has no valid tet. Such a rate cannot choose
            // a place to play at, but it keeps the loop from being stopped below.
            best = rate;
        }
    }
    if (chosen == nullptr) {
        // Stops the loop only when no moving object changed its strain. At 30 updates a second the
        // quiet time reads 0.033 and then 0.067, so the loop ends on the second quiet update.
        if (mBendLoopSound && best == 0.0f && mBendQuietTime > kDMMBendQuietSeconds) {
            Pixelux::SoundTable::StopSound(mBendLoopSound);
            mBendLoopSound = nullptr;
            mBendBucket = nullptr;
        }
        return;
    }
    const Pixelux::Tet* tet = chosen->BeginTets() + chosenTet;
    const uint32_t material = SoundMaterialOf(tet);
    const VintraMath::Vec4 at = PositionOf(tet->GetNode(0));
    const Pixelux::SoundTable::BendingChoice choice = mTable ? mTable->GetBendingSounds(material)
                                                             : Pixelux::SoundTable::BendingChoice{};
    // Nothing is playing yet: loop and accent start together, whatever the rate.
    if (mBendBucket == nullptr && choice.loopBucket) {
        Pixelux::SoundTable::PlaySound(choice.loop, at, kFullVolume);
        Pixelux::SoundTable::PlaySound(choice.sweet, at, kFullVolume);
        mBendQuietTime = 0.0f;
        mBendLoopSound = choice.loop, mBendSweetSound = choice.sweet, mBendBucket = choice.loopBucket;
    } else if (mBendBucket && choice.loopBucket && choice.loopBucket != mBendBucket) {
        // The old loop ends before the new one starts, so two loops never overlap here. A running
        // accent is left to finish.
        Pixelux::SoundTable::StopSound(mBendLoopSound);
        Pixelux::SoundTable::PlaySound(choice.loop, at, kFullVolume);
        mBendQuietTime = 0.0f;
        mBendLoopSound = choice.loop, mBendSweetSound = choice.sweet, mBendBucket = choice.loopBucket;
        if (choice.sweet && best > kDMMBendSweetRate)
            Pixelux::SoundTable::PlaySound(choice.sweet, at, kFullVolume);
    } else {
        // The bucket is unchanged or no loop could be given, so a running loop goes on and at most
        // an accent is added.
        mBendQuietTime = 0.0f;
        mBendSweetSound = mTable ? mTable->GetSweetBendingSound(material) : nullptr;
        if (mBendSweetSound && best > kDMMBendSweetRate)
            Pixelux::SoundTable::PlaySound(mBendSweetSound, at, kFullVolume);
    }
}

void DMMSoundSystem::PlayCollisions(const Pixelux::ContactSummary* contacts, int count)
{
    if (!mTable || !contacts)
        return;
    for (int i = 0; i < count; ++i) {
        const Pixelux::ContactSummary& contact = contacts[i];
        float sizeA = IslandSize(contact.tetA);
        float sizeB = IslandSize(contact.tetB);
        // The table judges an impact by the smaller of the two sizes, so an unknown 0 would make
        // it small. With 0 against 12 both become 12, which is large under the default cutoff of
        // 10.
        if (sizeA == 0.0f && sizeB > 0.0f)
            sizeA = sizeB;
        if (sizeB == 0.0f && sizeA > 0.0f)
            sizeB = sizeA;
        const VintraMath::Vec4 at{contact.position.x, contact.position.y, contact.position.z, 1.0f};
        mTable->PlayCollisionSound(SoundMaterialOf(contact.materialA), SoundMaterialOf(contact.materialB), contact.maxSpeed,
                                   sizeA, sizeB, int(contact.count), at);
    }
}

} // namespace Morvek
