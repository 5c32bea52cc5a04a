// The whole page in the real editor: mouse events on the page reach the hosted plug-in's
// parameters, the host's changes and the rendered playhead reach the page's cells.
#include "EditorHarness.h"
#include "HostParameters.h"
#include "ScriptedPlayHead.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioProcessorParameter& parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    auto* p = host::findParameter (plugin, name);
    if (p == nullptr)
        throw std::runtime_error (("no parameter " + name).toStdString());
    return *p;
}

// JavaScript: mouse events as a pointer produces them, on page elements found by selector.
const juce::String mouseHelpers =
    "const fire = (target, type, x, y, buttons) => target.dispatchEvent(new MouseEvent(type,"
    " { bubbles: true, cancelable: true, view: window, clientX: x, clientY: y, button: 0, buttons }));\n"
    "const centre = (e) => { const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; };\n"
    // a press on an element, moves of the pointer by dy (px, negative upwards), a release
    "const press = (selector, ...moves) => {\n"
    "  const e = document.querySelector(selector); const [x, y] = centre(e);\n"
    "  fire(e, 'mousedown', x, y, 1);\n"
    "  for (const dy of moves) fire(document, 'mousemove', x, y + dy, 1);\n"
    "  fire(document, 'mouseup', x, y + (moves.at(-1) ?? 0), 0);\n"
    "};\n";

// Waits until the page's start-up has built the grid.
bool waitForGrid (host::EditorSession& editor)
{
    const auto r = editor.evaluateUntil ("return document.querySelectorAll('.step-cell').length;",
                                         [] (const juce::var& v) { return static_cast<int> (v) == 128; },
                                         15000);
    return r.ok && static_cast<int> (r.value) == 128;
}

// Waits until the plug-in's initial values have reached the page's relays (they answer
// asynchronously, later in slower builds); until then a toggle reads false and a click on it
// would toggle from the wrong value. A fresh instance has every band enabled.
bool waitForInitialValues (host::EditorSession& editor)
{
    const auto r = editor.evaluateUntil (host::withJuce ("return [0, 1, 2, 3].every(b => Juce.getToggleState(`band${b}_enable`).getValue());"),
                                         [] (const juce::var& v) { return v.isBool() && static_cast<bool> (v); },
                                         15000);
    return r.ok && static_cast<bool> (r.value);
}

juce::String json (const juce::var& v) { return juce::JSON::toString (v, true); }

// An instance with its editor open and the page's grid built.
class HostPage : public host::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (openEditor());
        ASSERT_TRUE (waitForGrid (*session));
        ASSERT_TRUE (waitForInitialValues (*session));
    }
};
} // namespace

TEST_F (HostPage, MouseOnCellsMuteModeAndDividerSetsTheParameters)
{
    auto& editor = *session;

    auto& clicked = parameter (*plugin, "B3 Step 6");
    auto& dragged = parameter (*plugin, "B1 Step 4");
    auto& lowEnable = parameter (*plugin, "Band 2 (Low) Enable");
    auto& highEuclidean = parameter (*plugin, "Band 4 (High) Euclidean");
    auto& crossover2 = parameter (*plugin, "Crossover 2 (Low|Mid)");
    const auto crossover2Before = crossover2.getValue();

    auto r = editor.evaluate (mouseHelpers
                              + "press('.step-cell[data-band=\"2\"][data-step=\"5\"]');\n"
                                "press('.step-cell[data-band=\"0\"][data-step=\"3\"]', -2, -20, -50);\n"
                                "fire(document.getElementById('mute-1'), 'click', 0, 0, 0);\n"
                                "fire(document.getElementById('mode-3'), 'click', 0, 0, 0);\n"
                                "const divider = document.getElementById('divider-slider-crossover_2');\n"
                                "divider.value = '400';\n"
                                "divider.dispatchEvent(new Event('input', { bubbles: true }));\n"
                                "return true;");
    ASSERT_TRUE (r.ok) << r.error;

    EXPECT_TRUE (host::waitForParameter (clicked, 1.0f)) << clicked.getValue();
    EXPECT_TRUE (host::waitForParameter (dragged, 0.5f)) << dragged.getValue();
    EXPECT_TRUE (host::waitForParameter (lowEnable, 0.0f)) << lowEnable.getValue();
    EXPECT_TRUE (host::waitForParameter (highEuclidean, 1.0f)) << highEuclidean.getValue();
    EXPECT_TRUE (host::waitForParameter (crossover2, 0.4f)) << crossover2.getValue() << ", was " << crossover2Before;

    // The plug-in's reports bring the page in line: the indicator switches only on them.
    r = editor.evaluateUntil ("return [document.getElementById('mode-3').textContent,"
                              " document.getElementById('mute-1').classList.contains('active'),"
                              " document.querySelector('.band-row[data-band=\"1\"]').classList.contains('muted'),"
                              " document.getElementById('freq-1').textContent];",
                              [] (const juce::var& v) { return v[0].toString() == "Euclidean"; });
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (json (r.value), juce::String ("[\"Euclidean\", true, true, \"120 Hz - 962 Hz\"]"));
}

