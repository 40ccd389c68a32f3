// The frames the world is asked to settle for: a teleport of the player
// asks for a few so that what it moved catches up before play goes on.
#pragma once

extern int gEngineSettleFrames;
