// Reading a command request's body: the JSON text whole, or the bridge's byte framing taken apart as it
// is read.
#pragma once

#include <optional>
#include <string>

#include "shell/platform.h"

typedef struct _GInputStream GInputStream;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace orvalin::shell {

// Reads a request body whole. The engine hands it over as an in-memory stream; its length, when
// the request states it, sizes the buffer once.
std::string read_body(WebKitURISchemeRequest* request);

// A request sent with its byte arrays as raw attachments, read from its body and taken apart on the way:
// [u32 JSON length][u32 count][count x u32 lengths], then the JSON text, then the bytes in order (lengths
// little-endian). Nothing when the body does not add up to that framing (short, or longer). The bytes are
// read once, straight into memory that is committed only as they arrive: a body that declares more than it
// carries costs no more than what it carries.
std::optional<CommandRequest> read_framed_request(std::string name, GInputStream* body);

}  // namespace orvalin::shell