TEST_F (HostPage, HostChangesRedrawTheCells)
{
    auto& editor = *session;

    host::setFromHost (parameter (*plugin, "B1 Step 2"), 0.5f);
    host::setFromHost (parameter (*plugin, "B1 Step 9"), 1.0f);
    host::setFromHost (parameter (*plugin, "Steps"), (8.0f - 2.0f) / 30.0f);
    host::setFromHost (parameter (*plugin, "Band 3 (Mid) Euc Steps"), (8.0f - 1.0f) / 31.0f);
    host::setFromHost (parameter (*plugin, "Band 3 (Mid) Euc Pulses"), (3.0f - 1.0f) / 31.0f);
    host::setFromHost (parameter (*plugin, "Band 3 (Mid) Euclidean"), 1.0f);
    host::setFromHost (parameter (*plugin, "Band 4 (High) Steps"), 12.0f / 32.0f);

    const auto read = "const cells = (b) => [...document.querySelectorAll(`.step-cell[data-band=\"${b}\"]`)];\n"
                      "return {\n"
                      "  active: cells(0).filter(c => c.classList.contains('active')).map(c => [Number(c.dataset.step), c.style.getPropertyValue('--vel')]),\n"
                      "  hits: cells(2).filter(c => c.classList.contains('euclidean-active')).map(c => Number(c.dataset.step)),\n"
                      "  mode: document.getElementById('mode-2').textContent,\n"
                      "  visible: [0, 1, 2, 3].map(b => cells(b).filter(c => getComputedStyle(c).display !== 'none').length),\n"
                      "};";
    auto r = editor.evaluateUntil (read, [] (const juce::var& v) {
        return v["mode"].toString() == "Euclidean" && v["active"].size() == 2 && static_cast<int> (v["visible"][3]) == 12
               && static_cast<int> (v["visible"][0]) == 8;
    });
    ASSERT_TRUE (r.ok) << r.error;
    const auto active = r.value["active"];
    ASSERT_EQ (active.size(), 2) << json (r.value);
    EXPECT_EQ (static_cast<int> (active[0][0]), 1);
    EXPECT_NEAR (active[0][1].toString().getDoubleValue(), 50.0, 0.01);
    EXPECT_EQ (static_cast<int> (active[1][0]), 8);
    EXPECT_NEAR (active[1][1].toString().getDoubleValue(), 100.0, 0.01);
    // (8, 3) is 00100101, repeated over the 32 cells
    EXPECT_EQ (json (r.value["hits"]), juce::String ("[2, 5, 7, 10, 13, 15, 18, 21, 23, 26, 29, 31]"));
    EXPECT_EQ (json (r.value["visible"]), juce::String ("[8, 8, 8, 12]"));
}

TEST_F (HostPage, RenderedPlayheadHighlightsThePlayingStepAndAScreenshotShowsThePage)
{
    auto& editor = *session;

    // A pattern drawn with the mouse, the second band Euclidean.
    auto r = editor.evaluate (mouseHelpers
                              + "for (let s = 0; s < 16; s += 2) press(`.step-cell[data-band=\"0\"][data-step=\"${s}\"]`, -10 - (s * 6) % 90);\n"
                                "for (const s of [0, 3, 6, 10, 12]) press(`.step-cell[data-band=\"2\"][data-step=\"${s}\"]`);\n"
                                "for (let s = 1; s < 16; s += 4) press(`.step-cell[data-band=\"3\"][data-step=\"${s}\"]`, -70);\n"
                                "fire(document.getElementById('mode-1'), 'click', 0, 0, 0);\n"
                                "return true;");
    ASSERT_TRUE (r.ok) << r.error;
    ASSERT_TRUE (host::waitForParameter (parameter (*plugin, "Band 2 (Low) Euclidean"), 1.0f));

    // At 120 BPM, 1/16 steps and 16 steps, beat 2.25 is step 9 in every band.
    ScriptedPlayHead playHead;
    playHead.ppq = 2.25;
    plugin->setPlayHead (&playHead);
    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    host::fillWithNoise (buffer, random);
    plugin->processBlock (buffer, midi);

    const auto playing = "return [0, 1, 2, 3].map(b => [...document.querySelectorAll(`.step-cell[data-band=\"${b}\"]`)]"
                         ".filter(c => c.classList.contains('playing')).map(c => Number(c.dataset.step)));";
    r = editor.evaluateUntil (playing, [] (const juce::var& v) { return json (v) == "[[9], [9], [9], [9]]"; });
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_EQ (json (r.value), juce::String ("[[9], [9], [9], [9]]"));

    // A band playing its own step count moves to its own step.
    host::setFromHost (parameter (*plugin, "Band 3 (Mid) Steps"), 4.0f / 32.0f);
    playHead.ppq = 2.5;
    host::fillWithNoise (buffer, random);
    plugin->processBlock (buffer, midi);
    r = editor.evaluateUntil (playing, [] (const juce::var& v) { return json (v) == "[[10], [10], [2], [10]]"; });
    EXPECT_EQ (json (r.value), juce::String ("[[10], [10], [2], [10]]"));

    EXPECT_TRUE (host::saveScreenshot ("editor-page.png"));

    // Without signal every highlight goes.
    buffer.clear();
    plugin->processBlock (buffer, midi);
    plugin->setPlayHead (nullptr);
    r = editor.evaluateUntil (playing, [] (const juce::var& v) { return json (v) == "[[], [], [], []]"; });
    EXPECT_EQ (json (r.value), juce::String ("[[], [], [], []]"));
}
