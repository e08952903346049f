#include "shell/window_shell.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <set>
#include <string_view>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/random.h>

#include "shell/assets.h"
#include "shell/command_queue.h"

namespace orvalin::shell {

namespace fs = std::filesystem;

namespace {


struct GFreeString {
    char* text;
    explicit GFreeString(char* t) : text(t) {}
    ~GFreeString() { g_free(text); }
    GFreeString(const GFreeString&) = delete;
    GFreeString& operator=(const GFreeString&) = delete;
};

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

const char* reason_for(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 500: return "Internal Server Error";
        default: return "Error";
    }
}

// Answers a scheme request. The bytes are handed over without a copy.
void finish(WebKitURISchemeRequest* request, int status, std::string_view content_type, GBytes* body,
            const std::string* security_policy = nullptr, bool no_store = false) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason_for(status));
    std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // With a header map set, the engine reads the content type from the map alone.
    soup_message_headers_replace(headers, "Content-Type", type.c_str());
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    if (security_policy != nullptr) soup_message_headers_replace(headers, "Content-Security-Policy", security_policy->c_str());
    if (no_store) soup_message_headers_replace(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

void finish_text(WebKitURISchemeRequest* request, int status, std::string_view content_type, std::string text,
                 bool no_store = true) {
    auto* owned = new std::string(std::move(text));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    finish(request, status, content_type, bytes, nullptr, no_store);
}

void finish_bytes(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                  std::vector<std::uint8_t> data, bool no_store = true,
                  const std::string* security_policy = nullptr) {
    auto* owned = new std::vector<std::uint8_t>(std::move(data));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                               owned);
    finish(request, status, content_type, bytes, security_policy, no_store);
}

// Reads a request body whole. The engine hands it over as an in-memory stream; its length, when
// the request states it, sizes the buffer once.
std::string read_body(WebKitURISchemeRequest* request) {
    std::string body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) return body;
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const goffset declared = headers != nullptr ? soup_message_headers_get_content_length(headers) : 0;
    std::size_t capacity = declared > 0 ? static_cast<std::size_t>(declared) : std::size_t(1) << 20;
    body.resize(capacity);
    std::size_t filled = 0;
    for (;;) {
        if (filled == body.size()) body.resize(body.size() * 2);
        GError* error = nullptr;
        gsize n = 0;
        const gboolean ok = g_input_stream_read_all(stream, body.data() + filled, body.size() - filled, &n, nullptr, &error);
        filled += n;
        if (error != nullptr) g_error_free(error);
        if (!ok || filled < body.size()) break;  // end of the stream (or a failure): what came is the body
    }
    body.resize(filled);
    g_object_unref(stream);
    return body;
}

fs::path downloads_directory() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    fs::path dir = special != nullptr ? fs::path(special) : fs::path(g_get_home_dir()) / "Downloads";
    // Without a configured Downloads folder GLib may answer the home folder itself; keep to Downloads.
    if (special != nullptr && fs::path(special) == fs::path(g_get_home_dir())) dir = fs::path(g_get_home_dir()) / "Downloads";
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    return dir;
}

// A name in the folder that no file has and no download of this run has taken.
fs::path unused_download_path(const fs::path& dir, const std::string& name, std::set<fs::path>& taken) {
    std::error_code ignored;
    auto free = [&](const fs::path& candidate) { return !taken.contains(candidate) && !fs::exists(candidate, ignored); };
    fs::path candidate = dir / name;
    const fs::path stem = fs::path(name).stem();
    const fs::path ext = fs::path(name).extension();
    for (int n = 1; !free(candidate); ++n) {
        candidate = dir / (stem.string() + " (" + std::to_string(n) + ")" + ext.string());
    }
    taken.insert(candidate);
    return candidate;
}

// A fresh random key for this run's channel, as hexadecimal; empty when the system gives no random bytes.
std::string new_channel_key() {
    unsigned char bytes[32];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0) return {};
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        key.push_back(kHex[b >> 4]);
        key.push_back(kHex[b & 15]);
    }
    return key;
}

