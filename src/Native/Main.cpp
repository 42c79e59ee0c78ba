// Program entry of the runner.
#include "Native/Run_Program.h"

#if defined(RUNNER_LINKED_GAME)
// The game's asset file, compiled in by the build (assetc -c runner_game).
extern const unsigned char runner_game[];
extern const std::size_t runner_game_size;
#endif

int main(int argc, char **argv) {
#if defined(RUNNER_LINKED_GAME)
    return Runner_Main(argc, argv, {runner_game, runner_game_size});
#else
    return Runner_Main(argc, argv);
#endif
}
