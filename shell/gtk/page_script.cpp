#include "shell/gtk/page_script.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/handle.h"
#include "platform/main_loop.h"
#include "platform/utf.h"
#include "shell/common/statement_batch.h"
#include "shell/gtk/bridge_server.h"

namespace tav::gtkshell {

namespace {

using Value = platform::Handle<JSCValue, g_object_unref>;

struct PageScript {
  WebKitWebView* view = nullptr;
  platform::Handle<GCancellable, g_object_unref> cancellable;
  bool ready = false;
  bool reportErrors = false;
  // One batch evaluates at a time; what is posted meanwhile waits and
  // goes with the next, so a burst of posts becomes few evaluations.
  bool inFlight = false;
  std::mutex lock;  // guards pending and scheduled
  std::vector<std::u16string> pending;
  bool scheduled = false;
  // A script engine of this process's own, made on a batch's first
  // failure, for checking whether the batch parses.
  platform::Handle<JSCContext, g_object_unref> syntaxChecker;
};
PageScript g_page;

void flush();

void evaluate(const std::string& script, GAsyncReadyCallback done, gpointer data) {
  webkit_web_view_evaluate_javascript(g_page.view, script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr,
                                      g_page.cancellable.get(), done, data);
}

struct Batch {
  std::vector<std::u16string> statements;
};

void oneByOneDone(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  Value value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
  bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error) g_error_free(error);
  if (cancelled) return;
  g_page.inFlight = false;
  flush();
}

// Every statement is wrapped in its own try, so a failed batch either did
// not parse (nothing in it ran) or has a statement that threw outside its
// wrapper (what came before it ran). The engine's own syntax check tells
// the two apart.
bool batchParses(const Batch& batch) {
  if (!g_page.syntaxChecker) g_page.syntaxChecker.reset(jsc_context_new());
  std::string script =
      platform::utf16ToUtf8(shell::buildStatementBatch(batch.statements, g_page.reportErrors));
  return jsc_context_check_syntax(g_page.syntaxChecker.get(), script.data(),
                                  static_cast<gssize>(script.size()), JSC_CHECK_SYNTAX_MODE_SCRIPT,
                                  nullptr, 1, nullptr) == JSC_CHECK_SYNTAX_RESULT_SUCCESS;
}

void batchDone(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Batch> batch(static_cast<Batch*>(data));
  GError* error = nullptr;
  Value value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
  bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  bool failed = error && g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR,
                                         WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED);
  if (error) g_error_free(error);
  if (cancelled) return;
  if (failed && batch->statements.size() > 1 && g_page.view && !batchParses(*batch)) {
    // Run them singly, so that only the broken one is lost.
    for (std::size_t i = 0; i < batch->statements.size(); ++i) {
      std::string one = platform::utf16ToUtf8(batch->statements[i]);
      bool last = i + 1 == batch->statements.size();
      evaluate(one, last ? oneByOneDone : nullptr, nullptr);
    }
    return;
  }
  g_page.inFlight = false;
  flush();
}

void flush() {
  std::vector<std::u16string> statements;
  {
    std::lock_guard<std::mutex> hold(g_page.lock);
    g_page.scheduled = false;
    if (g_page.inFlight) return;  // the running batch flushes when done
    statements.swap(g_page.pending);
  }
  // Until the first document completes there is no page to run them in.
  if (statements.empty() || !g_page.ready || !g_page.view) return;
  auto batch = std::make_unique<Batch>();
  batch->statements = std::move(statements);
  std::string script = platform::utf16ToUtf8(
      shell::buildStatementBatch(batch->statements, g_page.reportErrors));
  g_page.inFlight = true;
  evaluate(script, batchDone, batch.release());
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
  static_cast<Wait*>(data)->timedOut = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

void pageScriptAttach(WebKitWebView* view, bool reportErrors) {
  g_page.view = view;
  g_page.reportErrors = reportErrors;
  g_page.cancellable.reset(g_cancellable_new());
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

void postStatement(std::u16string statement) {
  std::lock_guard<std::mutex> hold(g_page.lock);
  g_page.pending.push_back(std::move(statement));
  if (g_page.scheduled) return;
  g_page.scheduled = true;
  platform::postToMain(flush);
}

void runStatement(std::u16string_view statement) {
  if (!g_page.ready || !g_page.view) return;
  std::string script = platform::utf16ToUtf8(statement);
  if (bridgeInCall()) {
    bridgeRunInCall(script);
    return;
  }
  evaluate(script, nullptr, nullptr);
}

void runStatementAndWait(std::u16string_view statement, int timeoutMs) {
  if (!g_page.ready || !g_page.view) return;
  std::string script = platform::utf16ToUtf8(statement);
  if (bridgeInCall()) {
    bridgeRunInCall(script);
    return;
  }
  // The page may make calls of its own while it runs the statement, so
  // the main loop keeps serving them while this waits.
  auto wait = std::make_shared<Wait>();
  evaluate(script, waitDone, std::make_unique<std::shared_ptr<Wait>>(wait).release());
  guint timer = g_timeout_add(static_cast<guint>(timeoutMs), waitTimedOut, wait.get());
  while (!wait->done && !wait->timedOut) g_main_context_iteration(nullptr, TRUE);
  if (!wait->timedOut) g_source_remove(timer);
}

}  // namespace tav::gtkshell
