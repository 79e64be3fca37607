// The File actions that read and write file content. Content on disk is
// UTF-8; the page sees UTF-16 text.
//
// The two reads answer with the whole file in one statement. They read in
// pieces and write each piece's text straight into the statement, so a
// large file is held once as bytes-in-flight and once as the statement,
// not in three or four copies along the way.
#include <algorithm>
#include <memory>
#include <new>

#include "bridge/results.h"
#include "platform/files.h"
#include "platform/memory_advice.h"
#include "services/file/file_actions.h"
#include "services/file/file_paths.h"
#include "text/ascii.h"
#include "text/base64.h"
#include "text/utf.h"

namespace tav::file {

namespace {

constexpr std::size_t PIECE = 1 << 18;
// A multiple of 3, so the pieces' Base64 texts join into that of the
// whole; each piece's text (4/3 of it) still fits the processor's cache.
constexpr std::size_t BASE64_PIECE = 3 * (1 << 16);
static_assert(BASE64_PIECE <= PIECE);
constexpr std::uint64_t TOO_LARGE = std::uint64_t{1} << 32;

// The piece both reads go through, kept from call to call (the actions
// run on the main thread only): it is sized once and its pages stay
// faulted in, and it is small enough to stay in the processor's cache
// between the read and the quoting.
struct ReadPiece {
  std::unique_ptr<char[]> bytes;
};
ReadPiece g_piece;

char* readPiece() {
  if (!g_piece.bytes) g_piece.bytes = std::make_unique_for_overwrite<char[]>(PIECE);
  return g_piece.bytes.get();
}

// Steps shared by both reads: the path must name a file that opens for
// reading and is smaller than 4 GiB.
bool openForReading(std::u16string_view callbackId, std::string_view action, std::u16string& url,
                    platform::File& file, std::u16string& path, std::uint64_t& size) {
  ResolvedPath item;
  if (!resolvePathArgument(callbackId, url, true, item)) return false;
  if (item.isDirectory) {
    reportFileError(callbackId, TYPE_MISMATCH_ERR);
    return false;
  }
  if (platform::Status opened = file.open(item.path, platform::File::READ_EXISTING); !opened) {
    reportFailure(callbackId, INVALID_MODIFICATION_ERR, action, item.path, opened);
    return false;
  }
  std::optional<std::uint64_t> s = file.size();
  if (!s || *s >= TOO_LARGE) {
    reportFileError(callbackId, ABORT_ERR);
    return false;
  }
  size = *s;
  path = std::move(item.path);
  return true;
}

// Writes lone surrogates as U+FFFD, as the system's converters do, so a
// file never receives bytes that are no UTF-8.
std::string toUtf8Replacing(std::u16string_view text) {
  std::u16string fixed;
  bool changed = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    bool paired = high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if ((high && !paired) || low) {
      if (!changed) fixed.assign(text.substr(0, i));
      changed = true;
      fixed.push_back(u'\uFFFD');
      continue;
    }
    if (changed) fixed.push_back(c);
    if (paired) {
      ++i;
      if (changed) fixed.push_back(text[i]);
    }
  }
  return text::utf16ToUtf8(changed ? std::u16string_view(fixed) : text);
}

HResult readText(std::u16string_view callbackId, std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_END})) return HR_E_FAIL;
  std::u16string url = stringArgument(list, 0);
  std::u16string encoding = stringArgument(list, 1);
  platform::File file;
  std::u16string path;
  std::uint64_t size = 0;
  if (!openForReading(callbackId, "File readAsText", url, file, path, size)) return HR_S_OK;
  // Reading and the encoding both fail with ABORT_ERR, so the encoding may
  // be tested before the bytes are read.
  if (!ascii::equalsNoCase(encoding, u"UTF-8")) {
    reportFileError(callbackId, ABORT_ERR);
    return HR_S_OK;
  }
  // Quoting grows the text only for line breaks, quotes and control
  // characters; the room covers the common case without a regrowth, and
  // what a text of many short lines needs is made ready ahead.
  std::string statement = beginSuccessStatement(callbackId, false, size + size / 16 + 2);
  platform::BlockPreparationHandle ready = platform::prepareLargeBlock(
      statement.data(),
      std::min<std::size_t>(statement.capacity(), statement.size() + size + size / 32 + 2));
  const char* block = statement.data();
  statement.push_back('\'');
  char* piece = readPiece();
  std::size_t carried = 0;
  std::uint64_t total = 0;
  bool ended = false;  // a zero byte ends the text
  while (!ended) {
    platform::Result<std::size_t> got = file.read(piece + carried, PIECE - carried);
    if (!got) {
      reportFailure(callbackId, ABORT_ERR, "File readAsText", path, got.status());
      return HR_S_OK;
    }
    total += *got;
    std::string_view bytes(piece, carried + *got);
    bool last = *got == 0 || total >= size;
    if (std::size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
      bytes = bytes.substr(0, zero);
      last = ended = true;
    }
    std::size_t keep = last ? 0 : text::utf8PieceTail(bytes);
    text::utf8AppendQuoted(statement, bytes.substr(0, bytes.size() - keep), '\'');
    // A text of many escapes outgrew the room: the block made ready is
    // gone.
    if (statement.data() != block) ready.reset();
    if (last) break;
    std::copy(bytes.end() - static_cast<std::ptrdiff_t>(keep), bytes.end(), piece);
    carried = keep;
  }
  statement.push_back('\'');
  ready.reset();
  sendBegunStatement(std::move(statement));
  return HR_S_OK;
}

