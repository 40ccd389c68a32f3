#include "game/components/DataTracking.h"

namespace Morvek {

DataTracking* gpDataTracking = nullptr;

DataTracking::DataTracking() = default;
DataTracking::~DataTracking() = default;


} // namespace Morvek
