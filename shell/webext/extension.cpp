// The web process side of the bridge: window.external in the frames of
// the application's own pages, and a blocking Unix socket to the host.
// Statements the host posts arrive on the same socket and run from this
// process's main loop, never inside a call.
#include <JavaScriptCore/JavaScript.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "shell/common/statement_batch.h"
#include "shell/webext/answer_statement.h"
#include "shell/webext/app_folder.h"
#include "shell/webext/protocol.h"
#include "shell/webext/shared_area.h"

// Generated from install_external.js.
extern "C" const char tavrine_install_external_js[];

namespace {

constexpr std::int32_t HR_E_FAIL = static_cast<std::int32_t>(0x80004005u);
constexpr std::int32_t HR_E_ACCESSDENIED = static_cast<std::int32_t>(0x80070005u);

using tav::platform::Fd;
using tav::platform::Handle;
template <typename T>
using GObjectPtr = Handle<T, g_object_unref>;
using JsString = Handle<OpaqueJSString, JSStringRelease>;

// What a page's frames hold, kept up to date as documents come and go, so
// that a call checks it with a comparison. Frames of a page share one
// origin whenever their documents are files, so one document from outside
// the www folder anywhere in the page could use a page's bridge through
// its neighbours: while one is present, or while the top document is not
// the application's own, the page's calls are refused.
struct PageState {
  bool topAdmitted = false;
  int foreignFrames = 0;
  // The script context of the top document, where statements sent
  // during a call run.
  GObjectPtr<JSCContext> context;
  // Dispatches a private event whose listener runs the waiting posts.
  // Run from inside a listener they are a task of the page like any
  // other: its microtasks run right after them.
  GObjectPtr<JSCValue> dispatch;
  // Hands a parsed answer to the page's callback (ANSWER_CALL).
  GObjectPtr<JSCValue> answer;
};

constexpr char POST_DISPATCH[] =
    "(function (run) {"
    "  var target = new EventTarget(), event = new Event('posts');"
    "  target.addEventListener('posts', run);"
    "  return EventTarget.prototype.dispatchEvent.bind(target, event);"
    "})";

// The call a result statement makes, for an answer whose message came
// parsed: the same look-ups at the time of the call (the page may have
// replaced tavrine or its callbacks) and the same handling of what the
// callback throws as a posted statement's wrapper. Where the statement
// itself would fail before calling (no tavrine, no callback function, no
// statuses) it gives false and the statement is evaluated instead, so
// that the page sees that failure exactly. Reflect.apply is taken before
// the page's own script runs.
constexpr char ANSWER_CALL[] =
    "(function (apply) {"
    "  return function (error, status, keep, both, report) {"
    "    try {"
    "      var t = window.tavrine;"
    "      if (t === null || t === undefined) return false;"
    "      var f = error ? t.callbackError : t.callbackSuccess;"
    "      if (typeof f !== 'function') return false;"
    "      var statuses = tavrine.callbackStatus;"
    "      if (statuses === null || statuses === undefined) return false;"
    "      apply(f, t, [both[0], {status: statuses[status], keepCallback: keep,"
    "                             message: both[1]}]);"
    "    } catch (e) {"
    "      if (report) console.error(e);"
    "    }"
    "    return true;"
    "  };"
    "})(Reflect.apply)";

struct FrameState {
  guint64 page = 0;
  bool foreign = false;
};

struct Extension {
  WebKitWebExtension* extension = nullptr;
  Fd fd;
  tav::wire::FrameReader reader;
  // Where a call's large texts go (shared_area.h).
  tav::wire::SharedArea area;
  guint watch = 0;
  std::string wwwFolder;  // canonical, without a trailing slash
  guint64 callingPage = 0;
  int callDepth = 0;  // calls of the page's waiting for their answers
  // The page whose top document last got the bridge: where posted
  // statements run.
  guint64 postPage = 0;
  std::map<guint64, PageState> pages;
  std::map<WebKitFrame*, FrameState> frames;
  // Posted statements that arrived while a call was in progress, in
  // order; they run once the main loop has them again.
  std::deque<std::string> posts;
  guint postsSource = 0;
  // Rounds of posts are running (nested when a statement runs a main
  // loop): what arrives meanwhile is seen to without the main loop.
  int dispatching = 0;
};
Extension g_ext;

void disconnect() {
  if (g_ext.watch) g_source_remove(g_ext.watch);
  g_ext.watch = 0;
  g_ext.fd.reset();
  g_ext.reader.clear();
  g_ext.area.reset();
}

void schedulePosts();

// The engine takes well-formed UTF-8 only: a script holding an encoded
// surrogate, which is how the host writes a lone one, would not run at all
// (the engine's conversion fails and it crashes). Such a script runs with
// U+FFFD in the surrogate's place, which is as long.
std::string_view wellFormed(std::string_view script, std::string& scratch) {
  auto encodedSurrogate = [](std::string_view s, std::size_t i) {
    return i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0xA0 &&
           static_cast<unsigned char>(s[i + 1]) <= 0xBF &&
           (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80;
  };
  std::size_t at = script.find('\xED');
  while (at != std::string_view::npos && !encodedSurrogate(script, at))
    at = script.find('\xED', at + 1);
  if (at == std::string_view::npos) return script;
  scratch.assign(script);
  for (; at != std::string_view::npos; at = scratch.find('\xED', at + 1)) {
    if (!encodedSurrogate(scratch, at)) continue;
    scratch.replace(at, 3, "\xEF\xBF\xBD");
    at += 2;
  }
  return scratch;
}

// Runs a script of posted statements; false when it did not parse.
bool evaluatePosted(JSCContext* context, std::string_view script) {
  std::string scratch;
  script = wellFormed(script, scratch);
  GObjectPtr<JSCValue> result(
      jsc_context_evaluate(context, script.data(), static_cast<gssize>(script.size())));
  JSCException* exception = jsc_context_get_exception(context);
  bool unparsed = exception && std::strcmp(jsc_exception_get_name(exception), "SyntaxError") == 0;
  if (exception) jsc_context_clear_exception(context);
  return !unparsed;
}

// Runs one POST frame in the page. Each statement is in its own try, so
// only a statement that does not parse can stop the script, before any
// of it ran; then they run one by one and only that one is lost.
void runPost(JSCContext* context, const tav::wire::PostView& post) {
  if (evaluatePosted(context, post.script) || post.count() < 2) return;
  for (std::size_t i = 0; i < post.count(); ++i) evaluatePosted(context, post.statement(i));
}

// Where statement `i`'s wrapper begins: the statements and their
// wrappers follow one another, so those of a run are one piece of the
// script.
std::size_t wrapperStart(const tav::wire::PostView& post, std::size_t i) {
  if (i == post.count()) return post.script.size();
  return static_cast<std::size_t>(post.statement(i).data() - post.script.data()) -
         tav::shell::BATCH_OPEN.size();
}

bool sameAscii(std::string_view bytes, std::u16string_view text) {
  if (bytes.size() != text.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) != text[i]) return false;
  return true;
}

// Whether the post is wrapped as the host wraps statements, which running
// it in pieces relies on.
bool wrappedByHost(const tav::wire::PostView& post) {
  for (std::size_t i = 0; i < post.count(); ++i) {
    std::string_view s = post.statement(i);
    auto start = static_cast<std::size_t>(s.data() - post.script.data());
    if (start < tav::shell::BATCH_OPEN.size() ||
        !sameAscii(post.script.substr(start - tav::shell::BATCH_OPEN.size(),
                                      tav::shell::BATCH_OPEN.size()),
                   tav::shell::BATCH_OPEN) ||
        (i == 0 && start != tav::shell::BATCH_OPEN.size()))
      return false;
  }
  return true;
}

bool holdsAnswers(const tav::wire::PostView& post) {
  for (std::size_t i = 0; i < post.count(); ++i)
    if (tav::wire::mayBeAnswer(post.statement(i))) return true;
  return false;
}

// Statements [first, end) of the post, as runPost runs a whole one.
void runPiece(JSCContext* context, const tav::wire::PostView& post, std::size_t first,
              std::size_t end) {
  if (first == end) return;
  std::size_t from = wrapperStart(post, first);
  if (evaluatePosted(context, post.script.substr(from, wrapperStart(post, end) - from)) ||
      end - first < 2)
    return;
  for (std::size_t i = first; i < end; ++i) evaluatePosted(context, post.statement(i));
}

// Gives false when the page is to evaluate the statement instead.
bool callWithParsed(JSCContext* context, JSCValue* call, const tav::wire::ParsedAnswer& answer,
                    bool report) {
  GObjectPtr<JSCValue> both(jsc_value_new_from_json(context, answer.json.c_str()));
  if (!both || jsc_context_get_exception(context)) {
    jsc_context_clear_exception(context);
    return false;
  }
  GObjectPtr<JSCValue> done(jsc_value_function_call(
      call, G_TYPE_BOOLEAN, answer.error, G_TYPE_STRING, answer.statusName.c_str(), G_TYPE_BOOLEAN,
      answer.keepCallback, JSC_TYPE_VALUE, both.get(), G_TYPE_BOOLEAN, report, G_TYPE_NONE));
  if (jsc_context_get_exception(context)) {
    jsc_context_clear_exception(context);
    return true;  // it called already: a second run would repeat that
  }
  return done && jsc_value_to_boolean(done.get());
}

// A post holding result statements: those whose message JSON writes go
// to the page's callback parsed, the rest run as pieces of the script,
// all in the order posted.
void runPostWithAnswers(JSCContext* context, JSCValue* call, const tav::wire::PostView& post) {
  tav::wire::ParsedAnswer answer;
  std::size_t pieceStart = 0;
  for (std::size_t i = 0; i < post.count(); ++i) {
    std::string_view s = post.statement(i);
    if (!tav::wire::mayBeAnswer(s) || !tav::wire::readAnswerStatement(s, answer)) continue;
    runPiece(context, post, pieceStart, i);
    std::string_view wrapperEnd = post.script.substr(
        static_cast<std::size_t>(s.data() + s.size() - post.script.data()),
        wrapperStart(post, i + 1) -
            static_cast<std::size_t>(s.data() + s.size() - post.script.data()));
    bool report = sameAscii(wrapperEnd, tav::shell::BATCH_CLOSE_REPORTING);
    pieceStart = callWithParsed(context, call, answer, report) ? i + 1 : i;
  }
  runPiece(context, post, pieceStart, post.count());
}

// The page's parsed-answer call when it belongs to `context`.
JSCValue* answerCall(JSCContext* context) {
  auto found = g_ext.pages.find(g_ext.postPage);
  if (found == g_ext.pages.end() || !found->second.answer) return nullptr;
  JSCValue* call = found->second.answer.get();
  return jsc_value_get_context(call) == context ? call : nullptr;
}

// Frames waiting together run as one script up to this size: a burst of
// small results costs one compilation instead of one each.
constexpr std::size_t JOIN_BYTES = std::size_t{1} << 20;

// Runs the posts that are waiting now, in `context` (or, without one,
// answers them unrun). What arrives while they run (the answers to calls
// they make) waits for the next round, a task of its own, so that this
// round's microtasks run first.
void runWaitingPosts(JSCContext* context) {
  std::vector<std::string> frames;
  frames.reserve(g_ext.posts.size());
  while (!g_ext.posts.empty()) {
    frames.push_back(std::move(g_ext.posts.front()));
    g_ext.posts.pop_front();
  }
  std::vector<tav::wire::PostView> posts;
  posts.reserve(frames.size());
  for (const std::string& payload : frames) {
    tav::wire::PostView post;
    if (tav::wire::decodePost(payload, post)) posts.push_back(post);
  }
  std::string joined;
  for (std::size_t first = 0; first < posts.size();) {
    std::size_t end = first + 1, bytes = posts[first].script.size();
    while (end < posts.size() && bytes + posts[end].script.size() <= JOIN_BYTES)
      bytes += posts[end++].script.size();
    bool answers = false;
    JSCValue* call = context ? answerCall(context) : nullptr;
    for (std::size_t i = first; call && i < end && !answers; ++i)
      answers = holdsAnswers(posts[i]) && wrappedByHost(posts[i]);
    if (answers) {
      // Held: a callback may navigate and so replace the page's entry.
      GObjectPtr<JSCValue> held(JSC_VALUE(g_object_ref(call)));
      for (std::size_t i = first; i < end; ++i) {
        if (holdsAnswers(posts[i]) && wrappedByHost(posts[i]))
          runPostWithAnswers(context, held.get(), posts[i]);
        else
          runPost(context, posts[i]);
      }
    } else if (context) {
      if (end - first == 1) {
        runPost(context, posts[first]);
      } else {
        joined.clear();
        joined.reserve(bytes);
        for (std::size_t i = first; i < end; ++i) joined.append(posts[i].script);
        if (!evaluatePosted(context, joined))
          for (std::size_t i = first; i < end; ++i) runPost(context, posts[i]);
      }
    }
    for (std::size_t i = first; i < end; ++i) {
      if ((posts[i].flags & tav::wire::POST_ANSWER) && g_ext.fd &&
          !tav::wire::sendFrame(g_ext.fd.get(), tav::wire::FRAME_POST_DONE, {}))
        disconnect();
    }
    first = end;
  }
}

// The private event's listener.
void onPostsEvent(GPtrArray*, gpointer) { runWaitingPosts(jsc_context_get_current()); }

// One round: the posts waiting now.
void dispatchRound() {
  auto found = g_ext.pages.find(g_ext.postPage);
  if (found == g_ext.pages.end() || !found->second.context) {
    runWaitingPosts(nullptr);  // the page has no bridge now: nowhere to run them
  } else if (!found->second.dispatch) {
    GObjectPtr<JSCContext> context(JSC_CONTEXT(g_object_ref(found->second.context.get())));
    runWaitingPosts(context.get());
  } else {
    // Held: a statement may navigate and so replace the map's entry.
    GObjectPtr<JSCValue> dispatch(JSC_VALUE(g_object_ref(found->second.dispatch.get())));
    GObjectPtr<JSCValue> done(jsc_value_function_call(dispatch.get(), G_TYPE_NONE));
    JSCContext* context = jsc_value_get_context(dispatch.get());
    if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
  }
}

// Rounds follow one another while posts keep coming (the answers to
// calls that a round's statements make) for up to this long; then the
// main loop, and with it the page's other work, gets its turn.
constexpr gint64 POST_SLICE_US = 4000;

bool takeFrames();

void dispatchPosts() {
  ++g_ext.dispatching;
  gint64 end = g_get_monotonic_time() + POST_SLICE_US;
  while (!g_ext.posts.empty()) {
    dispatchRound();
    if (g_get_monotonic_time() >= end) break;
  }
  --g_ext.dispatching;
  if (!g_ext.posts.empty() || g_ext.reader.holdsFrame()) schedulePosts();
}

gboolean onPostsDue(gpointer) {
  g_ext.postsSource = 0;
  // Frames read together with a call's answer, which the socket's watch
  // no longer sees.
  if (g_ext.reader.holdsFrame() && !takeFrames()) disconnect();
  dispatchPosts();
  return G_SOURCE_REMOVE;
}

void schedulePosts() {
  if (g_ext.postsSource) return;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, onPostsDue, nullptr, nullptr);
  g_ext.postsSource = g_source_attach(source, nullptr);
  g_source_unref(source);
}

