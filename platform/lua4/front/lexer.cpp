/*
 * Cuts a 4.0 script into tokens, one for each call of next(), which skips blanks and comments and
 * picks a reader by the first character. The readers for names, numbers and strings gather their
 * text in the shared lexeme_, which each of them starts afresh. Errors quote that same buffer, so
 * it has to hold the text being read when one is raised. Bad input ends in a thrown SyntaxError,
 * worded with the last token and the current line.
 */
#include "platform/lua4/front/lexer.h"

#include <cstdio>
#include <cstdlib>

namespace lua4::front {

namespace {

// Indexed by token number minus TkAnd, so the order must be that of the token constants; the
// assertions below check only the sizes.
constexpr const char* kReserved[] = {"and",   "break", "do",     "else",   "elseif",
                                     "end",   "for",   "function", "if",   "in",
                                     "local", "nil",   "not",    "or",     "repeat",
                                     "return", "then", "until",  "while"};
// Indexed from TkName. An empty entry marks a token whose text varies, which makes error() quote
// lexeme_ instead.
constexpr const char* kOtherTokens[] = {"",   "..", "...", "==", ">=", "<=",
                                        "~=", "",   "",    "<eof>"};
static_assert(sizeof kReserved / sizeof *kReserved == TkName - TkAnd);
static_assert(sizeof kOtherTokens / sizeof *kOtherTokens == TkEos - TkName + 1);

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool isControl(int c) { return (c >= 0 && c < 32) || c == 127; }

// 4.0 prints its texts through C strings with fixed precisions.
std::string_view cut(std::string_view s, std::size_t n) {
    std::size_t nul = s.find('\0');
    if (nul != std::string_view::npos) s = s.substr(0, nul);
    return s.substr(0, n);
}

}  // namespace

Lexer::Lexer(std::string_view source, std::string_view chunkName)
    : src_(source), chunk_(chunkName) {
    // A first line starting with `#` is skipped, but its line break is left for next() to count,
    // so the lines after it keep their numbers.
    if (cur() == '#')
        while (cur() != '\n' && cur() != -1) advance();
}

std::string Lexer::tokenText(int tok) {
    if (tok < 256) return std::string(1, static_cast<char>(tok));
    if (tok < TkName) return kReserved[tok - TkAnd];
    return kOtherTokens[tok - TkName];
}

// The line reported is where reading stands now, not where the token began: an unfinished long
// string is reported at the last line of the source.
void Lexer::syntaxError(std::string_view message, std::string_view token) const {
    std::string m;
    m.append(cut(message, 99));
    m += ";\n  last token read: `";
    m.append(cut(token, 30));
    m += "' at line ";
    m += std::to_string(line_);
    m += " in ";
    m.append(cut(chunk_, 80));
    throw SyntaxError{std::move(m)};
}

void Lexer::error(std::string_view message, int tok) const {
    std::string text = tokenText(tok);
    syntaxError(message, text.empty() ? std::string_view(lexeme_) : std::string_view(text));
}

// The limit covers the opening quote or brackets too, as they are kept in lexeme_ until the string
// is complete.
void Lexer::save(char c) {
    if (lexeme_.size() >= kMaxLexeme) error("lexical element too long", TkString);
    lexeme_ += c;
}

// Sets t.text only for names, numbers and strings; for other tokens it keeps what it held before.
// t.line is taken after reading, so a string over several lines carries the line it ends on.
void Lexer::next(Token& t) {
    for (;;) {
        // Set again on each turn, so that skipped blanks and comments are not part of the token's
        // range.
        t.begin = pos_;
        int c = cur();
        switch (c) {
            case -1: t.tok = TkEos; t.line = line_; t.end = pos_; return;
            case '\n': newLine(); continue;
            case '-':
                advance();
                if (cur() != '-') { t.tok = '-'; break; }
                while (cur() != '\n' && cur() != -1) advance();
                continue;
            case '[':
                advance();
                // At a second `[` the first is already passed, and readLongString puts it back
                // into lexeme_ itself.
                if (cur() != '[') { t.tok = '['; break; }
                readLongString(t);
                break;
            case '=': case '<': case '>': case '~': {
                advance();
                if (cur() != '=') { t.tok = c; break; }
                advance();
                t.tok = c == '=' ? TkEq : c == '<' ? TkLe : c == '>' ? TkGe : TkNe;
                break;
            }
            case '"': case '\'': readString(t, c); break;
            case '$': syntaxError("unexpected `$' (pragmas are no longer supported)", "$");
            case '.':
                advance();
                if (cur() == '.') {
                    advance();
                    if (cur() == '.') { advance(); t.tok = TkDots; }
                    else t.tok = TkConcat;
                } else if (isDigit(cur())) {
                    // The dot of `.5` is already consumed, so the reader is told to put it in
                    // front.
                    readNumber(t, true);
                } else {
                    t.tok = '.';
                }
                break;
            default:
                // A line break is not among these blanks, because it has to go through newLine to
                // be counted.
                if (isSpace(c)) { advance(); continue; }
                if (isDigit(c)) { readNumber(t, false); break; }
                if (isAlpha(c) || c == '_') { readName(t); break; }
                if (isControl(c)) {
                    char buff[16];
                    std::snprintf(buff, sizeof buff, "0x%02X", static_cast<unsigned>(c));
                    syntaxError("invalid control char", buff);
                }
                advance();
                // Any other character is its own token, numbered below 256; whether it makes sense
                // is left to the caller.
                t.tok = c;
                break;
        }
        t.line = line_;
        t.end = pos_;
        return;
    }
}

void Lexer::readName(Token& t) {
    lexeme_.clear();
    while (isAlpha(cur()) || isDigit(cur()) || cur() == '_') saveAdvance();
    // A quick filter before the search: the reserved words have 2 (`do`) to 8 (`function`) letters
    // and begin with a to w. A new word outside these bounds would be taken for a name unless they
    // are widened.
    if (lexeme_.size() >= 2 && lexeme_.size() <= 8 && lexeme_[0] >= 'a' && lexeme_[0] <= 'w') {
        for (int i = TkAnd; i < TkName; ++i) {
            const char* word = kReserved[i - TkAnd];
            if (word[0] == lexeme_[0] && lexeme_ == word) {
                t.tok = i;
                return;
            }
        }
    }
    t.tok = TkName;
    t.text = lexeme_;
}

void Lexer::readNumber(Token& t, bool startsWithDot) {
    lexeme_.clear();
    if (startsWithDot) save('.');
    while (isDigit(cur())) saveAdvance();
    if (cur() == '.') {
        saveAdvance();
        // `1..2` stops here, after `1.` and a second dot; a script has to write `1 ..2` to join
        // the two.
        if (cur() == '.') {
            saveAdvance();
            error("ambiguous syntax (decimal point x string concatenation)", TkNumber);
        }
    }
    while (isDigit(cur())) saveAdvance();
    if (cur() == 'e' || cur() == 'E') {
        saveAdvance();
        if (cur() == '+' || cur() == '-') saveAdvance();
        while (isDigit(cur())) saveAdvance();
    }
    char* end = nullptr;
    // The loops above accept more than a number, such as `1e` or `.5.2`; strtod stops early on
    // these and leaves a rest. The value is dropped and the text kept as written, so `1e999`
    // passes although it overflows.
    std::strtod(lexeme_.c_str(), &end);
    if (end == lexeme_.c_str() || *end != '\0') error("malformed number", TkNumber);
    t.tok = TkNumber;
    t.text = lexeme_;
}

void Lexer::readString(Token& t, int delimiter) {
    lexeme_.clear();
    saveAdvance();
    while (cur() != delimiter) {
        int c = cur();
        // lexeme_ still begins with the quote, so the message shows the string as the script has
        // it.
        if (c == -1 || c == '\n') error("unfinished string", TkString);
        if (c != '\\') {
            saveAdvance();
            continue;
        }
        advance();
        c = cur();
        switch (c) {
            case 'a': save('\a'); advance(); break;
            case 'b': save('\b'); advance(); break;
            case 'f': save('\f'); advance(); break;
            case 'n': save('\n'); advance(); break;
            case 'r': save('\r'); advance(); break;
            case 't': save('\t'); advance(); break;
            case 'v': save('\v'); advance(); break;
            case '\n': save('\n'); newLine(); break;
            case -1: break;  // reported as unfinished above
            default:
                if (!isDigit(c)) {
                    // A character with no special meaning stands for itself, which is how `\"`
                    // gets a quote into the string without ending it.
                    saveAdvance();
                    break;
                }
                int value = 0;
                // At most three digits belong to the escape: `\0651` is the byte 65 followed by
                // the character 1, while `\300` is over 255 and refused.
                for (int i = 0; i < 3 && isDigit(cur()); ++i) {
                    value = value * 10 + (cur() - '0');
                    advance();
                }
                if (value > 255) error("escape sequence too large", TkString);
                save(static_cast<char>(value));
        }
    }
    saveAdvance();
    t.tok = TkString;
    t.text = lexeme_.substr(1, lexeme_.size() - 2);
}

// Inner pairs of brackets nest: in `[[a[[b]]c]]` depth goes to 1 and back to 0 before the last
// pair ends the string, giving `a[[b]]c`. No escapes are decoded.
void Lexer::readLongString(Token& t) {
    lexeme_.assign(1, '[');  // not = "[": GCC 12 then warns of an overlapping copy that cannot happen
    saveAdvance();
    // A line break right after the opening brackets is counted but not kept.
    if (cur() == '\n') newLine();
    int depth = 0;
    for (;;) {
        int c = cur();
        if (c == -1) error("unfinished long string", TkString);
        if (c == '\n') {
            save('\n');
            newLine();
        } else if (c == '[') {
            saveAdvance();
            if (cur() == '[') { ++depth; saveAdvance(); }
        } else if (c == ']') {
            saveAdvance();
            if (cur() == ']') {
                // The second `]` is saved after the loop, so lexeme_ has two brackets at each end
                // for substr to take off.
                if (depth == 0) break;
                --depth;
                saveAdvance();
            }
        } else {
            saveAdvance();
        }
    }
    saveAdvance();
    t.tok = TkString;
    t.text = lexeme_.substr(2, lexeme_.size() - 4);
}

}  // namespace lua4::front
