#include "resources/data/archive_password.h"

#include <cstdlib>
#include <cstring>

#include "archive/secret_page.h"
#include "default_password.h"  // kMaskedPassword, kPasswordMask

namespace {

// The built-in password, unmasked into `out` for one extraction (the caller wipes it). The
// arrays are volatile so that the compiler cannot unmask them at build time.
bool unmaskBuiltInPassword(char* out) {
    constexpr std::size_t n = sizeof kMaskedPassword - 1;
    static_assert(sizeof kPasswordMask == sizeof kMaskedPassword);
    if (n >= ArchivePassword::kCapacity) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(kMaskedPassword[i] ^ kPasswordMask[i]);
    out[n] = 0;
    return true;
}

bool copyFitting(const char* source, char* out) {
    const std::size_t n = std::strlen(source);
    if (n >= ArchivePassword::kCapacity) return false;
    std::memcpy(out, source, n + 1);
    return true;
}

}  // namespace

ArchivePassword::ArchivePassword() = default;

ArchivePassword::ArchivePassword(const char* given) {
    const char* p = given ? given : "";
    tooLong_ = std::strlen(p) >= kCapacity;
    if (tooLong_) return;
    given_ = std::make_unique<rarextract::SecretPage>(kCapacity);
    copyFitting(p, given_->text());
}

ArchivePassword::ArchivePassword(const ArchivePassword& other) : tooLong_(other.tooLong_) {
    if (!other.given_) return;
    given_ = std::make_unique<rarextract::SecretPage>(kCapacity);
    copyFitting(other.given_->text(), given_->text());
}

ArchivePassword& ArchivePassword::operator=(const ArchivePassword& other) {
    if (this != &other) *this = ArchivePassword(other);
    return *this;
}

// The page moves with its owner; the one left behind (if any) wipes itself as it goes.
ArchivePassword::ArchivePassword(ArchivePassword&& other) noexcept
    : given_(std::move(other.given_)), tooLong_(other.tooLong_) {
    other.tooLong_ = false;
}

ArchivePassword& ArchivePassword::operator=(ArchivePassword&& other) noexcept {
    if (this != &other) {
        given_ = std::move(other.given_);
        tooLong_ = other.tooLong_;
        other.tooLong_ = false;
    }
    return *this;
}

ArchivePassword::~ArchivePassword() = default;  // the page wipes itself

bool ArchivePassword::resolve(char* out) const {
    if (tooLong_) return false;
    if (given_) return copyFitting(given_->text(), out);
    if (const char* environment = std::getenv("DEMO_ARCHIVE_PASSWORD")) return copyFitting(environment, out);
    return unmaskBuiltInPassword(out);
}
