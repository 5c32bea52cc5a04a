#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <set>

// The preset dialogs without a person: JUCE's Linux file chooser runs zenity when `which` finds
// it, or kdialog in a KDE session, and scripted ones (fake-dialog/) put first on PATH stand in for
// them. Each dialog the plug-in opens becomes a request the test reads and answers.
namespace host
{
class FakeDialog
{
public:
    struct Request
    {
        int pid = 0;
        juce::String program;          // "zenity" or "kdialog"
        juce::File workingDirectory;   // the one JUCE started it in
        juce::StringArray arguments;   // as JUCE passed them

        // Read from the arguments as the program reads them: the folder the dialog shows first,
        // and the file name it proposes (empty for none; an open dialog selects that file).
        juce::File opensIn;
        juce::String proposedName;

        juce::String title() const;
        bool isSave() const;
    };

    // The program this process's dialogs run: kdialog when QUORVANE_FAKE_DIALOG=kdialog (a KDE
    // session is then set up for JUCE), zenity otherwise.
    static juce::String program();

    // Waits for a dialog opened since the last one returned; nothing when none opens in time. A
    // sanitizer build on a loaded machine was seen to take over 10 s: JUCE forks the whole host
    // to look for the dialog programs before it starts one.
    std::optional<Request> waitForRequest (int timeoutMs = 30000);

    // Closes the dialog as if the user chose that file.
    void choose (const Request&, const juce::File& chosen);
    // Closes the dialog as if the user cancelled it.
    void cancel (const Request&);

    // Whether the dialog's process has ended and been reaped (JUCE kills it when its chooser goes
    // first).
    static bool hasEnded (const Request&);
    static bool waitUntilEnded (const Request&, int timeoutMs = 5000);

    // Whether this process has put the fake on its PATH.
    static bool isInstalled();

private:
    friend FakeDialog& fakeDialog();
    FakeDialog();
    ~FakeDialog();

    void answer (const Request&, const juce::String& text);

    juce::File folder;
    std::set<int> returned;
};

// Puts the fake first on this process's PATH on first use. JUCE decides once per process whether
// a native dialog exists, so call it before the process opens its first dialog; from then on the
// process never shows JUCE's own file browser.
FakeDialog& fakeDialog();
} // namespace host
