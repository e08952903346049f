/*
 * Builds the JavaScript through which a page sends commands to the core. The script is fixed text:
 * bridge_script fills in the channel key and the documents' origin, and can append a statement
 * that exposes the key to tests. In the page, invoke calls post, which asks withAttachments for a
 * binary body and falls back to plain JSON when there are no file bytes to carry. The answer's
 * status and content type then decide whether post returns or throws.
 */
#include "shell/bridge_script.h"

#include "shell/origins.h"

namespace orvalin::shell {

// The binary body is a header, the JSON text and the blobs, in that order. The header holds
// little-endian 32-bit numbers: the text's length, the blob count, then each blob's length. With
// 40 bytes of JSON and blobs of 3 and 5 bytes, the header takes 8 + 4 * 2 = 16 bytes and the body
// 64. The n in a marker is the blob's index, with fileBytes numbered before the members of
// fileBytesByDocumentId. That map is converted as a whole or not at all: one member that is not
// bytes leaves it all as JSON.
std::string bridge_script(std::string_view channel_key, bool expose_key_to_automation) {
    // Meant to run once per window: the bridge property can't be redefined, so a second run would
    // throw. A 200 answer resolves to an ArrayBuffer for an octet stream and to parsed JSON
    // otherwise. A 500 with JSON throws the parsed value, and any other answer throws its text, so
    // callers must expect both objects and strings.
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
  // Where the page frames the stored documents.
  Object.defineProperty(window, '__ORVALIN_DOCUMENTS__', { value: '@DOCUMENTS@', enumerable: false, configurable: false, writable: false });
})();)JS";
    const std::string_view marker = "@CHANNEL_KEY@";
    // The marker must stay in the script, since replace throws std::out_of_range when find returns
    // npos. The key lands unescaped in a single-quoted literal, so it must contain no quote,
    // backslash or line break.
    script.replace(script.find(marker), marker.size(), channel_key);
    const std::string_view documents = "@DOCUMENTS@";
    // The same conditions hold for the origin and its marker.
    script.replace(script.find(documents), documents.size(), kDocumentOrigin);
    // The key is written out a second time here because channelKey is local to the function above
    // and can't be reached from a statement after it.
    if (expose_key_to_automation) {
        // Only a window driven by the test driver: its tests send hand-made bodies that the bridge would
        // not build. The program as shipped never shows the key to a page.
        script += "\nObject.defineProperty(window, '__ORVALIN_AUTOMATION_CHANNEL_KEY__', { value: '" +
                  std::string(channel_key) + "' });";
    }
    return script;
}

}  // namespace orvalin::shell
