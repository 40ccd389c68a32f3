# The player's targeting: the soft and melee choices of a frame among 100 AI
# candidates with immediate sight casts, and the census of 128 AIs.
qo_add_benchmark(bench_player_targeting SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_targeting.cpp LIBS game_systems engine_root morvek_physics)
target_include_directories(bench_player_targeting PRIVATE ${PROJECT_SOURCE_DIR})
