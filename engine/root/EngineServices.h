// Engine services the frame and the world update call: the cameras, the
// audio listener, the UI's work after a load and the sign-out.
#pragma once

class MorvekEngine;

void MorvekUpdateCameras(MorvekEngine* engine);          // the camera controller, then the active game camera
void MorvekUpdateAudioListener(MorvekEngine* engine);    // the audio system's frame at the listener
void MorvekFinishAsyncUIWork(MorvekEngine* engine);      // nothing unless a loading screen runs
void MorvekHandleSignOut(MorvekEngine* engine);          // the signed-in user changed
void MorvekCreateDefaultLights(MorvekEngine* engine);    // "[DefaultDirLight1]" and "[DefaultDirLight2]" in "[Default]"
