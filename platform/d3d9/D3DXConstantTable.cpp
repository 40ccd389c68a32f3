#include "platform/d3d9/D3DXConstantTable.h"

#include "platform/d3d9/D3DXShaderComment.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <new>

const IID IID_ID3DXConstantTable = { 0xAB3C758F, 0x093E, 0x4356, { 0xB7, 0x62, 0x4D, 0xB1, 0x8F, 0x1B, 0x3A, 0x01 } };

namespace {

constexpr DWORD kCTAB = 0x42415443u; // "CTAB"
constexpr uintptr_t kHandleBase = 0xFFFF0000u;

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

D3DXHANDLE MakeHandle(UINT index, UINT element)
{
    return reinterpret_cast<D3DXHANDLE>(kHandleBase | uintptr_t(element) << 8 | uintptr_t(index));
}

// Whether [offset, offset + size) lies inside a block of `length` bytes.
bool Inside(size_t length, size_t offset, size_t size) { return offset <= length && size <= length - offset; }

// Whether a NUL-terminated string starts at offset inside the block.
bool StringInside(const std::vector<uint8_t>& block, size_t offset)
{
    return offset < block.size() && std::memchr(block.data() + offset, 0, block.size() - offset) != nullptr;
}

} // namespace

HRESULT ID3DXConstantTable_Mac::Init(const DWORD* function, size_t tokenCount)
{
    block_.clear();
    constants_.clear();
    creator_ = "";
    version_ = 0;
    constantCount_ = 0;
    LPCVOID data = nullptr;
    UINT size = 0;
    if (QEL::FindShaderComment(function, tokenCount, kCTAB, &data, &size) != S_OK)
        return D3DERR_NOTFOUND;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    block_.assign(bytes, bytes + size);

    // Every offset, count and name must stay inside the block.
    const std::vector<uint8_t>& b = block_;
    auto refuse = [this] {
        block_.clear();
        constants_.clear();
        constantCount_ = 0;
        creator_ = "";
        return D3DERR_INVALIDCALL;
    };
    if (b.size() < 28)
        return refuse();
    const uint32_t creatorOffset = ReadU32(&b[4]);
    const uint32_t count = ReadU32(&b[12]);
    const uint32_t infoOffset = ReadU32(&b[16]);
    if ((creatorOffset != 0 && !StringInside(b, creatorOffset)) || count > (b.size() / 20) || !Inside(b.size(), infoOffset, size_t(count) * 20))
        return refuse();
    creator_ = creatorOffset != 0 ? reinterpret_cast<LPCSTR>(&b[creatorOffset]) : "";
    version_ = ReadU32(&b[8]);
    constantCount_ = count;
    constants_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* info = &b[infoOffset + 20 * size_t(i)];
        const uint32_t nameOffset = ReadU32(info);
        const uint32_t typeOffset = ReadU32(info + 12);
        const uint32_t defaultOffset = ReadU32(info + 16);
        if ((nameOffset != 0 && !StringInside(b, nameOffset)) || !Inside(b.size(), typeOffset, 16))
            return refuse();
        const uint8_t* type = &b[typeOffset];
        D3DXCONSTANT_DESC d {};
        d.Name = nameOffset != 0 ? reinterpret_cast<LPCSTR>(&b[nameOffset]) : "";
        d.RegisterSet = D3DXREGISTER_SET(ReadU16(info + 4));
        d.RegisterIndex = ReadU16(info + 6);
        d.RegisterCount = ReadU16(info + 8);
        d.Class = D3DXPARAMETER_CLASS(ReadU16(type));
        d.Type = D3DXPARAMETER_TYPE(ReadU16(type + 2));
        d.Rows = ReadU16(type + 4);
        d.Columns = ReadU16(type + 6);
        d.Elements = ReadU16(type + 8);
        d.StructMembers = ReadU16(type + 10);
        if (defaultOffset != 0) {
            d.Bytes = d.Rows * d.Columns * 4 * d.Elements;
            if (!Inside(b.size(), defaultOffset, d.Bytes))
                return refuse();
            d.DefaultValue = &b[defaultOffset];
        }
        constants_.push_back(d);
    }
    return S_OK;
}

