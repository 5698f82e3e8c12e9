// Fixed-point texts: whatever FixedText writes is what printf's "%.Nf" writes, over the values
// EXIF rationals give, ties and signs included.

#include "ExifNumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

using namespace PlExif;

namespace
{

std::string Printf(double v, int decimals)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// Checks one value; answers whether the fast path wrote it.
bool Same(double v, int decimals)
{
    char out[32];
    const size_t n = FixedText(v, decimals, out);
    if (n != 0)
    {
        EXPECT_EQ(Printf(v, decimals), std::string(out, n)) << v << " with " << decimals;
        EXPECT_EQ('\0', out[n]);
    }
    return n != 0;
}

TEST(FixedText, EdgeValuesMatchPrintfOrAreLeftToIt)
{
    const double values[] = {0.0,    -0.0,   0.5,     1.5,     2.5,       0.125,  0.375,
                             -0.001, -0.004, 0.005,   0.015,   1.005,     2.675,  1e-9,
                             99.995, 999.5,  4294967295.0 / 1, 1.0 / 3,   2.0 / 3, -1.0 / 3,
                             1e11,   1e12,   1e300,   INFINITY, -INFINITY, NAN};
    for (double v : values)
        for (int decimals = 0; decimals <= 6; ++decimals)
            Same(v, decimals);
    // Out of range precisions are left to printf.
    char out[32];
    EXPECT_EQ(0u, FixedText(1.0, 7, out));
    EXPECT_EQ(0u, FixedText(1.0, -1, out));
}

TEST(FixedText, RationalsMatchPrintfAndMostTakeTheFastPath)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<uint32_t> any;
    std::uniform_int_distribution<uint32_t> small(0, 5000);
    size_t fast = 0, total = 0;
    for (int i = 0; i < 20000; ++i)
    {
        const bool wide = i % 4 == 0;
        const uint32_t num = wide ? any(random) : small(random);
        const uint32_t den = (wide ? any(random) : small(random)) | 1;
        const double q = (i % 3 == 0 ? -1.0 : 1.0) * double(num) / double(den);
        for (int decimals : {0, 1, 2})
        {
            fast += Same(q, decimals);
            ++total;
        }
    }
    EXPECT_GT(fast, total * 9 / 10);
}

} // namespace
