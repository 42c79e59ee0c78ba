# The LÖVE program that draws the same scene sits beside the bench.
target_compile_definitions(bench_batcher PRIVATE BATCHER_LOVE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/batcher/love")
