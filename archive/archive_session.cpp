#include "archive/archive_session.h"

#include <sys/stat.h>

#include <cstring>
#include <string.h>  // explicit_bzero

#include "archive/extraction_steps.h"
#include "archive/member_decode.h"
#include "archive/names.h"

namespace rarextract {
namespace {

// FNV-1a: which password the kept keys were derived from, without keeping the password.
std::uint64_t passwordDigest(const char* password) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char* p = password; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001B3ull;
    return h;
}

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
    worker_.wait();  // the context is this thread's again
    ExtractionContext& c = context_;
    beginExtraction(c);
    found_ = false;
    ExtractReason reason = ExtractReason::NoRequest;
    if (memberName) reason = copyRequest(c, memberName, archiveName_.c_str(), password);
    if (reason == ExtractReason::Ok) reason = ready();
    if (reason == ExtractReason::Ok) reason = load();
    else dropAhead();
    const bool ahead = endLoad(reason);
    reason = finishRequest(c, reason, data, size);
    if (ahead && !worker_.start([this] { decodeAhead(); })) {
        ahead_ = Ahead{};
        aheadPassword_.wipe();
    }
    return reason;
}

// What tells one file from another and a file from its edited self.
ArchiveSession::FileIdentity ArchiveSession::identityOf(const struct stat& s) {
#ifdef _WIN32
    const std::int64_t seconds = s.st_mtime, nanoseconds = 0;  // Windows' stat has whole seconds
#else
    const std::int64_t seconds = s.st_mtim.tv_sec, nanoseconds = s.st_mtim.tv_nsec;
#endif
    return {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino),
            static_cast<std::int64_t>(s.st_size), seconds, nanoseconds};
}

bool ArchiveSession::sameFile() const {
    struct stat s {};
    if (::stat(archiveName_.c_str(), &s) != 0) return false;
    return identityOf(s) == identity_;
}

// The archive open and indexed, and the keys those of the request's password.
ExtractReason ArchiveSession::ready() {
    ExtractionContext& c = context_;
    if (open_ && !sameFile()) close();
    if (c.keysReady && keysFor_ != passwordDigest(c.password)) forgetKeys(c);
    if (open_) return ExtractReason::Ok;
    bool solid = false;
    ExtractReason reason = openArchive(c, solid);
    struct stat s {};
    if (reason == ExtractReason::Ok && ::fstat(fileno(c.archive), &s) != 0) reason = ExtractReason::CannotOpen;
    if (reason != ExtractReason::Ok) {
        close();
        return reason;
    }
    identity_ = identityOf(s);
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
        members_.push_back({block.start, block.fileCrc, block.packedSize, block.headerCrc});
        if (!block.headerCrcMatches) brokenHeaders_.push_back(i);
        if (!block.nameTruncated()) byName_.emplace(nameKey(block.name), i);
        if (!chain.advance(block)) break;
    }
}

