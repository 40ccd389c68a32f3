#include "JovTech/System/Tonvel/ContentFilter.h"

namespace Morvek {

ContentFilter* gContentFilter = nullptr;

ContentFilter::ContentFilter() = default;
ContentFilter::~ContentFilter() = default;


} // namespace Morvek
