# The UI runtime's kernel: pool allocate+free pairs, the attribute id of a
# 20-byte name, attribute reads by slot and by name, and a kernel frame
# (update and render) over a presentation of 2,000 elements.
qo_add_benchmark(bench_ui_runtime SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_runtime.cpp LIBS ui_runtime_kernel)
target_include_directories(bench_ui_runtime PRIVATE ${PROJECT_SOURCE_DIR})
