// The editor as a DAW opens it: its window, its page, and the bridge between page and plug-in.
#include "EditorHarness.h"
#include "FakeDialog.h"
#include "PresetFiles.h"
#include "ScriptedPlayHead.h"
#include "HostParameters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// Four bands, numbered 0 to 3 in the relay names (band0_ to band3_); the step relays use the same
// zero-based band index.
constexpr int numBands = 4;
// The number of step cells per band; expectedRelays names them s0 to s31, so the host's "B4 Step
// 32" is the relay step_b3_s31.
constexpr int maxSteps = 32;

// Collapses a JSON array from the page into a set, so the comparison ignores order and duplicates.
// A var that is not an array (void, object or string) gives an empty set rather than failing.
std::set<juce::String> asSet (const juce::var& array)
{
    std::set<juce::String> names;
    if (auto* a = array.getArray())
        for (const auto& v : *a)
            names.insert (v.toString());
    return names;
}

// Unlike asSet, this keeps order and duplicates. The tests use its size to catch a name reported
// twice, which a set comparison alone would hide. They also compare it whole against the factory
// list, where order counts.
juce::StringArray asStrings (const juce::var& array)
{
    juce::StringArray names;
    if (auto* a = array.getArray())
        for (const auto& v : *a)
            names.add (v.toString());
    return names;
}

// The identifiers expected for each relay kind, held as sets for comparison with what the page's
// initialisation data lists.
struct ExpectedRelays
{
    std::set<juce::String> sliders, toggles, combos;
};

// The relay names the page must find: every parameter identifier, by kind.
ExpectedRelays expectedRelays()
{
    ExpectedRelays e;
    // Ten global sliders. Each of the four bands adds six per-band sliders and 32 step sliders, so
    // the total is 10 + 4 × (6 + 32) = 162, the slider count the relay test checks.
    for (auto* id : { "mix", "steps", "swing", "attack", "release", "crossover_1", "crossover_2", "crossover_3", "freq_low", "freq_high" })
        e.sliders.insert (id);
    // The global rate combo plus one combo per band makes five combo boxes; the two toggles per
    // band make eight toggles.
    e.combos.insert ("rate");
    for (int b = 0; b < numBands; ++b)
    {
        // Band prefixes are zero-based: "band0_" is the band the host lists as "Band 1 (Sub)".
        const auto prefix = "band" + juce::String (b) + "_";
        e.toggles.insert (prefix + "enable");
        e.toggles.insert (prefix + "euc_on");
        e.combos.insert (prefix + "rate");
        for (auto* suffix : { "depth", "euc_steps", "euc_pulses", "euc_offset", "phase_offset", "steps" })
            e.sliders.insert (prefix + suffix);
        // Step relays don't use the band prefix. Band 2, step 5 is "step_b2_s5".
        for (int s = 0; s < maxSteps; ++s)
            e.sliders.insert ("step_b" + juce::String (b) + "_s" + juce::String (s));
    }
    return e;
}

// Accepts only a real boolean true. A truthy number or string such as 1 or "true" counts as false,
// so a function that answers with the wrong type fails the check.
bool isTrue (const juce::var& v) { return v.isBool() && static_cast<bool> (v); }

// {"success": false, "name": ""}, in whatever order the members arrive.
bool isCancelledDialogAnswer (const juce::var& v)
{
    auto* object = v.getDynamicObject();
    // Exactly two properties are required, so an answer with extra members fails. The name must be
    // a string and empty; a missing or void name does not pass.
    return object != nullptr && object->getProperties().size() == 2
           && v["success"].isBool() && ! static_cast<bool> (v["success"])
           && v["name"].isString() && v["name"].toString().isEmpty();
}

// A slider state of the page maps normalised values with its parameter's range only once the
// attachment's properties have reached it.
bool waitForSliderProperties (host::EditorSession& editor, const juce::String& id)
{
    // Polls the page until the slider state's properties carry a non-empty name, which shows the
    // attachment has sent them. The id is quoted with single quotes so that it sits inside the
    // JavaScript call.
    const auto r = editor.evaluateUntil (host::withJuce ("return Juce.getSliderState(" + id.quoted ('\'') + ").properties.name;"),
                                         [] (const juce::var& v) { return v.toString().isNotEmpty(); });
    // Both conditions must hold: an evaluation that ran but never saw a name still gives false.
    return r.ok && r.value.toString().isNotEmpty();
}

