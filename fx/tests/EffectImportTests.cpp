// Effects built from ".vfx" definitions written here: the refusals and the
// sizing of buckets, the sequencer the definition fills and how it plays,
// shared transform tracks, the vector-rule and re-emitter converters, and
// render-pass defaults.
#include "fx/effects/EffectSystems.h"
#include "fx/particles/Bucket.h"
#include "fx/particles/Effect.h"
#include "fx/particles/EffectDefinition.h"
#include "fx/particles/EffectImport.h"
#include "fx/particles/Emitter.h"
#include "fx/particles/Eraser.h"
#include "fx/particles/RenderPass.h"
#include "fx/particles/Sequencer.h"
#include "fx/particles/StringCache.h"
#include "fx/tests/EffectTestDefinitions.h"

#include "JovTech/Core/LibJOV/JovRefHashtable.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"
#include "JovTech/System/MorvekRenderer/MatSys/MaterialService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Morvek::fx::Bucket;
using Morvek::fx::Effect;
using Morvek::fx::Emitter;
using Morvek::fx::RenderPass;
using Morvek::fx::VisualFXImport;

// Small definition texts are turned into live effects, whose buckets, passes, shared transform
// tracks and script output are then checked; later tests play a sequencer on an effect assembled
// by hand. An imported effect goes from text to record to VisualFXImport, and the playback test
// then allocates its particles, triggers it and advances it. Script keys report through one
// process-wide delegate, which both fixtures point at the list below in SetUp and clear in
// TearDown. The list is shared between tests, so each SetUp empties it.
std::vector<std::string>& Scripts()
{
    static std::vector<std::string> texts;
    return texts;
}
// The texts above are copies, so they cannot tell which string the delegate was given. These are
// the raw pointers, compared by address with the entry in StringCache; they own nothing.
std::vector<const char*>& ScriptPointers()
{
    static std::vector<const char*> pointers;
    return pointers;
}

class EffectImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureEffectSchema();
        GetVisualEffectMgr()->DestroyAllEffects();
        Scripts().clear();
        ScriptPointers().clear();
        // The lambda captures nothing, so it can reach its results only through the two static
        // lists. It stores the text twice, once as a copy and once as the pointer it was given.
        Morvek::fx::ScriptDelegate() = [](Effect*, const char* text) {
            Scripts().emplace_back(text);
            ScriptPointers().push_back(text);
        };
    }
    // Imported effects belong to the fixture and are deleted first, which also returns their
    // references to the manager's track table. The records go last, after the effects that were
    // built from them.
    void TearDown() override
    {
        for (Effect* e : effects)
            delete e;
        GetVisualEffectMgr()->DestroyAllEffects();
        Morvek::fx::ScriptDelegate() = nullptr;
        for (Def::Definition* record : records)
            Def::DefinitionDelete(record);
    }
    void* Read(const std::string& body)
    {
        Def::Definition* record = ReadEffectDefinition(body);
        if (!record)
            return nullptr;
        records.push_back(record);
        return record->mData;
    }
    // Null means that the importer refused the asset; a text that does not even read fails the
    // EXPECT as well, so the two cases can be told apart. The id is the base of the
    // transform-track keys, so two imports under one id share tracks with matching keys.
    Effect* Import(const std::string& body, uint32_t id = 0x5000)
    {
        void* block = Read(body);
        EXPECT_NE(block, nullptr) << body;
        Effect* e = block ? VisualFXImport()(block, id) : nullptr;
        if (e)
            effects.push_back(e);
        return e;
    }
    std::vector<Def::Definition*> records;
    std::vector<Effect*> effects;
};

