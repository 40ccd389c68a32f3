// The world update: the think, move and react passes over every manager,
// with the physical-behaviour, destruction and physics steps and the cameras
// between them.
#pragma once

class MorvekEngine;

void MorvekWorldUpdate(MorvekEngine* engine, float dt);
void MorvekThinkPass(MorvekEngine* engine, float dt);
void MorvekMovePass(MorvekEngine* engine, float dt);
void MorvekReactPass(MorvekEngine* engine, float dt);
void MorvekPhysicsStep(MorvekEngine* engine, float dt);
void MorvekDestructionStep(MorvekEngine* engine, float dt);
void MorvekUpdateHudFader(MorvekEngine* engine);

// The step a physics world splits in two, and the least step worth simulating.
constexpr float kPhysicsSplitStep = 0.022222223f;   // 1/45 s
constexpr float kPhysicsMinStep = 1.1920929e-7f;    // 2^-23
constexpr unsigned kDestructionScratchSize = 4194304;
