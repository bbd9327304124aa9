// The sync client's session against the test editor over loopback: the greeting, the
// tracks asked for in order, keys set and deleted (also split over two reads), bad
// messages that close the connection and keep the keys, a wrong greeting, reconnection;
// the decoder's key cap on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "app/sync/sync_session.h"
#include "tests/sync/test_editor.h"

namespace {

using synctest::TestEditor;

TEST(SyncTrack, InterpolatesAsTheKeyBeforeTheRowSays) {
    const struct {
        std::uint8_t interpolation;
        double at;  // row, between keys at rows 10 (value 2) and 20 (value 6)
        double value;
    } cases[] = {
        {SYNC_STEP, 15, 2},       {SYNC_LINEAR, 15, 4},   {SYNC_LINEAR, 12.5, 3}, {SYNC_SMOOTH, 15, 4},
        {SYNC_SMOOTH, 12.5, 2.625}, {SYNC_RAMP, 15, 3}, {SYNC_RAMP, 17.5, 4.25}, {SYNC_LINEAR, 3, 2},
        {SYNC_LINEAR, 20, 6},     {SYNC_LINEAR, 1e9, 6},
    };
    for (const auto& c : cases) {
        SyncTrack t;
        t.setKey({20, 6, SYNC_STEP});
        t.setKey({10, 2, c.interpolation});
        EXPECT_NEAR(t.valueAt(c.at), c.value, 1e-9) << int(c.interpolation) << " at " << c.at;
    }
    SyncTrack t;
    EXPECT_EQ(t.valueAt(5), 0);
    t.setKey({4, 1, SYNC_LINEAR});
    t.setKey({4, 3, SYNC_STEP});  // replaces
    t.deleteKey(9);               // no key there: nothing
    ASSERT_EQ(t.keys().size(), 1u);
    EXPECT_EQ(t.valueAt(0), 3);
    t.deleteKey(4);
    EXPECT_TRUE(t.empty());
}

class Session : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(editor.port(), 0);
        ASSERT_TRUE(session.open(editor.address()));
        session.addTrack("a.x");
        session.addTrack("b");
    }
    // One frame of the player: `step` seconds on its clock.
    void frame(double step = 0.01) {
        now += step;
        session.poll(now, events);
        if (events.row) rows.push_back(events.rowValue);
        if (events.pause) pauses.push_back(events.paused);
        if (events.save) ++saves;
    }
    // Connected and greeted, both tracks asked for.
    void connect() {
        const auto pump = [this] { frame(); };
        ASSERT_TRUE(editor.accept(pump));
        ASSERT_TRUE(editor.handshake(pump));
        std::string a, b;
        ASSERT_TRUE(editor.getTrack(a, pump));
        ASSERT_TRUE(editor.getTrack(b, pump));
        EXPECT_EQ(a, "a.x");
        EXPECT_EQ(b, "b");
        EXPECT_EQ(session.link(), SyncSession::Link::Connected);
        EXPECT_EQ(session.message(), "sync: connected to " + editor.address() + ", 2 tracks");
    }
    // Frames until `done` (at most a few seconds of real time).
    bool until(const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            frame(0.0);
            usleep(1000);
        }
        return done();
    }

    TestEditor editor;
    SyncSession session;
    SyncEvents events;
    double now = 0;
    std::vector<std::uint32_t> rows;
    std::vector<bool> pauses;
    int saves = 0;
};

