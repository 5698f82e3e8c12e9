// Writes fuzzing seeds made by the fixtures: a stub-shaped PE image (the stub's resources and
// version block, relocations behind them) and, when a second path is given, an icon file.
#include "tests/fixtures/IconBuilder.h"
#include "tests/fixtures/PeBuilder.h"

#include <fstream>

namespace
{

void Write(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        return 2;
    Write(argv[1], pltest::BuildPeImage(pltest::StubResources(), pltest::Bytes(64, 0x11)));
    if (argc == 3)
        Write(argv[2], pltest::BuildIconFile({{16, 0x00C000}, {32, 0xFF00FF}, {0, 0, true}}));
    return 0;
}
