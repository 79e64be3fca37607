/*
 * Checks how a list of network interfaces becomes one connection type and then the quoted text
 * that reports it. The first tests build the lists by hand and so cover the choice alone. Outside
 * Windows, further tests read the lists from fixture folders through an environment variable that
 * replaces the sysfs root, and pass them through the same choice.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "services/device/network_status_service.h"

namespace tav {
namespace {

using platform::IFTYPE_ETHERNET;
using platform::IFTYPE_LOOPBACK;
using platform::IFTYPE_WIRELESS_LAN;
using platform::NetworkInterfaceInfo;

// Neither this type nor the tunnel has a name of its own in the answer. A live interface of such a
// type yields its own number, which is reported as 'unknown'.
constexpr std::uint32_t MOBILE_BROADBAND = 243;
constexpr std::uint32_t TUNNEL = 131;

TEST(NetworkStatus, ConnectionTypeFromInterfaces) {
  struct Case {
    const char* name;
    std::optional<std::vector<NetworkInterfaceInfo>> list;
    std::u16string_view message;
  };
  // The two flags are hardware and up, and an interface counts only with both set. Among those
  // that count, ethernet beats wireless and wireless beats other types, whatever the order of the
  // list.
  const Case cases[] = {
      {"no list", std::nullopt, u"'none'"},
      {"empty list", std::vector<NetworkInterfaceInfo>{}, u"'none'"},
      {"wireless listed before ethernet",
       std::vector<NetworkInterfaceInfo>{{IFTYPE_WIRELESS_LAN, true, true},
                                         {IFTYPE_ETHERNET, true, true}},
       u"'ethernet'"},
      {"software interfaces only",
       std::vector<NetworkInterfaceInfo>{
           {IFTYPE_LOOPBACK, false, true}, {TUNNEL, false, true}, {IFTYPE_ETHERNET, false, true}},
       u"'none'"},
      {"ethernet unplugged, wireless up",
       std::vector<NetworkInterfaceInfo>{{IFTYPE_ETHERNET, true, false},
                                         {IFTYPE_WIRELESS_LAN, true, true}},
       u"'wifi'"},
      {"mobile broadband only live one",
       std::vector<NetworkInterfaceInfo>{{IFTYPE_ETHERNET, true, false},
                                         {MOBILE_BROADBAND, true, true},
                                         {IFTYPE_WIRELESS_LAN, false, true}},
       u"'unknown'"},
      {"other type listed first loses to wireless",
       std::vector<NetworkInterfaceInfo>{{MOBILE_BROADBAND, true, true},
                                         {IFTYPE_WIRELESS_LAN, true, true}},
       u"'wifi'"},
      {"everything down", std::vector<NetworkInterfaceInfo>{{IFTYPE_ETHERNET, true, false}},
       u"'none'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(connectionMessage(connectionType(c.list)), c.message) << c.name;
}

TEST(NetworkStatus, FirstLiveOtherTypeGivesItsType) {
  // The first tunnel is up but is not hardware, so it is passed over. The second one is live but
  // comes after the mobile interface, so it does not replace it.
  std::vector<NetworkInterfaceInfo> list{
      {TUNNEL, false, true}, {MOBILE_BROADBAND, true, true}, {TUNNEL, true, true}};
  EXPECT_EQ(connectionType(list), MOBILE_BROADBAND);
}

#ifndef _WIN32
// The sysfs reader on fixture trees shaped like /sys.
class SysfsNetwork : public ::testing::Test {
 protected:
  // Needs TAVRINE_SOURCE_DIR to find the fixtures. The last argument of setenv overwrites an
  // earlier value, so one test can switch from tree to tree.
  void use(const char* fixture) {
    const char* src = std::getenv("TAVRINE_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::string root = std::string(src) + "/tests/fixtures/sysfs/" + fixture;
    setenv("TAVRINE_SYSFS_ROOT", root.c_str(), 1);
  }
  // The variable belongs to the whole process, so it is removed lest later tests read a fixture.
  void TearDown() override { unsetenv("TAVRINE_SYSFS_ROOT"); }
};

TEST_F(SysfsNetwork, FactsPerInterfaceInIndexOrder) {
  use("net-unplugged-ethernet");
  auto list = platform::listNetworkInterfaces();
  // The checks below dereference the list and index into it, so a missing or short one must end
  // the test here.
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 3u);
  // lo (1), enp0s25 (2), wlan0 (3): not the directory's name order.
  EXPECT_EQ((*list)[0].type, IFTYPE_LOOPBACK);
  EXPECT_FALSE((*list)[0].hardware);
  EXPECT_FALSE((*list)[0].up);  // "unknown" is not up
  EXPECT_EQ((*list)[1].type, IFTYPE_ETHERNET);
  EXPECT_TRUE((*list)[1].hardware);
  EXPECT_FALSE((*list)[1].up);
  EXPECT_EQ((*list)[2].type, IFTYPE_WIRELESS_LAN);  // type 1 with a wireless folder
  EXPECT_TRUE((*list)[2].hardware);
  EXPECT_TRUE((*list)[2].up);
}

TEST_F(SysfsNetwork, AnswersOnFixtureTrees) {
  const std::pair<const char*, std::u16string_view> cases[] = {
      {"net-wifi-listed-first", u"'ethernet'"},
      {"net-software-only", u"'none'"},
      {"net-unplugged-ethernet", u"'wifi'"},
      {"net-other-type", u"'unknown'"},
      {"iio-no-motion", u"'none'"},  // no class/net at all
  };
  for (const auto& [fixture, message] : cases) {
    use(fixture);
    EXPECT_EQ(connectionMessage(connectionType(platform::listNetworkInterfaces())), message)
        << fixture;
  }
  use("iio-no-motion");
  // A missing folder gives no list at all, not an empty one. The message cannot show this, since
  // both read 'none'.
  EXPECT_FALSE(platform::listNetworkInterfaces());
}
#endif

}  // namespace
}  // namespace tav
