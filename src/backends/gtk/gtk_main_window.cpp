/*
 * Builds a WebKit view inside a GTK toplevel and serves the page from a custom scheme whose
 * requests go to the PageRequestHandler. answer_scheme_request checks the host and, for POST
 * commands, that the request comes from the page already on the origin; it then hands the request
 * to the handler or continues a long answer kept in long_answers_. A long answer's first response
 * names it, and the page fetches the rest by that name. Signal callbacks get this object as user
 * data; on_destroy clears window_ and view_, after which the Status methods report failure.
 */
#include "backends/gtk/gtk_main_window.hpp"

#include <string_view>

#include "backends/gtk/gtk_pixbuf.hpp"
#include "backends/gtk/page_body_stream.hpp"
#include "backends/gtk/server_time.hpp"

namespace quillet {
namespace {

constexpr const char* kScheme = "quillet";
constexpr std::string_view kOrigin = "quillet://localhost";
// In seconds: ten minutes between the web process's memory measurements.
constexpr double kMemoryPollSeconds = 600;

// The page's own documents, and the empty frames it may make.
bool is_own_uri(std::string_view uri) {
  return uri == kOrigin || uri.starts_with(std::string(kOrigin) + "/") || uri == "about:blank" ||
         uri == "about:srcdoc";
}

// Reads the body in 16 KiB chunks; read_all fills the buffer unless the stream ends, so a short
// read means done. No stream, or a read error, yields what was read so far, possibly empty.
std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) {
    return body;
  }
  char buffer[16384];
  for (;;) {
    gsize got = 0;
    if (!g_input_stream_read_all(stream, buffer, sizeof buffer, &got, nullptr, nullptr) ||
        got == 0) {
      break;
    }
    body.append(buffer, got);
    if (got < sizeof buffer) {
      break;
    }
  }
  g_object_unref(stream);
  return body;
}

// The page asks for the rest of a long answer here, with the name its first response gave.
constexpr std::string_view kRestPath = "/rest/";
constexpr const char* kRestHeader = "X-Quillet-Rest";

// What an answer may carry beyond the headers every one has.
struct MoreHeaders {
  std::string content_security_policy;  // none when empty
  std::string rest_name;                // a long answer's first response names it
};

// Answers with `stream` (taken), of `size` bytes, or -1 when that is not known yet.
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type,
            GInputStream* stream, gint64 size, const MoreHeaders& more = {}) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  if (!content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  }
  // Every answer carries Cache-Control: no-store; the policy and rest headers are added only when
  // non-empty.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (!more.content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                more.content_security_policy.c_str());
  }
  if (!more.rest_name.empty()) {
    soup_message_headers_append(headers, kRestHeader, more.rest_name.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void finish_whole(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                  std::string body, const MoreHeaders& more = {}) {
  // The whole body is at hand, so WebKit gets its exact length rather than -1.
  const auto size = static_cast<gint64>(body.size());
  finish(request, status, content_type, page_body_stream(std::move(body), {}), size, more);
}

}  // namespace

GtkMainWindow::GtkMainWindow(const MainWindowOptions& options, PageRequestHandler handler)
    : handler_(std::move(handler)), automation_(options.allow_automation) {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", options.data_folder.c_str(), "base-cache-directory",
      options.cache_folder.c_str(), nullptr);
  // The web process measures its own memory (all of /proc/self/smaps) on a timer, by default
  // every 30 s: most of what the hidden program costs. One small page needs it rarely.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(memory, kMemoryPollSeconds);
  // The view is created on this context, so it is built first; the data manager and memory
  // settings are held by the context's properties and the local ones are released right after.
  context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                             "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);
  // One small page: no memory kept for a browser's back-forward and page caches.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Every quillet: request, documents and commands alike, goes to answer_scheme_request with this
  // object as user data.
  webkit_web_context_register_uri_scheme(context_, kScheme, &answer_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Secure and CORS-enabled, so the page on this scheme counts as a secure context and may fetch
  // from its own scheme.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(&on_automation_started), this);
  }

  // One small page needs no GPU compositing; drawing in software keeps the web process smaller.
  // It draws no WebGL either, which would open the graphics card.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "hardware-acceleration-policy",
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, "enable-webgl", FALSE, nullptr);
  // is-controlled-by-automation is set at construction, true only when the context allows
  // automation.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings",
                                       settings, "is-controlled-by-automation",
                                       automation_ ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&on_decide_policy), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(&on_script_dialog), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&on_load_changed), this);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, options.title.c_str());
  gtk_window_set_default_size(window_, options.width, options.height);
  // Only the minimum size is hinted; the zeroed rest of limits is ignored because only
  // GDK_HINT_MIN_SIZE is passed.
  GdkGeometry limits{};
  limits.min_width = options.min_width;
  limits.min_height = options.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window_, options.resizable ? TRUE : FALSE);
  if (options.centered) {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  // A missing or mis-sized icon gives no pixbuf, and the window gets no icon of its own.
  if (GdkPixbuf* icon = pixbuf_from_rgba(options.icon_rgba, options.icon_size)) {
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(&on_delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&on_destroy), this);

  const std::string page = std::string(kOrigin) + options.page_path;
  webkit_web_view_load_uri(view_, page.c_str());
}

