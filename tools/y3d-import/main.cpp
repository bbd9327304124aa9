// y3d-import [options] INPUT OUTPUT.y3d: makes a .y3d scene from the files 3D tools export.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/y3d-import/child_limits.h"
#include "tools/y3d-import/convert/import_scene.h"

namespace {

// Turns the command line into one import run and its exit code: 0 for success, 1 for a failed
// import, 2 for wrong usage. main answers a help request first, then has parse fill an Arguments,
// and passes convert to runLimited together with the time and memory limits. convert reads the
// source, plans the textures if a folder was given, builds the scene in memory, and only then
// writes images and, last, the scene file. Errors and notes go to stderr, the report to stdout.
const char kUsage[] =
    "usage: y3d-import [options] INPUT OUTPUT.y3d\n"
    "  --fps N              frames per second the animation is sampled at (30)\n"
    "  --ticks-per-frame N  key time units per frame (160)\n"
    "  --animation N        which of the file's animations to convert (0)\n"
    "  --scale F            scale the whole scene by F (1)\n"
    "  --textures DIR       copy the images the materials use into DIR: only images,\n"
    "                       only from the input's folder, as PNG files where the player\n"
    "                       cannot read them, never over another file (a name of its\n"
    "                       own instead, reported)\n"
    "  --allow-outside      copy images from outside the input's folder too\n"
    "  --texture-prefix P   put P before every image file name in the scene\n"
    "  --report             print what was converted and what was dropped\n"
    "  --time-limit S       stop the import library after S seconds (60)\n"
    "  --memory-limit GB    stop it when it needs more than GB gigabytes (8)\n";

// Files of this size or more are announced before they are written.
constexpr std::size_t kLargeFile = 64u << 20;

// An empty `why` prints the usage text alone, as when no file was named.
int usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "y3d-import: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// The whole text must be a number inside the range, so "30x", an empty string and NaN are refused
// while "1e3" passes. `out` is overwritten even when the result is false.
bool number(const std::string& text, double low, double high, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0 && out >= low && out <= high;
}

struct Arguments {
    ImportOptions options;
    // An empty `textures` means that no images are copied.
    std::string input, output, textures;
    bool report = false;
    ChildLimits limits;
    std::vector<std::string> given;  // the options as given, for the import record
};

namespace fs = std::filesystem;

// `path` as seen from `folder` (both made absolute), for a record that survives moving the
// show's folder as a whole.
std::string relativeTo(const std::string& path, const fs::path& folder) {
    // Both paths are resolved before they are compared, so links and ".." do not distort the
    // result: /show/src/a.gltf seen from /show/scenes is ../src/a.gltf.
    std::error_code ec;
    const fs::path to = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path relative = to.lexically_relative(fs::weakly_canonical(folder, ec));
    // There is no relative path between, for example, two drives; the full path is recorded then.
    return relative.empty() ? to.string() : relative.string();
}

// The import record: the source and the options as seen from the output's folder, where
// development mode runs the import again.
void recordImport(Arguments& a) {
    std::error_code ec;
    const fs::path folder = fs::absolute(a.output, ec).parent_path();
    a.options.recordSource = relativeTo(a.input, folder);
    a.options.recordArguments = a.given;
    // The recorded arguments are a copy of `given`, so one index fits both. The folder after
    // --textures is rewritten because it was typed relative to the current directory, not to the
    // output's folder. The bound i + 1 also copes with an empty list.
    for (std::size_t i = 0; i + 1 < a.given.size(); ++i)
        if (a.given[i] == "--textures") a.options.recordArguments[i + 1] = relativeTo(a.given[i + 1], folder);
}

// Empty on success, otherwise the usage error.
std::string parse(int argc, char** argv, Arguments& a) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // These two are the options without a value; everything else that starts with "--" takes
        // the next argument.
        if (arg == "--report" || arg == "--allow-outside") {
            (arg == "--report" ? a.report : a.options.allowOutside) = true;
            // --report changes only what is printed, not the scene, so it stays out of the record.
            if (arg != "--report") a.given.push_back(arg);
            continue;
        }
        // A single dash does not make an option: "-x" counts as a file name.
        if (arg.rfind("--", 0) != 0) {
            files.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) return arg + " needs a value";
        // The next argument is taken as the value whatever it looks like, so "--scale -1" ends as
        // a bad value and not as an unknown option.
        const std::string value = argv[++i];
        a.given.insert(a.given.end(), {arg, value});
        double v = 0;
        // A number out of range fails its own branch and falls through to the list of numeric
        // options at the end, which tells a bad value from an unknown option. A new numeric option
        // must be added in both places. Whole-number settings drop the fraction, so 29.97 becomes
        // 29. When an option is repeated, the last value holds.
        if (arg == "--fps" && number(value, 1, 1000, v)) a.options.fps = static_cast<int>(v);
        else if (arg == "--ticks-per-frame" && number(value, 1, 100000, v)) a.options.ticksPerFrame = static_cast<int>(v);
        else if (arg == "--animation" && number(value, 0, 1e6, v)) a.options.animation = static_cast<int>(v);
        else if (arg == "--scale" && number(value, 1e-6, 1e6, v)) a.options.scale = static_cast<float>(v);
        else if (arg == "--textures") a.textures = value, a.options.convertImages = true;
        else if (arg == "--texture-prefix") a.options.texturePrefix = value;
        else if (arg == "--time-limit" && number(value, 0.01, 1e6, v)) a.limits.seconds = v;
        else if (arg == "--memory-limit" && number(value, 0.01, 1e6, v)) a.limits.gigabytes = v;
        else if (arg == "--fps" || arg == "--ticks-per-frame" || arg == "--animation" || arg == "--scale" ||
                 arg == "--time-limit" || arg == "--memory-limit")
            return "bad value for " + arg + ": " + value;
        else return "unknown option " + arg;
    }
    // No files at all gives an empty string, the same as success; main tells the two apart by the
    // input, which is still empty.
    if (files.size() != 2) return files.empty() ? "" : "give one input and one output file";
    a.input = files[0], a.output = files[1];
    recordImport(a);
    return {};
}

