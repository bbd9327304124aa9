/*
 * Fills the secret page with a password from an argument or from a file's first line, and sets
 * given_, which text() depends on, once the password is accepted. An argument is checked and
 * copied by take, while readFile reads straight into the page and checks the length there.
 */
#include "tools/demo-rar/password_input.h"

#include <fcntl.h>
#include <string.h>  // explicit_bzero
#include <unistd.h>

#include <cstring>

#include "archive/crypt20.h"

namespace demorar {

bool PasswordInput::take(const char* text, std::size_t size, const std::string& source, std::string& error) {
    if (size == 0) {
        error = source + " is empty";
        return false;
    }
    if (size > rarextract::kMaxPassword) {
        error = "the password is longer than " + std::to_string(rarextract::kMaxPassword) + " characters";
        return false;
    }
    page_.wipe();
    std::memcpy(page_.text(), text, size);
    given_ = true;
    return true;
}

bool PasswordInput::takeArgument(char* argument, std::string& error) {
    bool ok = take(argument, std::strlen(argument), "the password of -p", error);
    // Runs whether or not take accepted the text, so a refused password is erased from argv as
    // well.
    explicit_bzero(argument, std::strlen(argument));
    rarextract::clearVectorRegisters();
    return ok;
}

bool PasswordInput::readFile(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read the password file " + path;
        return false;
    }
    // Read into the secret page itself, one byte past the longest password to tell it apart.
    char* buffer = page_.text();
    // The second extra byte leaves room for a carriage return: a password of full length followed
    // by \r\n is still accepted. The page must hold at least this many bytes.
    const std::size_t capacity = rarextract::kMaxPassword + 2;
    std::size_t got = 0;
    bool lineEnded = false, failed = false;
    while (got < capacity && !lineEnded) {
        ssize_t n = ::read(fd, buffer + got, capacity - got);
        if (n < 0) failed = true;
        if (n <= 0) break;
        // Cutting n back to the newline's index leaves the line end out of got: reading "ab\ncd"
        // gives n = 2.
        for (ssize_t i = 0; i < n && !lineEnded; ++i)
            if (buffer[got + i] == '\n') lineEnded = true, n = i;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > 0 && buffer[got - 1] == '\r') --got;
    // Erases whatever was read beyond the first line and terminates the password.
    std::memset(buffer + got, 0, page_.size() - got);
    if (failed) {
        page_.wipe();
        error = "cannot read the password file " + path;
        return false;
    }
    if (got == 0) {
        error = "the password file " + path + " is empty";
        return false;
    }
    if (got > rarextract::kMaxPassword) {
        page_.wipe();
        error = "the password is longer than " + std::to_string(rarextract::kMaxPassword) + " characters";
        return false;
    }
    given_ = true;
    rarextract::clearVectorRegisters();
    return true;
}

}  // namespace demorar
