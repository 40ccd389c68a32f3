# Push waves: 20 in flight through a field of 100 loose crates, each frame
# one swept-box query of up to 256 results and nine deferred node rays per
# wave; the wave tests (think and move) and the collision system's pass
# over their rays are timed apart.
qo_add_benchmark(bench_waves
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/waves.cpp
    ${PROJECT_SOURCE_DIR}/game/powers/tests/GameTestWorld.cpp
    ${PROJECT_SOURCE_DIR}/game/locomotion/tests/MoveSetTestSupport.cpp
    ${PROJECT_SOURCE_DIR}/engine/world/tests/WorldTestSupport.cpp
  LIBS game_systems engine_world engine_root qo_world_writer qo_test_moveset_writer GTest::gtest)
target_include_directories(bench_waves PRIVATE ${PROJECT_SOURCE_DIR})
