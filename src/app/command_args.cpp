/*
 * Turns a request body into typed arguments in one pass of the JSON parser, then hands them out by
 * key. The parser's events reach a reader that keeps a stack of frames, one per open container;
 * the top frame decides where the next value goes. Most values pass through one placement routine,
 * while integers inside byte arrays take a shorter path. Faults in a single argument are recorded
 * beside it and surface when that argument is asked for, whereas broken syntax, a wrong root or
 * excessive depth fail the whole parse. Several accessors move their result out, so an argument is
 * meant to be taken once.
 */
#include "app/command_args.h"

#include <algorithm>
#include <optional>

#include "storage/document_records.h"

namespace orvalin::app {

using nlohmann::json;
using storage::describe_json;

// The number shown is built from kMaxArgumentDepth, so the text follows the limit if that changes.
std::string too_deep_message() {
    return "הבקשה מכילה נתונים מקוננים לעומק רב מדי (יותר מ-" + std::to_string(kMaxArgumentDepth) + " רמות).";
}

std::string CommandArguments::missing_key(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string CommandArguments::invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

// The SAX reader. The top-level object's members are routed by the command's argument list: JSON
// arguments become values, byte arrays go straight into byte vectors, and members that no argument
// names are skipped without being stored.
class ArgumentsReader {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    ArgumentsReader(CommandArguments& out, std::span<const ArgumentSpec> wanted,
                    std::span<const std::span<const std::uint8_t>> attachments)
        : out_(out), wanted_(wanted), attachments_(attachments) {}

    bool null() { return scalar(json(nullptr)); }
    bool boolean(bool v) { return scalar(json(v)); }
    // The parser reports unsigned literals through number_unsigned, so what arrives here was
    // written with a minus sign. Inside a byte array -1 is therefore refused, while -0 passes as
    // 0.
    bool number_integer(number_integer_t v) {
        if (in_bytes()) return byte_value(v >= 0 && v <= 255, static_cast<std::uint8_t>(v), json(v));
        return scalar(json(v));
    }
    bool number_unsigned(number_unsigned_t v) {
        // The cast runs before the range result is used: 300 becomes 44 here, but byte_value
        // discards that byte because the test v <= 255 failed.
        if (in_bytes()) return byte_value(v <= 255, static_cast<std::uint8_t>(v), json(v));
        // Only a non-negative integer under the attachment key is taken as an index. Other values
        // in a marker fall through to place, which fails the argument. The index is checked
        // against the attachment count later, in close.
        if (!frames_.empty() && frames_.back().kind == Kind::Marker && marker_key_ == kAttachmentKey) {
            frames_.back().attachment = v;
            return true;
        }
        return scalar(json(v));
    }
    // A number with a fraction or exponent is refused in a byte array even when it is whole: 3.0
    // arrives here, not in the integer handlers, and place reports it as the wrong type.
    bool number_float(number_float_t v, const string_t&) { return scalar(json(v)); }
    bool string(string_t& v) { return scalar(json(std::move(v))); }
    bool binary(binary_t& v) { return scalar(json::binary(std::move(v))); }

    // Reading stops at the first container past the deepest level allowed, so that neither this
    // reader's frames nor anything that later walks the values grows with a hostile body.
    bool start_object(std::size_t) { return !too_deep() && open(true); }
    bool start_array(std::size_t) { return !too_deep() && open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // The name is held until the value's event comes. One string per frame kind is enough, even
    // for nested objects, because place uses the name when a container opens, before any inner key
    // can overwrite it.
    bool key(string_t& k) {
        if (frames_.empty()) return true;
        Frame& top = frames_.back();
        switch (top.kind) {
            case Kind::Top: pending_key_ = std::move(k); break;
            case Kind::Dom: dom_key_ = std::move(k); break;
            case Kind::ByteMap: map_key_ = std::move(k); break;
            case Kind::Marker: marker_key_ = std::move(k); break;
            default: break;
        }
        return true;
    }

    // Returning false ends the parse; the stored text is what failure() reports afterwards.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        syntax_error_ = e.what();
        return false;
    }

    bool nested_too_deep() const { return nested_too_deep_; }

    std::optional<std::string> failure() const {
        // Syntax comes first: a body such as [1, has both a wrong root and broken JSON, and is
        // reported as broken JSON.
        if (syntax_error_) return syntax_error_;
        if (root_error_) return root_error_;
        return std::nullopt;
    }

private:
    // Top is the body object, Dom a container inside a JSON argument, and Skip a container whose
    // contents are ignored. ByteArray collects integers, ByteMap holds identifiers, and Marker is
    // an object standing where a byte array was expected. A ByteArray or Marker frame turns into
    // Skip once it has failed.
    enum class Kind { Top, Dom, Skip, ByteArray, ByteMap, Marker };

    static constexpr std::string_view kAttachmentKey = "__orvalinBytes";

    // The pointers lead into nodes of the std::maps in the arguments being filled, whose addresses
    // stay put when other entries are added. They are used only while the container is open.
    struct Frame {
        Kind kind;
        CommandArguments::ByteArgument* bytes = nullptr;    // ByteArray frames of a plain byte argument
        CommandArguments::ByteMapArgument* map = nullptr;   // ByteMap frames, and ByteArray frames inside one
        Bytes* target = nullptr;                            // ByteArray and Marker frames: where the bytes go
        std::optional<std::uint64_t> attachment = std::nullopt;  // Marker frames: the attachment named
        const std::string* key = nullptr;                   // frames inside a ByteMap: the identifier filled
    };

    bool too_deep() {
        // Skipped containers count too, since each open container has a frame. With a limit of 64,
        // the 64th opens while 63 frames exist, and the 65th is refused.
        if (frames_.size() < kMaxArgumentDepth) return false;
        nested_too_deep_ = true;
        return true;
    }

    bool in_bytes() const { return !frames_.empty() && frames_.back().kind == Kind::ByteArray; }

    const ArgumentSpec* spec_for(const std::string& key) const {
        for (const auto& spec : wanted_) {
            if (spec.key == key) return &spec;
        }
        return nullptr;
    }

    // Marks the byte argument that the current Bytes or ByteMap frame fills as unreadable; in a map,
    // only the identifier whose value this is.
    void fail_bytes(const Frame& frame, std::string reason) {
        if (frame.map != nullptr) {
            // The first fault of an identifier is kept. The counter records body order, which the
            // map loses by sorting its keys; bytes_by_id needs it to choose which fault to report.
            if (frame.key != nullptr && !frame.map->faults.contains(*frame.key)) {
                frame.map->faults.emplace(*frame.key, std::make_pair(faults_seen_++, std::move(reason)));
            }
            if (frame.target != nullptr) *frame.target = Bytes();
        } else if (frame.bytes != nullptr && !frame.bytes->invalid) {
            frame.bytes->invalid = true;
            frame.bytes->failure = std::move(reason);
            frame.bytes->bytes = Bytes();
            frame.bytes->attachment.reset();
        }
    }

    // For [1, 256, 3], 1 is appended, 256 fails the argument and drops the bytes so far, and 3 is
    // ignored because the frame is now Skip. Returning true lets the parse go on, so other
    // arguments and the remaining syntax are still read.
    bool byte_value(bool in_range, std::uint8_t byte, const json& found) {
        Frame& frame = frames_.back();
        if (in_range) {
            frame.target->push_back(byte);
            return true;
        }
        fail_bytes(frame, "invalid value: " + describe_json(found) + ", expected u8");
        frame.kind = Kind::Skip;  // the rest of this array is not read
        return true;
    }

    bool scalar(json value) { return place(std::move(value), false, false); }
    bool open(bool object) { return place(object ? json::object() : json::array(), true, object); }

    // Puts a value (a scalar, or a container being opened) where the current frame says.
    bool place(json value, bool container, bool object) {
        // With no frame open this is the root value. A wrong root is noted but reading continues,
        // so later syntax or depth errors are still found; the Skip frame keeps opens and closes
        // paired.
        if (frames_.empty()) {
            if (container && object) {
                frames_.push_back({Kind::Top});
            } else {
                if (!root_error_) root_error_ = "invalid type: " + describe_json(value) + ", expected a map";
                if (container) frames_.push_back({Kind::Skip});
            }
            return true;
        }
        Frame& top = frames_.back();
        switch (top.kind) {
            case Kind::Top: return place_argument(std::move(value), container, object);
            case Kind::Dom: {
                // Appending to an array may move its earlier elements, yet the pointers in dom_
                // stay valid: they name only containers still open, and a sibling is appended only
                // after the previous one has closed and been popped. In [[1],[2]], the pointer to
                // [1] is gone before [2] is added.
                json* parent = dom_.back();
                json* slot = nullptr;
                if (parent->is_array()) {
                    parent->push_back(std::move(value));
                    slot = &parent->back();
                } else {
                    slot = &((*parent)[dom_key_] = std::move(value));
                }
                if (container) {
                    dom_.push_back(slot);
                    frames_.push_back({Kind::Dom});
                }
                return true;
            }
            case Kind::Skip:
                if (container) frames_.push_back({Kind::Skip});
                return true;
            case Kind::Marker:
                // Only {"__orvalinBytes": n} names an attachment.
                top.attachment.reset();
                // Becoming Skip stops close from resolving the marker, so {"__orvalinBytes": 0,
                // "x": 1} stays a failure. All use of top must come before push_back, which may
                // reallocate the frames and leave the reference dangling.
                top.kind = Kind::Skip;
                fail_bytes(top, "invalid type: map, expected a sequence");
                if (container) frames_.push_back({Kind::Skip});
                return true;
            case Kind::ByteArray: {
                // Anything but an integer inside a byte array.
                fail_bytes(top, "invalid type: " + describe_json(value) + ", expected u8");
                // As with a marker, the frame is changed before push_back can invalidate top. The
                // later elements are then ignored and the first fault stands.
                top.kind = Kind::Skip;
                if (container) frames_.push_back({Kind::Skip});
                return true;
            }
            case Kind::ByteMap: {
                // A repeated identifier starts afresh: its last value counts, as for repeated members
                // of the body itself.
                CommandArguments::ByteMapArgument* map = top.map;
                // The entry stays in files, with empty bytes, even if its value turns out
                // unreadable. Callers must therefore consult faults before using files, as
                // bytes_by_id does.
                auto entry = map->files.try_emplace(map_key_).first;
                entry->second = Bytes();
                map->faults.erase(map_key_);
                // For a scalar this frame is never pushed; it only tells fail_bytes which
                // identifier and target to mark.
                Frame inner{Kind::Skip, nullptr, map, &entry->second, std::nullopt, &entry->first};
                if (container) {
                    inner.kind = object ? Kind::Marker : Kind::ByteArray;
                    frames_.push_back(inner);
                } else {
                    fail_bytes(inner, "invalid type: " + describe_json(value) + ", expected a sequence");
                }
                return true;
            }
        }
        return true;
    }

    bool place_argument(json value, bool container, bool object) {
        const ArgumentSpec* spec = spec_for(pending_key_);
        if (spec == nullptr) {
            // Even an unwanted container needs a frame, or its closing event would pop the frame
            // of the body.
            if (container) frames_.push_back({Kind::Skip});
            return true;
        }
        switch (spec->form) {
            case ArgumentForm::Json: {
                // Assigning replaces the value of an earlier member of the same name. A scalar is
                // complete at this point; a container is stored empty and filled through the
                // pointer in dom_.
                json& slot = (out_.values_[pending_key_] = std::move(value));
                if (container) {
                    dom_.clear();
                    dom_.push_back(&slot);
                    frames_.push_back({Kind::Dom});
                }
                return true;
            }
            case ArgumentForm::ByteArray: {
                auto& arg = out_.byte_args_[pending_key_];
                // Resetting drops bytes, attachment and fault of an earlier member with this name,
                // so {"data": 5, "data": [1]} yields the single byte 1 when data is a byte
                // argument.
                arg = CommandArguments::ByteArgument{};
                if (container) {
                    frames_.push_back({object ? Kind::Marker : Kind::ByteArray, &arg, nullptr, &arg.bytes});
                } else {
                    arg.invalid = true;
                    arg.failure = "invalid type: " + describe_json(value) + ", expected a sequence";
                    if (container) frames_.push_back({Kind::Skip});
                }
                return true;
            }
            case ArgumentForm::ByteMap: {
                auto& arg = out_.byte_maps_[pending_key_];
                arg = CommandArguments::ByteMapArgument{};
                // An array is refused here as well as a scalar, but it still needs a Skip frame
                // for its contents.
                if (container && object) {
                    frames_.push_back({Kind::ByteMap, nullptr, &arg, nullptr});
                } else {
                    arg.invalid = true;
                    arg.failure = "invalid type: " + describe_json(value) + ", expected a map";
                    if (container) frames_.push_back({Kind::Skip});
                }
                return true;
            }
        }
        return true;
    }

    // Runs for both objects and arrays, so it relies on every opened container having pushed
    // exactly one frame.
    bool close() {
        if (frames_.empty()) return true;
        Frame& top = frames_.back();
        if (top.kind == Kind::Dom) dom_.pop_back();
        if (top.kind == Kind::Marker) {
            // With two attachments, 0 and 1 are accepted and 2 is refused. An empty object {}
            // names none and fails the same way.
            if (top.attachment && *top.attachment < attachments_.size()) {
                const auto& source = attachments_[*top.attachment];
                if (top.bytes != nullptr) {
                    // A plain byte argument points at the attachment; a copy is made only if asked for.
                    top.bytes->attachment = source;
                } else {
                    // Map entries own their bytes, so here the attachment is copied at once.
                    top.target->assign(source.begin(), source.end());
                }
            } else {
                fail_bytes(top, "invalid type: map, expected a sequence");
            }
        }
        frames_.pop_back();
        return true;
    }

    CommandArguments& out_;
    std::span<const ArgumentSpec> wanted_;
    std::span<const std::span<const std::uint8_t>> attachments_;
    std::vector<Frame> frames_;
    // The path of open containers within the current JSON argument, outermost first; it grows and
    // shrinks together with the Dom frames.
    std::vector<json*> dom_;
    std::string pending_key_;
    std::string dom_key_;
    std::string map_key_;
    std::string marker_key_;
    std::optional<std::string> syntax_error_;
    std::optional<std::string> root_error_;
    bool nested_too_deep_ = false;
    // Shared by all byte maps of the body; only the relative order of the numbers matters.
    std::size_t faults_seen_ = 0;
};

std::expected<CommandArguments, ParseFailure> CommandArguments::parse(
    std::string_view command, std::string_view body, std::span<const ArgumentSpec> wanted,
    std::span<const std::span<const std::uint8_t>> attachments) {
    CommandArguments args;
    args.command_ = std::string(command);
    ArgumentsReader reader(args, wanted, attachments);
    // The result is not needed because the reader keeps the reason for stopping. The final true
    // makes text after the root value a syntax error.
    json::sax_parse(body.begin(), body.end(), &reader, nlohmann::detail::input_format_t::json, true);
    // Depth is tested first because a body can also have a wrong root, as 65 nested arrays do; the
    // depth error then wins.
    if (reader.nested_too_deep()) return std::unexpected(storage::AppError::validation(too_deep_message()));
    if (auto failure = reader.failure()) {
        return std::unexpected("invalid args for command `" + std::string(command) + "`: " + *failure);
    }
    return args;
}

// The value is moved out while its key remains, leaving null behind. A second call for the same
// key therefore yields null instead of the missing-key rejection, and text or list would then
// reject the type.
Extracted<json> CommandArguments::take(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return std::unexpected(missing_key(command_, key));
    return std::move(*it);
}

Extracted<std::string> CommandArguments::text(std::string_view key) {
    auto found = take(key);
    if (!found) return std::unexpected(found.error());
    if (!found->is_string()) return std::unexpected(invalid(key, "invalid type: " + describe_json(*found) + ", expected a string"));
    return found->get<std::string>();
}

Extracted<json> CommandArguments::value(std::string_view key) { return take(key); }

Extracted<json> CommandArguments::list(std::string_view key) {
    auto found = take(key);
    if (!found) return std::unexpected(found.error());
    if (!found->is_array()) return std::unexpected(invalid(key, "invalid type: " + describe_json(*found) + ", expected a sequence"));
    return found;
}

// Attachment bytes are copied, so they can be asked for again. Bytes parsed from an array are
// moved out, and a later bytes or byte_view call for that key finds them empty.
Extracted<Bytes> CommandArguments::bytes(std::string_view key) {
    auto it = byte_args_.find(key);
    if (it == byte_args_.end()) return std::unexpected(missing_key(command_, key));
    if (it->second.invalid) return std::unexpected(invalid(key, it->second.failure));
    if (it->second.attachment) return Bytes(it->second.attachment->begin(), it->second.attachment->end());
    return std::move(it->second.bytes);
}

// Nothing is consumed, so this may be called repeatedly, but not after bytes() has taken an
// array's content. For an array the view points into these arguments; for an attachment, into the
// request's memory.
Extracted<std::span<const std::uint8_t>> CommandArguments::byte_view(std::string_view key) {
    auto it = byte_args_.find(key);
    if (it == byte_args_.end()) return std::unexpected(missing_key(command_, key));
    if (it->second.invalid) return std::unexpected(invalid(key, it->second.failure));
    if (it->second.attachment) return *it->second.attachment;
    return std::span<const std::uint8_t>(it->second.bytes);
}

Extracted<BytesById> CommandArguments::bytes_by_id(std::string_view key) {
    auto it = byte_maps_.find(key);
    if (it == byte_maps_.end()) return std::unexpected(missing_key(command_, key));
    if (it->second.invalid) return std::unexpected(invalid(key, it->second.failure));
    // Of the identifiers whose value cannot be read, the one that came first in the body is named.
    const auto& faults = it->second.faults;
    // For {"b": "x", "a": "y"}, b has number 0 and a has 1, so b is reported although a sorts
    // first. One unreadable identifier rejects the whole map; with no faults the search returns
    // end() and the files are moved out.
    const auto first = std::min_element(faults.begin(), faults.end(), [](const auto& a, const auto& b) {
        return a.second.first < b.second.first;
    });
    if (first != faults.end()) return std::unexpected(invalid(key, first->second.second));
    return std::move(it->second.files);
}

}  // namespace orvalin::app
