// File access of the library's OS layer: an open file handle with exact reads, and the safe
// rewrite that puts new content into a temporary file beside the original and then replaces
// it. One object per thread; the handle is closed by the destructor on every path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PlOSAL
{

// A run of the new content handed to CPlFile::Replace: bytes in memory, or (pData null) the
// nSize bytes of the open file that start at nOffset.
struct SPlPart
{
    const uint8_t* pData;
    uint64_t nOffset;
    uint64_t nSize;
};

class CPlFile
{
public:
    enum EMode
    {
        eRead,         // read access, other readers allowed, existing files only
        eReadWriteOnly // read and write access, nobody else may hold the file, existing only;
                       // a file that nobody may write is refused
    };

    CPlFile() = default;
    ~CPlFile();
    CPlFile(const CPlFile&) = delete;
    CPlFile& operator=(const CPlFile&) = delete;

    bool Open(const wchar_t* path, EMode mode);
    bool IsOpen() const;
    void Close();

    // Length of the open file; false when it cannot be told.
    bool Size(uint64_t& size) const;
    // Reads exactly `size` bytes at the current position; a short read is a failure.
    bool Read(void* buffer, size_t size);
    // Reads exactly `size` bytes at `offset` (the current position is not relied upon); a short
    // read is a failure.
    bool ReadAt(uint64_t offset, void* buffer, size_t size);

    // Replaces the whole content of the file opened with eReadWriteOnly by the parts given,
    // in order: they are written to a new file in the same folder, which then takes the
    // original's place. The new file has no name until it is complete (an anonymous file
    // where the system offers one, else one deleted when its handle closes), so that a
    // process killed while writing leaves the original whole and nothing beside it; only where
    // the system has neither is a named temporary file used, and removed on failure. The
    // finished copy is named ".NAME.plexif~" for the instant before the rename; a kill in that
    // instant leaves it, and the next write of the photo removes it. On failure the original
    // is untouched. The handle is closed afterwards in either case.
    bool Replace(const SPlPart* parts, size_t count);

private:
#ifdef _WIN32
    void* m_hFile = reinterpret_cast<void*>(-1);
    wchar_t* m_pszPath = nullptr;
#else
    int m_fd = -1;
    char* m_pszPath = nullptr; // the real path of the file, for the replacement beside it
    int64_t m_nReadSize = -1;  // the length told by the open of a file for reading
#endif
};

} // namespace PlOSAL
