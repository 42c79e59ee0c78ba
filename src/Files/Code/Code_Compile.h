// The script compiler behind code objects: the four front-end phases and the code generator.
#pragma once

// The compiler that CCode::Compile runs, over the variable-name table: installs it, the name
// lookup of the name resolution and the names the disassembler prints. Run once at start-up,
// after the variable stores are set up.
void Code_InstallCompiler();