// Frames that come outside a call: the host's posted statements, as far
// as they have come. The rest of a frame comes later, with the socket's
// watch, so that a large one never holds this process's main loop.
// False when the connection is broken.
bool takeFrames() {
  tav::wire::Frame frame;
  for (;;) {
    switch (g_ext.reader.take(g_ext.fd.get(), frame, tav::wire::MAX_HOST_FRAME_PAYLOAD)) {
      case tav::wire::FrameReader::Taken::BROKEN: return false;
      case tav::wire::FrameReader::Taken::WAITING: return true;
      case tav::wire::FrameReader::Taken::FRAME: break;
    }
    if (frame.type == tav::wire::FRAME_POST) g_ext.posts.push_back(std::move(frame.payload));
  }
}

gboolean onHostReadable(gint, GIOCondition, gpointer) {
  if (!takeFrames()) {
    g_ext.watch = 0;  // removed by returning
    disconnect();
    return G_SOURCE_REMOVE;
  }
  dispatchPosts();
  return G_SOURCE_CONTINUE;
}

bool connectToHost(const char* path, const char* token) {
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path, std::strlen(path) + 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  g_ext.fd = std::move(fd);
  if (!tav::wire::sendFrame(g_ext.fd.get(), tav::wire::FRAME_HELLO, token)) {
    disconnect();
    return false;
  }
  g_ext.watch = g_unix_fd_add(g_ext.fd.get(),
                              static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                              onHostReadable, nullptr);
  return true;
}

