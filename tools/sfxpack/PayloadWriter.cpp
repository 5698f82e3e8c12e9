/*
 * Writes every payload entry into the ZIP archive in the given order. The constructor lists the
 * non-folder items as compression sources, in that same order, and starts the compressor. Write
 * then walks all items: it adds folders directly and, for each file, takes pieces until that
 * file's last one, so pieces and files stay matched. A one-piece file is written deflated or
 * stored in one call. A longer file is streamed deflated and, when that did not make it smaller,
 * rewritten stored by StoreFile. Progress is reported before the first entry, after each non-final
 * piece and after each file.
 */
#include "tools/sfxpack/PayloadWriter.h"

#include "tools/sfxpack/ChunkDeflater.h"
#include "tools/sfxpack/FileIo.h"
#include "tools/sfxpack/ParallelCompressor.h"
#include "tools/sfxpack/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>
#include <thread>

namespace sfxpack
{
namespace fs = std::filesystem;
namespace
{

// A file's time as ZIP keeps it: MS-DOS fields of the local time, which the stub turns back
// into a file time of the user's zone. With a SOURCE_DATE_EPOCH the time is clamped to it and
// taken in UTC, so that the packing machine's zone does not show in the bytes either.
uint32_t DosTimeOf(const fs::path& path, std::optional<int64_t> sourceDateEpoch)
{
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    // When the file's time cannot be read, the entry gets the earliest time MS-DOS fields hold:
    // midnight, 1 January 1980.
    if (ec)
        return ToDosDateTime(1980, 1, 1, 0, 0, 0);
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
    std::tm broken{};
    if (sourceDateEpoch)
    {
        // The clamp only moves later times back to the epoch value; earlier times are kept as they
        // are.
        t = std::min<std::time_t>(t, static_cast<std::time_t>(*sourceDateEpoch));
#ifdef _WIN32
        gmtime_s(&broken, &t);
#else
        gmtime_r(&t, &broken);
#endif
    }
    else
    {
#ifdef _WIN32
        localtime_s(&broken, &t);
#else
        localtime_r(&t, &broken);
#endif
    }
    return ToDosDateTime(broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour,
                         broken.tm_min, broken.tm_sec);
}

// Writes a file again, stored, when its deflated pieces came out no smaller than it; the CRC is
// taken of what is written now.
uint32_t StoreFile(CZipWriter& zip, const PayloadItem& item)
{
    FilePtr in = OpenFile(item.source, "rb");
    if (!in)
        throw CPackError("cannot read payload file " + Shown(item.source) + ": " +
                         std::strerror(errno));
    // The data already written for this entry is discarded and replaced by the file's plain
    // content, read again in chunks of kDeflateChunk.
    if (!zip.RewindData())
        throw CPackError("cannot write the setup file: " + std::string(std::strerror(errno)));
    std::vector<uint8_t> buffer(kDeflateChunk);
    uLong crc = crc32(0, nullptr, 0);
    for (uint64_t done = 0; done < item.size;)
    {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), item.size - done));
        // Exactly item.size bytes must be read, so a file that has become shorter fails here.
        if (std::fread(buffer.data(), 1, n, in.get()) != n)
            throw CPackError("cannot read payload file " + Shown(item.source));
        if (!zip.WriteData({buffer.data(), n}))
            throw CPackError("cannot write the setup file: " + std::string(std::strerror(errno)));
        crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
        done += n;
    }
    return static_cast<uint32_t>(crc);
}

class CPayloadWriter
{
public:
    CPayloadWriter(const std::vector<PayloadItem>& items, const PackOptions& options)
        : m_items(items), m_options(options)
    {
        std::vector<CompressionSource> sources;
        for (const PayloadItem& item : items)
        {
            if (item.folder)
                continue;
            sources.push_back({item.source, item.size});
            ++m_progress.totalFiles;
            m_progress.totalBytes += item.size;
        }
        unsigned threads = options.threads;
        // A thread count of 0 means one thread per hardware thread, and at least one.
        if (threads == 0)
            threads = std::max(std::thread::hardware_concurrency(), 1u);
        try
        {
            // The workers start here, so chunks deflate while the first entries are written. The
            // compressor is held in an optional so that a failure to start threads can be caught
            // and rethrown as CPackError.
            m_compressor.emplace(std::move(sources), threads, options.level);
        }
        catch (const std::system_error& e)
        {
            throw CPackError(std::string("cannot start the compression threads: ") + e.what());
        }
    }

    void Write(std::FILE* out)
    {
        CZipWriter zip(out);
        Report();
        for (const PayloadItem& item : m_items)
        {
            ZipEntryOptions entry;
            entry.dosDateTime = DosTimeOf(item.source, m_options.sourceDateEpoch);
            // The entry is flagged UTF-8 only when its name has a byte of 0x80 or above.
            entry.utf8 = !std::all_of(item.name.begin(), item.name.end(),
                                      [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            if (item.folder)
                Check(zip.AddFolder(item.name, entry));
            else
                WriteFile(zip, item, entry);
        }
        Check(zip.Finish());
    }

private:
    static void Check(bool written)
    {
        if (!written)
            throw CPackError("cannot write the setup file: " + std::string(std::strerror(errno)));
    }

    void NextPiece(CompressedPiece& piece)
    {
        // Each file item takes pieces up to its own last one, so Next should not run dry while
        // files remain.
        if (!m_compressor->Next(piece))
            throw CPackError("internal error: the compressed pieces ended early");
        if (!piece.error.empty())
            throw CPackError(piece.error);
    }

    void Report()
    {
        if (m_options.progress)
            m_options.progress(m_progress);
    }

    void WriteFile(CZipWriter& zip, const PayloadItem& item, const ZipEntryOptions& entry)
    {
        CompressedPiece piece;
        NextPiece(piece);
        if (piece.last)
        {
            // The whole file in one piece: deflated or stored is settled before writing.
            const bool shrunk = piece.deflated.size() < item.size;
            Check(zip.AddFile(item.name, entry, shrunk ? kMethodDeflated : kMethodStored, piece.crc,
                              item.size, shrunk ? piece.deflated : piece.content));
            m_progress.bytes += item.size;
        }
        else
        {
            Check(zip.BeginFile(item.name, item.size, entry));
            uint32_t crc = 0;
            for (;;)
            {
                Check(zip.WriteData(piece.deflated));
                // The count starts from 0, the CRC of empty content, so the first combine yields
                // the first chunk's CRC unchanged. Each later chunk folds in its CRC with its
                // length.
                crc = CombineCrc(crc, piece.crc, piece.length);
                m_progress.bytes += piece.length;
                if (piece.last)
                    break;
                Report();
                NextPiece(piece);
            }
            // DataWritten counts the deflated bytes written for this entry. The deflated form is
            // kept only when they fall short of the file's size.
            if (zip.DataWritten() < item.size)
                Check(zip.EndFile(kMethodDeflated, crc));
            else
                Check(zip.EndFile(kMethodStored, StoreFile(zip, item)));
        }
        ++m_progress.files;
        Report();
    }

    const std::vector<PayloadItem>& m_items;
    const PackOptions& m_options;
    std::optional<CParallelCompressor> m_compressor;
    PackProgress m_progress;
};

} // namespace

void WritePayload(std::FILE* out, const std::vector<PayloadItem>& items, const PackOptions& options)
{
    // The writer lives for this call only. Its destructor stops and joins the compressor's
    // workers, also when a CPackError leaves Write early.
    CPayloadWriter(items, options).Write(out);
}

} // namespace sfxpack
