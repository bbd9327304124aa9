// The password an archive source decrypts with: a value given at start-up, else the
// environment variable DEMO_ARCHIVE_PASSWORD (read at each extraction), else the build's
// default. A given value is kept in a secret page (archive/secret_page.h) and every copy of
// it is wiped when it goes; it is never printed or logged.
#pragma once
#include <cstddef>
#include <memory>

namespace rarextract {
class SecretPage;
}

class ArchivePassword {
public:
    // The archive reader takes at most 255 password characters.
    static constexpr std::size_t kCapacity = 256;

    // The environment's, else the build's default.
    ArchivePassword();
    // `given` (null reads as ""). One that does not fit is kept as unusable rather than
    // silently shortened: extractions then fail instead of decrypting with another key.
    explicit ArchivePassword(const char* given);
    ArchivePassword(const ArchivePassword& other);
    ArchivePassword& operator=(const ArchivePassword& other);
    ArchivePassword(ArchivePassword&& other) noexcept;
    ArchivePassword& operator=(ArchivePassword&& other) noexcept;
    ~ArchivePassword();

    bool given() const { return given_ != nullptr || tooLong_; }

    // The password for one extraction into `out` (kCapacity bytes), which the caller wipes
    // once the extraction returns; false when it does not fit.
    bool resolve(char* out) const;

private:
    std::unique_ptr<rarextract::SecretPage> given_;  // null: the environment's or the default
    bool tooLong_ = false;
};
