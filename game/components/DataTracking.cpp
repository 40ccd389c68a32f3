#include "game/components/DataTracking.h"

namespace Morvek {

DataTracking* gDataTracking = nullptr;

DataTracking::DataTracking() = default;
DataTracking::~DataTracking() = default;


} // namespace Morvek