// One line per refused command request: the command's name (printable characters only, cut short)
// and the reason. The body is never read, so it never reaches the log.
void log_refusal(std::string_view name, std::string_view reason) {
    std::string shown;
    for (unsigned char c : name.substr(0, 64)) shown.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    std::fprintf(stderr, "orvalin: refused a command request for \"%s\": %.*s\n", shown.c_str(),
                 static_cast<int>(reason.size()), reason.data());
}

// The policy of a served document. No script of the document runs and it loads and sends nothing
// (default-src 'none'); only the program's own page may frame it; it may not open windows, send forms or
// navigate the window (the sandbox). What the engine's PDF viewer needs: the sandbox keeps the
// document's origin (allow-same-origin) and lets scripts run (allow-scripts), because the viewer draws
// nothing in an opaque origin, and inline styles size the viewer to the frame. The viewer runs in a
// frame of its own, on its own origin; the document's policy still allows no script of its own.
constexpr const char* kDocumentPolicy =
    "sandbox allow-scripts allow-same-origin; default-src 'none'; style-src 'unsafe-inline'; "
    "frame-ancestors app://localhost";

}  // namespace

std::string safe_download_name(std::string_view suggested) {
    std::string name;
    for (unsigned char c : suggested) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|') {
            name.push_back('_');
        } else {
            name.push_back(static_cast<char>(c));
        }
    }
    // A long name keeps its last 200 bytes (the extension stays), cut where a character begins; the
    // trimming comes after the cut, so that the cut cannot leave a leading dot or blank.
    if (name.size() > kMaxDownloadNameBytes) {
        std::size_t cut = name.size() - kMaxDownloadNameBytes;
        while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) ++cut;
        name.erase(0, cut);
    }
    std::size_t start = name.find_first_not_of(". ");
    name = start == std::string::npos ? std::string() : name.substr(start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (name.empty()) name = "download";
    return name;
}