// One bucket fed by a point emitter of 20 a second, an age eraser of 0.5 s,
// a sprite pass, an emitter "stop" at 0.5 s and a script key at 0.2 s.
const std::string kTestAsset =
    "<version>0001</version>"
    "<effect><E><sequencer>"
    "<E><functype>vfx</functype><func>emitterstop</func><object_index>0</object_index><time>0.5</time></E>"
    "<E><functype>lua</functype><func>print('spark')</func><time>0.2</time></E>"
    "</sequencer></E></effect>"
    "<emitters><E><type>5</type><emitspersec>20</emitspersec><totalToEmit>-1</totalToEmit></E></emitters>"
    "<erasers><E><type>0</type><AgeEraser_MaxAge>0.5</AgeEraser_MaxAge></E></erasers>"
    "<buckets><E><emitters><E>0</E></emitters><erasers><E>0</E></erasers>"
    "<color><E><values><E>1 1 1 1</E></values><times><E>0</E></times></E></color></E></buckets>"
    "<renderpasses><E><bucket>0</bucket><material>no_such.material</material></E></renderpasses>";

TEST_F(EffectImportTest, TheTestAssetRunsItsEmitterUntilTheStopKeyAndRunsItsScriptOnce)
{
    Effect* effect = Import(kTestAsset);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->bucketCount, 1);
    ASSERT_EQ(effect->renderPassCount, 1);
    Bucket* bucket = effect->BucketAt(0);
    EXPECT_EQ(bucket->capacity, 11);   // 20 a second × 0.5 s, plus one
    EXPECT_EQ(effect->PassAt(0)->bucket, bucket);
    EXPECT_EQ(effect->PassAt(0)->material, Morvek::GetColAlphaMaterial());   // the material is missing
    EXPECT_EQ(effect->PassAt(0)->alignment, Morvek::fx::kAlignCamera);

    effect->AllocateParticles();
    effect->Trigger();
    Emitter* emitter = bucket->EmitterAt(0);
    // Four frames reach 0.4, past the script key at 0.2 but short of the stop key at 0.5. The
    // fifth frame lands on 0.5, and a key fires when the time reaches it, so the emitter stops in
    // that frame.
    for (int frame = 0; frame < 4; ++frame)
        effect->Advance(0.1f);
    EXPECT_TRUE(emitter->CanStillEmit());
    EXPECT_EQ(Scripts(), std::vector<std::string>{"print('spark')"});
    effect->Advance(0.1f);   // t = 0.5
    EXPECT_FALSE(emitter->CanStillEmit());
    // Five more frames pass both keys again in time, and the script count must remain 1, since
    // this track does not loop.
    for (int frame = 0; frame < 5; ++frame)
        effect->Advance(0.1f);
    ASSERT_EQ(Scripts().size(), 1u);
    EXPECT_EQ(ScriptPointers()[0], Morvek::fx::StringCache::Find("print('spark')"));   // the one shared copy
}