juce::String tooltipToggleIsActive()
{
    // Returned as script text for evaluate or evaluateUntil. The page marks the tooltip toggle as
    // on by giving it the 'active' class.
    return "return document.getElementById('tooltip-toggle').classList.contains('active');";
}

// Wraps the page's updatePlayhead so that window.__playheadCalls records every call the editor makes.
host::JsResult recordPlayheadCalls (host::EditorSession& editor)
{
    // The original function is kept and called after each call is recorded, so the page still
    // updates. The arguments of each call are stored as one array. Only calls made after this
    // script runs are seen.
    return editor.evaluate ("window.__playheadCalls = [];"
                            " const original = window.updatePlayhead;"
                            " window.updatePlayhead = (...args) => { window.__playheadCalls.push(args); original(...args); };"
                            " return true;");
}
} // namespace

// Each test gets an instance of its own; most open its editor at once.
using HostEditor = host::EditorTest;

TEST_F (HostEditor, OpensFixedSizeAndShowsTheEmbeddedPage)
{
    ASSERT_TRUE (openEditor());
    auto& editor = *session;

    // location.href shows the page was served at the resource provider's root; innerWidth and
    // innerHeight are the page's CSS viewport.
    const auto r = editor.evaluate ("return [location.href, window.innerWidth, window.innerHeight];");
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.value[0].toString(), juce::String ("juce://juce.backend/"));
    EXPECT_EQ (static_cast<int> (r.value[1]), 850);
    EXPECT_EQ (static_cast<int> (r.value[2]), 550);

    // The native editor must match the page's viewport, 850 × 550.
    const auto bounds = editor.editorBounds();
    EXPECT_EQ (bounds.getWidth(), 850);
    EXPECT_EQ (bounds.getHeight(), 550);

    // The style sheet came through the resource provider too.
    const auto sheets = editor.evaluate ("return document.styleSheets.length === 1 && document.styleSheets[0].cssRules.length > 0;");
    EXPECT_TRUE (sheets.ok && isTrue (sheets.value)) << sheets.error;

    EXPECT_TRUE (host::saveScreenshot ("editor.png"));
}

TEST_F (HostEditor, PageFindsEveryRelayByKindAndTheTwelveFunctions)
{
    ASSERT_TRUE (openEditor());
    auto& editor = *session;

    // The relay and function names are read from the initialisation data the page receives,
    // grouped under one key per kind.
    const auto r = editor.evaluate ("const d = window.__JUCE__.initialisationData;"
                                    " return [d.__juce__sliders, d.__juce__toggles, d.__juce__comboBoxes, d.__juce__functions];");
    ASSERT_TRUE (r.ok) << r.error;

    const auto expected = expectedRelays();
    // These sizes come from asStrings, so a duplicated name is caught. The set comparisons below
    // then check each name, regardless of order.
    EXPECT_EQ (asStrings (r.value[0]).size(), 162);
    EXPECT_EQ (asStrings (r.value[1]).size(), 8);
    EXPECT_EQ (asStrings (r.value[2]).size(), 5);
    EXPECT_EQ (asSet (r.value[0]), expected.sliders);
    EXPECT_EQ (asSet (r.value[1]), expected.toggles);
    EXPECT_EQ (asSet (r.value[2]), expected.combos);

    const std::set<juce::String> functions { "setTooltipsEnabled", "savePreset", "loadPreset", "getPresetList",
                                             "getCurrentPreset", "selectNextPreset", "selectPreviousPreset", "deletePreset",
                                             "isFactoryPreset", "savePresetWithDialog", "loadPresetFromFile", "getPluginVersion" };
    // Twelve names and a twelve-member set: equal sizes mean no function is listed twice.
    EXPECT_EQ (asStrings (r.value[3]).size(), 12);
    EXPECT_EQ (asSet (r.value[3]), functions);
}

