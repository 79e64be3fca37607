// The web process side of the bridge: window.external in the frames of
// the application's own pages, and a blocking Unix socket to the host.
#include <webkit2/webkit-web-extension.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "shell/webext/app_folder.h"
#include "shell/webext/protocol.h"

// Generated from install_external.js.
extern "C" const char tavrine_install_external_js[];

namespace {

constexpr std::int32_t HR_E_FAIL = static_cast<std::int32_t>(0x80004005u);
constexpr std::int32_t HR_E_ACCESSDENIED = static_cast<std::int32_t>(0x80070005u);

using tav::platform::Fd;
using tav::platform::Handle;
template <typename T>
using GObjectPtr = Handle<T, g_object_unref>;
using Bytes = Handle<GBytes, g_bytes_unref>;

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
};

struct FrameState {
  guint64 page = 0;
  bool foreign = false;
};

struct Extension {
  WebKitWebExtension* extension = nullptr;
  Fd fd;
  std::string wwwFolder;  // canonical, without a trailing slash
  guint64 callingPage = 0;
  std::map<guint64, PageState> pages;
  std::map<WebKitFrame*, FrameState> frames;
};
Extension g_ext;

void disconnect() { g_ext.fd.reset(); }

bool connectToHost(const char* path, const char* token) {
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path, std::strlen(path) + 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  g_ext.fd = std::move(fd);
  if (!tav::wire::sendFrame(g_ext.fd.get(), tav::wire::FRAME_HELLO, token)) disconnect();
  return static_cast<bool>(g_ext.fd);
}

// Only documents loaded from the application's own www folder get the
// bridge; pages from elsewhere (other origins, data and blank frames) do
// not.
bool frameAdmitted(WebKitFrame* frame) {
  return tav::appfolder::fileUriInside(webkit_frame_get_uri(frame), g_ext.wwwFolder);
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
  }
}

bool pageMayCall(guint64 pageId) {
  auto found = g_ext.pages.find(pageId);
  return found != g_ext.pages.end() && found->second.topAdmitted &&
         found->second.foreignFrames == 0;
}

std::string valueText(JSCValue* value) {
  // to_string would stop at the first NUL character.
  Bytes bytes(jsc_value_to_string_as_bytes(value));
  std::string out;
  if (bytes) {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    if (data) out.assign(data, size);
  }
  return out;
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

// Sends the call and serves the host's statements until its result comes.
tav::wire::CallResult callHost(const std::vector<tav::wire::CallArg>& args) {
  if (!g_ext.fd) return failure("E_FAIL: no connection to the host");
  if (!tav::wire::sendFrame(g_ext.fd.get(), tav::wire::FRAME_CALL, tav::wire::encodeCall(args))) {
    disconnect();
    return failure("E_FAIL: the connection to the host was lost");
  }
  tav::wire::Frame frame;
  for (;;) {
    if (!tav::wire::receiveFrame(g_ext.fd.get(), frame)) {
      disconnect();
      return failure("E_FAIL: the connection to the host was lost");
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
      return result;
    }
  }
}

JSCValue* onExec(GPtrArray* arguments, gpointer pageId) {
  JSCContext* context = jsc_context_get_current();
  std::vector<tav::wire::CallArg> args(arguments->len);
  for (guint i = 0; i < arguments->len; ++i) {
    auto* v = static_cast<JSCValue*>(g_ptr_array_index(arguments, i));
    // Primitive strings only; the host answers anything else with a
    // type mismatch.
    if (jsc_value_is_string(v)) {
      args[i].isString = true;
      args[i].text = valueText(v);
    }
  }
  auto id = static_cast<guint64>(reinterpret_cast<guintptr>(pageId));
  tav::wire::CallResult result;
  if (pageMayCall(id)) {
    guint64 outer = g_ext.callingPage;
    g_ext.callingPage = id;
    result = callHost(args);
    g_ext.callingPage = outer;
  } else {
    result = failure("E_ACCESSDENIED (0x80070005)");
    result.hr = HR_E_ACCESSDENIED;
  }

  // Success answers with the call's value (a number) or undefined; a
  // failure with [hresult, message] for the page-side wrapper to throw.
  if (result.hr >= 0) {
    return result.hasValue ? jsc_value_new_number(context, result.value)
                           : jsc_value_new_undefined(context);
  }
  GObjectPtr<JSCValue> hr(jsc_value_new_number(context, result.hr));
  Bytes text(g_bytes_new(result.message.data(), result.message.size()));
  GObjectPtr<JSCValue> message(jsc_value_new_string_from_bytes(context, text.get()));
  Handle<GPtrArray, g_ptr_array_unref> items(g_ptr_array_new());
  g_ptr_array_add(items.get(), hr.get());
  g_ptr_array_add(items.get(), message.get());
  return jsc_value_new_array_from_garray(context, items.get());
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  guint64 id = webkit_web_page_get_id(page);
  bool admitted = frameAdmitted(frame);
  trackFrame(id, frame, admitted);
  if (!admitted) return;
  GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  if (!context) return;
  if (webkit_frame_is_main_frame(frame))
    g_ext.pages[id].context.reset(JSC_CONTEXT(g_object_ref(context.get())));
  auto pageId = reinterpret_cast<gpointer>(static_cast<guintptr>(id));
  GObjectPtr<JSCValue> native(jsc_value_new_function_variadic(
      context.get(), "TavrineExec", G_CALLBACK(onExec), pageId, nullptr, JSC_TYPE_VALUE));
  GObjectPtr<JSCValue> install(jsc_context_evaluate(context.get(), tavrine_install_external_js, -1));
  if (install && jsc_value_is_function(install.get())) {
    GObjectPtr<JSCValue> done(
        jsc_value_function_call(install.get(), JSC_TYPE_VALUE, native.get(), G_TYPE_NONE));
  }
  if (jsc_context_get_exception(context.get())) jsc_context_clear_exception(context.get());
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
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(onWindowObjectCleared), nullptr);
}
