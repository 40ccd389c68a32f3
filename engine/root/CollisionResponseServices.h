// The collision tagger's services: the engine's effect, decal, audio,
// animation and attachment layers answer its responses.
#pragma once

void ConnectCollisionTagger();
