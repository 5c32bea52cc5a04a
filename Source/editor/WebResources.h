#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

// The page's files, embedded in the module and served to the web view from memory.
namespace quorvane::web
{
// The resource for a request path, matched exactly ("/" serves the document). A path that
// matches nothing is logged as "Quorvane: Resource not found: <path>" and answered empty.
std::optional<juce::WebBrowserComponent::Resource> getResource (const juce::String& path);
} // namespace quorvane::web
