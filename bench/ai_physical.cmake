# AI physical steps: 200 AIs on a floor, each aiming at a foe and touched by
# 20 moving props a frame: react, aim refresh and the contact scan together.
qo_add_benchmark(bench_ai_physical
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ai_physical.cpp
    ${PROJECT_SOURCE_DIR}/game/powers/tests/GameTestWorld.cpp
    ${PROJECT_SOURCE_DIR}/game/locomotion/tests/MoveSetTestSupport.cpp
    ${PROJECT_SOURCE_DIR}/engine/world/tests/WorldTestSupport.cpp
  LIBS game_systems engine_world engine_root qo_world_writer qo_test_moveset_writer GTest::gtest)
target_include_directories(bench_ai_physical PRIVATE ${PROJECT_SOURCE_DIR})
