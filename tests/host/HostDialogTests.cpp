// The preset bar's Save and Load buttons in the real editor, with a scripted zenity answering the
// file dialogs they open: what each dialog was asked, what the plug-in did with the answer, and
// what the page shows afterwards.
#include "EditorHarness.h"
#include "FakeDialog.h"
#include "HostParameters.h"
#include "PresetFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace juce
{
// For gtest's messages.
inline void PrintTo (const StringArray& strings, std::ostream* os)
{
    *os << "[" << strings.joinIntoString (" | ") << "]";
}

inline void PrintTo (const File& file, std::ostream* os)
{
    *os << file.getFullPathName();
}
} // namespace juce

namespace
{
using host::factoryPresetList;
using host::FakeDialog;
using host::presetsFolder;
using host::snapshot;
using host::userPresetsFolder;

// Where a person might keep preset files of their own, outside the presets folder.
juce::File elsewhere() { return host::homeFolder().getChildFile ("Elsewhere"); }

juce::StringArray factoryListWith (const juce::String& name)
{
    auto names = factoryPresetList;
    names.add (name);
    names.sort (true);
    return names;
}

std::set<juce::String> changedFiles (const std::map<juce::String, juce::String>& before,
                                     const std::map<juce::String, juce::String>& after)
{
    std::set<juce::String> changed;
    for (const auto& [path, text] : before)
        if (auto it = after.find (path); it == after.end() || it->second != text)
            changed.insert (path);
    for (const auto& [path, text] : after)
        if (before.count (path) == 0)
            changed.insert (path);
    return changed;
}

juce::String joined (const std::set<juce::String>& paths)
{
    juce::StringArray s;
    for (const auto& p : paths)
        s.add (p);
    return s.joinIntoString (", ");
}

std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters())
        values.push_back (p->getValue());
    return values;
}

// Records in the page every native call and every answer that reaches it, in order, as
// window.__nativeTraffic: { call: name, id } and { answer: name, id, result }.
const juce::String recordNativeTraffic =
    "const backend = window.__JUCE__.backend;"
    " const traffic = window.__nativeTraffic = [];"
    " const names = new Map();"
    " const emit = backend.emitEvent.bind(backend);"
    " backend.emitEvent = (id, payload) => {"
    "   if (id === '__juce__invoke') { names.set(payload.resultId, payload.name); traffic.push({ call: payload.name, id: payload.resultId }); }"
    "   return emit(id, payload);"
    " };"
    " backend.addEventListener('__juce__complete', ({ promiseId, result }) =>"
    "   traffic.push({ answer: names.get(promiseId), id: promiseId, result }));"
    " return true;";

juce::String trafficSince (int from)
{
    return "return window.__nativeTraffic.slice(" + juce::String (from) + ");";
}

// "call <name>" and "answer <name>" lines of recorded traffic.
juce::StringArray describe (const juce::var& traffic)
{
    juce::StringArray lines;
    if (auto* entries = traffic.getArray())
        for (const auto& e : *entries)
            lines.add (e.hasProperty ("call") ? "call " + e["call"].toString() : "answer " + e["answer"].toString());
    return lines;
}

int countEntries (const juce::var& traffic, const juce::String& kind, const juce::String& name)
{
    int n = 0;
    if (auto* entries = traffic.getArray())
        for (const auto& e : *entries)
            if (e[juce::Identifier (kind)].toString() == name)
                ++n;
    return n;
}

// The answers in recorded traffic to one function, in order.
juce::Array<juce::var> answersTo (const juce::var& traffic, const juce::String& name)
{
    juce::Array<juce::var> answers;
    if (auto* entries = traffic.getArray())
        for (const auto& e : *entries)
            if (e["answer"].toString() == name)
                answers.add (e["result"]);
    return answers;
}

// What the preset bar shows: its name label, and the items of its list (opened and closed again
// through the label, as a person does) with the one marked current.
struct Bar
{
    juce::String label;
    juce::StringArray list;
    juce::StringArray marked;
};

