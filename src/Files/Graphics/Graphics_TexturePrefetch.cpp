// Decoding the asset file's pages ahead of their textures, on one worker thread.
#include "Files/Graphics/Graphics_TexturePrefetch.h"

#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_View.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Run starts page i only while i < m_next + kAhead. With nothing taken yet, pages 0 and 1 are
// decoded and the worker then waits. Each Take moves m_next on and lets one more page start.
constexpr size_t kAhead = 2; // decoded pages waiting at most: each is a whole page of pixels

// One listed image: its bytes in the asset file, the result the worker leaves for Take, and done,
// which the worker sets once it has decoded the page or passed it as dropped. After Start these
// are read and written only under m_mutex.
struct Page {
    const uint8_t *data = nullptr;
    size_t size = 0;
    DecodedImage image;
    bool done = false;
};

class CPrefetch {
public:
    ~CPrefetch() { Stop(); }

    // Stop joins any earlier worker and clears its pages before the new list is copied in, so the
    // new thread never sees old entries. An empty list starts no worker, and every Take then
    // answers empty.
    void Start(std::vector<std::pair<const uint8_t *, size_t>> images) {
        Stop();
        if (images.empty())
            return;
        m_pages.clear();
        m_pages.resize(images.size());
        for (size_t i = 0; i < images.size(); i++)
            m_pages[i].data = images[i].first, m_pages[i].size = images[i].second;
        m_next = 0;
        m_stop = false;
        m_worker = std::thread([this] { Run(); });
    }

    // Pages are taken in the order they were listed: one taken past others drops those.
    DecodedImage Take(const void *data, size_t size) {
        // The search starts at m_next, so a page already taken or dropped never matches again: a
        // second Take of the same bytes answers empty.
        std::unique_lock lock(m_mutex);
        for (size_t j = m_next; j < m_pages.size(); j++) {
            if (m_pages[j].data != data || m_pages[j].size != size)
                continue;
            // Pages passed over are freed here. The worker sees them below m_next and marks them
            // done without decoding them, or throws away a result it was still making.
            for (size_t k = m_next; k < j; k++)
                m_pages[k].image = DecodedImage();
            // Moving m_next to j before waiting widens the worker's window to reach j even when j
            // is more than kAhead past the old m_next, so the wait cannot stall.
            m_next = j;
            m_wake.notify_all();
            m_wake.wait(lock, [&] { return m_pages[j].done || m_stop; });
            // Going past j lets the worker start one more page while the caller uses this one.
            m_next = j + 1;
            m_wake.notify_all();
            return std::move(m_pages[j].image);
        }
        return {};
    }

    // m_stop is set under the lock so that a waiting worker's predicate sees it. The join comes
    // before m_pages is cleared, and clearing frees decoded pages that were never taken.
    void Stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_worker.joinable())
            m_worker.join();
        m_pages.clear();
    }

private:
    void Run() {
        // The lock is held only to wait and to read or store, so the decode itself runs unlocked
        // and Take can drop or match pages meanwhile.
        for (size_t i = 0;; i++) {
            const uint8_t *data;
            size_t size;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || i >= m_pages.size() || i < m_next + kAhead; });
                if (m_stop || i >= m_pages.size())
                    return;
                if (i < m_next) { // dropped before it was reached
                    m_pages[i].done = true;
                    continue;
                }
                data = m_pages[i].data, size = m_pages[i].size;
            }
            DecodedImage image = Image_ReadPNG(data, size, true);
            std::lock_guard lock(m_mutex);
            // Take may have dropped this page while it was decoding; the result is then discarded
            // instead of stored.
            if (i >= m_next)
                m_pages[i].image = std::move(image);
            m_pages[i].done = true;
            m_wake.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Page> m_pages;
    size_t m_next = 0; // the first page not taken or dropped
    bool m_stop = false;
    std::thread m_worker;
};

CPrefetch g_prefetch;

// The same entries as the second pass reads; a malformed list is left for it to report.
void PrefetchPages(const CFormView &file, const FormChunk &chunk) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::pair<const uint8_t *, size_t>> images;
    try {
        const CFormList list(file.Payload(chunk), chunk.offset);
        for (uint32_t i = 0; i < list.Count(); i++) {
            const uint32_t at = list.Entry(i);
            if (at == 0)
                continue;
            const uint32_t image = file.U32(uint64_t(at) + 4);
            if (image == 0 || image >= file.Size())
                continue;
            const size_t size = file.Size() - image;
            const uint8_t *bytes = file.Bytes(image, size);
            if (size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0)
                images.emplace_back(bytes, size);
        }
    } catch (const std::exception &) {
        // Any exception while reading the list drops everything found so far, so Start only stops
        // an earlier worker and starts none.
        images.clear();
    }
    g_prefetch.Start(std::move(images));
}

} // namespace

void TexturePrefetch_Start(std::vector<std::pair<const uint8_t *, size_t>> images) {
    g_prefetch.Start(std::move(images));
}

DecodedImage TexturePrefetch_Take(const void *data, size_t size) {
    return g_prefetch.Take(data, size);
}

void TexturePrefetch_Stop() {
    g_prefetch.Stop();
}

// This reader runs in the first pass, so decoding begins while the file is first read.
void TexturePrefetch_Install() {
    Form_RegisterChunkReader(Form_Tag("TXTR"), FormPass::First, PrefetchPages);
}
