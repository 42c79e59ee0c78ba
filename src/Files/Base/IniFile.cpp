// INI text: the parser, lookups, writes and deletions, and the flush back into the save area.
#include "Files/Base/IniFile.h"

#include "Files/Base/Console.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

enum class KeyResult { Found, NotKey, Dropped, Ended };

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Blanks, line ends and comments between entries; true when a line feed was passed.
bool SkipBlanks(const std::string &text, size_t &pos) {
    bool passedLineFeed = false;
    while (pos < text.size()) {
        char c = text[pos];
        if (c == '#' || c == ';') {
            while (pos < text.size() && text[pos] != '\n')
                pos++;
        } else if (IsBlank(c)) {
            passedLineFeed |= c == '\n';
            pos++;
        } else {
            break;
        }
    }
    return passedLineFeed;
}

// Everything up to the first '[' is passed over; the name is taken as written.
bool ParseSection(const std::string &text, size_t &pos, std::string &name) {
    SkipBlanks(text, pos);
    size_t open = text.find('[', pos);
    size_t close = open == std::string::npos ? open : text.find(']', open + 1);
    if (close == std::string::npos) {
        pos = text.size();
        return false;
    }
    name = text.substr(open + 1, close - open - 1);
    pos = close + 1;
    return true;
}

// A key runs to the next '=' even across line ends, so a line without '=' becomes the front of
// the next key. A key whose value would start on a later line is dropped.
KeyResult ParseKey(const std::string &text, size_t &pos, IniKey &entry) {
    SkipBlanks(text, pos);
    if (pos >= text.size() || text[pos] == '[')
        return KeyResult::NotKey;
    size_t equals = text.find('=', pos);
    if (equals == std::string::npos) {
        pos = text.size();
        return KeyResult::Ended;
    }
    size_t keyEnd = equals;
    while (keyEnd > pos && (IsBlank(text[keyEnd - 1]) || text[keyEnd - 1] == '#' || text[keyEnd - 1] == ';'))
        keyEnd--;
    entry.key = text.substr(pos, keyEnd - pos);
    pos = equals + 1;
    if (SkipBlanks(text, pos))
        return KeyResult::Dropped;

    char quote = pos < text.size() && (text[pos] == '"' || text[pos] == '\'') ? text[pos] : 0;
    if (quote != 0)
        pos++;
    size_t valueEnd =
        text.find_first_of(quote != 0 ? std::string{quote, '\r', '\n'} : std::string("#;\r\n"), pos);
    if (valueEnd == std::string::npos)
        valueEnd = text.size();
    size_t trimmed = valueEnd;
    while (trimmed > pos && (text[trimmed - 1] == ' ' || text[trimmed - 1] == '\t'))
        trimmed--;
    entry.value = text.substr(pos, trimmed - pos);
    pos = valueEnd;
    if (quote != 0 && pos < text.size() && text[pos] == quote) {
        while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n')
            pos++;
    }
    return KeyResult::Found;
}

bool IsSkippable(char c) {
    return IsBlank(c) || c == '#' || c == ';';
}

// A value the parser would not give back as written (empty, with a comment character, or with a
// leading blank or quote) is put in quotes; values that read back unchanged are written bare.
bool NeedsQuotes(const std::string &value) {
    return value.empty() || value.find_first_of("#;") != std::string::npos || value[0] == ' ' ||
           value[0] == '\t' || value[0] == '"' || value[0] == '\'';
}

void ReplaceAll(std::string &text, const char *characters, char with) {
    for (size_t at = text.find_first_of(characters); at != std::string::npos;
         at = text.find_first_of(characters, at + 1))
        text[at] = with;
}

} // namespace

// The grammar has no escapes: a section name ends at ']', a key at '=' with blanks and comment
// characters trimmed from its ends (and one starting with '[' would open a section), a value at
// its line end with trailing blanks trimmed, and a quoted value at its own quote. Decided here:
// what the text cannot carry becomes a blank (a line end, a ']' of a section name, an '=' of a
// key), blanks and comment characters at a key's ends and blanks at a value's end are left off,
// and a value that needs quotes but holds both kinds has its rarer kind turned into the other.
IniTextForm IniFile_TextForm(const std::string &section, const std::string &key, const std::string &value) {
    IniTextForm form{section, key, value};
    ReplaceAll(form.section, "]", ' ');

    ReplaceAll(form.key, "\r\n=", ' ');
    size_t first = 0;
    while (first < form.key.size() && (IsSkippable(form.key[first]) || form.key[first] == '['))
        first++;
    size_t last = form.key.size();
    while (last > first && IsSkippable(form.key[last - 1]))
        last--;
    form.key = form.key.substr(first, last - first);

    ReplaceAll(form.value, "\r\n", ' ');
    while (!form.value.empty() && (form.value.back() == ' ' || form.value.back() == '\t'))
        form.value.pop_back();
    if (NeedsQuotes(form.value)) {
        size_t doubles = std::count(form.value.begin(), form.value.end(), '"');
        size_t singles = std::count(form.value.begin(), form.value.end(), '\'');
        char quote = doubles == 0 ? '"' : singles == 0 ? '\'' : doubles <= singles ? '"' : '\'';
        if (doubles != 0 && singles != 0)
            ReplaceAll(form.value, quote == '"' ? "\"" : "'", quote == '"' ? '\'' : '"');
        form.quoted = quote;
    }
    return form;
}

namespace {

// The C library's text-to-integer rules, with out-of-range values held at the int limits.
int TextToInt(const char *text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        text++;
    long long magnitude = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        magnitude = std::min<long long>(magnitude * 10 + (*text - '0'), 1LL << 32);
    long long result = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(result, INT_MIN, INT_MAX));
}

