// The load-time check of bytecode that comes from outside (an asset file): every instruction
// the code can reach is followed once, with the types its paths leave on the value stack, so
// that the interpreter can run the code without checking each instruction's form itself.
#pragma once

#include <cstdint>
#include <string>

// True when the code may run. Otherwise false, with `error` saying what is wrong and at which
// byte position. Calls of builtins are checked against the builtin table as it stands, so the
// builtins must be registered first. Nothing outside [code, code + size) is read.
bool VM_VerifyCode(const uint8_t *code, uint32_t size, std::string &error);
