#include "resources/data/data_access.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string.h>  // explicit_bzero
#include <sys/stat.h>

#include "archive/archive_session.h"
#include "archive/extraction.h"
#include "archive/secret_page.h"
#include "platform/audio/reader.h"
#include "default_password.h"  // kMaskedPassword, kPasswordMask

namespace {

bool gDevelopmentMode = true;

// The archive reader takes at most 255 password characters.
constexpr std::size_t kPasswordCapacity = 256;
char gPassword[kPasswordCapacity];
bool gPasswordSet = false;
bool gPasswordTooLong = false;

// The reason of the last archive read of any source, for the failure report.
rarextract::ExtractReason gLastReason = rarextract::ExtractReason::Ok;
DataSource::UnpackFailureReport gFailureReport = nullptr;
DataSource::LoadFailureNote gLoadFailureNote = nullptr;
DataSource::DataReadNote gDataReadNote = nullptr;

// Where each extraction's password is unmasked or copied: a page kept out of core dumps,
// wiped after every extraction.
rarextract::SecretPage& passwordPage() {
    static rarextract::SecretPage* const page = new rarextract::SecretPage(kPasswordCapacity);
    return *page;
}

// The built-in password, unmasked into `out` for one extraction (the caller wipes it). The
// arrays are volatile so that the compiler cannot unmask them at build time.
bool unmaskBuiltInPassword(char* out) {
    constexpr std::size_t n = sizeof kMaskedPassword - 1;
    static_assert(sizeof kPasswordMask == sizeof kMaskedPassword);
    if (n >= kPasswordCapacity) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(kMaskedPassword[i] ^ kPasswordMask[i]);
    out[n] = 0;
    return true;
}

// Copies the password for one extraction into `out`; false when it does not fit.
bool resolvePassword(char* out) {
    const char* source = nullptr;
    if (gPasswordSet) {
        if (gPasswordTooLong) return false;
        source = gPassword;
    } else {
        source = std::getenv("DEMO_ARCHIVE_PASSWORD");
        if (!source) return unmaskBuiltInPassword(out);
    }
    std::size_t n = std::strlen(source);
    if (n >= kPasswordCapacity) return false;
    std::memcpy(out, source, n + 1);
    return true;
}

// The one whole-file reader of a folder source.
bool readFile(const std::string& path, DataSource::DataBuffer& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = false;
    long length = -1;
    // A folder or a device opens too, and its end position says nothing about its bytes.
    struct stat status {};
    const bool regular = fstat(fileno(f), &status) == 0 && S_ISREG(status.st_mode);
    if (regular && std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length >= 0 && static_cast<unsigned long>(length) <= DataSource::kMaxFileSize &&
        std::fseek(f, 0, SEEK_SET) == 0) {
        std::size_t size = static_cast<std::size_t>(length);
        // One spare byte so that an empty file still gets a real (non-null) block.
        auto* data = static_cast<unsigned char*>(std::malloc(size + 1));
        if (data && std::fread(data, 1, size, f) == size) {
            out = DataSource::DataBuffer(data, size);
            ok = true;
        } else {
            std::free(data);
        }
    }
    std::fclose(f);
    return ok;
}

void printFailure(const char* format, const std::string& name, std::FILE* out = stdout) {
    if (out == stderr) std::fflush(stdout);  // the lines in the order they arose
    std::fprintf(out, format, name.c_str());
    std::fprintf(out, "\n");
    if (!gLoadFailureNote) return;
    char line[160];  // as much as a line of the overlay shows
    std::snprintf(line, sizeof line, format, name.c_str());
    gLoadFailureNote(line);
}

}  // namespace

DataSource::DataSource() = default;
DataSource::DataSource(Kind kind, ArchiveReads reads) : kind_(kind), reads_(reads) {}
DataSource::~DataSource() = default;
DataSource::DataSource(DataSource&&) noexcept = default;
DataSource& DataSource::operator=(DataSource&&) noexcept = default;

DataSource::Kind DataSource::kind() const {
    if (kind_) return *kind_;
    return gDevelopmentMode ? Kind::Folder : Kind::Archive;
}

