#pragma once

// Helpers for the preset and state tests: a private home folder, a log catcher, a snapshot of
// everything the host's state carries, and two ways to make file writes really fail (also when
// the tests run as root, who ignores permission bits).
#include "LogCapture.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace presettest
{
// Points HOME at a fresh, empty folder while it lives.
class ScopedHome
{
public:
    ScopedHome()
        : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {})),
          folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quorvane-preset-home-" + juce::String (::getpid()) + "-"
                                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        // Test processes run side by side: the name must be this one's alone.
        jassert (! folder.exists());
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File home() const { return folder; }
    juce::File presets() const { return folder.getChildFile ("Library/Quorvane/Presets"); }
    juce::File factory() const { return presets().getChildFile ("Factory"); }
    juce::File user() const { return presets().getChildFile ("User"); }

private:
    juce::String previous;
    juce::File folder;
};

// Everything the host's state carries: the 175 normalised values, the preset name, the tooltips.
struct Snapshot
{
    std::vector<float> values;
    juce::String presetName;
    bool tooltips = false;

    static Snapshot of (QuorvaneAudioProcessor& p)
    {
        Snapshot s;
        for (auto* parameter : p.getParameters())
            s.values.push_back (parameter->getValue());
        s.presetName = p.presetManager.getCurrentPresetName();
        s.tooltips = p.tooltipsEnabled.load();
        return s;
    }

    bool operator== (const Snapshot& other) const
    {
        return values == other.values && presetName == other.presetName && tooltips == other.tooltips;
    }
};

inline juce::RangedAudioParameter& parameter (QuorvaneAudioProcessor& p, const juce::String& id)
{
    auto* found = p.apvts.getParameter (id);
    if (found == nullptr)
        throw std::runtime_error (("no parameter " + id).toStdString());
    return *found;
}

// True when every parameter sits at its default (within float rounding of a snapped value).
inline ::testing::AssertionResult allAtDefaults (QuorvaneAudioProcessor& p)
{
    for (auto* param : p.getParameters())
        if (std::abs (param->getValue() - param->getDefaultValue()) > 1.0e-6f)
            return ::testing::AssertionFailure() << param->getName (64) << " is " << param->getValue()
                                                 << ", default " << param->getDefaultValue();
    return ::testing::AssertionSuccess();
}

inline juce::StringArray childNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// Any write in this process fails once a file would grow past maxBytes (a full disk). Root is
// bound by it too. The signal the kernel sends on that is ignored while it lives.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        auto limit = saved;
        limit.rlim_cur = maxBytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
        savedHandler = std::signal (SIGXFSZ, SIG_IGN);
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, savedHandler);
    }

private:
    rlimit saved {};
    void (*savedHandler) (int) = nullptr;
};

// No file can be created in or deleted from folder while it lives: the folder loses its write
// permission and, when the tests run as root, this thread's file-system identity becomes the
// unprivileged "nobody", which permission bits do bind.
class ScopedUnwritableFolder
{
public:
    explicit ScopedUnwritableFolder (const juce::File& f) : folder (f)
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0555);
        if (::geteuid() == 0)
            ::setfsuid (65534);
    }

    ~ScopedUnwritableFolder()
    {
        if (::geteuid() == 0)
            ::setfsuid (0);
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

private:
    juce::File folder;
};

// Proves that a failure technique really stops a write here, so no test passes because
// nothing failed.
inline bool canWriteFileIn (const juce::File& folder, size_t bytes = 16 * 1024)
{
    const auto probe = folder.getChildFile ("write-probe.bin");
    juce::MemoryBlock data (bytes, true);
    bool ok = false;
    {
        juce::FileOutputStream out (probe);
        ok = out.openedOk() && out.write (data.getData(), data.getSize());
        out.flush();
        ok = ok && out.getStatus().wasOk();
    }
    ok = ok && probe.getSize() == (juce::int64) bytes;
    probe.deleteFile();
    return ok;
}
} // namespace presettest

namespace presettest
{
// A state blob in JUCE's binary XML layout around any text; length overrides the length field.
inline juce::MemoryBlock blobAround (const juce::String& xmlText, std::optional<juce::int32> length = std::nullopt)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    const auto utf8 = xmlText.toUTF8();
    const auto size = (juce::int32) utf8.sizeInBytes() - 1;
    out.writeInt (length.value_or (size));
    out.write (utf8.getAddress(), (size_t) size);
    out.writeByte (0);
    out.flush();
    return blob;
}

inline void restore (QuorvaneAudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

inline juce::String xmlOf (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}
} // namespace presettest