std::string bridge_script(std::string_view channel_key, bool expose_key_to_automation) {
    std::string script = R"JS((() => {
  'use strict';
  // Held here alone: a command without it is refused. The engine's fetch is taken before any page
  // script runs, so a page script cannot wrap it to read the headers.
  const channelKey = '@CHANNEL_KEY@';
  const send = window.fetch.bind(window);
  // File contents travel beside the JSON as raw bytes: a byte array (or a Uint8Array) under
  // fileBytes, or under each member of fileBytesByDocumentId, becomes {"__orvalinBytes": n}. An array
  // holding anything but integers 0..255 is sent as JSON, so that the core names what is wrong.
  const asBytes = (value) => {
    if (value instanceof Uint8Array) return value;
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (!Array.isArray(value)) return null;
    const out = new Uint8Array(value.length);
    for (let i = 0; i < value.length; i++) {
      const v = value[i];
      if (typeof v !== 'number' || (v & 255) !== v) return null;
      out[i] = v;
    }
    return out;
  };
  const withAttachments = (args) => {
    if (args === null || typeof args !== 'object' || Array.isArray(args)) return null;
    const blobs = [];
    const mark = (bytes) => {
      blobs.push(bytes);
      return { __orvalinBytes: blobs.length - 1 };
    };
    const out = { ...args };
    if ('fileBytes' in args) {
      const bytes = asBytes(args.fileBytes);
      if (bytes) out.fileBytes = mark(bytes);
    }
    const map = args.fileBytesByDocumentId;
    if (map !== null && typeof map === 'object' && !Array.isArray(map)) {
      const entries = Object.entries(map).map(([id, value]) => [id, asBytes(value)]);
      if (entries.length > 0 && entries.every(([, bytes]) => bytes !== null)) {
        out.fileBytesByDocumentId = Object.fromEntries(entries.map(([id, bytes]) => [id, mark(bytes)]));
      }
    }
    if (blobs.length === 0) return null;
    const text = new TextEncoder().encode(JSON.stringify(out));
    const header = new DataView(new ArrayBuffer(8 + 4 * blobs.length));
    header.setUint32(0, text.length, true);
    header.setUint32(4, blobs.length, true);
    blobs.forEach((bytes, i) => header.setUint32(8 + 4 * i, bytes.length, true));
    // One contiguous buffer: the engine hands a blob-backed body to the handler badly.
    const parts = [new Uint8Array(header.buffer), text, ...blobs];
    const body = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of parts) {
      body.set(part, at);
      at += part.length;
    }
    return body;
  };
  const post = async (command, args) => {
    const binary = withAttachments(args);
    const response = await send('/__cmd/' + encodeURIComponent(String(command)), {
      method: 'POST',
      headers: {
        'Content-Type': binary ? 'application/x-orvalin-bytes' : 'application/json',
        'X-Orvalin-Channel': channelKey,
      },
      // The buffer itself rather than a view of it: the engine takes an ArrayBuffer body faster (about
      // 0.2 s less for 50 MiB).
      body: binary ? binary.buffer : JSON.stringify(args ?? {}),
      cache: 'no-store',
      // The channel checks that the page sending the command is one of the program's own.
      referrerPolicy: 'same-origin',
    });
    const type = response.headers.get('Content-Type') || '';
    if (response.status === 200) {
      if (type.startsWith('application/octet-stream')) return response.arrayBuffer();
      return JSON.parse(await response.text());
    }
    if (response.status === 500 && type.startsWith('application/json')) throw JSON.parse(await response.text());
    throw await response.text();
  };
  const bridge = Object.freeze({ invoke: (command, args) => post(command, args) });
  Object.defineProperty(window, '__ORVALIN_DESKTOP__', { value: true, enumerable: false, configurable: false, writable: false });
  Object.defineProperty(window, '__ORVALIN_BRIDGE__', { value: bridge, enumerable: false, configurable: false, writable: false });
})();)JS";
    const std::string_view marker = "@CHANNEL_KEY@";
    script.replace(script.find(marker), marker.size(), channel_key);
    if (expose_key_to_automation) {
        // Only a window driven by the test driver: its tests send hand-made bodies that the bridge would
        // not build. The program as shipped never shows the key to a page.
        script += "\nObject.defineProperty(window, '__ORVALIN_AUTOMATION_CHANNEL_KEY__', { value: '" +
                  std::string(channel_key) + "' });";
    }
    return script;
}

std::optional<std::string> command_refusal(const CommandRequestHead& head, std::string_view channel_key) {
    if (head.method != "POST") return "not a POST";
    if (!head.from_own_view) return "not from the window's own view";
    // The engine sends an Origin with a cross-origin request and leaves it out of a same-origin one; the
    // Referer then names the document that sent it, which must be one of the program's own pages (not a
    // frame's srcdoc or object URL, not a served document).
    if (head.origin != nullptr) {
        if (std::string_view(head.origin) != kOrigin) return "Origin is not the program's own";
    } else {
        if (head.referer == nullptr) return "neither Origin nor Referer";
        const std::string_view referer = head.referer;
        const std::string own = std::string(kOrigin) + "/";
        if (!referer.starts_with(own) || referer.substr(own.size() - 1).starts_with(kDocumentPrefix) ||
            referer.substr(own.size() - 1).starts_with(kCommandPrefix)) {
            return "not sent by one of the program's own pages";
        }
    }
    if (head.content_type == nullptr) return "no Content-Type";
    if (g_ascii_strcasecmp(head.content_type, "application/json") != 0 &&
        g_ascii_strcasecmp(head.content_type, "application/x-orvalin-bytes") != 0) {
        return "Content-Type is not application/json";
    }
    if (head.channel_key == nullptr) return "no channel key";
    // Compared in full whatever the first difference, so that the time taken tells nothing.
    const std::string_view given = head.channel_key;
    unsigned difference = given.size() == channel_key.size() ? 0U : 1U;
    for (std::size_t i = 0; i < channel_key.size(); ++i) {
        difference |= static_cast<unsigned>(static_cast<unsigned char>(i < given.size() ? given[i] : 0) ^
                                            static_cast<unsigned char>(channel_key[i]));
    }
    if (difference != 0 || channel_key.empty()) return "wrong channel key";
    return std::nullopt;
}

