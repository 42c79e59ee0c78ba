# The tour fixture game, built by assetc as the tests build it, run by the real runner.
set(soak_game_dir ${CMAKE_SOURCE_DIR}/tests/games/tour)
file(GLOB_RECURSE soak_game_files CONFIGURE_DEPENDS ${soak_game_dir}/*)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/tour.win
    COMMAND assetc -q ${soak_game_dir} -o ${CMAKE_CURRENT_BINARY_DIR}/tour.win
    DEPENDS assetc ${soak_game_files}
    COMMENT "assetc tour")
add_custom_target(bench_soak_game DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tour.win)
add_dependencies(bench_soak runner bench_soak_game)
target_compile_definitions(bench_soak PRIVATE RUNNER_BINARY="$<TARGET_FILE:runner>"
    SOAK_GAME="${CMAKE_CURRENT_BINARY_DIR}/tour.win")