TEST_F(EffectImportTest, RefusalsAndBucketSizing)
{
    const std::string emitter = "<emitters><E><type>5</type><emitspersec>20</emitspersec><totalToEmit>-1</totalToEmit></E>"
                                "<E><type>5</type><emitspersec>20</emitspersec><totalToEmit>3</totalToEmit></E></emitters>";
    const std::string age = "<erasers><E><type>0</type><AgeEraser_MaxAge>0.5</AgeEraser_MaxAge></E></erasers>";
    struct Case {
        std::string body;
        int capacity;   // of bucket 0; -1: refused
    };
    // A written maximum gets one extra slot, so 9 becomes 10. The result is held at 2048, which
    // catches 5000, and at 100 when a pass of the bucket names a geometry, which catches 499 even
    // though the model itself cannot be found.
    const Case cases[] = {
        {"<version>0002</version><effect><E/></effect><buckets><E/></buckets>", -1},
        {"<effect><E/></effect>", -1},
        {"<effect><E/></effect><buckets><E><autoComputeMaxParticles>0</autoComputeMaxParticles><maxParticles>9</maxParticles></E></buckets>",
         10},
        {"<effect><E/></effect><buckets><E><autoComputeMaxParticles>0</autoComputeMaxParticles><maxParticles>5000</maxParticles></E></buckets>",
         2048},
        {"<effect><E/></effect><buckets><E><autoComputeMaxParticles>0</autoComputeMaxParticles><maxParticles>499</maxParticles></E></buckets>"
         "<renderpasses><E><bucket>0</bucket><geometryname>no_model</geometryname></E></renderpasses>",
         100},
        // Endless, no age eraser, "maxParticles" −1: the estimate stays −1, capacity 0.
        {"<effect><E/></effect>" + emitter + "<buckets><E><emitters><E>0</E></emitters></E></buckets>", -1},
        // Bucket 0 takes the lifetime re-emitter of bucket 1 and the eraser re-emitter of bucket 2, each once:
        // 0 own emitters, 20 × 0.5 + min(3, 20 × 0.5) = 13, plus one.
        {"<effect><E/></effect>" + emitter + age +
             "<buckets><E><erasers><E>0</E></erasers></E>"
             "<E><erasers><E>0</E></erasers><lifetimeEmitter>0</lifetimeEmitter><lifetimeReemitBucket>0</lifetimeReemitBucket></E>"
             "<E><erasers><E>0</E></erasers><eraserEmitter>1</eraserEmitter><eraserReemitBucket>0</eraserReemitBucket></E></buckets>",
         14},
        // A pass naming no bucket is left out; its bucket is still sized. Indexes outside the lists add nothing.
        {"<effect><E/></effect>" + age +
             "<buckets><E><autoComputeMaxParticles>0</autoComputeMaxParticles><maxParticles>4</maxParticles>"
             "<emitters><E>7</E></emitters><erasers><E>0</E><E>9</E></erasers></E></buckets>"
             "<renderpasses><E><bucket>-1</bucket></E><E><bucket>3</bucket></E></renderpasses>",
         5},
    };
    for (const Case& c : cases) {
        Effect* effect = Import(c.body);
        // Import records only effects that were made, so a refused case leaves nothing to delete.
        if (c.capacity < 0) {
            EXPECT_EQ(effect, nullptr) << c.body;
            continue;
        }
        ASSERT_NE(effect, nullptr) << c.body;
        EXPECT_EQ(effect->BucketAt(0)->capacity, c.capacity) << c.body;
        // The extra checks pick their row by its capacity, which works because 5 and 100 each
        // occur once in the table. A new row with either value would run them too.
        if (c.capacity == 5) {
            // Both passes are dropped, as −1 and 3 lie outside a list of one bucket. Emitter 7
            // does not exist and adds nothing, while of the erasers 0 and 9 the first is kept, so
            // the count is 1.
            EXPECT_EQ(effect->renderPassCount, 0);
            EXPECT_EQ(effect->BucketAt(0)->emitters.Count(), 0);
            EXPECT_EQ(effect->BucketAt(0)->erasers.Count(), 1);
        }
        if (c.capacity == 100) {
            EXPECT_EQ(effect->PassAt(0)->alignment, 0);   // the model is missing: fewer instances than slots
        }
    }
}