bool DataSource::readAll(const std::string& name, DataBuffer& out) {
    out.reset();
    if (kind() == Kind::Archive) return extract(name, out);
    const std::string path = dataPath(name);
    noteDataRead(path);
    return readFile(path, out);
}

bool DataSource::readShowFile(const std::string& path, DataBuffer& out) {
    const std::string prefix = kDataDirectory;
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return readAll(path.substr(prefix.size()), out);
    out.reset();
    noteDataRead(path);
    return readFile(path, out);
}

std::unique_ptr<AudioReader> DataSource::openStream(const std::string& path) const {
    return openFileReader(path.c_str(), 0, 0);
}

bool DataSource::extract(const std::string& name, DataBuffer& out) {
    char* password = passwordPage().text();
    if (!resolvePassword(password)) {
        passwordPage().wipe();
        lastReason_ = gLastReason = rarextract::ExtractReason::PasswordTooLong;
        return false;
    }
    unsigned char* data = nullptr;
    std::uint32_t size = 0;
    if (reads_ == ArchiveReads::EachFromStart) {
        if (!scanContext_) scanContext_ = std::make_unique<rarextract::ExtractionContext>();
        lastReason_ = rarextract::extract(*scanContext_, name.c_str(), kArchiveFile, password, data, size);
    } else {
        if (!session_) session_ = std::make_unique<rarextract::ArchiveSession>(kArchiveFile);
        lastReason_ = session_->extract(name.c_str(), password, data, size);
    }
    gLastReason = lastReason_;
    passwordPage().wipe();
    if (lastReason_ != rarextract::ExtractReason::Ok) return false;
    out = DataBuffer(data, size);
    return true;
}

const rarextract::SessionStats* DataSource::archiveStats() const {
    return session_ ? &session_->stats() : nullptr;
}

void DataSource::printReadFailed(const std::string& name, FailurePrinter folderMessage, bool withPath) const {
    if (kind() == Kind::Archive) printUnpackFailed(name);
    else if (folderMessage) folderMessage(withPath ? dataPath(name) : name);
}

bool DataSource::developmentMode() { return gDevelopmentMode; }
void DataSource::setDevelopmentMode(bool on) { gDevelopmentMode = on; }

void DataSource::setArchivePassword(const char* password) {
    clearArchivePassword();
    const char* p = password ? password : "";
    std::size_t n = std::strlen(p);
    gPasswordSet = true;
    // A password that does not fit is kept as "unusable" rather than silently shortened:
    // extractions then fail instead of decrypting with a different key.
    gPasswordTooLong = n >= kPasswordCapacity;
    if (!gPasswordTooLong) std::memcpy(gPassword, p, n + 1);
}

void DataSource::clearArchivePassword() {
    explicit_bzero(gPassword, sizeof gPassword);
    gPasswordSet = false;
    gPasswordTooLong = false;
}

DataSource::DataBuffer::DataBuffer(DataBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

DataSource::DataBuffer& DataSource::DataBuffer::operator=(DataBuffer&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void DataSource::DataBuffer::reset() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

std::string DataSource::dataPath(const std::string& name) { return kDataDirectory + name; }

void DataSource::setUnpackFailureReport(UnpackFailureReport report) { gFailureReport = report; }
void DataSource::setLoadFailureNote(LoadFailureNote note) { gLoadFailureNote = note; }
void DataSource::setDataReadNote(DataReadNote note) { gDataReadNote = note; }

void DataSource::noteDataRead(const std::string& path) {
    if (gDataReadNote) gDataReadNote(path.c_str());
}

void DataSource::printUnpackFailed(const std::string& name) {
    printFailure("Failed to unpack %s", name);
    if (gFailureReport) gFailureReport(name, gLastReason);
}

void DataSource::printTextureLoadFailed(const std::string& name) { printFailure("Failed to load texture %s", name); }

void DataSource::printSceneOpenFailed(const std::string& fullPath) {
    printFailure("Couldn't open scene %s, does file exist?", fullPath);
}

void DataSource::printMusicLoadFailed(const std::string& path) {
    printFailure("Failed to load music %s", path, stderr);
}
