// A page call's arguments from the web process to the service: sent
// without building the payload, read into a kept frame, converted into
// kept buffers and cut at their first zero character. Each step is held
// to the copying way it replaced, on the same inputs, through reused
// buffers (a reused buffer's stale bytes past a shorter text must not
// show, which sanitizers do not see inside a string's capacity).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/service_registry.h"
#include "shell/gtk/call_texts.h"
#include "shell/webext/protocol.h"
#include "shell/webext/shared_area.h"
#include "text/utf.h"

namespace tav {
namespace {

struct SocketPair {
  int fd[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0); }
  ~SocketPair() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
};

std::string pattern(std::size_t n, char salt) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + salt) % 26);
  return s;
}

// Where two byte strings first differ (their common length when one is
// the start of the other), for messages that do not print megabytes.
std::size_t firstDifference(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

std::vector<wire::CallArgView> viewsOf(const std::vector<wire::CallArg>& args) {
  std::vector<wire::CallArgView> views;
  views.reserve(args.size());
  for (const auto& a : args) views.push_back({a.isString, a.text});
  return views;
}

std::u16string untilZero(const std::u16string& s) {
  auto z = s.find(u'\0');
  return z == std::u16string::npos ? s : s.substr(0, z);
}

// Reads every frame the writer sends, through one reader and one kept
// frame, as the host does.
std::vector<std::string> readAll(int fd, std::size_t count) {
  wire::FrameReader reader;
  wire::Frame frame;
  std::vector<std::string> out;
  while (out.size() < count && reader.receive(fd, frame)) {
    EXPECT_EQ(frame.type, wire::FRAME_CALL);
    out.push_back(frame.payload);
  }
  return out;
}

// Sizes around the reader's chunk (64 KiB), growing, shrinking and
// repeating, so that a payload lands in a buffer left larger, smaller or
// the same by the last.
const std::vector<std::size_t> SIZES = {0,      1,      65535,   65536,  65537, 10,
                                        300000, 300000, 131071,  131072, 5,     1 << 20,
                                        65528,  65529,  1 << 20, 2,      200000};

TEST(CallArgs, SentWithoutCopyingAreTheBytesOfTheCopyingWay) {
  std::vector<std::vector<wire::CallArg>> calls;
  for (std::size_t i = 0; i < SIZES.size(); ++i) {
    std::string big = pattern(SIZES[i], static_cast<char>(i));
    if (big.size() > 3) big[big.size() / 2] = '\0';
    calls.push_back(
        {{true, "cb" + std::to_string(i)}, {true, "HostProbe"}, {i % 3 == 0, ""}, {true, big}});
  }
  calls.push_back({});
  // More arguments than one writev takes.
  calls.push_back(std::vector<wire::CallArg>(600, {true, "x"}));
  SocketPair p;
  std::vector<std::string> got;
  std::thread reader([&] { got = readAll(p.fd[1], calls.size()); });
  for (const auto& call : calls) {
    EXPECT_TRUE(wire::sendCall(p.fd[0], viewsOf(call)));
  }
  reader.join();
  ASSERT_EQ(got.size(), calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    std::string sent = wire::encodeCall(calls[i]);
    EXPECT_EQ(got[i].size(), sent.size()) << "call " << i;
    EXPECT_EQ(firstDifference(got[i], sent), sent.size()) << "call " << i;
    std::vector<wire::CallArgView> views;
    std::vector<wire::CallArg> copies;
    ASSERT_TRUE(wire::decodeCall(got[i], views));
    ASSERT_TRUE(wire::decodeCall(got[i], copies));
    ASSERT_EQ(views.size(), copies.size());
    for (std::size_t k = 0; k < views.size(); ++k) {
      EXPECT_EQ(views[k].isString, copies[k].isString);
      EXPECT_TRUE(views[k].text == copies[k].text) << "call " << i << " argument " << k;
    }
  }
}

TEST(CallArgs, ViewsRefuseWhatCopiesRefuse) {
  std::string call = wire::encodeCall(std::vector<wire::CallArg>{{true, "abc"}});
  std::vector<std::string> bad = {"", std::string("\x05\0\0\0", 4), call.substr(0, call.size() - 1),
                                  call + "x"};
  std::vector<wire::CallArgView> views;
  for (const std::string& b : bad) EXPECT_FALSE(wire::decodeCall(b, views));
}

TEST(CallArgs, ConvertedOnceAndCutAsTheSeparateScanCut) {
  std::vector<std::string> texts = {
      "",
      "plain",
      std::string("cut\0here", 8),
      std::string("\0first", 6),
      std::string("tail\0", 5),
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
      // Invalid: a lead byte whose sequence the zero ends, truncated
      // sequences, stray continuations, an overlong zero, a surrogate.
      std::string("ab\xC3\0cd", 6),
      std::string("\xE2\x82\0x", 4),
      "\xE2\x82",
      "\x80\xBF",
      "\xC0\x80 overlong zero",
      "\xED\xA0\x80 surrogate",
      "\xF4\x90\x80\x80 past the last",
      pattern(15, 1) + std::string("\0", 1) + pattern(40, 2),
      pattern(16, 3) + "\xC3\xA9" + pattern(31, 4),
      pattern(1 << 20, 5),
      pattern(100000, 6) + std::string("\0", 1) + pattern(100000, 7),
      pattern(70000, 8) + "\xF0\x9F\x98",
      "short after long",
  };
  // One kept set of buffers for every call, each text in each place.
  CallTexts kept;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::vector<wire::CallArg> call = {{true, texts[i]},
                                       {true, texts[(i + 5) % texts.size()]},
                                       {true, "x"},
                                       {true, texts[(i + 11) % texts.size()]}};
    convertCall(viewsOf(call), kept);
    ASSERT_EQ(kept.args.size(), call.size());
    for (std::size_t k = 0; k < call.size(); ++k) {
      EXPECT_TRUE(kept.args[k].isString);
      EXPECT_TRUE(kept.args[k].text == untilZero(text::utf8ToUtf16(call[k].text)))
          << "text " << i << " place " << k;
    }
  }
}

