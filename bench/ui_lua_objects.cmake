# The UI runtime's script objects: a presentation script that reads and
# writes the position, the opacity and the text colour of 500 text nodes
# every frame, with the time and the allocations a frame costs.
qo_add_benchmark(bench_ui_lua_objects SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_lua_objects.cpp
  ${PROJECT_SOURCE_DIR}/ui_runtime/kernel/tests/CountingHeap.cpp LIBS ui_runtime_luabind)
target_include_directories(bench_ui_lua_objects PRIVATE ${PROJECT_SOURCE_DIR})
