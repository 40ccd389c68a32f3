# Breaking-material kit stand-in: one step of a scene of fifty objects of a
# hundred tets each, ten of them awake, on the calling thread; and one step
# of rubble, or of a whole pillar, lying on a floor, on the engine's worker pool.
qo_add_benchmark(bench_dmm_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/dmm_kit.cpp LIBS qo_dmm jov_core)
