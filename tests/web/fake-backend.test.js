// The fake backend must behave like the editor's side of JUCE's bridge, or the page tests prove
// nothing: checked here through JUCE's own JavaScript library, as the page uses it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowserRig } from "./rig/rig.js";

const rig = useBrowserRig();

const NATIVE_FUNCTIONS = [
    "setTooltipsEnabled", "savePreset", "loadPreset", "getPresetList", "getCurrentPreset", "selectNextPreset",
    "selectPreviousPreset", "deletePreset", "isFactoryPreset", "savePresetWithDialog", "loadPresetFromFile",
    "getPluginVersion",
];

test("the initialisation data lists the twelve functions and one relay per parameter", async () => {
    const { page } = await rig.open();
    const data = await page.evaluate(() => window.__JUCE__.initialisationData);
    assert.deepEqual([...data.__juce__functions].sort(), [...NATIVE_FUNCTIONS].sort());
    assert.equal(data.__juce__sliders.length, 162);
    assert.deepEqual(data.__juce__toggles, [0, 1, 2, 3].flatMap((b) => [`band${b}_enable`, `band${b}_euc_on`]));
    assert.deepEqual(data.__juce__comboBoxes, ["rate", "band0_rate", "band1_rate", "band2_rate", "band3_rate"]);
    const all = [...data.__juce__sliders, ...data.__juce__toggles, ...data.__juce__comboBoxes];
    assert.equal(new Set(all).size, 175);
});

test("every relay reports its properties, then its value, once at load", async () => {
    const { backend } = await rig.open();
    const reports = await backend.reports();
    const byId = new Map();
    for (const r of reports)
        byId.set(r.id, [...(byId.get(r.id) ?? []), r.eventType]);
    assert.equal(byId.size, 175);
    for (const [id, events] of byId)
        assert.deepEqual(events, ["propertiesChanged", "valueChanged"], id);
});

test("the library reads the processor's ranges and defaults", async () => {
    const { page } = await rig.open();
    const read = await page.evaluate(async () => {
        const Juce = await import("/js/juce/index.js");
        const slider = (id) => {
            const s = Juce.getSliderState(id);
            return { n: s.getNormalisedValue(), v: s.getScaledValue(), numSteps: s.properties.numSteps };
        };
        return {
            mix: slider("mix"), steps: slider("steps"), attack: slider("attack"),
            crossover_1: slider("crossover_1"), crossover_2: slider("crossover_2"), crossover_3: slider("crossover_3"),
            freq_high: slider("freq_high"), euc_steps: slider("band2_euc_steps"), euc_pulses: slider("band2_euc_pulses"),
            rate: Juce.getComboBoxState("rate").getChoiceIndex(),
            rateChoices: Juce.getComboBoxState("rate").properties.choices,
            bandRateChoices: Juce.getComboBoxState("band3_rate").properties.choices.length,
            enable: Juce.getToggleState("band1_enable").getValue(),
            eucOn: Juce.getToggleState("band1_euc_on").getValue(),
            bandSteps: slider("band0_steps"),
        };
    });
    // normalised defaults of the parameter layout
    const expected = [
        ["mix", 1], ["steps", 14 / 30], ["attack", 0.1585], ["crossover_1", 0.2041], ["crossover_2", 0.3267],
        ["crossover_3", 0.6163], ["freq_high", 1], ["euc_steps", 15 / 31], ["euc_pulses", 7 / 31], ["bandSteps", 0],
    ];
    for (const [id, n] of expected)
        assert.ok(Math.abs(read[id].n - n) < 1e-4, `${id}: ${read[id].n}, expected ${n}`);
    assert.deepEqual([read.mix.numSteps, read.steps.numSteps, read.attack.numSteps, read.crossover_1.numSteps],
        [101, 31, 5001, 19981]);
    assert.equal(read.attack.v, Math.fround(5));
    assert.equal(read.rate, 4);
    assert.deepEqual(read.rateChoices, ["1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T", "1/4D", "1/8D"]);
    assert.equal(read.bandRateChoices, 11);
    assert.deepEqual([read.enable, read.eucOn], [true, false]);
});

test("a write comes back as a later report only when it changes the parameter", async () => {
    const { page, backend } = await rig.open();
    const heard = await page.evaluate(async () => {
        const Juce = await import("/js/juce/index.js");
        const heard = [];
        const swing = Juce.getSliderState("swing");
        const enable = Juce.getToggleState("band0_enable");
        const rate = Juce.getComboBoxState("rate");
        swing.valueChangedEvent.addListener(() => heard.push(["swing", swing.getScaledValue()]));
        enable.valueChangedEvent.addListener(() => heard.push(["enable", enable.getValue()]));
        rate.valueChangedEvent.addListener(() => heard.push(["rate", rate.getChoiceIndex()]));

        swing.setNormalisedValue(0.3);
        const synchronously = heard.length;
        const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
        await settle();
        swing.setNormalisedValue(0.3);      // unchanged
        swing.setNormalisedValue(0.3004);   // snaps to the same 0.3
        enable.setValue(true);              // already on
        enable.setValue(false);
        rate.setChoiceIndex(4);             // already 1/16
        rate.setChoiceIndex(9);
        await settle();
        return { synchronously, heard };
    });
    assert.equal(heard.synchronously, 0, "a report arrived within the write");
    assert.deepEqual(heard.heard.map(([id]) => id), ["swing", "enable", "rate"]);
    const [[, swing], [, enable], [, rate]] = heard.heard;
    // the parameter keeps single precision: the report carries a float, not the page's double
    assert.ok(Math.abs(swing - 0.3) < 1e-6 && swing === Math.fround(swing) && swing !== 0.3, `swing reported ${swing}`);
    assert.deepEqual([enable, rate], [false, 9]);
    assert.deepEqual(await Promise.all(["swing", "band0_enable", "rate"].map((id) => backend.plain(id))), [swing, 0, 9]);
    // every write is recorded, changing or not
    assert.equal((await backend.writes()).length, 7);
});

test("automation is reported to the page with the parameter's snapped value", async () => {
    const { page, backend } = await rig.open();
    await backend.automate("attack", 123.456);
    await backend.automate("steps", 7.4);
    const values = await page.evaluate(async () => {
        const Juce = await import("/js/juce/index.js");
        return [Juce.getSliderState("attack").getScaledValue(), Juce.getSliderState("steps").getScaledValue()];
    });
    assert.ok(Math.abs(values[0] - 123.5) < 1e-4, `attack reads ${values[0]}`);
    assert.equal(values[1], 7);
});