namespace {

// Reads up to `size` bytes; answers how many came (fewer only at the end of the stream or on a failure).
std::size_t read_up_to(GInputStream* stream, void* into, std::size_t size) {
    gsize n = 0;
    GError* error = nullptr;
    g_input_stream_read_all(stream, into, size, &n, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    return n;
}

bool read_exactly(GInputStream* stream, void* into, std::size_t size) { return read_up_to(stream, into, size) == size; }

std::optional<std::uint32_t> read_u32(GInputStream* stream) {
    unsigned char b[4];
    if (!read_exactly(stream, b, sizeof b)) return std::nullopt;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Memory for a request's attachments: address space reserved for what the request declares, committed
// page by page as the bytes are written, and given back whole when the request is done. Large regions
// are offered huge pages: a 50 MiB file then costs a few dozen page faults instead of thousands.
class AttachmentMemory {
public:
    static std::shared_ptr<AttachmentMemory> reserve(std::uint64_t size) {
        constexpr std::uint64_t kHugePage = std::uint64_t(2) << 20;
        if (size == 0 || size > std::numeric_limits<std::size_t>::max() - kHugePage) return nullptr;
        const std::size_t mapped = static_cast<std::size_t>(size + (size >= kHugePage ? kHugePage : 0));
        void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return nullptr;
        auto* start = static_cast<std::uint8_t*>(base);
        if (size >= kHugePage) {
            // The region starts on a huge-page boundary; what lies before it stays unused.
            const auto address = reinterpret_cast<std::uintptr_t>(base);
            start += (kHugePage - address % kHugePage) % kHugePage;
            (void)madvise(start, static_cast<std::size_t>(size), MADV_HUGEPAGE);
        }
        return std::shared_ptr<AttachmentMemory>(new AttachmentMemory(base, mapped, start));
    }
    ~AttachmentMemory() { munmap(base_, mapped_); }
    AttachmentMemory(const AttachmentMemory&) = delete;
    AttachmentMemory& operator=(const AttachmentMemory&) = delete;
    std::uint8_t* data() const noexcept { return start_; }

private:
    AttachmentMemory(void* base, std::size_t mapped, std::uint8_t* start) : base_(base), mapped_(mapped), start_(start) {}
    void* base_;
    std::size_t mapped_;
    std::uint8_t* start_;
};

}  // namespace

std::optional<CommandRequest> read_framed_request(std::string name, GInputStream* body) {
    if (body == nullptr) return std::nullopt;
    const auto json_length = read_u32(body);
    const auto count = read_u32(body);
    if (!json_length || !count) return std::nullopt;
    // Each length is read before the next is taken: a count larger than the body holds runs out of bytes.
    std::vector<std::uint32_t> lengths;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto length = read_u32(body);
        if (!length) return std::nullopt;
        lengths.push_back(*length);
        total += *length;
    }
    CommandRequest request;
    request.name = std::move(name);
    // The JSON text grows with what arrives, never to a declared length that the body does not hold.
    std::size_t have = 0;
    while (have < *json_length) {
        const std::size_t want = std::min<std::size_t>(*json_length - have, std::max<std::size_t>(have, 1 << 16));
        request.body.resize(have + want);
        const std::size_t got = read_up_to(body, request.body.data() + have, want);
        have += got;
        if (got < want) return std::nullopt;
    }
    if (total > 0) {
        auto memory = AttachmentMemory::reserve(total);
        if (!memory) return std::nullopt;
        std::size_t offset = 0;
        for (auto length : lengths) {
            if (!read_exactly(body, memory->data() + offset, length)) return std::nullopt;
            request.attachments.emplace_back(memory->data() + offset, length);
            offset += length;
        }
        request.attachment_storage = std::move(memory);
    } else {
        request.attachments.assign(lengths.size(), std::span<const std::uint8_t>());
    }
    // Nothing may follow the last attachment.
    char extra;
    if (read_up_to(body, &extra, 1) != 0) return std::nullopt;
    return request;
}

namespace {

class GtkFileDialog final : public FileDialog {
public:
    void set_parent(GtkWindow* parent) { parent_ = parent; }

