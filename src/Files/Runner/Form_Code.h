// The code chunks of the asset file: CODE (the code entries), VARI and FUNC (the chains of uses
// that link variable and function names into the bytecode), and the check of the bytecode
// before any of it may run.
#pragma once

#include <cstdint>
#include <string>

class CFormView;
struct FormChunk;

// The walks' own readers. First pass: CODE, then VARI; second pass: CODE, then FUNC. A chain
// that leaves the code or comes back on itself throws CFormError; a name that is not known ends
// the process with exit code 1 after its message.
void Form_ReadCodeList(const CFormView &file, const FormChunk &chunk);
void Form_LinkVariables(const CFormView &file, const FormChunk &chunk);
void Form_PatchCodeChunk(const CFormView &file, const FormChunk &chunk);
void Form_LinkFunctions(const CFormView &file, const FormChunk &chunk);

// After the second walk: checks every code entry's bytecode (unless code indices select compiled
// code, when no bytecode runs) and hands the entries to the code objects (Code_SetIndexTables),
// with the debug companion's line tables and texts. False, with the error naming the code entry,
// when an entry is refused; then no entry is handed over.
bool Form_FinishCode(std::string &error);

// Forgets the code entries, their linked copies and the string table the interpreter was given.
void Form_FreeCode();

// The push.s operands of one entry's bytecode: each must be an index into the string table of
// `stringCount` entries (operands stay indices; the interpreter's table is the file's). False,
// with the byte position of the first bad operand, otherwise.
bool Code_PatchStringOperands(const uint8_t *code, uint32_t size, uint32_t stringCount, uint32_t &badAt);

// A linked entry as it will run, for tests and the debugger: null past the entries.
const uint8_t *Form_CodeBytes(uint32_t index, uint32_t *size);
