// Many loads from one archive, as a show makes them: the archive stays open between loads,
// one walk indexes its members by name, and a solid archive's decoder keeps its state after
// the last member it decoded. Loads in archive order then cost one pass over the archive
// in all; a load of an earlier member of a solid archive decodes again from the start, as
// the format requires. Every load gives the bytes, the result and the debug-log entries
// that extract() on a fresh context gives for that request.
//
// After a load, a member of at least kAheadSize packed bytes that follows it is decoded on
// a thread of the session's own while the caller works on the last one; the next load
// takes it when it asks for that member with the same password, and otherwise drops its
// bytes (a solid archive's decoder keeps what it learnt). Its debug-log entries are held
// back and written when the load that takes it runs, so the log reads as before.
//
// Memory: the 1 MB window, the keys, about 100 bytes of index per member, for at most
// kMaxIndexedMembers members (the rest are found by a scan from the start), and at most
// one member decoded ahead. No member's bytes are kept beyond that: each load hands its
// buffer to the caller. With the debug log on, the
// entries written while decoding members of a solid archive are kept too, so that a later
// load can write them again without decoding again.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/background_job.h"
#include "archive/debug_log.h"
#include "archive/extraction.h"
#include "archive/secret_page.h"

namespace rarextract {

// What the loads of a session cost, for tests and benchmarks.
struct SessionStats {
    std::uint32_t walks = 0;      // the archive opened and its members indexed
    std::uint32_t restarts = 0;   // a solid archive's decoding begun again from its start
    std::uint32_t decoded = 0;    // members read or decoded through the index
    std::uint32_t fullScans = 0;  // requests the index could not answer, scanned from the start
    std::uint32_t aheadTaken = 0;    // loads answered by the member decoded ahead
    std::uint32_t aheadDropped = 0;  // members decoded ahead that the next load did not ask for
};

class ArchiveSession {
public:
    static constexpr std::uint32_t kMaxIndexedMembers = 1u << 18;
    // Smaller members load faster than a hand-over to the thread costs.
    static constexpr std::uint32_t kAheadSize = 64u << 10;

    explicit ArchiveSession(std::string archiveName) : archiveName_(std::move(archiveName)) {}
    ~ArchiveSession() { close(); }
    ArchiveSession(const ArchiveSession&) = delete;
    ArchiveSession& operator=(const ArchiveSession&) = delete;

    // As extract(context, memberName, archiveName, password, data, size). An archive file
    // that was replaced or changed since the last load is opened and indexed again.
    ExtractReason extract(const char* memberName, const char* password, unsigned char*& data,
                          std::uint32_t& size);

    // Closes the archive; forgets the index, the decoder state and the keys.
    void close();

    const SessionStats& stats() const { return stats_; }
    const std::string& archiveName() const { return archiveName_; }

private:
    struct Member {
        std::int64_t start = 0;
        std::uint32_t fileCrc = 0;  // with the header CRC: tells a rewritten archive apart
        std::uint32_t packedSize = 0;
        std::uint16_t headerCrc = 0;
    };
    // The member decoded ahead, once the thread is done with it.
    struct Ahead {
        bool ready = false;
        std::uint32_t member = 0;
        ExtractReason reason = ExtractReason::Ok;
        MemberOutput output;
        std::uint32_t allocated = 0;
        std::vector<LoggedEntry> entries;  // held back from the log
    };
    struct FileIdentity {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, seconds = 0, nanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    ExtractReason ready();
    void index();
    ExtractReason load();
    ExtractReason loadStandalone(std::uint32_t member, const BlockHeader& block);
    ExtractReason loadSolid(std::uint32_t member, const BlockHeader& block);
    void noteBrokenHeadersBefore(std::uint32_t member) const;
    void restartUnless(bool ahead);
    void replayPassLog() const;
    ExtractReason scanFromStart();
    // False when the member's header is no longer the one indexed: the file was rewritten.
    bool readMember(std::uint32_t member, BlockHeader& block);
    ExtractReason handleMember(std::uint32_t member, bool wanted);
    static FileIdentity identityOf(const struct stat& s);
    bool sameFile() const;
    bool endLoad(ExtractReason reason);
    bool planAhead(std::uint32_t member);
    void decodeAhead();
    ExtractReason takeAhead();
    void dropAhead();

    std::string archiveName_;
    ExtractionContext context_;
    bool open_ = false;
    bool solid_ = false;
    std::int64_t firstBlock_ = 0;
    FileIdentity identity_;
    std::vector<Member> members_;                            // file blocks, in archive order
    std::vector<std::uint32_t> brokenHeaders_;               // members whose header CRC fails
    std::unordered_map<std::string, std::uint32_t> byName_;  // nameKey -> first such member
    // Solid archives: the decoder holds the state after members [0, decoded_); `dirty_`
    // when it holds anything else (a failed or unindexed load).
    std::uint32_t decoded_ = 0;
    bool dirty_ = false;
    std::uint64_t stateFor_ = 0;  // digest of the password those members were decoded with
    std::vector<LoggedEntry> passLog_;  // entries written while decoding [0, decoded_)
    std::uint64_t keysFor_ = 0;  // digest of the password context_.keys were derived from
    std::uint32_t loaded_ = 0;             // the member the load found, when it found one
    bool found_ = false;
    // The thread owns context_ from startAhead until wait() returns.
    BackgroundJob worker_;
    Ahead ahead_;
    SecretPage aheadPassword_{kMaxPassword + 1};  // the password of the member decoded ahead
    SessionStats stats_;
};

}  // namespace rarextract
