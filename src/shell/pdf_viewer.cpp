/*
 * Prepares the engine's PDF viewer frames and carries their print and save requests to one
 * callback. A script in the viewer's own world settles its options and turns print and save into
 * DOM events; a relay in a separate world hears these events and posts their names to the message
 * handler, which maps them to a ViewerRequest. The two worlds share the document but not their
 * JavaScript objects, so events are the link between them. Both scripts are injected at document
 * start, so install_pdf_viewer has to run before a viewer frame loads.
 */
#include "shell/pdf_viewer.h"

#include <webkit2/webkit2.h>

#include "shell/glib_string.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvalin::shell {

namespace {

// The viewer frames, as the content manager's address patterns name them.
constexpr const char* kPdfViewerPages = "webkit-pdfjs-viewer://*/*";
// The script world of the relay, and the name the requests are sent under.
constexpr const char* kPdfViewerWorld = "orvalin-pdf-viewer";
// The relay script, the signal name and the registration all use this name and must agree. It also
// stands after a dot in the relay script, so it has to be a valid JavaScript identifier.
constexpr const char* kPdfViewerHandler = "orvalinPdfViewer";

// In the viewer's own world, at document start.
std::string pdf_viewer_script() {
    // This must run before the viewer's module: settle puts accessors on the window, and their
    // setters change each object at the moment the viewer assigns it. The properties are not
    // configurable, so later code cannot redefine them. The print property ignores assignment, so
    // a print function the viewer installs itself does not take effect. The save replacements are
    // async because a caller may await them.
    return R"JS((() => {
  'use strict';
  // The viewer publishes its options and itself on the window as its module runs, and reads the options
  // only later, when it starts and when it opens the document: each is settled as it is published.
  const settle = (name, apply) => {
    let value;
    Object.defineProperty(window, name, {
      configurable: false,
      enumerable: false,
      get: () => value,
      set: (published) => {
        value = published;
        apply(published);
      },
    });
  };
  // Print and save go to the window, through the relay in the world of the window's own.
  const ask = (request) => document.dispatchEvent(new CustomEvent('orvalin-pdf-viewer-' + request));
  settle('PDFViewerApplicationOptions', (options) => {
    // Stored preferences would set the options below back.
    options.set('disablePreferences', true);
    // No JavaScript of a document runs: not on opening, not on a field, not on a page.
    options.set('enableScripting', false);
    // A document's font programs are drawn, never turned into code.
    options.set('isEvalSupported', false);
    // A stored document is shown as it was stored: its edits could be kept nowhere.
    options.set('annotationEditorMode', -1);
  });
  settle('PDFViewerApplication', (app) => {
    // A document that asks to be printed as it opens is only shown.
    app._initializeAutoPrint = async () => {};
    app.downloadOrSave = app.download = app.save = async () => ask('save');
  });
  // The viewer's print button, its menu and Ctrl+P all call the window's print.
  Object.defineProperty(window, 'print', {
    configurable: false,
    enumerable: true,
    get: () => () => ask('print'),
    set: () => {},
  });
})();)JS";
}

// In the relay's world, at document start: passes the viewer's requests on.
std::string pdf_viewer_relay_script() {
    std::string script = R"JS((() => {
  'use strict';
  for (const request of ['print', 'save']) {
    document.addEventListener('orvalin-pdf-viewer-' + request, () => {
      window.webkit.messageHandlers.@HANDLER@.postMessage(request);
    });
  }
})();)JS";
    const std::string_view marker = "@HANDLER@";
    // The marker must occur in the script: if find returned npos, replace would throw. Only its
    // first occurrence is replaced.
    script.replace(script.find(marker), marker.size(), kPdfViewerHandler);
    return script;
}

// The request a message of the relay names; nothing for any other message.
std::optional<ViewerRequest> viewer_request(std::string_view message) {
    // The comparison is exact, so a text such as "Print" or an empty one yields nothing and the
    // message is ignored.
    if (message == "print") return ViewerRequest::Print;
    if (message == "save") return ViewerRequest::Save;
    return std::nullopt;
}

}  // namespace

void install_pdf_viewer(WebKitUserContentManager* content, std::function<void(ViewerRequest)> on_request) {
    // The pattern list ends with a null pointer, as the engine expects, and limits both scripts
    // and the style sheet to the viewer's frames, so the program's own page gets none of them.
    const char* viewer_pages[] = {kPdfViewerPages, nullptr};
    WebKitUserScript* viewer_script =
        webkit_user_script_new(pdf_viewer_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, viewer_pages, nullptr);
    webkit_user_content_manager_add_script(content, viewer_script);
    // The content manager holds its own reference to what is added, so the one from the
    // constructor is released here, and likewise for the relay and the style sheet.
    webkit_user_script_unref(viewer_script);
    WebKitUserScript* relay = webkit_user_script_new_for_world(pdf_viewer_relay_script().c_str(),
                                                               WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                               kPdfViewerWorld, viewer_pages, nullptr);
    webkit_user_content_manager_add_script(content, relay);
    webkit_user_script_unref(relay);
    // The viewer shows the stored document only: its "open a file" of the tools menu finds no chooser in
    // a frame of the window and would do nothing, so it is not offered.
    WebKitUserStyleSheet* no_open = webkit_user_style_sheet_new(
        "#openFile, #secondaryOpenFile { display: none !important; }", WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_STYLE_LEVEL_USER, viewer_pages, nullptr);
    // An important rule at user level outranks the viewer's own style rules, important ones
    // included, so the viewer cannot show the buttons again through its styles.
    webkit_user_content_manager_add_style_sheet(content, no_open);
    webkit_user_style_sheet_unref(no_open);

    using Handler = std::function<void(ViewerRequest)>;
    // The detail after "::" limits the signal to messages sent under this handler's name.
    const std::string signal = std::string("script-message-received::") + kPdfViewerHandler;
    // The callback lives on the heap for as long as the signal is connected; the destroy function
    // deletes it when the connection goes away, at the latest with the content manager.
    g_signal_connect_data(content, signal.c_str(),
                          G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                              // The value belongs to the result and is not released here, unlike
                              // the text taken from it below.
                              JSCValue* value = webkit_javascript_result_get_js_value(result);
                              // Without this check a number or an object would be converted to
                              // text and compared as if it were a request.
                              if (!jsc_value_is_string(value)) return;
                              GFreeString text(jsc_value_to_string(value));
                              if (auto request = viewer_request(text.text != nullptr ? text.text : "")) {
                                  (*static_cast<Handler*>(data))(*request);
                              }
                          }),
                          new Handler(std::move(on_request)),
                          +[](gpointer data, GClosure*) { delete static_cast<Handler*>(data); }, GConnectFlags(0));
    // Registered after the signal is connected, so no message can arrive unheard. The world must
    // be the relay's: the handler is visible only there, and scripts in the viewer's own world
    // cannot post to it directly.
    webkit_user_content_manager_register_script_message_handler_in_world(content, kPdfViewerHandler, kPdfViewerWorld);
}

}  // namespace orvalin::shell
