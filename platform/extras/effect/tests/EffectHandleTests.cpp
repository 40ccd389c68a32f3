// The handles of a compiled effect's parameters, annotations and array
// elements: what each value accessor copies, converts and refuses, the sizes
// a handle works out from its type, and which registry it enters.
#include "platform/extras/effect/tests/EffectTestSupport.h"

#include "platform/extras/effect/EffectObjects.h"

#include <cstring>
#include <functional>

using namespace effect_test;
using namespace qo_test;

namespace {

// Builds the effect that both tests load. The tests find its parameters by name and compare
// against the values written here, so a changed number or annotation order also changes expected
// results further down.
FxEffect HandleEffect()
{
    FxEffect fx;
    // A string's value is the id of an object. The parameter Name holds 0 and so reads "abc",
    // while the annotation Label holds 1 and reads "Scale factor".
    fx.objects = {{0, TextBytes("abc")}, {1, TextBytes("Scale factor")}};
    std::vector<uint32_t> bones;
    // Three 4 x 4 matrices take 48 floats, and each float equals its own word index. A stray write
    // is therefore easy to place: matrix 2 starts at word 32, which holds 32.0.
    for (int i = 0; i < 48; ++i)
        bones.push_back(FloatWord(float(i)));
    FxParameter scale = FxParam(FxScalar(kFloat, "Scale"), FloatWords({7}));
    // The order matters to the tests: annotation 0 has no name, Min is annotation 1 and Label is
    // annotation 2.
    scale.annotations = {{FxScalar(kInt), {5}}, {FxScalar(kFloat, "Min"), FloatWords({0.5f})}, {FxObjectType(kString, "Label"), {1}}};
    // The last argument ends up in Desc().Flags, and this parameter is the one expected in the
    // pool's registry instead of the effect's.
    FxParameter shared = FxParam(FxVector(kFloat, "SharedTint", 4), FloatWords({1, 1, 1, 1}), 1);
    // Nests an array of structs inside a struct, so the size has to be summed through two levels.
    // The 37 zero words given to the parameter below must match that sum.
    const FxType light = FxStruct("Light", {FxVector(kFloat, {}, 3), FxMatrix(kRows, {}, 4, 4, 2),
                                            FxStruct({}, {FxScalar(kFloat), FxObjectType(kTexture)}, 2)});
    fx.parameters = {
        FxParam(FxScalar(kFloat, "Weights", 4), FloatWords({1, 2, 3, 4})),
        scale,
        FxParam(FxScalar(kInt, "Count"), {0xAABBCC01u}),
        FxParam(FxVector(kInt, "Index3", 3), {1, 2, 3}),
        FxParam(FxMatrix(kRows, "Basis", 3, 2), FloatWords({1, 2, 3, 4, 5, 6})),
        FxParam(FxMatrix(kRows, "Bones", 4, 4, 3), bones),
        FxParam(light, std::vector<uint32_t>(37, 0)),
        shared,
        FxParam(FxObjectType(kString, "Name"), {0}),
        FxParam(FxObjectType(kTexture, "Base"), {7}),
        FxParam(FxVector(kFloat, "Sizeless", 0, 100000000), {}), // elements of no size: nothing in the data bounds them
    };
    return fx;
}

// One row of the accessor table. The check receives the effect and the registry that served as its
// pool, both made afresh for the row, so it may change values without disturbing later rows.
struct HandleCase {
    const char* name;
    std::function<void(QEL::FXEffectData&, QEL::FXHandleRegistry&)> check;
};

} // namespace

