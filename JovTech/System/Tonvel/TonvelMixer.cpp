/*
 * Builds the mix tree and a flat table of named parameters from one definition, then moves those
 * parameters over time and hands them to the tree. InitNodes goes first because it settles the
 * parameter count that sizes InitPresets' arrays. After that ActivatePreset turns names into
 * indices and sets targets through SetParameter, and Update advances the ramps before the master's
 * walk and the effects read the same value and flag arrays. Flags pile up until ClearChangedFlags,
 * so clearing them between a SetParameter and the next Update would hide that change from both
 * readers.
 */
#include "JovTech/System/Tonvel/TonvelMixer.h"

#include "JovTech/Core/LibJOV/JovMemory.h"
#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"

#include "platform/win32/CRuntime.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace Tonvel {

namespace {

constexpr jov::AllocCategory kAudioCategory = 11;
constexpr const char* kMixerSource = "JovTech/System/Tonvel/TonvelMixer";
constexpr size_t kNameBytes = 128;            // a composed parameter name, cut to fit
constexpr const char* kUnknownEffect = "UnknownEffect";

// Returned by reference so that Get can fill the pointer in and Destroy can reset it.
Mixer*& MixerInstance()
{
    static Mixer* mixer = nullptr;
    return mixer;
}

// The definition type of an effect's presets ("DT_<constant>_PRESETS"), or
// 0 for an effect type without one.
Def::DefTypeHandle PresetTypeOfEffect(int32_t type)
{
    // The type is looked up by its composed name: the compressor gives
    // "DT_TONVEL_EFFECT_COMPRESSOR_PRESETS". A new effect type with presets needs a case here, or
    // its fields get no parameters.
    const char* constant = nullptr;
    switch (type) {
    case kEffectDuckingCalc: constant = "TONVEL_EFFECT_DUCKING_CALC"; break;
    case kEffectDuckingApply: constant = "TONVEL_EFFECT_DUCKING_APPLY"; break;
    case kEffectReverb: constant = "TONVEL_EFFECT_REVERB"; break;
    case kEffectCompressor: constant = "TONVEL_EFFECT_COMPRESSOR"; break;
    default: return 0;   // EQ and flange
    }
    char name[64];
    std::snprintf(name, sizeof name, "DT_%s_PRESETS", constant);
    return Def::DefTypeFromName(name);
}

// Calls visit with each float field of a definition type, in field order.
template <class Visit>
void ForEachFloatField(Def::DefTypeHandle type, Visit visit)
{
    // A type of 0 starts from a null iterator, so the loop relies on DefFieldIterAtEnd treating
    // null as the end.
    for (Def::DefFieldIter it = type ? Def::DefGetFieldList(type) : nullptr; !Def::DefFieldIterAtEnd(it);
         it = Def::DefFieldIterNext(it))
        if (Def::DefFieldIterGet(it).mhDefinitionType == Def::DT_FLOAT)
            visit(Def::DefFieldIterGet(it));
}

// A node's name as the node keeps it: its first 31 characters.
void NodeName(const DefTonvelMixNode& node, char (&out)[kMixNodeNameChars + 1])
{
    std::snprintf(out, sizeof out, "%s", node.mName ? node.mName : "");
}

// Calls name with every parameter name of the definition, in order.
template <class Name>
void ForEachParameterName(const DefTonvelMixer& mixer, Name name)
{
    // One buffer serves every name, so a visitor that keeps a name must copy it before returning.
    // A node's volume comes first, then its effects' fields in chain order: node "A" with one
    // compressor "C" that has two float fields yields three names, "A.mVolume" and two starting
    // with "A.C.".
    char buffer[kNameBytes];
    for (uint32_t n = 0; n < mixer.mNodesCount && mixer.mNodes; ++n) {
        const DefTonvelMixNode& node = mixer.mNodes[n];
        char nodeName[kMixNodeNameChars + 1];
        NodeName(node, nodeName);
        std::snprintf(buffer, sizeof buffer, "%s.mVolume", nodeName);
        name(buffer);
        for (uint32_t e = 0; e < node.mEffectsCount && node.mEffects; ++e) {
            const DefTonvelEffect& effect = node.mEffects[e];
            const char* effectName = effect.mName && effect.mName[0] ? effect.mName : kUnknownEffect;
            ForEachFloatField(PresetTypeOfEffect(effect.mType), [&](const Def::DEF_MAP_FIELD& field) {
                std::snprintf(buffer, sizeof buffer, "%s.%s.%s", nodeName, effectName, field.mFieldName);
                name(buffer);
            });
        }
    }
}

// Zeroed memory from jov_alloc, to be released with jov_free. No constructors run, so T must be a
// type for which all-zero bytes are a valid value. A count of 0 still yields one element, so an
// empty table has non-null arrays and passes the null checks on mValues.
template <class T>
T* AllocArray(int32_t count, const char* allocation)
{
    void* p = jov_alloc(16, sizeof(T) * size_t(std::max(count, 1)), kAudioCategory, allocation, kMixerSource, __LINE__);
    std::memset(p, 0, sizeof(T) * size_t(std::max(count, 1)));
    return static_cast<T*>(p);
}

} // namespace

