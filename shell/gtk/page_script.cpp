#include "shell/gtk/page_script.h"

#include <webkit2/webkit2.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/handle.h"
#include "platform/main_loop.h"
#include "shell/common/statement_batch.h"
#include "shell/gtk/bridge_server.h"
#include "shell/webext/protocol.h"
#include "text/utf.h"

namespace tav::gtkshell {

namespace {

using Value = platform::Handle<JSCValue, g_object_unref>;

struct PageScript {
  WebKitWebView* view = nullptr;
  platform::Handle<GCancellable, g_object_unref> cancellable;
  bool ready = false;
  bool reportErrors = false;
  // Posted statements travel through the bridge when the page's web
  // process has it, else through WebKit's own evaluation. Statements run
  // at once outside a call always take WebKit's way, which keeps them
  // ahead of the input events that caused them. Posts wait behind any
  // WebKit evaluation still running, whichever way they go: what is
  // posted meanwhile goes with the next batch, so a burst of posts
  // becomes few evaluations.
  int evaluating = 0;
  std::mutex lock;  // guards pending and scheduled
  // In UTF-8, the form both ways take them in.
  std::vector<std::string> pending;
  bool scheduled = false;
  // A script engine of this process's own, made on a batch's first
  // failure, for checking whether the batch parses.
  platform::Handle<JSCContext, g_object_unref> syntaxChecker;
};
PageScript g_page;

void flush();

// Statements into POST frames for the web process, which runs each frame
// as one script from its own main loop. Frames are cut at about
// POST_CHUNK bytes so that neither side holds a whole burst twice.
class PostBuilder {
 public:
  explicit PostBuilder(std::uint32_t flags) : flags_(flags) { start(); }

  void add(std::string_view statement) {
    if (!places_.empty() && payload_.size() > POST_CHUNK) send();
    std::size_t before = payload_.size();
    appendAscii(shell::BATCH_OPEN);
    std::size_t begin = payload_.size();
    payload_ += statement;
    std::size_t length = payload_.size() - begin;
    appendAscii(g_page.reportErrors ? shell::BATCH_CLOSE_REPORTING : shell::BATCH_CLOSE);
    // A frame's length is 32 bits; a statement past that could not run
    // in any page either.
    if (payload_.size() + 8 * (places_.size() / 2 + 1) > UINT32_MAX) {
      payload_.resize(before);
      return;
    }
    places_.push_back(static_cast<std::uint32_t>(begin - wire::POST_HEADER_SIZE));
    places_.push_back(static_cast<std::uint32_t>(length));
  }

  void send() {
    if (places_.empty()) return;
    wire::finishPost(payload_, flags_, places_);
    bridgePost(std::move(payload_));
    start();
  }

 private:
  static constexpr std::size_t POST_CHUNK = std::size_t{32} << 20;

  void start() {
    payload_.assign(wire::POST_HEADER_SIZE, '\0');
    places_.clear();
  }
  void appendAscii(std::u16string_view text) {
    for (char16_t c : text) payload_.push_back(static_cast<char>(c));
  }

  std::uint32_t flags_;
  std::string payload_;
  std::vector<std::uint32_t> places_;
};

struct Batch {
  std::vector<std::u16string> statements;
};

void evaluated(GObject* source, GAsyncResult* result, gpointer data);

// An evaluation whose end the posts wait for. With a batch, a syntax
// error makes its statements run one by one.
void evaluate(const std::string& script, Batch* batch) {
  ++g_page.evaluating;
  webkit_web_view_evaluate_javascript(g_page.view, script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      g_page.cancellable.get(), evaluated, batch);
}

// Every statement is wrapped in its own try, so a failed batch either did
// not parse (nothing in it ran) or has a statement that threw outside its
// wrapper (what came before it ran). The engine's own syntax check tells
// the two apart.
bool batchParses(const Batch& batch) {
  if (!g_page.syntaxChecker) g_page.syntaxChecker.reset(jsc_context_new());
  std::string script = text::utf16ToUtf8(
      shell::buildStatementBatch(batch.statements, g_page.reportErrors));
  return jsc_context_check_syntax(g_page.syntaxChecker.get(), script.data(),
                                  static_cast<gssize>(script.size()), JSC_CHECK_SYNTAX_MODE_SCRIPT,
                                  nullptr, 1, nullptr) == JSC_CHECK_SYNTAX_RESULT_SUCCESS;
}

void evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Batch> batch(static_cast<Batch*>(data));
  GError* error = nullptr;
  Value value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
  bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  bool failed = error && g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR,
                                         WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED);
  if (error) g_error_free(error);
  if (cancelled) return;  // detached; the counts no longer matter
  --g_page.evaluating;
  if (batch && failed && batch->statements.size() > 1 && g_page.view && !batchParses(*batch)) {
    // Run them singly, so that only the broken one is lost.
    for (const std::u16string& one : batch->statements) evaluate(text::utf16ToUtf8(one), nullptr);
    return;
  }
  if (g_page.evaluating == 0) flush();
}