TEST_F(EffectImportTest, RibbonLengthsAndCircleAngles)
{
    struct Case {
        int ribbonLength;
        int kept;
        bool hasRibbons;
    };
    // A length of 300 is held at 255, and 0 makes no ribbon at all. In that case the taper of 0.25
    // written in the pass is not taken over and stays 1. The width is never written, so it is 0.5
    // in each case.
    for (const Case c : {Case{300, 255, true}, Case{0, 0, false}, Case{3, 3, true}}) {
        Effect* effect = Import("<effect><E/></effect><buckets><E><autoComputeMaxParticles>0</autoComputeMaxParticles>"
                                "<maxParticles>2</maxParticles><ribbonLength>" +
                                std::to_string(c.ribbonLength) +
                                "</ribbonLength></E></buckets><renderpasses><E><bucket>0</bucket><ribbonTaper>0.25</ribbonTaper>"
                                "</E></renderpasses>");
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->BucketAt(0)->ribbonLength, c.kept) << c.ribbonLength;
        EXPECT_EQ(effect->BucketAt(0)->ribbon != nullptr, c.kept > 0) << c.ribbonLength;
        EXPECT_EQ(effect->Has(Effect::kHasRibbons), c.hasRibbons) << c.ribbonLength;
        EXPECT_EQ(effect->PassAt(0)->ribbonTaper, c.hasRibbons ? 0.25f : 1.0f) << c.ribbonLength;
        EXPECT_EQ(effect->PassAt(0)->ribbonWidth, 0.5f) << c.ribbonLength;
    }
    // The angle is only limited, not converted: −1 rises to 0, 360 drops to 6.29 and 1.5 passes
    // unchanged.
    for (const auto& [angle, expected] : {std::pair{-1.0f, 0.0f}, {360.0f, 6.29f}, {1.5f, 1.5f}}) {
        Effect* effect = Import("<effect><E/></effect><emitters><E><type>7</type><totalToEmit>1</totalToEmit><CircleEmitter_Angle>" +
                                std::to_string(angle) + "</CircleEmitter_Angle></E></emitters>"
                                "<buckets><E><emitters><E>0</E></emitters></E></buckets>");
        ASSERT_NE(effect, nullptr);
        // The cast is unchecked and relies on emitter type 7 being built as a CircleEmitter.
        // Changing the type in the text above would make this read the wrong class.
        EXPECT_FLOAT_EQ(static_cast<Morvek::fx::CircleEmitter*>(effect->BucketAt(0)->EmitterAt(0))->angle, expected) << angle;
    }
}

TEST_F(EffectImportTest, TwoImportsShareEveryTransformTrackAndDestructionGivesTheReferencesBack)
{
    const std::string body = "<effect><E><animationtrack><E><pos><E>0 0 0</E><E>0 1 0</E></pos><postimes><E>0</E><E>1</E>"
                             "</postimes></E></animationtrack></E></effect>"
                             "<emitters><E><type>5</type><totalToEmit>1</totalToEmit><animationtrack><E><rot><E>0 0 1 0</E></rot>"
                             "<rottimes><E>0</E></rottimes></E></animationtrack></E></emitters>"
                             "<erasers><E><animationtrack><E><pos><E>0 0 0</E></pos><postimes><E>0</E></postimes></E>"
                             "</animationtrack></E></erasers>"
                             "<buckets><E><emitters><E>0</E></emitters><erasers><E>0</E></erasers></E></buckets>";
    // Both imports use the asset id 0x7000, so their tracks get the same keys and the second
    // import finds the blocks the first one made.
    Effect* first = Import(body, 0x7000);
    Effect* second = Import(body, 0x7000);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    JovRefHashtable& table = GetVisualEffectMgr()->animationTracks;
    // The slots are searched one by one by key. A result of 0 covers both a key that is absent and
    // one whose count has fallen to zero, which is all the checks after deletion need.
    auto references = [&](uint32_t key) -> int {
        for (uint32_t i = 0; i < table.totalSlots; ++i)
            if (table.slots[i].key == key)
                return table.slots[i].references;
        return 0;
    };
    // Keys in conversion order: the emitter's track (asset id + 0), the eraser's (+ 1: a rest
    // position only, so no storage and no reference), the effect's (+ 2).
    EXPECT_EQ(references(0x7000), 2);
    EXPECT_EQ(references(0x7001), 0);
    EXPECT_EQ(references(0x7002), 2);
    // Equal pointers show that the second effect uses the very same key block and not an equal
    // copy. The eraser's track has no block, yet it used up a number, which is why the effect's
    // own track sits at + 2.
    EXPECT_EQ(first->BucketAt(0)->EmitterAt(0)->xform.curve.storage, second->BucketAt(0)->EmitterAt(0)->xform.curve.storage);
    EXPECT_EQ(first->BucketAt(0)->EraserAt(0)->xform.curve.storage, nullptr);
    EXPECT_EQ(first->transformCurve.storage, second->transformCurve.storage);
    // The effects are deleted here so that the counts can be read afterwards. The list must then
    // be cleared, or TearDown would delete the same pointers again.
    for (Effect* e : effects)
        delete e;
    effects.clear();
    EXPECT_EQ(references(0x7000), 0);
    EXPECT_EQ(references(0x7002), 0);
}