TEST_F (HostEditor, NativeFunctionsWithoutTheirArgumentAnswerFalse)
{
    ASSERT_TRUE (openEditor());
    auto& editor = *session;

    // Each row holds a native function, the argument text placed inside its call, and the expected
    // answer. An empty args string calls the function with no argument.
    struct Call { const char* name; const char* args; juce::var expected; };
    const Call calls[] = {
        { "getPluginVersion", "", "1.16.2" },
        { "getPluginVersion", "'ignored', 3", "1.16.2" },
        { "savePreset", "", false },
        { "loadPreset", "", false },
        { "deletePreset", "", false },
        { "isFactoryPreset", "", false },
        { "setTooltipsEnabled", "", false },
        // The answer says an argument came, not which state was stored.
        { "setTooltipsEnabled", "false", true },
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE (juce::String (call.name) + "(" + call.args + ")");
        const auto r = host::callNative (editor, call.name, call.args);
        ASSERT_TRUE (r.ok) << r.error;
        // The type check on the next line makes sure a bool came back exactly where a bool was
        // expected, not merely a value that compares equal.
        EXPECT_TRUE (r.value == call.expected) << juce::JSON::toString (r.value).toStdString();
        EXPECT_EQ (r.value.isBool(), call.expected.isBool());
    }

    // Nothing was written by the calls without a name.
    EXPECT_FALSE (host::homeFolder().getChildFile ("Library/Quorvane/Presets/User").exists());
}

TEST_F (HostEditor, PageEditsReachParametersAndParameterChangesReachThePage)
{
    ASSERT_TRUE (openEditor());
    auto& editor = *session;

    // Parameters are found by their display names, while the page addresses the same ones by relay
    // identifier ('mix', 'band0_enable', 'rate').
    auto* mix = host::findParameter (*plugin, "Mix");
    auto* enable = host::findParameter (*plugin, "Band 1 (Sub) Enable");
    auto* rate = host::findParameter (*plugin, "Rate");
    ASSERT_TRUE (mix != nullptr && enable != nullptr && rate != nullptr);

    // The page's states get their parameters' properties (range, choices) from the attachments.
    auto r = editor.evaluateUntil (host::withJuce ("return [Juce.getSliderState('mix').properties.name,"
                                                   " Juce.getToggleState('band0_enable').properties.name,"
                                                   " Juce.getComboBoxState('rate').properties.choices.length];"),
                                   [] (const juce::var& v) { return v[0].toString() == "Mix" && v[1].toString().isNotEmpty() && static_cast<int> (v[2]) == 10; });
    ASSERT_TRUE (r.ok) << r.error;
    // Checked after the wait, because the wait only required some non-empty name for the toggle.
    EXPECT_EQ (r.value[1].toString(), juce::String ("Band 1 (Sub) Enable"));

    // Page -> relay -> parameter, for each kind of relay.
    r = editor.evaluate (host::withJuce ("Juce.getSliderState('mix').setNormalisedValue(0.25);"
                                              " Juce.getToggleState('band0_enable').setValue(false);"
                                              " Juce.getComboBoxState('rate').setChoiceIndex(3);"
                                              " return true;"));
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (host::waitForParameter (*mix, 0.25f)) << mix->getValue();
    EXPECT_TRUE (host::waitForParameter (*enable, 0.0f)) << enable->getValue();
    // Rate has ten choices (indices 0 to 9), so choice index 3 maps to the normalised value 3 / 9
    // ≈ 0.333, which the parameter shows as "1/8".
    EXPECT_TRUE (host::waitForParameter (*rate, 3.0f / 9.0f)) << rate->getValue();
    EXPECT_EQ (rate->getCurrentValueAsText(), juce::String ("1/8"));

    // Parameter (set by the host) -> relay -> page.
    host::setFromHost (*mix, 0.75f);
    // Each host-side set must travel back through its relay. 7 / 9 is choice index 7 of the ten,
    // the index the page must then report.
    host::setFromHost (*enable, 1.0f);
    host::setFromHost (*rate, 7.0f / 9.0f);
    r = editor.evaluateUntil (host::withJuce ("return [Juce.getSliderState('mix').getNormalisedValue(),"
                                              " Juce.getToggleState('band0_enable').getValue(),"
                                              " Juce.getComboBoxState('rate').getChoiceIndex()];"),
                              [] (const juce::var& v) {
                                  // The slider is compared within 0.005, because the normalised
                                  // value need not come back bit-exact after the round trip; the
                                  // toggle and combo values must match exactly.
                                  return std::abs (static_cast<double> (v[0]) - 0.75) < 0.005 && isTrue (v[1])
                                         && static_cast<int> (v[2]) == 7;
                              });
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_NEAR (static_cast<double> (r.value[0]), 0.75, 0.005);
    EXPECT_TRUE (isTrue (r.value[1]));
    EXPECT_EQ (static_cast<int> (r.value[2]), 7);

    // A step cell's slider follows its own parameter only.
    auto* step = host::findParameter (*plugin, "B4 Step 32");
    ASSERT_NE (step, nullptr);
    host::setFromHost (*step, 0.5f);
    // Reading the neighbouring cell as well shows the change reached only band 3's step 31, while
    // s30 stays at 0.
    r = editor.evaluateUntil (host::withJuce ("return [Juce.getSliderState('step_b3_s31').getNormalisedValue(),"
                                              " Juce.getSliderState('step_b3_s30').getNormalisedValue()];"),
                              [] (const juce::var& v) { return std::abs (static_cast<double> (v[0]) - 0.5) < 0.01; });
    EXPECT_NEAR (static_cast<double> (r.value[0]), 0.5, 0.01);
    EXPECT_NEAR (static_cast<double> (r.value[1]), 0.0, 0.001);
}