// What the service was given, by the way that decides it.
std::vector<std::u16string> g_seen;
HResult recordExec(std::u16string_view callbackId, std::u16string_view action,
                   std::u16string_view args, ResultSlot*) {
  g_seen = {std::u16string(callbackId), std::u16string(action), std::u16string(args)};
  return HR_S_OK;
}
ServiceModule g_recorder = {u"Recorder", recordExec, nullptr, nullptr, nullptr};

TEST(CallArgs, TheServiceIsGivenWhatTheCopyingDispatchGave) {
  resetServiceList();
  registerService(&g_recorder);
  struct Case {
    std::vector<wire::CallArg> args;
    HResult hr;
  };
  std::string big = pattern(300000, 9);
  std::vector<Case> cases = {
      {{{true, "cb1"}, {true, "Recorder"}, {true, "act"}, {true, "[1]"}}, HR_S_OK},
      {{{true, std::string("cb\0x", 4)},
        {true, std::string("Recorder\0tail", 13)},
        {true, std::string("act\0", 4)},
        {true, big + std::string("\0", 1) + big}},
       HR_S_OK},
      {{{true, "cb"}, {true, "Recorder"}, {true, "a"}, {true, "ab\xC3\xA9\xC3"}}, HR_S_OK},
      {{{true, "cb"}, {true, "Record"}, {true, "a"}, {true, "[]"}}, HR_DISP_E_MEMBERNOTFOUND},
      {{{true, "cb"}, {true, std::string("\0Recorder", 9)}, {true, "a"}, {true, "[]"}},
       HR_DISP_E_MEMBERNOTFOUND},
      {{{true, "cb"}, {true, "Recorder"}, {true, "a"}}, HR_DISP_E_BADPARAMCOUNT},
      {{{true, "cb"}, {true, "Recorder"}, {false, ""}, {true, "[]"}}, HR_DISP_E_TYPEMISMATCH},
  };
  CallTexts kept;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::vector<std::u16string> texts;
    std::vector<CallArgument> old;
    texts.reserve(c.args.size());
    old.reserve(c.args.size());
    for (const auto& a : c.args) texts.push_back(text::utf8ToUtf16(a.text));
    for (std::size_t k = 0; k < texts.size(); ++k) old.push_back({c.args[k].isString, texts[k]});
    g_seen.clear();
    EXPECT_EQ(invokeTavrineExec(old, nullptr), c.hr) << "case " << i;
    std::vector<std::u16string> before = g_seen;

    convertCall(viewsOf(c.args), kept);
    g_seen.clear();
    EXPECT_EQ(invokeCutTavrineExec(kept.args, nullptr), c.hr) << "case " << i;
    EXPECT_TRUE(g_seen == before) << "case " << i;
  }
  resetServiceList();
}

