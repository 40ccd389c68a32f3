# AI: 200 AIs in combat in the abilities' test world, their think pass
# (perception, brain, behaviour) and their move and react passes.
qo_add_benchmark(bench_ai
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ai.cpp
    ${PROJECT_SOURCE_DIR}/game/powers/tests/GameTestWorld.cpp
    ${PROJECT_SOURCE_DIR}/game/locomotion/tests/MoveSetTestSupport.cpp
    ${PROJECT_SOURCE_DIR}/engine/world/tests/WorldTestSupport.cpp
  LIBS game_systems engine_world engine_root qo_world_writer qo_test_moveset_writer GTest::gtest)
target_include_directories(bench_ai PRIVATE ${PROJECT_SOURCE_DIR})
