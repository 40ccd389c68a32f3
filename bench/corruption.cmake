# Corruption: the timer pass with a hundred corrupted characters each
# losing health and spreading to the others every frame, in the abilities'
# test world.
qo_add_benchmark(bench_corruption
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/corruption.cpp
    ${PROJECT_SOURCE_DIR}/game/powers/tests/GameTestWorld.cpp
    ${PROJECT_SOURCE_DIR}/game/locomotion/tests/MoveSetTestSupport.cpp
    ${PROJECT_SOURCE_DIR}/engine/world/tests/WorldTestSupport.cpp
  LIBS game_systems engine_world engine_root qo_world_writer qo_test_moveset_writer GTest::gtest)
target_include_directories(bench_corruption PRIVATE ${PROJECT_SOURCE_DIR})