Mixer& Mixer::Get()
{
    Mixer*& mixer = MixerInstance();
    if (!mixer)
        mixer = new Mixer;
    return *mixer;
}

// The pointer is reset after the delete, so a Get made while the destructor runs still returns
// this mixer instead of making a second one.
void Mixer::Destroy()
{
    delete MixerInstance();
    MixerInstance() = nullptr;
}

// Voices are unhooked in a pass of their own before any node is deleted. XAudio2 will not destroy
// a voice that another voice still sends to, and a null send list moves each submix's output to
// the mastering voice, which ends the sends between submixes whatever order the nodes die in.
Mixer::~Mixer()
{
    FreeParameters();
    for (MixNode* node : mMade)
        if (IXAudio2Voice* voice = node->GetOwnVoice())
            voice->SetOutputVoices(nullptr);
    for (MixNode* node : mMade)
        delete node;
}

// Leaves the mixer as if no table had been built. The count must return to 0 because InitNodes
// uses it as the write index for new names, and the null mValues makes SetParameter and Update
// return early.
void Mixer::FreeParameters()
{
    for (int32_t i = 0; mNames && i < mParameterCount; ++i)
        jov_free(mNames[i]);
    jov_free(mNames);
    for (void* p : {static_cast<void*>(mValues), static_cast<void*>(mRampRemaining), static_cast<void*>(mTargets),
                    static_cast<void*>(mRates), static_cast<void*>(mChanged)})
        jov_free(p);
    mNames = nullptr;
    mValues = mRampRemaining = mTargets = mRates = nullptr;
    mChanged = nullptr;
    mParameterCount = 0;
}

Result Mixer::Init(const DefTonvelMixer* mixer, const DefTonvelMixPresets* presets)
{
    const Result r = InitNodes(mixer, presets);
    if (r == kOk)
        InitPresets(presets);
    return r;
}

