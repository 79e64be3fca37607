// Posted statements that are pending together run as one evaluation in
// the page; each is isolated so that one that throws does not stop the
// ones after it.
#pragma once
#include <span>
#include <string>

namespace tav::shell {

// `reportErrors` makes a statement's exception go to the page's console
// instead of being swallowed.
std::u16string buildStatementBatch(std::span<const std::u16string> statements, bool reportErrors);

}  // namespace tav::shell
