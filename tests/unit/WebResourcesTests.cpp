// The table that serves the embedded page to the web view.
#include "LogCapture.h"
#include "editor/WebResources.h"

#include <gtest/gtest.h>

namespace
{
// Page sources live in a web folder beside the directory two levels above the fixtures directory;
// the served bytes are compared with these files on disk.
const juce::File webDir = juce::File (QUORVANE_FIXTURES_DIR).getParentDirectory().getParentDirectory().getChildFile ("web");

// Uses EXPECT rather than ASSERT because a fatal assertion can't return from a function that
// returns a value; a failed load gives an empty vector, which the caller's empty check then stops
// on.
std::vector<std::byte> fileBytes (const juce::String& relativePath)
{
    juce::MemoryBlock block;
    const auto file = webDir.getChildFile (relativePath);
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    const auto* begin = static_cast<const std::byte*> (block.getData());
    return { begin, begin + block.getSize() };
}

} // namespace

TEST (WebResources, ServesEveryPageFileWholeWithItsMimeType)
{
    struct Row { const char* path; const char* file; const char* mime; };
    const Row rows[] = {
        { "/", "index.html", "text/html" },
        { "/index.html", "index.html", "text/html" },
        { "/js/juce/index.js", "js/juce/index.js", "text/javascript" },
        { "/js/juce/check_native_interop.js", "js/juce/check_native_interop.js", "text/javascript" },
        { "/js/app.js", "js/app.js", "text/javascript" },
        { "/css/styles.css", "css/styles.css", "text/css" },
        { "/modules/preset-manager.js", "modules/preset-manager.js", "text/javascript" },
    };

    // Hits must log nothing, so one capture spans all rows and is checked once after the loop.
    LogCapture log;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.path);
        const auto resource = quorvane::web::getResource (row.path);
        ASSERT_TRUE (resource.has_value());
        const auto expected = fileBytes (row.file);
        ASSERT_FALSE (expected.empty());
        // Exactly the file: same length (no trailing zero byte) and same bytes.
        EXPECT_EQ (resource->data.size(), expected.size());
        EXPECT_TRUE (resource->data == expected);
        EXPECT_EQ (resource->mimeType, juce::String (row.mime));
    }
    EXPECT_TRUE (log.lines().isEmpty()) << log.lines().joinIntoString ("\n");
}

// Paths match exactly: a different case, a missing leading slash, query strings, fragments,
// trailing slashes or spaces and the empty path all miss.
TEST (WebResources, MissesAnswerEmptyWithOneLogLineEach)
{
    const char* misses[] = {
        "/INDEX.HTML", "/index.htm", "index.html", "/js/app.js?x=1", "", "/index.html#top",
        "//", "/js/juce/", "/css/styles.css ", "/modules/preset-manager.js/", "/js/APP.js",
    };

    for (const auto* path : misses)
    {
        SCOPED_TRACE (path);
        // A new capture for each path, so each miss is checked to add exactly one line that
        // carries the requested path.
        LogCapture log;
        EXPECT_FALSE (quorvane::web::getResource (path).has_value());
        ASSERT_EQ (log.lines().size(), 1);
        EXPECT_EQ (log.lines()[0], "Quorvane: Resource not found: " + juce::String (path));
    }

    // No state is kept: a hit right after a miss is served.
    EXPECT_TRUE (quorvane::web::getResource ("/").has_value());
}

TEST (WebResources, EveryAnswerIsAnIndependentCopy)
{
    auto first = quorvane::web::getResource ("/js/app.js");
    const auto second = quorvane::web::getResource ("/js/app.js");
    ASSERT_TRUE (first.has_value() && second.has_value());
    ASSERT_FALSE (first->data.empty());

    // Snapshot taken before the first answer's bytes are overwritten; if the two answers shared
    // storage, the overwrite would show up here.
    const auto original = second->data;
    for (auto& b : first->data)
        b = std::byte { 0x5a };

    EXPECT_EQ (second->data, original);
    // A fresh lookup still returns the file's bytes, so writing into an earlier answer did not
    // reach what later lookups serve.
    EXPECT_EQ (quorvane::web::getResource ("/js/app.js")->data, original);
}
