#include "shell/window_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include <pthread.h>
#include <unistd.h>

#include "shell/app_scheme.h"
#include "shell/bridge_script.h"
#include "shell/command_channel.h"
#include "shell/command_queue.h"
#include "shell/content_filter.h"
#include "shell/document_scheme.h"
#include "shell/downloads.h"
#include "shell/file_dialog.h"
#include "shell/page_events.h"
#include "shell/pdf_viewer.h"
#include "shell/print_dialog.h"
#include "shell/scheme_response.h"

namespace orvalin::shell {

namespace fs = std::filesystem;

namespace {

// A refused navigation's target as one log line shows it: its scheme and host only (no path, no query,
// nothing of a data address), printable characters, cut short.
std::string navigation_shown(const std::string& target) {
    const std::size_t scheme_end = target.find(':');
    std::size_t end = scheme_end == std::string::npos ? 0 : scheme_end + 1;
    if (target.compare(end, 2, "//") == 0) end = std::min(target.find('/', end + 2), target.size());
    std::string shown;
    for (unsigned char c : target.substr(0, std::min<std::size_t>(end, 80))) {
        shown.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    }
    return shown;
}

// Whether the machine has a graphics device the engine can draw the page with (a DRM render node this user
// may open). Without one the engine's OpenGL is a software one, and compositing the page through it costs
// the page process more processor time and memory (the software renderer and its buffers) than drawing on
// the processor.
bool has_render_device() {
    std::error_code error;
    fs::directory_iterator entry("/dev/dri", error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const fs::path& node = entry->path();
        if (node.filename().string().starts_with("renderD") && access(node.c_str(), R_OK | W_OK) == 0) return true;
    }
    return false;
}

// How long closing the window waits for the page to say whether a form is half filled. The page answers
// at once unless it is hung or gone; then the window closes without asking.
constexpr std::chrono::milliseconds kPageAnswerBound{3000};

// Asked of the page when the window is closed: whether it holds a half-filled form (the front end
// answers through this function; a page without it has none).
constexpr const char* kUnsavedFormQuestion =
    "(() => { const ask = window.__ORVALIN_UNSAVED_FORM__; return typeof ask === 'function' && ask() === true; })()";

// Lays a native dialog out right to left, whatever the system's language: the widget and everything in it.
void right_to_left(GtkWidget* widget) {
    gtk_widget_set_direction(widget, GTK_TEXT_DIR_RTL);
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), +[](GtkWidget* child, gpointer) { right_to_left(child); }, nullptr);
    }
}

// The application's identifier on the session bus: the host's identifier and the profile's data folder,
// so that a second start on the same folder reaches the running window, and another folder (another
// user's home, a test's fresh one) is a program of its own. Empty when no such identifier can be made.
std::string application_id(const std::string& identifier, const fs::path& data_dir) {
    std::error_code error;
    fs::path folder = fs::weakly_canonical(data_dir, error);
    if (error) folder = data_dir;
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1);
    std::string id = identifier + ".p" + std::string(digest, 16);
    g_free(digest);
    return g_application_id_is_valid(id.c_str()) ? id : std::string();
}

