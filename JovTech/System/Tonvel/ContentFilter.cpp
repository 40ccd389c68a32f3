#include "JovTech/System/Tonvel/ContentFilter.h"

namespace Morvek {

ContentFilter* gpContentFilter = nullptr;

ContentFilter::ContentFilter() = default;
ContentFilter::~ContentFilter() = default;


} // namespace Morvek