// The page's texts as the web process now hands them over: UTF-16 units,
// the large ones through the shared area (Latin-1 ones narrowed there).
// Each must reach the service as the engine's UTF-8 bytes did by the
// copying way; lone surrogates reach it as themselves both ways.
std::vector<std::u16string> pageTexts() {
  constexpr std::size_t SHARED_UNITS = wire::SHARED_TEXT_BYTES / 2;
  auto repeat = [](std::u16string_view unit, std::size_t n) {
    std::u16string s;
    s.reserve(n + unit.size());
    while (s.size() < n) s.append(unit);
    s.resize(n);
    return s;
  };
  std::vector<std::u16string> out = {u"", u"a", u"caf\u00e9", u"\u20ac\U0001F600"};
  for (std::size_t n : {SHARED_UNITS - 1, SHARED_UNITS, SHARED_UNITS + 1, SHARED_UNITS + 15,
                        SHARED_UNITS + 16, SHARED_UNITS + 17, std::size_t{1} << 20}) {
    for (std::u16string_view unit :
         {std::u16string_view(u"abc"), std::u16string_view(u"\u00e9\u00ff"),
          std::u16string_view(u"\u0436"), std::u16string_view(u"\U0001F600")}) {
      out.push_back(repeat(unit, n));
      std::u16string s = repeat(unit, n);
      s[n / 2] = u'\0';
      out.push_back(s);
    }
    // A unit past Latin-1, or a lone surrogate, at each place near the
    // ends, where the narrowing's blocks of sixteen end.
    for (std::size_t at = 0; at < 34; ++at) {
      for (char16_t odd : {u'\u0100', u'\xD800', u'\xDC00'}) {
        std::u16string s = repeat(u"ab", n);
        s[at] = odd;
        out.push_back(s);
        s[at] = u'a';
        s[n - 1 - at] = odd;
        out.push_back(s);
      }
    }
  }
  return out;
}

std::string_view bytesOf(const std::u16string& s) {
  return {reinterpret_cast<const char*>(s.data()), s.size() * sizeof(char16_t)};
}

// Receives one call as the host does: a SHARE frame first when one comes,
// then the call, its shared texts looked up and converted.
bool hostReceives(int fd, wire::FrameReader& reader, wire::Frame& frame, wire::SharedArea& area,
                  std::vector<wire::CallArgView>& views, CallTexts& texts) {
  for (;;) {
    if (!reader.receive(fd, frame)) return false;
    if (frame.type != wire::FRAME_SHARE) break;
    std::size_t size = 0;
    if (!wire::decodeArea(frame.payload, size) || !area.adopt(reader.takeDescriptor(), size))
      return false;
  }
  if (frame.type != wire::FRAME_CALL || !wire::decodeCall(frame.payload, views) ||
      !wire::resolveShared(views, area))
    return false;
  convertCall(views, texts);
  return true;
}

