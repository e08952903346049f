#include "shell/content_filter.h"

#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

namespace orvalin::shell {

namespace fs = std::filesystem;

namespace {

// Everything is blocked, then the addresses the window itself serves or makes are let through again.
// The engine's patterns have no alternation: one rule per scheme. A pattern is anchored at the start of
// the whole address, so "app:" does not let "application:" or "app-foo:" through.
constexpr std::string_view kRules = R"JSON([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^app://localhost/"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^app-document://documents/"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^webkit-pdfjs-viewer://pdfjs/"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^about:"}, "action": {"type": "ignore-previous-rules"}}
]
)JSON";

// One compilation under way: where it is kept, what it is called and who waits for it.
struct Preparation {
    fs::path store_dir;
    fs::path temporary_parent;
    std::string identifier;
    std::string rules;
    FilterReady ready;
    WebKitUserContentFilterStore* store = nullptr;
    bool in_temporary_folder = false;

    ~Preparation() {
        if (store != nullptr) g_object_unref(store);
    }
};

std::string error_text(GError* error) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : "no reason given";
    if (error != nullptr) g_error_free(error);
    return text;
}

void compile(std::unique_ptr<Preparation> job);

void open_store(Preparation& job, const fs::path& dir) {
    if (job.store != nullptr) g_object_unref(job.store);
    job.store = webkit_user_content_filter_store_new(dir.c_str());
}

// The last way: a folder of this run's own. Nothing else is kept in it; it is left for the system's
// cleaning of temporary files, since the engine reads the compiled rules from it while the window lives.
void compile_in_temporary_folder(std::unique_ptr<Preparation> job, const std::string& why) {
    const fs::path parent = job->temporary_parent.empty() ? fs::path(g_get_tmp_dir()) : job->temporary_parent;
    std::string pattern = (parent / "orvalin-filter-XXXXXX").string();
    if (g_mkdtemp(pattern.data()) == nullptr) {
        job->ready(std::unexpected(why + "; no temporary folder either: " + std::strerror(errno)));
        return;
    }
    std::fprintf(stderr, "orvalin: the content filter is compiled in a temporary folder: %s\n", why.c_str());
    job->in_temporary_folder = true;
    job->store_dir = pattern;
    open_store(*job, job->store_dir);
    compile(std::move(job));
}

void compile(std::unique_ptr<Preparation> job) {
    GBytes* source = g_bytes_new(job->rules.data(), job->rules.size());
    WebKitUserContentFilterStore* store = job->store;
    const std::string identifier = job->identifier;
    webkit_user_content_filter_store_save(
        store, identifier.c_str(), source, nullptr,
        +[](GObject* object, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Preparation> done(static_cast<Preparation*>(data));
            GError* error = nullptr;
            WebKitUserContentFilter* filter =
                webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
            if (filter != nullptr) {
                done->ready(filter);
                return;
            }
            const std::string why = "the content filter could not be compiled in " + done->store_dir.string() + ": " +
                                    error_text(error);
            if (done->in_temporary_folder) {
                // Nothing was compiled into it.
                std::error_code ignored;
                fs::remove_all(done->store_dir, ignored);
                done->ready(std::unexpected(why));
                return;
            }
            compile_in_temporary_folder(std::move(done), why);
        },
        job.release());
    g_bytes_unref(source);
}

}  // namespace

std::string_view content_rules() { return kRules; }

std::string content_rules_identifier(std::string_view rules) {
    // FNV-1a over the text: a name that changes with the rules, not a guard against anyone.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : rules) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    char name[40];
    std::snprintf(name, sizeof name, "no-network-%016llx", static_cast<unsigned long long>(hash));
    return name;
}

void prepare_content_filter(const fs::path& store_dir, std::string_view rules, FilterReady ready,
                            const fs::path& temporary_parent) {
    auto job = std::make_unique<Preparation>();
    job->store_dir = store_dir;
    job->temporary_parent = temporary_parent;
    job->identifier = content_rules_identifier(rules);
    job->rules = std::string(rules);
    job->ready = std::move(ready);
    std::error_code ignored;
    fs::create_directories(store_dir, ignored);
    open_store(*job, store_dir);
    WebKitUserContentFilterStore* store = job->store;
    const std::string identifier = job->identifier;
    // Compiled at an earlier start: read as it was kept (the engine refuses a compilation of another
    // version of itself, and it is then compiled again).
    webkit_user_content_filter_store_load(
        store, identifier.c_str(), nullptr,
        +[](GObject* object, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Preparation> loaded(static_cast<Preparation*>(data));
            GError* error = nullptr;
            WebKitUserContentFilter* filter =
                webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), result, &error);
            if (filter != nullptr) {
                loaded->ready(filter);
                return;
            }
            if (error != nullptr) g_error_free(error);
            compile(std::move(loaded));
        },
        job.release());
}

}  // namespace orvalin::shell
