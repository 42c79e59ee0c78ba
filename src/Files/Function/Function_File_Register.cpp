// The registrar of the file family: its builtins enter the builtin table in this order, which
// fixes their function ids.
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Builtins.h"

#include <iterator>

namespace {

// Rows are grouped by the part file that defines each builtin: Function_File.cpp first, then
// Function_Ini.cpp, Function_Http.cpp, Function_Json.cpp and Function_System.cpp. Because the
// position fixes the id, a row inserted in the middle shifts the id of every row after it. A row
// appended at the end leaves every existing id as it was.
constexpr BuiltinRow kBuiltins[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadln, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteln, 1},
    {"file_open_read", F_FileOpenRead, 1},
    {"file_open_write", F_FileOpenWrite, 1},
    {"file_open_append", F_FileOpenAppend, 1},
    {"file_close", F_FileClose, 0},
    {"file_eof", F_FileEof, 0},
    {"file_read_string", F_FileReadString, 0},
    {"file_read_real", F_FileReadReal, 0},
    {"file_readln", F_FileReadln, 0},
    {"file_write_string", F_FileWriteString, 1},
    {"file_write_real", F_FileWriteReal, 1},
    {"file_writeln", F_FileWriteln, 0},
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"ini_open", F_IniOpen, 1},
    {"ini_open_from_string", F_IniOpenFromString, 1},
    {"ini_close", F_IniClose, 0},
    {"ini_read_string", F_IniReadString, 3},
    {"ini_read_real", F_IniReadReal, 3},
    {"ini_write_string", F_IniWriteString, 3},
    {"ini_write_real", F_IniWriteReal, 3},
    {"ini_key_exists", F_IniKeyExists, 2},
    {"ini_section_exists", F_IniSectionExists, 1},
    {"ini_key_delete", F_IniKeyDelete, 2},
    {"ini_section_delete", F_IniSectionDelete, 1},
    {"registry_write_string", F_RegistryWriteString, 2},
    {"registry_write_real", F_RegistryWriteReal, 2},
    {"registry_read_string", F_RegistryReadString, 1},
    {"registry_read_real", F_RegistryReadReal, 1},
    {"registry_exists", F_RegistryExists, 1},
    {"registry_read_string_ext", F_RegistryReadStringExt, 2},
    {"registry_read_real_ext", F_RegistryReadRealExt, 2},
    {"registry_exists_ext", F_RegistryExistsExt, 2},
    {"registry_write_string_ext", F_RegistryWriteStringExt, 3},
    {"registry_write_real_ext", F_RegistryWriteRealExt, 3},
    {"registry_set_root", F_RegistrySetRoot, 1},
    {"http_get", F_HttpGet, 1},
    {"http_post_string", F_HttpPostString, 2},
    {"http_request", F_HttpRequest, 4},
    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecode, 1},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"execute_program", F_ExecuteProgram, 3},
    {"execute_shell", F_ExecuteShell, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
};
// The 80 rows are 36 file rows (8 binary, 13 text, 11 implicit, 4 whole-file), 11 INI, 11
// registry, 3 HTTP, 2 JSON and 17 system rows. Adding or removing a row without updating this
// number stops the build, so a change to the id layout cannot pass unnoticed.
static_assert(std::size(kBuiltins) == 80, "the file family registers 80 builtins");

} // namespace

// The two steps run in this order on every call, so a second call closes every stream again before
// its rows are added once more.
void File_RegisterBuiltins() {
    // The reset runs before the table is filled, and only the table reaches the builtins. So no
    // builtin of the family can see a handle left open by an earlier registration.
    File_ResetHandles();
    Function_AddTable(kBuiltins);
}