TEST(CallArgs, SharedTextsReachTheServiceAsTheEnginesBytesDid) {
  std::vector<std::u16string> texts = pageTexts();
  SocketPair p;
  wire::SharedArea pageArea, hostArea;
  wire::FrameReader reader;
  wire::Frame frame;
  std::vector<wire::CallArgView> hostViews;
  CallTexts kept, old;
  // Each text in each place of a call, the others large or small, so that
  // texts lie at many places of the area and the area grows.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::vector<const std::u16string*> call = {&texts[i], &texts[(i + 7) % texts.size()],
                                               &texts[(i * 13 + 5) % texts.size()], &texts[i]};
    std::vector<wire::CallArgView> views;
    std::vector<wire::CallArg> copies;
    for (const std::u16string* t : call) {
      views.push_back({true, bytesOf(*t), true});
      copies.push_back({true, text::utf16ToUtf8(*t)});
    }
    views.push_back({false, {}, false});
    copies.push_back({false, ""});
    bool sent = false;
    std::thread page([&] {
      wire::SharedPlaces places;
      sent = wire::shareLargeTexts(p.fd[0], views, places, pageArea) &&
             wire::sendCall(p.fd[0], views);
    });
    bool received = hostReceives(p.fd[1], reader, frame, hostArea, hostViews, kept);
    page.join();
    ASSERT_TRUE(sent && received) << "call " << i;
    convertCall(viewsOf(copies), old);
    ASSERT_EQ(kept.args.size(), old.args.size());
    for (std::size_t k = 0; k < kept.args.size(); ++k) {
      EXPECT_EQ(kept.args[k].isString, old.args[k].isString);
      std::u16string_view got = kept.args[k].text, want = old.args[k].text;
      EXPECT_TRUE(got == want) << "call " << i << " argument " << k << ": " << got.size()
                               << " units, " << want.size() << " expected";
      if (k < call.size()) {
        EXPECT_TRUE(want == untilZero(*call[k])) << "call " << i << " argument " << k;
      }
    }
  }
  EXPECT_TRUE(hostArea);
  EXPECT_LE(hostArea.size(), wire::MOST_SHARED_BYTES);
}

TEST(CallArgs, SharedPlacesOutsideTheAreaAreRefused) {
  wire::SharedArea area;
  ASSERT_TRUE(area.create(1 << 16));
  auto at = [](std::uint32_t offset, std::uint32_t length, bool utf16) {
    static std::uint32_t place[2];
    place[0] = offset;
    place[1] = length;
    wire::CallArgView v{true, {reinterpret_cast<const char*>(place), sizeof place}, utf16};
    v.shared = true;
    v.latin1 = !utf16;
    return v;
  };
  struct Case {
    std::uint32_t offset, length;
    bool utf16, good;
  };
  for (const Case& c : std::vector<Case>{{0, 1 << 16, true, true},
                                         {100, (1 << 16) - 100, false, true},
                                         {0, (1 << 16) + 2, true, false},
                                         {1 << 16, 0, true, true},
                                         {(1 << 16) + 1, 0, true, false},
                                         {2, 0xFFFFFFFEu, true, false},
                                         {10, 3, true, false},
                                         {10, 3, false, true}}) {
    std::vector<wire::CallArgView> args = {at(c.offset, c.length, c.utf16)};
    EXPECT_EQ(wire::resolveShared(args, area), c.good) << c.offset << " " << c.length;
    if (c.good) {
      EXPECT_EQ(args[0].text.data(), area.data() + c.offset);
    }
  }
  std::vector<wire::CallArgView> args = {at(0, 2, true)};
  EXPECT_FALSE(wire::resolveShared(args, wire::SharedArea()));
}

TEST(CallArgs, TheHostMapsOnlyMemoryThatCannotShrink) {
  wire::SharedArea made;
  ASSERT_TRUE(made.create(1 << 20));
  wire::SharedArea host;
  EXPECT_TRUE(host.adopt(platform::Fd(::dup(made.fd())), 1 << 20));
  EXPECT_FALSE(host.adopt(platform::Fd(::dup(made.fd())), (1 << 20) + 1)) << "longer than it is";
  EXPECT_FALSE(host.adopt(platform::Fd(::dup(made.fd())), 0));
  EXPECT_FALSE(host.adopt(platform::Fd(), 1 << 20));
  // A memory file that could shrink under the mapping, and a plain file.
  platform::Fd unsealed(::memfd_create("unsealed", MFD_CLOEXEC));
  ASSERT_TRUE(unsealed);
  ASSERT_EQ(::ftruncate(unsealed.get(), 1 << 20), 0);
  EXPECT_FALSE(host.adopt(std::move(unsealed), 1 << 20));
  platform::Fd file(
      ::open(std::filesystem::temp_directory_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  ASSERT_TRUE(file);
  ASSERT_EQ(::ftruncate(file.get(), 1 << 20), 0);
  EXPECT_FALSE(host.adopt(std::move(file), 1 << 20));
  EXPECT_FALSE(host);
  // The area cannot be made smaller once made.
  EXPECT_NE(::ftruncate(made.fd(), 4096), 0);
}

}  // namespace
}  // namespace tav