// Only documents loaded from the application's own www folder get the
// bridge; pages from elsewhere (other origins, data and blank frames) do
// not. The document came under the name it was read by, which the request
// gave with no link on the way: one that has a link now is not the file
// that was read.
bool frameAdmitted(WebKitFrame* frame) {
  return tav::appfolder::fileUriInside(webkit_frame_get_uri(frame), g_ext.wwwFolder,
                                       tav::appfolder::Links::REFUSED);
}

// Every file, frames' documents and what pages load alike, is read by
// its own name: the looks at a document before and after the read then
// see the same file, whatever a link on the way names meanwhile. The top
// document's load, the one request under the page's address while it
// loads, keeps its name: WebKit ends a web process that changes it here.
// The host loads a top document by its own name instead.
gboolean onSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*,
                       gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  const char* top = webkit_web_page_get_uri(page);
  if (!uri || (top && std::strcmp(top, uri) == 0)) return FALSE;
  std::string own = tav::appfolder::ownFileUri(uri);
  if (!own.empty()) webkit_uri_request_set_uri(request, own.c_str());
  return FALSE;
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), nullptr);
}

// A document that is not the application's own but could share its
// origin. Blank, data and blob documents either are the page's own making
// or have an origin of their own.
bool foreignDocument(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  if (!uri || !*uri) return false;
  for (const char* inert : {"about:", "data:", "blob:"})
    if (g_ascii_strncasecmp(uri, inert, std::strlen(inert)) == 0) return false;
  return true;
}