TEST_F (HostEditor, PlayheadIsPushedBeforeAnythingIsPlayed)
{
    ASSERT_TRUE (openEditor());
    auto& editor = *session;

    // The wrapper has to be installed first, because only calls made after it exists are recorded.
    auto r = recordPlayheadCalls (editor);
    ASSERT_TRUE (r.ok) << r.error;

    // Five or more calls arrive before any block is processed, so the editor pushes the playhead
    // on its own. Each call must carry four zero steps and no signal.
    r = editor.evaluateUntil ("return window.__playheadCalls;",
                              [] (const juce::var& v) { return v.getArray() != nullptr && v.getArray()->size() >= 5; });
    ASSERT_TRUE (r.ok) << r.error;
    ASSERT_GE (r.value.getArray()->size(), 5);
    for (const auto& call : *r.value.getArray())
        EXPECT_EQ (juce::JSON::toString (call, true), juce::String ("[0, 0, 0, 0, false]"));
}

TEST_F (HostEditor, PlayheadCarriesTheStepsThePlugInPublishes)
{
    ASSERT_TRUE (openEditor());
    auto& editor = *session;

    // A fixed seed makes the noise the same on every run.
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    auto r = recordPlayheadCalls (editor);
    ASSERT_TRUE (r.ok) << r.error;
    // What the editor last handed to the page's updatePlayhead.
    const auto lastCall = "const c = window.__playheadCalls.at(-1); return c ? { steps: c.slice(0, 4), hasSignal: c[4] } : null;";

    // At 120 BPM, 1/16 steps and 16 steps per bar, beat 2.25 is step 9 in every band.
    ScriptedPlayHead playHead;
    // 2.25 quarter notes × 4 sixteenths per quarter = 9, so every band stepping in sixteenths
    // reports step 9.
    playHead.ppq = 2.25;
    // The play head is attached before processBlock so that the block reads ppq from it.
    plugin->setPlayHead (&playHead);
    // Noise makes the block non-silent, which is what sets hasSignal.
    host::fillWithNoise (buffer, random);
    plugin->processBlock (buffer, midi);

    r = editor.evaluateUntil (lastCall, [] (const juce::var& v) {
        return juce::JSON::toString (v["steps"], true) == "[9, 9, 9, 9]" && isTrue (v["hasSignal"]);
    });
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_EQ (juce::JSON::toString (r.value["steps"], true), juce::String ("[9, 9, 9, 9]"));
    EXPECT_TRUE (isTrue (r.value["hasSignal"]));

    // A silent block clears the signal flag, and the page hears of it.
    buffer.clear();
    // The cleared buffer is processed with the same play head, so only the signal flag changes.
    plugin->processBlock (buffer, midi);
    // Detached afterwards so the plug-in keeps no pointer to the local playHead, which is
    // destroyed at the end of the test.
    plugin->setPlayHead (nullptr);
    r = editor.evaluateUntil (lastCall, [] (const juce::var& v) { return v["hasSignal"].isBool() && ! static_cast<bool> (v["hasSignal"]); });
    EXPECT_TRUE (r.ok && r.value["hasSignal"].isBool() && ! static_cast<bool> (r.value["hasSignal"])) << r.error;
}

