// Data access: turns a show's data name into bytes, from the folder data/ (development mode)
// or from the member of that name in the password-protected archive data.rar (packed mode).
// A `DataSource` value is the show's one source of data: the show state owns it and every
// consumer (script load, dofile, textures, alpha images, scenes) reads through it. The
// names are the same for both kinds and are used exactly as given (no case folding, no
// separator changes).
//
// A source is made from the show's data settings (DataSettings: demo.ini's development-mode
// flag and the archive password), which the program chooses at start-up and hands to the show
// runner; its hooks (DataHooks) are set by the host that owns the show.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "archive/extract_reason.h"
#include "resources/data/archive_password.h"

namespace rarextract {
class ArchiveSession;
struct ExtractionContext;
struct SessionStats;
}  // namespace rarextract

// How a show reads its data: chosen at start-up (demo.ini's packed 1 leaves development mode)
// and handed to the show runner, which opens the show's source with it.
struct DataSettings {
    // Development mode reads data/, else the archive data.rar.
    bool developmentMode = true;
    ArchivePassword password{};
};

// What the host that owns a show hears of its source's reads; every hook is passed `host`.
// Null hooks: nothing is heard.
struct DataHooks {
    void* host = nullptr;
    // After "Failed to unpack NAME": the name and the reason of the source's last archive
    // read (tools that explain failures; the player sets none).
    void (*unpackFailureReport)(void* host, const std::string& name, rarextract::ExtractReason reason) = nullptr;
    // Every failure line printed (without its line end), for a host that shows the last
    // load's failures elsewhere (the player's overlay).
    void (*loadFailureNote)(void* host, const char* line) = nullptr;
    // Every data file a folder source reads, or tries to, with its path before it is read
    // (a host that watches them).
    void (*dataReadNote)(void* host, const char* path) = nullptr;
};

class DataSource {
public:
    enum class Kind { Folder, Archive };

    static constexpr const char* kDataDirectory = "data/";
    static constexpr const char* kArchiveFile = "data.rar";
    // The largest data file read from the folder, as the image loaders take.
    static constexpr std::size_t kMaxFileSize = 0x7FFFFFFF;

    // A malloc'ed block of bytes owned by the consumer; freed when the buffer goes out of
    // scope (or earlier with reset), also on the consumer's failure paths.
    class DataBuffer {
    public:
        DataBuffer() = default;
        // Takes ownership of a block from malloc.
        DataBuffer(unsigned char* data, std::size_t size) : data_(data), size_(size) {}
        ~DataBuffer() { reset(); }
        DataBuffer(DataBuffer&& other) noexcept;
        DataBuffer& operator=(DataBuffer&& other) noexcept;
        DataBuffer(const DataBuffer&) = delete;
        DataBuffer& operator=(const DataBuffer&) = delete;

        const unsigned char* data() const { return data_; }
        const char* chars() const { return reinterpret_cast<const char*>(data_); }
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        void reset();

    private:
        unsigned char* data_ = nullptr;
        std::size_t size_ = 0;
    };

    // How an archive source finds a member: through the session (the archive kept open and
    // indexed, a solid archive's decoding continued), or by a scan from the archive's start
    // for every read, as the reader's one-request form does (benchmarks compare the two).
    enum class ArchiveReads { Session, EachFromStart };

    // A folder source: the one a show state has before a show is opened with its settings.
    DataSource();
    explicit DataSource(Kind kind, ArchivePassword password = {}, ArchiveReads reads = ArchiveReads::Session);
    // Folder in development mode, else the archive, with the settings' password.
    explicit DataSource(const DataSettings& settings, ArchiveReads reads = ArchiveReads::Session);
    ~DataSource();
    DataSource(DataSource&&) noexcept;
    DataSource& operator=(DataSource&&) noexcept;

    Kind kind() const { return kind_; }
    bool folder() const { return kind() == Kind::Folder; }

    // The whole data file `name`. Folder: the file dataPath(name) with its bytes unchanged,
    // when it is a regular file of at most kMaxFileSize bytes (an empty file gives an empty
    // buffer). Archive: the member `name` of data.rar, decrypted with the source's password;
    // loads in the archive's order read it once in all. On failure `out` is empty and the
    // result false; nothing is printed (the consumer prints its own message, see below).
    bool readAll(const std::string& name, DataBuffer& out);

    // A file the script names by its path in the show's folder (dofile): under "data/" it
    // is that data file, read as readAll reads it (from an archive: the member named by
    // the rest of the path); any other path is read from the folder with the same rules.
    bool readShowFile(const std::string& path, DataBuffer& out);

    const DataHooks& hooks() const { return hooks_; }
    void setHooks(const DataHooks& hooks) { hooks_ = hooks; }

    // Why the last archive read of this source failed (Ok after a success).
    rarextract::ExtractReason lastExtractReason() const { return lastReason_; }
    // What the archive reads cost so far; null for a folder or before the first read.
    const rarextract::SessionStats* archiveStats() const;

    // The failure line of an unreadable data file: "Failed to unpack NAME" from an archive,
    // else `folderMessage` (one of the printers below, or none) with dataPath(name) when
    // `withPath`, else with the name.
    using FailurePrinter = void (DataSource::*)(const std::string& nameOrPath) const;
    void printReadFailed(const std::string& name, FailurePrinter folderMessage, bool withPath) const;

    // The consumers' messages, on standard output, each also to the load failure hook.
    // "Failed to unpack %s\n", then the unpack failure report with the last read's reason.
    void printUnpackFailed(const std::string& name) const;
    void printTextureLoadFailed(const std::string& name) const;    // "Failed to load texture %s\n"
    void printSceneOpenFailed(const std::string& fullPath) const;  // "Couldn't open scene %s, does file exist?\n"

    // "data/" + name.
    static std::string dataPath(const std::string& name);

    // "Failed to load music %s\n" on standard error (the music's own failure has no console
    // line of its own on standard output), and to the music failure note. The music module
    // is the process's, not a show's, so its note is the process's too: the host whose show
    // plays the music sets it (null: none).
    static void printMusicLoadFailed(const std::string& path);
    static void setMusicFailureNote(void (*note)(void* host, const char* line), void* host);
    // No note any more, when `host` is the one that set it.
    static void forgetMusicFailureNote(void* host);

private:
    void noteDataRead(const std::string& path) const;
    void printFailure(const char* format, const std::string& name) const;
    bool extract(const std::string& name, DataBuffer& out);

    Kind kind_ = Kind::Folder;
    ArchiveReads reads_ = ArchiveReads::Session;
    ArchivePassword password_;
    DataHooks hooks_;
    // Where each extraction's password is unmasked or copied: a page kept out of core dumps,
    // made at the first extraction and wiped after every one.
    std::unique_ptr<rarextract::SecretPage> passwordPage_;
    std::unique_ptr<rarextract::ArchiveSession> session_;
    std::unique_ptr<rarextract::ExtractionContext> scanContext_;  // EachFromStart: its window kept
    rarextract::ExtractReason lastReason_ = rarextract::ExtractReason::Ok;
};
