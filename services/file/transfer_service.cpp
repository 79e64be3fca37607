// "FileTransfer": "download" fetches a URL into a file inside a root,
// "upload" posts a file from inside a root as multipart/form-data. Both run
// to their end inside the call and answer once.
#include "services/file/transfer_service.h"

#include <memory>

#include "bridge/action_table.h"
#include "bridge/json_reader.h"
#include "bridge/results.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/staged_file.h"
#include "services/file/file_paths.h"
#include "services/file/transfer_multipart.h"
#include "services/file/transfer_report.h"
#include "services/file/transfer_url.h"
#include "text/utf.h"

namespace tav {

namespace file {
namespace {

HResult download(std::u16string_view callbackId, std::u16string_view args);
HResult upload(std::u16string_view callbackId, std::u16string_view args);

using ActionFn = HResult (*)(std::u16string_view callbackId, std::u16string_view args);
constexpr NamedAction<ActionFn> ACTIONS[] = {
    {u"download", download},
    {u"upload", upload},
};

// Files move through this much memory at a time, whatever their size.
constexpr std::size_t TRANSFER_BUFFER_SIZE = 1048576;
// The most of an upload's answer that is kept.
constexpr std::size_t ANSWER_LIMIT = 1048575;

struct TransferBuffer {
  std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(TRANSFER_BUFFER_SIZE);
  std::span<char> span() { return {bytes.get(), TRANSFER_BUFFER_SIZE}; }
};

int errorCodeFor(platform::HttpStage stage) {
  switch (stage) {
    case platform::HttpStage::SINK: return FILE_NOT_FOUND_ERR;
    case platform::HttpStage::OPEN:
    case platform::HttpStage::REQUEST: return INVALID_URL_ERR;
    default: return CONNECTION_ERR;
  }
}

void reportOutcome(std::u16string_view callbackId, std::u16string_view source,
                   std::u16string_view target, const platform::HttpOutcome& outcome) {
  int status = outcome.stage == platform::HttpStage::REFUSED ? outcome.status : 0;
  reportTransferError(callbackId, source, target, status, errorCodeFor(outcome.stage));
}

// The download's target. The bytes go to a file beside it that takes the
// target's place only when the whole answer is on disk, so a transfer that
// breaks or a disk that fills leaves the target as it was. Nothing is
// created before the server has answered 200. The cause of a failure is
// kept for the log.
class TargetFile final : public platform::HttpSink {
 public:
  explicit TargetFile(std::u16string_view path) : path_(path) {}
  bool open() override { return kept(file_.open(path_)); }
  bool write(const char* bytes, std::size_t count) override {
    return kept(file_.write(bytes, count));
  }
  bool commit() { return kept(file_.commit()); }
  void discard() { file_.discard(); }
  // The failure, if any, with the file's path and the system's reason.
  void logFailure() const { platform::logFailure("FileTransfer download", path_, failure_); }

 private:
  bool kept(platform::Status status) {
    if (!status) failure_ = status;
    return static_cast<bool>(status);
  }

  std::u16string_view path_;
  platform::StagedFile file_;
  platform::Status failure_;
};

HResult download(std::u16string_view callbackId, std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_END})) return HR_E_FAIL;
  std::u16string source = jsonUnescape(*list.head);
  std::u16string target = jsonUnescape(*list.head->next);

  std::optional<std::u16string> path = urlToPath(target);
  if (!path || checkPath(*path, false).error != FILE_OK) {
    reportTransferError(callbackId, source, target, 0, FILE_NOT_FOUND_ERR);
    return HR_S_OK;
  }
  TransferBuffer buffer;
  TargetFile sink(*path);
  platform::HttpOutcome outcome = platform::httpDownload(source, buffer.span(), sink);
  if (outcome.stage != platform::HttpStage::DONE) {
    sink.discard();
    sink.logFailure();
    reportOutcome(callbackId, source, target, outcome);
    return HR_S_OK;
  }
  if (!sink.commit()) {
    sink.logFailure();
    reportTransferError(callbackId, source, target, 0, FILE_NOT_FOUND_ERR);
    return HR_S_OK;
  }
  std::optional<std::u16string> entry = entryJson(*path, false, false);
  if (!entry) {
    reportTransferError(callbackId, source, target, 0, FILE_NOT_FOUND_ERR);
    return HR_S_OK;
  }
  sendSuccess(callbackId, false, *entry);
  return HR_S_OK;
}

// The upload's body: the head, the file's bytes through the transfer
// buffer, the tail. The file gives exactly the size announced in the
// request: one that shrank meanwhile fails the read rather than sending a
// body shorter than its length.
class UploadBody final : public platform::HttpSource {
 public:
  UploadBody(const std::string& head, platform::File& file, std::uint64_t size)
      : head_(head), file_(file), remaining_(size) {}

