// A page call's arguments from the web process to the service: sent
// without building the payload, read into a kept frame, converted into
// kept buffers and cut at their first zero character. Each step is held
// to the copying way it replaced, on the same inputs, through reused
// buffers (a reused buffer's stale bytes past a shorter text must not
// show, which sanitizers do not see inside a string's capacity).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/service_registry.h"
#include "platform/utf.h"
#include "shell/gtk/call_texts.h"
#include "shell/webext/protocol.h"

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
      EXPECT_TRUE(kept.args[k].text == untilZero(platform::utf8ToUtf16(call[k].text)))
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
    for (const auto& a : c.args) texts.push_back(platform::utf8ToUtf16(a.text));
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

}  // namespace
}  // namespace tav