// Checks the definition, names the parameters, makes the nodes, initialises them, links them, then
// builds voices from the master outwards. Each stage uses what the one before it left, so the
// order matters. A missing definition or preset set is accepted as nothing to do and leaves the
// present state alone.
Result Mixer::InitNodes(const DefTonvelMixer* mixer, const DefTonvelMixPresets* presets)
{
    if (!mixer || !presets)
        return kOk;
    if (mixer->mNodesCount < 1 || !mixer->mNodes) {
        ReportError(kErrNoSubmix, "InitNodes");
        return kErrNoSubmix;
    }
    // The walk assumes one master and every entry present: refuse anything else.
    int masters = 0;
    // These checks come before anything is freed, so a refused definition leaves an earlier tree
    // and its names in place. They also mean the default case of the switch below is reached by
    // type 5 alone.
    for (uint32_t n = 0; n < mixer->mNodesCount; ++n) {
        const int32_t type = mixer->mNodes[n].mNodeType;
        if (type < 0 || type > 5) {
            ReportError(kErrMixTreeTooDeep, "InitNodes");
            return kErrMixTreeTooDeep;
        }
        masters += type == 0;
    }
    if (masters != 1) {
        ReportError(kErrNoSubmix, "InitNodes");
        return kErrNoSubmix;
    }

    int32_t count = 0;
    size_t duckingCalcs = 0;
    // The same generator runs twice, first to count and then to copy, so both runs must produce
    // the same names or the second would overrun mNames.
    ForEachParameterName(*mixer, [&](const char*) { ++count; });
    for (uint32_t n = 0; n < mixer->mNodesCount; ++n)
        for (uint32_t e = 0; e < mixer->mNodes[n].mEffectsCount && mixer->mNodes[n].mEffects; ++e)
            duckingCalcs += mixer->mNodes[n].mEffects[e].mType == kEffectDuckingCalc;
    FreeParameters();
    mNames = AllocArray<char*>(count, "InitNodes");
    ForEachParameterName(*mixer, [&](const char* name) {
        const size_t bytes = std::strlen(name) + 1;
        char* copy = static_cast<char*>(jov_alloc(16, bytes, kAudioCategory, "InitNodes", kMixerSource, __LINE__));
        std::memcpy(copy, name, bytes);
        mNames[mParameterCount++] = copy;
    });

    // One empty slot per ducking-calc effect. The table is sized before the nodes initialise
    // because SetDuckingParams drops a block whose slot lies outside it.
    mDucking.assign(duckingCalcs, PointerWrapper{});
    mNodes.clear();
    mNodes.reserve(mixer->mNodesCount);
    mLeaves.clear();
    mLeaves.reserve(32);
    mMaster = nullptr;
    // Nodes are made in definition order, so mNodes[n] belongs to mixer->mNodes[n]. The init
    // passes and the input links below index by that match.
    for (uint32_t n = 0; n < mixer->mNodesCount; ++n) {
        const DefTonvelMixNode& def = mixer->mNodes[n];
        MixNode* node = nullptr;
        // The definition's type cannot simply be cast to MixNodeKind, as the numbers differ: type
        // 1 makes a kMixLeaf, whose value is 3, and type 3 makes a kMixInterior, whose value is 1.
        switch (def.mNodeType) {
        case 0: node = mMaster = new MixMaster; break;
        case 1: node = new SubmixLeaf(kMixLeaf); break;
        case 2: node = new SubmixLeaf(kMixVirtualLeaf); break;
        case 3: node = new MixNode(kMixInterior); break;
        case 4: node = new MixNode(kMixVirtualInterior); break;
        default: node = new MixNode(kMixSend); break;
        }
        // Ownership is recorded before Init runs, so a node whose Init fails is still deleted with
        // the mixer.
        mMade.push_back(node);
        mNodes.push_back(node);
        if (def.mNodeType == 1 || def.mNodeType == 2)
            mLeaves.emplace_back(NameCrc(def.mName ? def.mName : ""), static_cast<SubmixLeaf*>(node));
    }
    // Every node finishes Init before the first Init2 starts, so Init2 can count on all nodes
    // having been through Init. On failure the lookup lists are emptied, and the half-made nodes
    // stay in mMade until the destructor.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t n = 0; n < mNodes.size(); ++n) {
            const Result r = pass == 0 ? mNodes[n]->Init(mixer, presets, &mixer->mNodes[n])
                                       : mNodes[n]->Init2(mixer, presets, &mixer->mNodes[n]);
            if (r != kOk) {
                mNodes.clear();
                mLeaves.clear();
                mMaster = nullptr;
                return r;
            }
        }

    // Sends follow every other input in each input list.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t n = 0; n < mNodes.size(); ++n) {
            const DefTonvelMixNode& def = mixer->mNodes[n];
            // Inputs are indices into the node array, and one out of range is skipped. Each link
            // is stored at both ends. With inputs {send, leaf A, leaf B}, pass 0 adds A and B and
            // pass 1 adds the send, giving A, B, send.
            for (uint32_t i = 0; i < def.mInputsCount && def.mInputs; ++i) {
                const int32_t at = def.mInputs[i];
                if (at < 0 || size_t(at) >= mNodes.size())
                    continue;
                MixNode* input = mNodes[size_t(at)];
                if ((input->GetKind() == kMixSend) != (pass == 1))
                    continue;
                mNodes[n]->AddInput(input);
                input->AddOutput(mNodes[n]);
            }
        }

    // Sorting by the longest path puts every node after all its outputs, whose voices it may need
    // as targets. A leaf that feeds both the master and a bus one link away has depth 2, so it
    // follows the bus; by its shortest path it would tie with it.
    std::vector<std::pair<int32_t, MixNode*>> order;
    order.reserve(mNodes.size());
    for (MixNode* node : mNodes)
        order.emplace_back(node->GetLargestPathToMasterRecursive(0), node);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [depth, node] : order) {
        // A cycle is refused here too, since a runaway walk reports 17, well above the limit of 7.
        if (depth > kMaxMixDepth)
            return kErrMixTreeTooDeep;
        if (const Result r = node->PostTreeBuild(); r != kOk)
            return r;
    }
    // Once every voice exists the effects take theirs and send their blocks.
    for (MixNode* node : mNodes)
        for (EffectBase360* effect : node->GetEffects())
            if (const Result r = effect->InitPostTreeBuild(effect->GetChainIndex(), node); r != kOk)
                return r;
    return kOk;
}

