/*
 * Decodes the parameter and annotation records of an effect into handles and moves values between
 * callers and each handle's own copy. Construction only notes where the record lies; Build must
 * run before values are reachable, because it fills the description, registers the handle and
 * creates the storage, objects, elements and annotations that the accessors test. Numeric and
 * struct values are packed 32-bit words reached through Words, while strings, textures and other
 * object-class values are passed on to the owned objects. The vector, matrix, texture and
 * raw-value setters also raise a changed flag, which users of the handle can read and reset.
 */
#include "platform/extras/effect/EffectHandles.h"

#include "platform/extras/effect/EffectData.h"
#include "platform/extras/effect/EffectObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Bounds the recursion over nested struct types, whose depth is dictated by the effect data.
constexpr uint64_t kMaxStructDepth = 32;
// Upper limit for rows, for columns and for the summed components of a struct: 16,777,216.
constexpr uint64_t kMaxComponents = 1u << 24;

// The element size unit of a type: 4 for values and the object types that
// count, 0 for samplers and the fragment types.
uint32_t UnitOfType(uint32_t type)
{
    // The comparison leans on the order of the D3DX type enumeration: void, bool, int, float,
    // string and the texture types are consecutive from 0 up to the cube texture, and the sampler
    // types follow directly after.
    if (type <= D3DXPT_TEXTURECUBE || type == D3DXPT_PIXELSHADER || type == D3DXPT_VERTEXSHADER)
        return 4;
    return 0;
}

// Gives the caller an array made with new[], which the parameter's destructor frees with delete[].
// A null text stays null, so a missing name remains distinguishable from an empty one.
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    // The extra byte carries the terminating zero along with the text.
    std::memcpy(copy, text, length + 1);
    return copy;
}

// The total components of the struct members whose type definitions begin
// at *cursor (count of them); moves the cursor past them. False on data
// that reaches outside the effect or nests too deep.
bool CountMemberComponents(const QEL::FXEffectData& effect, uint64_t* cursor, uint32_t count, uint64_t depth, uint64_t* total)
{
    // Depths 0 to 32 pass, counting the outermost member list as 0; the next level down is
    // refused.
    if (depth > kMaxStructDepth)
        return false;
    for (uint32_t m = 0; m < count; ++m) {
        // A type definition starts with five words: type, class, name offset, semantic offset and
        // element count. What follows depends on the class, so the class decides how far the
        // cursor moves: 28 bytes for numeric types, 20 for objects, and 24 for a struct before its
        // members.
        uint32_t cls = 0, elements = 0;
        if (!effect.Word(*cursor + 4, &cls) || !effect.Word(*cursor + 16, &elements))
            return false;
        // An element count of 0 means "not an array", which still occupies one copy.
        const uint64_t copies = std::max<uint32_t>(elements, 1);
        if (cls <= D3DXPC_MATRIX_COLUMNS) {
            // Only the product of the two dimensions matters here, so their order, which differs
            // between vectors and matrices, can be ignored.
            uint32_t a = 0, b = 0;
            if (!effect.Word(*cursor + 20, &a) || !effect.Word(*cursor + 24, &b))
                return false;
            *total += uint64_t(a) * b * copies;
            *cursor += 28;
        } else if (cls == D3DXPC_OBJECT) {
            *cursor += 20;
        } else if (cls == D3DXPC_STRUCT) {
            // The member definitions of a nested struct follow its 24-byte header directly, so the
            // recursive call goes on with the same cursor and leaves it behind the last nested
            // member.
            uint32_t members = 0;
            if (!effect.Word(*cursor + 20, &members))
                return false;
            *cursor += 24;
            // The nested sum is kept apart because it has to be multiplied by the array size. A
            // struct array of 3 whose members are a float4 and a float has an inner sum of 5 and
            // adds 15.
            uint64_t inner = 0;
            if (!CountMemberComponents(effect, cursor, members, depth + 1, &inner))
                return false;
            *total += inner * copies;
        } else {
            // The length of a definition with an unknown class is unknown too, so the cursor could
            // not be moved to the next member.
            return false;
        }
        // Tested after each member, so a total beyond the limit ends the walk early instead of
        // after the whole list.
        if (*total > kMaxComponents)
            return false;
    }
    return true;
}

} // namespace

