#include "archive/archive_session.h"

#include <sys/stat.h>

#include <cstring>
#include <string.h>  // explicit_bzero

#include "archive/extraction_steps.h"
#include "archive/member_decode.h"
#include "archive/names.h"

namespace rarextract {
namespace {

// Appends the entries logged while it lives to `into`, when logging is on at all.
class LogCapture {
public:
    explicit LogCapture(std::vector<LoggedEntry>& into) {
        if (loggingOn()) setLogCapture(&into);
    }
    ~LogCapture() { setLogCapture(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
};

}  // namespace

ExtractReason ArchiveSession::extract(const char* memberName, const char* password, unsigned char*& data,
                                      std::uint32_t& size) {
    ExtractionContext& c = context_;
    beginExtraction(c);
    ExtractReason reason = ExtractReason::NoRequest;
    if (memberName) reason = copyRequest(c, memberName, archiveName_.c_str(), password);
    if (reason == ExtractReason::Ok) reason = ready();
    if (reason == ExtractReason::Ok) reason = load();
    endLoad();
    return finishRequest(c, reason, data, size);
}

bool ArchiveSession::sameFile() const {
    struct stat s {};
    if (::stat(archiveName_.c_str(), &s) != 0) return false;
    FileIdentity now{static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino),
                     static_cast<std::int64_t>(s.st_size), static_cast<std::int64_t>(s.st_mtim.tv_sec),
                     static_cast<std::int64_t>(s.st_mtim.tv_nsec)};
    return now == identity_;
}

// The archive open and indexed, and the keys those of the request's password.
ExtractReason ArchiveSession::ready() {
    ExtractionContext& c = context_;
    if (open_ && !sameFile()) close();
    if (c.keysReady && std::strcmp(keysFor_, c.password) != 0) forgetKeys(c);
    if (open_) return ExtractReason::Ok;
    bool solid = false;
    ExtractReason reason = openArchive(c, solid);
    struct stat s {};
    if (reason == ExtractReason::Ok && ::fstat(fileno(c.archive), &s) != 0) reason = ExtractReason::CannotOpen;
    if (reason != ExtractReason::Ok) {
        close();
        return reason;
    }
    identity_ = {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino),
                 static_cast<std::int64_t>(s.st_size), static_cast<std::int64_t>(s.st_mtim.tv_sec),
                 static_cast<std::int64_t>(s.st_mtim.tv_nsec)};
    open_ = true;
    solid_ = solid;
    firstBlock_ = ftello(c.archive);
    index();
    return ExtractReason::Ok;
}

// One walk over the blocks a scan from the start can reach: it stops where a scan would
// (a sub-block, a broken chain), so a name the index lacks is left to a scan.
void ArchiveSession::index() {
    ++stats_.walks;
    BlockChain chain(context_.archive, context_.archiveSize);
    BlockHeader block;
    while (members_.size() < kMaxIndexedMembers && chain.readFileBlock(block) && block.type != kSubBlock) {
        const auto i = static_cast<std::uint32_t>(members_.size());
        members_.push_back({block.start, block.fileCrc, block.headerCrc});
        if (!block.headerCrcMatches) brokenHeaders_.push_back(i);
        if (!block.nameTruncated()) byName_.emplace(nameKey(block.name), i);
        if (!chain.advance(block)) break;
    }
}

ExtractReason ArchiveSession::load() {
    auto found = byName_.find(nameKey(context_.memberName));
    BlockHeader block;
    if (found != byName_.end() && !readMember(found->second, block)) {
        // Rewritten within the file times' resolution: index it again.
        close();
        ExtractReason reason = ready();
        if (reason != ExtractReason::Ok) return reason;
        found = byName_.find(nameKey(context_.memberName));
        if (found != byName_.end() && !readMember(found->second, block)) return ExtractReason::DamagedHeader;
    }
    if (found == byName_.end()) return scanFromStart();
    return solid_ ? loadSolid(found->second, block) : loadStandalone(found->second, block);
}

// The request as extract() makes it, for the names the index cannot answer (missing, or
// met only after a block that ends every scan).
ExtractReason ArchiveSession::scanFromStart() {
    ++stats_.fullScans;
    resetDecoder(context_.unpack);
    dirty_ = true;
    if (!seekTo(context_.archive, firstBlock_)) return ExtractReason::DamagedHeader;
    return scanBlocks(context_, solid_);
}

bool ArchiveSession::readMember(std::uint32_t member, BlockHeader& block) {
    const Member& m = members_[member];
    std::size_t got = 0;
    return seekTo(context_.archive, m.start) && readBlock(context_.archive, block, got) &&
           block.type == kFileBlock && block.fileCrc == m.fileCrc && block.headerCrc == m.headerCrc;
}

ExtractReason ArchiveSession::handleMember(std::uint32_t member, bool wanted) {
    ++stats_.decoded;
    BlockHeader block;
    if (!readMember(member, block)) return ExtractReason::DamagedHeader;
    return handleBlock(context_, block, wanted, solid_);
}

// A scan passes the members before this one without reading them; only their broken
// headers leave entries.
ExtractReason ArchiveSession::loadStandalone(std::uint32_t member, const BlockHeader& block) {
    for (std::uint32_t broken : brokenHeaders_) {
        if (broken >= member) break;
        noteBrokenHeader();
    }
    ++stats_.decoded;
    // As after opening: a member marked as continuing finds no state from another load.
    if (block.method != kMethodStored && (block.flags & kFlagSolidMember)) resetDecoder(context_.unpack);
    return handleBlock(context_, block, true, false);
}

ExtractReason ArchiveSession::loadSolid(std::uint32_t member, const BlockHeader& block) {
    if (dirty_ || member < decoded_) {
        if (decoded_ > 0 || dirty_) ++stats_.restarts;
        resetDecoder(context_.unpack);
        decoded_ = 0;
        dirty_ = false;
        passLog_.clear();
    }
    // What a scan from the start would log for the members already decoded.
    for (const LoggedEntry& entry : passLog_) logEntry(entry.message.c_str(), entry.line);
    ExtractReason reason = ExtractReason::Ok;
    {
        LogCapture capture(passLog_);
        for (; decoded_ < member && reason == ExtractReason::Ok; ++decoded_) reason = handleMember(decoded_, false);
        if (reason == ExtractReason::Ok) {
            ++stats_.decoded;
            reason = handleBlock(context_, block, true, true);
        }
    }
    if (reason == ExtractReason::Ok) decoded_ = member + 1;
    else dirty_ = true;
    return reason;
}

void ArchiveSession::endLoad() {
    ExtractionContext& c = context_;
    if (c.keysReady) std::memcpy(keysFor_, c.password, sizeof keysFor_);
    explicit_bzero(c.password, sizeof c.password);
    wipeCipher(c.packed.cipher);
    c.packed = PackedInput{};
}

void ArchiveSession::close() {
    ExtractionContext& c = context_;
    if (c.archive) std::fclose(c.archive);
    c.archive = nullptr;
    clearWindow(c.unpack);
    forgetKeys(c);
    explicit_bzero(keysFor_, sizeof keysFor_);
    open_ = false;
    members_.clear();
    brokenHeaders_.clear();
    byName_.clear();
    decoded_ = 0;
    dirty_ = false;
    passLog_.clear();
}

}  // namespace rarextract