// Null presets switch off Update, ActivatePreset and ClearChangedFlags, which all test mPresets.
// Otherwise the value arrays are replaced and every parameter starts at 0 with no ramp and no
// flag, so setting one to 0 at first raises no change.
void Mixer::InitPresets(const DefTonvelMixPresets* presets)
{
    mPresets = presets;
    if (!presets)
        return;
    for (void* p : {static_cast<void*>(mValues), static_cast<void*>(mRampRemaining), static_cast<void*>(mTargets),
                    static_cast<void*>(mRates), static_cast<void*>(mChanged)})
        jov_free(p);
    mValues = AllocArray<float>(mParameterCount, "InitPresets");
    mRampRemaining = AllocArray<float>(mParameterCount, "InitPresets");
    mTargets = AllocArray<float>(mParameterCount, "InitPresets");
    mRates = AllocArray<float>(mParameterCount, "InitPresets");
    mChanged = AllocArray<uint8_t>(mParameterCount, "InitPresets");
}

// Finds the first preset whose name has this CRC and aims each parameter it lists. Names the tree
// lacks resolve to -1 and are ignored by SetParameter, so a preset that matches the tree in part,
// or not at all, still activates and returns kOk.
Result Mixer::ActivatePreset(uint32_t nameCrc, float rampTime)
{
    if (!mPresets || !mValues) {
        ReportError(kErrPresetNotFound, "ActivatePreset");
        return kErrPresetNotFound;
    }
    const DefTonvelMixPreset* preset = nullptr;
    for (uint32_t i = 0; i < mPresets->mPresetsCount && mPresets->mPresets && !preset; ++i) {
        const auto* p = static_cast<const DefTonvelMixPreset*>(mPresets->mPresets[i].mBlock);
        if (p && p->mName && NameCrc(p->mName) == nameCrc)
            preset = p;
    }
    if (!preset)
        return kErrPresetNotFound;
    for (uint32_t n = 0; n < preset->mNodesCount && preset->mNodes; ++n) {
        const auto* entry = static_cast<const DefTonvelMixNodePresets*>(preset->mNodes[n].mBlock);
        if (!entry || !entry->mName)
            continue;
        SetParameter(FindParameter(entry->mName, "mVolume"), entry->mVolume, rampTime);
        for (uint32_t e = 0; e < entry->mEffectsCount && entry->mEffects; ++e) {
            const Def::DefBlockArrayItem& item = entry->mEffects[e];
            const auto* block = static_cast<const DefTonvelEffectPresetsBase*>(item.mBlock);
            if (!block)
                continue;
            // Walks the block by its own definition type and reads each float at the field's
            // offset, so new float fields need no code here. A block without a name resolves to -1
            // and changes nothing.
            ForEachFloatField(item.mType, [&](const Def::DEF_MAP_FIELD& field) {
                float value = 0.0f;
                std::memcpy(&value, static_cast<const char*>(item.mBlock) + field.mOffset, sizeof value);
                SetParameter(FindParameter(entry->mName, block->mName, field.mFieldName), value, rampTime);
            });
        }
    }
    // Recorded on success alone; an unknown name leaves the previous preset on record.
    mActivePreset = nameCrc;
    mActivePresetFade = rampTime;
    return kOk;
}

void Mixer::SetParameter(int32_t index, float target, float rampTime)
{
    if (index < 0 || index >= mParameterCount || target == kParameterNotSet || !mValues)
        return;
    // A zero ramp jumps at once and cancels a ramp under way. The old entry in mTargets can stay,
    // since Update does not read it while no ramp time remains.
    if (rampTime == 0.0f) {
        if (target != mValues[index]) {
            mValues[index] = target;
            mChanged[index] = 1;
        }
        mRampRemaining[index] = 0.0f;
        return;
    }
    mTargets[index] = target;
    // Already at the target: stop any ramp that was heading elsewhere. This also keeps the rate
    // below from being zero because of equal values.
    if (target == mValues[index]) {
        mRampRemaining[index] = 0.0f;
        mRates[index] = 0.0f;
        return;
    }
    mRampRemaining[index] = rampTime;
    // Change per unit of rampTime: from -12 to 0 over 2 gives a rate of 6. A new target during a
    // ramp starts from the current value, so there is no jump.
    mRates[index] = (target - mValues[index]) / rampTime;
    mChanged[index] = 1;
}

