// The web process side of the bridge: window.external in the frames of
// the application's own pages, and a blocking Unix socket to the host.
#include <webkit2/webkit-web-extension.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "shell/webext/protocol.h"

// Generated from install_external.js.
extern "C" const char tavrine_install_external_js[];

namespace {

constexpr std::int32_t HR_E_FAIL = static_cast<std::int32_t>(0x80004005u);

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct ObjectDeleter {
  void operator()(void* p) const { if (p) g_object_unref(p); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectDeleter>;

struct Extension {
  WebKitWebExtension* extension = nullptr;
  int fd = -1;
  std::string wwwFolder;  // canonical, without a trailing slash
  guint64 callingPage = 0;
  // The script context of each page's top document, where statements
  // sent during a call run.
  std::map<guint64, GObjectPtr<JSCContext>> pageContexts;
};
Extension g_ext;

void disconnect() {
  if (g_ext.fd >= 0) ::close(g_ext.fd);
  g_ext.fd = -1;
}

bool connectToHost(const char* path, const char* token) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::size_t length = std::strlen(path);
  if (length >= sizeof addr.sun_path) {
    ::close(fd);
    return false;
  }
  std::memcpy(addr.sun_path, path, length + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return false;
  }
  g_ext.fd = fd;
  if (!tav::wire::sendFrame(fd, tav::wire::FRAME_HELLO, token)) disconnect();
  return g_ext.fd >= 0;
}

// Only documents loaded from the application's own www folder get the
// bridge; pages from elsewhere (other origins, data and blank frames) do
// not.
bool frameAdmitted(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  if (!uri || g_ext.wwwFolder.empty() || std::strncmp(uri, "file:", 5) != 0) return false;
  std::string plain(uri);
  plain = plain.substr(0, plain.find_first_of("?#"));
  GCharPtr path(g_filename_from_uri(plain.c_str(), nullptr, nullptr));
  if (!path) return false;
  char real[PATH_MAX];
  if (!::realpath(path.get(), real)) return false;
  std::string_view r(real);
  return r.size() > g_ext.wwwFolder.size() && r.starts_with(g_ext.wwwFolder) &&
         r[g_ext.wwwFolder.size()] == '/';
}

std::string valueText(JSCValue* value) {
  // to_string would stop at the first NUL character.
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  std::string out;
  if (bytes) {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (data) out.assign(data, size);
    g_bytes_unref(bytes);
  }
  return out;
}

void evaluateInPage(const std::string& script) {
  auto found = g_ext.pageContexts.find(g_ext.callingPage);
  if (found == g_ext.pageContexts.end()) return;
  JSCContext* context = found->second.get();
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
  if (g_ext.fd < 0) return failure("E_FAIL: no connection to the host");
  if (!tav::wire::sendFrame(g_ext.fd, tav::wire::FRAME_CALL, tav::wire::encodeCall(args))) {
    disconnect();
    return failure("E_FAIL: the connection to the host was lost");
  }
  tav::wire::Frame frame;
  for (;;) {
    if (!tav::wire::receiveFrame(g_ext.fd, frame)) {
      disconnect();
      return failure("E_FAIL: the connection to the host was lost");
    }
    if (frame.type == tav::wire::FRAME_EVAL) {
      evaluateInPage(frame.payload);
      if (g_ext.fd < 0) return failure("E_FAIL: the connection to the host was lost");
      if (!tav::wire::sendFrame(g_ext.fd, tav::wire::FRAME_EVAL_DONE, {})) {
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
  guint64 outer = g_ext.callingPage;
  g_ext.callingPage = static_cast<guint64>(reinterpret_cast<guintptr>(pageId));
  tav::wire::CallResult result = callHost(args);
  g_ext.callingPage = outer;

  // Success answers with the call's value (a number) or undefined; a
  // failure with [hresult, message] for the page-side wrapper to throw.
  if (result.hr >= 0) {
    return result.hasValue ? jsc_value_new_number(context, result.value)
                           : jsc_value_new_undefined(context);
  }
  GObjectPtr<JSCValue> hr(jsc_value_new_number(context, result.hr));
  GBytes* text = g_bytes_new(result.message.data(), result.message.size());
  GObjectPtr<JSCValue> message(jsc_value_new_string_from_bytes(context, text));
  g_bytes_unref(text);
  GPtrArray* items = g_ptr_array_new();
  g_ptr_array_add(items, hr.get());
  g_ptr_array_add(items, message.get());
  JSCValue* answer = jsc_value_new_array_from_garray(context, items);
  g_ptr_array_unref(items);
  return answer;
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  guint64 id = webkit_web_page_get_id(page);
  bool main = webkit_frame_is_main_frame(frame);
  if (main) g_ext.pageContexts.erase(id);
  if (!frameAdmitted(frame)) return;
  GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  if (!context) return;
  if (main) g_ext.pageContexts[id].reset(JSC_CONTEXT(g_object_ref(context.get())));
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
