// Writes a stub-shaped PE image (the resources sfxpack needs, no code) to the file named by its
// argument, for the tests that run sfxpack as a program without a Windows build at hand.
#include "tests/fixtures/PeBuilder.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make-test-stub OUT.EXE\n");
        return 2;
    }
    const pltest::Bytes image = pltest::BuildPeImage(pltest::StubResources());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    return out ? 0 : 1;
}
