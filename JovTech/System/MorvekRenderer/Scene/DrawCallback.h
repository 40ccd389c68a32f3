// DrawCallback: custom geometry drawing bound to one render item. An item
// that has one draws through it instead of through its mesh; the item owns
// it and deletes it through the virtual destructor.
#pragma once

// The tessellation settings a draw passes to its shaders ("gTessellationFactor")
// and its callback; 1 draws the geometry as it is.
struct TessellationParameters {
    float factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

namespace Morvek {
struct VertexShaderVariation;
struct PixelShaderVariation;
} // namespace Morvek

class DrawCallback {
public:
    virtual ~DrawCallback() = default;
    virtual void operator()(TessellationParameters& tessellation, Morvek::VertexShaderVariation& vertex,
                            Morvek::PixelShaderVariation& pixel) = 0;
};
