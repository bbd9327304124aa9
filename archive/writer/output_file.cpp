/*
 * Builds a file under a hidden temporary name in the destination folder and gives it the final
 * name as the last step. create must succeed first, then the writes run in any number, and finish
 * ends the work. A failed write or finish, or destruction before finish, ends in discard, which
 * closes the descriptor and unlinks the temporary.
 */
#include "archive/writer/output_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rarwriter {

namespace {

std::string existsText(const std::string& path) { return path + " already exists; remove it or choose another name"; }

// Renames without replacing: where the file system cannot, a hard link does the same.
int renameNew(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    // Only these two errors mean the flag or call is unsupported; others, such as EEXIST, go to
    // the caller with errno intact.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // link also fails with EEXIST when the target exists, so the fallback never replaces a file.
    if (::link(from, to) != 0) return -1;
    ::unlink(from);
    return 0;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // An empty name means nothing is left to remove, so repeated calls and destruction after
    // finish do nothing here.
    if (temporary_.empty()) return;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    if (announce_) announce_(nullptr);
}

bool OutputFile::create(const std::string& path, std::string& error) {
    struct stat st {};
    // lstat does not follow links, so even a dangling symbolic link counts as existing.
    if (::lstat(path.c_str(), &st) == 0) {
        error = existsText(path);
        return false;
    }
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For out/a.rar this gives out/.a.rar.partial-XXXXXX; sharing the folder keeps the later
    // rename within one file system.
    std::string pattern = (slash == std::string::npos ? "" : folder) + "." + name + ".partial-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    temporary_ = pattern;
    if (announce_) announce_(temporary_.c_str());
    // The mask can only be read by setting it, so it is put back at once. mkostemp creates with
    // 0600; a mask of 022 yields 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    return true;
}

bool OutputFile::fail(const std::string& what, std::string& error) {
    // The message is built before discard, whose system calls may change errno.
    error = "cannot write " + what + ": " + std::strerror(errno);
    discard();
    return false;
}

bool OutputFile::write(const std::uint8_t* data, std::size_t size, std::string& error) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(path_, error);
        data += n;
        size -= static_cast<std::size_t>(n);
        size_ += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool OutputFile::writeAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes, std::string& error) {
    // pwrite leaves the file position alone, so later writes still append and size_ stays as it
    // was.
    if (::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size()))
        return fail(path_, error);
    return true;
}

bool OutputFile::truncate(std::uint64_t offset, std::string& error) {
    if (::ftruncate(fd_, static_cast<off_t>(offset)) != 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        return fail(path_, error);
    size_ = offset;
    return true;
}

bool OutputFile::finish(std::string& error) {
    if (::fsync(fd_) != 0 && errno != EINVAL) return fail(path_, error);
    int fd = fd_;
    // Cleared before closing, so that discard after a failed close does not close the descriptor
    // twice.
    fd_ = -1;
    if (::close(fd) != 0) return fail(path_, error);
    if (renameNew(temporary_.c_str(), path_.c_str()) != 0) {
        // EEXIST here means the name was taken after create checked it.
        error = errno == EEXIST ? existsText(path_) : "cannot name " + path_ + ": " + std::strerror(errno);
        discard();
        return false;
    }
    temporary_.clear();
    if (announce_) announce_(nullptr);
    return true;
}

}  // namespace rarwriter