TEST_F (HostEditor, StoredTooltipSettingReachesEachNewPage)
{
    ASSERT_TRUE (openEditor());
    // The setting must outlive this editor: session.reset() destroys it, and the check is made on
    // a page built afterwards for the same plugin.
    auto r = host::callNative (*session, "setTooltipsEnabled", "true");
    ASSERT_TRUE (r.ok && isTrue (r.value)) << r.error;
    session.reset();

    // The new editor's first ticks come long before its page has loaded (the web view's helper
    // process starts first): the setting must arrive all the same.
    host::EditorSession editor (*plugin);
    // isTrue is passed directly as the predicate, with a 15000 ms limit that covers the slow first
    // page load.
    r = editor.evaluateUntil (tooltipToggleIsActive(), isTrue, 15000);
    ASSERT_TRUE (r.ok && isTrue (r.value)) << r.error;

    // Once the page has it, the timer leaves the page's own choice alone.
    r = editor.evaluate ("document.getElementById('tooltip-toggle').classList.remove('active');"
                         " await new Promise(resolve => setTimeout(resolve, 500));"
                         " return document.getElementById('tooltip-toggle').classList.contains('active');");
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_FALSE (isTrue (r.value));

    // Switched off, the next page is not switched on.
    r = host::callNative (editor, "setTooltipsEnabled", "false");
    // The answer true only confirms the argument arrived. The effect is checked on the reopened
    // page.
    ASSERT_TRUE (r.ok && isTrue (r.value)) << r.error;
    editor.close();
    host::EditorSession reopened (*plugin);
    ASSERT_TRUE (reopened.waitForPage());
    // The 300 ms wait gives the editor time to push a setting, if it were going to, before the
    // class is read.
    r = reopened.evaluate ("await new Promise(resolve => setTimeout(resolve, 300));" + tooltipToggleIsActive());
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_FALSE (isTrue (r.value));
}

TEST_F (HostEditor, UnknownResourceIsRefusedAndLogged)
{
    ASSERT_TRUE (openEditor());
    auto& editor = *session;

    // Declared outside the lambda, so both results are still available after standard error has
    // been captured.
    host::JsResult known, unknown;
    // Both fetches run while standard error is captured, so the log holds only what these two
    // requests produced.
    const auto log = host::captureStandardError ([&] {
        known = editor.evaluate ("const r = await fetch('/css/styles.css'); return [r.ok, (await r.text()).length];");
        unknown = editor.evaluate ("try { const r = await fetch('/no-such-file.txt'); return r.ok ? 'served' : 'status ' + r.status; }"
                                   " catch (e) { return 'failed'; }");
        // No wait needed: the plug-in writes its line before it answers the request.
    });

    ASSERT_TRUE (known.ok && unknown.ok) << known.error << unknown.error;
    EXPECT_TRUE (isTrue (known.value[0]));
    EXPECT_GT (static_cast<int> (known.value[1]), 0);
    // Either a non-ok status or a failed fetch counts as a refusal; only a served answer fails.
    EXPECT_NE (unknown.value.toString(), juce::String ("served"));

    // Counting exact lines requires exactly one log line for the unknown path, so a request logged
    // twice or not at all both fail.
    int lines = 0;
    for (const auto& line : juce::StringArray::fromLines (log))
        if (line == "Quorvane: Resource not found: /no-such-file.txt")
            ++lines;
    EXPECT_EQ (lines, 1) << log;
    EXPECT_FALSE (log.contains ("Resource not found: /css/styles.css")) << log;
}