class WindowApp final : public AppHandle {
public:
    WindowApp(HostConfig config, bool with_dialog, SetupHook setup, HoldHook hold, CommandHandler handler,
              DocumentSource documents, bool automation)
        : config_(std::move(config)),
          policy_(config_.page_security_policy()),
          setup_(std::move(setup)),
          hold_(std::move(hold)),
          documents_(std::move(documents)),
          automation_(automation),
          queue_(*this, std::move(handler), [](std::function<void()> task) {
              auto* owned = new std::function<void()>(std::move(task));
              g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer data) -> gboolean {
                                  (*static_cast<std::function<void()>*>(data))();
                                  return G_SOURCE_REMOVE;
                              },
                              owned, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
          }) {
        if (with_dialog) {
            dialog_ = std::make_unique<GtkFileDialog>();
        } else {
            dialog_ = std::make_unique<NoFileDialog>();
        }
    }

    StateRegistry& state() override { return registry_; }

    std::expected<fs::path, std::string> app_data_dir() const override {
        const char* base = g_get_user_data_dir();
        if (base == nullptr || *base == '\0') return std::unexpected(std::string("no user data directory"));
        return fs::path(base) / config_.identifier;
    }

    FileDialog& file_dialog() override { return *dialog_; }

    void set_waiting_for_user(UserWait wait) override { waiting_for_user_.store(wait); }

    bool restart_setup() override {
        if (!ready_ || setup_running_) return false;
        ready_ = false;
        queue_.close();
        if (!start_setup()) {
            ready_ = true;
            queue_.open();
            return false;
        }
        return true;
    }

    std::expected<void, std::string> start() {
        auto data_dir = app_data_dir();
        if (!data_dir) return std::unexpected(data_dir.error());
        web_data_ = *data_dir / "webview";
        const fs::path web_cache = fs::path(g_get_user_cache_dir()) / config_.identifier;
        // Nothing of the data folder is written before this process holds it. Another process may hold it
        // (a second copy that cannot reach the running window over the session bus): this window's page
        // then keeps what it stores in memory only, and a later run of the set-up that takes the folder
        // gives it the folder's storage (open_folder_storage).
        holds_data_ = !hold_ || hold_(*this);
        if (holds_data_) make_web_data_folder();

        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
            "base-data-directory", web_data_.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
        context_ = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
        // The set-up (the key, the database, the vault) runs while the engine starts its processes and the
        // first page loads; commands and documents wait for it. It starts only once the engine's first
        // objects are made, and the GLib types that both threads use are registered here first: a type
        // registered by one thread while the other held GLib's class lock for a class that needs it (the
        // engine's settings and proxy look-up, the key store's D-Bus connection) left both waiting for each
        // other, and the program hung before its window opened.
        g_type_ensure(G_TYPE_TASK);
        g_type_class_unref(g_type_class_ref(G_TYPE_DBUS_CONNECTION));
        g_type_class_unref(g_type_class_ref(G_TYPE_DBUS_PROXY));
        if (auto started = start_setup(); !started) return started;
        // A small memory cache: the page's entry names its modules ahead (modulepreload), and with no
        // cache at all the engine fetched every one of them from the scheme twice, the module loader
        // again after the hint, one level of imports after another. Commands, documents and the page
        // itself are answered with no-store and stay out of it.
        webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
        // The program is Hebrew whatever the system's locale: the engine's own texts and the date
        // fields' day.month.year order follow this language.
        const char* languages[] = {"he-IL", "he", nullptr};
        webkit_web_context_set_preferred_languages(context_, languages);

        webkit_web_context_register_uri_scheme(
            context_, kScheme,
            +[](WebKitURISchemeRequest* request, gpointer self) { static_cast<WindowApp*>(self)->serve(request); },
            this, nullptr);
        webkit_web_context_register_uri_scheme(
            context_, kDocumentScheme,
            +[](WebKitURISchemeRequest* request, gpointer self) { static_cast<WindowApp*>(self)->serve_documents(request); },
            this, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
        webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
        // A secure origin that the secure page may frame and ask across origins (the viewer's check).
        webkit_security_manager_register_uri_scheme_as_secure(security, kDocumentScheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kDocumentScheme);

        g_signal_connect(context_, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* d, gpointer self) {
                             static_cast<WindowApp*>(self)->downloads_.follow(d);
                         }),
                         this);

        if (automation_) {
            webkit_web_context_set_automation_allowed(context_, TRUE);
            g_signal_connect(context_, "automation-started",
                             G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                                 static_cast<WindowApp*>(self)->on_automation(session);
                             }),
                             this);
        }

        content_ = webkit_user_content_manager_new();
        WebKitUserContentManager* content = content_;
        channel_key_ = new_channel_key();
        if (channel_key_.empty()) return std::unexpected(std::string("no random source for the command channel"));
        const std::string script = bridge_script(channel_key_, automation_);
        // The main frame of the program's own pages only: never a frame, never a served document.
        const std::string own_pages = std::string(kOrigin) + "/*";
        const std::string documents = std::string(kOrigin) + std::string(kOldDocumentPrefix) + "*";
        const std::string commands = std::string(kOrigin) + std::string(kCommandPrefix) + "*";
        const char* allow_list[] = {own_pages.c_str(), nullptr};
        const char* block_list[] = {documents.c_str(), commands.c_str(), nullptr};
        WebKitUserScript* user_script =
            webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, block_list);
        webkit_user_content_manager_add_script(content, user_script);
        webkit_user_script_unref(user_script);
        // The engine's PDF viewer inside the document frames: its print and save come to the window.
        install_pdf_viewer(content, [this](ViewerRequest request) { on_viewer_request(request); });
        // A date is written left to right inside Hebrew text (15.03.2026). In the right-to-left page the
        // engine would lay a date field's parts out from the right, which reads as year.month.day; the
        // field keeps the day first on the left, as the browser shows it.
        WebKitUserStyleSheet* date_style = webkit_user_style_sheet_new(
            "input[type=\"date\"] { direction: ltr; }", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_STYLE_LEVEL_USER, allow_list, nullptr);
        webkit_user_content_manager_add_style_sheet(content, date_style);
        webkit_user_style_sheet_unref(date_style);

        view_ = new_view();

        window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_title(window_, config_.window.title.c_str());
        gtk_window_set_default_size(window_, config_.window.width, config_.window.height);
        GdkGeometry hints{};
        hints.min_width = config_.window.min_width;
        hints.min_height = config_.window.min_height;
        gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
        gtk_window_set_role(window_, config_.window.label.c_str());
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                             static_cast<WindowApp*>(self)->window_gone();
                         }),
                         this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                             return static_cast<WindowApp*>(self)->on_delete();
                         }),
                         this);
        if (auto* gtk_dialog = dynamic_cast<GtkFileDialog*>(dialog_.get())) gtk_dialog->set_parent(window_);
        gtk_widget_show_all(GTK_WIDGET(window_));

        // The page is loaded once nothing of the window can reach the network.
        protect_then_load(web_cache / "content-filter");
        return {};
    }

    // The application's activation: the first one opens the window; a later one, a second start of the
    // program on this profile, brings the window forward.
    void activate(GtkApplication* application) {
        if (window_ != nullptr) {
            gtk_window_present(window_);
            if (leave_dialog_ != nullptr) gtk_window_present(GTK_WINDOW(leave_dialog_));
            return;
        }
        if (activated_) return;  // the window was closed, and the program is ending
        activated_ = true;
        if (auto started = start(); !started) {
            failure_ = started.error();
            return;  // no window: the application ends at once
        }
        gtk_application_add_window(application, window_);
    }

    // Why the window could not open, when it could not.
    const std::optional<std::string>& failure() const { return failure_; }

    // Why the window did not open, once it has closed for that reason.
    const std::optional<std::string>& refusal() const noexcept { return refusal_; }

    // Waits for a set-up still under way (the window was closed before it ended), so that the process
    // never ends in the middle of it.
    void wait_for_setup() {
        if (setup_running_) {
            pthread_join(setup_thread_, nullptr);
            setup_running_ = false;
        }
    }

