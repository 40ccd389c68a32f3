# The engine's physics world: 1,000 boxes settling on a floor with a contact listener.
qo_add_benchmark(bench_physics_world SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_world.cpp LIBS morvek_physics)