std::optional<Bar> readBar (host::EditorSession& editor)
{
    const auto r = editor.evaluate (
        "const label = document.getElementById('presetName');"
        " const dropdown = document.getElementById('presetDropdown');"
        " label.click();"
        " if (!dropdown.classList.contains('show')) return null;"
        " const items = [...dropdown.querySelectorAll('.preset-dropdown-item')];"
        " label.click();"
        " return { label: label.textContent,"
        "          list: items.map(i => i.textContent),"
        "          marked: items.filter(i => i.classList.contains('active')).map(i => i.textContent) };");
    if (! r.ok || ! r.value.isObject())
        return std::nullopt;

    const auto strings = [] (const juce::var& array)
    {
        juce::StringArray s;
        if (auto* a = array.getArray())
            for (const auto& v : *a)
                s.add (v.toString());
        return s;
    };
    return Bar { r.value["label"].toString(), strings (r.value["list"]), strings (r.value["marked"]) };
}

enum class Button { save, load };

juce::String dialogFunction (Button b) { return b == Button::save ? "savePresetWithDialog" : "loadPresetFromFile"; }
juce::String buttonId (Button b) { return b == Button::save ? "savePreset" : "loadPreset"; }

// An instance with the factory presets, its editor open with the fake dialog in place, the page's
// preset bar ready and its native traffic recorded.
class HostDialogs : public host::EditorTest
{
protected:
    void SetUp() override
    {
        host::fakeDialog();
        hostWorkingDirectory = juce::File::getCurrentWorkingDirectory();
        // What an earlier test of this process saved.
        ASSERT_TRUE (userPresetsFolder().deleteRecursively() && elsewhere().deleteRecursively());
        ASSERT_TRUE (elsewhere().createDirectory());
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (host::factoryPresetsInstalled());
        ASSERT_TRUE (openEditor());
        ASSERT_TRUE (waitForPresetBar());
    }

    // The bar shows the plug-in's name once its buttons are wired and its list is read.
    bool waitForPresetBar()
    {
        auto r = session->evaluateUntil ("return document.getElementById('presetName').textContent;",
                                         [this] (const juce::var& v) { return v.toString() == expectedLabel; }, 15000);
        if (! r.ok || r.value.toString() != expectedLabel)
            return false;
        r = session->evaluate (recordNativeTraffic);
        trafficSeen = 0;
        return r.ok;
    }

    void click (Button button)
    {
        const auto r = session->evaluate ("document.getElementById('" + buttonId (button) + "').click(); return true;");
        ASSERT_TRUE (r.ok) << r.error;
    }

    // Waits for the dialog a click opened and checks what JUCE asked it.
    std::optional<FakeDialog::Request> expectDialog (Button button, const juce::File& startFolder)
    {
        auto request = host::fakeDialog().waitForRequest();
        if (! request)
        {
            ADD_FAILURE() << "no dialog opened";
            return std::nullopt;
        }
        EXPECT_EQ (request->title(), button == Button::save ? juce::String ("Save Preset") : juce::String ("Load Preset"));
        EXPECT_EQ (request->isSave(), button == Button::save);
        EXPECT_EQ (request->startFolder, startFolder);
        // The chooser is given the "User" folder: JUCE proposes its name, and starts in it when it exists.
        EXPECT_TRUE (request->arguments.contains ("--filename=User")) << request->arguments.joinIntoString (" ");
        EXPECT_TRUE (request->arguments.contains ("--file-filter=*.json")) << request->arguments.joinIntoString (" ");
        // One file, and no question before overwriting.
        EXPECT_FALSE (request->arguments.contains ("--multiple")) << request->arguments.joinIntoString (" ");
        EXPECT_FALSE (request->arguments.contains ("--confirm-overwrite")) << request->arguments.joinIntoString (" ");
        return request;
    }