ExtractReason ArchiveSession::load() {
    auto found = byName_.find(nameKey(context_.memberName));
    if (ahead_.ready) {
        if (found != byName_.end() && found->second == ahead_.member &&
            std::strcmp(aheadPassword_.text(), context_.password) == 0)
            return takeAhead();
        dropAhead();
    }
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
    found_ = true;
    loaded_ = found->second;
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
void ArchiveSession::noteBrokenHeadersBefore(std::uint32_t member) const {
    for (std::uint32_t broken : brokenHeaders_) {
        if (broken >= member) break;
        noteBrokenHeader();
    }
}

ExtractReason ArchiveSession::loadStandalone(std::uint32_t member, const BlockHeader& block) {
    noteBrokenHeadersBefore(member);
    ++stats_.decoded;
    // As after opening: a member marked as continuing finds no state from another load.
    if (block.method != kMethodStored && (block.flags & kFlagSolidMember)) resetDecoder(context_.unpack);
    return handleBlock(context_, block, true, false);
}

ExtractReason ArchiveSession::loadSolid(std::uint32_t member, const BlockHeader& block) {
    // The state holds the members decoded with the keys of one password.
    const bool samePassword = stateFor_ == passwordDigest(context_.password);
    if (dirty_ || member != decoded_ || !samePassword) restartUnless(member > decoded_ && samePassword);
    replayPassLog();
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

// Solid archives: the decoder ready for `member` unless it already is (`ahead`: the members
// between are still to be decoded, as a scan would).
void ArchiveSession::restartUnless(bool ahead) {
    if (!dirty_ && ahead) return;
    if (decoded_ > 0 || dirty_) ++stats_.restarts;
    resetDecoder(context_.unpack);
    stateFor_ = passwordDigest(context_.password);
    decoded_ = 0;
    dirty_ = false;
    passLog_.clear();
}

// What a scan from the start would log for the members already decoded.
void ArchiveSession::replayPassLog() const {
    for (const LoggedEntry& entry : passLog_) logEntry(entry.message.c_str(), entry.line);
}

// True when the member after this load's is to be decoded ahead, once the caller has this
// one's output.
bool ArchiveSession::endLoad(ExtractReason reason) {
    ExtractionContext& c = context_;
    if (c.keysReady) keysFor_ = passwordDigest(c.password);
    const bool ahead = reason == ExtractReason::Ok && found_ && loaded_ + 1 < members_.size() &&
                       planAhead(loaded_ + 1);
    explicit_bzero(c.password, sizeof c.password);
    wipeCipher(c.packed.cipher);
    c.packed = PackedInput{};
    return ahead;
}

// The next member is worth decoding ahead when it is large and, in a solid archive, follows
// the state the decoder holds.
bool ArchiveSession::planAhead(std::uint32_t member) {
    if (members_[member].packedSize < kAheadSize || (solid_ && (dirty_ || decoded_ != member))) return false;
    std::memcpy(aheadPassword_.text(), context_.password, sizeof context_.password);
    ahead_ = Ahead{};
    ahead_.member = member;
    return true;
}

// On the session's thread: the member as a load would decode it, its entries held back.
void ArchiveSession::decodeAhead() {
    ExtractionContext& c = context_;
    std::memcpy(c.password, aheadPassword_.text(), sizeof c.password);
    setLogDivert(&ahead_.entries);
    BlockHeader block;
    if (!readMember(ahead_.member, block)) {
        ahead_.reason = ExtractReason::DamagedHeader;
    } else {
        if (!solid_ && block.method != kMethodStored && (block.flags & kFlagSolidMember)) resetDecoder(c.unpack);
        ahead_.reason = handleBlock(c, block, true, solid_);
    }
    setLogDivert(nullptr);
    ahead_.output = c.output;
    ahead_.allocated = c.allocated;
    c.output = MemberOutput{};
    c.allocated = 0;
    explicit_bzero(c.password, sizeof c.password);
    wipeCipher(c.packed.cipher);
    c.packed = PackedInput{};
    ahead_.ready = true;
}

// The load asked for the member decoded ahead: what it logs is what the load would have.
ExtractReason ArchiveSession::takeAhead() {
    ++stats_.aheadTaken;
    ++stats_.decoded;
    const std::uint32_t member = ahead_.member;
    if (solid_) replayPassLog();
    else noteBrokenHeadersBefore(member);
    for (const LoggedEntry& entry : ahead_.entries) logEntry(entry.message.c_str(), entry.line);
    const ExtractReason reason = ahead_.reason;
    if (solid_ && reason == ExtractReason::Ok) {
        passLog_.insert(passLog_.end(), ahead_.entries.begin(), ahead_.entries.end());
        decoded_ = member + 1;
    } else if (solid_) {
        dirty_ = true;
    }
    context_.output = ahead_.output;
    context_.allocated = ahead_.allocated;
    ahead_ = Ahead{};
    aheadPassword_.wipe();
    found_ = true;
    loaded_ = member;
    return reason;
}

// Not asked for: its bytes go; a solid archive's decoder keeps the state after it when it
// decoded as a scan would.
void ArchiveSession::dropAhead() {
    if (!ahead_.ready) return;
    ++stats_.aheadDropped;
    ++stats_.decoded;
    if (solid_) {
        // Decoded with the state's password; a load with another one starts again anyway.
        if (ahead_.reason == ExtractReason::Ok) {
            passLog_.insert(passLog_.end(), ahead_.entries.begin(), ahead_.entries.end());
            decoded_ = ahead_.member + 1;
        } else {
            dirty_ = true;
        }
    }
    std::free(ahead_.output.data);
    ahead_ = Ahead{};
    aheadPassword_.wipe();
}

void ArchiveSession::close() {
    worker_.wait();
    std::free(ahead_.output.data);
    ahead_ = Ahead{};
    aheadPassword_.wipe();
    ExtractionContext& c = context_;
    if (c.archive) std::fclose(c.archive);
    c.archive = nullptr;
    clearWindow(c.unpack);
    forgetKeys(c);
    keysFor_ = 0;
    open_ = false;
    members_.clear();
    brokenHeaders_.clear();
    byName_.clear();
    decoded_ = 0;
    dirty_ = false;
    passLog_.clear();
}

}  // namespace rarextract
