/*
 * Owns the light components, animates them and passes the enabled ones to the renderer. ThinkAll
 * packs component addresses into blocks and runs LightThinkTask over them, which writes the
 * animated colour, position and direction into each Light; UpdateAll then copies these to the
 * light's twin and submits the list. Destruction takes two steps: DestroyComp cuts the component
 * from its entity and queues it, and ProcessDestroyQueue frees it, at the latest in the next
 * UpdateAll. The renderer hooks are optional, so each is tested for null before use.
 */
#include "engine/entity/LightManager.h"

#include "engine/entity/LocationComp.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/TaskBuilder.h"
#include "JovTech/Core/LibJOV/TaskList.h"
#include "JovTech/Core/LibJOV/math/VectorConstants.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace Morvek {

LightManager* gpLightManager = nullptr;
LightManager* GetLightMgr() { return gpLightManager; }

namespace {

LightRendererHooks gRendererHooks;
int gLightSerial = 0;
uint32_t gEffectSeed = 0;

constexpr uint32_t kMovementFlags = 0x3F00;  // effects bits 8–13: position or direction animated
constexpr uint32_t kTaskListEntries = 32;
constexpr uint32_t kTaskBuilderWords = 320;

// A linear congruential step whose top 23 bits become the mantissa of a float in [1, 2); taking 1
// away leaves [0, 1), so 1 itself never comes out. From a seed of 0 the first value is about
// 0.236.
float Random()
{
    gEffectSeed = gEffectSeed * 1664525u + 1013904223u;
    const uint32_t bits = (gEffectSeed >> 9) | 0x3F800000u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

// The mean of three sines: a flicker in [−1, 1].
float Flicker(float f) { return (std::sin(35.7f * f) + std::sin(15.1f * f) + std::sin(7.3f * f)) / 3.0f; }

// A flicker folded so it never goes negative: a negative mean gives a third of its size.
float FoldedFlicker(float p) { return std::max(p, -p / 3.0f); }

void RotateAbout(VintraMath::Vec4& d, int axis, float angle)
{
    switch (axis) {
    case 0: VintraMath::Vec3RotateX_UA(d, d, angle); break;
    case 1: VintraMath::Vec3RotateY_UA(d, d, angle); break;
    default: VintraMath::Vec3RotateZ_UA(d, d, angle); break;
    }
}

// Flips the bit only when it differs from the wanted state, so a light that stays as it was is not
// marked as changed on every frame.
void SetLightFlag(Light* light, uint32_t bit, bool on)
{
    if (((light->flags & bit) != 0) == on)
        return;
    light->flags ^= bit;
    light->MarkChanged();
}

} // namespace

LightRendererHooks& GetLightRendererHooks() { return gRendererHooks; }
void ResetLightRendererHooks() { gRendererHooks = LightRendererHooks{}; }

void MarkVisibilityLightsChanged()
{
    if (gRendererHooks.visibilityFlags != nullptr)
        *gRendererHooks.visibilityFlags = 1;
}

// --- animation ---------------------------------------------------------------

void LightCompSharedCode::SeedRandom(uint32_t seed) { gEffectSeed = seed; }

// Blends from the light's own colour to the effect colour by a weight h: 0 gives the first, 1 the
// second. Phase, timer and elapsed time last between calls in data, while the source colour is
// left alone and only colourOut is written.
void LightCompSharedCode::UpdateColorEffects(LightCompData& data, LightData& lightData,
                                             LightEffectsData::Internal& fx, float dt, float time)
{
    VintraMath::Vec4 base, target;
    for (int i = 0; i < 4; ++i) {
        base[i] = lightData.colour[i] * lightData.intensity;
        target[i] = fx.effectColour[i] * fx.effectIntensity;
    }
    const uint32_t effect = fx.flags & 0x7;

    // The start draws from the shared seed, first for a random delay and then for the probability,
    // so an added or reordered draw changes what later draws give for the same seed.
    if ((data.flags & kLightCompEffectStarted) == 0) {
        float delay = fx.startDelay;
        if (fx.flags & 0x4000)
            delay = (fx.startDelay != 0.0f ? fx.startDelay : 10.0f) * Random();
        data.flags &= ~(kLightCompFirstPhase | kLightCompEffectActive);
        data.elapsed = 0.0f;
        // Starting below zero makes the first toggle happen at once and takes the delay out of the
        // first phase: with a delay of 1 and a phase of 3, the timer goes from −1 to 2.
        data.timer = -delay;
        if (fx.ceiling != 0.0f || fx.floor != 0.0f || effect == kLightEffectFlicker) {
            // A probability of 0 counts as certain. Otherwise 0.25 gives one chance in four, and 1
            // or more passes every time because Random stays below 1.
            if (fx.probability == 0.0f || fx.probability > Random())
                data.flags |= kLightCompEffectActive;
        }
        data.flags |= kLightCompEffectStarted;
    }
    const bool active = (data.flags & kLightCompEffectActive) != 0;

    float h = 0.0f;
    if (effect == kLightEffectFlicker) {
        if (active)
            h = FoldedFlicker(Flicker(fx.rate * time));
    } else if (effect == kLightEffectBlink || effect == kLightEffectFadingBlink) {
        // Adding to the timer, not setting it, carries the overshoot into the next phase: −0.02
        // plus a phase of 0.5 leaves 0.48. A call makes at most two toggles; a timer still below
        // zero is then raised to 0 and the next call toggles again.
        for (int toggles = 0; toggles < 2 && data.timer <= 0.0f; ++toggles) {
            data.flags ^= kLightCompFirstPhase;
            if (data.flags & kLightCompFirstPhase)
                data.timer += fx.rate + fx.phaseA[0] + Random() * fx.phaseA[1];
            else
                data.timer += fx.rate + fx.phaseB[0] + Random() * fx.phaseB[1];
        }
        if (data.timer <= 0.0f)
            data.timer = 0.0f;
        // In a fading blink r stays 0 until only rate is left on the timer, then climbs to 1; the
        // first phase turns it round, so the weight does not jump at a toggle. With a rate of 2
        // and 0.5 left, r is 0.75, the first phase makes it 0.25, and the smoothstep gives 0.156.
        float r = 0.0f;
        if (effect == kLightEffectFadingBlink && fx.rate > 0.0f)
            r = 1.0f - std::clamp(data.timer / fx.rate, 0.0f, 1.0f);
        if (data.flags & kLightCompFirstPhase)
            r = 1.0f - r;
        h = r * r * (3.0f - 2.0f * r);
        if (active) {
            // The ceiling sets how far the flicker dips below full weight, the floor how far it
            // rises above none. With a ceiling of 0.3 and h at 1 it ranges from 0.7 to 1; with a
            // floor of 0.2 and h at 0, from 0 to 0.2.
            const float lo = std::min(h, 1.0f - fx.ceiling);
            const float hi = std::max(h, fx.floor);
            if (hi > lo)
                h = lo + (hi - lo) * FoldedFlicker(Flicker(fx.flickerRate * data.elapsed));
        }
        data.elapsed += dt;
        data.timer -= dt;
    }
    for (int i = 0; i < 4; ++i)
        lightData.colourOut[i] = base[i] + (target[i] - base[i]) * h;
}

// Position and direction are worked out afresh from the base values and the time, not from the
// last result, so they do not drift. A disabled light, or one without effects, keeps what was last
// written to it.
void LightCompSharedCode::UpdateAnimation(LightCompData& data, LightData& lightData, LightHeader& header,
                                          LightEffectsData* effects, const VintraMath::Mat44& m, float dt, float time)
{
    if ((data.flags & kLightCompEnabled) == 0 || effects == nullptr)
        return;
    LightEffectsData::Internal& fx = effects->internal_;
    if ((fx.flags & 0x7) != 0)
        UpdateColorEffects(data, lightData, fx, dt, time);

    const uint32_t move = (fx.flags >> 8) & 0x7;
    if (move != 0) {
        float offset[3] = {0, 0, 0};
        // The differing signs keep the three axes from moving in step, and the division by three
        // holds each offset within its amplitude.
        if (move == 1) {
            const float s1 = std::sin(time * 35.7f * fx.frequency[0]);
            const float s2 = std::sin(time * 15.1f * fx.frequency[1]);
            const float s3 = std::sin(time * 7.3f * fx.frequency[2]);
            offset[0] = (s1 + s2 + s3) / 3.0f * fx.amplitude[0];
            offset[1] = (s1 - s2 + s3) / 3.0f * fx.amplitude[1];
            offset[2] = (s1 + s2 - s3) / 3.0f * fx.amplitude[2];
        } else if (move == 2) {
            offset[0] = std::cos(time * fx.frequency[0]) * fx.amplitude[0];
            offset[1] = std::sin(time * fx.frequency[1]) * fx.amplitude[1];
            offset[2] = std::sin(time * fx.frequency[2]) * fx.amplitude[2];
        }
        // With this bit the offset is measured along the light's own axes, the rows of m, and is
        // turned into world space here. Row 3, the translation, is left out because the base
        // position is added below.
        if (fx.flags & 0x8000) {
            float world[3];
            for (int i = 0; i < 3; ++i)
                world[i] = offset[0] * m.m[0][i] + offset[1] * m.m[1][i] + offset[2] * m.m[2][i];
            std::memcpy(offset, world, sizeof offset);
        }
        for (int i = 0; i < 3; ++i)
            header.position[i] = lightData.basePosition[i] + offset[i];
        header.position.w = lightData.basePosition.w;
    }

    const uint32_t turn = (fx.flags >> 11) & 0x7;
    if (turn != 0) {
        VintraMath::Vec4 d = lightData.baseDirection;
        const bool local = (fx.flags & 0x10000) != 0;
        if (local) {  // into the light's frame: by the transpose of the rotation
            VintraMath::Vec4 l;
            // The transpose equals the inverse only while the first three rows of m are of unit
            // length and at right angles. After the turns the rows themselves bring the direction
            // back.
            for (int i = 0; i < 3; ++i)
                l[i] = d.x * m.m[i][0] + d.y * m.m[i][1] + d.z * m.m[i][2];
            l.w = d.w;
            d = l;
        }
        const float a = fx.swayDegrees * VintraMath::kDegToRad;
        // Turns are made about X, then Y, then Z, each on the result of the one before, so their
        // order affects the final direction. Kind 1 keeps spinning with time; kind 2 swings up to
        // swayDegrees to either side, with fmod keeping the sine's argument within one full turn.
        for (int axis = 0; axis < 3; ++axis) {
            const float rate = fx.turnRate[axis];
            if (rate == 0.0f)
                continue;
            if (turn == 1)
                RotateAbout(d, axis, rate * time);
            else if (turn == 2)
                RotateAbout(d, axis, std::sin(std::fmod(rate * time, VintraMath::kTwoPi)) * a);
        }
        if (local) {
            VintraMath::Vec4 w;
            for (int i = 0; i < 3; ++i)
                w[i] = d.x * m.m[0][i] + d.y * m.m[1][i] + d.z * m.m[2][i];
            w.w = d.w;
            d = w;
        }
        header.direction = d;
    }
}

// --- the think task ----------------------------------------------------------

unsigned char* LightThinkTask::LoadBufferAsync(uint32_t, void* address) { return static_cast<unsigned char*>(address); }
// A load hands back the address it was given, so the task works on the components in place and has
// nothing to copy back.
void LightThinkTask::StoreBufferAsync(uint32_t, void*) {}

// Fields are reached through the byte offsets that ThinkAll puts in the block. The loads follow a
// chain: the component gives the light's address, and the light gives the effects'.
void LightThinkTask::Main(uintptr_t* parameters)
{
    const auto* block = reinterpret_cast<const LightThinkBlock*>(parameters[0]);
    for (uint32_t i = 0; i < block->count; ++i) {
        auto* comp = reinterpret_cast<unsigned char*>(LoadBufferAsync(1, reinterpret_cast<void*>(block->comps[i])));
        auto& data = *reinterpret_cast<LightCompData*>(comp + block->dataOffset);
        if ((data.flags & kLightCompEnabled) == 0)
            continue;
        Light* lightAddress;
        std::memcpy(&lightAddress, comp + block->lightOffset, sizeof lightAddress);
        auto* light = LoadBufferAsync(2, lightAddress);
        LightEffectsData* effects;
        std::memcpy(&effects, light + block->effectsOffset, sizeof effects);
        if (effects != nullptr)
            LoadBufferAsync(3, &effects->internal_);
        LightCompSharedCode::UpdateAnimation(data, *reinterpret_cast<LightData*>(light + block->lightDataOffset),
                                             *reinterpret_cast<LightHeader*>(light + block->headerOffset), effects,
                                             data.matrix, block->dt, block->gameTime);
        StoreBufferAsync(2, lightAddress);
        StoreBufferAsync(1, comp);
    }
}

// --- the component -----------------------------------------------------------

Light* LightComp::SetMatrix(const VintraMath::Mat44& m)
{
    data.matrix = m;
    light->SetMatrix(m);
    data.flags |= kLightCompTransformSet;
    light->MarkChanged();
    return light;
}

// The description goes into the light first, since the type, colour and cone steps take no
// arguments and work from what the light holds. An identifier of −1 leaves the group as it was.
void LightComp::ApplyDesc(const LightDesc& desc)
{
    light->ApplyDesc(desc);
    if (desc.identifier != -1)
        group = int16_t(desc.identifier);
    light->ApplyType();
    light->UpdateColor();
    light->UpdateSpotCone();
    RenRecordSetMatrix(ren, desc.matrix);
    // Option 0 is the light's on switch; the owner shows or hides with it.
    RenSetVisible(renID, desc.options[0] != 0, true);
    light->MarkChanged();
}

// --- the manager -------------------------------------------------------------

LightManager::LightManager() = default;

LightManager::~LightManager()
{
    DestroyAllComps();
    mComps.free(0);
}

// A queued component stays in the list with a null ren until the queue is processed, and counts as
// absent from the moment it is queued.
LightComp* LightManager::FindComp(RenID ren)
{
    LightComp* comp = mComps.find(ren);
    return comp != nullptr && comp->ren != nullptr ? comp : nullptr;
}

// Returns null when the entity has no record. When a component already exists it is returned as it
// is, and lightType is ignored.
LightComp* LightManager::GetOrCreateComp(RenID h, uint32_t lightType)
{
    Ren* ren = RenGetRecord(h);
    if (ren == nullptr)
        return nullptr;
    if (LightComp* existing = FindComp(h))
        return existing;
    auto* comp = new LightComp();
    comp->ren = ren;
    comp->renID = h;
    comp->data.flags = kLightCompEnabled;
    comp->light = static_cast<Light*>(jov_alloc(16, sizeof(Light), 3, "Light", __FILE__, __LINE__));
    comp->light->Init(lightType);
    // The twin starts as a byte copy of the initialised light. It is linked only after the copy,
    // so the twin does not point to itself.
    auto* copy = static_cast<Light*>(jov_alloc(16, sizeof(Light), 3, "Light", __FILE__, __LINE__));
    std::memcpy(static_cast<void*>(copy), comp->light, sizeof(Light));
    comp->light->twin = copy;
    comp->serial = gLightSerial++;
    ren->flags2 |= kRenHasLight;
    mComps.insert(comp);
    return comp;
}

// Nothing is freed for this component here. The entity loses its light flag and the component its
// entity at once, and a second call for the same entity finds nothing, so a component is not
// queued twice.
void LightManager::DestroyComp(RenID h)
{
    LightComp* comp = FindComp(h);
    if (comp == nullptr)
        return;
    // A full queue is emptied first, so no component is left behind with no owner.
    if (mDestroyCount >= kLightDestroyQueueSize)
        ProcessDestroyQueue();
    // Emptying the queue above cannot have freed this component: FindComp returned it, so its ren
    // was still set and it was not yet queued.
    mDestroyQueue[mDestroyCount++] = comp;
    if (comp->ren != nullptr && comp->ren->renID == h)
        comp->ren->flags2 &= ~kRenHasLight;
    comp->ren = nullptr;
}

void LightManager::FreeComp(LightComp* comp)
{
    comp->light->Destroy();
    jov_free(comp->light);
    delete comp;
}

// Works in two passes: the first marks the queued components, the second removes marked ones from
// the list, in list order and not queue order. Going by the mark and not the entity picks out the
// right component even if another has the same renID.
void LightManager::ProcessDestroyQueue()
{
    for (int i = 0; i < mDestroyCount; ++i) {
        LightComp* comp = mDestroyQueue[i];
        if ((comp->data.flags & kLightCompQueuedForDestruction) == 0) {
            comp->data.flags |= kLightCompQueuedForDestruction;
            comp->light->MarkChanged();
        }
    }
    for (int i = 0; i < mDestroyCount; ++i) {
        const auto& list = mComps.vector();
        const auto it = std::find_if(list.begin(), list.end(), [](const LightComp* c) {
            return (c->data.flags & kLightCompQueuedForDestruction) != 0;
        });
        if (it == list.end())
            break;
        LightComp* comp = *it;
        // The component leaves the list before it is freed, so the list holds no dangling pointer
        // when the next search reads the flags.
        mComps.eraseAt(size_t(it - list.begin()));
        FreeComp(comp);
    }
    mDestroyCount = 0;
}

void LightManager::DestroyAllComps()
{
    // Components already queued are still in the list; freeing them first keeps the loop below
    // from queueing them a second time.
    ProcessDestroyQueue();
    // Every component, in rounds of a queue's worth.
    while (!mComps.empty()) {
        for (LightComp* comp : mComps) {
            if (mDestroyCount >= kLightDestroyQueueSize)
                break;
            comp->ren = nullptr;
            mDestroyQueue[mDestroyCount++] = comp;
        }
        ProcessDestroyQueue();
    }
    mPostLoad = 0;
}

void LightManager::SetEnabled(Ren* ren, bool enabled)
{
    LightComp* comp = ren != nullptr ? FindComp(ren->renID) : nullptr;
    if (comp == nullptr)
        return;
    if (((comp->data.flags & kLightCompEnabled) != 0) == enabled)
        return;
    comp->data.flags ^= kLightCompEnabled;
    comp->light->MarkChanged();
}

// The task list and builder are made on the first call and kept for later ones. Without a gameTime
// hook the time is 0, so effects driven by it stand still, while blink timers still advance by dt.
void LightManager::ThinkAll(float dt)
{
    if (!mTaskList) {
        mTaskList = std::make_unique<jov::TaskList>(kTaskListEntries);
        mTaskBuilder = std::make_unique<jov::TaskBuilder>(kTaskBuilderWords);
    }
    const float time = gRendererHooks.gameTime ? *gRendererHooks.gameTime : 0.0f;
    const size_t total = mComps.size();
    // The blocks hold 1,056 lights; more are animated in further rounds.
    for (size_t first = 0; first < total; first += size_t(kLightsPerThinkBlock) * kLightThinkBlocks) {
        int used = 0;
        for (LightThinkBlock& block : mBlocks) {
            block.lightOffset = uint32_t(offsetof(LightComp, light));
            block.dataOffset = uint32_t(offsetof(LightComp, data));
            block.lightDataOffset = uint32_t(offsetof(Light, data));
            block.effectsOffset = uint32_t(offsetof(Light, effects));
            block.headerOffset = uint32_t(offsetof(Light, header));
            block.count = 0;
            block.gameTime = time;
            block.dt = dt;
        }
        for (size_t n = 0; first + n < total && n < size_t(kLightsPerThinkBlock) * kLightThinkBlocks; ++n) {
            // Blocks are filled one after another. With 96 lights to a block, n = 100 goes to
            // block 1, slot 4, and used becomes 2, so blocks left empty get no task.
            LightThinkBlock& block = mBlocks[n / kLightsPerThinkBlock];
            block.comps[n % kLightsPerThinkBlock] = reinterpret_cast<uintptr_t>(mComps[first + n]);
            block.count += 1;
            used = int(n / kLightsPerThinkBlock) + 1;
        }
        mTaskBuilder->Rewind();
        for (int b = 0; b < used; ++b) {
            mTaskBuilder->BeginTask();
            mTaskBuilder->InsertLoadProg<LightThinkTask>();
            mTaskBuilder->AddParameter(0, reinterpret_cast<uintptr_t>(&mBlocks[b]));
            // The buffer numbers 1, 2 and 3 are those Main loads the component, the light and the
            // effects into, so both places must change together.
            mTaskBuilder->AddLocalBuffer(1, sizeof(LightComp));
            mTaskBuilder->AddLocalBuffer(2, sizeof(Light));
            mTaskBuilder->AddLocalBuffer(3, sizeof(LightEffectsData::Internal));
            mTaskBuilder->AddRun();
            if (!mTaskBuilder->PushTask(*mTaskList)) {  // not expected: the list and the builder fit 11 blocks
                uintptr_t parameters[jov::Task::kParameterCount] = {reinterpret_cast<uintptr_t>(&mBlocks[b])};
                LightThinkTask::Main(parameters);
            }
        }
        // The tasks must be done before the next round begins, since it fills the same blocks
        // again.
        mTaskList->ExecuteNow();
        mTaskList->Reset();
    }
}

// Gives each component a post-load flag that is the opposite of bit 0x2 in its light's flags, and
// marks only lights whose flag changes.
void LightManager::InitPostWorldLoad()
{
    for (LightComp* comp : mComps) {
        const bool lightBit = (comp->light->flags & 0x2) != 0;
        const bool want = !lightBit;
        if (((comp->data.flags & kLightCompPostLoad) != 0) != want) {
            comp->data.flags ^= kLightCompPostLoad;
            comp->light->MarkChanged();
        }
    }
    mPostLoad = 1;
}

// The destroy queue is emptied first, so components without an entity are gone before the list is
// walked and submitted. Without a visibleSectors hook the mask is 0 and no light counts as being
// in a visible sector.
void LightManager::UpdateAll()
{
    ProcessDestroyQueue();
    const uint64_t visible = gRendererHooks.visibleSectors ? gRendererHooks.visibleSectors() : 0;
    if (gRendererHooks.resetGlobalLights != nullptr)
        gRendererHooks.resetGlobalLights();

    int submitted = 0;
    for (LightComp* comp : mComps) {
        Light* light = comp->light;
        Light* copy = light->twin;
        // Once the submit array is full, further enabled lights are switched off for this frame
        // just like disabled ones. Their component flag is untouched, so they can come back when
        // there is room.
        const bool enabled = (comp->data.flags & kLightCompEnabled) != 0 && submitted < kLightSubmitMax;
        if (!enabled) {
            SetLightFlag(light, kLightEnabled, false);
            if (copy != nullptr)
                copy->flags &= ~kLightEnabled;
            continue;
        }
        const LocationComp* location = comp->ren != nullptr ? comp->ren->location : nullptr;
        const uint64_t sectors = location != nullptr ? location->sectors.sectors : 0;
        // Visibility only sets a flag: a light outside the visible sectors, or with no location,
        // is still submitted.
        SetLightFlag(light, kLightInVisibleSector, (sectors & visible) != 0);
        if (location != nullptr && sectors != light->SectorSet()) {
            std::memcpy(light->sectorWords, &location->sectors.sectors, sizeof(uint64_t));
            std::memcpy(light->sectorWords + 2, &location->sectors.second, sizeof(uint64_t));
            light->MarkChanged();
        }
        if (LightEffectsData* fx = light->effects) {
            // Slots 1 to 4 publish the animated colour to global entries 0 to 3; other values
            // publish nothing. When two lights share a slot, the later one in the list wins.
            const uint32_t slot = (fx->internal_.flags >> 3) & 0x7;
            if (slot >= 1 && slot <= 4 && gRendererHooks.globalColours != nullptr)
                gRendererHooks.globalColours[slot - 1] = light->data.colourOut;
            // The think task moves the light without marking it, so an animated one is marked here
            // on each update.
            if (fx->internal_.flags & kMovementFlags)
                light->MarkChanged();
        }
        SetLightFlag(light, kLightEnabled, true);
        if (copy != nullptr) {
            // The render copy takes the animated placement and colour.
            copy->header = light->header;
            copy->data = light->data;
            std::memcpy(copy->sectorWords, light->sectorWords, sizeof copy->sectorWords);
            copy->effects = light->effects;
            copy->flags |= kLightEnabled;
        }
        mSubmit[submitted++] = light;
    }
    mSubmittedCount = submitted;
    // The hook is called even when no light is enabled, with a count of 0, so the renderer also
    // learns that the list is empty.
    if (gRendererHooks.submitLights != nullptr)
        gRendererHooks.submitLights(mSubmit, submitted);
}

} // namespace Morvek

// Lists the hooks as service slots in a table built once; a new hook member needs its own row to
// be among them.
std::span<const jov::ServiceSlot> Morvek::LightRendererHooks::Slots()
{
    static const jov::ServiceSlot kSlots[] = {
        JOV_SERVICE_SLOT(Morvek::LightRendererHooks, visibleSectors),
        JOV_SERVICE_SLOT(Morvek::LightRendererHooks, resetGlobalLights),
        JOV_SERVICE_SLOT(Morvek::LightRendererHooks, submitLights),
        JOV_SERVICE_SLOT(Morvek::LightRendererHooks, globalColours),
        JOV_SERVICE_SLOT(Morvek::LightRendererHooks, gameTime),
        JOV_SERVICE_SLOT(Morvek::LightRendererHooks, visibilityFlags),
    };
    return kSlots;
}
