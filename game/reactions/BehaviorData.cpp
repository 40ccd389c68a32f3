/*
 * Keeps one BehaviorData for all callers, built on the first call.
 */
#include "game/reactions/BehaviorData.h"

BehaviorData& GetEngineBehaviorData()
{
    static BehaviorData data;
    return data;
}
