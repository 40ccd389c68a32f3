// Effect definitions read from small ".vfx" files: the defaults a file
// leaves to the schema, the checks an asset passes before it is built,
// transform tracks, envelopes and colour curves converted from their blocks.
#include "fx/particles/EffectDefinition.h"
#include "fx/tests/EffectTestDefinitions.h"

#include "JovTech/Core/LibJOV/defs/DefBlock.h"
#include "JovTech/Core/LibJOV/defs/DefHandles.h"
#include "JovTech/Core/LibJOV/defs/DefTypes.h"
#include "JovTech/Core/LibJOV/defs/DefXMLRead.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaUnits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using VintraMath::V4;

// Effect definitions are written as short texts, read into records, and checked either field by
// field or after conversion into curves and envelopes. A test reaches a value by pairing the
// record's raw block with the type DT_VISUALFX_ASSETS and walking down by field name and index.
// Those handles point into the record, and converted tracks point into a separate key block, so
// the fixture keeps both lists until TearDown. SetUp has to register the schema before the first
// read, because the type is looked up by name.
class EffectDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The initialiser of a function-local static runs once per process, however many tests use
        // the fixture. The lookup by name skips the registration when other code in the same
        // program has already registered the type.
        static const bool registered = [] {
            if (Def::DefTypeFromName("DT_VISUALFX_ASSETS") == 0)
                RegisterVisualFxSchema();
            return true;
        }();
        (void)registered;
    }
    // Handles and text pointers taken from a record end with it, so none may be kept past the
    // test. The block list can hold null entries, since ConvertTrack stores whatever the
    // conversion left in storage, and a track without usable keys leaves null there.
    void TearDown() override
    {
        for (Def::Definition* record : records)
            Def::DefinitionDelete(record);
        for (Morvek::fx::XformCurveConstantCurve* block : blocks)
            Morvek::fx::XformCurveConstantCurve::Destroy(block);
    }
    // The root block of a ".vfx" text, or null when it does not read.
    void* Read(const std::string& body)
    {
        Def::Definition* record = ReadEffectDefinition(body);
        if (!record)
            return nullptr;
        // The record owns the returned block. Keeping it here lets a test use the bare pointer
        // until TearDown without deleting anything itself, and a text that did not read adds no
        // entry.
        records.push_back(record);
        return record->mData;
    }
    static Def::BlockHandle Assets(void* block) { return Def::BlockHandle{Def::DefTypeFromName("DT_VISUALFX_ASSETS"), block}; }
    // The value −99 stands for a handle without data. No row expects it, so a misspelt or missing
    // field shows up as a failed comparison and not as a null dereference.
    static int32_t Int(const Def::FieldHandle& f) { return f.mData ? *static_cast<const int32_t*>(f.mData) : -99; }
    static const char* Text(const Def::FieldHandle& f)
    {
        // A text field stores a pointer to its characters, so the data is read through twice. A
        // missing field and a null string both come back as "", which keeps EXPECT_STREQ from
        // being handed null by this helper.
        const char* t = f.mData ? *static_cast<char* const*>(f.mData) : nullptr;
        return t ? t : "";
    }
    static V4 Vector(const Def::FieldHandle& f)
    {
        float v[4] = {-9, -9, -9, -9};
        // Sixteen bytes are copied, so the field must hold four floats. The copy asks for no
        // vector alignment of the field's address, and −9 in each lane marks a handle without
        // data.
        if (f.mData)
            std::memcpy(v, f.mData, 16);
        return VintraMath::V4LoadUA(v);
    }
    // The effect's first track, written as the given body, converted into
    // curve under the key; false when the file does not read.
    bool ConvertTrack(const std::string& trackBody, uint32_t key, Morvek::fx::XformCurve& curve,
                      Morvek::fx::XformCurveConstantCurve*& storage, bool& complete, std::string& problem)
    {
        void* block = Read("<effect><E><animationtrack><E>" + trackBody + "</E></animationtrack></E></effect><buckets><E/></buckets>");
        if (!block)
            return false;
        const Def::FieldHandle track = Assets(block).find("effect").at(0).find("animationtrack").at(0);
        // The two results differ: the return value says only that the text was read, while
        // complete says whether each key could be converted. An incomplete track can still produce
        // storage, which is why the block is recorded below in either case.
        complete = Morvek::fx::DefFieldHandleToAnimationTracks(curve, track, key, storage, &problem);
        blocks.push_back(storage);
        return true;
    }
    std::vector<Def::Definition*> records;
    std::vector<Morvek::fx::XformCurveConstantCurve*> blocks;
};

