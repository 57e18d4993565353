// The program's window: a GTK window holding the WebKit view of the page, served from the
// program's own "quillet" scheme. Only the page on quillet://localhost may reach the scheme's
// commands; every navigation elsewhere and every new window is refused.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "backends/gtk/long_answers.hpp"
#include "platform/main_window_options.hpp"
#include "platform/window.hpp"

namespace quillet {

class GtkMainWindow final : public Window {
 public:
  GtkMainWindow(const MainWindowOptions& options, PageRequestHandler handler);
  ~GtkMainWindow() override;
  GtkMainWindow(const GtkMainWindow&) = delete;
  GtkMainWindow& operator=(const GtkMainWindow&) = delete;

  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status unminimize() override;
  void set_event_handler(EventHandler handler) override;
  Status remove_minimize_box() override;

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  bool visible() const;

  // Emitted once the page's main document has loaded.
  void on_page_loaded(std::function<void()> callback) { page_loaded_ = std::move(callback); }

 private:
  static void answer_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_delete_event(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession* session, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);

  Status on_window(void (*operation)(GtkWindow*));
  bool request_is_from_own_page(WebKitURISchemeRequest* request) const;
  void answer(WebKitURISchemeRequest* request, PageResponse response);
  void answer_rest(WebKitURISchemeRequest* request, std::string_view name);

  PageRequestHandler handler_;
  EventHandler event_handler_;
  std::function<void()> page_loaded_;
  LongAnswers long_answers_;
  bool automation_ = false;
  GtkWindow* window_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace quillet
