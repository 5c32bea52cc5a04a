// Help tooltips: the toggle, the setting the editor restores, the texts and where they appear.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowserRig, VIEW } from "./rig/rig.js";

const rig = useBrowserRig();

const NAMES = ["SUB", "LOW", "MID", "HIGH"];

// Every text, with an element to hover that shows it.
const PANEL_TEXTS = [
    ["#euc-steps", "Euclidean Steps: The total length of the Euclidean pattern. Steps beyond this wrap around."],
    ["#euc-pulses", "Euclidean Pulses: The number of active beats distributed as evenly as possible across the pattern length."],
    ["#euc-offset-value", "Euclidean Offset: Rotates the generated pattern by this many steps, shifting where the rhythm starts."],
    ["label[for='euc-phase']", "Phase: Shifts this band's pattern read position by N steps. Creates phase-shifted polyrhythmic patterns between bands. Works in both Manual and Euclidean modes."],
    ["#euc-band-steps", "Band Steps: Override the global step count for this band (0 = follow global). Creates polymetric loops when bands have different step counts."],
];

const PAGE_TEXTS = [
    [".step-cell[data-band='1'][data-step='3']", "Step sequencer grid. Each row is a frequency band; click cells to toggle steps on/off. Active steps highlight green during playback."],
    ["#mix", "Mix: Blends between the dry (unprocessed) and wet (gated) signal. At 0% you hear only dry; at 100% only the gated output."],
    ["#steps-value", "Steps: Sets the number of active steps in the sequence (2-32). Higher values create longer, more complex patterns."],
    ["#rate", "Rate: Sets the tempo-synced note division for each step. Smaller values (1/32) create faster patterns; larger values (1/1) create slower ones. T = triplet, D = dotted."],
    ["label[for='swing']", "Swing: Delays every other step to create a shuffle/groove feel. At 0% timing is straight; higher values push odd steps later."],
    ["#attack", "Attack: Fade-in time when a step turns ON (0-500ms). Lower values create sharper onsets; higher values create gentle swells."],
    ["#release", "Release: Fade-out time when a step turns OFF (0-500ms). Lower values create sharp cuts; higher values create gentle tails."],
    ...NAMES.flatMap((name, b) => [
        [`#freq-${b}`, `${name} band: Shows the frequency range for this band. Frequencies are set by the crossover sliders between bands.`],
        [`#mute-${b}`, `Mute: Bypass the ${name} band sequencer (pass audio through unaffected).`],
        [`#solo-${b}`, `Solo: Mute all other bands so only ${name} is sequenced. Click again to unsolo.`],
        [`#band-rate-${b}`, `${name} Rate: Override the global rate for this band. "Global" follows the main Rate knob. Set a specific division for polymetric sequencing.`],
        [`.band-row[data-band='${b}'] .band-mix label`, `${name} Mix: Controls how much the volume drops on OFF steps. At 100%, OFF steps are fully silent. At 0%, no gating occurs.`],
        [`#band-mix-${b}`, `${name} Mix: Controls how much the volume drops on OFF steps. At 100%, OFF steps are fully silent. At 0%, no gating occurs.`],
    ]),
    [".band-row[data-band='2'] .clear-btn", "Clear: Resets all steps in this band to OFF."],
    [".band-row[data-band='0'] .random-btn", "Random: Fills steps with a random pattern (50% probability per step)."],
    ["#mode-3", "Mode: Click to toggle between Manual (draw your own pattern) and Euclidean (algorithmically generated rhythm)."],
    ["#expand-1", "Expand: Opens the band controls panel (Phase, Steps, and Euclidean settings)."],
    ["#divider-slider-freq_low", "Low Boundary: Sets the lowest frequency included in processing. Frequencies below this are unaffected."],
    ["#divider-slider-crossover_1", "Crossover 1: Split point between Sub and Low bands. Drag to adjust where sub frequencies end and low frequencies begin."],
    ["#divider-slider-crossover_2", "Crossover 2: Split point between Low and Mid bands. Drag to adjust the frequency boundary."],
    ["#divider-slider-crossover_3", "Crossover 3: Split point between Mid and High bands. Drag to adjust where mid frequencies end and highs begin."],
    ["#divider-slider-freq_high", "High Boundary: Sets the highest frequency included in processing. Frequencies above this are unaffected."],
];

