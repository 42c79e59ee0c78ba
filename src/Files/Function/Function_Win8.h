// The Windows 8 store-app builtins: registered so that scripts written for that platform run,
// each answering 0 and saying on the debug console that there is no such functionality.
#pragma once

void Win8_InitFunctions();