TEST_F(EffectImportTest, VectorRulesAndReEmitterSearch)
{
    void* block = Read("<effect><E/></effect><buckets><E/></buckets><emitters><E><vecCreationRules>"
                       "<E><rule>randomBox</rule><attribute>vel</attribute><magnitudeScale>2</magnitudeScale></E>"
                       "<E><rule>RandomSphere</rule><attribute>colour</attribute></E>"
                       "</vecCreationRules></E></emitters>");
    ASSERT_NE(block, nullptr);
    const Def::FieldHandle rules =
        Def::BlockHandle{Def::DefTypeFromName("DT_VISUALFX_ASSETS"), block}.find("emitters").at(0).find("vecCreationRules");
    Emitter::V4AttrCreate a{}, b{};
    Morvek::fx::DefFieldHandleToVecCreationRule(a, rules.at(0));
    Morvek::fx::DefFieldHandleToVecCreationRule(b, rules.at(1));
    EXPECT_EQ(a.rule, Emitter::V4AttrCreate::kRandomBox);
    EXPECT_EQ(a.channel, Bucket::kVel);
    EXPECT_EQ(a.magnitudeScale, 2.0f);
    EXPECT_EQ(b.rule, Emitter::V4AttrCreate::kZero);   // letter case counts
    // An attribute name that is not recognised falls back to the position channel, just as an
    // unrecognised rule falls back to zero; neither makes the conversion fail.
    EXPECT_EQ(b.channel, Bucket::kPos);

    Bucket target, viaLife, viaEraser;
    Morvek::fx::PointEmitter life, eraser;
    viaLife.lifetimeReemitBucket = &target;
    viaLife.lifetimeEmitter = &life;
    viaEraser.eraserReemitBucket = &target;
    viaEraser.eraserEmitter = &eraser;
    // The emitters and the target bucket are local variables that the two other buckets merely
    // point at. With ownsObjects cleared, those buckets do not claim them as their own to delete.
    viaLife.ownsObjects = viaEraser.ownsObjects = false;
    const std::vector<Bucket*> list = {&target, &viaLife, &viaEraser};
    // The last argument counts through the emitters that feed the target, whether linked by
    // lifetime or by eraser. Here 0 and 1 give one each and 2 gives null, so a caller can count
    // upwards until null.
    EXPECT_EQ(Morvek::fx::findReEmitter(&target, list, 0), &life);
    EXPECT_EQ(Morvek::fx::findReEmitter(&target, list, 1), &eraser);
    EXPECT_EQ(Morvek::fx::findReEmitter(&target, list, 2), nullptr);
}

