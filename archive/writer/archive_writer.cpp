/*
 * Turns a list of paths into member entries and writes them as one archive. collectInputs resolves
 * files and folders to pairs of path and name; writeArchive takes these in order through reading,
 * packing, optional enciphering and header writing, with one packer serving the whole archive.
 * Failures travel up as a false return with the text in `error`, and the output object's
 * destructor deletes an archive that was not closed successfully.
 */
#include "archive/writer/archive_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "archive/block_header.h"
#include "archive/crc32.h"
#include "archive/writer/header_writer.h"
#include "archive/writer/member_cipher.h"

namespace rarwriter {
namespace fs = std::filesystem;

namespace {

std::string memberName(const fs::path& relative) {
    std::string name = relative.generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

bool addFile(const fs::path& path, const std::string& name, std::vector<InputFile>& files, std::string& error) {
    // The limit counts bytes, so a name with multi-byte characters reaches it sooner.
    if (name.size() > rarextract::kMaxNameBytes) {
        error = "name too long for the archive format (" + std::to_string(name.size()) + " bytes, at most " +
                std::to_string(rarextract::kMaxNameBytes) + "): " + name;
        return false;
    }
    files.push_back({path.string(), name});
    return true;
}

// Collects every path before adding one, because directory iteration has no specified order and
// sorting makes the member order repeatable. With root `a`, the file a/b/c.txt gets the name
// b\c.txt.
bool addFolder(const fs::path& root, std::vector<InputFile>& files, std::string& error) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // A file whose type cannot be read is skipped; its error is kept apart from `ec`, which
        // would end the walk.
        if (fs::is_regular_file(it->path(), typeError)) found.push_back(it->path());
    }
    if (ec) {
        // A failed step can leave the iterator at the end, where it must not be dereferenced, so
        // the root is named instead.
        error = "cannot read " + (it == end ? root.string() : it->path().string()) + ": " + ec.message();
        return false;
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& p : found)
        if (!addFile(p, memberName(p.lexically_relative(root)), files, error)) return false;
    return true;
}

// The open archive; removed unless kept.
class OutputFile {
public:
    ~OutputFile() {
        if (file_) std::fclose(file_);
        if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
    }
    bool create(const std::string& path, std::string& error) {
        // O_EXCL makes creation fail on an existing file, so nothing is overwritten.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            error = errno == EEXIST ? path + " already exists; remove it or choose another name"
                                    : "cannot create " + path + ": " + std::strerror(errno);
            return false;
        }
        // Set only once the file is ours: the destructor unlinks this path, and after a failed
        // open it could belong to an earlier archive.
        path_ = path;
        file_ = ::fdopen(fd, "wb");
        if (!file_) ::close(fd);
        return file_ != nullptr || fail(error);
    }
    bool write(const std::vector<std::uint8_t>& bytes, std::string& error) {
        if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size()) return true;
        return fail(error);
    }
    bool close(std::string& error) {
        std::FILE* f = file_;
        // Cleared first because fclose ends the stream even when it fails, and the destructor must
        // not close it again.
        file_ = nullptr;
        // Buffered bytes may reach the disk only here, so a full disk can show up this late; the
        // archive counts as kept only afterwards.
        if (std::fclose(f) != 0) return fail(error);
        kept_ = true;
        return true;
    }

private:
    // Reads errno, so it has to run directly after the call that failed.
    bool fail(std::string& error) {
        error = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    std::string path_;
    std::FILE* file_ = nullptr;
    bool kept_ = false;
};

bool readWhole(const InputFile& in, std::vector<std::uint8_t>& data, std::time_t& mtime, std::string& error) {
    int fd = ::open(in.path.c_str(), O_RDONLY);
    struct stat st {};
    // The size comes from the open descriptor, so it belongs to the file that is then read.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = "cannot read " + in.path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxMemberSize) {
        error = in.path + " is too large for the archive format (" + std::to_string(st.st_size) +
                " bytes; members must stay below 4 GiB)";
        ::close(fd);
        return false;
    }
    mtime = st.st_mtime;
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        // read may return less than asked, hence the loop; 0 means the file ended before the size
        // seen above. Bytes appended since then are not read.
        if (n <= 0) {
            error = "cannot read " + in.path + ": " + (n < 0 ? std::strerror(errno) : "the file shrank while reading");
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}

// Serves only the progress total: a file that cannot be examined counts as 0 here, and its error
// surfaces when it is read.
std::uint64_t totalSize(const std::vector<InputFile>& files) {
    std::uint64_t total = 0;
    for (const InputFile& f : files) {
        struct stat st {};
        if (::stat(f.path.c_str(), &st) == 0) total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

}  // namespace

bool collectInputs(const std::vector<std::string>& paths, std::vector<InputFile>& files, std::string& error) {
    for (const std::string& p : paths) {
        std::error_code ec;
        fs::file_status st = fs::status(p, ec);
        if (ec || !fs::exists(st)) {
            error = "cannot read " + p + ": " + (ec ? ec.message() : "no such file or folder");
            return false;
        }
        if (fs::is_directory(st)) {
            if (!addFolder(p, files, error)) return false;
        } else if (fs::is_regular_file(st)) {
            // A file given directly keeps only its last path component: docs/a.txt becomes a.txt.
            if (!addFile(p, memberName(fs::path(p).filename()), files, error)) return false;
        } else {
            error = p + " is neither a file nor a folder";
            return false;
        }
    }
    return true;
}

bool writeArchive(const std::string& archive, const std::vector<InputFile>& files, const WriteOptions& options,
                  std::string& error) {
    OutputFile out;
    if (!out.create(archive, error) || !out.write(archiveStart(options.pack.solid), error)) return false;
    MemberPacker packer(options.pack);
    std::uint64_t total = options.progress ? totalSize(files) : 0, before = 0;
    bool encrypt = !options.password.empty();
    std::vector<std::uint8_t> data;
    for (const InputFile& in : files) {
        std::time_t mtime = 0;
        if (!readWhole(in, data, mtime, error)) return false;
        // `before` holds the sizes of the finished members: after members of 100 and 50 bytes, 20
        // bytes into the third reports 170.
        PackedMember packed = packer.pack(data.data(), data.size(), encrypt, [&](std::size_t done) {
            if (options.progress) options.progress(before + done, total);
        });
        before += data.size();
        // Enciphering comes after packing and before the size check and header, so packedSize
        // counts the bytes really written.
        if (encrypt) encipherMember(packed.data, options.password.c_str());
        if (packed.data.size() > 0xFFFFFFFFull) {
            error = in.path + " does not fit the archive format once packed";
            return false;
        }
        FileEntry e;
        e.name = in.name;
        e.packedSize = static_cast<std::uint32_t>(packed.data.size());
        e.unpackedSize = static_cast<std::uint32_t>(data.size());
        rarextract::buildCrcTable();
        // The CRC covers the unpacked, unencrypted bytes, with the usual all-ones start and final
        // complement.
        e.crc = ~rarextract::crc32(0xFFFFFFFFu, data.data(), data.size());
        e.dosTime = dosTime(mtime);
        e.method = packed.method;
        e.encrypted = encrypt;
        e.solidMember = packed.solidMember;
        if (!out.write(fileHeader(e), error) || !out.write(packed.data, error)) return false;
    }
    // Every earlier return leaves the archive unkept, so `out` deletes it on the way out.
    return out.close(error);
}

}  // namespace rarwriter