HRESULT ID3DXConstantTable_Mac::QueryInterface(REFIID interfaceId, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualGUID(interfaceId, IID_IUnknown) || IsEqualGUID(interfaceId, IID_ID3DXConstantTable)) {
        AddRef();
        *object = static_cast<ID3DXConstantTable*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ID3DXConstantTable_Mac::GetDesc(D3DXCONSTANTTABLE_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    pDesc->Creator = creator_;
    pDesc->Version = version_;
    pDesc->Constants = constantCount_;
    return block_.empty() ? D3DERR_INVALIDCALL : S_OK;
}

bool ID3DXConstantTable_Mac::Lookup(D3DXHANDLE handle, UINT* index, UINT* element) const
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (block_.empty() || value < kHandleBase || value > 0xFFFFFFFFu)
        return false;
    *index = UINT(value & 0xFF);
    *element = UINT((value >> 8) & 0xFF);
    return *index < constantCount_ && *element < std::max<UINT>(constants_[*index].Elements, 1);
}

HRESULT ID3DXConstantTable_Mac::GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pDesc, UINT* pCount)
{
    UINT index = 0, element = 0;
    if (!pCount || *pCount == 0 || !pDesc || !Lookup(hConstant, &index, &element))
        return D3DERR_INVALIDCALL;
    *pDesc = constants_[index];
    pDesc->RegisterIndex += element * pDesc->RegisterCount;
    *pCount = 1;
    return S_OK;
}

UINT ID3DXConstantTable_Mac::GetSamplerIndex(D3DXHANDLE hConstant)
{
    D3DXCONSTANT_DESC desc;
    UINT count = 1;
    if (GetConstantDesc(hConstant, &desc, &count) != S_OK || desc.RegisterSet != D3DXRS_SAMPLER)
        return 0;
    return desc.RegisterIndex;
}

D3DXHANDLE ID3DXConstantTable_Mac::GetConstant(D3DXHANDLE hConstant, UINT Index)
{
    if (hConstant || block_.empty() || Index >= constantCount_ || Index > 0xFF)
        return nullptr;
    return MakeHandle(Index, 0);
}

D3DXHANDLE ID3DXConstantTable_Mac::GetConstantByName(D3DXHANDLE, LPCSTR pName)
{
    if (block_.empty() || !pName)
        return nullptr;
    std::string_view name(pName);
    bool subscripted = false;
    UINT subscript = 0;
    const size_t open = name.find('[');
    if (open != std::string_view::npos) {
        const size_t close = name.rfind(']');
        if (close == std::string_view::npos || close < open)
            return nullptr;
        const std::string_view digits = name.substr(open + 1, close - open - 1);
        if (digits.empty() || digits.size() > 9)
            return nullptr;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return nullptr;
            subscript = subscript * 10 + UINT(c - '0');
        }
        subscripted = true;
        name = name.substr(0, open);
    }
    for (UINT i = 0; i < constantCount_ && i <= 0xFF; ++i) {
        if (name == constants_[i].Name) {
            const D3DXHANDLE handle = MakeHandle(i, 0);
            return subscripted ? GetConstantElement(handle, subscript) : handle;
        }
    }
    return nullptr;
}

D3DXHANDLE ID3DXConstantTable_Mac::GetConstantElement(D3DXHANDLE hConstant, UINT Index)
{
    UINT index = 0, element = 0;
    if (!Lookup(hConstant, &index, &element) || Index >= constants_[index].Elements || Index > 0xFF)
        return nullptr;
    return MakeHandle(index, Index);
}

namespace QEL {

HRESULT GetShaderConstantTable(const DWORD* tokens, size_t tokenCount, LPD3DXCONSTANTTABLE* table)
{
    if (table)
        *table = nullptr;
    ID3DXConstantTable_Mac* made = new (std::nothrow) ID3DXConstantTable_Mac;
    if (!made)
        return E_OUTOFMEMORY;
    const HRESULT result = made->Init(tokens, tokenCount);
    if (result != S_OK || !table) {
        made->Release();
        return result;
    }
    *table = made;
    return S_OK;
}

} // namespace QEL

HRESULT D3DXGetShaderConstantTable(const DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable)
{
    return QEL::GetShaderConstantTable(pFunction, SIZE_MAX, ppConstantTable);
}