void flush() {
  std::vector<std::string> statements;
  {
    std::lock_guard<std::mutex> hold(g_page.lock);
    g_page.scheduled = false;
    if (g_page.evaluating > 0) return;  // the last evaluation flushes when done
    statements.swap(g_page.pending);
  }
  // Until the first document completes there is no page to run them in.
  if (statements.empty() || !g_page.ready || !g_page.view) return;
  if (bridgeHasPage()) {
    PostBuilder post(0);
    for (std::string& s : statements) {
      post.add(s);
      std::string().swap(s);
    }
    post.send();
    return;
  }
  auto batch = std::make_unique<Batch>();
  batch->statements.reserve(statements.size());
  for (const std::string& s : statements) batch->statements.push_back(text::utf8ToUtf16(s));
  std::string script = text::utf16ToUtf8(
      shell::buildStatementBatch(batch->statements, g_page.reportErrors));
  evaluate(script, batch.release());
}

struct Wait {
  bool done = false;
  bool timedOut = false;
};

// The callback owns its reference: it always comes, if only cancelled.
void waitDone(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Wait>> wait(static_cast<std::shared_ptr<Wait>*>(data));
  GError* error = nullptr;
  Value value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
  if (error) g_error_free(error);
  (*wait)->done = true;
}

gboolean waitTimedOut(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

void pageScriptAttach(WebKitWebView* view, bool reportErrors) {
  g_page.view = view;
  g_page.reportErrors = reportErrors;
  g_page.cancellable.reset(g_cancellable_new());
  bridgeOnCallServed(flush);
}

void pageScriptDocumentReady() {
  g_page.ready = true;
  flush();
}

void pageScriptDetach() {
  if (g_page.cancellable) g_cancellable_cancel(g_page.cancellable.get());
  g_page.cancellable.reset();
  g_page.syntaxChecker.reset();
  g_page.view = nullptr;
  g_page.ready = false;
}

// By value, as HostInterface::postScript takes it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void postStatement(std::u16string statement) { postStatementUtf8(text::utf16ToUtf8(statement)); }

void postStatementUtf8(std::string statement) {
  std::lock_guard<std::mutex> hold(g_page.lock);
  g_page.pending.push_back(std::move(statement));
  if (g_page.scheduled) return;
  g_page.scheduled = true;
  platform::postToMain(flush);
}

void runStatement(std::u16string_view statement) {
  if (!g_page.ready || !g_page.view) return;
  std::string script = text::utf16ToUtf8(statement);
  if (bridgeInCall()) {
    bridgeRunInCall(script);
    return;
  }
  evaluate(script, nullptr);
}

void runStatementAndWait(std::u16string_view statement, int timeoutMs) {
  if (!g_page.ready || !g_page.view) return;
  std::string script = text::utf16ToUtf8(statement);
  if (bridgeInCall()) {
    bridgeRunInCall(script);
    return;
  }
  // The page may make calls of its own while it runs the statement, so
  // the main loop keeps serving them while this waits.
  if (bridgeHasPage() && g_page.evaluating == 0) {
    unsigned long answered = bridgePostsAnswered() + 1;
    PostBuilder post(wire::POST_ANSWER);
    post.add(script);
    post.send();
    bool timedOut = false;
    guint timer = g_timeout_add(static_cast<guint>(timeoutMs), waitTimedOut, &timedOut);
    while (bridgePostsAnswered() < answered && bridgeHasPage() && !timedOut)
      g_main_context_iteration(nullptr, TRUE);
    if (!timedOut) g_source_remove(timer);
    return;
  }
  auto wait = std::make_shared<Wait>();
  webkit_web_view_evaluate_javascript(
      g_page.view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
      g_page.cancellable.get(), waitDone, std::make_unique<std::shared_ptr<Wait>>(wait).release());
  guint timer = g_timeout_add(static_cast<guint>(timeoutMs), waitTimedOut, &wait->timedOut);
  while (!wait->done && !wait->timedOut) g_main_context_iteration(nullptr, TRUE);
  if (!wait->timedOut) g_source_remove(timer);
}

}  // namespace tav::gtkshell
