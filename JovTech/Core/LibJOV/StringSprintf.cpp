/*
 * Formats into the fixed mText buffer, truncating long text; a formatting error leaves it empty.
 */
#include "JovTech/Core/LibJOV/FixedSizeString.h"

StringSprintf::StringSprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(mText, sizeof(mText), format, args) < 0)
        mText[0] = '\0';
    va_end(args);
}
