# Behaviour kit stand-in: twenty eleven-part bodies holding a pose on a floor;
# the kit's share of a frame beside the physics step.
qo_add_benchmark(bench_behaviour_kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/behaviour_kit.cpp LIBS qo_vurizize qo_havok qo::bullet)
