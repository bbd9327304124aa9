// The password the commands take, from -p or from the first line of a file, held in a secret
// page (kept out of core dumps, wiped on exit). The -p argument is wiped where it stood.
#pragma once
#include <string>

#include "archive/secret_page.h"

namespace demorar {

class PasswordInput {
public:
    bool given() const { return given_; }
    // Null when no password was given.
    const char* text() const { return given_ ? page_.text() : nullptr; }
    // From a -p argument; wipes the argument. False with `error` when empty or too long.
    bool takeArgument(char* argument, std::string& error);
    // From the first line of `path`, without its line end.
    bool readFile(const std::string& path, std::string& error);

private:
    bool take(const char* text, std::size_t size, const std::string& source, std::string& error);
    rarextract::SecretPage page_;
    bool given_ = false;
};

}  // namespace demorar
