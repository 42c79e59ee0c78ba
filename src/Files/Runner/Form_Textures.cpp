// The texture page list and the textures of the asset file.
#include "Files/Runner/Form_Textures.h"

#include "Files/Base/Console.h"
#include "Files/Runner/Form_Main.h"

#include <algorithm>
#include <utility>

namespace {

// While null, Form_LoadTextures makes no texture and every slot stays -1.
IFormTextures *g_textures = nullptr;
// Indexed like the TPAG list; g_slots is indexed like the TXTR list.
std::vector<TexturePageEntry> g_pages;
std::vector<int> g_slots;
// The sort lets Form_TexturePageAt find an entry by binary search.
std::vector<std::pair<uint32_t, uint32_t>> g_byOffset; // record offset, list index; sorted

} // namespace

void Form_SetTextures(IFormTextures *textures) {
    g_textures = textures;
}

void Form_ReadTexturePages(const CFormView &file, const CFormList &list) {
    // Every entry starts absent with texture -1. An entry whose list offset is 0 stays that way.
    g_pages.assign(list.Count(), TexturePageEntry{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, false});
    g_byOffset.clear();
    for (uint32_t i = 0; i < list.Count(); i++) {
        const uint32_t at = list.Entry(i);
        if (at == 0)
            continue;
        g_byOffset.emplace_back(at, i);
        // Each record holds 11 int16 fields, 22 bytes in all.
        file.Require(at, 22, "texture page entry");
        int16_t fields[11];
        for (int f = 0; f < 11; f++)
            fields[f] = file.I16(at + uint64_t(2 * f));
        g_pages[i] = {fields[0], fields[1], fields[2], fields[3],  fields[4], fields[5], fields[6],
                      fields[7], fields[8], fields[9], fields[10], -1,        true};
    }
    std::sort(g_byOffset.begin(), g_byOffset.end());
}

void Form_LoadTextures(const CFormView &file, const FormChunk &chunk) {
    const CFormList list(file.Payload(chunk), chunk.offset);
    // Entries that are skipped, or whose texture was not made, keep -1.
    g_slots.assign(list.Count(), -1);
    for (uint32_t i = 0; i < list.Count(); i++) {
        const uint32_t at = list.Entry(i);
        if (at == 0)
            continue;
        // Only bit 0 of the first word reaches AddFromMemory.
        const uint32_t flags = file.U32(at) & 1;
        const uint32_t image = file.U32(at + uint64_t(4));
        if (image == 0 || image >= file.Size() || g_textures == nullptr)
            continue;
        // The image's end is unknown, so the rest of the file is offered. For a 5000-byte file
        // with the image at 4000, that is 1000 bytes.
        const size_t size = file.Size() - image;
        g_slots[i] = g_textures->AddFromMemory(file.Bytes(image, size), size, flags);
    }
    // Uses the entries Form_ReadTexturePages left, so TPAG must be read before TXTR for any entry
    // to get a slot.
    for (TexturePageEntry &page : g_pages) {
        if (!page.present)
            continue;
        if (page.textureIndex < 0 || uint32_t(page.textureIndex) >= g_slots.size()) {
            DebugConsole.Output("what!!!!\n");
            page.texture = -1;
            continue;
        }
        page.texture = g_slots[size_t(page.textureIndex)];
    }
}

const std::vector<TexturePageEntry> &Form_TexturePageEntries() {
    return g_pages;
}

const std::vector<int> &Form_TextureSlots() {
    return g_slots;
}

const TexturePageEntry *Form_TexturePageAt(uint32_t fileOffset) {
    // Pairing the offset with index 0 lands on the first pair with that offset, and only an exact
    // offset match is accepted.
    auto it = std::lower_bound(g_byOffset.begin(), g_byOffset.end(), std::make_pair(fileOffset, 0u));
    if (it == g_byOffset.end() || it->first != fileOffset)
        return nullptr;
    return &g_pages[it->second];
}

void Form_FreeTextures() {
    g_pages.clear();
    g_byOffset.clear();
    g_slots.clear();
}
