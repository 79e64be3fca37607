/*
 * Checks that manifest text is parsed into the expected fields, that left-out window sizes get
 * defaults, and that a faulty manifest yields one exact message with its line. Each test hands a
 * literal to parseManifest and reads the result: ok first, then either the manifest or the line
 * and error. The fault table covers JSON syntax, member names, value types and the rules for
 * single members. The last test joins a file path to such a result to form the text shown to a
 * user.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/common/manifest.h"

namespace tav::shell {
namespace {

TEST(Manifest, EveryMemberIsRead) {
  ManifestResult r = parseManifest(R"({
  "id": "org.example.notes",
  "title": "Notes \u00e9\ud83d\ude00",
  "version": "1.2~beta+3",
  "description": "Notes that stay on this machine",
  "icon": "art/icon.png",
  "window": { "width": 800, "height": 600, "minWidth": 400, "minHeight": 300 },
  "copyright": "2027 Jane Doe",
  "maintainer": "Jane Doe <jane@example.org>",
  "homepage": "https://example.org/notes",
  "script": "src/app.js",
  "exclude": ["*.scss", "Rakefile"]
}
)");
  // Stops here on a failure, with line and error in the output, since the field checks below would
  // only add noise.
  ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
  const Manifest& m = r.manifest;
  EXPECT_EQ(m.id, "org.example.notes");
  EXPECT_EQ(m.title, "Notes \xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(m.version, "1.2~beta+3");
  EXPECT_EQ(m.description, "Notes that stay on this machine");
  EXPECT_EQ(m.icon, "art/icon.png");
  EXPECT_EQ(m.script, "src/app.js");
  EXPECT_EQ(m.copyright, "2027 Jane Doe");
  EXPECT_EQ(m.maintainer, "Jane Doe <jane@example.org>");
  EXPECT_EQ(m.homepage, "https://example.org/notes");
  EXPECT_EQ(m.exclude, (std::vector<std::string>{"*.scss", "Rakefile"}));
  EXPECT_EQ(m.window.width, 800);
  EXPECT_EQ(m.window.height, 600);
  EXPECT_EQ(m.window.minWidth, 400);
  EXPECT_EQ(m.window.minHeight, 300);
}

TEST(Manifest, WhatIsLeftOutKeepsTheHostsDefaults) {
  // The second text starts with the bytes ef bb bf, a UTF-8 byte order mark, which must be skipped
  // rather than reported as an unexpected character. The third sets one side, and the other three
  // values keep their defaults.
  struct {
    const char* text;
    int width, height, minWidth, minHeight;
  } cases[] = {
      {"{}", CLIENT_WIDTH, CLIENT_HEIGHT, MIN_CLIENT_WIDTH, MIN_CLIENT_HEIGHT},
      {"\xef\xbb\xbf{\"title\": \"T\"}", CLIENT_WIDTH, CLIENT_HEIGHT, MIN_CLIENT_WIDTH,
       MIN_CLIENT_HEIGHT},
      {R"({"window": {"width": 1280}})", 1280, CLIENT_HEIGHT, MIN_CLIENT_WIDTH, MIN_CLIENT_HEIGHT},
      // A window below the usual minimum takes the minimum down with it.
      {R"({"window": {"width": 320, "height": 200}})", 320, 200, 320, 200},
  };
  for (auto& c : cases) {
    ManifestResult r = parseManifest(c.text);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
    EXPECT_EQ(r.manifest.window.width, c.width) << c.text;
    EXPECT_EQ(r.manifest.window.height, c.height) << c.text;
    EXPECT_EQ(r.manifest.window.minWidth, c.minWidth) << c.text;
    EXPECT_EQ(r.manifest.window.minHeight, c.minHeight) << c.text;
    // A missing id is no fault; it comes back as an empty string.
    EXPECT_TRUE(r.manifest.id.empty());
  }
}

// Each bad manifest stops with the line of the fault and what it is.
TEST(Manifest, FaultsNameTheirLine) {
  struct {
    // Some texts hold more than one fault, and the expected message fixes which one wins: the
    // deeply nested array sits under the unknown member "a", yet the depth is what gets reported.
    const char* text;
    int line;
    // Messages quote the value as it was written: the 23-digit height comes back digit for digit,
    // so it cannot have passed through an integer type on the way. In the 700x240 against 600x768
    // message, the two numbers the text does not give are the defaults, so the size check runs
    // after these are filled in.
    const char* error;
  } cases[] = {
      {"", 1, "unexpected end of the file (expected a value)"},
      {"[]", 1, "the manifest must be an object, not an array"},
      {"{\n  \"title\": \"A\",\n}", 3, "comma before '}'"},
      {"{\n  \"title\": \"A\"\n  \"id\": \"a-b\"\n}", 3, "unexpected '\"' (expected ',' or '}')"},
      {"{\n  title: \"A\"\n}", 2, "unexpected 't' (expected a member name in quotes)"},
      {"{\"title\": \"A\"", 1, "unexpected end of the file (expected ',' or '}')"},
      {"{\"title\": \"A\n\"}", 1, "unterminated string"},
      {"{\"title\": \"A\\q\"}", 1, "unknown escape \\q in a string"},
      {"{\"title\": \"\\ud800\"}", 1, "lone surrogate in a \\u escape"},
      {"{\"title\": \"caf\xe9\"}", 1, "text that is not UTF-8"},
      {"{\"title\": \"\xc0\xaf\"}", 1, "text that is not UTF-8"},
      {"{\"title\": \"A\"} x", 1, "more text after the manifest's object: 'x'"},
      {"{\n\"window\": {\"width\": 012}}", 2, "bad number (leading zero)"},
      {"{\n\"title\": tru}", 2, "unknown word (expected a value)"},
      {"{\n\n\"titel\": \"A\"}", 3,
       "unknown member \"titel\" (known: id, title, version, description, icon, window, "
       "copyright, maintainer, homepage, script, exclude)"},
      {"{\"title\": \"A\",\n\"title\": \"B\"}", 2, "member \"title\" given twice"},
      {"{\n\"title\": 5}", 2, "\"title\" must be a string, not a number"},
      {"{\n\"title\": \"\"}", 2, "\"title\" is empty"},
      {"{\n\"title\": \"a\\nb\"}", 2, "\"title\" holds a control character"},
      {"{\n\"id\": \"My App\"}", 2,
       "\"id\" must be 2 to 64 lowercase letters, digits, '.' and '-', starting and ending with "
       "a letter or digit (it is \"My App\")"},
      {"{\n\"version\": \"v1\"}", 2,
       "\"version\" must be a package version: a digit first, then letters, digits, '.', '+' "
       "and '~' (it is \"v1\")"},
      {"{\n\"icon\": \"../icon.png\"}", 2,
       "\"icon\" must be a relative path inside the application folder (it is \"../icon.png\")"},
      {"{\n\"script\": \"/etc/passwd\"}", 2,
       "\"script\" must be a relative path inside the application folder (it is \"/etc/passwd\")"},
      {"{\n\"maintainer\": \"Jane\"}", 2,
       "\"maintainer\" must be \"Name <address>\" (it is \"Jane\")"},
      {"{\n\"homepage\": \"example.org\"}", 2,
       "\"homepage\" must be an http:// or https:// address (it is \"example.org\")"},
      {"{\n\"window\": [800, 600]}", 2, "\"window\" must be an object, not an array"},
      {"{\"window\": {\n\"width\": 800,\n\"heigth\": 600}}", 3,
       "unknown member \"window.heigth\" (known: width, height, minWidth, minHeight)"},
      {"{\"window\": {\n\"width\": \"800\"}}", 2,
       "\"window.width\" must be a number, not a string"},
      {"{\"window\": {\n\"width\": 800.5}}", 2,
       "\"window.width\" must be a whole number of pixels from 1 to 16384 (it is 800.5)"},
      {"{\"window\": {\n\"height\": 0}}", 2,
       "\"window.height\" must be a whole number of pixels from 1 to 16384 (it is 0)"},
      {"{\"window\": {\n\"height\": 99999999999999999999999}}", 2,
       "\"window.height\" must be a whole number of pixels from 1 to 16384 (it is "
       "99999999999999999999999)"},
      {"{\n\"window\": {\"width\": 600, \"minWidth\": 700}}", 2,
       "\"window\": the minimum size 700x240 is larger than the size 600x768"},
      {"{\n\"exclude\": \"*.scss\"}", 2, "\"exclude\" must be an array, not a string"},
      {"{\"exclude\": [\n\"a\",\n\"\"]}", 3, "\"exclude\" must hold patterns as non-empty strings"},
      {"{\"exclude\": [\"a\",]}", 1, "comma before ']'"},
      {"{\"a\":[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]}", 1, "values nested too deeply"},
  };
  for (auto& c : cases) {
    ManifestResult r = parseManifest(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    // Line and message are compared exactly, so rewording an error or adding a known member means
    // changing the table too.
    EXPECT_EQ(r.line, c.line) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

TEST(Manifest, FaultLineNamesTheFile) {
  ManifestResult r = parseManifest("{\n\"title\": 1}");
  // The form is path, colon, line, colon, space and message; the 2 comes from the result and the
  // path from the caller.
  EXPECT_EQ(manifestFault("/apps/notes/tavrine.json", r),
            "/apps/notes/tavrine.json:2: \"title\" must be a string, not a number");
}

}  // namespace
}  // namespace tav::shell
