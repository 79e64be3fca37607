#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "bridge/service_registry.h"

namespace tav {
namespace {

struct Seen {
  std::u16string callbackId, action, args;
  int calls = 0;
};
Seen g_seen;
std::vector<std::string> g_inits;

HResult recordExec(std::u16string_view cb, std::u16string_view action, std::u16string_view args,
                   ResultSlot* result) {
  g_seen = {std::u16string(cb), std::u16string(action), std::u16string(args), g_seen.calls + 1};
  if (action == u"fail") return HR_E_FAIL;
  if (action == u"exhaust") throw std::bad_alloc();
  if (action == u"answer" && result) *result = 42;
  return HR_S_OK;
}
int initA() {
  g_inits.push_back("A");
  return 0;
}
int initFailing() {
  g_inits.push_back("B");
  return -1;
}

// The list is linked through the next member of these objects, so they must outlive it. Gamma has
// no init function and adds nothing to g_inits.
ServiceModule serviceA = {u"Alpha", recordExec, initA, nullptr, nullptr};
ServiceModule serviceB = {u"Beta", recordExec, initFailing, nullptr, nullptr};
ServiceModule serviceC = {u"Gamma", recordExec, nullptr, nullptr, nullptr};

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetServiceList();
    g_inits.clear();
    g_seen = {};
    registerService(&serviceA);
    registerService(&serviceB);
    registerService(&serviceC);
  }
  void TearDown() override { resetServiceList(); }
};

TEST_F(DispatchTest, RegistrationRunsInitsInOrderAndPrepends) {
  EXPECT_EQ(g_inits, (std::vector<std::string>{"A", "B"}));
  // The list runs from the newest registration to the first.
  std::vector<std::u16string> order;
  for (ServiceModule* m = findService(u"Gamma"); m; m = m->next) order.emplace_back(m->name);
  EXPECT_EQ(order, (std::vector<std::u16string>{u"Gamma", u"Beta", u"Alpha"}));
  // A service whose init failed is still found.
  EXPECT_EQ(findService(u"Beta"), &serviceB);
}

TEST_F(DispatchTest, ArgumentsReachExecInScriptOrder) {
  // The flag tells whether the argument is a string. The order is callbackId, service, action,
  // args.
  CallArgument args[] = {{true, u"cb7"}, {true, u"Alpha"}, {true, u"doIt"}, {true, u"[1]"}};
  ResultSlot result;
  EXPECT_EQ(invokeTavrineExec(args, &result), HR_S_OK);
  EXPECT_EQ(g_seen.callbackId, u"cb7");
  EXPECT_EQ(g_seen.action, u"doIt");
  EXPECT_EQ(g_seen.args, u"[1]");
  EXPECT_FALSE(result.has_value());
}

TEST_F(DispatchTest, ResultSlotAndServiceHresultPassThrough) {
  ResultSlot result;
  EXPECT_EQ(dispatchCall(u"c", u"Alpha", u"answer", u"[]", &result), HR_S_OK);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(dispatchCall(u"c", u"Alpha", u"fail", u"[]", nullptr), HR_E_FAIL);
}

TEST_F(DispatchTest, ServiceOutOfMemoryAnswersTheCallsFailure) {
  EXPECT_EQ(dispatchCall(u"c", u"Alpha", u"exhaust", u"[]", nullptr), HR_E_OUTOFMEMORY);
  CallArgument args[] = {{true, u"c"}, {true, u"Alpha"}, {true, u"exhaust"}, {true, u"[]"}};
  EXPECT_EQ(invokeCutTavrineExec(args, nullptr), HR_E_OUTOFMEMORY);
  // The registry is unharmed.
  EXPECT_EQ(dispatchCall(u"c", u"Alpha", u"fail", u"[]", nullptr), HR_E_FAIL);
}

TEST_F(DispatchTest, FailuresOfTheExternalMethod) {
  struct Case {
    const char* what;
    std::vector<CallArgument> args;
    HResult want;
  };
  // The wrong counts and types name a real service, so only the fault under test can stop the
  // call. In the last row the name is cut at its zero to "Alph", which matches nothing.
  const std::vector<Case> cases = {
      {"three arguments", {{true, u"c"}, {true, u"Alpha"}, {true, u"a"}}, HR_DISP_E_BADPARAMCOUNT},
      {"five arguments",
       {{true, u"c"}, {true, u"Alpha"}, {true, u"a"}, {true, u"[]"}, {true, u"x"}},
       HR_DISP_E_BADPARAMCOUNT},
      {"no arguments", {}, HR_DISP_E_BADPARAMCOUNT},
      {"number as callbackId",
       {{false, u""}, {true, u"Alpha"}, {true, u"a"}, {true, u"[]"}},
       HR_DISP_E_TYPEMISMATCH},
      {"number as args",
       {{true, u"c"}, {true, u"Alpha"}, {true, u"a"}, {false, u""}},
       HR_DISP_E_TYPEMISMATCH},
      {"service in another case",
       {{true, u"c"}, {true, u"alpha"}, {true, u"a"}, {true, u"[]"}},
       HR_DISP_E_MEMBERNOTFOUND},
      {"unknown service",
       {{true, u"c"}, {true, u"Delta"}, {true, u"a"}, {true, u"[]"}},
       HR_DISP_E_MEMBERNOTFOUND},
      {"service name with a suffix after a zero",
       {{true, u"c"}, {true, std::u16string_view(u"Alph\0a", 6)}, {true, u"a"}, {true, u"[]"}},
       HR_DISP_E_MEMBERNOTFOUND},
  };
  for (const Case& c : cases) {
    g_seen.calls = 0;
    EXPECT_EQ(invokeTavrineExec(c.args, nullptr), c.want) << c.what;
    EXPECT_EQ(g_seen.calls, 0) << c.what << ": no service may run";
  }
}

TEST_F(DispatchTest, TextsEndAtTheirFirstZero) {
  // The explicit lengths carry the zeros into the views; a view made from the bare literal would
  // already end there.
  EXPECT_EQ(dispatchCall(std::u16string_view(u"cb\0junk", 7), std::u16string_view(u"Alpha\0x", 7),
                         u"act", std::u16string_view(u"[]\0]", 4), nullptr),
            HR_S_OK);
  EXPECT_EQ(g_seen.callbackId, u"cb");
  EXPECT_EQ(g_seen.args, u"[]");
}

TEST(ExternalName, MatchedInAnyLetterCase) {
  for (auto name : {u"TavrineExec", u"tavrineexec", u"TAVRINEEXEC", u"tAvRiNeExEc"})
    EXPECT_TRUE(isTavrineExecName(name));
  for (auto name : {u"TavrineExe", u"TavrineExecX", u"Tavrine Exec", u""})
    EXPECT_FALSE(isTavrineExecName(name));
}

}  // namespace
}  // namespace tav
