// The progress line of a long run on standard error: photos done, photos per second and
// failures, redrawn in place a few times a second. Shown only when standard error is a
// terminal and the run is not quiet. Used from one thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace plexif
{

class CProgress
{
public:
    explicit CProgress(bool quiet);
    ~CProgress();

    void Count(bool failed);
    // Redraws the line when it is due.
    void Tick();
    // Takes the line away, so that a message can be printed in its place.
    void Clear();

    static bool StderrIsTerminal();

private:
    void Draw();

    bool m_bShown;
    size_t m_nDone = 0;
    size_t m_nFailed = 0;
    size_t m_nDrawnWidth = 0;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
};

} // namespace plexif
