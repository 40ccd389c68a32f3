# Abilities: the timer slots' pass with 250 live slots, and the execution
# check of an AI's ability with range, angle and reach, in the abilities'
# test world.
qo_add_benchmark(bench_abilities
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/abilities.cpp
    ${PROJECT_SOURCE_DIR}/game/powers/tests/GameTestWorld.cpp
    ${PROJECT_SOURCE_DIR}/game/locomotion/tests/MoveSetTestSupport.cpp
    ${PROJECT_SOURCE_DIR}/engine/world/tests/WorldTestSupport.cpp
  LIBS game_systems engine_world engine_root qo_world_writer qo_test_moveset_writer GTest::gtest)
target_include_directories(bench_abilities PRIVATE ${PROJECT_SOURCE_DIR})
