// Writes the example show's scene as the fuzz target's seed. Usage: scene-fuzz-seed FILE
#include <cstdio>

#include "examples/generator/example_scene.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto bytes = buildExampleScene();
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) return 1;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