void frameGone(gpointer, GObject* gone) {
  auto found = g_ext.frames.find(reinterpret_cast<WebKitFrame*>(gone));
  if (found == g_ext.frames.end()) return;
  if (found->second.foreign) {
    auto page = g_ext.pages.find(found->second.page);
    if (page != g_ext.pages.end()) --page->second.foreignFrames;
  }
  g_ext.frames.erase(found);
}

// Records the document that has just replaced the frame's last one.
void trackFrame(guint64 pageId, WebKitFrame* frame, bool admitted) {
  PageState& page = g_ext.pages[pageId];
  auto [it, added] = g_ext.frames.try_emplace(frame);
  if (added) g_object_weak_ref(G_OBJECT(frame), frameGone, nullptr);
  if (it->second.foreign) {
    auto old = g_ext.pages.find(it->second.page);
    if (old != g_ext.pages.end()) --old->second.foreignFrames;
  }
  it->second.page = pageId;
  it->second.foreign = !admitted && foreignDocument(frame);
  if (it->second.foreign) ++page.foreignFrames;
  if (webkit_frame_is_main_frame(frame)) {
    page.topAdmitted = admitted;
    page.context.reset();
    page.dispatch.reset();
    page.answer.reset();
  }
}

bool pageMayCall(guint64 pageId) {
  auto found = g_ext.pages.find(pageId);
  return found != g_ext.pages.end() && found->second.topAdmitted &&
         found->second.foreignFrames == 0;
}

