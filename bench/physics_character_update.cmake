# Engine characters: 100 walkers crossing a room with ledges and ramps, each
# taking one full character update (support, steps, integrate) per step.
qo_add_benchmark(bench_physics_character_update SOURCES ${CMAKE_CURRENT_LIST_DIR}/physics_character_update.cpp LIBS morvek_physics)
