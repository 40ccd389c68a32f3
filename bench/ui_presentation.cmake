# The UI runtime's presentation reader: importing a written presentation of
# 5,000 elements from its file.
qo_add_benchmark(bench_ui_presentation SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_presentation.cpp
  LIBS ui_runtime_framework qo_test_bgf_writer)
target_include_directories(bench_ui_presentation PRIVATE ${PROJECT_SOURCE_DIR})