void evaluateInPage(const std::string& script) {
  auto found = g_ext.pages.find(g_ext.callingPage);
  if (found == g_ext.pages.end() || !found->second.context) return;
  JSCContext* context = found->second.context.get();
  GObjectPtr<JSCValue> result(
      jsc_context_evaluate(context, script.data(), static_cast<gssize>(script.size())));
  // A statement that throws is the page's concern, not the caller's.
  if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
}

tav::wire::CallResult failure(const char* message) {
  tav::wire::CallResult r;
  r.hr = HR_E_FAIL;
  r.message = message;
  return r;
}

// The host usually answers within microseconds; watching for that a
// little while before sleeping in read saves the wake-up of a sleeping
// thread on every call.
constexpr gint64 ANSWER_WATCH_US = 60;

void awaitAnswer(int fd) {
  gint64 end = g_get_monotonic_time() + ANSWER_WATCH_US;
  do {
    if (g_ext.reader.takeWaiting(fd)) return;
  } while (g_get_monotonic_time() < end);
}

// Sends the call and serves the host's statements until its result comes.
tav::wire::CallResult callHost(std::span<tav::wire::CallArgView> args) {
  if (!g_ext.fd) return failure("E_FAIL: no connection to the host");
  tav::wire::SharedPlaces places;
  if (!tav::wire::shareLargeTexts(g_ext.fd.get(), args, places, g_ext.area) ||
      !tav::wire::sendCall(g_ext.fd.get(), args)) {
    disconnect();
    return failure("E_FAIL: the connection to the host was lost");
  }
  tav::wire::Frame frame;
  for (;;) {
    awaitAnswer(g_ext.fd.get());
    if (!g_ext.reader.receive(g_ext.fd.get(), frame, tav::wire::MAX_HOST_FRAME_PAYLOAD)) {
      disconnect();
      return failure("E_FAIL: the connection to the host was lost");
    }
    if (frame.type == tav::wire::FRAME_POST) {
      g_ext.posts.push_back(std::move(frame.payload));
      if (!g_ext.dispatching) schedulePosts();
      continue;
    }
    if (frame.type == tav::wire::FRAME_EVAL) {
      evaluateInPage(frame.payload);
      if (!g_ext.fd) return failure("E_FAIL: the connection to the host was lost");
      if (!tav::wire::sendFrame(g_ext.fd.get(), tav::wire::FRAME_EVAL_DONE, {})) {
        disconnect();
        return failure("E_FAIL: the connection to the host was lost");
      }
      continue;
    }
    if (frame.type == tav::wire::FRAME_RESULT) {
      tav::wire::CallResult result;
      if (!tav::wire::decodeResult(frame.payload, result)) {
        disconnect();
        return failure("E_FAIL: unreadable answer from the host");
      }
      // Posted statements read together with the answer.
      if (g_ext.reader.holdsFrame() && !g_ext.dispatching) schedulePosts();
      return result;
    }
  }
}