TEST(EffectHandles, AccessorsCopyConvertAndRefuseAsTheTypeSays)
{
    const std::vector<HandleCase> cases = {
        {"GetValue copies exactly Bytes for 0xFFFFFFFF and for a larger count",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             D3DXPARAMETER_Mac* p = Parameter(fx, "Weights");
             // Weights is 16 bytes long and both counts are larger. The count 1000 also exceeds
             // the 32-byte buffer, so the copy has to be limited by the value's size; bytes 16 to
             // 31 keep the 0xCD pattern to prove it.
             for (UINT count : {0xFFFFFFFFu, 1000u}) {
                 uint8_t buffer[32];
                 std::memset(buffer, 0xCD, sizeof buffer);
                 EXPECT_EQ(p->GetValue(buffer, count), S_OK);
                 float first[4];
                 std::memcpy(first, buffer, 16);
                 EXPECT_EQ(first[3], 4.0f);
                 for (int i = 16; i < 32; ++i)
                     EXPECT_EQ(buffer[i], 0xCD) << "byte " << i << " for count " << count;
             }
             uint8_t none[4];
             // A count below the value's size is refused, not answered with a partial copy.
             EXPECT_EQ(p->GetValue(none, 0), D3DERR_INVALIDCALL);
         }},
        {"GetFloatArray on four elements answers counts 0 to 4 and refuses 5; a non-array float only 0",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             D3DXPARAMETER_Mac* p = Parameter(fx, "Weights");
             // A refused count leaves the output alone. Count 2 gives 1, 2 and then four words of
             // -1, while count 5 gives six words of -1 and not the four values that do exist.
             for (UINT count = 0; count <= 5; ++count) {
                 float out[6] = {-1, -1, -1, -1, -1, -1};
                 EXPECT_EQ(p->GetFloatArray(out, count, 0), count <= 4 ? S_OK : D3DERR_INVALIDCALL) << count;
                 for (UINT i = 0; i < 6; ++i)
                     EXPECT_EQ(out[i], i < count && count <= 4 ? float(i + 1) : -1.0f) << "count " << count << " word " << i;
             }
             float one = -1;
             // Scale has a value but no array elements, so even one element is too many for the
             // array accessor, whereas a request for none succeeds.
             EXPECT_EQ(Parameter(fx, "Scale")->GetFloatArray(&one, 0, 0), S_OK);
             EXPECT_EQ(Parameter(fx, "Scale")->GetFloatArray(&one, 1, 0), D3DERR_INVALIDCALL);
         }},
        {"SetVector z = 0.5 on an int sets its low byte to 127 and keeps the rest",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             D3DXPARAMETER_Mac* p = Parameter(fx, "Count");
             // The other components are 9, so a conversion that read the wrong one would give a
             // different byte.
             const D3DXVECTOR4 v{9, 9, 0.5f, 9};
             EXPECT_EQ(p->SetVector(&v, 0), S_OK);
             INT value = 0;
             EXPECT_EQ(p->GetInt(&value), S_OK);
             // 0.5 * 255 is 127.5, cut down to 127, which is 0x7F. It replaces the low byte 0x01
             // of 0xAABBCC01, and the upper three bytes stay.
             EXPECT_EQ(static_cast<uint32_t>(value), 0xAABBCC7Fu);
             EXPECT_TRUE(p->Changed());
         }},
        {"GetVector on an int3 converts and pads with zero",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             // Starts at -1 so that the zero in w proves the accessor wrote the component the int3
             // does not have.
             D3DXVECTOR4 v{-1, -1, -1, -1};
             EXPECT_EQ(Parameter(fx, "Index3")->GetVector(&v, 0), S_OK);
             EXPECT_EQ(v.x, 1.0f);
             EXPECT_EQ(v.y, 2.0f);
             EXPECT_EQ(v.z, 3.0f);
             EXPECT_EQ(v.w, 0.0f);
         }},
        {"a 3 x 2 row matrix holds six floats; GetMatrix and GetMatrixTranspose give the block with zeros elsewhere",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             D3DXPARAMETER_Mac* p = Parameter(fx, "Basis");
             EXPECT_EQ(p->Desc().Bytes, 24u);
             D3DXMATRIX m, t;
             // Bytes of 0xFF make every float a NaN, which equals nothing, so an entry the
             // accessor failed to write cannot pass for the expected zero.
             std::memset(&m, 0xFF, sizeof m);
             std::memset(&t, 0xFF, sizeof t);
             ASSERT_EQ(p->GetMatrix(&m, 0), S_OK);
             ASSERT_EQ(p->GetMatrixTranspose(&t, 0), S_OK);
             for (int r = 0; r < 4; ++r)
                 for (int c = 0; c < 4; ++c) {
                     // The six stored floats run row by row: row 2, column 1 is 2 * 2 + 1 + 1 = 6.
                     // The transposed result is read with its indices swapped and must agree.
                     const float expected = r < 3 && c < 2 ? float(r * 2 + c + 1) : 0.0f;
                     EXPECT_EQ(m.m[r][c], expected) << r << "," << c;
                     EXPECT_EQ(t.m[c][r], expected) << r << "," << c;
                 }
         }},
        {"element handles reach their parent: element 3 GetFloat reads word 3, element 2 SetMatrix writes the third matrix",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             float value = 0;
             ASSERT_NE(Parameter(fx, "Weights")->Element(3), nullptr);
             // The index passed to an element handle counts from that element, so index 0 of
             // element 3 is word 3 of the parent, which holds 4.0.
             EXPECT_EQ(Parameter(fx, "Weights")->Element(3)->GetFloat(&value, 0), S_OK);
             EXPECT_EQ(value, 4.0f);
             D3DXPARAMETER_Mac* bones = Parameter(fx, "Bones");
             D3DXMATRIX m;
             for (int i = 0; i < 16; ++i)
                 m.m[i / 4][i % 4] = 100.0f + i;
             EXPECT_EQ(bones->Element(2)->SetMatrix(&m, 0), S_OK);
             // The write is checked in the parent's storage, because an element works on its
             // parent's bytes. Element 2 covers words 32 to 47.
             const float* words = reinterpret_cast<const float*>(bones->Storage());
             EXPECT_EQ(words[31], 31.0f); // the second matrix is untouched
             for (int i = 0; i < 16; ++i)
                 EXPECT_EQ(words[32 + i], 100.0f + i);
             // An element describes itself with no size and no name. The 0xFF fill shows that
             // GetDesc really writes those zero fields.
             D3DXPARAMETER_DESC desc;
             std::memset(&desc, 0xFF, sizeof desc);
             EXPECT_EQ(bones->Element(2)->GetDesc(&desc), S_OK);
             EXPECT_EQ(desc.Bytes, 0u);
             EXPECT_EQ(desc.Name, nullptr);
             uint8_t buffer[64];
             // GetValue and SetValue are refused on an element even for 64 bytes, the size of one
             // matrix; the typed accessors above are the ones that work here.
             EXPECT_EQ(bones->Element(2)->GetValue(buffer, 64), D3DERR_INVALIDCALL);
             EXPECT_EQ(bones->Element(2)->SetValue(buffer, 64), D3DERR_INVALIDCALL);
         }},
        {"SetMatrixPointerArray skips a null pointer without leaving a gap",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             D3DXPARAMETER_Mac* bones = Parameter(fx, "Bones");
             D3DXMATRIX a{}, b{};
             a.m[0][0] = 11, b.m[0][0] = 22;
             // The null entry uses up no destination slot. The matrix b is third in the list but
             // lands in the second matrix at word 16, and the third matrix keeps its original 32.0
             // at word 32.
             const D3DXMATRIX* pointers[3] = {&a, nullptr, &b};
             EXPECT_EQ(bones->SetMatrixPointerArray(pointers, 3, 0), S_OK);
             const float* words = reinterpret_cast<const float*>(bones->Storage());
             EXPECT_EQ(words[0], 11.0f);
             EXPECT_EQ(words[16], 22.0f);
             EXPECT_EQ(words[32], 32.0f);
         }},
        {"struct sizes come from the nested members",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             const D3DXPARAMETER_DESC& d = Parameter(fx, "Light")->Desc();
             // Counts the direct members; the two inside the inner struct are not added.
             EXPECT_EQ(d.StructMembers, 3u);
             EXPECT_EQ(d.Rows, 1u);
             // The texture adds no column, so each inner struct counts 1: 3 + 2 * 16 + 2 * 1 = 37
             // words, or 148 bytes.
             EXPECT_EQ(d.Columns, 3u + 32u + 2u); // float3, float4x4[2], {float, texture}[2]
             EXPECT_EQ(d.Bytes, 37u * 4);
         }},
        {"shared handles go to the pool; annotations and other handles to the effect",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry& pool) {
             D3DXPARAMETER_Mac* shared = Parameter(fx, "SharedTint");
             EXPECT_EQ(shared->Desc().Flags, 1u);
             // A handle enters one registry or the other, not both, hence the count of zero in the
             // effect's own registry.
             EXPECT_EQ(pool.count(shared), 1u);
             EXPECT_EQ(fx.Registry().count(shared), 0u);
             D3DXPARAMETER_Mac* scale = Parameter(fx, "Scale");
             EXPECT_EQ(fx.Registry().count(scale), 1u);
             EXPECT_EQ(fx.Registry().count(scale->GetAnnotation(1)), 1u);
             // HandleEffect gives the annotation no flags, so this 4 is set while the handle is
             // built.
             EXPECT_EQ(scale->GetAnnotation(1)->Desc().Flags, 4u);
         }},
        {"annotations never leave the registry; a parameter leaves it when destroyed",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             D3DXPARAMETER_Mac* scale = Parameter(fx, "Scale");
             // These are extra handles made from the records of existing ones, so deleting them
             // leaves the effect's own handles intact.
             auto* annotation = new D3DXAnnotation_Mac(&fx, scale->GetAnnotation(1)->Record());
             annotation->Build();
             auto* parameter = new D3DXPARAMETER_Mac(&fx, scale->Record(), false);
             parameter->Build();
             // The addresses are kept as plain keys because the objects are deleted before the
             // search. The search compares pointers and must not look inside an entry, since the
             // annotation's entry outlives its object.
             const void* annotationKey = annotation;
             const void* parameterKey = parameter;
             delete annotation;
             delete parameter;
             auto held = [&](const void* key) {
                 for (D3DXHANDLE_Mac* h : fx.Registry())
                     if (static_cast<const void*>(h) == key)
                         return true;
                 return false;
             };
             EXPECT_TRUE(held(annotationKey));
             EXPECT_FALSE(held(parameterKey));
             fx.Registry().erase(static_cast<D3DXHANDLE_Mac*>(const_cast<void*>(annotationKey))); // the owner's clean-up
         }},
        {"GetAnnotationByName skips unnamed annotations",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             D3DXPARAMETER_Mac* scale = Parameter(fx, "Scale");
             ASSERT_EQ(scale->AnnotationCount(), 3u);
             EXPECT_EQ(scale->GetAnnotation(0)->GetName(), nullptr);
             EXPECT_EQ(scale->GetAnnotationByName("Min"), scale->GetAnnotation(1));
             EXPECT_EQ(scale->GetAnnotationByName(""), nullptr);
             // The index equals the count, one past the last annotation, and gives null.
             EXPECT_EQ(scale->GetAnnotation(3), nullptr);
             LPCSTR label = nullptr;
             EXPECT_EQ(scale->GetAnnotationByName("Label")->GetString(&label, 0), S_OK);
             EXPECT_STREQ(label, "Scale factor");
         }},
        {"elements of no size build an empty handle, not a hundred million element handles",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             D3DXPARAMETER_Mac* p = Parameter(fx, "Sizeless");
             // The type asks for 100000000 elements of zero columns and the record holds no words.
             // Elements is reported as 0, so callers that loop over it or ask for an element find
             // none.
             EXPECT_EQ(p->Desc().Elements, 0u);
             EXPECT_EQ(p->Element(0), nullptr);
             float f;
             EXPECT_EQ(p->GetFloatArray(&f, 1, 0), D3DERR_INVALIDCALL);
         }},
        {"a second Build changes nothing",
         [](QEL::FXEffectData& fx, QEL::FXHandleRegistry&) {
             D3DXPARAMETER_Mac* scale = Parameter(fx, "Scale");
             const float seven = 8;
             // Moves the value away from the 7 in the record first. A second Build that read the
             // record again would bring the 7 back, and one that made its annotations again would
             // change the counts compared below.
             ASSERT_EQ(scale->SetValue(&seven, 4), S_OK);
             const size_t registered = fx.Registry().size();
             scale->Build();
             scale->GetAnnotation(1)->Build();
             float value = 0;
             EXPECT_EQ(scale->GetFloat(&value, 0), S_OK);
             EXPECT_EQ(value, 8.0f);
             EXPECT_EQ(scale->AnnotationCount(), 3u);
             EXPECT_EQ(fx.Registry().size(), registered);
         }},
    };
    for (const HandleCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Declared before the effect so that it is destroyed after it: the effect's shared
        // parameter is registered in this pool.
        QEL::FXHandleRegistry pool;
        std::unique_ptr<QEL::FXEffectData> fx = LoadEffect(HandleEffect(), nullptr, nullptr, &pool);
        row.check(*fx, pool);
    }
}

