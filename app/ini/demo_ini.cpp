#include "app/ini/demo_ini.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A cursor over the text with the three directives the formats use.
struct Scanner {
    std::string_view text;
    std::size_t pos = 0;

    void skipSpace() {
        while (pos < text.size() && isSpace(text[pos])) ++pos;
    }
    // An ordinary character must match exactly; a mismatch is left unread.
    bool literal(char c) {
        if (pos >= text.size() || text[pos] != c) return false;
        ++pos;
        return true;
    }
    // %d: white space, an optional sign, at least one digit. Values beyond the int range
    // saturate. A sign without digits is consumed, as formatted input cannot put it back.
    bool integer(int* out) {
        skipSpace();
        bool negative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
            negative = text[pos++] == '-';
        long long value = 0;
        std::size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (value <= INT_MAX) value = value * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0) return false;
        if (negative) value = -value;
        *out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
        return true;
    }
    // %lf for plain decimals: white space, an optional sign, digits with at most one point,
    // at least one digit. What was read before a failure stays consumed.
    bool decimal(double* out) {
        skipSpace();
        const std::size_t start = pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        std::size_t digits = 0;
        bool point = false;
        while (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || (text[pos] == '.' && !point))) {
            if (text[pos] == '.')
                point = true;
            else
                ++digits;
            ++pos;
        }
        if (digits == 0) return false;
        *out = std::strtod(std::string(text.substr(start, pos - start)).c_str(), nullptr);
        return true;
    }
    // One format "KEY %d\n" or "KEY %lf\n": the key, white space, the number, white space.
    template <class Number>
    void scan(std::string_view key, Number* out) {
        for (char c : key)
            if (!literal(c)) return;
        skipSpace();
        Number value = 0;
        if constexpr (std::is_same_v<Number, int>) {
            if (!integer(&value)) return;
        } else {
            if (!decimal(&value)) return;
        }
        *out = value;
        skipSpace();
    }
    // "KEY %dx%d\n": each number as it is scanned (a width without "xH" is kept).
    void scanSize(std::string_view key, int* width, int* height) {
        for (char c : key)
            if (!literal(c)) return;
        skipSpace();
        if (!integer(width) || !literal('x') || !integer(height)) return;
        skipSpace();
    }
};

// Only the first scans can ever match, and white space runs are the only unbounded part; a
// larger file is read no further.
constexpr std::size_t kMaxRead = 1 << 20;

}  // namespace

DemoIniSettings scanDemoIni(std::string_view text) {
    DemoIniSettings settings;
    settings.found = true;
    Scanner scanner{text};
    scanner.scan("packed", &settings.packed);
    scanner.scan("setup", &settings.setup);
    scanner.scan("zb24bit", &settings.zb24bit);
    scanner.scanSize("window", &settings.windowWidth, &settings.windowHeight);
    scanner.scan("bpm", &settings.bpm);
    scanner.scan("beatoffset", &settings.beatOffset);
    scanner.scan("rpb", &settings.rpb);
    return settings;
}

std::filesystem::path showFolder(const std::filesystem::path& working, const std::filesystem::path& program) {
    std::error_code ec;
    const auto has = [&ec](const std::filesystem::path& p) { return std::filesystem::is_regular_file(p, ec); };
    if (has(working / "demo.ini") || has(working / "data" / "script.lua")) return working;
    if (!program.empty() && has(program / "demo.ini")) return program;
    return working;
}

DemoIniSettings readDemoIni(const char* path, bool quiet) {
    std::FILE* file = std::fopen(path, "r");
    if (!file) {
        if (!quiet) std::printf("No demo.ini, defaulting to unpacked data\n");
        return DemoIniSettings{};
    }
    std::string text;
    char chunk[4096];
    std::size_t got = 0;
    while (text.size() < kMaxRead && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    return scanDemoIni(text);
}