IniFileStorage g_storage; // empty until the file layer installs it

} // namespace

void IniFile_SetStorage(const IniFileStorage &storage) {
    g_storage = storage;
}

bool IniFile::Load(const char *name, bool log) {
    Free();
    if (name == nullptr)
        return false;
    m_fileName = name;
    std::string text;
    if (g_storage.read == nullptr || !g_storage.read(name, text))
        return false;
    if (log)
        DebugConsole.Output("%s file contents: %s\n", name, text.c_str());
    Parse(text);
    return true;
}

bool IniFile::ParseText(const char *text) {
    Free();
    if (text == nullptr)
        return false;
    Parse(text);
    return true;
}

void IniFile::Parse(const std::string &text) {
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::string name;
    if (!ParseSection(text, pos, name))
        return;
    m_sections.push_back({name, {}});
    while (pos < text.size()) {
        IniKey entry;
        KeyResult result = ParseKey(text, pos, entry);
        if (result == KeyResult::Found) {
            m_sections.back().keys.push_back(std::move(entry));
        } else if (result == KeyResult::NotKey && pos < text.size() && ParseSection(text, pos, name)) {
            m_sections.push_back({name, {}});
        } else if (result != KeyResult::Dropped) {
            break;
        }
    }
}

IniSection *IniFile::Section(const char *section) {
    if (section == nullptr)
        return nullptr;
    for (auto it = m_sections.rbegin(); it != m_sections.rend(); ++it)
        if (it->name == section)
            return &*it;
    return nullptr;
}

IniKey *IniFile::Key(const char *section, const char *key) {
    IniSection *found = Section(section);
    if (found == nullptr || key == nullptr)
        return nullptr;
    for (auto it = found->keys.rbegin(); it != found->keys.rend(); ++it)
        if (it->key == key)
            return &*it;
    return nullptr;
}

const IniSection *IniFile::FindSection(const char *section) const {
    return const_cast<IniFile *>(this)->Section(section);
}

const IniKey *IniFile::FindKey(const char *section, const char *key) const {
    return const_cast<IniFile *>(this)->Key(section, key);
}

const char *IniFile::ReadString(const char *section, const char *key, const char *fallback) const {
    const IniKey *found = FindKey(section, key);
    return found != nullptr ? found->value.c_str() : fallback;
}

int IniFile::ReadInt(const char *section, const char *key, int fallback) const {
    const IniKey *found = FindKey(section, key);
    return found != nullptr ? TextToInt(found->value.c_str()) : fallback;
}

bool IniFile::WriteString(const char *section, const char *key, const char *value) {
    m_dirty = true;
    if (section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        bool flushNow = key != nullptr && value != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 &&
                        std::strcmp(value, "NOW") == 0;
        return flushNow ? Flush() : true;
    }
    if (section == nullptr || key == nullptr)
        return false;
    // A null value is stored as empty. Whatever the text could not carry is kept here as written
    // and changed only in the text (Flush says so).
    if (value == nullptr)
        value = "";
    if (IniKey *existing = Key(section, key)) {
        existing->value = value;
        return true;
    }
    IniSection *target = Section(section);
    if (target == nullptr) {
        m_sections.push_back({section, {}});
        target = &m_sections.back();
    }
    target->keys.push_back({key, value});
    return true;
}

bool IniFile::DeleteKey(const char *section, const char *key) {
    IniSection *found = Section(section);
    IniKey *entry = Key(section, key);
    if (entry == nullptr)
        return false;
    found->keys.erase(found->keys.begin() + (entry - found->keys.data()));
    m_dirty = true;
    return true;
}

bool IniFile::DeleteSection(const char *section) {
    IniSection *found = Section(section);
    if (found == nullptr)
        return false;
    m_sections.erase(m_sections.begin() + (found - m_sections.data()));
    m_dirty = true;
    return true;
}

bool IniFile::Flush(std::string *text) {
    // Newest first. An entry hidden behind a newer one of the same name is left out: written
    // after it, it would be the one found when the text is read back.
    std::string out;
    std::unordered_set<std::string_view> sectionsWritten;
    for (auto section = m_sections.rbegin(); section != m_sections.rend(); ++section) {
        if (!sectionsWritten.insert(section->name).second)
            continue;
        out.append("[").append(IniFile_TextForm(section->name, "", "").section).append("]\r\n");
        std::unordered_set<std::string_view> keysWritten;
        for (auto entry = section->keys.rbegin(); entry != section->keys.rend(); ++entry) {
            if (!keysWritten.insert(entry->key).second)
                continue;
            IniTextForm form = IniFile_TextForm(section->name, entry->key, entry->value);
            out += form.key + "=";
            if (form.quoted != 0)
                out += form.quoted + form.value + form.quoted;
            else
                out += form.value;
            out += "\r\n";
            if (form.section != section->name || form.key != entry->key || form.value != entry->value)
                DebugConsole.Output(
                    "INI file: key \"%s\" of section \"%s\" is written as [%s] %s=%s: the text "
                    "cannot carry it as it stands\n",
                    entry->key.c_str(), section->name.c_str(), form.section.c_str(), form.key.c_str(),
                    form.value.c_str());
        }
    }
    bool written = !m_dirty || m_fileName.empty() ||
                   (g_storage.write != nullptr && g_storage.write(m_fileName.c_str(), out));
    if (written)
        m_dirty = false;
    if (text != nullptr)
        *text = std::move(out);
    return written;
}

void IniFile::Free() {
    m_fileName.clear();
    m_sections.clear();
    m_dirty = false;
}