// JUCE's own file browser, the dialog of a desktop without zenity or kdialog (HostDialogTests
// answers zenity's).
TEST_F (HostEditor, ReplacedDialogRequestIsAnsweredAndClosingWithADialogOpenIsSafe)
{
    if (host::FakeDialog::isInstalled())
        GTEST_SKIP() << "this process put a scripted zenity on its PATH, so JUCE shows no browser of its own;"
                        " run this test in a process of its own, as ctest does";
    ASSERT_TRUE (openEditor());
    auto& editor = *session;

    // __answers collects each dialog's promise result. The script doesn't await the promise, so
    // evaluate returns while the dialog stays open.
    auto r = editor.evaluate (host::withJuce ("window.__answers = {};"
                                              " Juce.getNativeFunction('savePresetWithDialog')().then(a => window.__answers.save = a);"
                                              " return true;"));
    ASSERT_TRUE (r.ok) << r.error;
    // Waits until one "Save Preset" window exists before the second request is made, so that
    // request replaces a dialog that is actually open.
    ASSERT_EQ (host::waitForWindowCount ("Save Preset", 1), 1);
    EXPECT_TRUE (host::saveScreenshot ("save-dialog.png"));

    // A second request replaces the open dialog; the first request is answered as cancelled.
    r = editor.evaluate (host::withJuce ("Juce.getNativeFunction('loadPresetFromFile')().then(a => window.__answers.load = a);"
                                         " return true;"));
    ASSERT_TRUE (r.ok) << r.error;
    r = editor.evaluateUntil ("return window.__answers.save ?? null;", [] (const juce::var& v) { return v.isObject(); });
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (isCancelledDialogAnswer (r.value)) << juce::JSON::toString (r.value, true);

    EXPECT_EQ (host::waitForWindowCount ("Load Preset", 1), 1);
    EXPECT_EQ (host::countWindowsNamed ("Save Preset"), 0);
    r = editor.evaluate ("return window.__answers.load ?? null;");
    // JSON null arrives as a void var, so a load request that is still pending reads as void here.
    EXPECT_TRUE (r.ok && r.value.isVoid()) << "the open dialog's request must still be open";

    // Closing the editor with the dialog open closes the dialog with it.
    session.reset();
    // Allows up to 5000 ms for the dialog window to disappear after the editor is destroyed.
    EXPECT_EQ (host::waitForWindowCount ("Load Preset", 0, 5000), 0);

    // Nothing was saved or loaded (the editor makes the User folder a dialog opens in), and the
    // plug-in opens a working editor again.
    EXPECT_EQ (host::homeFolder().getChildFile ("Library/Quorvane/Presets/User").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // A new session on the same plugin shows the plug-in can still open an editor.
    // getPluginVersion is used because it needs no argument and touches no file.
    host::EditorSession again (*plugin);
    ASSERT_TRUE (again.waitForPage());
    r = host::callNative (again, "getPluginVersion");
    EXPECT_TRUE (r.ok && r.value.toString() == "1.16.2") << r.error;
}

TEST_F (HostEditor, OpenAndCloseTwentyTimes)
{
    // The parameter is looked up once; each pass of the loop creates and destroys an EditorSession
    // on the same plugin.
    auto* mix = host::findParameter (*plugin, "Mix");
    ASSERT_NE (mix, nullptr);

    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE ("opening " + juce::String (i + 1));
        // Scoped to the loop body, so each editor closes at the end of its pass before the next
        // one opens.
        host::EditorSession editor (*plugin);
        ASSERT_TRUE (editor.waitForPage());
        // Every other page sets a parameter before its editor closes.
        if (i % 2 == 1)
        {
            // A normalised value set before the properties arrive would not be mapped through the
            // parameter's range, so the test waits for them first.
            ASSERT_TRUE (waitForSliderProperties (editor, "mix"));
            // Odd passes set 0.05, 0.15 and so on up to 0.95. Pass 19 is the last odd pass, which
            // is why the fresh page below expects 0.95.
            const auto value = 0.05f * (float) i;
            // The float is turned into decimal text and pasted into the script.
            const auto r = editor.evaluate (host::withJuce ("Juce.getSliderState('mix').setNormalisedValue("
                                                            + juce::String (value) + "); return true;"));
            ASSERT_TRUE (r.ok) << r.error;
            EXPECT_TRUE (host::waitForParameter (*mix, value));
        }
    }

    // The last value set lives on in the processor and reaches a fresh page.
    ASSERT_TRUE (openEditor());
    const auto r = session->evaluateUntil (host::withJuce ("return Juce.getSliderState('mix').getNormalisedValue();"),
                                           [] (const juce::var& v) { return std::abs (static_cast<double> (v) - 0.95) < 0.005; });
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_NEAR (static_cast<double> (r.value), 0.95, 0.005);
}

