// Engine services the frame and the world update call: the cameras, the
// audio listener, the UI's work after a load and the sign-out.
#pragma once

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstdint>

class MorvekEngine;
class HWND_Mac;
struct AssetCatalogItem;
namespace Morvek {
class GameCamera;
}

void MorvekUpdateCameras(MorvekEngine* engine);          // the camera controller, then the active game camera
void MorvekUpdateAudioListener(MorvekEngine* engine);    // the audio system's frame at the listener
// The camera of that local player's player component; null without the
// player, its component or a camera.
Morvek::GameCamera* MorvekGetPlayerCamera(int player);
// Where local player 0's entity stands (w = 1); the origin without one.
VintraMath::Vec4 MorvekLocalPlayerPosition();
// Views take the players' cameras in player order, up to the engine's view
// count; with none, view 0 shows the camera system's own camera. Each
// player's scene view of the renderer takes its camera's render record.
void MorvekAssignViewCameras(MorvekEngine* engine);
void MorvekFinishAsyncUIWork(MorvekEngine* engine);      // nothing unless a loading screen runs
void MorvekHandleSignOut(MorvekEngine* engine);          // the signed-in user changed
void MorvekCreateDefaultLights(MorvekEngine* engine);    // "[DefaultDirLight1]" and "[DefaultDirLight2]" in "[Default]"

// The window at the top of `window`'s parent chain (null for null).
HWND_Mac* MorvekTopLevelWindow(HWND_Mac* window);
// Loads and unloads every input map of the catalog once, so that a broken
// map shows up at start-up; downloadable content's maps are left alone.
// Returns how many maps were tried.
int MorvekPreloadInputMaps();
// Where the listener hears from: between player 0 at `player` and the
// camera's eye, moving to the eye as the camera backs away (all of it from
// 20 units on). Without a player, or with a camera at the player's eyes,
// the eye.
void MorvekListenerPosition(const float* player, const float eye[3], bool firstPersonCamera, float out[3]);

namespace Morvek {
}