// Elements that show no tooltip of their own nor of an ancestor.
const SILENT = ["#presetName", "#nextPreset", ".header h1", "#tooltip-toggle", "#version-label"];

const tooltipShown = (page) => page.evaluate(() => {
    const tip = document.getElementById("tooltip");
    return { visible: tip.classList.contains("visible"), text: tip.textContent };
});

const toggleState = (page) => page.evaluate(() => ({
    toggle: document.getElementById("tooltip-toggle").classList.contains("active"),
    container: document.getElementById("plugin-container").classList.contains("tooltips-enabled"),
}));

const nativeCalls = async (backend, mark) =>
    (await backend.calls(mark)).filter((c) => c.name === "setTooltipsEnabled").map((c) => c.args);

test("every element with a text shows it on hover, the innermost one winning", async () => {
    const { page } = await rig.open();
    await page.evaluate(() => window.restoreTooltipState(true));
    const seen = new Set();

    await page.click("#expand-2");
    for (const [selector, text] of PANEL_TEXTS) {
        await page.hover(selector);
        assert.deepEqual(await tooltipShown(page), { visible: true, text }, selector);
        seen.add(text);
    }
    await page.click("#euc-close");

    for (const [selector, text] of PAGE_TEXTS) {
        await page.hover(selector);
        assert.deepEqual(await tooltipShown(page), { visible: true, text }, selector);
        seen.add(text);
    }
    // 26 texts, five of which name their band: one per band each
    assert.equal(seen.size, 26 - 5 + 5 * NAMES.length);

    for (const selector of SILENT) {
        await page.hover(selector);
        assert.equal((await tooltipShown(page)).visible, false, selector);
    }
});

test("the toggle switches tooltips and hands the setting to the plug-in", async () => {
    const { page, backend } = await rig.open();
    assert.deepEqual(await toggleState(page), { toggle: false, container: false });
    await page.hover("#mute-0");
    assert.equal((await tooltipShown(page)).visible, false, "a tooltip while they are off");

    const mark = await backend.mark();
    await page.click("#tooltip-toggle");
    assert.deepEqual(await toggleState(page), { toggle: true, container: true });
    assert.equal((await tooltipShown(page)).visible, false, "switching on shows nothing by itself");

    await page.hover("#mute-0");
    assert.equal((await tooltipShown(page)).visible, true);
    const outline = await page.locator("#mute-0").evaluate((e) => getComputedStyle(e).outlineStyle);
    assert.equal(outline, "dashed");

    // switched off while one is shown: it goes at once
    await page.evaluate(() => document.getElementById("tooltip-toggle").click());
    assert.deepEqual(await toggleState(page), { toggle: false, container: false });
    assert.equal((await tooltipShown(page)).visible, false);
    await backend.settle();
    assert.deepEqual(await nativeCalls(backend, mark), [[true], [false]]);
});

test("leaving an element hides its tooltip; entering the next one shows its own", async () => {
    const { page } = await rig.open();
    await page.evaluate(() => window.restoreTooltipState(true));
    await page.hover("#mode-1");
    await page.hover(".header h1");
    assert.equal((await tooltipShown(page)).visible, false);
    await page.hover("#mode-1");
    await page.hover("#expand-1");
    assert.deepEqual(await tooltipShown(page),
        { visible: true, text: "Expand: Opens the band controls panel (Phase, Steps, and Euclidean settings)." });
});

// argument of restoreTooltipState -> tooltips on
const RESTORES = [[true, true], [false, false], [0, false], ["", false], [undefined, false], [1, true], ["yes", true]];

