// The render-state name table of material files and the binding of material
// attributes to the registers of shader variations.
#pragma once

#include <cstdint>
#include <vector>

struct Mattrib;

namespace Morvek {

class DrawRoutine;

struct RenderStateName {
    const char* name;
    uint32_t number; // D3DRENDERSTATETYPE, or the value a value name stands for
};
const RenderStateName* FindRenderState(const char* name); // case-insensitive; null when not in the table
uint32_t RenderStateNumber(const char* name);            // 0 when not in the table

// Stores into each attribute that the variation's constant table names the
// register (or sampler) it feeds, and appends it to passList unless an
// attribute of that name is there already.
template <class Variation>
void SetMattribConstantIndices(DrawRoutine* routine, const Variation* variation, std::vector<Mattrib*>& passList,
                               const std::vector<Mattrib*>& attributes);

} // namespace Morvek
