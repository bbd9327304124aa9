// Data access: turns a show's data name into bytes, from the folder data/ (development mode)
// or from the member of that name in the password-protected archive data.rar (packed mode).
// Every consumer (script load, textures, scenes) goes through here; the names are the same in
// both modes and are used exactly as given (no case folding, no separator changes).
#pragma once
#include <cstddef>
#include <string>

#include "archive/extract_reason.h"

namespace DataSource {

// The process-wide development-mode flag: true unless demo.ini sets packed to 1.
bool developmentMode();
void setDevelopmentMode(bool on);

// The archive password setting. Until setArchivePassword is called, every extraction uses
// the environment variable DEMO_ARCHIVE_PASSWORD, else the build's default. The value is
// never printed or logged; the copy made for an extraction is wiped when it returns.
void setArchivePassword(const char* password);
// Back to the environment/default setting; wipes the stored copy.
void clearArchivePassword();

constexpr const char* kDataDirectory = "data/";
constexpr const char* kArchiveFile = "data.rar";

// A malloc'ed block of bytes owned by the consumer; freed when the buffer goes out of scope
// (or earlier with reset), also on the consumer's failure paths.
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

// "data/" + name.
std::string dataPath(const std::string& name);

// The member `name` of data.rar, decrypted with the password setting. On failure `out` is
// empty and the result false; nothing is printed (the consumer prints its own message).
// Every extraction of the process runs on one archive context.
bool extract(const std::string& name, DataBuffer& out);

// Why the last extract failed (Ok after a success or before any extraction).
rarextract::ExtractReason lastExtractReason();

// Tools that explain failures set this: printUnpackFailed then passes the name and the
// reason of the last extraction on, after its own line. The player sets none.
using UnpackFailureReport = void (*)(const std::string& name, rarextract::ExtractReason reason);
void setUnpackFailureReport(UnpackFailureReport report);

// Every failure line printed below (without its line end) is also passed here, for a host
// that shows the last load's failures elsewhere (the player's overlay). Null: none.
using LoadFailureNote = void (*)(const char* line);
void setLoadFailureNote(LoadFailureNote note);

// Development mode: the whole file dataPath(name), bytes unchanged. Packed mode: extract.
bool readAll(const std::string& name, DataBuffer& out);

// Development mode: every data file a consumer reads, or tries to (scenes through readAll,
// texture images), is passed here with its path before it is read, for a host that watches
// them (the player). Null: none. Consumers that open a data file themselves call
// noteDataRead with its path first.
using DataReadNote = void (*)(const char* path);
void setDataReadNote(DataReadNote note);
void noteDataRead(const std::string& path);

// The consumers' messages, on standard output.
void printUnpackFailed(const std::string& name);          // "Failed to unpack %s\n"
void printTextureLoadFailed(const std::string& name);     // "Failed to load texture %s\n"
void printSceneOpenFailed(const std::string& fullPath);   // "Couldn't open scene %s, does file exist?\n"
// "Failed to load music %s\n" on standard error (the music's own failure has no console line
// of its own on standard output), and to the load failure note.
void printMusicLoadFailed(const std::string& path);

}  // namespace DataSource
