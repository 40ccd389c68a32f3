#include "JovTech/System/Tonvel/MusicManager.h"

namespace Morvek {

MusicManager* gMusicManager = nullptr;

MusicManager::MusicManager() = default;
MusicManager::~MusicManager() = default;


} // namespace Morvek
