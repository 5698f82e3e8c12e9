/*
 * Draws one progress line on a stream and keeps rewriting it in place. Show skips redraws that
 * come within 100 ms of the last one. Before writing, it moves back with a carriage return and
 * pads the new text with blanks so no characters from a longer earlier text remain. End closes the
 * line with a newline. m_bOpen and m_nWidth tie the two methods together, so End without an
 * earlier Show writes nothing.
 */
#include "tools/sfxpack/ProgressLine.h"

#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace sfxpack
{

bool CProgressLine::IsTerminal(std::FILE* stream)
{
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void CProgressLine::Show(const PackProgress& progress)
{
    const auto now = std::chrono::steady_clock::now();
    const bool last =
        progress.files == progress.totalFiles && progress.bytes == progress.totalBytes;
    // The first draw (m_bOpen still false) and the final state always get through. Any other state
    // within 100 ms of the last draw is dropped.
    if (m_bOpen && !last && now - m_lastDraw < std::chrono::milliseconds(100))
        return;
    m_lastDraw = now;
    // A payload of empty files is done when its files are.
    const unsigned percent =
        progress.totalBytes == 0
            ? (last ? 100 : 0)
            : static_cast<unsigned>(progress.bytes * 100 / progress.totalBytes);
    char text[160];
    std::snprintf(text, sizeof text, "packing: %llu/%llu files, %.1f/%.1f MiB, %u%%",
                  static_cast<unsigned long long>(progress.files),
                  static_cast<unsigned long long>(progress.totalFiles),
                  static_cast<double>(progress.bytes) / 1048576.0,
                  static_cast<double>(progress.totalBytes) / 1048576.0, percent);
    const std::string line = text;
    // Example: an earlier text of 50 characters followed by one of 46 gives 4 blanks. Those blanks
    // cover the old tail after the carriage return.
    const size_t blanks = m_nWidth > line.size() ? m_nWidth - line.size() : 0;
    std::fprintf(m_out, "\r%s%s", line.c_str(), std::string(blanks, ' ').c_str());
    std::fflush(m_out);
    m_nWidth = line.size();
    m_bOpen = true;
}

void CProgressLine::End()
{
    if (!m_bOpen)
        return;
    std::fputc('\n', m_out);
    std::fflush(m_out);
    m_bOpen = false;
    m_nWidth = 0;
}

} // namespace sfxpack