// One default element in each list. The emitter is here for the default checks; the acceptance
// test below has bodies that pass without an emitters list.
const char* kMinimal = "<effect><E/></effect><buckets><E/></buckets><emitters><E/></emitters>";

TEST_F(EffectDefinitionTest, FieldsAFileLeavesOutReadTheirDefaults)
{
    void* block = Read(kMinimal);
    ASSERT_NE(block, nullptr);
    const Def::BlockHandle assets = Assets(block);
    // The version was never written, so this text comes from the schema. CheckEffectDefinition
    // accepts it too, as the first row of the refusal test shows with the same body.
    EXPECT_STREQ(Text(assets.find("version")), "1337");
    EXPECT_EQ(Int(assets.find("emitters").at(0).find("type")), 1);               // Box
    EXPECT_EQ(Int(assets.find("buckets").at(0).find("spriteAlignment")), 2);     // camera
    EXPECT_EQ(Int(assets.find("buckets").at(0).find("maxParticles")), -1);
    const V4 extents = Vector(assets.find("effect").at(0).find("bbox-extents"));
    EXPECT_EQ(extents[0], 2.0f);
    EXPECT_EQ(extents[2], 2.0f);

    struct Row {
        const char* written;
        int32_t value;
    };
    // The field takes a number or a name and stores the same integer: "1" and "backToFront" both
    // read as 1, "0" and "off" both as 0.
    const Row sorts[] = {{"1", 1}, {"backToFront", 1}, {"0", 0}, {"off", 0}, {"alphaPlusRed_inv", 10}};
    for (const Row& row : sorts) {
        SCOPED_TRACE(row.written);
        void* sorted = Read(std::string("<effect><E/></effect><buckets><E><sort>") + row.written + "</sort></E></buckets>");
        ASSERT_NE(sorted, nullptr);
        EXPECT_EQ(Int(Assets(sorted).find("buckets").at(0).find("sort")), row.value);
    }
}

TEST_F(EffectDefinitionTest, NewTrackElementsAreTheIdentityRotationAndUnitScale)
{
    void* block = Read("<effect><E><animationtrack><E/></animationtrack></E></effect><buckets><E/></buckets>");
    ASSERT_NE(block, nullptr);
    Def::FieldHandle track = Assets(block).find("effect").at(0).find("animationtrack").at(0);
    Def::FieldHandle rot = track.find("rot");
    Def::FieldHandle scale = track.find("scale");
    // add() appends an element and returns a handle to it. The new rotation must start as (0, 0,
    // 0, 1): a quaternion of four zeros has no length and describes no rotation.
    const V4 q = Vector(rot.add());
    const V4 s = Vector(scale.add());
    EXPECT_EQ(q[0], 0.0f);
    EXPECT_EQ(q[3], 1.0f);
    EXPECT_EQ(s[0], 1.0f);
    EXPECT_EQ(s[1], 1.0f);
    EXPECT_EQ(s[2], 1.0f);
}

