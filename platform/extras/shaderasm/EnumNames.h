// The text names of Direct3D 9 and D3DX enumeration values, for listings and
// diagnostics. Each returns a constant text the caller does not free, and an
// "Unknown <enumeration>" text for a value the enumeration does not have.
#pragma once

#include <cstdint>

namespace QEL {

const char* RenderStateName(uint32_t value);        // D3DRENDERSTATETYPE: "D3DRS_ZENABLE"
const char* TextureStageStateName(uint32_t value);  // D3DTEXTURESTAGESTATETYPE
const char* SamplerStateName(uint32_t value);       // D3DSAMPLERSTATETYPE
const char* RegisterSetName(uint32_t value);        // D3DXREGISTER_SET: "D3DXRS_FLOAT4"
const char* ParameterClassName(uint32_t value);     // D3DXPARAMETER_CLASS
const char* ParameterTypeName(uint32_t value);      // D3DXPARAMETER_TYPE

} // namespace QEL
