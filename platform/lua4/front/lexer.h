// The Lua 4.0 lexer: tokens with the lines they end on, and the text 4.0 quotes in its
// "last token read" messages.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace lua4::front {

enum Tok : int {
    // single characters are their own code (0..255)
    TkAnd = 256, TkBreak, TkDo, TkElse, TkElseif, TkEnd, TkFor, TkFunction, TkIf, TkIn,
    TkLocal, TkNil, TkNot, TkOr, TkRepeat, TkReturn, TkThen, TkUntil, TkWhile,
    TkName, TkConcat, TkDots, TkEq, TkGe, TkLe, TkNe, TkNumber, TkString, TkEos
};

struct Token {
    int tok = TkEos;
    int line = 1;           // line on which the token ends
    std::size_t begin = 0, end = 0;  // the token's bytes in the source
    std::string text;       // name, number text, or the string's bytes
};

// Thrown for every syntax error; `message` is complete, in 4.0's form.
struct SyntaxError {
    std::string message;
};

// Longest name, number or string the lexer accepts.
constexpr std::size_t kMaxLexeme = std::size_t(1) << 20;

class Lexer {
public:
    Lexer(std::string_view source, std::string_view chunkName);

    // Reads the next token into `t`.
    void next(Token& t);
    int line() const { return line_; }

    // "MESSAGE;\n  last token read: `TOKEN' at line N in CHUNK"
    [[noreturn]] void syntaxError(std::string_view message, std::string_view token) const;
    // As above, quoting `tok` the way 4.0 does (the last lexeme for names, strings, numbers).
    [[noreturn]] void error(std::string_view message, int tok) const;

    static std::string tokenText(int tok);

private:
    int cur() const { return pos_ < src_.size() ? static_cast<unsigned char>(src_[pos_]) : -1; }
    void advance() { ++pos_; }
    void save(char c);
    void saveAdvance() { save(static_cast<char>(cur())); advance(); }
    void newLine() { ++line_; advance(); }
    void readNumber(Token& t, bool startsWithDot);
    void readString(Token& t, int delimiter);
    void readLongString(Token& t);
    void readName(Token& t);

    std::string_view src_;
    std::string_view chunk_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::string lexeme_;  // raw text of the last name, number or string, as 4.0 keeps it
};

}  // namespace lua4::front