// A string's UTF-16 units as bytes, where the engine keeps them (it
// widens a string it stores a byte a character into a buffer of its
// own): the service wants UTF-16, so the units go as they are, large
// ones through the shared area.
std::string_view unitsOf(JSStringRef text) {
  std::size_t length = JSStringGetLength(text);
  const JSChar* units = length ? JSStringGetCharactersPtr(text) : nullptr;
  return units ? std::string_view(reinterpret_cast<const char*>(units), length * sizeof(JSChar))
               : std::string_view();
}

// The native side of TavrineExec; the function's private data is its
// page's id. The engine's C interface, as its GLib one hands strings over
// only as UTF-8, converted a character at a time.
JSValueRef onExec(JSContextRef context, JSObjectRef function, JSObjectRef, std::size_t count,
                  const JSValueRef values[], JSValueRef*) {
  std::vector<tav::wire::CallArgView> args(count);
  std::vector<JsString> texts(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Primitive strings only; the host answers anything else with a
    // type mismatch.
    if (!JSValueIsString(context, values[i])) continue;
    texts[i].reset(JSValueToStringCopy(context, values[i], nullptr));
    args[i].isString = true;
    args[i].utf16 = true;
    if (texts[i]) args[i].text = unitsOf(texts[i].get());
  }
  auto id = static_cast<guint64>(reinterpret_cast<guintptr>(JSObjectGetPrivate(function)));
  tav::wire::CallResult result;
  if (pageMayCall(id)) {
    guint64 outer = g_ext.callingPage;
    g_ext.callingPage = id;
    ++g_ext.callDepth;
    result = callHost(args);
    --g_ext.callDepth;
    g_ext.callingPage = outer;
    // As the host does once no call is being served.
    if (g_ext.callDepth == 0 && g_ext.area.size() > tav::wire::KEEP_SHARED_BYTES)
      g_ext.area.reset();
  } else {
    result = failure("E_ACCESSDENIED (0x80070005)");
    result.hr = HR_E_ACCESSDENIED;
  }

  // Success answers with the call's value (a number) or undefined; a
  // failure with [hresult, message] for the page-side wrapper to throw.
  if (result.hr >= 0) {
    return result.hasValue ? JSValueMakeNumber(context, result.value)
                           : JSValueMakeUndefined(context);
  }
  // The messages are the host's and this file's, all ASCII.
  JsString message(JSStringCreateWithUTF8CString(result.message.c_str()));
  JSValueRef items[2] = {JSValueMakeNumber(context, result.hr),
                         JSValueMakeString(context, message.get())};
  return JSObjectMakeArray(context, 2, items, nullptr);
}

