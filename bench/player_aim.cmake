# The player's aim helpers on skinned characters: an aim point and the aim
# angles from one bone to another character's aim point, per call.
qo_add_benchmark(bench_player_aim SOURCES ${CMAKE_CURRENT_LIST_DIR}/player_aim.cpp LIBS game_systems engine_root)
target_include_directories(bench_player_aim PRIVATE ${PROJECT_SOURCE_DIR})