// Every index, count and word range a caller passes is checked against the
// handle's value: outside it the call answers D3DERR_INVALIDCALL and the
// value keeps every byte.
TEST(EffectHandles, CallsOutsideTheValueAreRefusedAndWriteNothing)
{
    // One effect serves all rows. That works because a refused call must change nothing, so no row
    // can affect the next.
    std::unique_ptr<QEL::FXEffectData> fx = LoadEffect(HandleEffect());
    // Longer than the longest count used, so the five-float row is refused for the size of the
    // parameter and not for want of source data. The 9 differs from each stored weight, so a write
    // would show.
    const float values[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    D3DXMATRIX m{};
    float f = 0;
    LPCSTR text = nullptr;
    IDirect3DBaseTexture9* texture = nullptr;
    struct Row {
        const char* parameter;
        const char* call;
        std::function<HRESULT(D3DXPARAMETER_Mac*)> run;
    };
    // The array setters take source, count and first element: 2 from element 3 ends at 5, past the
    // four weights. Element 0x40000000 times 4 bytes is 2^32, which becomes 0 in 32 bits, and
    // 0xFFFFFFFF plus one wraps to 0 as well, so a range check done in wrapping arithmetic would
    // let these through. SetMatrixArray is given a single matrix for a count of four, so it must
    // refuse before reading the source.
    const std::vector<Row> rows = {
        {"Weights", "SetFloatArray past the end", [&](D3DXPARAMETER_Mac* p) { return p->SetFloatArray(values, 2, 3); }},
        {"Weights", "SetFloatArray of five", [&](D3DXPARAMETER_Mac* p) { return p->SetFloatArray(values, 5, 0); }},
        {"Weights", "SetFloatArray at a huge element", [&](D3DXPARAMETER_Mac* p) { return p->SetFloatArray(values, 1, 0x40000000u); }},
        {"Weights", "GetFloat of word 4", [&](D3DXPARAMETER_Mac* p) { return p->GetFloat(&f, 4); }},
        {"Weights", "element 4 does not exist", [&](D3DXPARAMETER_Mac* p) { return p->Element(4) ? S_OK : D3DERR_INVALIDCALL; }},
        {"Bones", "SetMatrix of element 3", [&](D3DXPARAMETER_Mac* p) { return p->SetMatrix(&m, 3); }},
        {"Bones", "GetMatrix of element 0xFFFFFFFF", [&](D3DXPARAMETER_Mac* p) { return p->GetMatrix(&m, 0xFFFFFFFFu); }},
        {"Bones", "SetMatrixArray of four", [&](D3DXPARAMETER_Mac* p) { return p->SetMatrixArray(&m, 4, 0); }},
        {"Name", "GetString of object 1", [&](D3DXPARAMETER_Mac* p) { return p->GetString(&text, 1); }},
        {"Base", "SetTexture of object 1", [&](D3DXPARAMETER_Mac* p) { return p->SetTexture(nullptr, 1); }},
        {"Base", "GetTexture of object 1", [&](D3DXPARAMETER_Mac* p) { return p->GetTexture(&texture, 1); }},
        {"Scale", "GetInt on a float", [&](D3DXPARAMETER_Mac* p) { INT n; return p->GetInt(&n); }},
        {"Basis", "SetMatrixTranspose without a matrix", [&](D3DXPARAMETER_Mac* p) { return p->SetMatrixTranspose(nullptr, 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.parameter) + ": " + row.call);
        D3DXPARAMETER_Mac* p = Parameter(*fx, row.parameter);
        // Copies the bytes instead of keeping the pointer, since the storage itself would already
        // show a stray write. A handle without storage compares as empty.
        auto value = [p] { return p->Storage() ? std::vector<uint8_t>(p->Storage(), p->Storage() + p->Desc().Bytes) : std::vector<uint8_t>(); };
        const std::vector<uint8_t> before = value();
        EXPECT_EQ(row.run(p), D3DERR_INVALIDCALL);
        EXPECT_EQ(value(), before);
    }
}
