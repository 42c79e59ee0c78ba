# The LÖVE program that draws the same particles sits beside the bench.
target_compile_definitions(bench_particles PRIVATE PARTICLES_LOVE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/particles/love")