    void pick(std::vector<FileFilter> filters, bool multiple, Done done) override {
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new(nullptr, parent_, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple ? TRUE : FALSE);
        for (const auto& filter : filters) {
            GtkFileFilter* f = gtk_file_filter_new();
            gtk_file_filter_set_name(f, filter.name.c_str());
            for (const auto& ext : filter.extensions) {
                // Match the extension in any letter case.
                std::string pattern = "*.";
                for (char c : ext) {
                    if (g_ascii_isalpha(c)) {
                        pattern += '[';
                        pattern += g_ascii_tolower(c);
                        pattern += g_ascii_toupper(c);
                        pattern += ']';
                    } else {
                        pattern += c;
                    }
                }
                gtk_file_filter_add_pattern(f, pattern.c_str());
            }
            gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), f);
        }
        auto* pending = new Pending{this, std::move(done)};
        g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                             auto* p = static_cast<Pending*>(data);
                             p->owner->answer(d, response, std::move(p->done));
                             delete p;
                             g_object_unref(d);
                         }),
                         pending);
        // Shown without a nested main loop: the answer comes through the response signal.
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }

    // The very text the dialog returned, not a normalised form of it: "<picked folder>/<link>/../x.pdf"
    // normalises to a picked path but opens a file elsewhere.
    bool was_picked(const fs::path& path) const override { return picked_.contains(path.native()); }

private:
    struct Pending {
        GtkFileDialog* owner;
        Done done;
    };

    void answer(GtkNativeDialog* dialog, gint response, Done done) {
        if (response != GTK_RESPONSE_ACCEPT) {
            done(std::nullopt);
            return;
        }
        std::vector<PickedEntry> entries;
        GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = files; item != nullptr; item = item->next) {
            GFile* file = G_FILE(item->data);
            char* path = g_file_get_path(file);
            if (path == nullptr) {
                GFreeString uri(g_file_get_uri(file));
                entries.emplace_back(std::unexpected(std::string("not a local file: ") + (uri.text ? uri.text : "")));
            } else {
                fs::path chosen(path);
                picked_.insert(chosen.native());
                entries.emplace_back(std::move(chosen));
                g_free(path);
            }
        }
        g_slist_free_full(files, g_object_unref);
        done(std::move(entries));
    }

    GtkWindow* parent_ = nullptr;
    std::set<std::string> picked_;
};

class NoFileDialog final : public FileDialog {
public:
    void pick(std::vector<FileFilter>, bool, Done done) override { done(std::nullopt); }
    bool was_picked(const fs::path&) const override { return false; }
};

class WindowApp final : public AppHandle {
public:
    WindowApp(HostConfig config, bool with_dialog, SetupHook setup, CommandHandler handler, DocumentSource documents,
              bool automation)
        : config_(std::move(config)),
          policy_(config_.page_security_policy()),
          setup_(std::move(setup)),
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

    std::expected<void, std::string> start() {
        auto data_dir = app_data_dir();
        if (!data_dir) return std::unexpected(data_dir.error());
        // The set-up (the key, the database, the vault) runs while the engine starts and the first page
        // loads; commands and documents wait for it.
        if (auto started = start_setup(); !started) return started;
        const fs::path web_data = *data_dir / "webview";
        const fs::path web_cache = fs::path(g_get_user_cache_dir()) / config_.identifier;

        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
            "base-data-directory", web_data.c_str(), "base-cache-directory", web_cache.c_str(), nullptr);
        context_ = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
        webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        // The program is Hebrew whatever the system's locale: the engine's own texts and the date
        // fields' day.month.year order follow this language.
        const char* languages[] = {"he-IL", "he", nullptr};
        webkit_web_context_set_preferred_languages(context_, languages);

