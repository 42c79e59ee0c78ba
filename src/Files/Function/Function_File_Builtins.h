// The builtins of the file family, shared by its part files and its registrar. A builtin is
// named F_ and its script name in camel case; only the builtin table calls them.
#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"

#include <type_traits>

using FileBuiltin = std::remove_pointer_t<BuiltinRoutine>;

// Function_File.cpp: binary files
FileBuiltin F_FileBinOpen, F_FileBinRewrite, F_FileBinClose, F_FileBinSize, F_FileBinPosition;
FileBuiltin F_FileBinSeek, F_FileBinReadByte, F_FileBinWriteByte;
// Function_File.cpp: text files
FileBuiltin F_FileTextOpenRead, F_FileTextOpenWrite, F_FileTextOpenAppend, F_FileTextOpenFromString;
FileBuiltin F_FileTextClose, F_FileTextReadString, F_FileTextReadReal, F_FileTextReadln, F_FileTextEof;
FileBuiltin F_FileTextEoln, F_FileTextWriteString, F_FileTextWriteReal, F_FileTextWriteln;
// Function_File.cpp: the implicit file
FileBuiltin F_FileOpenRead, F_FileOpenWrite, F_FileOpenAppend, F_FileClose, F_FileEof;
FileBuiltin F_FileReadString, F_FileReadReal, F_FileReadln, F_FileWriteString, F_FileWriteReal;
FileBuiltin F_FileWriteln;
// Function_File.cpp: whole files
FileBuiltin F_FileExists, F_FileDelete, F_FileRename, F_FileCopy;

// Function_Ini.cpp
FileBuiltin F_IniOpen, F_IniOpenFromString, F_IniClose, F_IniReadString, F_IniReadReal;
FileBuiltin F_IniWriteString, F_IniWriteReal, F_IniKeyExists, F_IniSectionExists, F_IniKeyDelete;
FileBuiltin F_IniSectionDelete;
FileBuiltin F_RegistryWriteString, F_RegistryWriteReal, F_RegistryReadString, F_RegistryReadReal;
FileBuiltin F_RegistryExists, F_RegistryReadStringExt, F_RegistryReadRealExt, F_RegistryExistsExt;
FileBuiltin F_RegistryWriteStringExt, F_RegistryWriteRealExt, F_RegistrySetRoot;
FileBuiltin F_HttpGet, F_HttpPostString, F_HttpRequest; // Function_Http.cpp
FileBuiltin F_JsonEncode, F_JsonDecode;                 // Function_Json.cpp

// Function_System.cpp
FileBuiltin F_FileFindFirst, F_FileFindNext, F_FileFindClose, F_FileAttributes;
FileBuiltin F_FilenameName, F_FilenamePath, F_FilenameDir, F_FilenameDrive, F_FilenameExt;
FileBuiltin F_FilenameChangeExt, F_DirectoryExists, F_DirectoryCreate, F_ExecuteProgram;
FileBuiltin F_ExecuteShell, F_ParameterCount, F_ParameterString, F_EnvironmentGetVariable;

// Function_File.cpp: the state the registrar resets
void File_ResetHandles(); // both handle tables empty, every stream closed