TEST_F (HostEditor, TwoInstancesShowTwoIndependentEditors)
{
    // first refers to the fixture's plugin, whose editor openEditor opens; second is a separately
    // loaded instance that has no fixture session.
    auto& first = plugin;
    auto second = host::loadPlugin();
    ASSERT_NE (second, nullptr);

    ASSERT_TRUE (openEditor());
    auto& a = *session;
    host::EditorSession b (*second);
    ASSERT_TRUE (waitForSliderProperties (a, "swing"));
    // Each page needs its swing properties before it is edited, otherwise the normalised value
    // would not be mapped.
    ASSERT_TRUE (b.waitForPage() && waitForSliderProperties (b, "swing"));

    // The two pages set different values, 0.2 and 0.8, so each edit is seen to land only on its
    // own instance.
    auto r = a.evaluate (host::withJuce ("Juce.getSliderState('swing').setNormalisedValue(0.2); return true;"));
    ASSERT_TRUE (r.ok) << r.error;
    r = b.evaluate (host::withJuce ("Juce.getSliderState('swing').setNormalisedValue(0.8); return true;"));
    ASSERT_TRUE (r.ok) << r.error;

    auto* swingA = host::findParameter (*first, "Swing");
    auto* swingB = host::findParameter (*second, "Swing");
    ASSERT_TRUE (swingA != nullptr && swingB != nullptr);
    EXPECT_TRUE (host::waitForParameter (*swingA, 0.2f)) << swingA->getValue();
    EXPECT_TRUE (host::waitForParameter (*swingB, 0.8f)) << swingB->getValue();

    // A host change to one instance reaches only its own page.
    host::setFromHost (*swingA, 0.4f);
    r = a.evaluateUntil (host::withJuce ("return Juce.getSliderState('swing').getNormalisedValue();"),
                         [] (const juce::var& v) { return std::abs (static_cast<double> (v) - 0.4) < 0.005; });
    EXPECT_NEAR (static_cast<double> (r.value), 0.4, 0.005);
    r = b.evaluate (host::withJuce ("return Juce.getSliderState('swing').getNormalisedValue();"));
    // Read directly rather than polled: b must still hold its own 0.8.
    EXPECT_NEAR (static_cast<double> (r.value), 0.8, 0.005);

    // The tooltip setting belongs to one instance.
    r = host::callNative (a, "setTooltipsEnabled", "true");
    ASSERT_TRUE (r.ok && isTrue (r.value)) << r.error;
    // Both editors close before reopening, so each new page gets the setting from its own
    // instance.
    a.close();
    b.close();
    host::EditorSession a2 (*first);
    host::EditorSession b2 (*second);
    // Only the first instance had tooltips switched on, so only a2's page turns the toggle active.
    // b2 waits and must stay off.
    r = a2.evaluateUntil (tooltipToggleIsActive(), isTrue, 15000);
    EXPECT_TRUE (r.ok && isTrue (r.value)) << r.error;
    ASSERT_TRUE (b2.waitForPage());
    r = b2.evaluate ("await new Promise(resolve => setTimeout(resolve, 300));" + tooltipToggleIsActive());
    EXPECT_TRUE (r.ok && ! isTrue (r.value)) << r.error;
}

namespace
{
using host::presetsFolder;

// An open editor on an instance whose preset manager has installed the factory presets.
class HostEditorPresets : public host::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Stops here if the base setup failed, because the checks below need what it creates.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (host::factoryPresetsInstalled());
        ASSERT_TRUE (openEditor());
    }
};
} // namespace

