// ExifNumberText.h - fixed-point texts exactly as printf's "%.Nf" writes them, without the C
// library's formatter where the digits are certain. Pure functions, any thread.
#pragma once

#include <cstddef>

namespace PlExif
{

// Writes `value` with `decimals` digits after the point (0 to 6, no point for 0) into out
// (room for at least 32 characters, NUL-terminated) and answers the length. Answers 0 when the
// digits are not certain without printf's exact arithmetic (a value this close to a rounding
// tie, a large or non-finite value); the caller then formats it with printf.
size_t FixedText(double value, int decimals, char* out);

} // namespace PlExif
