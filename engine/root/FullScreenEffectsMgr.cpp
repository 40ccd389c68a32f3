#include "engine/root/FullScreenEffectsMgr.h"

FullScreenEffectsMgr* gpFullScreenEffectsMgr = nullptr;

FullScreenEffectsMgr::FullScreenEffectsMgr() = default;
FullScreenEffectsMgr::~FullScreenEffectsMgr() = default;

void FullScreenEffectsMgr::Update(float) {}
void FullScreenEffectsMgr::Reset() {}