TEST_F (HostEditorPresets, FunctionsWorkOnThePresetsFolder)
{
    auto& editor = *session;

    // The expected factory list, in order. asStrings keeps order, so the comparison checks order
    // as well.
    const auto& factory = host::factoryPresetList;
    auto r = host::callNative (editor, "getPresetList");
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (asStrings (r.value), factory);

    struct Call { const char* name; const char* args; juce::var expected; };
    const Call calls[] = {
        { "getCurrentPreset", "", "Default" },
        { "isFactoryPreset", "'Init'", true },
        { "isFactoryPreset", "'My Groove'", false },
        // A name beyond ASCII travels whole, to the plug-in and back.
        { "savePreset", "'Caf\\u00e9 Noir'", true },
        { "getCurrentPreset", "", juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Noir")) },
        { "deletePreset", "'Caf\\u00e9 Noir'", true },
        { "savePreset", "'My Groove', 'ignored'", true },
        { "getCurrentPreset", "", "My Groove" },
        { "loadPreset", "'Init'", true },
        { "getCurrentPreset", "", "Init" },
        // Selecting names a preset without loading it.
        { "selectNextPreset", "", "My Groove" },
        { "selectNextPreset", "", "My Groove" },
        { "selectPreviousPreset", "", "Hi-Hat Chop" },
        { "getCurrentPreset", "", "Init" },
        { "savePreset", "'Init'", false },
        { "deletePreset", "'Init'", false },
        { "loadPreset", "'No Such Preset'", false },
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE (juce::String (call.name) + "(" + call.args + ")");
        r = host::callNative (editor, call.name, call.args);
        ASSERT_TRUE (r.ok) << r.error;
        EXPECT_TRUE (r.value == call.expected) << juce::JSON::toString (r.value).toStdString();
    }

    // Only savePreset's first argument names the file, so the second argument, 'ignored', must
    // create nothing.
    const auto saved = presetsFolder().getChildFile ("User/My Groove.json");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (presetsFolder().getChildFile ("User/ignored.json").exists());
    r = host::callNative (editor, "getPresetList");
    EXPECT_TRUE (asStrings (r.value).contains ("My Groove"));

    // Deleting the user preset returns the list to exactly the factory list.
    r = host::callNative (editor, "deletePreset", "'My Groove'");
    EXPECT_TRUE (r.ok && isTrue (r.value)) << r.error;
    EXPECT_FALSE (saved.exists());
    r = host::callNative (editor, "getPresetList");
    EXPECT_EQ (asStrings (r.value), factory);
}

TEST_F (HostEditorPresets, HostileNamesAreRefusedAndTouchNoFile)
{
    auto& editor = *session;

    // Bait files where escaping names would land, relative to the user folder and absolute.
    const auto home = host::homeFolder();
    // Bait files sit inside the presets folder and at other places under home that an escaping
    // name could reach. Each is written first, so any write, load or delete through such a name
    // would change or remove it.
    const juce::File baits[] = { presetsFolder().getChildFile ("bait.json"), home.getChildFile ("Library/Quorvane/bait.json"),
                                 home.getChildFile ("bait.json"), home.getChildFile ("absolute-bait.json") };
    for (const auto& bait : baits)
        ASSERT_TRUE (bait.replaceWithText ("{\"bait\": true}"));
    // A user preset for a name with a separator to reach.
    ASSERT_TRUE (host::callNative (editor, "savePreset", "'Keep'").value == juce::var (true));

    // A snapshot of everything under home, taken after the baits and Keep exist. Any change made
    // by the calls below would differ from it at the end.
    const auto before = host::snapshot ({ home });
    const auto absolute = home.getChildFile ("absolute-bait").getFullPathName();
    // "User/../Keep" and "sub/Keep" aim at the saved Keep preset through a separator, and "~" and
    // "~/bait" check whether home expansion is applied.
    const juce::String names[] = { "../bait", "../../bait", "../../../../bait", "..", ".", "User/../Keep", "sub/Keep",
                                   absolute, "/", "Keep/", "~", "~/bait" };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // JSON::toString quotes and escapes each name, so it reaches the page as one JavaScript
        // string literal.
        const auto arg = juce::JSON::toString (name);
        // Each name is tried on all three functions that touch files, and every call must answer
        // false.
        for (auto* function : { "savePreset", "deletePreset", "loadPreset" })
        {
            const auto r = host::callNative (editor, function, arg);
            ASSERT_TRUE (r.ok) << r.error;
            EXPECT_TRUE (r.value == juce::var (false)) << function << " answered " << juce::JSON::toString (r.value);
        }
    }

    // The whole home tree must match the snapshot: no bait changed or removed, and nothing new
    // written.
    EXPECT_EQ (host::snapshot ({ home }), before);
    const auto r = host::callNative (editor, "getCurrentPreset");
    // Keep is still the current preset, so the refused loads and saves left it unchanged.
    EXPECT_EQ (r.value.toString(), juce::String ("Keep"));
}
