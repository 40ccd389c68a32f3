# Projectiles: 140 in flight (100 sweeping bolts, 20 grenades, 20 lightning
# arcs) over a room of 50 boxes, the think and move passes together, and
# the collision system's pass over the bolts' 100 sweeps beside them.
qo_add_benchmark(bench_projectiles
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/projectiles.cpp
    ${PROJECT_SOURCE_DIR}/game/powers/tests/GameTestWorld.cpp
    ${PROJECT_SOURCE_DIR}/game/locomotion/tests/MoveSetTestSupport.cpp
    ${PROJECT_SOURCE_DIR}/engine/world/tests/WorldTestSupport.cpp
  LIBS game_systems engine_world engine_root qo_world_writer qo_test_moveset_writer GTest::gtest)
target_include_directories(bench_projectiles PRIVATE ${PROJECT_SOURCE_DIR})
