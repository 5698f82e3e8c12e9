// CParallelCompressor: deflates the files of a payload on worker threads, chunk by chunk, and
// hands the pieces back in file order and chunk order. Only a window of chunks is in flight at
// once, bounded by a byte budget, so memory stays bounded however large the payload or a file of
// it is. Created, read and destroyed on one thread; the workers are its own.
#pragma once

#include "tools/sfxpack/ChunkDeflater.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sfxpack
{

struct CompressionSource
{
    std::filesystem::path path;
    uint64_t size = 0; // the bytes taken from the file
};

// One chunk of a file, deflated as CChunkDeflater makes it.
struct CompressedPiece
{
    size_t file = 0;     // index into the sources
    uint64_t offset = 0; // of the chunk in its file
    size_t length = 0;   // of the chunk
    bool last = false;   // the file's last chunk
    uint32_t crc = 0;    // of the chunk
    std::vector<uint8_t> deflated;
    // The chunk itself when it is the whole file, so that it can be stored as it is when
    // deflate does not shrink it.
    std::vector<uint8_t> content;
    std::string error; // not empty: the file could not be read, and why
};

class CParallelCompressor
{
public:
    // `threads` workers (at least one) deflate at `level`.
    CParallelCompressor(std::vector<CompressionSource> sources, unsigned threads, int level);
    ~CParallelCompressor();
    CParallelCompressor(const CParallelCompressor&) = delete;
    CParallelCompressor& operator=(const CParallelCompressor&) = delete;

    // The next piece, waiting for it; false once every chunk of every file has been given.
    bool Next(CompressedPiece& piece);

    // The bytes of chunks and their deflated forms in flight at once, beyond one chunk.
    static constexpr size_t kBudget = size_t{64} << 20;

private:
    struct Slot
    {
        CompressedPiece piece;
        size_t cost = 0; // counted against the budget while the slot is in the window
        bool done = false;
    };

    void Work();
    // Queues chunks while the budget allows; with the lock held.
    void FillWindow();
    // Reads the chunk (and the window before it) and deflates it; on failure sets its error.
    void Compress(CChunkDeflater& deflater, std::vector<uint8_t>& input, CompressedPiece& piece);

    const std::vector<CompressionSource> m_sources;
    const int m_nLevel;
    size_t m_nBudget;

    std::mutex m_mutex;
    std::condition_variable m_workReady;  // a chunk to claim, or the end
    std::condition_variable m_pieceReady; // a piece done
    std::deque<Slot> m_window;            // in file and chunk order, from the next to hand back
    size_t m_nClaimed = 0;                // the slots at the window's front that a worker took
    size_t m_nInFlight = 0;               // the cost of the slots in the window
    size_t m_nNextFile = 0;               // the next chunk to queue
    uint64_t m_nNextOffset = 0;
    bool m_bStop = false;
    std::vector<std::thread> m_threads;
};

} // namespace sfxpack
