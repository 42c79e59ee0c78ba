// Text helpers of the bytecode path and the string table of push.s.
#include "Files/Code/VM_String.h"

#include "Platform/MemoryManager.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Entries of the asset file point into it; added entries point into g_owned.
std::vector<const char *> g_strings;
// Each text sits behind its own pointer, so the c_str pointers in g_strings and the string_view
// keys in g_addedIndex stay valid when this vector grows.
std::vector<std::unique_ptr<std::string>> g_owned;
// Holds only texts added by VM_AddString. An asset-file string is not in it, so adding an equal
// text gets a new index.
std::unordered_map<std::string_view, uint32_t> g_addedIndex;

} // namespace

char *VM_StrDup(const char *text) {
    if (text == nullptr)
        return nullptr;
    size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::memcpy(copy, text, size);
    return copy;
}

char *VM_StrConcat(const char *a, const char *b) {
    size_t lengthA = a != nullptr ? std::strlen(a) : 0;
    size_t lengthB = b != nullptr ? std::strlen(b) : 0;
    auto *text = static_cast<char *>(MemoryManager::Alloc(lengthA + lengthB + 1, __FILE__, __LINE__, false));
    if (lengthA != 0)
        std::memcpy(text, a, lengthA);
    if (lengthB != 0)
        std::memcpy(text + lengthA, b, lengthB);
    text[lengthA + lengthB] = '\0';
    return text;
}

// A block MemoryManager does not manage, or null, is concatenated into a new block and then freed.
// Storing the new length with NoteTextLength lets the next append skip strlen on the whole text.
char *VM_StrAppend(char *owned, const char *b) {
    if (owned == nullptr || !MemoryManager::IsManaged(owned)) {
        char *text = VM_StrConcat(owned, b);
        MemoryManager::Free(owned);
        return text;
    }
    size_t lengthA = MemoryManager::KnownTextLength(owned);
    if (lengthA == SIZE_MAX)
        lengthA = std::strlen(owned);
    size_t lengthB = b != nullptr ? std::strlen(b) : 0;
    auto *text = static_cast<char *>(
        MemoryManager::ReallocUncleared(owned, lengthA + lengthB + 1, __FILE__, __LINE__));
    if (lengthB != 0)
        std::memcpy(text + lengthA, b, lengthB);
    text[lengthA + lengthB] = '\0';
    MemoryManager::NoteTextLength(text, lengthA + lengthB);
    return text;
}

// Dividing before multiplying keeps length * times from overflowing. For example, length 3 with
// count 1000000000 exceeds 0x7FFFFFFE / 3 and returns null. With an empty text, total is 0 and the
// copy loop never runs.
char *VM_StrRepeat(const char *text, int64_t count) {
    uint64_t length = text != nullptr ? std::strlen(text) : 0;
    uint64_t times = count > 0 ? static_cast<uint64_t>(count) : 0;
    if (length != 0 && times > VM_MaxStringLength / length)
        return nullptr;
    uint64_t total = length * times;
    auto *result = static_cast<char *>(MemoryManager::Alloc(total + 1, __FILE__, __LINE__, false));
    for (uint64_t i = 0; i < total; i += length)
        std::memcpy(result + i, text, length);
    result[total] = '\0';
    return result;
}

// Clearing first drops every added string, so indices returned by earlier VM_AddString calls no
// longer refer to them.
void VM_SetStringTable(const char *const *texts, uint32_t count) {
    VM_ClearStrings();
    g_strings.assign(texts, texts + count);
}

// The stored key views the owned copy, not the caller's text. With N asset strings, the first
// added text gets index N.
uint32_t VM_AddString(const char *text) {
    std::string_view key = text != nullptr ? text : "";
    if (auto found = g_addedIndex.find(key); found != g_addedIndex.end())
        return found->second;
    g_owned.push_back(std::make_unique<std::string>(key));
    auto index = static_cast<uint32_t>(g_strings.size());
    g_strings.push_back(g_owned.back()->c_str());
    g_addedIndex.emplace(*g_owned.back(), index);
    return index;
}

const char *VM_GetString(uint32_t index) {
    return index < g_strings.size() ? g_strings[index] : nullptr;
}

uint32_t VM_StringCount() {
    return static_cast<uint32_t>(g_strings.size());
}

void VM_ClearStrings() {
    g_strings.clear();
    g_addedIndex.clear();
    g_owned.clear();
}
