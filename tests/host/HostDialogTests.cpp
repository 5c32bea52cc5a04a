// The preset bar's Save and Load buttons in the real editor, with a scripted zenity answering the
// file dialogs they open: what each dialog was asked, what the plug-in did with the answer, and
// what the page shows afterwards.
#include "EditorHarness.h"
#include "FakeDialog.h"
#include "HostParameters.h"
#include "PresetFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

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

// A preset file as a person might keep one.
juce::String presetText (float mix, float swing)
{
    return R"({"parameters": {"mix": )" + juce::String (mix) + R"(, "swing": )" + juce::String (swing)
           + R"(}, "version": "1.0.0", "plugin": "Quorvane"})";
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
        prepareFolders();
        if (HasFatalFailure())
            return;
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
    std::optional<FakeDialog::Request> expectDialog (Button button)
    {
        auto request = host::fakeDialog().waitForRequest();
        if (! request)
        {
            ADD_FAILURE() << "no dialog opened";
            return std::nullopt;
        }
        EXPECT_EQ (request->title(), button == Button::save ? juce::String ("Save Preset") : juce::String ("Load Preset"));
        EXPECT_EQ (request->isSave(), button == Button::save);
        EXPECT_EQ (request->opensIn, userPresetsFolder()) << request->arguments.joinIntoString (" ");
        EXPECT_EQ (request->proposedName, juce::String()) << request->arguments.joinIntoString (" ");
        EXPECT_TRUE (request->arguments.contains ("--file-filter=*.json")) << request->arguments.joinIntoString (" ");
        // One file, and no question before overwriting.
        EXPECT_FALSE (request->arguments.contains ("--multiple")) << request->arguments.joinIntoString (" ");
        EXPECT_FALSE (request->arguments.contains ("--confirm-overwrite")) << request->arguments.joinIntoString (" ");
        return request;
    }

    // Waits until the page's traffic since the last call satisfies accept; then makes one more
    // call of its own and waits for its answer, which the plug-in sends after anything it had
    // already sent, so an answer too many is seen too. Returns the traffic but that call and
    // moves past it.
    juce::var settleTraffic (const std::function<bool (const juce::var&)>& accept)
    {
        auto r = session->evaluateUntil (trafficSince (trafficSeen), accept);
        EXPECT_TRUE (r.ok && accept (r.value)) << r.error << juce::JSON::toString (r.value);

        r = session->evaluate (host::withJuce ("await Juce.getNativeFunction('getPluginVersion')();"
                                               " const traffic = window.__nativeTraffic;"
                                               " const marker = traffic.findLast(e => e.call === 'getPluginVersion').id;"
                                               " for (let i = traffic.length - 1; i >= 0; --i)"
                                               "   if (traffic[i].id === marker) traffic.splice(i, 1);"
                                               " return traffic.slice(" + juce::String (trafficSeen) + ");"));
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

    // Puts files into the emptied folders before the editor opens.
    virtual void prepareFolders() {}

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

namespace
{
// Where the dialog's answer points.
enum class Place { cancelled, user, elsewhere };

// One closed dialog: the rows start alike, from a fresh instance whose current preset is
// "Default", with the factory presets and the given user presets, and with the files of
// outsideFiles in a folder outside the presets folder.
struct DialogRow
{
    const char* name;
    Button button;
    std::vector<const char*> given;   // user presets before the click, UTF-8
    Place place;
    const char* chosen;               // the file chosen there, UTF-8
    const char* answeredName;         // UTF-8; empty: answered {success: false, name: ""}
    float mixFromHost = -1.0f;        // set before the click unless negative
};

void PrintTo (const DialogRow& row, std::ostream* os) { *os << row.name; }

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Preset files of a person's own, outside the presets folder, and what loading one sets.
struct OutsideFile
{
    const char* name;   // UTF-8
    juce::String text;
    float mix = 0, swing = 0;
};

const std::vector<OutsideFile>& outsideFiles()
{
    static const std::vector<OutsideFile> files {
        { "My Sound.json", presetText (0.3f, 0.65f), 0.3f, 0.65f },
        { "Nuit \xc3\x89toil\xc3\xa9" "e.json", presetText (0.45f, 0.2f), 0.45f, 0.2f },
        { "Listed.json", R"(["parameters", {"mix": 0.9}])" },
    };
    return files;
}

const DialogRow dialogRows[] = {
    { "SaveCancelledBeforeAnyUserPreset", Button::save, {}, Place::cancelled, "", "" },
    { "SaveToAnotherFolderWithAnotherExtension", Button::save, {}, Place::elsewhere, "Night Drive.txt", "Night Drive" },
    { "SaveUnderAFactoryPresetsName", Button::save, { "Night Drive" }, Place::user, "Init.json", "" },
    { "SaveOverAnExistingUserPreset", Button::save, { "Night Drive" }, Place::user, "Night Drive.json", "Night Drive", 0.37f },
    { "LoadCancelled", Button::load, { "Night Drive" }, Place::cancelled, "", "" },
    { "LoadAPresetFileFromOutsideThePresetsFolder", Button::load, { "Night Drive" }, Place::elsewhere, "My Sound.json", "My Sound" },
    { "LoadAFileThatIsNotAJsonObject", Button::load, { "Night Drive" }, Place::elsewhere, "Listed.json", "" },
    { "LoadAFileThatIsNotThere", Button::load, { "Night Drive" }, Place::elsewhere, "Gone.json", "" },
    // Names reach the page through the web view's messages, which must carry them whole.
    { "SaveANameBeyondAscii", Button::save, { "Night Drive" }, Place::user, "Caf\xc3\xa9 Noir.json", "Caf\xc3\xa9 Noir" },
    { "LoadAFileNamedBeyondAscii", Button::load, { "Night Drive", "Caf\xc3\xa9 Noir" }, Place::elsewhere,
      "Nuit \xc3\x89toil\xc3\xa9" "e.json", "Nuit \xc3\x89toil\xc3\xa9" "e" },
};

class HostDialogOutcome : public HostDialogs,
                          public ::testing::WithParamInterface<DialogRow>
{
protected:
    void prepareFolders() override
    {
        for (const auto& file : outsideFiles())
            ASSERT_TRUE (elsewhere().getChildFile (utf8 (file.name)).replaceWithText (file.text));
        for (const auto& name : givenUserPresets())
        {
            ASSERT_TRUE (userPresetsFolder().createDirectory());
            ASSERT_TRUE (userPresetsFolder().getChildFile (name + ".json").replaceWithText (presetText (0.5f, 0.5f)));
        }
    }

    juce::StringArray givenUserPresets() const
    {
        juce::StringArray names;
        for (auto* name : GetParam().given)
            names.add (utf8 (name));
        return names;
    }
};
} // namespace

TEST_P (HostDialogOutcome, ClosedDialogIsAnsweredOnceWithItsOutcome)
{
    const auto& row = GetParam();
    auto* mix = host::findParameter (*plugin, "Mix");
    auto* swing = host::findParameter (*plugin, "Swing");
    ASSERT_TRUE (mix != nullptr && swing != nullptr);

    const auto function = dialogFunction (row.button);
    const auto answeredName = utf8 (row.answeredName);
    const bool succeeds = answeredName.isNotEmpty();
    const auto chosen = row.place == Place::user        ? userPresetsFolder().getChildFile (utf8 (row.chosen))
                        : row.place == Place::elsewhere ? elsewhere().getChildFile (utf8 (row.chosen))
                                                        : juce::File();

    if (row.mixFromHost >= 0.0f)
    {
        host::setFromHost (*mix, row.mixFromHost);
        ASSERT_TRUE (host::waitForParameter (*mix, row.mixFromHost));
    }
    const auto filesBefore = snapshot ({ presetsFolder(), elsewhere() });
    const auto parametersBefore = parameterValues (*plugin);

    click (row.button);
    const auto request = expectDialog (row.button);
    ASSERT_TRUE (request.has_value());
    if (row.place == Place::cancelled)
        host::fakeDialog().cancel (*request);
    else
        host::fakeDialog().choose (*request, chosen);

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
    EXPECT_TRUE (isDialogResult (answers[0], succeeds, answeredName)) << juce::JSON::toString (answers[0], true);

    EXPECT_TRUE (FakeDialog::waitUntilEnded (*request));
    EXPECT_FALSE (host::fakeDialog().waitForRequest (0).has_value()) << "one click, one dialog";
    expectHostWorkingDirectoryKept();

    // The bar shows the preset that resulted, or still "Default"; its list holds what the folders hold.
    auto list = factoryPresetList;
    list.addArray (givenUserPresets());
    if (succeeds && row.button == Button::save)
        list.addIfNotAlreadyThere (answeredName);
    list.sort (true);
    const auto label = succeeds ? answeredName : juce::String ("Default");
    const auto bar = readBar (*session);
    ASSERT_TRUE (bar.has_value());
    EXPECT_EQ (bar->label, label);
    EXPECT_EQ (bar->list, list);
    EXPECT_EQ (bar->marked, list.contains (label) ? juce::StringArray { label } : juce::StringArray());

    // A save writes exactly the user folder's file of the base name, whatever folder and
    // extension were chosen; nothing else, and no load, writes a file.
    const auto written = changedFiles (filesBefore, snapshot ({ presetsFolder(), elsewhere() }));
    const auto savedFile = userPresetsFolder().getChildFile (answeredName + ".json");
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
        const auto loaded = std::find_if (outsideFiles().begin(), outsideFiles().end(),
                                          [&] (const OutsideFile& f) { return utf8 (f.name) == chosen.getFileName(); });
        ASSERT_NE (loaded, outsideFiles().end());
        ASSERT_TRUE (host::waitForParameter (*mix, loaded->mix));
        ASSERT_TRUE (host::waitForParameter (*swing, loaded->swing));
        expectedParameters[(size_t) mix->getParameterIndex()] = mix->getValue();
        expectedParameters[(size_t) swing->getParameterIndex()] = swing->getValue();
    }
    EXPECT_EQ (parameterValues (*plugin), expectedParameters);
}

INSTANTIATE_TEST_SUITE_P (Rows, HostDialogOutcome, ::testing::ValuesIn (dialogRows),
                          [] (const ::testing::TestParamInfo<DialogRow>& row) { return std::string (row.param.name); });

TEST_F (HostDialogs, ReplacedDialogIsAnsweredAndClosedAndClosingTheEditorClosesItsDialog)
{
    const auto outsidePreset = elsewhere().getChildFile ("My Sound.json");
    ASSERT_TRUE (outsidePreset.replaceWithText (R"({"parameters": {"mix": 0.3}})"));
    const auto filesBefore = snapshot ({ presetsFolder(), elsewhere() });

    click (Button::save);
    const auto save = expectDialog (Button::save);
    ASSERT_TRUE (save.has_value());

    // A second request replaces the open dialog: the first is closed and its request answered as
    // cancelled, once; the second stays open until its dialog closes.
    click (Button::load);
    const auto load = expectDialog (Button::load);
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
    const auto abandoned = expectDialog (Button::save);
    ASSERT_TRUE (abandoned.has_value());
    session.reset();
    EXPECT_TRUE (FakeDialog::waitUntilEnded (*abandoned));
    EXPECT_EQ (changedFiles (filesBefore, snapshot ({ presetsFolder(), elsewhere() })), std::set<juce::String>());

    // A new editor shows the loaded name and opens and answers dialogs as before.
    expectedLabel = "My Sound";
    ASSERT_TRUE (openEditor());
    ASSERT_TRUE (waitForPresetBar());
    click (Button::load);
    const auto again = expectDialog (Button::load);
    ASSERT_TRUE (again.has_value());
    host::fakeDialog().cancel (*again);
    traffic = settleTraffic ([] (const juce::var& t) { return countEntries (t, "answer", "loadPresetFromFile") > 0; });
    EXPECT_EQ (describe (traffic), juce::StringArray ({ "call loadPresetFromFile", "answer loadPresetFromFile" }));
    EXPECT_FALSE (host::fakeDialog().waitForRequest (0).has_value());
    expectHostWorkingDirectoryKept();
}

namespace
{
// Where a preset dialog opens, before the first user preset is saved too; and where the User
// folder can't be made (a file of that name is in its place), in the presets folder.
enum class UserFolder
{
    exists,
    missing,
    blockedByAFile,
};

struct StartRow
{
    const char* name;
    Button button;
    UserFolder userFolder;
};

void PrintTo (const StartRow& row, std::ostream* os) { *os << row.name; }

const StartRow startRows[] = {
    { "Save", Button::save, UserFolder::exists },
    { "SaveBeforeTheUserFolderExists", Button::save, UserFolder::missing },
    { "Load", Button::load, UserFolder::exists },
    { "LoadBeforeTheUserFolderExists", Button::load, UserFolder::missing },
    { "SaveWhereTheUserFolderCannotBeMade", Button::save, UserFolder::blockedByAFile },
};

// Also run by a ctest entry of its own with kdialog in place of zenity (see CMakeLists.txt).
class HostDialogStart : public HostDialogs,
                        public ::testing::WithParamInterface<StartRow>
{
protected:
    void prepareFolders() override
    {
        switch (GetParam().userFolder)
        {
            case UserFolder::exists:
                ASSERT_TRUE (userPresetsFolder().createDirectory());
                ASSERT_TRUE (userPresetsFolder().getChildFile ("Night Drive.json").replaceWithText (presetText (0.5f, 0.5f)));
                break;
            case UserFolder::missing:
                break;
            case UserFolder::blockedByAFile:
                ASSERT_TRUE (presetsFolder().createDirectory());
                ASSERT_TRUE (userPresetsFolder().replaceWithText ("not a folder"));
                break;
        }
    }
};
} // namespace

TEST_P (HostDialogStart, OpensInTheUserFolderWithNoNameProposed)
{
    const auto& row = GetParam();
    ASSERT_EQ (userPresetsFolder().exists(), row.userFolder != UserFolder::missing);
    const auto filesBefore = snapshot ({ presetsFolder() });

    std::optional<FakeDialog::Request> request;
    const auto log = host::captureStandardError ([&] {
        click (row.button);
        request = host::fakeDialog().waitForRequest();
    });
    ASSERT_TRUE (request.has_value()) << "no dialog opened";
    const auto arguments = request->arguments.joinIntoString (" ");
    EXPECT_EQ (request->program, FakeDialog::program());
    EXPECT_EQ (request->isSave(), row.button == Button::save) << arguments;
    // Pressing Enter in a Save dialog that proposes a name saves a preset of that name.
    const auto blocked = row.userFolder == UserFolder::blockedByAFile;
    EXPECT_EQ (request->opensIn, blocked ? presetsFolder() : userPresetsFolder()) << arguments;
    EXPECT_EQ (request->proposedName, juce::String()) << arguments;
    EXPECT_EQ (log.contains ("[Editor] the User folder could not be made"), blocked) << log;
    // Started where the host is, which is where the host stays.
    EXPECT_EQ (request->workingDirectory, hostWorkingDirectory);
    expectHostWorkingDirectoryKept();

    host::fakeDialog().cancel (*request);
    EXPECT_TRUE (FakeDialog::waitUntilEnded (*request));
    // The editor made the folder, unless it could not, and wrote nothing.
    EXPECT_EQ (userPresetsFolder().isDirectory(), ! blocked);
    EXPECT_EQ (changedFiles (filesBefore, snapshot ({ presetsFolder() })), std::set<juce::String>());
}

INSTANTIATE_TEST_SUITE_P (Rows, HostDialogStart, ::testing::ValuesIn (startRows),
                          [] (const ::testing::TestParamInfo<StartRow>& row) { return std::string (row.param.name); });