    // Waits until the page's traffic since the last call satisfies accept, then a little longer,
    // so that anything arriving late is seen too; returns that traffic and moves past it.
    juce::var settleTraffic (const std::function<bool (const juce::var&)>& accept)
    {
        const auto script = trafficSince (trafficSeen);
        auto r = session->evaluateUntil (script, accept);
        EXPECT_TRUE (r.ok && accept (r.value)) << r.error << juce::JSON::toString (r.value);
        juce::Thread::sleep (500);
        r = session->evaluate (script);
        EXPECT_TRUE (r.ok) << r.error;
        if (auto* entries = r.value.getArray())
            trafficSeen += entries->size();
        return r.value;
    }

    // A plug-in's dialog must not move the host process to another folder.
    void expectHostWorkingDirectoryKept()
    {
        EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), hostWorkingDirectory);
    }

    juce::File hostWorkingDirectory;
    juce::String expectedLabel { "Default" };
    int trafficSeen = 0;
};

bool isDialogResult (const juce::var& v, bool success, const juce::String& name)
{
    auto* object = v.getDynamicObject();
    return object != nullptr && object->getProperties().size() == 2
           && v["success"].isBool() && static_cast<bool> (v["success"]) == success
           && v["name"].isString() && v["name"].toString() == name;
}
} // namespace

