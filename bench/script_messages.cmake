# The script host's per-event path: named messages sent to morvek.SendMsg
# and morvek.BroadcastMsg and routed to the visual scripts, beside bare
# protected calls of the same script function.
qo_add_benchmark(bench_script_messages SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_messages.cpp LIBS script_engine)
target_include_directories(bench_script_messages PRIVATE ${PROJECT_SOURCE_DIR})