        webkit_web_context_register_uri_scheme(
            context_, kScheme,
            +[](WebKitURISchemeRequest* request, gpointer self) { static_cast<WindowApp*>(self)->serve(request); },
            this, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
        webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

        g_signal_connect(context_, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* d, gpointer self) {
                             static_cast<WindowApp*>(self)->on_download(d);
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

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        channel_key_ = new_channel_key();
        if (channel_key_.empty()) return std::unexpected(std::string("no random source for the command channel"));
        const std::string script = bridge_script(channel_key_, automation_);
        // The main frame of the program's own pages only: never a frame, never a served document.
        const std::string own_pages = std::string(kOrigin) + "/*";
        const std::string documents = std::string(kOrigin) + std::string(kDocumentPrefix) + "*";
        const std::string commands = std::string(kOrigin) + std::string(kCommandPrefix) + "*";
        const char* allow_list[] = {own_pages.c_str(), nullptr};
        const char* block_list[] = {documents.c_str(), commands.c_str(), nullptr};
        WebKitUserScript* user_script =
            webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, block_list);
        webkit_user_content_manager_add_script(content, user_script);
        webkit_user_script_unref(user_script);
        // A date is written left to right inside Hebrew text (15.03.2026). In the right-to-left page the
        // engine would lay a date field's parts out from the right, which reads as year.month.day; the
        // field keeps the day first on the left, as the browser shows it.
        WebKitUserStyleSheet* date_style = webkit_user_style_sheet_new(
            "input[type=\"date\"] { direction: ltr; }", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_STYLE_LEVEL_USER, allow_list, nullptr);
        webkit_user_content_manager_add_style_sheet(content, date_style);
        webkit_user_style_sheet_unref(date_style);

        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                             content, "is-controlled-by-automation", automation_ ? TRUE : FALSE,
                                             nullptr));
        g_object_unref(content);
        WebKitSettings* settings = webkit_web_view_get_settings(view_);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

        g_signal_connect(view_, "decide-policy",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t, gpointer self) {
                             return static_cast<WindowApp*>(self)->decide_policy(d, t);
                         }),
                         this);
        g_signal_connect(view_, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                             return nullptr;  // no new windows
                         }),
                         nullptr);
        g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                             auto* app = static_cast<WindowApp*>(self);
                             if (app->window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(app->window_));
                         }),
                         this);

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
                             auto* app = static_cast<WindowApp*>(self);
                             app->window_ = nullptr;
                             gtk_main_quit();
                         }),
                         this);
        if (auto* gtk_dialog = dynamic_cast<GtkFileDialog*>(dialog_.get())) gtk_dialog->set_parent(window_);
        gtk_widget_show_all(GTK_WIDGET(window_));

        const std::string start = std::string(kOrigin) + "/";
        webkit_web_view_load_uri(view_, start.c_str());
        return {};
    }

    // Waits for a set-up still under way (the window was closed before it ended), so that the process
    // never ends in the middle of it.
    void wait_for_setup() {
        if (setup_running_) {
            pthread_join(setup_thread_, nullptr);
            setup_running_ = false;
        }
    }

