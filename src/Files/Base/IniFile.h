// IniFile: an INI text held in memory as sections of key=value entries, written back into the
// save area when it has changed.
#pragma once

#include <string>
#include <vector>

struct IniKey {
    std::string key;
    std::string value;
};

// Entries are kept in the order they were added; every lookup takes the newest match and the
// text is written newest first, so a file read and written back comes out reversed.
struct IniSection {
    std::string name;
    std::vector<IniKey> keys;
};

// Where named INI files are read and written: the save area first, then the bundle, for reads;
// the save area, folders made, for writes. The file layer installs it (IO_LoadSave.cpp, as the
// program starts); until then Load finds no file and a flush of a named file fails.
struct IniFileStorage {
    bool (*read)(const char *name, std::string &text) = nullptr;
    bool (*write)(const char *name, const std::string &text) = nullptr;
};
void IniFile_SetStorage(const IniFileStorage &storage);

// A section name, key and value as the text carries them: unchanged when the text reads them back
// as they are, else the nearest text that does (see IniFile.cpp). `quoted` is the quote written
// round the value, 0 for none.
struct IniTextForm {
    std::string section;
    std::string key;
    std::string value;
    char quoted = 0;
};
IniTextForm IniFile_TextForm(const std::string &section, const std::string &key, const std::string &value);

class IniFile {
public:
    IniFile() = default;
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    // Reads the file (save area, else bundle) and parses it; false when there is no such file.
    // With log, the text is written to the debug console first.
    bool Load(const char *name, bool log);
    bool ParseText(const char *text); // no file name: a flush writes nothing

    const IniSection *FindSection(const char *section) const; // exact, case-sensitive
    const IniKey *FindKey(const char *section, const char *key) const;
    const char *ReadString(const char *section, const char *key, const char *fallback) const;
    int ReadInt(const char *section, const char *key, int fallback) const;

    // Stores the value as given (false only for a null section or key); what the text cannot carry
    // is changed in the text alone, and logged, when it is flushed.
    bool WriteString(const char *section, const char *key, const char *value);
    bool DeleteKey(const char *section, const char *key);
    bool DeleteSection(const char *section);

    // The whole text (CR LF line ends). When dirty and named, the text is first written to the
    // save area; false when that write failed, and the object then stays dirty.
    bool Flush(std::string *text = nullptr);
    void Free();

    bool IsDirty() const { return m_dirty; }
    const std::string &GetFileName() const { return m_fileName; }
    const std::vector<IniSection> &GetSections() const { return m_sections; } // oldest first

private:
    void Parse(const std::string &text);
    IniSection *Section(const char *section);
    IniKey *Key(const char *section, const char *key);

    std::string m_fileName; // "" for a text parsed from a string
    std::vector<IniSection> m_sections;
    bool m_dirty = false;
};
