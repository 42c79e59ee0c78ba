// Fuzz target: the INI text reader, and the writer's promise that a value written reads back
// after the text is written out and read again, as it was or in the nearest form the text
// carries.
#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A value written under a name the text carries must come back as its text form says.
void CheckRoundTrip(IniFile &ini, const std::string &section, const std::string &key,
                    const std::string &value) {
    // The SYSTEM_COMMAND section is a command, never stored.
    if (!ini.WriteString(section.c_str(), key.c_str(), value.c_str()) || section == "SYSTEM_COMMAND")
        return;
    const char *stored = ini.ReadString(section.c_str(), key.c_str(), nullptr);
    if (stored == nullptr || value != stored)
        std::abort();
    std::string text;
    ini.Flush(&text);
    IniTextForm form = IniFile_TextForm(section, key, value);
    // A name changed for the text may meet another entry's name there.
    if (form.section != section || form.key != key)
        return;
    IniFile again;
    again.ParseText(text.c_str());
    const char *read = again.ReadString(section.c_str(), key.c_str(), nullptr);
    if (read == nullptr || form.value != read)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = (Console_SetQuiet(true), true);
    (void)quiet;
    // The input is a text, then (after NULs) a section, key and value that are written back
    // into what the text gave.
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t at = all.find('\0');
    std::string text = all.substr(0, at);
    std::string parts[3];
    for (std::string &part : parts) {
        if (at == std::string::npos)
            break;
        size_t end = all.find('\0', at + 1);
        part = all.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
    }
    IniFile ini;
    ini.ParseText(text.c_str());
    for (const IniSection &section : ini.GetSections())
        for (const IniKey &key : section.keys)
            (void)ini.ReadInt(section.name.c_str(), key.key.c_str(), 0);
    CheckRoundTrip(ini, parts[0], parts[1], parts[2]);
    return 0;
}
