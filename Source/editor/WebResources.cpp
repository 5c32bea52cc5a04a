/*
 * Serves the page's embedded files from a fixed table. getResource scans the rows in order and, on
 * an exact path match, copies that row's bytes into a new buffer, which it returns with the row's
 * MIME type.
 */
#include "WebResources.h"

#include <WebData.h>

#include <cstring>

namespace quorvane::web
{
namespace
{
// One servable file: the request path, a pointer to its embedded bytes and their count, and the
// MIME type sent with them.
struct Row
{
    const char* path;
    const char* data;
    int size;
    const char* mimeType;
};

// Paths are those the page's module graph asks for; juce_add_binary_data drops the folders.
const Row table[] {
    { "/",                                WebData::index_html,              WebData::index_htmlSize,              "text/html" },
    { "/index.html",                      WebData::index_html,              WebData::index_htmlSize,              "text/html" },
    { "/js/juce/index.js",                WebData::index_js,                WebData::index_jsSize,                "text/javascript" },
    { "/js/juce/check_native_interop.js", WebData::check_native_interop_js, WebData::check_native_interop_jsSize, "text/javascript" },
    { "/js/app.js",                       WebData::app_js,                  WebData::app_jsSize,                  "text/javascript" },
    { "/css/styles.css",                  WebData::styles_css,              WebData::styles_cssSize,              "text/css" },
    { "/modules/preset-manager.js",       WebData::presetmanager_js,        WebData::presetmanager_jsSize,        "text/javascript" },
};
} // namespace

std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& path)
{
    // A linear scan, so if two rows had the same path, the earlier row would win.
    for (const auto& row : table)
    {
        if (path == row.path)
        {
            // The copy gives the web view a buffer it owns, so the embedded data itself is never
            // handed out.
            std::vector<std::byte> bytes ((size_t) row.size);
            std::memcpy (bytes.data(), row.data, bytes.size());
            return juce::WebBrowserComponent::Resource { std::move (bytes), row.mimeType };
        }
    }

    juce::Logger::writeToLog ("Quorvane: Resource not found: " + path);
    return std::nullopt;
}
} // namespace quorvane::web