// ---- D3DXHANDLE_Mac: the base answers nothing but its annotations.

D3DXHANDLE_Mac::~D3DXHANDLE_Mac()
{
    // Runs after the destructor of the derived class, so a parameter has already released its
    // objects, elements and strings when its annotations go.
    for (D3DXAnnotation_Mac* annotation : mAnnotations)
        delete annotation;
}

// The index follows the order of the annotation records in the effect data.
D3DXAnnotation_Mac* D3DXHANDLE_Mac::GetAnnotation(UINT index)
{
    return index < mAnnotations.size() ? mAnnotations[index] : nullptr;
}

D3DXAnnotation_Mac* D3DXHANDLE_Mac::GetAnnotationByName(LPCSTR name)
{
    if (!name)
        return nullptr;
    // The comparison is case-sensitive and the first match wins, so of two annotations with equal
    // names only the earlier one can be found this way.
    for (D3DXAnnotation_Mac* annotation : mAnnotations) {
        const char* own = annotation->GetName();
        if (own && std::strcmp(own, name) == 0)
            return annotation;
    }
    return nullptr;
}

// These defaults refuse without touching their output arguments, so a caller's variables keep
// their former contents. A derived handle overrides the operations it supports.
HRESULT D3DXHANDLE_Mac::SetValue(LPCVOID, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetValue(LPVOID, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetDesc(D3DXPARAMETER_DESC*) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::Unsupported10() { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::Unsupported11() { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetString(LPCSTR*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetInt(INT*) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetBool(BOOL*) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetFloat(FLOAT*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::SetFloatArray(const FLOAT*, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetFloatArray(FLOAT*, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::SetVector(const D3DXVECTOR4*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetVector(D3DXVECTOR4*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::SetVectorArray(const D3DXVECTOR4*, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetVectorArray(D3DXVECTOR4*, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::SetMatrix(const D3DXMATRIX*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetMatrix(D3DXMATRIX*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::SetMatrixArray(const D3DXMATRIX*, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetMatrixArray(D3DXMATRIX*, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::SetMatrixPointerArray(const D3DXMATRIX**, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetMatrixPointerArray(D3DXMATRIX**, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::SetMatrixTranspose(const D3DXMATRIX*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetMatrixTranspose(D3DXMATRIX*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::SetMatrixTransposeArray(const D3DXMATRIX*, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetMatrixTransposeArray(D3DXMATRIX*, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::SetMatrixTransposePointerArray(const D3DXMATRIX**, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetMatrixTransposePointerArray(D3DXMATRIX**, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::SetTexture(IDirect3DBaseTexture9*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::GetTexture(IDirect3DBaseTexture9**, UINT) { return D3DERR_INVALIDCALL; }
HRESULT D3DXHANDLE_Mac::Unsupported37() { return D3DERR_INVALIDCALL; }

// ---- D3DXPARAMETER_Mac: construction, build and destruction.

D3DXPARAMETER_Mac::D3DXPARAMETER_Mac(QEL::FXEffectData* effect, uint32_t record, bool annotation)
    : D3DXHANDLE_Mac(effect, record), mIsAnnotation(annotation)
{
    // Set before Build so that the flag holds even if the record turns out to be unreadable; the
    // destructor relies on it to decide about the registry.
    if (annotation)
        mDesc.Flags = D3DX_PARAMETER_ANNOTATION;
}

D3DXPARAMETER_Mac::~D3DXPARAMETER_Mac()
{
    // Objects and elements are owned through raw pointers and exist only if Build got as far as
    // creating them; otherwise both loops are empty.
    for (QELFXObject* object : mObjects)
        delete object;
    for (D3DXPARAMElement_Mac* element : mElements)
        delete element;
    // Both strings come from CopyText, or are null when Build stopped before reading them, which
    // delete[] accepts.
    delete[] mDesc.Name;
    delete[] mDesc.Semantic;
    // Annotations and shared handles stay in their registry: the owner clears those.
    if (mDesc.Flags == 0 && mEffect)
        mEffect->Registry().erase(this);
}

void D3DXPARAMETER_Mac::Build()
{
    if (mBuilt)
        return;
    // Set before anything is read, so a build that fails is not tried again and cannot register or
    // allocate twice.
    mBuilt = true;
    if (!mEffect)
        return;
    const QEL::FXEffectData& effect = *mEffect;

    // A parameter record has four words: type offset, value offset, flags and annotation count. An
    // annotation record ends after the first two, so for it the flags and the count stay 0 and the
    // words behind it are not read.
    uint32_t typeOffset = 0, valueOffset = 0, flags = 0, annotationCount = 0;
    const bool recordRead = effect.Word(mRecord, &typeOffset) && effect.Word(uint64_t(mRecord) + 4, &valueOffset) &&
                            (mIsAnnotation || (effect.Word(uint64_t(mRecord) + 8, &flags) && effect.Word(uint64_t(mRecord) + 12, &annotationCount)));
    // These five words are common to every class. Offsets are widened to 64 bits before adding, so
    // an offset near the top of the 32-bit range cannot wrap round to the start of the data.
    uint32_t type = 0, cls = 0, nameOffset = 0, semanticOffset = 0, elements = 0;
    const bool typeRead = recordRead && effect.Word(typeOffset, &type) && effect.Word(uint64_t(typeOffset) + 4, &cls) &&
                          effect.Word(uint64_t(typeOffset) + 8, &nameOffset) && effect.Word(uint64_t(typeOffset) + 12, &semanticOffset) &&
                          effect.Word(uint64_t(typeOffset) + 16, &elements);
    // At this point the handle has not been registered, so an unreadable type leaves it out of
    // both registries.
    if (!typeRead)
        return; // an empty handle: no class words, refuses every value access
    if (cls > D3DXPC_STRUCT || type > D3DXPT_VERTEXFRAGMENT)
        return; // damaged class or type words: an empty handle as well

    // Type, class, name and semantic are stored before the size is checked. A handle whose value
    // later proves unreadable can therefore still be identified by name, although its dimensions
    // stay 0.
    mDesc.Type = static_cast<D3DXPARAMETER_TYPE>(type);
    mDesc.Class = static_cast<D3DXPARAMETER_CLASS>(cls);
    mDesc.Name = CopyText(effect.String(nameOffset));
    mDesc.Semantic = CopyText(effect.String(semanticOffset));
    // Annotation records follow the parameter record; one that reaches past
    // the data is not counted.
    if (!mIsAnnotation && effect.Contains(uint64_t(mRecord) + 16, uint64_t(annotationCount) * 8))
        mDesc.Annotations = annotationCount;
    // The flags word must be exactly 1; a word with further bits set does not count as shared.
    if (!mIsAnnotation && flags == 1)
        mDesc.Flags |= D3DX_PARAMETER_SHARED;

    // A shared handle goes to the pool's registry if there is one and otherwise to the effect's
    // own. It keeps the shared flag in both cases, so the destructor does not remove it.
    if ((mDesc.Flags & D3DX_PARAMETER_SHARED) && mEffect->PoolRegistry())
        mEffect->PoolRegistry()->insert(this);
    else
        mEffect->Registry().insert(this);

    // The unit is looked up once from the outer type; for a struct it is applied to the component
    // total of all members.
    const uint32_t unit = UnitOfType(type);
    uint64_t rows = 0, columns = 0, bytes = 0, members = 0;
    bool sized = true;
    if (cls <= D3DXPC_MATRIX_COLUMNS) {
        // The two dimension words come in a different order by class: columns first for scalars
        // and vectors, rows first for matrices. A float3 stored as 3, 1 thus becomes 1 row of 3
        // columns.
        uint32_t a = 0, b = 0;
        sized = effect.Word(uint64_t(typeOffset) + 20, &a) && effect.Word(uint64_t(typeOffset) + 24, &b);
        if (cls <= D3DXPC_VECTOR)
            columns = a, rows = b;
        else
            rows = a, columns = b;
        bytes = rows * columns * unit;
    } else if (cls == D3DXPC_OBJECT) {
        // This is the size reported in the description. The range check below uses 4 bytes per
        // object index instead, so a sampler, whose unit is 0, still has its index checked.
        bytes = unit;
    } else if (cls == D3DXPC_STRUCT) {
        uint32_t count = 0;
        // Member definitions begin after the struct's own six words. A struct is described as one
        // row holding all components: a float4x4 and a float[3] give 16 + 3 = 19 columns and, with
        // a unit of 4, 76 bytes.
        uint64_t cursor = uint64_t(typeOffset) + 24, total = 0;
        sized = effect.Word(uint64_t(typeOffset) + 20, &count) && CountMemberComponents(effect, &cursor, count, 0, &total);
        members = count;
        rows = 1;
        columns = total;
        bytes = columns * unit;
    } else {
        sized = false;
    }
    // Bytes covers the whole array: a float3 array of 4 takes 12 * 4 = 48. With an element count
    // of 0 the size of the single value stands.
    if (elements)
        bytes *= elements;
    // The value must lie in the effect data: one object index per element
    // for objects, Bytes bytes for the rest.
    const uint64_t valueBytes = cls == D3DXPC_OBJECT ? uint64_t(std::max<uint32_t>(elements, 1)) * 4 : bytes;
    // Elements of no size (a value class with no rows, columns or unit) would
    // make element handles that nothing in the data bounds.
    const bool sizelessElements = cls != D3DXPC_OBJECT && elements && bytes == 0;
    if (!sized || sizelessElements || rows > kMaxComponents || columns > kMaxComponents || bytes > UINT32_MAX ||
        !effect.Contains(valueOffset, valueBytes))
        return; // empty: Rows, Columns, Elements and Bytes stay 0

    // The dimensions are published together, only after every check has passed, so the accessors
    // see either a complete shape or zeros.
    mDesc.Rows = static_cast<UINT>(rows);
    mDesc.Columns = static_cast<UINT>(columns);
    mDesc.Elements = elements;
    mDesc.StructMembers = static_cast<UINT>(members);
    mDesc.Bytes = static_cast<UINT>(bytes);

    // Element handles hold only the parent and an index; their values stay in this handle's
    // storage or objects.
    mElements.reserve(elements);
    for (UINT i = 0; i < elements; ++i)
        mElements.push_back(new D3DXPARAMElement_Mac(mEffect, this, i));
    // Annotation records follow the four-word header at 8 bytes each: for a parameter record at
    // 100, annotation 2 is read at 100 + 16 + 16 = 132.
    for (UINT i = 0; i < mDesc.Annotations; ++i)
        mAnnotations.push_back(new D3DXAnnotation_Mac(mEffect, mRecord + 16 + 8 * i));

    if (cls == D3DXPC_OBJECT) {
        // A parameter that is not an array still gets one object, which is the one SetValue and
        // GetValue use.
        const UINT count = std::max<UINT>(elements, 1);
        mObjects.reserve(count);
        // Each object receives the same value offset and its own index, by which it can find its
        // word in the list of object indices.
        for (UINT i = 0; i < count; ++i)
            mObjects.push_back(QELFXObject::Make(this, valueOffset, i));
    } else if (bytes) {
        // The initial value is copied, so setters change this handle only and leave the effect
        // data as it was.
        const uint8_t* value = effect.Bytes(valueOffset, bytes);
        mStorage.assign(value, value + bytes);
    }
    // An annotation goes through this same function but reads no annotation count, so the
    // recursion ends after one level.
    for (D3DXAnnotation_Mac* annotation : mAnnotations)
        annotation->Build();
}

// ---- Values.

uint32_t* D3DXPARAMETER_Mac::Words(uint64_t first, uint64_t count)
{
    // Comparing against the remainder avoids the sum first + count, which could wrap. With 64
    // bytes of storage there are 16 words: 12 and 4 pass, 12 and 5 give null.
    if (first > mStorage.size() / 4 || count > mStorage.size() / 4 - first)
        return nullptr;
    return reinterpret_cast<uint32_t*>(mStorage.data()) + first;
}

HRESULT D3DXPARAMETER_Mac::SetValue(LPCVOID data, UINT bytes)
{
    // Raised before the arguments are checked, so a refused call marks the parameter as changed
    // too.
    mChanged = true;
    if (mDesc.Class == D3DXPC_OBJECT) {
        // The raw-value call has no index, so for an array of objects it reaches the first one
        // only.
        QELFXObject* first = Object(0);
        return first ? first->SetValue(data, bytes) : D3DERR_INVALIDCALL;
    }
    if (mStorage.empty() || !data)
        return D3DERR_INVALIDCALL;
    // A byte count above the storage size is cut down rather than refused: 64 bytes offered to a
    // 16-byte value copy 16. A smaller count replaces only the leading bytes and keeps the rest.
    const UINT count = bytes > mStorage.size() ? static_cast<UINT>(mStorage.size()) : bytes;
    if (count == 0)
        return D3DERR_INVALIDCALL;
    std::memcpy(mStorage.data(), data, count);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::GetValue(LPVOID data, UINT bytes)
{
    if (mDesc.Class == D3DXPC_OBJECT) {
        QELFXObject* first = Object(0);
        return first ? first->GetValue(data, bytes) : D3DERR_INVALIDCALL;
    }
    if (mStorage.empty() || !data)
        return D3DERR_INVALIDCALL;
    // At most the stored size is copied, so the part of a larger caller buffer beyond it is left
    // unwritten.
    const UINT count = bytes > mStorage.size() ? static_cast<UINT>(mStorage.size()) : bytes;
    if (count == 0)
        return D3DERR_INVALIDCALL;
    std::memcpy(data, mStorage.data(), count);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::GetDesc(D3DXPARAMETER_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = mDesc;
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::GetString(LPCSTR* out, UINT index)
{
    if (!out || mDesc.Class != D3DXPC_OBJECT || mDesc.Type != D3DXPT_STRING)
        return D3DERR_INVALIDCALL;
    // The cast also covers an index out of range, since Object then gives null and the cast of
    // null is null.
    auto* text = dynamic_cast<QELFXString*>(Object(index));
    if (!text)
        return D3DERR_INVALIDCALL;
    *out = text->Text();
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::GetInt(INT* out)
{
    // Words gives null for a handle without storage, so the test below covers empty handles along
    // with the type check. No conversion takes place: a float or bool parameter is refused.
    const uint32_t* word = Words(0, 1);
    if (!out || !word || mDesc.Class != D3DXPC_SCALAR || mDesc.Type != D3DXPT_INT || mDesc.Rows != 1 || mDesc.Columns != 1 || mDesc.Elements)
        return D3DERR_INVALIDCALL;
    *out = static_cast<INT>(*word);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::GetBool(BOOL* out)
{
    const uint32_t* word = Words(0, 1);
    if (!out || !word || mDesc.Class != D3DXPC_SCALAR || mDesc.Type != D3DXPT_BOOL || mDesc.Rows != 1 || mDesc.Columns != 1 || mDesc.Elements)
        return D3DERR_INVALIDCALL;
    *out = static_cast<BOOL>(*word);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::GetFloat(FLOAT* out, UINT index)
{
    // Since a scalar takes one word, the word index is also the element index, and the storage
    // bound replaces a separate test of Elements.
    const uint32_t* word = Words(index, 1);
    if (!out || !word || mDesc.Class != D3DXPC_SCALAR || mDesc.Type != D3DXPT_FLOAT || mDesc.Rows != 1 || mDesc.Columns != 1)
        return D3DERR_INVALIDCALL;
    std::memcpy(out, word, 4);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::SetFloatArray(const FLOAT* values, UINT count, UINT element)
{
    if (mDesc.Type != D3DXPT_FLOAT || (mDesc.Class != D3DXPC_SCALAR && mDesc.Class != D3DXPC_VECTOR))
        return D3DERR_INVALIDCALL;
    // The element selects only the starting word; the count may run on into the following
    // elements. In a float4 array of 3, element 1 with count 8 fills words 4 to 11, while a count
    // of 9 is refused.
    uint32_t* words = Words(uint64_t(element) * mDesc.Rows * mDesc.Columns, count);
    if (!words || (count && !values))
        return D3DERR_INVALIDCALL;
    if (count)
        std::memcpy(words, values, size_t(count) * 4);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::GetFloatArray(FLOAT* out, UINT count, UINT)
{
    if (mDesc.Class != D3DXPC_SCALAR || mDesc.Type != D3DXPT_FLOAT || mDesc.Rows != 1 || mDesc.Columns != 1)
        return D3DERR_INVALIDCALL;
    if (mDesc.Elements == 0) {
        if (count != 0)
            return D3DERR_INVALIDCALL;
        FLOAT ignored = 0;
        return GetFloat(out ? out : &ignored, 0);
    }
    const uint32_t* words = Words(0, count);
    // The count must fit both the array and the storage; a null output is accepted only when
    // nothing is to be copied.
    if (mDesc.Elements < count || !words || (count && !out))
        return D3DERR_INVALIDCALL;
    if (count)
        std::memcpy(out, words, size_t(count) * 4);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::SetVector(const D3DXVECTOR4* vector, UINT)
{
    mChanged = true;
    if (!vector || mDesc.Elements)
        return D3DERR_INVALIDCALL;
    // The limit of 4 columns keeps the copy inside the caller's vector. For a float3 only x, y and
    // z are stored and w is ignored.
    if (mDesc.Class == D3DXPC_VECTOR && mDesc.Type == D3DXPT_FLOAT && mDesc.Rows == 1 && mDesc.Columns <= 4) {
        uint32_t* words = Words(0, mDesc.Columns);
        if (!words)
            return D3DERR_INVALIDCALL;
        std::memcpy(words, vector, size_t(mDesc.Columns) * 4);
        return S_OK;
    }
    // An integer scalar takes z as a fraction and stores it in its lowest byte, keeping the upper
    // 24 bits. With z = 0.5 the product 127.5 is cut to 127, so 0x11223344 becomes 0x1122337F.
    if (mDesc.Class == D3DXPC_SCALAR && mDesc.Type == D3DXPT_INT && mDesc.Rows == 1 && mDesc.Columns == 1) {
        uint32_t* word = Words(0, 1);
        if (!word)
            return D3DERR_INVALIDCALL;
        const float z = std::clamp(vector->z, 0.0f, 1.0f); // NaN stays NaN: taken as 0 below
        const uint32_t low = z >= 0.0f ? static_cast<uint32_t>(z * 255.0f) : 0;
        *word = (*word & 0xFFFFFF00u) | (low & 0xFF);
        return S_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT D3DXPARAMETER_Mac::VectorAt(D3DXVECTOR4* vector, uint64_t firstWord)
{
    // The callers must have checked that Columns is at most 4, because the local array below has
    // four places.
    const uint32_t* words = Words(firstWord, mDesc.Columns);
    if (!words)
        return D3DERR_INVALIDCALL;
    // Collected locally and copied as a whole, so components the parameter does not have come out
    // as 0 instead of keeping the caller's old values.
    float out[4] = {0, 0, 0, 0};
    for (UINT c = 0; c < mDesc.Columns; ++c) {
        // Float words are copied bit for bit; int and bool words are converted as signed numbers,
        // so 0xFFFFFFFF reads as -1.0.
        if (mDesc.Type == D3DXPT_FLOAT)
            std::memcpy(&out[c], &words[c], 4);
        else
            out[c] = static_cast<float>(static_cast<int32_t>(words[c]));
    }
    std::memcpy(vector, out, sizeof out);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::GetVector(D3DXVECTOR4* vector, UINT)
{
    if (!vector || mDesc.Elements || (mDesc.Class != D3DXPC_SCALAR && mDesc.Class != D3DXPC_VECTOR) || mDesc.Rows != 1 || mDesc.Columns > 4)
        return D3DERR_INVALIDCALL;
    if (mDesc.Type != D3DXPT_FLOAT && mDesc.Type != D3DXPT_BOOL && mDesc.Type != D3DXPT_INT)
        return D3DERR_INVALIDCALL;
    return VectorAt(vector, 0);
}

HRESULT D3DXPARAMETER_Mac::SetVectorArray(const D3DXVECTOR4* vectors, UINT count, UINT element)
{
    if (mDesc.Elements < count)
        return D3DERR_INVALIDCALL;
    // Because of the test above, a parameter that is not an array gets here only with a count of
    // 0, and is then treated as a single vector.
    if (mDesc.Elements == 0)
        return SetVector(vectors, element);
    mChanged = true;
    if (mDesc.Class != D3DXPC_VECTOR || mDesc.Type != D3DXPT_FLOAT || mDesc.Rows != 1 || mDesc.Columns > 4 || (count && !vectors))
        return D3DERR_INVALIDCALL;
    // Vectors are packed by their real column count, not padded to four: in a float3 array, vector
    // 1 occupies words 3 to 5.
    uint32_t* words = Words(0, uint64_t(count) * mDesc.Columns);
    if (!words)
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i)
        std::memcpy(words + size_t(i) * mDesc.Columns, &vectors[i], size_t(mDesc.Columns) * 4);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::GetVectorArray(D3DXVECTOR4* vectors, UINT count, UINT element)
{
    if (mDesc.Elements < count)
        return D3DERR_INVALIDCALL;
    if (mDesc.Elements == 0)
        return GetVector(vectors, element);
    if ((mDesc.Class != D3DXPC_SCALAR && mDesc.Class != D3DXPC_VECTOR) || mDesc.Rows != 1 || mDesc.Columns > 4 || (count && !vectors))
        return D3DERR_INVALIDCALL;
    if (mDesc.Type != D3DXPT_FLOAT && mDesc.Type != D3DXPT_BOOL && mDesc.Type != D3DXPT_INT)
        return D3DERR_INVALIDCALL;
    // The whole range is checked before the loop, so no vector is written if a later one would not
    // fit, and the results of VectorAt need no test.
    if (!Words(0, uint64_t(count) * mDesc.Columns))
        return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < count; ++i)
        VectorAt(&vectors[i], uint64_t(i) * mDesc.Columns);
    return S_OK;
}

// ---- Matrices.

bool D3DXPARAMETER_Mac::IsFloatMatrix() const
{
    // The limit of 4 by 4 matches the D3DXMATRIX member m; the copy loops index it without further
    // checks.
    return (mDesc.Class == D3DXPC_MATRIX_ROWS || mDesc.Class == D3DXPC_MATRIX_COLUMNS) && mDesc.Type == D3DXPT_FLOAT &&
           mDesc.Rows <= 4 && mDesc.Columns <= 4;
}

// Stored order: for each r < Rows and each c < Columns, M[r][c] for the row
// class and M[c][r] for the column class; the transposed forms swap the two.
HRESULT D3DXPARAMETER_Mac::SetMatrixAt(const D3DXMATRIX* matrix, UINT element, bool transpose)
{
    const uint64_t size = uint64_t(mDesc.Rows) * mDesc.Columns;
    // Matrices of an array lie one after another without padding, so element 2 of a 4x4 array
    // begins at word 32.
    uint32_t* words = Words(uint64_t(element) * size, size);
    if (!matrix || !IsFloatMatrix() || !words)
        return D3DERR_INVALIDCALL;
    // The row class and the transpose request cancel each other out. In a 4x4 parameter, word 1
    // belongs to m[0][1] for the row class and to m[1][0] for the column class; transposing
    // exchanges the two.
    const bool rows = (mDesc.Class == D3DXPC_MATRIX_ROWS) != transpose;
    for (UINT r = 0; r < mDesc.Rows; ++r)
        for (UINT c = 0; c < mDesc.Columns; ++c)
            std::memcpy(words++, rows ? &matrix->m[r][c] : &matrix->m[c][r], 4);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::GetMatrixAt(D3DXMATRIX* matrix, UINT element, bool transpose)
{
    const uint64_t size = uint64_t(mDesc.Rows) * mDesc.Columns;
    const uint32_t* words = Words(uint64_t(element) * size, size);
    if (!matrix || !IsFloatMatrix() || !words)
        return D3DERR_INVALIDCALL;
    // Cells outside the stored rows and columns are returned as 0, including the diagonal: a 3x3
    // parameter gives m[3][3] = 0, not 1.
    std::memset(matrix, 0, sizeof(D3DXMATRIX));
    const bool rows = (mDesc.Class == D3DXPC_MATRIX_ROWS) != transpose;
    for (UINT r = 0; r < mDesc.Rows; ++r)
        for (UINT c = 0; c < mDesc.Columns; ++c)
            std::memcpy(rows ? &matrix->m[r][c] : &matrix->m[c][r], words++, 4);
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::SetMatrix(const D3DXMATRIX* matrix, UINT element)
{
    // The changed flag is set here and not in SetMatrixAt, which the array forms also use after
    // raising the flag once themselves.
    mChanged = true;
    return SetMatrixAt(matrix, element, false);
}

HRESULT D3DXPARAMETER_Mac::GetMatrix(D3DXMATRIX* matrix, UINT element) { return GetMatrixAt(matrix, element, false); }

HRESULT D3DXPARAMETER_Mac::SetMatrixTranspose(const D3DXMATRIX* matrix, UINT)
{
    mChanged = true;
    return SetMatrixAt(matrix, 0, true);
}

HRESULT D3DXPARAMETER_Mac::GetMatrixTranspose(D3DXMATRIX* matrix, UINT) { return GetMatrixAt(matrix, 0, true); }

// The array variants: count matrices of elements 0 to count - 1; the
// pointer forms skip a null pointer without taking a storage position, so
// the next matrix goes where it would have gone.
template <class Matrix>
HRESULT D3DXPARAMETER_Mac::EachMatrix(Matrix* matrices, const Matrix* const* pointers, UINT count, bool set, bool transpose)
{
    // The count includes null pointers, so a list longer than Elements is refused even if enough
    // of its entries are null. A matrix that is not an array has Elements 0 and accepts only an
    // empty list.
    if (!IsFloatMatrix() || mDesc.Elements < count || (count && !matrices && !pointers))
        return D3DERR_INVALIDCALL;
    if (set)
        mChanged = true;
    UINT position = 0;
    for (UINT i = 0; i < count; ++i) {
        // One template serves both directions: the setters instantiate it with a const matrix, the
        // getters with a writable one. The cast gives back the writability the pointer parameter's
        // type took away.
        Matrix* matrix = pointers ? const_cast<Matrix*>(pointers[i]) : &matrices[i];
        if (!matrix)
            continue;
        HRESULT result;
        // Decided at compile time, because GetMatrixAt would not compile for a const matrix.
        if constexpr (std::is_const_v<Matrix>)
            result = SetMatrixAt(matrix, position++, transpose);
        else
            result = set ? D3DERR_INVALIDCALL : GetMatrixAt(matrix, position++, transpose);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

HRESULT D3DXPARAMETER_Mac::SetMatrixArray(const D3DXMATRIX* m, UINT count, UINT) { return EachMatrix<const D3DXMATRIX>(m, nullptr, count, true, false); }
HRESULT D3DXPARAMETER_Mac::GetMatrixArray(D3DXMATRIX* m, UINT count, UINT) { return EachMatrix<D3DXMATRIX>(m, nullptr, count, false, false); }
HRESULT D3DXPARAMETER_Mac::SetMatrixTransposeArray(const D3DXMATRIX* m, UINT count, UINT) { return EachMatrix<const D3DXMATRIX>(m, nullptr, count, true, true); }
HRESULT D3DXPARAMETER_Mac::GetMatrixTransposeArray(D3DXMATRIX* m, UINT count, UINT) { return EachMatrix<D3DXMATRIX>(m, nullptr, count, false, true); }
HRESULT D3DXPARAMETER_Mac::SetMatrixPointerArray(const D3DXMATRIX** p, UINT count, UINT) { return EachMatrix<const D3DXMATRIX>(nullptr, p, count, true, false); }
HRESULT D3DXPARAMETER_Mac::GetMatrixPointerArray(D3DXMATRIX** p, UINT count, UINT) { return EachMatrix<D3DXMATRIX>(nullptr, p, count, false, false); }
HRESULT D3DXPARAMETER_Mac::SetMatrixTransposePointerArray(const D3DXMATRIX** p, UINT count, UINT) { return EachMatrix<const D3DXMATRIX>(nullptr, p, count, true, true); }
HRESULT D3DXPARAMETER_Mac::GetMatrixTransposePointerArray(D3DXMATRIX** p, UINT count, UINT) { return EachMatrix<D3DXMATRIX>(nullptr, p, count, false, true); }

// ---- Textures.

HRESULT D3DXPARAMETER_Mac::SetTexture(IDirect3DBaseTexture9* texture, UINT index)
{
    mChanged = true;
    // The class test and the range check in Object together make sure that the call reaches an
    // existing object; whether that object accepts a texture is its own decision.
    QELFXObject* object = mDesc.Class == D3DXPC_OBJECT ? Object(index) : nullptr;
    return object ? object->SetTexture(texture) : D3DERR_INVALIDCALL;
}

HRESULT D3DXPARAMETER_Mac::GetTexture(IDirect3DBaseTexture9** out, UINT index)
{
    QELFXObject* object = mDesc.Class == D3DXPC_OBJECT ? Object(index) : nullptr;
    return object && out ? object->GetTexture(out) : D3DERR_INVALIDCALL;
}
