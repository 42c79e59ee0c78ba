// Program entry of the runner.
#include <cstdio>

int main(int, char **) {
    // No game is linked in yet and no switch is understood: say how the program will be used.
    std::fprintf(stderr, "usage: runner [-game FILE]\n");
    return 1;
}
