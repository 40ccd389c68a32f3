#pragma once
// Morvek::GameChoreSetParser: the game's chore-set reader. Every block is a
// game block; a block element's "Flags", "ConstantTime" and "Overlay" are
// read into it; window events, and visual-script events calling
// AnimWindowBegin or AnimWindowEnd, fill the core's window fields.

#include "animation/core/ChoreSetParser.h"

#include <cstdint>

namespace Morvek {

class GameChoreSetParser : public Animation::ChoreSetParser {
public:
    // "|"-separated flag names, compared without case and not trimmed; an
    // unknown name is ignored.
    static uint32_t ParseBlockFlags(const char* text);

protected:
    Animation::Block* CreateBlock() override;
    void StartBlockElement(const char** attributes) override;
    void StartFadeEventElement(const char** attributes) override;
};

} // namespace Morvek
