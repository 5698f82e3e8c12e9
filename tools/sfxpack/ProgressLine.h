// The progress line of a pack on a terminal: files, bytes and percentage on one line of standard
// error, redrawn in place after a carriage return and ended with a newline. One thread.
#pragma once

#include "tools/sfxpack/SetupPacker.h"

#include <chrono>
#include <cstdio>

namespace sfxpack
{

class CProgressLine
{
public:
    explicit CProgressLine(std::FILE* out) : m_out(out) {}
    ~CProgressLine() { End(); }
    CProgressLine(const CProgressLine&) = delete;
    CProgressLine& operator=(const CProgressLine&) = delete;

    // Redrawn at most ten times a second, but always for the first and the last state.
    void Show(const PackProgress& progress);
    // Ends the line once one was drawn, so that what follows starts on a line of its own.
    void End();

    // Whether `stream` is a terminal, the only place the line is shown.
    static bool IsTerminal(std::FILE* stream);

private:
    std::FILE* m_out;
    bool m_bOpen = false;
    size_t m_nWidth = 0; // of the text drawn last, to blank what a shorter one leaves over
    std::chrono::steady_clock::time_point m_lastDraw;
};

} // namespace sfxpack
