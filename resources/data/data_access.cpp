/*
 * Loads whole data files into malloc'ed buffers, from the folder or out of the archive, and prints
 * the lines that report failed loads. A read empties the caller's buffer first and fills it only
 * on success. An archive read puts the password into a reusable page, extracts through a kept
 * session or scan context, wipes the page and records the reason. The unpack report passes on that
 * recorded reason, so a failure has to be printed before the next archive read replaces it.
 */
#include "resources/data/data_access.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "archive/archive_session.h"
#include "archive/extraction.h"
#include "archive/secret_page.h"

namespace {

// The music's failure note (see setMusicFailureNote).
struct MusicFailureNote {
    void (*note)(void* host, const char* line) = nullptr;
    void* host = nullptr;
};
MusicFailureNote g_musicFailureNote;

// The one whole-file reader of a folder source.
bool readFile(const std::string& path, DataSource::DataBuffer& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = false;
    long length = -1;
    // A folder or a device opens too, and its end position says nothing about its bytes.
    struct stat status {};
    const bool regular = fstat(fileno(f), &status) == 0 && S_ISREG(status.st_mode);
    // The length stays -1 when the file is not regular or the seek or ftell fails, and the range
    // check below then rejects it.
    if (regular && std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length >= 0 && static_cast<unsigned long>(length) <= DataSource::kMaxFileSize &&
        std::fseek(f, 0, SEEK_SET) == 0) {
        std::size_t size = static_cast<std::size_t>(length);
        // One spare byte so that an empty file still gets a real (non-null) block.
        auto* data = static_cast<unsigned char*>(std::malloc(size + 1));
        // A short read counts as a failure, so a file that shrank after it was measured is not
        // handed over half filled.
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

// The failure line `format` with `name`, on `out`; also passed (as much as a line of the
// overlay shows) to `note` when there is one.
void printFailureLine(const char* format, const std::string& name, std::FILE* out,
                      void (*note)(void* host, const char* line), void* host) {
    if (out == stderr) std::fflush(stdout);  // the lines in the order they arose
    std::fprintf(out, format, name.c_str());
    std::fprintf(out, "\n");
    if (!note) return;
    // The note's copy is cut to 159 characters and a terminator; the printed line above is whole.
    char line[160];
    std::snprintf(line, sizeof line, format, name.c_str());
    note(host, line);
}

}  // namespace

DataSource::DataSource() = default;
// Opens nothing: the archive session or scan context is made at the first extraction.
DataSource::DataSource(Kind kind, ArchivePassword password, ArchiveReads reads)
    : kind_(kind), reads_(reads), password_(std::move(password)) {}
DataSource::DataSource(const DataSettings& settings, ArchiveReads reads)
    : DataSource(settings.developmentMode ? Kind::Folder : Kind::Archive, settings.password, reads) {}
DataSource::~DataSource() = default;
DataSource::DataSource(DataSource&&) noexcept = default;
DataSource& DataSource::operator=(DataSource&&) noexcept = default;

bool DataSource::readAll(const std::string& name, DataBuffer& out) {
    out.reset();
    if (kind() == Kind::Archive) return extract(name, out);
    const std::string path = dataPath(name);
    noteDataRead(path);
    return readFile(path, out);
}

bool DataSource::readShowFile(const std::string& path, DataBuffer& out) {
    const std::string prefix = kDataDirectory;
    // "data/a.lua" becomes the name "a.lua", and a folder source puts the prefix back in dataPath.
    // The bare "data/" leaves no name, so it is treated as an ordinary path.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return readAll(path.substr(prefix.size()), out);
    out.reset();
    noteDataRead(path);
    return readFile(path, out);
}

bool DataSource::extract(const std::string& name, DataBuffer& out) {
    if (!passwordPage_) passwordPage_ = std::make_unique<rarextract::SecretPage>(ArchivePassword::kCapacity);
    char* password = passwordPage_->text();
    // A password that does not fit ends the read before the archive is touched.
    if (!password_.resolve(password)) {
        passwordPage_->wipe();
        lastReason_ = rarextract::ExtractReason::PasswordTooLong;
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
    // Wiped before the result is looked at, so success and failure both leave the page clear.
    passwordPage_->wipe();
    if (lastReason_ != rarextract::ExtractReason::Ok) return false;
    // The buffer takes over the extracted block and later gives it to std::free.
    out = DataBuffer(data, size);
    return true;
}

const rarextract::SessionStats* DataSource::archiveStats() const {
    // Only session reads are counted; a source that scans from the start for each read never makes
    // a session and gives null.
    return session_ ? &session_->stats() : nullptr;
}

void DataSource::printReadFailed(const std::string& name, FailurePrinter folderMessage, bool withPath) const {
    // With a null folderMessage a folder source prints nothing, while an archive source still
    // prints its unpack line.
    if (kind() == Kind::Archive) printUnpackFailed(name);
    else if (folderMessage) (this->*folderMessage)(withPath ? dataPath(name) : name);
}

DataSource::DataBuffer::DataBuffer(DataBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

DataSource::DataBuffer& DataSource::DataBuffer::operator=(DataBuffer&& other) noexcept {
    // Without this check a self-move would free the block and then keep nothing of it.
    if (this != &other) {
        reset();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

// Clearing the pointer after the free makes a repeated reset, or the destructor after one,
// harmless.
void DataSource::DataBuffer::reset() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

std::string DataSource::dataPath(const std::string& name) { return kDataDirectory + name; }

void DataSource::noteDataRead(const std::string& path) const {
    if (hooks_.dataReadNote) hooks_.dataReadNote(hooks_.host, path.c_str());
}

void DataSource::printFailure(const char* format, const std::string& name) const {
    printFailureLine(format, name, stdout, hooks_.loadFailureNote, hooks_.host);
}

void DataSource::printUnpackFailed(const std::string& name) const {
    printFailure("Failed to unpack %s", name);
    if (hooks_.unpackFailureReport) hooks_.unpackFailureReport(hooks_.host, name, lastReason_);
}

void DataSource::printTextureLoadFailed(const std::string& name) const { printFailure("Failed to load texture %s", name); }

void DataSource::printSceneOpenFailed(const std::string& fullPath) const {
    printFailure("Couldn't open scene %s, does file exist?", fullPath);
}

void DataSource::printMusicLoadFailed(const std::string& path) {
    printFailureLine("Failed to load music %s", path, stderr, g_musicFailureNote.note, g_musicFailureNote.host);
}

void DataSource::setMusicFailureNote(void (*note)(void* host, const char* line), void* host) {
    g_musicFailureNote = {note, host};
}

void DataSource::forgetMusicFailureNote(void* host) {
    // Comparing hosts protects a successor: if A sets a note, B replaces it and A then forgets,
    // B's note stays.
    if (g_musicFailureNote.host == host) g_musicFailureNote = {};
}
