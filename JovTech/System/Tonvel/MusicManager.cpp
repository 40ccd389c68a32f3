#include "JovTech/System/Tonvel/MusicManager.h"

namespace Morvek {

MusicManager* gpMusicManager = nullptr;

MusicManager::MusicManager() = default;
MusicManager::~MusicManager() = default;


} // namespace Morvek
