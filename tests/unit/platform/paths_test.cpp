// The canonical form of local paths and the paths the File services may
// use. The root checks compare canonical paths as text, so the form must
// never keep a step that the system resolves when it opens the path.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "text/utf.h"

namespace tav::platform {
namespace {

struct Canonical {
  std::u16string_view in;
  std::u16string_view out;
};

#ifdef _WIN32
constexpr Canonical CANONICAL[] = {
    {u"C:\\a\\b", u"C:\\a\\b"},
    {u"C:\\a\\b\\.", u"C:\\a\\b"},
    {u"C:\\a\\b\\.\\", u"C:\\a\\b"},
    {u"C:\\a\\b\\", u"C:\\a\\b"},
    {u"C:\\a\\b\\..", u"C:\\a"},
    {u"C:\\a\\.\\b\\..\\c", u"C:\\a\\c"},
    {u"C:\\a\\\\b\\\\\\c", u"C:\\a\\b\\c"},
    {u"C:\\a\\b\\..\\..\\..\\..", u"C:\\"},
    {u"C:\\..\\a", u"C:\\a"},
    {u"C:\\", u"C:\\"},
    {u"C:\\.", u"C:\\"},
    // Names, not steps: pathFits refuses the ones the system would change.
    {u"C:\\a\\b\\...", u"C:\\a\\b\\..."},
    {u"C:\\a\\b\\. ", u"C:\\a\\b\\. "},
    {u"C:\\a\\x..y\\.z", u"C:\\a\\x..y\\.z"},
};
#else
constexpr Canonical CANONICAL[] = {
    {u"/a/b", u"/a/b"},         {u"/a/b/.", u"/a/b"},        {u"/a/b/./", u"/a/b"},
    {u"/a/b/", u"/a/b"},        {u"/a/b/..", u"/a"},         {u"/a/./b/../c", u"/a/c"},
    {u"/a//b///c", u"/a/b/c"},  {u"/a/b/../../../..", u"/"}, {u"/", u"/"},
    {u"/a/b/...", u"/a/b/..."}, {u"/a/b/. ", u"/a/b/. "},    {u"/a/b\\.", u"/a/b\\."},
};
#endif

TEST(CanonicalPath, StepsAreResolvedOnTheText) {
  for (const Canonical& c : CANONICAL)
    EXPECT_EQ(text::utf16ToUtf8(canonicalPath(c.in)), text::utf16ToUtf8(c.out))
        << text::utf16ToUtf8(c.in);
}

TEST(CanonicalPath, IsStable) {
  for (const Canonical& c : CANONICAL)
    EXPECT_EQ(text::utf16ToUtf8(canonicalPath(canonicalPath(c.in))), text::utf16ToUtf8(c.out))
        << text::utf16ToUtf8(c.in);
}

struct Fits {
  std::u16string_view path;
  bool fits;
};

#ifdef _WIN32
// The system drops trailing periods and spaces of a name when it opens a
// path, so "C:\a\. " would open C:\a and "C:\a\b." would open C:\a\b.
constexpr Fits FITS[] = {
    {u"C:\\a\\b", true},    {u"C:\\a\\b.txt", true}, {u"C:\\a\\.b", true},
    {u"C:\\a.b\\c", true},  {u"C:\\a\\..\\b", true}, {u"C:\\a\\.\\b", true},
    {u"C:\\", true},        {u"C:\\a\\b.", false},   {u"C:\\a\\b ", false},
    {u"C:\\a\\...", false}, {u"C:\\a\\. ", false},   {u"C:\\a\\ ", false},
    {u"C:\\a.\\b", false},  {u"C:\\a \\b", false},   {u"C:\\a\\.. \\b", false},
    {u"", false},
};
#else
constexpr Fits FITS[] = {
    {u"/a/b", true}, {u"/a/b.", true}, {u"/a/b ", true}, {u"/a/...", true}, {u"/a/. /b", true},
};
#endif

TEST(PathFits, NamesTheSystemWouldChangeAreRefused) {
  for (const Fits& f : FITS) EXPECT_EQ(pathFits(f.path), f.fits) << text::utf16ToUtf8(f.path);
}

}  // namespace
}  // namespace tav::platform