void Mixer::Update(float elapsed)
{
    if (!mPresets || !mValues)
        return;
    for (int32_t i = 0; i < mParameterCount; ++i) {
        if (mRampRemaining[i] <= 0.0f)
            continue;
        // The time is taken off first, and a ramp that has run out lands exactly on its target,
        // leaving no rounding residue. From -12 to 0 over 2 with steps of 0.5, the values are -9,
        // -6, -3 and then 0 taken from mTargets.
        mRampRemaining[i] -= elapsed;
        float next = mTargets[i];
        if (mRampRemaining[i] > 0.0f) {
            next = mValues[i] + mRates[i] * elapsed;
            // Rounding in the accumulated steps must not carry the value past its target, so it is
            // clamped on the side it is approaching.
            next = mRates[i] > 0.0f ? std::min(next, mTargets[i]) : std::max(next, mTargets[i]);
        }
        if (next != mValues[i]) {
            mValues[i] = next;
            mChanged[i] = 1;
        }
    }
    // There is no master before a tree is built or after a failed node Init.
    if (mMaster)
        mMaster->Update(mValues, mChanged);
    // The effects take the parameters that moved into their blocks.
    for (MixNode* node : mNodes)
        for (EffectBase360* effect : node->GetEffects())
            effect->Update(mValues, mChanged);
}

void Mixer::ClearChangedFlags()
{
    // Clears at least one byte, matching the smallest array AllocArray makes.
    if (mPresets && mChanged)
        std::memset(mChanged, 0, size_t(std::max(mParameterCount, 1)));
}

// Rebuilds the name as InitNodes composed it and scans the table, ignoring case. If two entries
// share a name, the lower index is returned. The scan is linear, so code that sets a parameter
// often should keep the index; it holds until InitNodes runs again.
int32_t Mixer::FindParameter(const char* node, const char* effect, const char* field) const
{
    if (!effect || !node || !field)
        return -1;
    // Cut to 31 characters like the stored names; a 40-character node name would otherwise never
    // match its own parameters.
    char nodeName[kMixNodeNameChars + 1];
    std::snprintf(nodeName, sizeof nodeName, "%s", node);   // as the node and its parameters keep it
    char name[kNameBytes * 4];
    std::snprintf(name, sizeof name, "%s.%s.%s", nodeName, effect, field);
    for (int32_t i = 0; i < mParameterCount; ++i)
        if (_stricmp(mNames[i], name) == 0)
            return i;
    return -1;
}

int32_t Mixer::FindParameter(const char* node, const char* field) const
{
    if (!node || !field)
        return -1;
    char nodeName[kMixNodeNameChars + 1];
    std::snprintf(nodeName, sizeof nodeName, "%s", node);   // as the node and its parameter keep it
    char name[kNameBytes * 4];
    std::snprintf(name, sizeof name, "%s.%s", nodeName, field);
    for (int32_t i = 0; i < mParameterCount; ++i)
        if (_stricmp(mNames[i], name) == 0)
            return i;
    return -1;
}

// Compares with the name the node keeps. On duplicates the first in definition order is returned,
// and a null name finds nothing.
MixNode* Mixer::FindNode(const char* name) const
{
    for (MixNode* node : mNodes)
        if (name && std::strcmp(node->GetName(), name) == 0)
            return node;
    return nullptr;
}

// The index holds the CRC of the full definition name, not of the 31 characters the node keeps, so
// pass the uncut name. A null name is looked up as an empty one.
SubmixLeaf* Mixer::FindSubmixLeaf(const char* name) const
{
    const uint32_t crc = NameCrc(name ? name : "");
    for (const auto& [leafCrc, leaf] : mLeaves)
        if (leafCrc == crc)
            return leaf;
    return nullptr;
}

Result Mixer::SetUserGain(const char* name, float db)
{
    MixNode* node = FindNode(name);
    if (!node) {
        ReportError(kErrNoSubmix, "SetUserGain");
        return kErrNoSubmix;
    }
    // The call is virtual: a leaf stores the gain, other kinds may hand it on to their inputs. A
    // gain set on a bus therefore replaces what the leaves it reaches had before, and does not add
    // to it.
    node->SetUserGain(db);
    return kOk;
}

DuckingData360* Mixer::GetDuckingParams(int32_t slot) const
{
    // The sign is tested before the cast, because -1 as size_t would be a huge index.
    return slot >= 0 && size_t(slot) < mDucking.size() ? mDucking[size_t(slot)].block : nullptr;
}

// The table borrows the block: the mixer does not free it, so whoever registers one should set the
// slot to null before the block goes away.
void Mixer::SetDuckingParams(int32_t slot, DuckingData360* block)
{
    if (slot >= 0 && size_t(slot) < mDucking.size())
        mDucking[size_t(slot)].block = block;
}

} // namespace Tonvel
