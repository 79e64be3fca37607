// A service's actions as a table of {name, handler}, looked up in table
// order with names compared exactly. The handler's type is the service's
// own: each passes its handlers what they need.
#pragma once
#include <cstddef>
#include <string_view>

namespace tav {

template <typename Fn>
struct NamedAction {
  std::u16string_view name;
  Fn run;
};

// The handler named `name`, or null when the table has none.
template <typename Fn, std::size_t N>
constexpr Fn findAction(const NamedAction<Fn> (&table)[N], std::u16string_view name) {
  for (const NamedAction<Fn>& a : table)
    if (a.name == name) return a.run;
  return nullptr;
}

}  // namespace tav
