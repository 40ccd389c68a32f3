// DrawCallback: custom geometry drawing bound to one render item. An item
// that has one draws through it instead of through its mesh; the item owns
// it and deletes it through the virtual destructor.
#pragma once

// The tessellation settings a draw passes to its callback; no draw of this
// build reads them.
struct TessellationParameters {};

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
