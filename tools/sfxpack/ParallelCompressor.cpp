/*
 * Deflates the payload's files on worker threads while one reader takes the results in order.
 * FillWindow cuts the files into chunk slots at the back of a deque while their cost fits the
 * budget. Each worker claims the next unclaimed slot by index, compresses it with the lock
 * released and marks it done. Next waits for the front slot, hands it back, pops it and refills
 * the window. One mutex guards all shared state, with one condition for work to claim and one for
 * finished pieces.
 */
#include "tools/sfxpack/ParallelCompressor.h"

#include "tools/sfxpack/FileIo.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace sfxpack
{
namespace
{

// What a chunk holds at most while in flight: its content (kept, for a whole small file), the
// window read before it, and its deflated form.
size_t CostOf(size_t length)
{
    // For a full 1 MiB chunk this is 2 * 1048576 + 32768 + 1024 = 2,130,944 bytes.
    return 2 * length + kDeflateWindow + 1024;
}

} // namespace

CParallelCompressor::CParallelCompressor(std::vector<CompressionSource> sources, unsigned threads,
                                         int level)
    : m_sources(std::move(sources)), m_nLevel(level)
{
    // Zero threads count as one. kBudget is kept only below 8 workers: with 8, 8 * 4 * 2,130,944 =
    // 68,190,208 bytes exceeds 64 MiB and becomes the budget.
    threads = std::max(threads, 1u);
    // Every worker has a few chunks to go on with, however many there are.
    m_nBudget = std::max(kBudget, threads * 4 * CostOf(kDeflateChunk));
    {
        std::lock_guard lock(m_mutex);
        FillWindow();
    }
    try
    {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back(&CParallelCompressor::Work, this);
    }
    catch (const std::system_error&)
    {
        // The system refused a thread: the ones that started do the work.
        if (m_threads.empty())
            throw;
    }
}

CParallelCompressor::~CParallelCompressor()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_workReady.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void CParallelCompressor::FillWindow()
{
    while (m_nNextFile < m_sources.size())
    {
        const uint64_t size = m_sources[m_nNextFile].size;
        const size_t length =
            static_cast<size_t>(std::min<uint64_t>(kDeflateChunk, size - m_nNextOffset));
        const size_t cost = CostOf(length);
        // A slot always enters an empty window, even over budget. So the window is empty in Next
        // only once every chunk has been handed back.
        if (!m_window.empty() && m_nInFlight + cost > m_nBudget)
            return;
        // A file of size 0 gets one slot of length 0 that is already its last, so every file
        // yields at least one piece.
        const bool last = m_nNextOffset + length == size;
        Slot& slot = m_window.emplace_back();
        slot.piece.file = m_nNextFile;
        slot.piece.offset = m_nNextOffset;
        slot.piece.length = length;
        slot.piece.last = last;
        slot.cost = cost;
        m_nInFlight += cost;
        if (last)
        {
            ++m_nNextFile;
            m_nNextOffset = 0;
        }
        else
        {
            m_nNextOffset += length;
        }
    }
}

bool CParallelCompressor::Next(CompressedPiece& piece)
{
    std::unique_lock lock(m_mutex);
    if (m_window.empty())
        return false;
    // The front slot was claimed before any later one, so once it is done it can be taken without
    // waiting for the others.
    m_pieceReady.wait(lock, [this] { return m_window.front().done; });
    piece = std::move(m_window.front().piece);
    m_nInFlight -= m_window.front().cost;
    m_window.pop_front();
    // Workers address slots by index from the front, so popping the front shifts every index down
    // by one. The popped slot was done and therefore claimed, which keeps this from going below
    // zero.
    --m_nClaimed;
    const size_t before = m_window.size();
    FillWindow();
    if (m_window.size() > before)
        m_workReady.notify_all();
    return true;
}

void CParallelCompressor::Work()
{
    CChunkDeflater deflater(m_nLevel);
    std::vector<uint8_t> input;
    std::unique_lock lock(m_mutex);
    for (;;)
    {
        // On stop, a worker returns even if slots are still unclaimed. A worker that is still
        // compressing finishes and marks its slot before it sees the stop.
        m_workReady.wait(lock, [this] { return m_bStop || m_nClaimed < m_window.size(); });
        if (m_bStop)
            return;
        // A deque keeps its elements in place while others are added at the back, and the
        // reader takes a slot from the front only once it is done.
        Slot& slot = m_window[m_nClaimed++];
        // The reader and the other workers go on while this slot is read and deflated.
        lock.unlock();
        Compress(deflater, input, slot.piece);
        lock.lock();
        slot.done = true;
        m_pieceReady.notify_one();
    }
}

void CParallelCompressor::Compress(CChunkDeflater& deflater, std::vector<uint8_t>& input,
                                   CompressedPiece& piece)
{
    const std::filesystem::path& path = m_sources[piece.file].path;
    try
    {
        // The window is up to 32 KiB of content just before the chunk, read together with it. For
        // the first chunk it is empty.
        const size_t window = static_cast<size_t>(std::min<uint64_t>(kDeflateWindow, piece.offset));
        input.resize(window + piece.length);
        FilePtr file = OpenFile(path, "rb");
        if (!file || Seek(file.get(), piece.offset - window) != 0)
        {
            piece.error = "cannot read payload file " + Shown(path) + ": " + std::strerror(errno);
            return;
        }
        // An empty file's zero-length chunk reads nothing here and still deflates to a complete
        // empty stream.
        if (!input.empty() && std::fread(input.data(), 1, input.size(), file.get()) != input.size())
        {
            piece.error = "cannot read payload file " + Shown(path) + ": " +
                          (std::ferror(file.get()) ? std::strerror(errno)
                                                   : "it became shorter while being packed");
            return;
        }
        const std::span<const uint8_t> chunk(input.data() + window, piece.length);
        piece.crc = static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size())));
        if (!deflater.Deflate({input.data(), window}, chunk, piece.last, piece.deflated))
        {
            piece.error = "cannot compress payload file " + Shown(path) + ": out of memory";
            return;
        }
        // Only a file that fits in one chunk keeps its content, which is why CostOf counts the
        // chunk twice.
        if (piece.offset == 0 && piece.last)
            piece.content.assign(chunk.begin(), chunk.end());
    }
    catch (const std::bad_alloc&)
    {
        piece.error = "cannot compress payload file " + Shown(path) + ": out of memory";
    }
}

} // namespace sfxpack
