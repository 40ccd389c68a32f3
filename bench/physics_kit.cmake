# Physics kit stand-in: boxes settling on a plane, stepped through the kit
# and directly in Bullet on the same scene.
qo_add_benchmark(bench_physics_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_kit.cpp LIBS qo_havok qo::bullet)