TEST_F(Session, KeysRowsPauseAndSaveFromTheEditorAndRowsBack) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(editor.setKey(0, 8, 1.5f, SYNC_LINEAR));
    ASSERT_TRUE(editor.setKey(1, 0, -2.0f, SYNC_STEP));
    ASSERT_TRUE(editor.setKey(0, 16, 3.5f, SYNC_STEP));
    ASSERT_TRUE(until([&] { return session.track(0).keys().size() == 2 && !session.track(1).empty(); }));
    EXPECT_DOUBLE_EQ(session.track(0).valueAt(12), 2.5);
    EXPECT_DOUBLE_EQ(session.track(1).valueAt(100), -2.0);
    // A key split over two reads.
    const std::string key = std::string(1, '\0') + TestEditor::u32(0) + TestEditor::u32(16) + TestEditor::u32(0x40000000) + '\1';
    ASSERT_TRUE(editor.sendBytes(key.substr(0, 6)));
    ASSERT_TRUE(editor.unread([&] { frame(); }, 5).empty());
    ASSERT_TRUE(editor.sendBytes(key.substr(6)));
    ASSERT_TRUE(until([&] { return session.track(0).keys().back().value == 2.0f; }));
    ASSERT_TRUE(editor.deleteKey(0, 8));
    ASSERT_TRUE(editor.deleteKey(0, 9));  // no key there
    ASSERT_TRUE(until([&] { return session.track(0).keys().size() == 1; }));
    EXPECT_EQ(session.track(0).keys().front().row, 16u);

    ASSERT_TRUE(editor.setRow(40));
    ASSERT_TRUE(editor.pause(true));
    ASSERT_TRUE(editor.setRow(44));
    ASSERT_TRUE(editor.save());
    ASSERT_TRUE(until([&] { return saves == 1; }));
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{44}));  // the last of one poll
    EXPECT_EQ(pauses, (std::vector<bool>{true}));

    session.sendRow(7);
    session.sendRow(9);
    std::uint32_t row = 0;
    ASSERT_TRUE(editor.setRowFromPlayer(row, [&] { frame(); }));
    EXPECT_EQ(row, 7u);
    ASSERT_TRUE(editor.setRowFromPlayer(row, [&] { frame(); }));
    EXPECT_EQ(row, 9u);
}

// Every bad message closes the connection with its reason; the keys stay; a second later
// the player connects again and asks for the tracks again, whose keys the new connection's
// SET_KEYs give.
TEST_F(Session, BadMessagesCloseTheConnectionAndKeepTheKeys) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"unknown command", "\x09", "unknown command 9"},
        {"GET_TRACK from the editor", std::string("\x02") + TestEditor::u32(1) + "x", "unknown command 2"},
        {"track never asked for", std::string(1, '\0') + TestEditor::u32(2) + TestEditor::u32(0) + TestEditor::u32(0) + '\0',
         "a key for track 2, which was never asked for"},
        {"delete on a track never asked for", "\x01" + TestEditor::u32(1000) + TestEditor::u32(0),
         "a key for track 1000, which was never asked for"},
        {"interpolation 4", std::string(1, '\0') + TestEditor::u32(0) + TestEditor::u32(0) + TestEditor::u32(0) + '\4',
         "interpolation 4"},
        {"not a number", std::string(1, '\0') + TestEditor::u32(1) + TestEditor::u32(0) + TestEditor::u32(nanBits) + '\1',
         "a key value that is not a finite number"},
        {"pause flag 2", std::string("\x04\x02"), "pause flag 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_TRUE(editor.setKey(0, 0, 5.0f, SYNC_STEP));
        ASSERT_TRUE(until([&] { return !session.track(0).empty(); }));
        ASSERT_TRUE(editor.sendBytes(c.bytes));
        ASSERT_TRUE(editor.closedByPlayer([&] { frame(0.0); }));
        EXPECT_EQ(session.message(), "sync: closed the connection to " + editor.address() + ": " + c.reason +
                                         "; trying " + editor.address() + " again every second");
        EXPECT_EQ(session.track(0).valueAt(0), 5.0);
        editor.drop();
        // Not before a second has passed.
        ASSERT_TRUE(editor.noConnection([&] { frame(0.0); }, 50));
        now += SyncSession::kRetrySeconds;
    }
}