// Handlers are disconnected first so on_destroy and on_delete_event are not called with this
// object during teardown; window_ is already null when GTK destroyed the window, so it is not
// destroyed twice.
GtkMainWindow::~GtkMainWindow() {
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (context_ != nullptr) {
    g_signal_handlers_disconnect_by_data(context_, this);
    g_object_unref(context_);
  }
}

// Takes a plain function pointer, so only captureless lambdas or functions such as
// gtk_window_deiconify fit; a destroyed window gives a failure Status instead of a call on null.
Status GtkMainWindow::on_window(void (*operation)(GtkWindow*)) {
  if (window_ == nullptr) {
    return failure("the window is gone");
  }
  operation(window_);
  return {};
}

Status GtkMainWindow::show() {
  return on_window([](GtkWindow* window) { gtk_widget_show_all(GTK_WIDGET(window)); });
}

Status GtkMainWindow::hide() {
  return on_window([](GtkWindow* window) { gtk_widget_hide(GTK_WIDGET(window)); });
}

Status GtkMainWindow::set_focus() {
  // Not gtk_window_present: that would also restore a minimised window.
  return on_window([](GtkWindow* window) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
    // Raising and focusing apply only to a mapped window; the child still takes keyboard focus
    // within the window either way.
    if (native != nullptr && gtk_widget_get_mapped(GTK_WIDGET(window))) {
      gdk_window_raise(native);
      gdk_window_focus(native, server_time(native));
    }
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window))) {
      gtk_widget_grab_focus(child);
    }
  });
}

Status GtkMainWindow::unminimize() {
  return on_window(&gtk_window_deiconify);
}

void GtkMainWindow::set_event_handler(EventHandler handler) {
  event_handler_ = std::move(handler);
}

Status GtkMainWindow::remove_minimize_box() {
  // A toplevel has a native window only once realized, so before the first show this fails.
  GdkWindow* native = window_ == nullptr ? nullptr : gtk_widget_get_window(GTK_WIDGET(window_));
  if (native == nullptr) {
    return failure("the window has no native window");
  }
  // With GDK_FUNC_ALL the named functions are the ones taken away.
  gdk_window_set_functions(native, static_cast<GdkWMFunction>(GDK_FUNC_ALL | GDK_FUNC_MINIMIZE));
  return {};
}

bool GtkMainWindow::visible() const {
  return window_ != nullptr && gtk_widget_get_visible(GTK_WIDGET(window_));
}

// Both must match: the request comes from this view, and the view has already loaded a URI under
// the origin; a POST from a view still on about:blank is refused.
bool GtkMainWindow::request_is_from_own_page(WebKitURISchemeRequest* request) const {
  if (webkit_uri_scheme_request_get_web_view(request) != view_) {
    return false;
  }
  const char* page = webkit_web_view_get_uri(view_);
  return page != nullptr && std::string_view(page).starts_with(std::string(kOrigin) + "/");
}