TEST_F(EffectImportTest, SharedTrackConversionTakesStorageOnlyForChannelsWithData)
{
    struct Row {
        const char* track;
        bool position, rotation, scale;   // curves made
    };
    // A lone key at rest makes no curve, and a rotation written 0 1 0 0 is treated as rest just
    // like 0 0 0 1, whereas 0 0 1 0 in the last row makes one. Two position keys count as data
    // even though the first is zero.
    const Row rows[] = {
        {"<pos><E>0 0 0 0</E></pos><postimes><E>0</E></postimes>", false, false, false},
        {"<rot><E>0 1 0 0</E></rot><rottimes><E>0</E></rottimes>", false, false, false},
        {"<rot><E>0 0 0 1</E></rot><rottimes><E>0</E></rottimes>", false, false, false},
        {"<scale><E>1 1 1 0</E></scale><scaletimes><E>0</E></scaletimes>", false, false, true},   // all four words count
        {"", false, false, false},
        {"<pos><E>0 0 0 0</E><E>1 0 0 0</E></pos><postimes><E>0</E><E>1</E></postimes>"
         "<rot><E>0 0 1 0</E></rot><rottimes><E>0</E></rottimes>", true, true, false},
    };
    JovRefHashtable& table = GetVisualEffectMgr()->animationTracks;
    // The key is raised before each conversion, so each row gets its own, starting at 0x9101, and
    // cannot pick up storage left under the key of another row.
    uint32_t key = 0x9100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.track);
        void* block = Read(std::string("<effect><E><animationtrack><E>") + row.track +
                           "</E></animationtrack></E></effect><buckets><E/></buckets>");
        ASSERT_NE(block, nullptr);
        const Def::FieldHandle track =
            Def::BlockHandle{Def::DefTypeFromName("DT_VISUALFX_ASSETS"), block}.find("effect").at(0).find("animationtrack").at(0);
        // The count is compared with its value before the row and not with zero, so entries
        // already in the table do not matter. The inner block ends the curve's life, and its
        // destructor must give the reference back before the count is read again.
        const uint16_t used = table.usedCount;
        {
            Morvek::fx::XformCurve curve;
            Morvek::fx::DefFieldHandleToAnimationTracks(curve, track, ++key);
            EXPECT_EQ(curve.position != nullptr, row.position);
            EXPECT_EQ(curve.rotation != nullptr, row.rotation);
            EXPECT_EQ(curve.scale != nullptr, row.scale);
            const bool any = row.position || row.rotation || row.scale;
            EXPECT_EQ(curve.storage != nullptr, any);
            // One reference covers the whole track: the last row has both position and rotation
            // curves and still raises the count by 1.
            EXPECT_EQ(table.usedCount, used + (any ? 1 : 0));   // no data: no reference taken
        }
        EXPECT_EQ(table.usedCount, used);
    }

    // A colour key is kept in [0, 1] lane by lane, then scaled.
    void* block = Read("<effect><E/></effect><buckets><E><color><E><values><E>2 -1 0.5 1</E></values><times><E>0</E></times>"
                       "</E></color></E></buckets>");
    ASSERT_NE(block, nullptr);
    Morvek::fx::LinearTimeCurveWithVariance<VintraMath::V4> colour;
    // The key (2, −1, 0.5, 1) is limited to (1, 0, 0.5, 1), and the multiplier then halves only
    // the alpha, giving (1, 0, 0.5, 0.5).
    Morvek::fx::DefFieldHandleToColorCurve(
        colour, Def::BlockHandle{Def::DefTypeFromName("DT_VISUALFX_ASSETS"), block}.find("buckets").at(0).find("color").at(0),
        VintraMath::V4(1.0f, 1.0f, 1.0f, 0.5f));
    const VintraMath::V4 c = colour.Eval(0.0f, 0.0f);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 0.0f);
    EXPECT_EQ(c[2], 0.5f);
    EXPECT_EQ(c[3], 0.5f);
}

TEST(EffectRenderPassDefaults, ANewPassDrawsNothingAndKeepsItsRibbonDefaults)
{
    RenderPass pass;
    EXPECT_EQ(pass.alignment, 0);
    EXPECT_TRUE(pass.ignoreParentXform);
    EXPECT_EQ(pass.ribbonTaper, 1.0f);
    EXPECT_EQ(pass.ribbonWidth, 0.5f);
    pass.HideAllModelInstances();   // no instances: nothing to do
    EXPECT_TRUE(pass.modelInstances.empty());
    // A null item must return without touching the pass, so the alignment stays 0 and the pass
    // does not turn into a model pass.
    pass.CreateModelInstances(nullptr, 4);   // no model item: nothing happens
    EXPECT_EQ(pass.alignment, 0);
    EXPECT_FALSE(pass.IsModelPass());
}

// Sequencer playback on a bare effect with one bucket and one emitter.
class SequencerPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The emitter is handed to the bucket and the bucket to the effect, so the two pointers
        // kept here are only for access and TearDown deletes neither. The total of −1 makes the
        // emitter endless, so CanStillEmit changes with stop and start and not because the emitter
        // has run out.
        emitter = new Morvek::fx::PointEmitter;
        emitter->totalToEmit = -1;
        bucket = new Bucket;
        bucket->AddEmitter(emitter);
        bucket->Init(4);
        effect.AddBucket(bucket);
        Morvek::fx::ScriptDelegate() = [](Effect*, const char* text) { Scripts().emplace_back(text); };
        Scripts().clear();
    }
    void TearDown() override
    {
        Morvek::fx::ScriptDelegate() = nullptr;
        Morvek::fx::StringCache::Release();   // the script keys' texts, which no manager frees here
    }
    Effect effect;
    Bucket* bucket = nullptr;
    Morvek::fx::PointEmitter* emitter = nullptr;
};