TEST_F(EffectDefinitionTest, AssetsThatCannotBeBuiltAreRefusedWithTheReason)
{
    struct Row {
        const char* body;
        bool accepted;
        const char* reason;  // part of the error or of the warnings
    };
    // An index outside its list is only a warning, while a missing effect, a missing bucket or an
    // unknown version refuses the asset. Indexes count from zero, so field 1 of 1 is already
    // outside. The long version has nine characters and the message quotes the first eight.
    const Row rows[] = {
        {kMinimal, true, ""},
        {"<version>0001</version><effect><E/></effect><buckets><E/></buckets>", true, ""},
        {"<effect><E/></effect>", false, "no bucket"},
        {"<version>0002</version><effect><E/></effect><buckets><E/></buckets>", false, "\"0002\""},
        {"<version>13370000x</version><effect><E/></effect><buckets><E/></buckets>", false, "\"13370000\""},
        {"<buckets><E/></buckets>", false, "no effect block"},
        {"<effect><E/></effect><buckets><E><emitters><E>0</E><E>3</E></emitters></E></buckets><emitters><E/></emitters>",
         true, "bucket 0 names emitter 3 of 1"},
        {"<effect><E/></effect><buckets><E/></buckets><renderpasses><E><bucket>-2</bucket></E></renderpasses>", true,
         "render pass 0 names bucket -2 of 1"},
        {"<effect><E/></effect><buckets><E/></buckets><fields><E><SumField_Fields><E>1</E></SumField_Fields></E></fields>",
         true, "field 0 names field 1 of 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        void* block = Read(row.body);
        ASSERT_NE(block, nullptr);
        std::string error, warnings;
        EXPECT_EQ(Morvek::fx::CheckEffectDefinition(block, error, &warnings), row.accepted);
        // A refusal gives its reason in error, an accepted asset in warnings. An empty reason is
        // found in whatever text there is, so the first two rows check acceptance alone.
        const std::string& told = row.accepted ? warnings : error;
        EXPECT_NE(told.find(row.reason), std::string::npos) << told;
    }
    std::string error;
    EXPECT_FALSE(Morvek::fx::CheckEffectDefinition(nullptr, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(EffectDefinitionTest, TransformTracksReadFromAFileEvaluate)
{
    // Two position keys, looping every 2 s; three scale keys, one with a time variance.
    Morvek::fx::XformCurve curve;
    Morvek::fx::XformCurveConstantCurve* storage = nullptr;
    bool complete = false;
    std::string problem;
    // The variance array has two entries for three scale keys, and the third key gets variance 0.
    // Storage holds 2 position and 3 scale records of 32 bytes, 160 in all, and nothing for the
    // absent rotation.
    ASSERT_TRUE(ConvertTrack("<looppoint>2</looppoint>"
                             "<pos><E>0 0 0</E><E>4 2 0</E></pos><postimes><E>0</E><E>2</E></postimes>"
                             "<scale><E>1 1 1</E><E>3 3 3</E><E>1 1 1</E></scale>"
                             "<scaletimes><E>0</E><E>1</E><E>2</E></scaletimes><scaletimesvar><E>0</E><E>0.5</E></scaletimesvar>",
                             500, curve, storage, complete, problem));
    ASSERT_TRUE(complete) << problem;
    EXPECT_TRUE(curve.Looping());
    EXPECT_FALSE(curve.Smoothing());
    EXPECT_EQ(curve.rotation, nullptr);  // no rotation keys
    EXPECT_EQ(curve.storageKey, 500u);
    EXPECT_EQ(curve.StorageBytes(), 5 * 32);
    ASSERT_NE(curve.scale, nullptr);
    EXPECT_EQ(curve.scale->Count(), 3);
    EXPECT_EQ(curve.scale->Record(1).timeVariance, 0.5f);
    EXPECT_EQ(curve.scale->Record(2).timeVariance, 0.0f);  // beyond the variance array

    VintraMath::Mat44 m;
    // At 0.5 the position is a quarter of the way from (0, 0, 0) to (4, 2, 0), which gives (1,
    // 0.5, 0). The scale key with variance still stands at its base time 1, because nothing here
    // calls Trigger, which would draw a new time between 0.5 and 1.5 and make the expected scale
    // unpredictable.
    ASSERT_TRUE(curve.Eval(m, 0.5f));
    EXPECT_NEAR(m.m[3][0], 1.0f, 1e-5f);
    EXPECT_NEAR(m.m[3][1], 0.5f, 1e-5f);
    EXPECT_NEAR(m.m[0][0], 2.0f, 1e-5f);  // scale half way from 1 to 3
    ASSERT_TRUE(curve.Eval(m, 2.5f));     // looped: 0.5 again
    EXPECT_NEAR(m.m[3][0], 1.0f, 1e-5f);
}

TEST_F(EffectDefinitionTest, ShortTimeArraysDropTheKeysWithoutATime)
{
    struct Row {
        const char* track;
        bool complete;
        int32_t positionKeys;
        bool hasStorage;
    };
    // Missing storage alone does not mean failure. Two keys without times lose both and count as
    // incomplete, whereas a single key at rest is complete and simply needs no data. With three
    // positions and two times the third position is dropped and the first two still play.
    const Row rows[] = {
        {"<pos><E>1 0 0</E><E>2 0 0</E><E>3 0 0</E></pos><postimes><E>0</E><E>1</E></postimes>", false, 2, true},
        {"<pos><E>1 0 0</E><E>2 0 0</E></pos>", false, 0, false},         // no times at all
        {"<pos><E>0 0 0</E></pos>", true, 0, false},                         // one key at rest: no data
        {"<rot><E>0 1 0 0</E></rot><rottimes><E>0</E></rottimes>", true, 0, false},
        {"<pos><E>0 0 0</E><E>1 0 0</E></pos><postimes><E>0</E><E>1</E></postimes>", true, 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.track);
        Morvek::fx::XformCurve curve;
        Morvek::fx::XformCurveConstantCurve* storage = nullptr;
        bool complete = false;
        std::string problem;
        ASSERT_TRUE(ConvertTrack(row.track, 1, curve, storage, complete, problem));
        EXPECT_EQ(complete, row.complete);
        EXPECT_EQ(problem.empty(), row.complete) << problem;
        EXPECT_EQ(storage != nullptr, row.hasStorage);
        EXPECT_EQ(curve.position ? curve.position->Count() : 0, row.positionKeys);
        VintraMath::Mat44 m;
        // The 7 is a marker: Eval must return false for a track without storage and leave the
        // matrix as it was.
        m.m[3][2] = 7.0f;
        EXPECT_EQ(curve.Eval(m, 0.5f), row.hasStorage);
        if (!row.hasStorage) {
            EXPECT_EQ(m.m[3][2], 7.0f);
        }
    }
}

TEST_F(EffectDefinitionTest, EnvelopesAndColourCurvesReadFromTheirBlocks)
{
    void* block = Read("<effect><E/></effect><buckets><E>"
                       "<rot><E><finalTime>0</finalTime><initValue>1</initValue><finalValue>3</finalValue></E></rot>"
                       "<scalex><E><offset>0.5</offset><initValue>1</initValue><finalValue>5</finalValue>"
                       "<finalTime>2</finalTime><doClamp>1</doClamp><clampValue>2</clampValue></E></scalex>"
                       "<scaley><E/></scaley>"
                       "<color><E><values><E>1 0.5 2 -1</E><E>0 1 0 1</E></values><times><E>0</E><E>1</E></times>"
                       "<varvalues><E>0.5 0.5 0.5 0.5</E></varvalues><vartimes><E>0</E></vartimes></E></color>"
                       "</E></buckets>");
    ASSERT_NE(block, nullptr);
    const Def::FieldHandle bucket = Assets(block).find("buckets").at(0);

    Morvek::fx::TwoKeysWithVariance rot, scalex, scaley;
    // The envelope's base holds offset, first value, final value and final time in that order;
    // clamp holds the switch and then the cap.
    Morvek::fx::DefFieldHandleToEnvelope(rot, bucket.find("rot").at(0));
    Morvek::fx::DefFieldHandleToEnvelope(scalex, bucket.find("scalex").at(0));
    Morvek::fx::DefFieldHandleToEnvelope(scaley, bucket.find("scaley").at(0));
    EXPECT_EQ(rot.base[3], 1e-5f);  // finalTime 0 is raised
    EXPECT_NEAR(rot.Eval(1e-5f, 0.0f), 3.0f, 1e-4f);
    EXPECT_NEAR(rot.Eval(0.25f, 0.0f), 3.0f, 1e-4f);
    EXPECT_EQ(scalex.clamp[0], 1.0f);
    EXPECT_NEAR(scalex.Eval(1.0f, 0.0f), 2.0f, 1e-4f);  // 0.5 + 3 capped at 2
    // With a final time of 1e7 an envelope left at its defaults hardly moves from its first value
    // at ordinary ages, and the equally large default cap is out of reach.
    EXPECT_EQ(scaley.base[3], 1e7f);                    // the block's defaults
    EXPECT_EQ(scaley.clamp[1], 1e7f);

    Morvek::fx::LinearTimeCurveWithVariance<V4> colour;
    // Keys are limited to [0, 1] first and multiplied afterwards, so a result may exceed 1. The
    // first key (1, 0.5, 2, −1) becomes (1, 0.5, 1, 0) and then (2, 0.5, 1, 0).
    Morvek::fx::DefFieldHandleToColorCurve(colour, bucket.find("color").at(0), V4(2, 1, 1, 0.5f));
    ASSERT_EQ(colour.curve.last, 1);
    ASSERT_EQ(colour.variance.last, 0);
    const V4 start = colour.Eval(0.0f, 0.0f);  // (1, 0.5, 1, 0) kept in [0, 1], times the multiplier
    EXPECT_FLOAT_EQ(start[0], 2.0f);
    EXPECT_FLOAT_EQ(start[1], 0.5f);
    EXPECT_FLOAT_EQ(start[2], 1.0f);
    EXPECT_FLOAT_EQ(start[3], 0.0f);
    // The variance key is multiplied as well, from 0.5 in each lane to (1, 0.5, 0.5, 0.25), and
    // the factor 1 adds it whole. The sum is not limited again, so green stays at 1.25.
    const V4 mid = colour.Eval(0.5f, 1.0f);  // (1, 0.75, 0.5, 0.25) + (1, 0.5, 0.5, 0.25)
    EXPECT_FLOAT_EQ(mid[0], 2.0f);
    EXPECT_FLOAT_EQ(mid[1], 1.25f);
    EXPECT_FLOAT_EQ(mid[2], 1.0f);
    EXPECT_FLOAT_EQ(mid[3], 0.5f);
}

} // namespace
