// The platform layer as the application core sees it: command delivery with a one-shot responder,
// the state registry, the application data directory and the file-open dialog. The GTK/WebKitGTK
// window (window_shell.cpp) implements it; another window system can take its place without touching
// app/ or storage/.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvalin::shell {

// One command request from the page: the command name and the raw JSON text of its arguments.
// The arguments stay text so that the dispatcher can read large byte arrays without a DOM. File
// contents may also travel beside the JSON as raw bytes: the JSON then holds {"__orvalinBytes": n}
// in place of the n-th attachment's byte array.
struct CommandRequest {
    std::string name;
    std::string body;
    std::vector<std::span<const std::uint8_t>> attachments = {};
    std::shared_ptr<const void> attachment_storage = {};  // owns the bytes the attachments point into
};

// What goes back to the page for one request.
struct CommandAnswer {
    enum class Kind {
        Json,       // 200, application/json: the result's JSON text
        Binary,     // 200, application/octet-stream: the result's bytes
        Error,      // 500, application/json: the core's error object {kind, message}
        Rejection,  // 400, text/plain: the channel could not deliver the request
    };
    Kind kind = Kind::Json;
    std::string text;
    std::vector<std::uint8_t> bytes;
};

// The one-shot answer channel of a request. Copies share one slot: the first answer wins and
// later ones are dropped, so a request is answered exactly once.
class Responder {
public:
    using Sink = std::function<void(CommandAnswer)>;

    explicit Responder(Sink sink) : slot_(std::make_shared<Slot>(Slot{std::move(sink), false})) {}

    void json(std::string text) { send({CommandAnswer::Kind::Json, std::move(text), {}}); }
    void binary(std::vector<std::uint8_t> bytes) { send({CommandAnswer::Kind::Binary, {}, std::move(bytes)}); }
    void error(std::string wire_json) { send({CommandAnswer::Kind::Error, std::move(wire_json), {}}); }
    void reject(std::string text) { send({CommandAnswer::Kind::Rejection, std::move(text), {}}); }

    bool answered() const noexcept { return slot_->answered; }

private:
    struct Slot {
        Sink sink;
        bool answered;
    };

    void send(CommandAnswer answer) {
        if (slot_->answered) return;
        slot_->answered = true;
        auto sink = std::move(slot_->sink);
        if (sink) sink(std::move(answer));
    }

    std::shared_ptr<Slot> slot_;
};

// Values managed for the life of the program, one per type.
class StateRegistry {
public:
    template <class T>
    void manage(std::shared_ptr<T> value) {
        values_[std::type_index(typeid(T))] = std::move(value);
    }

    template <class T>
    T* try_get() const {
        auto it = values_.find(std::type_index(typeid(T)));
        return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

// One entry chosen in the dialog: a file-system path, or the reason it could not be made one.
using PickedEntry = std::expected<std::filesystem::path, std::string>;

// The system's file-open dialog. `pick` shows it and returns at once; `done` runs on the main
// thread when the user closes it, with the chosen entries, or nothing when the user cancelled.
class FileDialog {
public:
    using Done = std::function<void(std::optional<std::vector<PickedEntry>>)>;

    virtual ~FileDialog() = default;
    virtual void pick(std::vector<FileFilter> filters, bool multiple, Done done) = 0;

    // Whether this path, exactly as written, was returned by this dialog during this run. Only such
    // paths may be opened on the page's behalf: a page script must not name arbitrary files. A path
    // that only normalises to a picked one is not picked: through a link, ".." leads elsewhere.
    virtual bool was_picked(const std::filesystem::path& path) const = 0;
};

// What the set-up waits for the user to do in a window of the credential store's own: nothing, unlock a
// keyring, or choose the password of a new keyring (a first use, with no keyring to keep the key in).
enum class UserWait { None, UnlockKeyring, NewKeyring };

// What the set-up hook and the command handler receive.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    virtual StateRegistry& state() = 0;
    // The per-user application data directory (XDG data directory joined with the identifier).
    virtual std::expected<std::filesystem::path, std::string> app_data_dir() const = 0;
    virtual FileDialog& file_dialog() = 0;

    // From the set-up hook, on its thread: whether it now waits for the user, and for what (the credential
    // store asked them to unlock a keyring, or to choose the password of a new one). The page can learn
    // this while its commands still wait for the set-up.
    virtual void set_waiting_for_user(UserWait wait) { (void)wait; }
    // From a command body, on the main thread: runs the set-up hook again, and the commands that come
    // after this one wait until it has returned. False, with nothing changed, when it cannot start.
    virtual bool restart_setup() { return false; }
};

// Runs on a thread of its own, while the window is built and the first page loads, and again when a
// command asks for it (restart_setup). No command request and no document is served before it has
// returned, and the main thread does not touch the state registry until then. It must not use the
// window, GTK or the file dialog.
using SetupHook = std::function<void(AppHandle&)>;
// Takes the data folder for this process when no other process holds it; true when this process holds
// it, from this call or an earlier one (the set-up's own). Runs on the main thread: before the set-up
// first runs and before the page's view is made, and again after each run of the set-up while the folder
// is not held. It must not use the window, GTK or the file dialog.
using HoldHook = std::function<bool(AppHandle&)>;
// Handles one command request; answers through the responder (now or later) and returns true, or
// returns false without answering when it does not know the command.
using CommandHandler = std::function<bool(AppHandle&, const CommandRequest&, Responder)>;
// A stored document as the window's PDF viewer shows it: its decrypted bytes and the name of its file.
struct ViewerDocument {
    std::vector<std::uint8_t> bytes;
    std::string filename;
};
// Reads a stored document for the window's PDF viewer, or says why it cannot be shown.
using DocumentSource = std::function<std::expected<ViewerDocument, std::string>(AppHandle&, std::string_view document_id)>;

}  // namespace orvalin::shell