TEST_F(Session, AWrongGreetingIsNoEditorAndALostOneKeepsTheKeys) {
    const auto pump = [this] { frame(); };
    ASSERT_TRUE(editor.accept(pump));
    std::string hello;
    ASSERT_TRUE(editor.read(19, hello, pump));
    ASSERT_TRUE(editor.sendBytes("hello, dem0!"));
    ASSERT_TRUE(editor.closedByPlayer(pump));
    EXPECT_NE(session.link(), SyncSession::Link::Connected);
    EXPECT_NE(session.message().find("is not a sync editor"), std::string::npos) << session.message();
    editor.drop();
    now += SyncSession::kRetrySeconds;

    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(editor.setKey(1, 3, 7.0f, SYNC_STEP));
    ASSERT_TRUE(until([&] { return !session.track(1).empty(); }));
    editor.drop();
    ASSERT_TRUE(until([&] { return session.link() != SyncSession::Link::Connected; }));
    EXPECT_EQ(session.message(), "sync: lost " + editor.address() + " (closed by the editor); trying " +
                                     editor.address() + " again every second");
    EXPECT_EQ(session.track(1).valueAt(0), 7.0);
    now += SyncSession::kRetrySeconds;
    // The next editor has other keys: they replace the kept ones.
    ASSERT_NO_FATAL_FAILURE(connect());
    EXPECT_TRUE(session.track(1).empty());
    ASSERT_TRUE(editor.setKey(1, 0, 1.0f, SYNC_STEP));
    ASSERT_TRUE(until([&] { return !session.track(1).empty(); }));
    EXPECT_EQ(session.track(1).valueAt(3), 1.0);
    // A track added while connected is asked for at once, with the next number.
    EXPECT_EQ(session.addTrack("c.y"), 2);
    EXPECT_EQ(session.addTrack("a.x"), 0);
    std::string name;
    ASSERT_TRUE(editor.getTrack(name, pump));
    EXPECT_EQ(name, "c.y");
    EXPECT_EQ(session.addTrack(std::string(SyncSession::kMaxNameLength + 1, 'n')), -1);
}

// The key cap over all tracks: at the cap a new key closes the connection, while replacing
// or deleting a key still goes, and the deleted key's room can be filled again.
TEST(SyncDecoder, KeysStopAtTheCapButEditsOfHeldKeysGo) {
    SyncTrack a, b;
    SyncDecoder decoder(3);
    decoder.asked(a);
    decoder.asked(b);
    const auto key = [](std::uint32_t track, std::uint32_t row, float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return std::string(1, '\0') + TestEditor::u32(track) + TestEditor::u32(row) + TestEditor::u32(bits) + '\1';
    };
    const auto feed = [&](const std::string& bytes, std::string& problem) {
        const std::span<unsigned char> room = decoder.space();
        std::memcpy(room.data(), bytes.data(), bytes.size());
        decoder.received(bytes.size());
        SyncEvents events;
        return decoder.decode(events, problem);
    };
    std::string problem;
    ASSERT_TRUE(feed(key(0, 1, 1) + key(0, 2, 2) + key(1, 5, 3) + key(0, 2, 9) + key(1, 5, 4), problem)) << problem;
    EXPECT_EQ(decoder.keyCount(), 3u);
    EXPECT_EQ(a.valueAt(2), 9);
    ASSERT_TRUE(feed("\x01" + TestEditor::u32(0) + TestEditor::u32(1) + key(1, 6, 5), problem)) << problem;
    EXPECT_EQ(b.keys().size(), 2u);
    EXPECT_FALSE(feed(key(1, 7, 6), problem));
    EXPECT_EQ(problem, "more keys than the player keeps");
    EXPECT_EQ(decoder.keyCount(), 3u);
    EXPECT_FALSE(b.holds(7));
}

TEST(SyncAddress, ResolvesHostAndPortOrSaysWhy) {
    SyncSession s;
    EXPECT_FALSE(s.open("127.0.0.1:0"));
    EXPECT_EQ(s.message(), "sync: 127.0.0.1:0: the port is not a number from 1 to 65535");
    EXPECT_FALSE(s.open("127.0.0.1:99999"));
    EXPECT_FALSE(s.open("[::1"));
    EXPECT_EQ(s.message(), "sync: [::1: an IPv6 address without its ']'");
    EXPECT_TRUE(s.open("127.0.0.1"));  // port 1338
    EXPECT_TRUE(s.open("localhost:4000"));
    EXPECT_TRUE(s.open("[::1]:4000"));
}

}  // namespace
