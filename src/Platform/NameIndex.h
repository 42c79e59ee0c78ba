// A hashed index from names to entries of a table that is searched by name, so that a lookup does
// not walk the table. The table stays the owner of its names and the order of its entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class NameIndex {
public:
    // Which entry a name that stands in the table more than once resolves to: the first added
    // (tables searched from the front) or the last (tables searched from the back).
    enum class Duplicates { FirstWins, LastWins };

    explicit NameIndex(Duplicates duplicates) : m_duplicates(duplicates) {}

    void Add(std::string_view name, int32_t entry) {
        if (m_duplicates == Duplicates::LastWins)
            m_entries.insert_or_assign(std::string(name), entry);
        else
            m_entries.try_emplace(std::string(name), entry);
    }
    int32_t Find(std::string_view name) const { // -1 when absent
        auto found = m_entries.find(name);
        return found != m_entries.end() ? found->second : -1;
    }
    void Clear() { m_entries.clear(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, int32_t, Hash, std::equal_to<>> m_entries;
    Duplicates m_duplicates;
};