private:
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

    // On the main thread, once the set-up has returned.
    void setup_done() {
        wait_for_setup();
        ready_ = true;
        queue_.open();
    }

    // Every scheme request: commands, documents for the viewer, and the front end's files.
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
            std::string name = path.substr(kCommandPrefix.size());
            if (auto cut = name.find_first_of("?#"); cut != std::string::npos) name.resize(cut);
            name = percent_decode(name);
            SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
            const CommandRequestHead head{
                method,
                webkit_uri_scheme_request_get_web_view(request) == view_,
                headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr,
                headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr,
                headers != nullptr ? soup_message_headers_get_content_type(headers, nullptr) : nullptr,
                headers != nullptr ? soup_message_headers_get_one(headers, kChannelKeyHeader) : nullptr,
            };
            // Refused before anything of the request is read or run.
            if (auto refusal = command_refusal(head, channel_key_)) {
                log_refusal(name, *refusal);
                finish_text(request, method == "POST" ? 403 : 405, "text/plain; charset=utf-8",
                            "command refused: " + *refusal);
                return;
            }
            g_object_ref(request);
            auto deliver_to_page = [request](CommandAnswer answer) {
                deliver(request, std::move(answer));
                g_object_unref(request);
            };
            if (g_ascii_strcasecmp(head.content_type, "application/x-orvalin-bytes") == 0) {
                GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
                auto framed = read_framed_request(name, stream);
                if (stream != nullptr) g_object_unref(stream);
                if (!framed) {
                    deliver_to_page({CommandAnswer::Kind::Rejection,
                                     "invalid args for command `" + name + "`: malformed byte attachments", {}});
                    return;
                }
                queue_.push(std::move(*framed), std::move(deliver_to_page));
            } else {
                queue_.push(CommandRequest{name, read_body(request), {}, nullptr}, std::move(deliver_to_page));
            }
            return;
        }
        if (path.starts_with(kDocumentPrefix)) {
            serve_document(request, path.substr(kDocumentPrefix.size()), method == "HEAD");
            return;
        }
        serve_asset(request, path);
    }

    void serve_asset(WebKitURISchemeRequest* request, const std::string& path) {
        const AssetEntry* entry = config_.assets.resolve(path);
        if (entry == nullptr) {
            finish_text(request, 404, "text/plain; charset=utf-8", "not found");
            return;
        }
        auto bytes = decompress(*entry);
        if (!bytes) {
            finish_text(request, 500, "text/plain; charset=utf-8", "damaged asset");
            return;
        }
        auto* owned = new std::vector<std::uint8_t>(std::move(*bytes));
        GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                  [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                                  owned);
        if (is_html(entry->path)) {
            std::string policy = policy_;
            if (!entry->inline_script_hashes.empty()) {
                std::vector<std::string> hashes = config_.assets.script_hashes();
                std::string_view rest = entry->inline_script_hashes;
                while (!rest.empty()) {
                    auto space = rest.find(' ');
                    hashes.emplace_back(rest.substr(0, space));
                    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
                }
                policy = build_security_policy(config_.csp, hashes);
            }
            finish(request, 200, content_type_for(entry->path), body, &policy, true);
        } else {
            finish(request, 200, content_type_for(entry->path), body);
        }
    }

    // A HEAD request reads the document all the same (a damaged file shows only when it is decrypted)
    // and answers whether it can be shown, without its bytes: the viewer asks before it points its frame
    // here, so that a document that cannot be read shows the viewer's own words, not this answer.
    void serve_document(WebKitURISchemeRequest* request, std::string id, bool head_only) {
        if (auto cut = id.find_first_of("?#"); cut != std::string::npos) id.resize(cut);
        id = percent_decode(id);
        if (!documents_ || !ready_ || webkit_uri_scheme_request_get_web_view(request) != view_) {
            finish_text(request, 404, "text/plain; charset=utf-8", "not found");
            return;
        }
        auto bytes = documents_(*this, id);
        if (!bytes) {
            finish_text(request, 404, "text/plain; charset=utf-8", head_only ? std::string() : bytes.error());
            return;
        }
        // Decrypted in memory for this one answer; nothing is written to disk.
        const std::string policy = kDocumentPolicy;
        if (head_only) bytes->clear();
        finish_bytes(request, 200, "application/pdf", std::move(*bytes), true, &policy);
    }

    static void deliver(WebKitURISchemeRequest* request, CommandAnswer answer) {
        switch (answer.kind) {
            case CommandAnswer::Kind::Json:
                finish_text(request, 200, "application/json", std::move(answer.text));
                break;
            case CommandAnswer::Kind::Binary:
                finish_bytes(request, 200, "application/octet-stream", std::move(answer.bytes));
                break;
            case CommandAnswer::Kind::Error:
                finish_text(request, 500, "application/json", std::move(answer.text));
                break;
            case CommandAnswer::Kind::Rejection:
                finish_text(request, 400, "text/plain; charset=utf-8", std::move(answer.text));
                break;
        }
    }

    gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                const std::string target = uri != nullptr ? uri : "";
                // The window stays on the program's own origin; frames may also show blob and data
                // documents and about:blank.
                const std::string own = std::string(kOrigin) + "/";
                bool allowed = target.starts_with(own) || target == kOrigin;
                if (!allowed) {
                    allowed = target.starts_with("blob:" + std::string(kOrigin)) || target == "about:blank" ||
                              target == "about:srcdoc";
                }
                if (allowed) {
                    webkit_policy_decision_use(decision);
                } else {
                    webkit_policy_decision_ignore(decision);
                }
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
                webkit_policy_decision_ignore(decision);
                return TRUE;
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
                auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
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

    void on_download(WebKitDownload* download) {
        webkit_download_set_allow_overwrite(download, FALSE);
        g_signal_connect(download, "decide-destination",
                         G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer self) -> gboolean {
                             const fs::path target =
                                 unused_download_path(downloads_directory(), safe_download_name(suggested ? suggested : ""),
                                                      static_cast<WindowApp*>(self)->download_names_);
                             GFreeString uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
                             if (uri.text != nullptr) webkit_download_set_destination(d, uri.text);
                             return TRUE;
                         }),
                         this);
        g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer self) {
                             static_cast<WindowApp*>(self)->report_download(d, true);
                         }),
                         this);
        g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer self) {
                             static_cast<WindowApp*>(self)->report_download(d, false);
                         }),
                         this);
    }

    // Tells the page where a download went (or that it failed) with a DOM event it may listen to.
    void report_download(WebKitDownload* download, bool ok) {
        if (view_ == nullptr) return;
        const char* destination = webkit_download_get_destination(download);
        std::string file;
        if (ok && destination != nullptr) {
            GFreeString path(g_filename_from_uri(destination, nullptr, nullptr));
            if (path.text != nullptr) file = fs::path(path.text).filename().string();
        }
        if (reported_.contains(download)) return;
        reported_.insert(download);
        std::string detail = "{\"ok\":" + std::string(ok ? "true" : "false") + ",\"filename\":" + json_string(file) + "}";
        std::string script = "window.dispatchEvent(new CustomEvent('orvalin-download', { detail: " + detail + " }));";
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    static std::string json_string(const std::string& text) {
        std::string out = "\"";
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "\"";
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
    DocumentSource documents_;
    bool automation_;
    CommandQueue queue_;
    StateRegistry registry_;
    std::unique_ptr<FileDialog> dialog_;
    WebKitWebContext* context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWindow* window_ = nullptr;
    std::set<WebKitDownload*> reported_;
    std::set<fs::path> download_names_;
    bool ready_ = false;
    pthread_t setup_thread_{};
    bool setup_running_ = false;
};

}  // namespace

Builder& Builder::with_file_dialog() {
    file_dialog_ = true;
    return *this;
}
Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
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
    if (!gtk_init_check(&argc, &argv)) return std::unexpected(std::string("cannot open the display"));
    g_set_prgname(config.main_binary_name.c_str());
    g_set_application_name(config.product_name.c_str());
    auto app = std::make_unique<WindowApp>(std::move(config), file_dialog_, setup_, handler_, documents_, automation);
    if (auto started = app->start(); !started) return started;
    gtk_main();
    app->wait_for_setup();
    // The window is gone. The state and the window objects live until the process ends; there is no
    // shutdown step of the program's own.
    (void)app.release();
    return {};
}

}  // namespace orvalin::shell
