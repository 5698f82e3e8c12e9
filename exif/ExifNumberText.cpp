#include "ExifNumberText.h"

#include <cmath>
#include <cstdint>

namespace PlExif
{

size_t FixedText(double value, int decimals, char* out)
{
    static const double kScales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    if (decimals < 0 || decimals > 6 || !std::isfinite(value))
        return 0;
    // Below 1e12 the scaled product is within 1.2e-4 of the exact one, so a fraction at least
    // 1e-3 away from one half rounds as printf rounds the exact binary value.
    const double scaled = std::fabs(value) * kScales[decimals];
    if (!(scaled < 1e12))
        return 0;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-3)
        return 0;
    uint64_t units = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);

    char digits[24];
    size_t n = 0;
    for (int i = 0; i < decimals; ++i, units /= 10)
        digits[n++] = static_cast<char>('0' + units % 10);
    if (decimals > 0)
        digits[n++] = '.';
    do
    {
        digits[n++] = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units != 0);
    // printf keeps the sign of a negative value that rounds to zero ("-0.00").
    if (std::signbit(value))
        digits[n++] = '-';
    for (size_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = 0;
    return n;
}

} // namespace PlExif
