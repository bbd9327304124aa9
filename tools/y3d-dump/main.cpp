// y3d-dump [--check] FILE: a scene file's chunk tree and what the player's reader makes of
// it. With --check only the damage found is printed (what the reader met, then the values
// and links no scene means, y3d_check.h), and the exit code says whether there was any (0
// sound, 1 damaged or unreadable, 2 usage).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene/y3d_check.h"
#include "scene/y3d_import_record.h"
#include "scene/y3d_reader.h"
#include "tools/y3d-dump/scene_dump.h"

int main(int argc, char** argv) {
    bool check = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: y3d-dump [--check] FILE\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--check") == 0 && !check) check = true;
        else if (!path && argv[i][0] != '-') path = argv[i];
        else path = nullptr, i = argc;
    }
    if (!path) {
        std::fprintf(stderr, "usage: y3d-dump [--check] FILE\n");
        return 2;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "y3d-dump: cannot read %s\n", path);
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    Y3dReader reader;
    reader.recordChunks(!check);
    auto scene = reader.read(bytes.data(), bytes.size());
    if (!check) {
        std::printf("file: %s, %zu bytes\n", path, bytes.size());
        printChunkTree(stdout, reader.chunks());
        printScene(stdout, *scene);
        y3d::ImportRecord record;
        if (y3d::findImportRecord(bytes.data(), bytes.size(), record)) {
            std::printf("imported from: %s, options:", record.source.c_str());
            for (const std::string& a : record.arguments) std::printf(" %s", a.c_str());
            std::printf("%s\n", record.arguments.empty() ? " none" : "");
        }
    }
    std::vector<std::string> damage = sceneProblems(*scene);
    if (!reader.damage().empty()) damage.insert(damage.begin(), reader.damage());
    if (damage.empty()) {
        std::printf(check ? "%s: sound\n" : "damage: none\n", path);
        return 0;
    }
    for (const std::string& line : damage) {
        if (check) std::printf("%s: damaged: %s\n", path, line.c_str());
        else std::printf("damage: %s\n", line.c_str());
    }
    return check ? 1 : 0;
}