HResult readDataUrl(std::u16string_view callbackId, std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_END})) return HR_E_FAIL;
  std::u16string url = stringArgument(list, 0);
  platform::File file;
  std::u16string path;
  std::uint64_t size = 0;
  if (!openForReading(callbackId, "File readAsDataURL", url, file, path, size)) return HR_S_OK;
  constexpr std::string_view PREFIX = "'data:text/plain;base64,";
  std::size_t room = PREFIX.size() + (size + 2) / 3 * 4 + 1;
  std::string statement = beginSuccessStatement(callbackId, false, room);
  platform::BlockPreparationHandle ready = platform::prepareLargeBlock(statement.data(),
                                                                       statement.size() + room);
  statement += PREFIX;
  char* piece = readPiece();
  for (;;) {
    // Fill the piece completely, so only the last one is short.
    std::size_t filled = 0;
    while (filled < BASE64_PIECE) {
      platform::Result<std::size_t> got = file.read(piece + filled, BASE64_PIECE - filled);
      if (!got) {
        reportFailure(callbackId, ABORT_ERR, "File readAsDataURL", path, got.status());
        return HR_S_OK;
      }
      if (*got == 0) break;
      filled += *got;
    }
    if (filled == 0) break;
    std::size_t used = statement.size();
    statement.resize(used + base64Length(filled));
    base64EncodeInto(statement.data() + used, piece, filled);
    if (filled < BASE64_PIECE) break;
  }
  statement.push_back('\'');
  ready.reset();
  sendBegunStatement(std::move(statement));
  return HR_S_OK;
}

// A file too large for the memory left answers ABORT_ERR, as a failed
// read does; the statement's room is asked for before any byte is read.
template <HResult (*read)(std::u16string_view, std::u16string_view)>
HResult readWhole(std::u16string_view callbackId, std::u16string_view args) {
  try {
    return read(callbackId, args);
  } catch (const std::bad_alloc&) {
    reportFileError(callbackId, ABORT_ERR);
    return HR_S_OK;
  }
}

}  // namespace

HResult readAsText(std::u16string_view callbackId, std::u16string_view args) {
  return readWhole<readText>(callbackId, args);
}

HResult readAsDataURL(std::u16string_view callbackId, std::u16string_view args) {
  return readWhole<readDataUrl>(callbackId, args);
}

HResult write(std::u16string_view callbackId, std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_LARGE_INTEGER, JSON_END}))
    return HR_E_FAIL;
  std::u16string url = stringArgument(list, 0);
  std::u16string data = stringArgument(list, 1);
  std::int64_t position = jsonAt(list.head, 2)->integer;
  jsonFree(list);

  ResolvedPath item;
  if (!resolvePathArgument(callbackId, url, false, item)) return HR_S_OK;
  platform::File file;
  if (platform::Status opened = file.open(item.path, platform::File::WRITE_ALWAYS); !opened) {
    reportFailure(callbackId, INVALID_MODIFICATION_ERR, "File write", item.path, opened);
    return HR_S_OK;
  }
  // Empty data has nothing to convert; a new file stays empty.
  if (data.empty()) {
    reportFileError(callbackId, ABORT_ERR);
    return HR_S_OK;
  }
  std::string bytes = toUtf8Replacing(data);
  data = std::u16string();
  if (platform::Status moved = file.seek(position); !moved) {
    reportFailure(callbackId, INVALID_MODIFICATION_ERR, "File write", item.path, moved);
    return HR_S_OK;
  }
  platform::Status written = file.write(bytes.data(), bytes.size());
  if (written) written = file.close();
  if (!written) {
    reportFailure(callbackId, ABORT_ERR, "File write", item.path, written);
    return HR_S_OK;
  }
  sendSuccess(callbackId, false, decimalText(static_cast<long long>(bytes.size())));
  return HR_S_OK;
}

HResult truncate(std::u16string_view callbackId, std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_LARGE_INTEGER, JSON_END})) return HR_E_FAIL;
  std::u16string url = stringArgument(list, 0);
  std::int64_t size = jsonAt(list.head, 1)->integer;
  ResolvedPath item;
  if (!resolvePathArgument(callbackId, url, true, item)) return HR_S_OK;
  if (item.isDirectory) {
    reportFileError(callbackId, TYPE_MISMATCH_ERR);
    return HR_S_OK;
  }
  platform::File file;
  if (platform::Status opened = file.open(item.path, platform::File::WRITE_EXISTING); !opened) {
    reportFailure(callbackId, INVALID_MODIFICATION_ERR, "File truncate", item.path, opened);
    return HR_S_OK;
  }
  platform::Status ended = file.seek(size);
  if (ended) ended = file.setEnd();
  if (!ended) {
    reportFailure(callbackId, INVALID_MODIFICATION_ERR, "File truncate", item.path, ended);
    return HR_S_OK;
  }
  file.close();
  sendSuccess(callbackId, false, decimalText(size));
  return HR_S_OK;
}

}  // namespace tav::file
