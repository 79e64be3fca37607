// Input lines of the service console and the JSON it prints.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav::console {

struct ConsoleLine {
  enum Kind { CALL, WAIT, INVALID } kind = INVALID;
  std::vector<std::u16string> call;  // CALL: callbackId, service, action, args
  long long waitMs = 0;              // WAIT
  std::string error;                 // INVALID: why
};

// Standard JSON (white space allowed): an array of four strings, or an
// object {"wait":MS} with a non-negative integer.
ConsoleLine parseConsoleLine(std::string_view utf8);

// A JSON string literal (quotes included) for UTF-16 text; characters that
// JSON cannot carry raw, and lone surrogates, become \u escapes.
std::string jsonQuote(std::u16string_view text);
void jsonQuoteAppend(std::string& out, std::u16string_view text);
// The same without the surrounding quotes. A text cut into slices gives
// the same output slice by slice, as long as no cut splits a surrogate pair.
void jsonEscapeAppend(std::string& out, std::u16string_view text);
std::string jsonQuote(std::string_view utf8);
// The escaping of jsonEscapeAppend written through a pointer; `out` has
// room for JSON_ESCAPE_ROOM bytes a unit. Returns the end of what it wrote.
constexpr std::size_t JSON_ESCAPE_ROOM = 6;
char* jsonEscapeInto(char* out, std::u16string_view text);
// The same for well-formed UTF-8 with lone surrogates encoded as such
// (the statements the bridge builds in UTF-8): the output of
// jsonEscapeInto for its UTF-16 form; other bytes pass as they are. The
// room is JSON_ESCAPE_ROOM bytes a byte; a cut between two slices must
// not split a sequence.
char* jsonEscapeUtf8Into(char* out, std::string_view text);

}  // namespace tav::console