TEST_F(SequencerPlayTest, StopKeysFireFirstAtEqualTimesAndUnknownActionsDoNothing)
{
    auto& track = effect.sequencer.bucketTracks[bucket];
    // The start key is added before the stop key on purpose. The track keeps its keys sorted by
    // time, with stop ahead of start at equal times, so the order becomes explode, stop, start.
    track.push_back(bucket, "start", 0.5f);
    track.push_back(bucket, "stop", 0.5f);
    track.push_back(bucket, "explode", 0.1f);
    ASSERT_EQ(track.keys.size(), 3u);
    EXPECT_STREQ(track.keys[1].funcName.c_str(), "stop");
    EXPECT_FALSE(track.keys[0].delegate);   // kept, but does nothing
    effect.sequencerIterator.Init(effect.sequencer, 0.0f);
    // The emitter is stopped by hand first, so that it can only be emitting afterwards if the
    // start key fired, and fired after the stop key. In the opposite order it would end up
    // stopped.
    emitter->Stop();
    effect.sequencerIterator.Update(&effect, 0.5f);
    EXPECT_TRUE(emitter->CanStillEmit());   // stopped, then started
}

TEST_F(SequencerPlayTest, ALoopingTrackWrapsAndRefiresWithANewLoopRandom)
{
    // This must be a reference to the effect's own track: the loops below recognise the iterator's
    // entry by comparing its address, which a copy would not match.
    auto& misc = effect.sequencer.miscTrack;
    for (const auto& [text, time] : {std::pair{"a", 0.0f}, {"b", 0.25f}, {"c", 1.0f}, {"d", -0.5f}})
        misc.push_back(text, time);
    misc.loopPoint = 2.0f;
    effect.sequencerIterator.Init(effect.sequencer, 0.0f);
    effect.sequencerIterator.Update(&effect, 1.9f);
    EXPECT_EQ(Scripts(), (std::vector<std::string>{"a", "b", "c"}));   // "d" lies before the start
    Scripts().clear();
    // The value −1 remains if no iterator entry belongs to this track. The flag then stays false
    // as well, and the final check fails instead of passing unnoticed.
    float before = -1.0f;
    bool redrawn = false;
    for (auto& t : effect.sequencerIterator.tracks)
        if (t.playTrack == &misc)
            before = t.loopRandom;
    // Update takes the absolute time since the start, not a step. With the loop point at 2, time
    // 2.3 becomes 0.3, which passes "a" at 0 and "b" at 0.25 but not "c" at 1. The key at −0.5
    // stays silent after the wrap too.
    effect.sequencerIterator.Update(&effect, 2.3f);   // wraps to 0.3: the keys up to there again
    EXPECT_EQ(Scripts(), (std::vector<std::string>{"a", "b"}));
    for (auto& t : effect.sequencerIterator.tracks)
        if (t.playTrack == &misc)
            redrawn = t.loopRandom != before;
    EXPECT_TRUE(redrawn || before == 0.0f);

    // Keys with negative times only: the first update fires them all.
    Effect other;
    // The later key is added first, so the expected order also shows the sorting: −3 fires before
    // −2. Unlike "d" above, these keys do fire, because the track has no key at or after zero.
    other.sequencer.miscTrack.push_back("early", -2.0f);
    other.sequencer.miscTrack.push_back("earlier", -3.0f);
    Scripts().clear();
    other.sequencerIterator.Init(other.sequencer, 0.0f);
    other.sequencerIterator.Update(&other, 0.01f);
    EXPECT_EQ(Scripts(), (std::vector<std::string>{"earlier", "early"}));
}

