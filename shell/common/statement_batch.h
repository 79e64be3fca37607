// Posted statements that are pending together run as one evaluation in
// the page; each is isolated so that one that throws does not stop the
// ones after it.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace tav::shell {

// What goes around each statement of a batch. A line break before the
// closing brace keeps a statement that ends in a line comment from
// swallowing it.
inline constexpr std::u16string_view BATCH_OPEN = u"try{";
// Without a binding the catch costs less to compile.
inline constexpr std::u16string_view BATCH_CLOSE = u"\n}catch{}\n";
inline constexpr std::u16string_view BATCH_CLOSE_REPORTING = u"\n}catch(e){console.error(e);}\n";

// `reportErrors` makes a statement's exception go to the page's console
// instead of being swallowed.
std::u16string buildStatementBatch(std::span<const std::u16string> statements, bool reportErrors);

}  // namespace tav::shell
