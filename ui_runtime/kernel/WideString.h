// The string-level conversion of the game's wide texts (UTF-32 characters)
// into the runtime's UTF-8 strings.
#pragma once

#include "ui_runtime/kernel/PoolAllocator.h"

#include <string>

namespace Kivra {

// narrow becomes 4 x (characters) long; the converted text is the part
// before its first NUL. True when the whole text was converted strictly
// and did not fill the buffer to its end.
bool ConvertToUtf8(const std::wstring& wide, AK_STRING& narrow);

} // namespace Kivra
