/*
 * Writes an archive by streaming each input file through a packer and an optional cipher into one
 * output file. Each member gets a provisional header first, then its data, and the header is
 * written again in place once the CRC, packed size and method are known. A member that does not
 * shrink in the windowed path is cut off again and stored from a second read. Failures travel up
 * as false with a message in `error`, and the first one ends the whole archive before it is
 * finished.
 */
#include "archive/writer/archive_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "archive/crc32.h"
#include "archive/writer/header_writer.h"
#include "archive/writer/member_cipher.h"
#include "archive/writer/output_file.h"

namespace rarwriter {

namespace {

// Bytes read and packed at a time.
constexpr std::size_t kReadWindow = 1u << 20;
// Members up to this size are packed whole when the multimedia trial is allowed (it codes
// the whole member both ways); larger ones go through LZ in windows.
constexpr std::uint64_t kWholeMemberLimit = 32u << 20;
// The most packed bytes a member's header can give while a signed 32-bit count holds them.
constexpr std::uint64_t kMaxPackedSize = (1ull << 31) - 1;

// One input file, open.
class InputReader {
public:
    // Also runs after a failed open(), where fd_ is still -1 if no descriptor was had. Each reader
    // is meant for one open(), since a second would overwrite the descriptor held here.
    ~InputReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool open(const InputFile& in, std::string& error) {
        path_ = in.path;
        fd_ = ::open(in.path.c_str(), O_RDONLY | O_CLOEXEC);
        // The checks use fstat on the open descriptor, so they describe the file that will be read
        // even if the path is replaced meanwhile.
        if (fd_ < 0 || ::fstat(fd_, &st_) != 0) return fail(std::strerror(errno), error);
        if (!S_ISREG(st_.st_mode)) return fail("not a regular file", error);
        if (static_cast<std::uint64_t>(st_.st_size) > kMaxMemberSize) {
            error = in.path + " is too large for the archive (" + std::to_string(st_.st_size) +
                    " bytes; members must stay below 2 GiB, as readers count the bytes left in a signed 32-bit number)";
            return false;
        }
        return true;
    }
    // The size as it was at open(). Callers read exactly this many bytes, so data appended later
    // is left out and a file cut short makes read() fail.
    std::uint64_t size() const { return static_cast<std::uint64_t>(st_.st_size); }
    std::time_t mtime() const { return st_.st_mtime; }
    // The next `n` bytes of the file (n no more than what is left); fails on a short file.
    bool read(std::vector<std::uint8_t>& out, std::size_t n, std::string& error) {
        out.resize(n);
        std::size_t done = 0;
        while (done < n) {
            ssize_t got = ::read(fd_, out.data() + done, n - done);
            // A signal may interrupt the call before any byte arrives; that is retried. A return
            // of 0 is the end of the file, an error here because n bytes were promised.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return fail(got < 0 ? std::strerror(errno) : "the file shrank while reading", error);
            done += static_cast<std::size_t>(got);
        }
        return true;
    }
    bool rewind(std::string& error) {
        return ::lseek(fd_, 0, SEEK_SET) == 0 || fail(std::strerror(errno), error);
    }

private:
    // Returns false in every case, so that callers can set the message and leave in one statement.
    bool fail(const char* why, std::string& error) {
        error = "cannot read " + path_ + ": " + why;
        return false;
    }
    std::string path_;
    int fd_ = -1;
    struct stat st_ {};
};

// Packed bytes on their way into the archive: enciphered when there is a password, and
// counted.
class PackedSink {
public:
    PackedSink(OutputFile& out, const char* password) : out_(out) {
        // An empty password counts as none, the same test that sets `encrypted` in writeMember;
        // the two must agree, or the header would misdescribe the data.
        if (password && *password) cipher_ = std::make_unique<MemberCipher>(password);
    }
    bool put(std::vector<std::uint8_t>& bytes, bool last, std::string& error) {
        if (cipher_) cipher_->seal(bytes, last);
        // Counted after sealing, so the total is what the archive really holds and what the header
        // must give as the packed size.
        count_ += bytes.size();
        bool ok = out_.write(bytes, error);
        // Emptied so that the caller can fill the same buffer again without writing these bytes
        // twice.
        bytes.clear();
        return ok;
    }
    std::uint64_t count() const { return count_; }

private:
    OutputFile& out_;
    std::unique_ptr<MemberCipher> cipher_;
    std::uint64_t count_ = 0;
};

// Turns one member's progress into the whole run's: with members of 10 and 30 bytes, 5 bytes into
// the second are reported as 10 + 5 of 40.
struct Progress {
    const WriteOptions& options;
    std::uint64_t total = 0, before = 0;
    PackProgress member() const {
        if (!options.progress) return {};
        // The callback captures this object, so it must outlive the packing; the one in
        // writeArchive lasts for all members.
        return [this](std::size_t done) { options.progress(before + done, total); };
    }
};

// The member's bytes as they are, in windows. Gives the CRC of what it read.
bool storeMember(InputReader& in, OutputFile& out, const char* password, std::uint32_t& crc, std::uint64_t& packed,
                 std::string& error) {
    PackedSink sink(out, password);
    std::vector<std::uint8_t> window;
    // The running CRC starts with all bits set, is carried from window to window and is inverted
    // at the end, which gives the same value as one pass over the whole file.
    crc = 0xFFFFFFFFu;
    for (std::uint64_t left = in.size(); left > 0;) {
        std::size_t n = left < kReadWindow ? static_cast<std::size_t>(left) : kReadWindow;
        if (!in.read(window, n, error)) return false;
        crc = rarextract::crc32(crc, window.data(), n);
        left -= n;
        if (!sink.put(window, left == 0, error)) return false;
    }
    std::vector<std::uint8_t> none;
    if (!sink.put(none, true, error)) return false;
    crc = ~crc;
    packed = sink.count();
    return true;
}

// The member packed in windows; `storeInstead` when it came out no smaller.
bool packMemberInWindows(InputReader& in, OutputFile& out, MemberPacker& packer, const char* password,
                         const Progress& progress, PackedMember& packed, std::uint32_t& crc, std::uint64_t& packedSize,
                         bool& storeInstead, std::string& error) {
    PackedSink sink(out, password);
    std::vector<std::uint8_t> window, bytes;
    PackProgress report = progress.member();
    packer.begin(password && *password);
    crc = 0xFFFFFFFFu;
    for (std::uint64_t left = in.size(); left > 0;) {
        std::size_t n = left < kReadWindow ? static_cast<std::size_t>(left) : kReadWindow;
        if (!in.read(window, n, error)) return false;
        crc = rarextract::crc32(crc, window.data(), n);
        left -= n;
        packer.feed(window.data(), n, bytes, report);
        if (!sink.put(bytes, false, error)) return false;
    }
    // The packer may still hold output after the last window; end() hands it over, and this is the
    // put that tells the cipher the data is complete.
    packed = packer.end(bytes);
    if (!sink.put(bytes, true, error)) return false;
    crc = ~crc;
    packedSize = sink.count();
    // Compares the sealed size, not the bare packer output, with the file's size. The packed bytes
    // are already in the archive by now, so writeMember has to remove them when this says so.
    storeInstead = packer.shouldStore(in.size(), packedSize);
    return true;
}

// The member read and packed whole, for the multimedia trial.
bool packMemberWhole(InputReader& in, OutputFile& out, MemberPacker& packer, const char* password,
                     const Progress& progress, PackedMember& packed, std::uint32_t& crc, std::uint64_t& packedSize,
                     std::string& error) {
    std::vector<std::uint8_t> data;
    // Holds the entire file in memory, which the caller bounds with kWholeMemberLimit.
    if (!in.read(data, static_cast<std::size_t>(in.size()), error)) return false;
    crc = ~rarextract::crc32(0xFFFFFFFFu, data.data(), data.size());
    bool encrypt = password && *password;
    packed = packer.pack(data.data(), data.size(), encrypt, progress.member());
    PackedSink sink(out, password);
    if (!sink.put(packed.data, true, error)) return false;
    packedSize = sink.count();
    return true;
}

// Expects `out` to stand at the end of the previous member, and leaves it at the end of this one.
// On failure the partial member stays in the output; the caller gives up on the archive.
bool writeMember(OutputFile& out, MemberPacker& packer, const InputFile& file, const WriteOptions& options,
                 Progress& progress, std::string& error) {
    InputReader in;
    if (!in.open(file, error)) return false;
    FileEntry e;
    e.name = file.name;
    e.dosTime = dosTime(in.mtime());
    e.encrypted = options.password && *options.password;
    e.unpackedSize = static_cast<std::uint32_t>(in.size());
    const std::uint64_t headerAt = out.size();
    // Reserves the header's place while crc, packedSize and method are still unset. The final
    // header must have the same length, or it would run into the data or leave a gap.
    if (!out.write(fileHeader(e), error)) return false;
    const std::uint64_t dataAt = out.size();

    PackedMember packed;
    std::uint32_t crc = 0;
    std::uint64_t packedSize = 0;
    bool storeInstead = false;
    // A file of exactly 32 MiB (33554432 bytes) still goes whole; one byte more goes through
    // windows, as does any file with the multimedia trial off or method 0. Only the windowed path
    // can set storeInstead.
    bool whole = options.pack.multimedia && options.pack.method != 0 && in.size() <= kWholeMemberLimit;
    bool ok = whole ? packMemberWhole(in, out, packer, options.password, progress, packed, crc, packedSize, error)
                    : packMemberInWindows(in, out, packer, options.password, progress, packed, crc, packedSize,
                                          storeInstead, error);
    if (!ok) return false;
    if (storeInstead) {
        // Drops the method and solid flag of the abandoned packing, so that the header does not
        // describe data that is no longer there.
        packed = PackedMember{};
        std::uint32_t again = 0;
        // The order matters: the packed bytes are cut back to just behind the header, then the
        // file is read again from its start.
        if (!out.truncate(dataAt, error) || !in.rewind(error) ||
            !storeMember(in, out, options.password, again, packedSize, error))
            return false;
        // The header takes the first pass's CRC but the data comes from the second, so both passes
        // must have seen the same bytes.
        if (again != crc) {
            error = "cannot read " + file.path + ": it changed while it was packed";
            return false;
        }
    }
    // Checked before the cast to 32 bits below. The unpacked limit does not cover this, since
    // packed or sealed data can be larger than the file.
    if (packedSize > kMaxPackedSize) {
        error = file.path + " does not fit the archive once packed (" + std::to_string(packedSize) + " bytes)";
        return false;
    }
    progress.before += in.size();
    e.packedSize = static_cast<std::uint32_t>(packedSize);
    e.crc = crc;
    e.method = packed.method;
    e.solidMember = packed.solidMember;
    return out.writeAt(headerAt, fileHeader(e), error);
}

// A file that cannot be examined adds nothing here; the total serves only progress reports, and
// writeMember reports the error when it opens the file.
std::uint64_t totalSize(const std::vector<InputFile>& files) {
    std::uint64_t total = 0;
    for (const InputFile& f : files) {
        struct stat st {};
        if (::stat(f.path.c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

}  // namespace

bool writeArchive(const std::string& archive, const std::vector<InputFile>& files, const WriteOptions& options,
                  std::string& error) {
    // Done before any member, as crc32 works from this table.
    rarextract::buildCrcTable();
    OutputFile out(options.temporaryFile);
    if (!out.create(archive, error) || !out.write(archiveStart(options.pack.solid), error)) return false;
    // One packer serves all members in the order of `files`, so what it keeps from one member is
    // there for the next; the order is part of the result.
    MemberPacker packer(options.pack);
    Progress progress{options};
    if (options.progress) progress.total = totalSize(files);
    for (const InputFile& in : files)
        if (!writeMember(out, packer, in, options, progress, error)) return false;
    // Reached only when every member was written; an empty list gets here too, with just the
    // archive's start written.
    return out.finish(error);
}

}  // namespace rarwriter