private:
    // The data folder is the user's alone, the engine's folder in it too: made so before the engine makes
    // them with the umask's mode. What the engine makes inside is made private at the next start.
    void make_web_data_folder() { (void)g_mkdir_with_parents(web_data_.c_str(), 0700); }

    // A view of the page, on the program's own content (its script, its filter, its style). While this
    // process does not hold the data folder the view is ephemeral: the engine keeps the page's storage in
    // memory and writes nothing of it into the folder.
    WebKitWebView* new_view() {
        auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                                  content_, "is-ephemeral", holds_data_ ? FALSE : TRUE,
                                                  "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
        downloads_.report_to(view);
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
        if (!has_render_device()) {
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        }

        g_signal_connect(view, "decide-policy",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t, gpointer self) {
                             return static_cast<WindowApp*>(self)->decide_policy(d, t);
                         }),
                         this);
        g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                             return nullptr;  // no new windows
                         }),
                         nullptr);
        g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                             auto* app = static_cast<WindowApp*>(self);
                             if (app->window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(app->window_));
                         }),
                         this);
        return view;
    }

    // A run of the set-up has taken the data folder, which another process held when the window opened.
    // The page starts again on a view that keeps its storage in the folder, where its settings are (the
    // view lock's PIN among them): the data never opens under the memory-only storage it had, which
    // knows none of them.
    void open_folder_storage() {
        holds_data_ = true;
        make_web_data_folder();
        if (window_ == nullptr) return;
        WebKitWebView* previous = view_;
        g_signal_handlers_disconnect_by_data(previous, this);
        view_ = new_view();
        shown_ = ShownDocument();
        gtk_widget_destroy(GTK_WIDGET(previous));
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show(GTK_WIDGET(view_));
        gtk_widget_grab_focus(GTK_WIDGET(view_));
        // Before the filter is in, the page is loaded once it is (protect_then_load).
        if (page_protected_) load_page();
    }

    void load_page() {
        const std::string start = std::string(kOrigin) + "/";
        webkit_web_view_load_uri(view_, start.c_str());
    }

    // Runs the set-up hook on a thread of its own (with the main thread's stack size). Once it has
    // returned, the main loop opens the command queue and the document source. Until then the main
    // thread does not touch the state registry: commands wait in the queue, documents are refused.
    std::expected<void, std::string> start_setup() {
        if (!setup_) {
            setup_done();
            return {};
        }
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
        const int rc = pthread_create(
            &setup_thread_, &attributes,
            +[](void* self) -> void* {
                auto* app = static_cast<WindowApp*>(self);
                app->setup_(*app);
                g_idle_add_full(G_PRIORITY_HIGH, +[](gpointer data) -> gboolean {
                                    static_cast<WindowApp*>(data)->setup_done();
                                    return G_SOURCE_REMOVE;
                                },
                                app, nullptr);
                return nullptr;
            },
            this);
        pthread_attr_destroy(&attributes);
        if (rc != 0) return std::unexpected(std::string("cannot start the set-up thread: ") + std::strerror(rc));
        setup_running_ = true;
        return {};
    }

    // Adds the content filter to the view's content and then loads the page. Without the filter the
    // window shows no page at all: it says why and closes.
    void protect_then_load(const fs::path& filter_store) {
        prepare_content_filter(filter_store, content_rules(), [this](std::expected<WebKitUserContentFilter*, std::string> filter) {
            if (window_ == nullptr) {
                if (filter) webkit_user_content_filter_unref(*filter);
                return;
            }
            if (!filter) {
                refuse_to_open(filter.error());
                return;
            }
            webkit_user_content_manager_add_filter(content_, *filter);
            webkit_user_content_filter_unref(*filter);
            page_protected_ = true;
            load_page();
        });
    }

    void refuse_to_open(const std::string& why) {
        refusal_ = "the window cannot be kept off the network, so it does not open: " + why;
        GtkWidget* dialog = gtk_message_dialog_new(window_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                   GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                                   "לא ניתן לפתוח את Orvalin");
        gtk_window_set_title(GTK_WINDOW(dialog), config_.product_name.c_str());
        gtk_dialog_add_button(GTK_DIALOG(dialog), "סגירה", GTK_RESPONSE_CLOSE);
        gtk_message_dialog_format_secondary_text(
            GTK_MESSAGE_DIALOG(dialog), "%s",
            "התוכנה לא הצליחה להכין את החסימה שמונעת מהחלון לפנות לרשת, ולכן לא תיפתח. הנתונים שלך לא נפגעו. "
            "נסה להפעיל אותה שוב.");
        g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint, gpointer self) {
                             auto* app = static_cast<WindowApp*>(self);
                             if (app->window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(app->window_));
                         }),
                         this);
        gtk_widget_show(dialog);
    }

    // On the main thread, once the set-up has returned.
    void setup_done() {
        wait_for_setup();
        waiting_for_user_.store(UserWait::None);
        // Before any command of the page is answered: the page that sent them goes with its view.
        if (!holds_data_ && hold_ && hold_(*this)) open_folder_storage();
        ready_ = true;
        queue_.open();
    }

    std::string setup_progress() const {
        if (ready_) return "\"done\"";
        switch (waiting_for_user_.load()) {
            case UserWait::UnlockKeyring: return "\"waiting_for_user\"";
            case UserWait::NewKeyring: return "\"waiting_for_new_keyring\"";
            case UserWait::None: break;
        }
        return "\"running\"";
    }

    // Closing the window. The page is asked first whether it holds a half-filled form; if so, a dialog
    // asks whether to leave without saving. The page's answer is awaited for kPageAnswerBound at most: a
    // page that is hung, busy or gone (its process crashed) never keeps the window open. The view's own
    // "close" (the page's window.close, or an automation session ending) closes at once.
    gboolean on_delete() {
        switch (closing_) {
            case Closing::Open:
                ask_page_before_closing();
                return TRUE;
            case Closing::AskingPage:
                return TRUE;  // the page's answer, or the bound, decides
            case Closing::AskingUser:
                if (leave_dialog_ != nullptr) gtk_window_present(GTK_WINDOW(leave_dialog_));
                return TRUE;
            case Closing::Closing:
                return FALSE;
        }
        return FALSE;
    }

    void ask_page_before_closing() {
        closing_ = Closing::AskingPage;
        close_question_ = g_cancellable_new();
        close_bound_ = g_timeout_add(kPageAnswerBound.count(), +[](gpointer self) -> gboolean {
            auto* app = static_cast<WindowApp*>(self);
            app->close_bound_ = 0;
            app->close_without_asking();
            return G_SOURCE_REMOVE;
        }, this);
        webkit_web_view_evaluate_javascript(view_, kUnsavedFormQuestion, -1, nullptr, nullptr, close_question_,
                                            +[](GObject* view, GAsyncResult* result, gpointer self) {
                                                static_cast<WindowApp*>(self)->page_answered(WEBKIT_WEB_VIEW(view), result);
                                            },
                                            this);
    }

    void page_answered(WebKitWebView* view, GAsyncResult* result) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, &error);
        const bool unsaved = value != nullptr && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value != nullptr) g_object_unref(value);
        const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        g_clear_error(&error);
        if (cancelled || closing_ != Closing::AskingPage) return;  // the bound closed the window already
        stop_asking_page();
        if (unsaved) {
            ask_user_before_closing();
        } else {
            close_without_asking();
        }
    }

    void stop_asking_page() {
        if (close_bound_ != 0) g_source_remove(close_bound_);
        close_bound_ = 0;
        if (close_question_ != nullptr) {
            g_cancellable_cancel(close_question_);
            g_clear_object(&close_question_);
        }
    }

    void ask_user_before_closing() {
        if (window_ == nullptr) return;
        closing_ = Closing::AskingUser;
        GtkWidget* dialog = gtk_message_dialog_new(window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                   GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", "לצאת בלי לשמור?");
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                                 "בחלון יש טופס שמילאת ועדיין לא שמרת. אם תצא עכשיו, מה שהקלדת בו יאבד.");
        gtk_window_set_title(GTK_WINDOW(dialog), config_.product_name.c_str());
        // The texts are read, not selected: the keyboard moves between the two answers only.
        GtkWidget* texts = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
        gtk_container_foreach(GTK_CONTAINER(texts), +[](GtkWidget* child, gpointer) {
            if (GTK_IS_LABEL(child)) gtk_label_set_selectable(GTK_LABEL(child), FALSE);
        }, nullptr);
        // The safe answer comes first and has the keyboard: Enter and Escape both stay.
        GtkWidget* stay = gtk_dialog_add_button(GTK_DIALOG(dialog), "הישאר", GTK_RESPONSE_CANCEL);
        GtkWidget* leave = gtk_dialog_add_button(GTK_DIALOG(dialog), "צא בלי לשמור", GTK_RESPONSE_ACCEPT);
        gtk_style_context_add_class(gtk_widget_get_style_context(leave), GTK_STYLE_CLASS_DESTRUCTIVE_ACTION);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        right_to_left(dialog);
        g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer self) {
                             static_cast<WindowApp*>(self)->user_answered(d, response);
                         }),
                         this);
        leave_dialog_ = dialog;
        gtk_widget_show_all(dialog);
        gtk_widget_grab_focus(stay);
        gtk_window_present(GTK_WINDOW(dialog));
    }

    void user_answered(GtkDialog* dialog, gint response) {
        leave_dialog_ = nullptr;
        gtk_widget_destroy(GTK_WIDGET(dialog));
        if (response == GTK_RESPONSE_ACCEPT) {
            close_without_asking();
            return;
        }
        // Staying: the page and its form are as they were, and the keyboard goes back to them.
        closing_ = Closing::Open;
        if (view_ != nullptr && window_ != nullptr) gtk_widget_grab_focus(GTK_WIDGET(view_));
    }

    void close_without_asking() {
        stop_asking_page();
        closing_ = Closing::Closing;
        if (leave_dialog_ != nullptr) {
            GtkWidget* dialog = leave_dialog_;
            leave_dialog_ = nullptr;
            gtk_widget_destroy(dialog);
        }
        if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
    }

    void window_gone() {
        window_ = nullptr;
        stop_asking_page();
        closing_ = Closing::Closing;
        leave_dialog_ = nullptr;  // destroyed with its parent
    }

    // Every request on the documents' scheme, for the viewer of this window's own page.
    void serve_documents(WebKitURISchemeRequest* request) {
        const bool servable = documents_ && ready_ && webkit_uri_scheme_request_get_web_view(request) == view_;
        shown_.answered(serve_document(
            request, servable ? ReadDocument([this](std::string_view id) { return documents_(*this, id); }) : ReadDocument()));
    }

    // The viewer's print or save, for the document it shows.
    void on_viewer_request(ViewerRequest request) {
        const std::optional<std::string>& shown = shown_.shown();
        if (!shown || window_ == nullptr) return;
        switch (request) {
            case ViewerRequest::Save: {
                // Read again from the vault: what is saved is what is stored.
                auto document = documents_(*this, *shown);
                if (!document) {
                    std::fprintf(stderr, "orvalin: saving a document failed: %s\n", document.error().c_str());
                    downloads_.save_failed();
                    return;
                }
                // Under the stored file's name made safe, and always a ".pdf".
                downloads_.save(document->bytes, safe_file_name(document->filename, kPdfExtension));
                break;
            }
            case ViewerRequest::Print: {
                if (printing_) return;  // its dialog is open already
                auto document = documents_(*this, *shown);
                if (!document) {
                    report_print({PrintOutcome::Kind::Failed, "the document cannot be read: " + document.error()});
                    return;
                }
                printing_ = true;
                print_pdf(window_, document->filename, std::move(document->bytes), [this](PrintOutcome outcome) {
                    printing_ = false;
                    report_print(outcome);
                });
                break;
            }
        }
    }

    // Tells the page whether the document went to the printer (nothing when the user closed the dialog).
    void report_print(const PrintOutcome& outcome) {
        if (outcome.kind == PrintOutcome::Kind::Cancelled) return;
        const bool sent = outcome.kind == PrintOutcome::Kind::Sent;
        if (!sent) std::fprintf(stderr, "orvalin: printing a document failed: %s\n", outcome.reason.c_str());
        tell_page(view_, "orvalin-print", std::string("{\"ok\":") + (sent ? "true" : "false") + "}");
    }

    // Every request on the program's scheme: commands and the front end's files.
    void serve(WebKitURISchemeRequest* request) {
        const std::string uri = webkit_uri_scheme_request_get_uri(request);
        const std::string origin_prefix = std::string(kOrigin) + "/";
        if (!uri.starts_with(origin_prefix)) {
            finish_text(request, 404, "text/plain; charset=utf-8", "not found");
            return;
        }
        const std::string path = uri.substr(std::string(kOrigin).size());  // starts with "/"
        const char* method_c = webkit_uri_scheme_request_get_http_method(request);
        const std::string method = method_c != nullptr ? method_c : "GET";

        if (path.starts_with(kCommandPrefix)) {
            receive_command(request, path, method, webkit_uri_scheme_request_get_web_view(request) == view_, channel_key_,
                            queue_, setup_progress());
            return;
        }
        // The documents have an origin of their own; here, where the page's origin once served them, the
        // answer is a refusal rather than the page.
        if (path.starts_with(kOldDocumentPrefix)) {
            finish_text(request, 404, "text/plain; charset=utf-8", "not found");
            return;
        }
        serve_asset(request, config_, policy_, path);
    }

    gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                const std::string target = uri != nullptr ? uri : "";
                // Frames may show a stored document on the documents' origin (and the page's own
                // documents and files); the engine does not say here which frame a navigation is for,
                // so the window's own page is held to its origin when the answer comes (below). Nothing
                // of the program navigates a frame or the window to about:blank, which would leave the
                // window with no page.
                const std::string own = std::string(kOrigin) + "/";
                const bool document = target.starts_with(std::string(kDocumentOrigin) + "/");
                const bool allowed = target.starts_with(own) || target == kOrigin || document ||
                                     target.starts_with("blob:" + own) || target == "about:srcdoc";
                if (allowed) {
                    if (document) shown_.frame_navigating(document_id_of(target));
                    webkit_policy_decision_use(decision);
                } else {
                    std::fprintf(stderr, "orvalin: refused a navigation to %s\n", navigation_shown(target).c_str());
                    webkit_policy_decision_ignore(decision);
                }
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
                webkit_policy_decision_ignore(decision);
                return TRUE;
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
                auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
                const std::string target = uri != nullptr ? uri : "";
                // Only the program's own origin is ever the window's page: a file the page offers on
                // its own blob address is saved, anything else at the top level is refused, and the
                // page that was shown stays.
                const std::string own = std::string(kOrigin) + "/";
                if (webkit_response_policy_decision_is_main_frame_main_resource(response) && !target.starts_with(own)) {
                    if (target.starts_with("blob:" + own)) {
                        webkit_policy_decision_download(decision);
                    } else {
                        std::fprintf(stderr, "orvalin: refused a page at the top level from %s\n",
                                     navigation_shown(target).c_str());
                        webkit_policy_decision_ignore(decision);
                    }
                    return TRUE;
                }
                if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                    webkit_policy_decision_download(decision);
                    return TRUE;
                }
                return FALSE;
            }
            default:
                return FALSE;
        }
    }

    void on_automation(WebKitAutomationSession* session) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, config_.product_name.c_str());
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                             return static_cast<WindowApp*>(self)->view_;
                         }),
                         this);
    }

    HostConfig config_;
    std::string policy_;
    std::string channel_key_;
    SetupHook setup_;
    HoldHook hold_;
    DocumentSource documents_;
    bool automation_;
    CommandQueue queue_;
    StateRegistry registry_;
    std::unique_ptr<FileDialog> dialog_;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;  // every view's: the bridge's script, the filter, the style
    WebKitWebView* view_ = nullptr;
    fs::path web_data_;                            // the engine's folder inside the data folder
    bool holds_data_ = false;                      // this process holds the data folder
    bool page_protected_ = false;                  // the content filter is in: the page may load
    GtkWindow* window_ = nullptr;
    Downloads downloads_;
    ShownDocument shown_;  // the document the page's viewer shows
    bool printing_ = false;                // the print dialog is open
    std::optional<std::string> refusal_;   // why the window closed without opening its page
    bool ready_ = false;
    std::atomic<UserWait> waiting_for_user_{UserWait::None};  // written by the set-up thread
    pthread_t setup_thread_{};
    bool setup_running_ = false;
    bool activated_ = false;
    std::optional<std::string> failure_;
    enum class Closing { Open, AskingPage, AskingUser, Closing };
    Closing closing_ = Closing::Open;
    GCancellable* close_question_ = nullptr;
    guint close_bound_ = 0;
    GtkWidget* leave_dialog_ = nullptr;
};

