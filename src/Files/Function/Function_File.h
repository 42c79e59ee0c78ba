// The file family: file handles, the implicit file, whole files, INI files and the registry
// list, folders, programs and the command line; and the forms compiled game code calls.
#pragma once

#include <string>
#include <vector>

// Function_File_Register.cpp
void File_RegisterBuiltins(); // empties the handle tables, then registers the family in order

// Function_File.cpp
// At shutdown: closes every open binary, text and implicit file, writes the open INI file when
// it has changed, and empties the registry list.
void File_CloseAll();

// Function_Ini.cpp: the INI builtins without their argument checks, for compiled game code.
void Ini_Open(const char *name); // null does nothing
double Ini_ReadReal(const char *section, const char *key, double fallback);
void Ini_WriteReal(const char *section, const char *key, double value);
void Ini_Close();      // writes the open INI when it has changed, then drops it
void Registry_Clear(); // the registry list starts empty at every run

// Function_System.cpp
void File_SetParameters(int argc, const char *const *argv); // the words of the command line
void File_SetMessagePump(void (*pump)());                   // run while execute_program waits; null for none
// A command line split into words as the original platform's programs split theirs: blanks
// separate words, double quotes group them, backslashes escape quotes only before a quote.
std::vector<std::string> File_SplitCommandLine(const char *text);
