/*
 * Reads a beats file into a grid, or into a reason why it cannot be used. The scanner steps
 * through the text and the main loop takes one assignment at a time, storing the four names it
 * knows and parsing the values of others only to get past them. Checks on the collected values
 * follow, and BeatGrid::listed has the last word on order and tempo. Each failure returns at once
 * with the problem set and the grid unknown.
 */
#include "app/beats/beats_file.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A scanner over the chunk's text: names, numbers, "=", "{", "}", "," and "--" comments.
class Scanner {
public:
    // Only a view is kept, and name() returns views into it, so the text must outlive the scanner
    // and its names.
    explicit Scanner(std::string_view text) : text_(text) {}

    bool atEnd() {
        skipSpace();
        return pos_ >= text_.size();
    }
    // Moves past the character only on a match, so a caller can try one alternative after another.
    bool take(char c) {
        skipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) return ++pos_, true;
        return false;
    }
    std::string_view name() {
        skipSpace();
        const std::size_t from = pos_;
        while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        // A word that starts with a digit is no name; the position goes back to its start.
        if (from < pos_ && std::isdigit(static_cast<unsigned char>(text_[from]))) return pos_ = from, std::string_view();
        return text_.substr(from, pos_ - from);
    }
    // A plain decimal number with an optional sign, fraction and exponent.
    bool number(double& out) {
        skipSpace();
        std::size_t end = pos_;
        if (end < text_.size() && (text_[end] == '-' || text_[end] == '+')) ++end;
        const std::size_t digits = end;
        // Gathers whatever could belong to a number and leaves the judgement to strtod. Looking at
        // end - 1 stays in bounds, as a sign at the very start was consumed above.
        while (end < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[end])) || text_[end] == '.' ||
                                      text_[end] == 'e' || text_[end] == 'E' ||
                                      ((text_[end] == '-' || text_[end] == '+') &&
                                       (text_[end - 1] == 'e' || text_[end - 1] == 'E'))))
            ++end;
        // Forty characters and the terminator fit the buffer, which is needed because strtod wants
        // a terminated string and a view has none.
        if (end == digits || end - pos_ > 40) return false;
        char buffer[48];
        text_.copy(buffer, end - pos_, pos_);
        buffer[end - pos_] = '\0';
        char* stop = nullptr;
        out = std::strtod(buffer, &stop);
        // strtod must use up the whole run: it stops after 1.2 in "1.2.3", which is refused, as is
        // 1e999 for overflowing to infinity. The position has not moved yet, so the caller can
        // still try a table.
        if (stop != buffer + (end - pos_) || !std::isfinite(out)) return false;
        pos_ = end;
        return true;
    }

private:
    void skipSpace() {
        // Loops because a comment may be followed by more space or another comment.
        for (;;) {
            while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            if (text_.substr(pos_, 2) != "--") return;
            while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// "{ n, n, ... }" (a trailing comma allowed).
bool readTable(Scanner& s, std::vector<double>& out, std::string& problem) {
    // A name assigned twice keeps its last table.
    out.clear();
    if (!s.take('{')) return problem = "a table was expected", false;
    if (s.take('}')) return true;
    for (double v;;) {
        if (out.size() >= kMaxBeatsFileNumbers) return problem = "a table holds too many numbers", false;
        if (!s.number(v)) return problem = "a table holds something other than numbers", false;
        out.push_back(v);
        if (s.take('}')) return true;
        if (!s.take(',')) return problem = "a table is not closed", false;
        // Accepts "{ 1, 2, }": after the second comma the brace ends the table before another
        // number is asked for.
        if (s.take('}')) return true;
    }
}

}  // namespace

BeatsFile readBeatsFile(std::string_view text) {
    BeatsFile f;
    Scanner s(text);
    // A bpm left at 0 is outside the grid's bounds, so the tempo then comes from the mean distance
    // of the beats.
    double bpm = 0, meter = 4;
    std::vector<double> beats, bars, other;
    while (!s.atEnd()) {
        const std::string_view name = s.name();
        // Statements such as "local x = 1" end here, since no "=" follows the first word.
        if (name.empty() || !s.take('=')) return f.problem = "not a beats file (only assignments are read)", f;
        bool ok = true;
        double v = 0;
        if (name == "beats") ok = readTable(s, beats, f.problem);
        else if (name == "bars") ok = readTable(s, bars, f.problem);
        else if (name == "bpm") ok = s.number(bpm);
        else if (name == "meter") ok = s.number(meter);
        else ok = s.number(v) || readTable(s, other, f.problem);
        if (!ok) {
            // readTable sets its own reason; a failed number leaves none, so it is named here.
            if (f.problem.empty()) f.problem = std::string(name) + " is not a number";
            return f;
        }
    }
    if (beats.empty()) return f.problem = "it lists no beats", f;
    // Checked while still a double, so that 3.5 is refused and not cut to 3 by the cast below.
    if (meter != std::floor(meter) || meter < 1 || meter > BeatGrid::kMaxMeter)
        return f.problem = "its meter is not a whole number of beats from 1 to 64", f;
    for (double beat : beats)
        if (std::abs(beat) > BeatGrid::kMaxMusicTime)
            return f.problem = "a beat lies more than 1000000 seconds from the start of the music", f;
    // Only the first bar counts. Beats 0.5, 1, 1.5, 2 with a first bar at 1 make the beat at 0.5
    // number -1.
    f.grid = BeatGrid::listed(beats, bars.empty() ? beats.front() : bars.front(), bpm, int(meter));
    if (!f.grid.known()) f.problem = "its beats are not in ascending order or give no tempo";
    return f;
}
