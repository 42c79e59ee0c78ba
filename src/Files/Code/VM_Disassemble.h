// The disassembler of bytecode traces: one line per instruction.
#pragma once

#include "Files/Code/VM_Buffer.h"

#include <cstdint>

struct tagIConsole;

// Prints the instruction at pos and returns the position of the next one. The size bounds the
// read: a word or immediate cut off by the end of the code prints what is there and returns size.
uint32_t VM_Disassemble(const uint8_t *code, uint32_t size, uint32_t pos, tagIConsole *console);
// Names printed for variable words. The variable stores install Variable_GetName here; until then
// built-in variables print their names and user variables "<unknown variable>".
using VMVariableNameLookup = const char *(*)(int id);
void VM_SetVariableNames(VMVariableNameLookup lookup);

// Every instruction of the buffer, from position 0.
void VM_DisassembleBlock(const VMBuffer *code, tagIConsole *console);
