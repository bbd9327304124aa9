/*
 * Keeps a ring of decoded stereo frames filled ahead of playback. decode() adds frames and
 * advances written_, mixInto() takes them and advances read_; both are running counts, reduced
 * modulo the ring size to find a slot. run() tops the ring up and serves the seeks that
 * prepareSeek() posts under mutex_. limit_ marks where the frames from the new place begin, and
 * the callback stops there until commitSeek() moves read_ to them.
 */
#include "platform/audio/stream_buffer.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

constexpr std::size_t kPieceFrames = 4096;
constexpr auto kPoll = std::chrono::milliseconds(5);
constexpr auto kSeekWait = std::chrono::seconds(5);

}  // namespace

StreamBuffer::StreamBuffer(std::unique_ptr<AudioDecoder> decoder)
    : decoder_(std::move(decoder)), format_(decoder_->format()), ring_(kRingFrames * 2),
      piece_(kPieceFrames * 2) {
    // The frames kept ahead, those prepared for a seek and one piece make 32768 + 4096 + 4096 =
    // 40960 of 65536, so a seek's frames fit behind the unplayed ones.
    static_assert(kAheadFrames + kSeekFrames + kPieceFrames <= kRingFrames);
    try {
        thread_ = std::thread([this] { run(); });
        threaded_ = true;
    } catch (const std::system_error&) {
        decode(kAheadFrames);
    }
}

StreamBuffer::~StreamBuffer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (threaded_) thread_.join();
}

// Decoding thread: `frames` more frames into the ring, after the ones written.
void StreamBuffer::decode(std::size_t frames) {
    std::uint64_t at = written_.load(std::memory_order_relaxed);
    // Never over frames the callback may still take.
    frames = std::min<std::uint64_t>(frames, kRingFrames - (at - read_.load(std::memory_order_acquire)));
    while (frames > 0) {
        const std::size_t n = std::min(frames, kPieceFrames);
        decoder_->read(piece_.data(), n);
        // A piece may cross the ring's end: at slot 65000, 4096 frames split into 536 there and
        // 3560 from slot 0.
        const std::size_t slot = static_cast<std::size_t>(at % kRingFrames);
        const std::size_t first = std::min(n, kRingFrames - slot);
        std::copy_n(piece_.data(), 2 * first, ring_.data() + 2 * slot);
        std::copy_n(piece_.data() + 2 * first, 2 * (n - first), ring_.data());
        at += n;
        // Release after the copy: a callback that sees the new count also sees the samples it
        // covers.
        written_.store(at, std::memory_order_release);
        frames -= n;
    }
}

void StreamBuffer::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        if (seekWanted_) {
            seekWanted_ = false;
            const std::uint64_t frame = seekFrame_;
            const std::uint64_t start = written_.load(std::memory_order_relaxed);
            limit_.store(start, std::memory_order_release);  // before any frame from the new place
            lock.unlock();
            decoder_->seek(frame);
            // The position is taken before decode() reads on, so it belongs to the frame at start.
            const Seek result{start, decoder_->position()};
            decode(kSeekFrames);
            lock.lock();
            seekResult_ = result;
            seekDone_ = true;
            wake_.notify_all();
            continue;
        }
        const std::uint64_t ahead =
            written_.load(std::memory_order_relaxed) - read_.load(std::memory_order_acquire);
        // One piece at a time with the mutex released, so a seek can be posted meanwhile and is
        // picked up after that piece.
        if (ahead < kAheadFrames) {
            lock.unlock();
            decode(std::min<std::size_t>(kPieceFrames, kAheadFrames - ahead));
            lock.lock();
            continue;
        }
        // The callback never notifies when it takes frames, so the ring's level is polled.
        wake_.wait_for(lock, kPoll);
    }
}

bool StreamBuffer::prepareSeek(std::uint64_t sourceFrame, Seek& seek) {
    if (!threaded_) {
        const std::uint64_t start = written_.load(std::memory_order_relaxed);
        limit_.store(start, std::memory_order_release);
        decoder_->seek(sourceFrame);
        seek = Seek{start, decoder_->position()};
        decode(kSeekFrames);
        return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    seekFrame_ = sourceFrame;
    seekWanted_ = true;
    seekDone_ = false;
    wake_.notify_all();
    // Both threads wait on wake_, so a wake-up alone proves nothing; seekDone_ does.
    if (!wake_.wait_for(lock, kSeekWait, [&] { return seekDone_; })) return false;
    seek = seekResult_;
    return true;
}

void StreamBuffer::commitSeek(const Seek& seek) {
    // Skips the old frames still unplayed. With read_ at 100000, ringStart at 130000 and written_
    // at 134096, the lead drops from 34096 to 4096, below kAheadFrames.
    read_.store(seek.ringStart, std::memory_order_release);
    limit_.store(UINT64_MAX, std::memory_order_release);
    // The frames before the seek counted as ready until now: the decoder has only the
    // prepared ones left and goes on at once.
    wake_.notify_all();
}

std::size_t StreamBuffer::mixInto(std::int16_t* out, std::size_t frames) {
    // written_ is loaded before limit_: a count that includes frames from the new place then
    // guarantees that the limit stored before them is seen too.
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    const std::uint64_t end = std::min(written, limit_.load(std::memory_order_acquire));
    const std::uint64_t from = read_.load(std::memory_order_relaxed);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, end > from ? end - from : 0));
    for (std::size_t i = 0; i < n; ++i) {
        const std::int16_t* in = ring_.data() + 2 * ((from + i) % kRingFrames);
        for (int c = 0; c < 2; ++c)
            out[2 * i + c] = static_cast<std::int16_t>(std::clamp(out[2 * i + c] + in[c], -32768, 32767));
    }
    read_.store(from + n, std::memory_order_release);
    // Between prepareSeek() and commitSeek() the limit is set, and the callback decodes nothing in
    // line.
    if (!threaded_ && limit_.load(std::memory_order_relaxed) == UINT64_MAX) {
        const std::uint64_t ahead = written_.load(std::memory_order_relaxed) - (from + n);
        if (ahead < kAheadFrames) decode(kAheadFrames - std::size_t(ahead));
    }
    return n;
}