// Why the window cannot open when GTK finds no display, in the words of the variables that name one.
std::string no_display_reason() {
    const char* x11 = g_getenv("DISPLAY");
    const char* wayland = g_getenv("WAYLAND_DISPLAY");
    const bool has_x11 = x11 != nullptr && *x11 != '\0';
    const bool has_wayland = wayland != nullptr && *wayland != '\0';
    if (!has_x11 && !has_wayland) {
        return "cannot open the window: no display is set (neither DISPLAY nor WAYLAND_DISPLAY); run it in a "
               "desktop session, or use `make run`, which serves browser mode without one";
    }
    std::string named;
    if (has_wayland) named += std::string("WAYLAND_DISPLAY=") + wayland;
    if (has_x11) named += std::string(named.empty() ? "" : ", ") + "DISPLAY=" + x11;
    return "cannot open the window: the display (" + named + ") cannot be opened";
}

}  // namespace

Builder& Builder::with_file_dialog() {
    file_dialog_ = true;
    return *this;
}
Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}
Builder& Builder::hold_data(HoldHook hook) {
    hold_ = std::move(hook);
    return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}
Builder& Builder::document_source(DocumentSource source) {
    documents_ = std::move(source);
    return *this;
}

std::expected<void, std::string> Builder::run(HostConfig config, int argc, char** argv) {
    bool automation = false;
#ifdef ORVALIN_AUTOMATION
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) automation = true;
    }
