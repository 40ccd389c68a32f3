// The Font Manager's family table and the metrics of the current port's font.
#include <Carbon/QuickdrawText.h>
#include <CoreServices/MacErrors.h>

#include <cstring>

namespace {

// Metrics in hundredths of the size, rounded to whole pixels.
struct FontFamilyRow {
    FMFontFamily number;
    const char* name;
    SInt16 ascent, descent, widMax, leading;
};

// Row 3 must stay: GetAppFont returns that number, and GetFontInfo falls back on its row without
// another null check.
constexpr FontFamilyRow kFamilies[] = {
    { systemFont, "Lucida Grande", 97, 21, 120, 0 },
    { 3, "Geneva", 92, 22, 110, 0 },
    { 4, "Monaco", 84, 21, 60, 0 },
    { 20, "Times", 88, 22, 100, 0 },
    { 21, "Helvetica", 92, 22, 100, 0 },
    { 22, "Courier", 76, 24, 60, 0 },
    { 1024, "Arial", 91, 22, 100, 3 },
};

constexpr SInt16 kDefaultSize = 12;

const FontFamilyRow* FamilyRow(FMFontFamily number)
{
    for (const FontFamilyRow& row : kFamilies)
        if (row.number == number)
            return &row;
    return nullptr;
}

// Adding 50 before dividing by 100 rounds to the nearest pixel. Lucida Grande's ascent at size 12
// is 97 * 12 = 1164, which gives 12. Arial's leading at 12 is 36, which gives 0, and it first
// reaches 1 at size 17.
SInt16 Scaled(SInt16 hundredths, SInt16 size)
{
    return SInt16((hundredths * size + 50) / 100);
}

}  // namespace

FMFontFamily FMGetFontFamilyFromName(ConstStringPtr name)
{
    if (name == nullptr)
        return kInvalidFontFamily;
    for (const FontFamilyRow& row : kFamilies) {
        const size_t length = std::strlen(row.name);
        // The name is a Pascal string: a length byte, then text without a terminator. Lengths are
        // compared first, so a mere prefix does not match, and case matters.
        if (name[0] == length && std::memcmp(name + 1, row.name, length) == 0)
            return row.number;
    }
    return kInvalidFontFamily;
}

OSStatus FMGetFontFamilyName(FMFontFamily family, Str255 name)
{
    const FontFamilyRow* row = FamilyRow(family);
    if (row == nullptr || name == nullptr)
        return kFMInvalidFontFamilyErr;
    const size_t length = std::strlen(row->name);
    // The caller's buffer receives the length byte and the text; no terminator is written.
    name[0] = static_cast<unsigned char>(length);
    std::memcpy(name + 1, row->name, length);
    return noErr;
}

SInt16 GetAppFont()
{
    return 3;  // Geneva
}

void GetFontInfo(FontInfo* info)
{
    if (info == nullptr)
        return;
    CGrafPtr port = nullptr;
    GetGWorld(&port, nullptr);
    // applFont and unknown numbers measure as the application font.
    const FontFamilyRow* row = FamilyRow(port ? GetPortTextFont(port) : SInt16(systemFont));
    if (row == nullptr)
        row = FamilyRow(GetAppFont());
    const SInt16 requested = port ? GetPortTextSize(port) : 0;
    // A size of 0 or less, or no port at all, measures at 12.
    const SInt16 size = requested > 0 ? requested : kDefaultSize;
    *info = { Scaled(row->ascent, size), Scaled(row->descent, size), Scaled(row->widMax, size),
              Scaled(row->leading, size) };
}