test("restoreTooltipState shows the setting without handing it back to the plug-in", async () => {
    const { page, backend } = await rig.open();
    const mark = await backend.mark();
    for (const [argument, on] of RESTORES) {
        await page.evaluate((a) => window.restoreTooltipState(a), argument);
        assert.deepEqual(await toggleState(page), { toggle: on, container: on }, `restoreTooltipState(${argument})`);
        await page.hover("#solo-2");
        assert.equal((await tooltipShown(page)).visible, on, `hover after restoreTooltipState(${argument})`);
        await page.hover(".header h1");
    }
    await backend.settle();
    assert.deepEqual(await nativeCalls(backend, mark), []);

    // the next click flips the restored setting
    await page.evaluate(() => window.restoreTooltipState(true));
    await page.click("#tooltip-toggle");
    await backend.settle();
    assert.deepEqual(await nativeCalls(backend, mark), [[false]]);
});

test("restoreTooltipState before the start-up is kept", async () => {
    const { page } = await rig.open({
        initScript: () => document.addEventListener("DOMContentLoaded", () => window.restoreTooltipState(true)),
    });
    assert.deepEqual(await toggleState(page), { toggle: true, container: true });
    await page.hover("#mute-1");
    assert.equal((await tooltipShown(page)).visible, true);
});

test("when the native call fails the page's setting flips all the same", async () => {
    const { page, backend } = await rig.open({ throwOn: ["setTooltipsEnabled"] });
    await page.click("#tooltip-toggle");
    assert.deepEqual(await toggleState(page), { toggle: true, container: true });
    await page.hover("#mode-0");
    assert.equal((await tooltipShown(page)).visible, true);
    assert.equal((await backend.calls()).filter((c) => c.name === "setTooltipsEnabled").length, 0);
});

// hovered element (point: where in it), how the tooltip must sit against it
const PLACEMENTS = [
    { what: "a band rate list", selector: "#band-rate-2", horizontal: "centred", vertical: "above" },
    { what: "the footer's rate list", selector: "#rate", horizontal: "centred", vertical: "above" },
    { what: "a band label at the left edge", selector: "#freq-1", horizontal: "left edge", vertical: "above" },
    { what: "an expand button at the right edge", selector: "#expand-2", horizontal: "right edge", vertical: "above" },
    { what: "the footer's first control", selector: "label[for='mix']", horizontal: "left edge", vertical: "above" },
    { what: "the grid area, whose top is near the view's", selector: ".grid-area", point: { x: 425, y: 4 },
      horizontal: "centred", vertical: "below" },
];

for (const { what, selector, point, horizontal, vertical } of PLACEMENTS) {
    test(`a tooltip for ${what} sits ${horizontal === "centred" ? "centred" : `at the ${horizontal}`}, ${vertical} it`, async () => {
        const { page } = await rig.open();
        await page.evaluate(() => window.restoreTooltipState(true));
        await page.hover(selector, point ? { position: point } : undefined);
        await page.waitForTimeout(200); // the fade-in
        const { target, tip } = await page.evaluate((sel) => {
            const box = (e) => {
                const r = e.getBoundingClientRect();
                return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
            };
            const hovered = document.querySelector(sel).closest("[data-tooltip]");
            return { target: box(hovered), tip: box(document.getElementById("tooltip")) };
        }, selector);
        const near = (a, b, message) => assert.ok(Math.abs(a - b) <= 1, `${message}: ${a}, expected ${b}`);

        assert.ok(tip.width > 50 && tip.width <= 220, `tooltip width ${tip.width}`);
        assert.ok(tip.left >= 10 - 1 && tip.right <= VIEW.width - 10 + 1, "the tooltip leaves the side margins");
        if (horizontal === "centred")
            near((tip.left + tip.right) / 2, (target.left + target.right) / 2, "tooltip centre");
        else if (horizontal === "left edge")
            near(tip.left, 10, "tooltip left edge");
        else
            near(tip.right, VIEW.width - 10, "tooltip right edge");

        if (vertical === "above") {
            near(tip.bottom, target.top - 8, "tooltip bottom");
        } else {
            assert.ok(target.top - 8 - tip.height < 0, "there was room above");
            near(tip.top, target.bottom + 8, "tooltip top");
        }
    });
}
