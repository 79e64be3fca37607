/*
 * Checks the binary protocol spoken over a local socket: encoding and decoding of calls, results,
 * page notices and posts, and the framing that carries them. The payload tests run in memory and
 * also feed in damaged bytes, which must be refused. The framing tests use a connected socket pair
 * and a FrameReader, which keeps bytes read beyond the current frame, so one reader has to stay
 * with one socket. They cover both receive, which blocks, and take, which reports WAITING instead.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "shell/webext/protocol.h"

namespace tav::wire {
namespace {

// Owns both ends of a connected stream pair. A test that closes an end early must set it to -1, or
// the destructor would close that number a second time, perhaps after it was given to another
// file.
struct SocketPair {
  int fd[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
  ~SocketPair() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
};

TEST(Wire, CallRoundTripKeepsNulsAndTypes) {
  // The second text holds a NUL in the middle, so texts must travel with a length and not end at a
  // terminator. The third argument is not a string and has to stay distinct from an empty one.
  std::vector<CallArg> args = {
      {true, "cb1"}, {true, std::string("a\0b", 3)}, {false, ""}, {true, "\xc3\xa9\xe2\x82\xac"}};
  std::vector<CallArg> back;
  ASSERT_TRUE(decodeCall(encodeCall(args), back));
  ASSERT_EQ(back.size(), args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    EXPECT_EQ(back[i].isString, args[i].isString);
    EXPECT_EQ(back[i].text, args[i].text);
  }
  // back still holds four arguments from above, so decoding an empty call must clear the vector
  // and not append to it.
  ASSERT_TRUE(decodeCall(encodeCall({}), back));
  EXPECT_TRUE(back.empty());
}

TEST(Wire, ResultRoundTrip) {
  // The first number is 0x80020005 read as a signed 32-bit value; it and the -5 show that signs
  // survive the trip.
  CallResult r{-2147352571, true, -5, "DISP_E_TYPEMISMATCH (0x80020005)"};
  CallResult back;
  ASSERT_TRUE(decodeResult(encodeResult(r), back));
  EXPECT_EQ(back.hr, r.hr);
  EXPECT_TRUE(back.hasValue);
  EXPECT_EQ(back.value, -5);
  EXPECT_EQ(back.message, r.message);
}

TEST(Wire, MalformedPayloadsAreRefused) {
  std::string call = encodeCall(std::vector<CallArg>{{true, "abc"}});
  std::vector<CallArg> args;
  CallResult result;
  // The third entry announces 0x7fffffff arguments with no data behind them. The last announces
  // one text of 0x00ffffff = 16777215 bytes and ends there. Sizes must be checked against the
  // bytes present before they are used.
  const std::string bad[] = {
      call.substr(0, call.size() - 1),                                      // cut short
      call + "x",                                                           // trailing bytes
      std::string("\xff\xff\xff\x7f", 4),                                   // absurd count
      std::string("\x01\x00\x00\x00\x01\x00\x00\x00\xff\xff\xff\x00", 12),  // long text
  };
  for (const std::string& b : bad) EXPECT_FALSE(decodeCall(b, args));
  EXPECT_FALSE(decodeResult("short", result));
}

TEST(Wire, PageNoticeRoundTrip) {
  PageNotice back;
  // This id does not fit in 32 bits, so cutting it to that width on the way would show up.
  ASSERT_TRUE(decodePage(encodePage({0x123456789abcull, true}), back));
  EXPECT_EQ(back.pageId, 0x123456789abcull);
  EXPECT_TRUE(back.admitted);
  ASSERT_TRUE(decodePage(encodePage({7, false}), back));
  EXPECT_FALSE(back.admitted);
  EXPECT_FALSE(decodePage(encodePage({7, false}) + "x", back));
}

// Builds a post in the order finishPost needs: room for the header first, then the script, then
// flags and places filled in at the end.
std::string post(std::uint32_t flags, std::string_view script, std::vector<std::uint32_t> places) {
  std::string payload(POST_HEADER_SIZE, '\0');
  payload.append(script);
  finishPost(payload, flags, places);
  return payload;
}

TEST(Wire, PostCarriesTheScriptAndEachStatementsPlace) {
  // Places are pairs of offset and length, counted from the start of the script and not of the
  // payload. The a() starts after "try{" at 4 and is 3 long; b stands at 21 after the second
  // "try{".
  std::string payload = post(POST_ANSWER, "try{a()\n}catch{}\ntry{b\n}catch{}\n", {4, 3, 21, 1});
  PostView view;
  ASSERT_TRUE(decodePost(payload, view));
  EXPECT_EQ(view.flags, POST_ANSWER);
  EXPECT_EQ(view.script, "try{a()\n}catch{}\ntry{b\n}catch{}\n");
  ASSERT_EQ(view.count(), 2u);
  EXPECT_EQ(view.statement(0), "a()");
  EXPECT_EQ(view.statement(1), "b");
  // Places outside the script, a cut table, a short header.
  EXPECT_FALSE(decodePost(post(0, "abc", {2, 2}), view));
  EXPECT_FALSE(decodePost(post(0, "abc", {4, 0}), view));
  EXPECT_FALSE(decodePost(payload.substr(0, payload.size() - 1), view));
  EXPECT_FALSE(decodePost("\x01\x00\x00", view));
}

TEST(Wire, FramesCrossASocketWhole) {
  SocketPair p;
  std::string big(3 << 20, 'x');  // larger than the socket buffer
  // The writer needs its own thread: 3 MiB do not fit in the socket buffer, so sending blocks
  // until the reader below has taken some of it.
  std::thread writer([&] {
    EXPECT_TRUE(sendFrame(p.fd[0], FRAME_EVAL, big));
    EXPECT_TRUE(sendFrame(p.fd[0], FRAME_EVAL_DONE, {}));
  });
  Frame f;
  FrameReader reader;
  ASSERT_TRUE(reader.receive(p.fd[1], f));
  EXPECT_EQ(f.type, FRAME_EVAL);
  EXPECT_EQ(f.payload.size(), big.size());
  EXPECT_EQ(f.payload, big);
  ASSERT_TRUE(reader.receive(p.fd[1], f));
  EXPECT_EQ(f.type, FRAME_EVAL_DONE);
  EXPECT_TRUE(f.payload.empty());
  writer.join();
  close(p.fd[0]);
  // Marks the end as closed for the destructor.
  p.fd[0] = -1;
  EXPECT_FALSE(reader.receive(p.fd[1], f));  // the peer is gone
}

TEST(Wire, FramesReadTogetherAreTakenOneByOne) {
  SocketPair p;
  // Two small frames in one write, then a third whose header comes in two
  // parts.
  std::string bytes;
  for (auto [type, payload] :
       {std::pair{FRAME_POST, std::string("abc")}, std::pair{FRAME_RESULT, std::string()}}) {
    // A frame starts with two 32-bit numbers in the machine's own byte order, type and then
    // payload length; the length leaves out these 8 bytes.
    std::uint32_t header[2] = {type, static_cast<std::uint32_t>(payload.size())};
    bytes.append(reinterpret_cast<const char*>(header), sizeof header).append(payload);
  }
  std::uint32_t third[2] = {FRAME_EVAL, 2};
  // The stream now holds 11 + 8 + 3 = 22 bytes: two whole frames and the first 3 bytes of a third
  // header.
  bytes.append(reinterpret_cast<const char*>(third), 3);
  ASSERT_EQ(write(p.fd[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  FrameReader reader;
  Frame f;
  EXPECT_FALSE(reader.holdsBytes());
  ASSERT_TRUE(reader.receive(p.fd[1], f));
  EXPECT_EQ(f.type, FRAME_POST);
  EXPECT_EQ(f.payload, "abc");
  // The first receive drained the socket. A caller that waited for the socket to become readable
  // would miss the second frame, so it has to ask the reader first.
  EXPECT_TRUE(reader.holdsBytes());  // the socket itself is empty now
  EXPECT_TRUE(reader.holdsFrame());
  ASSERT_TRUE(reader.receive(p.fd[1], f));
  EXPECT_EQ(f.type, FRAME_RESULT);
  EXPECT_TRUE(f.payload.empty());
  EXPECT_TRUE(reader.holdsBytes());
  EXPECT_FALSE(reader.holdsFrame());  // a header cut short
  // The other 5 bytes of the header, to be joined with the 3 the reader already holds.
  std::string rest(reinterpret_cast<const char*>(third) + 3, sizeof third - 3);
  rest += "ok";
  ASSERT_EQ(write(p.fd[0], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ASSERT_TRUE(reader.receive(p.fd[1], f));
  EXPECT_EQ(f.type, FRAME_EVAL);
  EXPECT_EQ(f.payload, "ok");
  EXPECT_FALSE(reader.holdsBytes());
}

std::string frameBytes(std::uint32_t type, std::string_view payload) {
  std::uint32_t header[2] = {type, static_cast<std::uint32_t>(payload.size())};
  std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
  return bytes.append(payload);
}

// Returns void because ASSERT_EQ leaves its function with a plain return. The write blocks while
// the buffer is full, so large data needs a reader on another thread.
void writeAll(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Frames of many sizes, the stream cut into pieces of a given pattern and
// each piece taken without waiting as it comes: the same frames as one
// whole read gives, and inFrame exactly while one is cut.
TEST(Wire, FramesTakenPieceByPieceAreTheFramesSent) {
  std::vector<std::pair<std::uint32_t, std::string>> sent;
  // The sizes lie around the 8 bytes of a header and around 64 KiB: with its header, the frame of
  // 65535 - 8 is exactly 65535 bytes long. Empty frames stand first and last.
  std::size_t sizes[] = {0, 1, 7, 8, 9, 100, 65535 - 8, 65536, 200000, 3, 0};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    std::string payload(sizes[i], '\0');
    // The content depends on both position and frame, so bytes that are shifted or taken from a
    // neighbour do not compare equal.
    for (std::size_t j = 0; j < payload.size(); ++j) payload[j] = static_cast<char>(j * 31 + i);
    sent.emplace_back(static_cast<std::uint32_t>(i + 1), std::move(payload));
  }
  std::string stream;
  std::vector<std::size_t> ends;  // where each frame ends in the stream
  ends.reserve(sent.size());
  for (const auto& [type, payload] : sent)
    ends.push_back((stream += frameBytes(type, payload)).size());

  struct Pieces {
    const char* name;
    std::size_t first, step;  // the first piece's size, then each one's
  } patterns[] = {
      {"byte by byte", 1, 1},
      {"odd pieces", 5, 13},
      {"header split", 3, 61},
      {"socket buffer", 40000, 40000},
      {"whole frames at once", 65536, 65536},
  };
  for (const Pieces& pieces : patterns) {
    SCOPED_TRACE(pieces.name);
    SocketPair p;
    FrameReader reader;
    Frame f;
    std::size_t written = 0, taken = 0;
    while (written < stream.size()) {
      // The first piece has its own size and the last is cut to what is left of the stream.
      std::size_t n = std::min(written == 0 ? pieces.first : pieces.step, stream.size() - written);
      writeAll(p.fd[0], std::string_view(stream).substr(written, n));
      written += n;
      // One piece can complete several frames, so take is repeated until it reports WAITING.
      for (;;) {
        FrameReader::Taken got = reader.take(p.fd[1], f);
        ASSERT_NE(got, FrameReader::Taken::BROKEN);
        if (got == FrameReader::Taken::WAITING) break;
        // Keeps the index into sent in range if the reader returns more frames than were written.
        ASSERT_LT(taken, sent.size());
        EXPECT_EQ(f.type, sent[taken].first);
        EXPECT_EQ(f.payload, sent[taken].second);
        ++taken;
      }
      // Everything written has been read: a frame is cut exactly when
      // the stream stops inside one.
      bool atBoundary = written == (taken ? ends[taken - 1] : 0);
      EXPECT_EQ(reader.inFrame(), !atBoundary) << "after " << written << " bytes";
    }
    EXPECT_EQ(taken, sent.size());
  }
}

TEST(Wire, TakingNeverWaitsAndSeesTheEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    bool partial;  // the bytes stop inside a frame
  } cases[] = {
      {"nothing", "", false},
      {"half a header", frameBytes(FRAME_HELLO, std::string(64, 'x')).substr(0, 5), true},
      // A HELLO announcing 64 bytes and bringing 10.
      {"a cut payload", frameBytes(FRAME_HELLO, std::string(64, 'x')).substr(0, 18), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketPair p;
    if (!c.bytes.empty()) writeAll(p.fd[0], c.bytes);
    FrameReader reader;
    Frame f;
    EXPECT_EQ(reader.take(p.fd[1], f), FrameReader::Taken::WAITING);
    // Asked again with nothing new, take must give the same answer and keep the partial frame it
    // holds.
    EXPECT_EQ(reader.take(p.fd[1], f), FrameReader::Taken::WAITING);
    EXPECT_EQ(reader.inFrame(), c.partial);
    close(p.fd[0]);
    p.fd[0] = -1;
    // The closed peer is reported as BROKEN in each case, even where no frame had been started.
    EXPECT_EQ(reader.take(p.fd[1], f), FrameReader::Taken::BROKEN);
  }
  // Larger than the reader takes.
  SocketPair p;
  writeAll(p.fd[0], frameBytes(FRAME_CALL, std::string(100, 'y')));
  FrameReader reader;
  Frame f;
  // The whole frame has been written, but its 100 bytes are over the limit of 99 passed here, so
  // the size alone makes take give up.
  EXPECT_EQ(reader.take(p.fd[1], f, 99), FrameReader::Taken::BROKEN);
}

// A frame begun without waiting is finished by a blocking receive, as the
// extension does when a call starts while part of a post has come.
TEST(Wire, ReceiveFinishesAFrameBegunByTake) {
  SocketPair p;
  std::string payload(300000, 'z');
  std::string bytes = frameBytes(FRAME_POST, payload) + frameBytes(FRAME_RESULT, "r");
  // These 100 bytes are the header and the first 92 bytes of the payload.
  writeAll(p.fd[0], std::string_view(bytes).substr(0, 100));
  FrameReader reader;
  Frame f;
  ASSERT_EQ(reader.take(p.fd[1], f), FrameReader::Taken::WAITING);
  ASSERT_TRUE(reader.inFrame());
  // Started after the checks above, so that they see exactly the first 100 bytes. The remaining
  // 299917 may exceed the buffer, hence the thread.
  std::thread writer([&] { writeAll(p.fd[0], std::string_view(bytes).substr(100)); });
  // Must go on from the 92 payload bytes already held; reading a new header here would take
  // payload bytes for a type and a length.
  ASSERT_TRUE(reader.receive(p.fd[1], f));
  EXPECT_EQ(f.type, FRAME_POST);
  EXPECT_EQ(f.payload, payload);
  ASSERT_TRUE(reader.receive(p.fd[1], f));
  EXPECT_EQ(f.type, FRAME_RESULT);
  EXPECT_EQ(f.payload, "r");
  writer.join();
  EXPECT_FALSE(reader.inFrame());
}

}  // namespace
}  // namespace tav::wire