#endif
    if (!gtk_init_check(&argc, &argv)) return std::unexpected(no_display_reason());
    // Nothing the program's dialogs open, print or save goes into the desktop's list of recent files
    // (recently-used.xbel): it lies outside the encrypted store, readable to whatever the user runs, and
    // an uploaded PDF's name often names a party.
    g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
    g_set_prgname(config.main_binary_name.c_str());
    g_set_application_name(config.product_name.c_str());
    const std::string identifier = config.identifier;
    auto app =
        std::make_unique<WindowApp>(std::move(config), file_dialog_, setup_, hold_, handler_, documents_, automation);

    // One window per profile: a second start on the same data folder hands its start to the running
    // window over the session bus and ends. Without a bus to meet on (none, or one that refuses us) the
    // window opens on its own, and the data folder's lock keeps the storage to one process.
    std::string id;
    if (auto data_dir = app->app_data_dir()) id = application_id(identifier, *data_dir);
    GtkApplication* application =
        gtk_application_new(id.empty() ? nullptr : id.c_str(), id.empty() ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS);
    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
        std::fprintf(stderr, "orvalin: the running window cannot be looked for (%s); this one opens on its own\n",
                     error != nullptr ? error->message : "no reason given");
        g_clear_error(&error);
        g_object_unref(application);
        application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    }
    g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication* a, gpointer self) {
                         static_cast<WindowApp*>(self)->activate(GTK_APPLICATION(a));
                     }),
                     app.get());
    // The program's own arguments were read above; the application is given none.
    char* arguments[] = {argv[0], nullptr};
    const int status = g_application_run(G_APPLICATION(application), 1, arguments);
    app->wait_for_setup();
    if (app->failure()) return std::unexpected(*app->failure());
    if (app->refusal()) {
        auto refusal = *app->refusal();
        (void)app.release();
        return std::unexpected(refusal);
    }
    if (status != 0) return std::unexpected(std::string("the application ended with status ") + std::to_string(status));
    // The window is gone. The state and the window objects live until the process ends; there is no
    // shutdown step of the program's own.
    (void)app.release();
    return {};
}

}  // namespace orvalin::shell