  std::optional<std::span<const char>> next(std::span<char> buffer) override {
    switch (piece_) {
      case Piece::HEAD:
        piece_ = remaining_ > 0 ? Piece::CONTENT : Piece::TAIL;
        return std::span<const char>(head_.data(), head_.size());
      case Piece::CONTENT: {
        std::size_t want = buffer.size();
        if (remaining_ < want) want = static_cast<std::size_t>(remaining_);
        std::optional<std::size_t> got = file_.read(buffer.data(), want);
        if (!got || *got == 0) return std::nullopt;
        remaining_ -= *got;
        if (remaining_ == 0) piece_ = Piece::TAIL;
        return std::span<const char>(buffer.data(), *got);
      }
      case Piece::TAIL:
        piece_ = Piece::DONE;
        return std::span<const char>(MULTIPART_TAIL.data(), MULTIPART_TAIL.size());
      case Piece::DONE: break;
    }
    return std::span<const char>();
  }

 private:
  enum class Piece { HEAD, CONTENT, TAIL, DONE };
  const std::string& head_;
  platform::File& file_;
  std::uint64_t remaining_;
  Piece piece_ = Piece::HEAD;
};

std::u16string textOr(const JsonValue& element, std::u16string_view fallback) {
  return element.type == JSON_STRING ? jsonUnescape(element) : std::u16string(fallback);
}

HResult upload(std::u16string_view callbackId, std::u16string_view args) {
  JsonList list;
  constexpr std::uint32_t TEXT = JSON_STRING | JSON_NULL;
  constexpr std::uint32_t FLAG = JSON_BOOLEAN | JSON_NULL;
  if (!jsonParseArgs(args, list,
                     {JSON_STRING, JSON_STRING, TEXT, TEXT, TEXT, JSON_NULL | JSON_OBJECT, FLAG,
                      FLAG, JSON_END}))
    return HR_E_FAIL;
  const JsonValue* e = list.head;
  std::u16string source = jsonUnescape(*e);
  std::u16string server = jsonUnescape(*jsonAt(e, 1));
  std::u16string fileKey = textOr(*jsonAt(e, 2), DEFAULT_FILE_KEY);
  std::u16string fileName = textOr(*jsonAt(e, 3), DEFAULT_FILE_NAME);
  std::u16string mediaType = textOr(*jsonAt(e, 4), DEFAULT_MEDIA_TYPE);
  const JsonValue* params = jsonAt(e, 5);
  const JsonValue* members = params->type == JSON_OBJECT ? params->child : nullptr;

  auto fail = [&](int code) {
    reportTransferError(callbackId, source, server, 0, code);
    return HR_S_OK;
  };

  std::optional<std::u16string> path = urlToPath(source);
  if (!path) return fail(FILE_NOT_FOUND_ERR);
  PathCheck check = checkPath(*path, true);
  if (check.error != FILE_OK || check.isDirectory) return fail(FILE_NOT_FOUND_ERR);

  platform::File file;
  if (!file.open(*path, platform::File::READ_EXISTING)) return fail(CONNECTION_ERR);
  std::optional<std::uint64_t> size = file.size();
  if (!size) return fail(CONNECTION_ERR);

  std::optional<platform::HttpPostTarget> target = splitServerUrl(server);
  if (!target) return fail(INVALID_URL_ERR);

  // Refused before anything is sent: a line break in a header or in the
  // part's head would let the page write headers of its own.
  std::optional<std::vector<std::u16string>> paramLines = paramHeaders(members);
  if (!paramLines) return fail(CONNECTION_ERR);
  std::optional<std::string> head = multipartHead(fileKey, fileName, mediaType);
  if (!head) return fail(CONNECTION_ERR);

  std::vector<std::u16string> headers;
  headers.reserve(paramLines->size() + 2);
  headers.push_back(contentTypeHeader());
  for (std::u16string& line : *paramLines) headers.push_back(std::move(line));
  headers.push_back(contentLengthHeader(multipartLength(head->size(), *size)));

  TransferBuffer buffer;
  UploadBody body(*head, file, *size);
  std::string answer;
  platform::HttpOutcome outcome = platform::httpPost(*target, headers,
                                                     multipartLength(head->size(), *size), body,
                                                     buffer.span(), ANSWER_LIMIT, answer);
  file.close();
  if (outcome.stage != platform::HttpStage::DONE) {
    reportOutcome(callbackId, source, server, outcome);
    return HR_S_OK;
  }
  sendSuccess(callbackId, false, uploadReport(text::utf8ToUtf16(answer), *size));
  return HR_S_OK;
}

HResult transferExec(std::u16string_view callbackId, std::u16string_view action,
                     std::u16string_view args, ResultSlot*) {
  if (ActionFn run = findAction(ACTIONS, action)) return run(callbackId, args);
  return HR_DISP_E_MEMBERNOTFOUND;
}

}  // namespace
}  // namespace file

ServiceModule fileTransferService = {u"FileTransfer", file::transferExec, nullptr, nullptr,
                                     nullptr};

}  // namespace tav
