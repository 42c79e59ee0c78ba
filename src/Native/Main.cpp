// Program entry of the runner.
#include "Native/Run_Program.h"

int main(int argc, char **argv) {
    return Runner_Main(argc, argv);
}
