#include "Progress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace plexif
{

namespace
{
constexpr auto kRedraw = std::chrono::milliseconds(200);
}

bool CProgress::StderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

CProgress::CProgress(bool quiet)
    : m_bShown(!quiet && StderrIsTerminal()), m_start(std::chrono::steady_clock::now()),
      m_lastDraw(m_start)
{
}

CProgress::~CProgress()
{
    // The final counts are drawn and the line ended so they stay on screen. With nothing counted,
    // nothing is drawn.
    if (m_bShown && m_nDone > 0)
    {
        Draw();
        std::fputc('\n', stderr);
    }
}

void CProgress::Count(bool failed)
{
    ++m_nDone;
    if (failed)
        ++m_nFailed;
}

void CProgress::Tick()
{
    if (!m_bShown)
        return;
    const auto now = std::chrono::steady_clock::now();
    // At most one redraw per 200 ms, however often Tick is called.
    if (now - m_lastDraw < kRedraw)
        return;
    m_lastDraw = now;
    Draw();
}

void CProgress::Clear()
{
    if (!m_bShown || m_nDrawnWidth == 0)
        return;
    // A carriage return, as many blanks as the widest line drawn, and another return leave the
    // cursor at the start of an empty line.
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_nDrawnWidth), "");
    m_nDrawnWidth = 0;
}

void CProgress::Draw()
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    char line[128];
    const int n = std::snprintf(
        line, sizeof line, "%lu photos, %.0f/s, %lu failed", static_cast<unsigned long>(m_nDone),
        seconds > 0 ? double(m_nDone) / seconds : 0.0, static_cast<unsigned long>(m_nFailed));
    if (n <= 0)
        return;
    const size_t width = static_cast<size_t>(n);
    // Blanks over what is left of a longer line before.
    std::fprintf(stderr, "\r%s%*s", line,
                 static_cast<int>(m_nDrawnWidth > width ? m_nDrawnWidth - width : 0), "");
    std::fflush(stderr);
    // Keeps the widest width ever drawn, since blanks pad only up to it, so that Clear covers
    // every character left on screen.
    m_nDrawnWidth = width > m_nDrawnWidth ? width : m_nDrawnWidth;
}

} // namespace plexif