void GtkMainWindow::answer_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  // A URI that does not parse counts as a foreign host and is refused.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  const bool own_host = uri != nullptr && g_strcmp0(g_uri_get_host(uri), "localhost") == 0;
  const std::string path = uri != nullptr ? g_uri_get_path(uri) : "";
  if (uri != nullptr) {
    g_uri_unref(uri);
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A request with no method is treated as GET.
  const std::string_view verb = method != nullptr ? method : "GET";
  // The page's own documents are loaded before the page has a URI; commands come only from it.
  const bool command = verb == "POST";
  if (!own_host || (command && !window->request_is_from_own_page(request))) {
    finish_whole(request, 403, "text/plain; charset=utf-8", "Forbidden");
    return;
  }
  // A POST to /rest/7 continues long answer "7"; what follows the prefix is the name, and no body
  // is read.
  if (command && path.starts_with(kRestPath)) {
    window->answer_rest(request, std::string_view(path).substr(kRestPath.size()));
    return;
  }
  // Only commands carry a body; GETs pass an empty one.
  const std::string body = command ? read_body(request) : std::string();
  window->answer(request, window->handler_(PageRequest{verb, path, body}));
}

void GtkMainWindow::answer(WebKitURISchemeRequest* request, PageResponse response) {
  MoreHeaders more;
  more.content_security_policy = std::move(response.content_security_policy);
  if (!response.more) {
    finish_whole(request, response.status, response.content_type, std::move(response.body), more);
    return;
  }
  // The stream and the long_answers_ entry share one PageBody, so later /rest/ requests read on
  // from where this response stops; the length is unknown, hence -1.
  auto body = std::make_shared<PageBody>(std::move(response.body), std::move(response.more));
  more.rest_name = long_answers_.keep(body);
  finish(request, response.status, response.content_type,
         page_body_stream(std::move(body), kPageResponseShareBytes), -1, more);
}

// Ended gives an empty 204 telling the page nothing is left; Gone, an unknown or cut-off name,
// gives 404.
void GtkMainWindow::answer_rest(WebKitURISchemeRequest* request, std::string_view name) {
  LongAnswers::Rest rest = long_answers_.rest(name);
  switch (rest.kind) {
    case LongAnswers::RestKind::More:
      finish(request, 200, "application/octet-stream",
             page_body_stream(std::move(rest.body), kPageResponseShareBytes), -1);
      return;
    case LongAnswers::RestKind::Ended:
      finish_whole(request, 204, {}, {});
      return;
    case LongAnswers::RestKind::Gone:
      finish_whole(request, 404, "text/plain; charset=utf-8", "Not Found");
      return;
  }
}

// The handler may set close_vetoed; returning TRUE then keeps GTK from destroying the window. With
// no handler set, the close goes ahead.
gboolean GtkMainWindow::on_delete_event(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  WindowEvent event{WindowEventKind::CloseRequested};
  if (window->event_handler_) {
    window->event_handler_(event);
  }
  return event.close_vetoed ? TRUE : FALSE;
}

// Navigations go through only to the page's own URIs and every new window is refused; other
// decisions get WebKit's default by returning FALSE.
gboolean GtkMainWindow::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer /*self*/) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // A navigation with no URI is refused as well.
      if (target != nullptr && is_own_uri(target)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean GtkMainWindow::on_script_dialog(WebKitWebView* /*view*/, WebKitScriptDialog* dialog,
                                         gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  // WebDriver answers alerts itself; other dialogs keep WebKit's own.
  if (window->automation_ ||
      webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) {
    return FALSE;
  }
  // The alert is parented to the window only while it is visible; gtk_dialog_run blocks in a
  // nested loop until OK is pressed.
  GtkWidget* box = gtk_message_dialog_new(
      window->visible() ? window->window_ : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(window->window_));
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return TRUE;
}

void GtkMainWindow::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  // Every load start, a reload included, clears the long answers; page_loaded_ fires on each
  // finished load, not only the first.
  if (event == WEBKIT_LOAD_STARTED) {
    window->long_answers_.forget_all();
  }
  if (event == WEBKIT_LOAD_FINISHED && window->page_loaded_) {
    window->page_loaded_();
  }
}

void GtkMainWindow::on_automation_started(WebKitWebContext* /*context*/,
                                          WebKitAutomationSession* session, gpointer self) {
  // The session gets the application name, and each view it asks to create is the one existing
  // view, so WebDriver drives the page itself.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Quillet");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&on_automation_create_view), self);
}

WebKitWebView* GtkMainWindow::on_automation_create_view(WebKitAutomationSession* /*session*/,
                                                        gpointer self) {
  return static_cast<GtkMainWindow*>(self)->view_;
}

// GTK destroys the view with the window, so both pointers are cleared here.
void GtkMainWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) {
  auto* window = static_cast<GtkMainWindow*>(self);
  window->window_ = nullptr;
  window->view_ = nullptr;
}

}  // namespace quillet