// Reading, converting and writing; the exit code.
int convert(const Arguments& a) {
    // The importer owns the scene it reads, so it has to live until the conversion and the texture
    // planning are done.
    Assimp::Importer importer;
    std::string why;
    const aiScene* scene = readSourceScene(importer, a.input, why);
    if (!scene) {
        std::fprintf(stderr, "y3d-import: cannot read %s: %s\n", a.input.c_str(), why.c_str());
        return 1;
    }
    ImportReport report;
    // A copy, because the arguments are const here; texture planning and conversion both work with
    // this one.
    ImportOptions options = a.options;
    std::vector<TextureFile> textures;
    if (!a.textures.empty()) {
        // A bare file name such as "a.gltf" has no parent path, so the current directory stands in
        // for the input's folder.
        const std::string folder = std::filesystem::path(a.input).parent_path().string();
        textures = planTextures(*scene, folder.empty() ? "." : folder, a.textures, options, report);
    }
    const ImportResult result = convertScene(*scene, options, report);
    // Notes are printed before the result is checked, so they also appear when the conversion
    // fails.
    for (const std::string& line : report.notes) std::fprintf(stderr, "y3d-import: %s: %s\n", a.output.c_str(), line.c_str());
    if (result.ok && result.bytes.size() >= kLargeFile)
        std::fprintf(stderr, "y3d-import: writing %s: %.1f MB\n", a.output.c_str(), result.bytes.size() / 1048576.0);
    if (!result.ok) {
        std::fprintf(stderr, "y3d-import: cannot convert %s: %s\n", a.input.c_str(), result.error.c_str());
        return 1;
    }
    // Images are written only after the scene converted, so a failed conversion leaves none
    // behind. If writing them fails, the scene file is not touched.
    if (!a.textures.empty() && !writeTextures(textures, a.textures, report, why)) {
        std::fprintf(stderr, "y3d-import: %s\n", why.c_str());
        return 1;
    }
    std::ofstream out(a.output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(result.bytes.data()), static_cast<std::streamsize>(result.bytes.size()));
    // Closing flushes the buffered bytes, so an error such as a full disk shows up in the check
    // below. The same check catches a file that could not be opened.
    out.close();
    if (!out) {
        std::fprintf(stderr, "y3d-import: cannot write %s\n", a.output.c_str());
        return 1;
    }
    // Reached only after the scene file is written; a failed import prints no report.
    if (a.report) {
        for (const std::string& line : report.converted) std::printf("converted: %s\n", line.c_str());
        for (const std::string& line : report.dropped) std::printf("dropped: %s\n", line.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Looked for before parsing, so help is shown even when other arguments are wrong, and it goes
    // to stdout with exit code 0.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    Arguments a;
    const std::string bad = parse(argc, argv, a);
    // Covers both a usage error and a call without files, so past this line input and output are
    // both set.
    if (!bad.empty() || a.input.empty()) return usage(bad);
    // The import library's readers can crash, loop or allocate without end on some files they
    // accept (a glTF skin without inverse bind matrices, a PLY header without elements).
    return runLimited(a.input, a.limits, [&] { return convert(a); });
}
