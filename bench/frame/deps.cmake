# The scene is built by assetc's library and run by the real runner; LÖVE's copy sits beside it.
target_link_libraries(bench_frame PRIVATE assetc_build)
add_dependencies(bench_frame runner)
target_compile_definitions(bench_frame PRIVATE RUNNER_BINARY="$<TARGET_FILE:runner>"
    FRAME_LOVE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/frame/love")
