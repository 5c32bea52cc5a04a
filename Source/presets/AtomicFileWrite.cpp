#include "AtomicFileWrite.h"

namespace quorvane::presets
{
namespace
{
juce::MemoryBlock encode (const juce::String& text)
{
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        out.writeText (text, false, false, "\r\n");
    }
    return bytes;
}

// Deletes the temporary file unless it has been renamed over the target.
struct TemporaryBeside
{
    explicit TemporaryBeside (const juce::File& target)
        // A short name of its own: one built from the target's name would pass the file
        // system's name length limit before the target's does.
        : file (target.getParentDirectory().getNonexistentChildFile (
              ".save-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()), ".tmp", false))
    {
    }

    ~TemporaryBeside()
    {
        if (file.exists())
            file.deleteFile();
    }

    juce::File file;
};

bool writeAll (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;

    if (! out.write (bytes.getData(), bytes.getSize()))
        return false;

    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    const auto bytes = encode (text);
    TemporaryBeside temp (target);

    if (! writeAll (temp.file, bytes))
        return false;

    // A short write (a full disk) can pass unreported; the size on disk cannot.
    if (temp.file.getSize() != (juce::int64) bytes.getSize())
        return false;

    return temp.file.replaceFileIn (target);
}
} // namespace quorvane::presets
