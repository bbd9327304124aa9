// Data access: turns a show's data name into bytes, from the folder data/ (development mode)
// or from the member of that name in the password-protected archive data.rar (packed mode).
// A `DataSource` value is the show's one source of data: the show state owns it and every
// consumer (script load, dofile, textures, alpha images, scenes) reads through it. The
// names are the same for both kinds and are used exactly as given (no case folding, no
// separator changes).
//
// The static members are the process-wide settings a source is chosen and read with (the
// development-mode flag of demo.ini, the archive password), the consumers' messages and
// the hooks of the hosts that watch the reads.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "archive/extract_reason.h"

class AudioReader;  // platform/audio/reader.h

namespace rarextract {
class ArchiveSession;
struct ExtractionContext;
struct SessionStats;
}  // namespace rarextract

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

    // A source of the kind the development-mode setting names at each read: the one a show
    // state has before a show is opened with a kind of its own.
    DataSource();
    explicit DataSource(Kind kind, ArchiveReads reads = ArchiveReads::Session);
    ~DataSource();
    DataSource(DataSource&&) noexcept;
    DataSource& operator=(DataSource&&) noexcept;

    Kind kind() const;
    bool folder() const { return kind() == Kind::Folder; }

    // The whole data file `name`. Folder: the file dataPath(name) with its bytes unchanged,
    // when it is a regular file of at most kMaxFileSize bytes (an empty file gives an empty
    // buffer). Archive: the member `name` of data.rar, decrypted with the password setting;
    // loads in the archive's order read it once in all. On failure `out` is empty and the
    // result false; nothing is printed (the consumer prints its own message, see below).
    bool readAll(const std::string& name, DataBuffer& out);

    // A file the script names by its path in the show's folder (dofile): under "data/" it
    // is that data file, read as readAll reads it (from an archive: the member named by
    // the rest of the path); any other path is read from the folder with the same rules.
    bool readShowFile(const std::string& path, DataBuffer& out);

    // The show file `path` opened to be read a piece at a time, for what is streamed rather
    // than read whole (the music). It is the file of that path in the show's folder for both
    // kinds: a release ships its music beside the archive. Null when it is not a regular
    // file that opens.
    std::unique_ptr<AudioReader> openStream(const std::string& path) const;

    // Why the last archive read of this source failed (Ok after a success).
    rarextract::ExtractReason lastExtractReason() const { return lastReason_; }
    // What the archive reads cost so far; null for a folder or before the first read.
    const rarextract::SessionStats* archiveStats() const;

    // The failure line of an unreadable data file: "Failed to unpack NAME" from an archive,
    // else `folderMessage` (one of the printers below, or none) with dataPath(name) when
    // `withPath`, else with the name.
    using FailurePrinter = void (*)(const std::string& nameOrPath);
    void printReadFailed(const std::string& name, FailurePrinter folderMessage, bool withPath) const;

    // --- process-wide settings ---

    // The development-mode flag: true unless demo.ini sets packed to 1. A show opened with
    // openedSource() gets a source of the kind it names then.
    static bool developmentMode();
    static void setDevelopmentMode(bool on);
    static DataSource openedSource() { return DataSource(developmentMode() ? Kind::Folder : Kind::Archive); }

    // The archive password setting. Until setArchivePassword is called, every extraction
    // uses the environment variable DEMO_ARCHIVE_PASSWORD, else the build's default. The value
    // is never printed or logged; the copy made for an extraction is wiped when it returns.
    static void setArchivePassword(const char* password);
    // Back to the environment/default setting; wipes the stored copy.
    static void clearArchivePassword();

    // "data/" + name.
    static std::string dataPath(const std::string& name);

    // Tools that explain failures set this: printUnpackFailed then passes the name and the
    // reason of the last archive read on, after its own line. The player sets none.
    using UnpackFailureReport = void (*)(const std::string& name, rarextract::ExtractReason reason);
    static void setUnpackFailureReport(UnpackFailureReport report);

    // Every failure line printed below (without its line end) is also passed here, for a
    // host that shows the last load's failures elsewhere (the player's overlay). Null: none.
    using LoadFailureNote = void (*)(const char* line);
    static void setLoadFailureNote(LoadFailureNote note);

    // Every data file a folder source reads, or tries to, is passed here with its path
    // before it is read, for a host that watches them (the player). Null: none.
    using DataReadNote = void (*)(const char* path);
    static void setDataReadNote(DataReadNote note);

    // The consumers' messages, on standard output.
    static void printUnpackFailed(const std::string& name);         // "Failed to unpack %s\n"
    static void printTextureLoadFailed(const std::string& name);    // "Failed to load texture %s\n"
    static void printSceneOpenFailed(const std::string& fullPath);  // "Couldn't open scene %s, does file exist?\n"
    // "Failed to load music %s\n" on standard error (the music's own failure has no console
    // line of its own on standard output), and to the load failure note.
    static void printMusicLoadFailed(const std::string& path);

private:
    static void noteDataRead(const std::string& path);
    bool extract(const std::string& name, DataBuffer& out);

    std::optional<Kind> kind_;  // none: the setting's
    ArchiveReads reads_ = ArchiveReads::Session;
    std::unique_ptr<rarextract::ArchiveSession> session_;
    std::unique_ptr<rarextract::ExtractionContext> scanContext_;  // EachFromStart: its window kept
    rarextract::ExtractReason lastReason_ = rarextract::ExtractReason::Ok;
};