TEST_F (HostDialogs, EachClosedDialogIsAnsweredOnceWithItsOutcome)
{
    auto* mix = host::findParameter (*plugin, "Mix");
    auto* swing = host::findParameter (*plugin, "Swing");
    ASSERT_TRUE (mix != nullptr && swing != nullptr);

    // Preset files of a person's own, outside the presets folder.
    const auto writePreset = [] (const juce::File& file, float mixValue, float swingValue)
    {
        return file.replaceWithText (R"({"parameters": {"mix": )" + juce::String (mixValue) + R"(, "swing": )" + juce::String (swingValue)
                                     + R"(}, "version": "1.0.0", "plugin": "Quorvane"})");
    };
    const auto mySound = elsewhere().getChildFile ("My Sound.json");
    ASSERT_TRUE (writePreset (mySound, 0.3f, 0.65f));
    const juce::String nuitEtoilee (juce::CharPointer_UTF8 ("Nuit \xc3\x89toil\xc3\xa9" "e"));   // "Nuit Étoilée"
    const auto beyondAscii = elsewhere().getChildFile (nuitEtoilee + ".json");
    ASSERT_TRUE (writePreset (beyondAscii, 0.45f, 0.2f));
    const auto notAnObject = elsewhere().getChildFile ("Listed.json");
    ASSERT_TRUE (notAnObject.replaceWithText (R"(["parameters", {"mix": 0.9}])"));

    struct Row
    {
        const char* what;
        Button button;
        juce::File startFolder;
        juce::File chosen;                 // none: the dialog is cancelled
        juce::String answeredName;         // none: answered {success: false, name: ""}
        std::optional<float> mixFromHost;  // set before the click
        juce::String label;                // the bar's name afterwards
        juce::StringArray list;            // the bar's list afterwards
        float loadedMix = 0, loadedSwing = 0;  // what a load that works sets
    };

    const auto nightDrive = userPresetsFolder().getChildFile ("Night Drive.json");
    const juce::String cafeNoir (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Noir"));   // "Café Noir"
    const auto withNightDrive = factoryListWith ("Night Drive");
    auto withBoth = withNightDrive;
    withBoth.add (cafeNoir);
    withBoth.sort (true);

    const Row rows[] = {
        { "save, cancelled, before any user preset", Button::save, presetsFolder(), {}, {}, {}, "Default", factoryPresetList },
        { "save to another folder with another extension", Button::save, presetsFolder(),
          elsewhere().getChildFile ("Night Drive.txt"), "Night Drive", {}, "Night Drive", withNightDrive },
        { "save under a factory preset's name", Button::save, userPresetsFolder(),
          userPresetsFolder().getChildFile ("Init.json"), {}, {}, "Night Drive", withNightDrive },
        { "save over an existing user preset", Button::save, userPresetsFolder(), nightDrive, "Night Drive", 0.37f, "Night Drive", withNightDrive },
        { "load, cancelled", Button::load, userPresetsFolder(), {}, {}, {}, "Night Drive", withNightDrive },
        { "load a preset file from outside the presets folder", Button::load, userPresetsFolder(),
          mySound, "My Sound", {}, "My Sound", withNightDrive, 0.3f, 0.65f },
        { "load a file that is not a JSON object", Button::load, userPresetsFolder(), notAnObject, {}, {}, "My Sound", withNightDrive },
        { "load a file that is not there", Button::load, userPresetsFolder(),
          elsewhere().getChildFile ("Gone.json"), {}, {}, "My Sound", withNightDrive },
        // Names reach the page through the web view's messages, which must carry them whole.
        { "save a name beyond ASCII", Button::save, userPresetsFolder(),
          userPresetsFolder().getChildFile (cafeNoir + ".json"), cafeNoir, {}, cafeNoir, withBoth },
        { "load a file named beyond ASCII", Button::load, userPresetsFolder(),
          beyondAscii, nuitEtoilee, {}, nuitEtoilee, withBoth, 0.45f, 0.2f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto function = dialogFunction (row.button);
        const bool succeeds = row.answeredName.isNotEmpty();

        if (row.mixFromHost)
        {
            host::setFromHost (*mix, *row.mixFromHost);
            ASSERT_TRUE (host::waitForParameter (*mix, *row.mixFromHost));
        }
        const auto filesBefore = snapshot ({ presetsFolder(), elsewhere() });
        const auto parametersBefore = parameterValues (*plugin);

        click (row.button);
        const auto request = expectDialog (row.button, row.startFolder);
        ASSERT_TRUE (request.has_value());
        if (row.chosen == juce::File())
            host::fakeDialog().cancel (*request);
        else
            host::fakeDialog().choose (*request, row.chosen);

        // One answer per closed dialog; a success makes the page read the name and list again,
        // anything else leaves it alone.
        const auto traffic = settleTraffic ([&] (const juce::var& t) {
            return countEntries (t, "answer", function) > 0 && (! succeeds || countEntries (t, "answer", "getPresetList") > 0);
        });
        juce::StringArray expectedTraffic { "call " + function, "answer " + function };
        if (succeeds)
            expectedTraffic.addArray ({ "call getCurrentPreset", "answer getCurrentPreset", "call getPresetList", "answer getPresetList" });
        EXPECT_EQ (describe (traffic), expectedTraffic);
        const auto answers = answersTo (traffic, function);
        ASSERT_EQ (answers.size(), 1);
        EXPECT_TRUE (isDialogResult (answers[0], succeeds, row.answeredName)) << juce::JSON::toString (answers[0], true);

        EXPECT_TRUE (FakeDialog::waitUntilEnded (*request));
        EXPECT_FALSE (host::fakeDialog().waitForRequest (0).has_value()) << "one click, one dialog";
        expectHostWorkingDirectoryKept();

        const auto bar = readBar (*session);
        ASSERT_TRUE (bar.has_value());
        EXPECT_EQ (bar->label, row.label);
        EXPECT_EQ (bar->list, row.list);
        EXPECT_EQ (bar->marked, row.list.contains (row.label) ? juce::StringArray { row.label } : juce::StringArray());

        // A save writes exactly the user folder's file of the base name, whatever folder and
        // extension were chosen; nothing else, and no load, writes a file.
        const auto written = changedFiles (filesBefore, snapshot ({ presetsFolder(), elsewhere() }));
        const auto savedFile = userPresetsFolder().getChildFile (row.answeredName + ".json");
        if (succeeds && row.button == Button::save)
        {
            EXPECT_EQ (written, std::set<juce::String> { savedFile.getFullPathName() });
            const auto saved = juce::JSON::parse (savedFile.loadFileAsString());
            EXPECT_NEAR (static_cast<float> (saved["parameters"]["mix"]), mix->getValue(), 0.001f);
        }
        else
        {
            EXPECT_TRUE (written.empty()) << joined (written);
        }

        // Only a load that worked changes parameters: those the file names.
        auto expectedParameters = parametersBefore;
        if (succeeds && row.button == Button::load)
        {
            ASSERT_TRUE (host::waitForParameter (*mix, row.loadedMix));
            ASSERT_TRUE (host::waitForParameter (*swing, row.loadedSwing));
            expectedParameters[(size_t) mix->getParameterIndex()] = mix->getValue();
            expectedParameters[(size_t) swing->getParameterIndex()] = swing->getValue();
        }
        EXPECT_EQ (parameterValues (*plugin), expectedParameters);
    }
}

TEST_F (HostDialogs, ReplacedDialogIsAnsweredAndClosedAndClosingTheEditorClosesItsDialog)
{
    const auto outsidePreset = elsewhere().getChildFile ("My Sound.json");
    ASSERT_TRUE (outsidePreset.replaceWithText (R"({"parameters": {"mix": 0.3}})"));
    const auto filesBefore = snapshot ({ presetsFolder(), elsewhere() });

    click (Button::save);
    const auto save = expectDialog (Button::save, presetsFolder());
    ASSERT_TRUE (save.has_value());

    // A second request replaces the open dialog: the first is closed and its request answered as
    // cancelled, once; the second stays open until its dialog closes.
    click (Button::load);
    const auto load = expectDialog (Button::load, presetsFolder());
    ASSERT_TRUE (load.has_value());
    EXPECT_TRUE (FakeDialog::waitUntilEnded (*save));
    EXPECT_FALSE (FakeDialog::hasEnded (*load));
    auto traffic = settleTraffic ([] (const juce::var& t) { return countEntries (t, "answer", "savePresetWithDialog") > 0; });
    EXPECT_EQ (describe (traffic), juce::StringArray ({ "call savePresetWithDialog", "call loadPresetFromFile", "answer savePresetWithDialog" }));
    ASSERT_EQ (answersTo (traffic, "savePresetWithDialog").size(), 1);
    EXPECT_TRUE (isDialogResult (answersTo (traffic, "savePresetWithDialog")[0], false, {}));

    host::fakeDialog().choose (*load, outsidePreset);
    traffic = settleTraffic ([] (const juce::var& t) { return countEntries (t, "answer", "getPresetList") > 0; });
    EXPECT_EQ (describe (traffic), juce::StringArray ({ "answer loadPresetFromFile", "call getCurrentPreset", "answer getCurrentPreset",
                                                        "call getPresetList", "answer getPresetList" }));
    ASSERT_EQ (answersTo (traffic, "loadPresetFromFile").size(), 1);
    EXPECT_TRUE (isDialogResult (answersTo (traffic, "loadPresetFromFile")[0], true, "My Sound"));

    // Closing the editor with a dialog open closes the dialog with it.
    click (Button::save);
    const auto abandoned = expectDialog (Button::save, presetsFolder());
    ASSERT_TRUE (abandoned.has_value());
    session.reset();
    EXPECT_TRUE (FakeDialog::waitUntilEnded (*abandoned));
    EXPECT_EQ (changedFiles (filesBefore, snapshot ({ presetsFolder(), elsewhere() })), std::set<juce::String>());

    // A new editor shows the loaded name and opens and answers dialogs as before.
    expectedLabel = "My Sound";
    ASSERT_TRUE (openEditor());
    ASSERT_TRUE (waitForPresetBar());
    click (Button::load);
    const auto again = expectDialog (Button::load, presetsFolder());
    ASSERT_TRUE (again.has_value());
    host::fakeDialog().cancel (*again);
    traffic = settleTraffic ([] (const juce::var& t) { return countEntries (t, "answer", "loadPresetFromFile") > 0; });
    EXPECT_EQ (describe (traffic), juce::StringArray ({ "call loadPresetFromFile", "answer loadPresetFromFile" }));
    EXPECT_FALSE (host::fakeDialog().waitForRequest (0).has_value());
    expectHostWorkingDirectoryKept();
}