JSClassRef execClass() {
  static JSClassRef made = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "TavrineExec";
    definition.callAsFunction = onExec;
    return JSClassCreate(&definition);
  }();
  return made;
}

// Gives the frame its window.external, around the native entry point.
void installExternal(WebKitFrame* frame, WebKitScriptWorld* world, guint64 pageId) {
  // The same context as the frame's JSCContext; the GLib interface has no
  // way from one to the other.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_context_for_script_world(frame, world);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!context) return;
  JSValueRef native = JSObjectMake(context, execClass(),
                                   reinterpret_cast<void*>(static_cast<guintptr>(pageId)));
  JsString source(JSStringCreateWithUTF8CString(tavrine_install_external_js));
  JSValueRef install = JSEvaluateScript(context, source.get(), nullptr, nullptr, 1, nullptr);
  JSObjectRef function = install && JSValueIsObject(context, install)
                             ? JSValueToObject(context, install, nullptr)
                             : nullptr;
  if (function && JSObjectIsFunction(context, function))
    JSObjectCallAsFunction(context, function, nullptr, 1, &native, nullptr);
}

// Tells the host which page's top document posted statements go to, or
// that the top document has no bridge and they take WebKit's own way.
void announcePage(guint64 id, bool admitted) {
  if (admitted) g_ext.postPage = id;
  if (!g_ext.fd) return;
  tav::wire::PageNotice notice{id, admitted};
  if (!tav::wire::sendFrame(g_ext.fd.get(), tav::wire::FRAME_PAGE, tav::wire::encodePage(notice)))
    disconnect();
}

// The page's top document: where statements run, and how posted ones get
// there.
void keepTopContext(PageState& page, JSCContext* context) {
  page.context.reset(JSC_CONTEXT(g_object_ref(context)));
  GObjectPtr<JSCValue> listener(jsc_value_new_function_variadic(
      context, nullptr, G_CALLBACK(onPostsEvent), nullptr, nullptr, G_TYPE_NONE));
  GObjectPtr<JSCValue> make(jsc_context_evaluate(context, POST_DISPATCH, -1));
  if (make && jsc_value_is_function(make.get()))
    page.dispatch.reset(
        jsc_value_function_call(make.get(), JSC_TYPE_VALUE, listener.get(), G_TYPE_NONE));
  GObjectPtr<JSCValue> call(jsc_context_evaluate(context, ANSWER_CALL, -1));
  if (call && jsc_value_is_function(call.get())) page.answer = std::move(call);
  if (jsc_context_get_exception(context)) jsc_context_clear_exception(context);
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  guint64 id = webkit_web_page_get_id(page);
  bool main = webkit_frame_is_main_frame(frame);
  bool admitted = frameAdmitted(frame);
  trackFrame(id, frame, admitted);
  GObjectPtr<JSCContext> context;
  if (admitted) context.reset(webkit_frame_get_js_context_for_script_world(frame, world));
  if (main) announcePage(id, context != nullptr);
  if (!context) return;
  if (main) keepTopContext(g_ext.pages[id], context.get());
  installExternal(frame, world, id);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  g_ext.extension = extension;
  const char* socketPath = nullptr;
  const char* token = nullptr;
  const char* www = nullptr;
  auto* variant = const_cast<GVariant*>(data);
  if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE("(sss)"))) return;
  g_variant_get(variant, "(&s&s&s)", &socketPath, &token, &www);
  g_ext.wwwFolder = www;
  connectToHost(socketPath, token);
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(onWindowObjectCleared), nullptr);
}
