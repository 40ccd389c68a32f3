/*
 * Runs the schema registration routines one after another, with the caller's steps called at fixed
 * places between them. The order is part of the contract: a new family has to go where the tables
 * and types it refers to are already registered. Nothing is returned, so a skipped step goes
 * unreported here.
 */
#include "JovTech/Core/LibJOV/schemas/EngineSchemas.h"

namespace {

void Run(void (*step)())
{
    if (step)
        step();
}

} // namespace

void RegisterEngineSchemas(const EngineSchemaSteps& steps)
{
    RegisterSchemaAudioSource();
    RegisterSchemaWorld();
    RegisterSchemaActor();
    Run(steps.mAnimationEnums);
    RegisterSchemaActorBreakable();
    RegisterSchemaAIBehavior();
    RegisterSchemaAbility();
    RegisterSchemaAnimEvents();
    RegisterSchemaAssetSet();
    RegisterBoneBlurSchema();
    RegisterSchemaCinematic();
    RegisterSchemaConstraints();
    RegisterSchemaEngine();
    RegisterSchemaGeoInstance();
    RegisterSchemaLight();
    RegisterSchemaSector();
    RegisterSchemaMcGuffin();
    RegisterSchemaMovesetSignals();
    RegisterSchemaPortal();
    RegisterSchemaSocial();
    RegisterSchemaSpawn();
    RegisterSchemaVoice();
    RegisterSchemaVolume();
    RegisterSchemaHavokPrimitive();
    RegisterSchemaXform();
    RegisterSchemaLookAt();
    RegisterSchemaMinimalBoneList();
    RegisterSchemaMeshJiggle();
    RegisterSchemaClothItem();
    RegisterSchemaMotionTrail();
    RegisterSchemaCollisionTagger();
    RegisterSchemaDmmSoundTable();
    RegisterSchemaPrefab();
    RegisterSchemaSpline();
    RegisterSchemaNavPoint();
    Run(steps.mGameLayer);  // runs RegisterSchemaMoveset, RegisterSchemaCharcterVfx and RegisterSchemaMovesetSignals among its own
    Run(steps.mAudio);
    RegisterSchemaDivuz();
    RegisterSchemaPrefabParts();
    RegisterVisualFxSchema();
    Run(steps.mAnimationEventEnums);
    RegisterSchemaGameAnim();
    // Has to stay last: it hands out enum tables registered by other modules, so their steps must
    // have run.
    BindForeignSchemaSymbolMaps();
}
