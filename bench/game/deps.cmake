# The game's asset file, built with the game project; LÖVE's minimal scene sits beside the bench.
add_dependencies(bench_game game_asset)
target_compile_definitions(bench_game PRIVATE GAME_FILE="${CMAKE_BINARY_DIR}/game.win"
    GAME_LOVE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/game/love")