TEST_F(SequencerPlayTest, AKillKeyKillsAndStopSilencesUntilTheNextInit)
{
    effect.sequencer.effectTrack.push_back(&effect, "kill", 1.0f);
    effect.sequencer.miscTrack.push_back("late", 1.5f);
    effect.FinishSetup();
    // Trigger also starts the sequencer, so no separate Init is needed before the updates that
    // follow.
    effect.Trigger();
    effect.sequencerIterator.Update(&effect, 0.9f);
    EXPECT_TRUE(effect.Has(Effect::kActive));
    effect.sequencerIterator.Update(&effect, 1.0f);
    EXPECT_FALSE(effect.Has(Effect::kActive));
    // The script key at 1.5 has been passed by now, but the kill at 1.0 silenced the whole
    // sequencer, including tracks other than the effect's own.
    effect.sequencerIterator.Update(&effect, 2.0f);
    EXPECT_TRUE(Scripts().empty());   // the kill stopped the sequencer
    effect.sequencerIterator.Init(effect.sequencer, 0.0f);
    // The kill key is removed so that it cannot silence the replay before 1.5. Init is called
    // again once the keys have changed, and it alone lifts the stop, as the effect is not
    // triggered again.
    effect.sequencer.effectTrack.keys.clear();
    effect.sequencerIterator.Init(effect.sequencer, 0.0f);
    effect.sequencerIterator.Update(&effect, 2.0f);
    EXPECT_EQ(Scripts(), std::vector<std::string>{"late"});
}

TEST_F(SequencerPlayTest, ASoundKeyWhoseCueGoesStaleIsDisabledForGood)
{
    // The services are one shared table that the test overwrites, so a copy is kept and put back
    // on the last line. The checks in between are EXPECTs, which carry on after a failure; an
    // ASSERT would return early and leave the replacements in place for later tests.
    Morvek::fx::SequencerSoundServices saved = Morvek::fx::GetSequencerSoundServices();
    // These are static so that the lambdas can use them without a capture. Being static, they also
    // keep their values if the test is run again in the same process, hence the assignments that
    // follow.
    static bool valid = true;
    static int plays = 0;
    valid = true;
    plays = 0;
    auto& s = Morvek::fx::GetSequencerSoundServices();
    s.cueIsValid = [](uint32_t) { return valid; };
    s.cueIsPlaying = [](uint32_t, bool* playing) { *playing = false; return 0; };
    s.cueGetIsLoop = [](uint32_t, bool* loop) { *loop = false; return 0; };
    s.cuePlay = [](uint32_t) { ++plays; return 0; };
    s.cueSetPosition = [](uint32_t, float, float, float) { return 0; };
    s.cueRelease = [](uint32_t) {};
    s.cueStop = [](uint32_t) {};
    // The key's name is taken from the path without its folder and extension, so
    // "sounds\\boom.wav" becomes "boom".
    effect.sequencer.miscTrack.push_back(77u, "sounds\\boom.wav", true, true, 0.1f);
    EXPECT_STREQ(effect.sequencer.miscTrack.keys[0].funcName.c_str(), "boom");
    EXPECT_FALSE(effect.sequencer.miscTrack.keys[0].stopWhenDone);   // replaced by the cue's loop flag
    effect.sequencerIterator.Init(effect.sequencer, 0.0f);
    effect.sequencerIterator.Update(&effect, 0.2f);
    EXPECT_EQ(plays, 1);
    // The cue goes stale between two playthroughs. The second one finds it invalid, plays nothing
    // and changes the key's type to kSequencerNone; the third has a valid cue again but no longer
    // a sound key, so the count remains 1.
    valid = false;
    effect.sequencerIterator.Init(effect.sequencer, 0.0f);
    effect.sequencerIterator.Update(&effect, 0.2f);
    valid = true;
    effect.sequencerIterator.Init(effect.sequencer, 0.0f);
    effect.sequencerIterator.Update(&effect, 0.2f);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(effect.sequencer.miscTrack.keys[0].type, Morvek::fx::kSequencerNone);
    s = saved;
}

} // namespace
