// The crossover and boundary dividers and the bands' frequency labels.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowserRig } from "./rig/rig.js";
import { normalise } from "./rig/parameters.js";

const rig = useBrowserRig();

const FREQ_IDS = ["freq_low", "crossover_1", "crossover_2", "crossover_3", "freq_high"];
const DEFAULTS = { freq_low: 20, crossover_1: 120, crossover_2: 500, crossover_3: 4000, freq_high: 20000 };

const labels = (page) => page.evaluate(() => [0, 1, 2, 3].map((b) => document.getElementById(`freq-${b}`).textContent));
const positions = (page, ids = FREQ_IDS) =>
    page.evaluate((list) => list.map((id) => Number(document.getElementById(`divider-slider-${id}`).value)), ids);
const position = (id, hz) => Math.round(normalise(id, hz) * 1000);

// 19950 / 1000 lies just below 19.95 as a double
const FORMATS = [
    [20, "20 Hz"], [120, "120 Hz"], [999.5, "1000 Hz"], [999.4, "999 Hz"], [1000, "1 kHz"], [1150, "1.1 kHz"],
    [1250, "1.3 kHz"], [1999, "2.0 kHz"], [2000, "2 kHz"], [4000, "4 kHz"], [4050, "4.0 kHz"], [4500, "4.5 kHz"],
    [12345, "12.3 kHz"], [19950, "19.9 kHz"], [20000, "20 kHz"],
];

test("formatFreq writes whole hertz below 1 kHz and kilohertz with one decimal unless whole", async () => {
    const { page } = await rig.open();
    const texts = await page.evaluate(async (values) => {
        const { formatFreq } = await import("/js/app.js");
        return values.map(formatFreq);
    }, FORMATS.map(([hz]) => hz));
    assert.deepEqual(FORMATS.map(([hz], i) => [hz, texts[i]]), FORMATS);
});

test("the dividers are range inputs 0..1000 at their parameters' positions; the labels show the ranges", async () => {
    const { page } = await rig.open();
    const inputs = await page.evaluate((ids) => ids.map((id) => {
        const input = document.getElementById(`divider-slider-${id}`);
        return [input.type, input.min, input.max, input.step, input.className, input.parentElement.className];
    }), FREQ_IDS);
    assert.deepEqual(inputs, FREQ_IDS.map((id) =>
        ["range", "0", "1000", "1", "", id.startsWith("freq") ? "freq-boundary" : "crossover-divider"]));
    assert.deepEqual(await positions(page), FREQ_IDS.map((id) => position(id, DEFAULTS[id])));
    assert.deepEqual(await labels(page), ["20 Hz - 120 Hz", "120 Hz - 500 Hz", "500 Hz - 4 kHz", "4 kHz - 20 kHz"]);
});

// host settings -> the four labels; the dividers show each parameter at its own position
const AUTOMATION = [
    { values: { crossover_1: 80, crossover_2: 1150, crossover_3: 12345 },
      labels: ["20 Hz - 80 Hz", "80 Hz - 1.1 kHz", "1.1 kHz - 12.3 kHz", "12.3 kHz - 20 kHz"] },
    { values: { crossover_2: 1999, crossover_3: 2000, freq_low: 35, freq_high: 16000 },
      labels: ["35 Hz - 120 Hz", "120 Hz - 2.0 kHz", "2.0 kHz - 2 kHz", "2 kHz - 16 kHz"] },
    // crossovers out of order: the labels show them sorted
    { values: { crossover_1: 800, crossover_2: 300, crossover_3: 4000 },
      labels: ["20 Hz - 300 Hz", "300 Hz - 800 Hz", "800 Hz - 4 kHz", "4 kHz - 20 kHz"] },
    { values: { crossover_1: 9000, crossover_2: 500, crossover_3: 1250 },
      labels: ["20 Hz - 500 Hz", "500 Hz - 1.3 kHz", "1.3 kHz - 9 kHz", "9 kHz - 20 kHz"] },
    // outer limits are shown as they stand, even inside the crossovers
    { values: { freq_low: 500, freq_high: 3000 },
      labels: ["500 Hz - 120 Hz", "120 Hz - 500 Hz", "500 Hz - 4 kHz", "4 kHz - 3 kHz"] },
];

for (const { values, labels: expected } of AUTOMATION) {
    test(`automation of ${JSON.stringify(values)} moves the dividers and the labels, writing nothing`, async () => {
        const { page, backend } = await rig.open();
        const mark = await backend.mark();
        for (const [id, hz] of Object.entries(values))
            await backend.automate(id, hz);
        const settings = { ...DEFAULTS, ...values };
        assert.deepEqual(await positions(page), FREQ_IDS.map((id) => position(id, settings[id])));
        assert.deepEqual(await labels(page), expected);
        assert.deepEqual(await backend.writes(mark), []);
    });
}

// settings before the input, the divider's new position, the frequency the parameter gets, the
// position the divider stops at (its own when not stopped) and the labels after
const D = ["20 Hz - 120 Hz", "120 Hz - 500 Hz", "500 Hz - 4 kHz", "4 kHz - 20 kHz"];
const INPUTS = [
    { id: "crossover_2", to: 400, hz: 962, note: "between its neighbours",
      labels: [D[0], "120 Hz - 962 Hz", "962 Hz - 4 kHz", D[3]] },
    { id: "crossover_2", to: 100, hz: 120, stop: "crossover_1", note: "below crossover_1: stops there",
      labels: [D[0], "120 Hz - 120 Hz", "120 Hz - 4 kHz", D[3]] },
    { id: "crossover_2", to: 900, hz: 4000, stop: "crossover_3", note: "above crossover_3: stops there",
      labels: [D[0], "120 Hz - 4 kHz", "4 kHz - 4 kHz", D[3]] },
    { id: "crossover_1", to: 0, hz: 20, stop: "freq_low", note: "down to freq_low",
      labels: ["20 Hz - 20 Hz", "20 Hz - 500 Hz", D[2], D[3]] },
    { id: "crossover_3", to: 1000, hz: 20000, stop: "freq_high", note: "up to freq_high",
      labels: [D[0], D[1], "500 Hz - 20 kHz", "20 kHz - 20 kHz"] },
    { id: "freq_low", to: 300, hz: 120, stop: "crossover_1", note: "above crossover_1: stops there",
      labels: ["120 Hz - 120 Hz", D[1], D[2], D[3]] },
    { settings: { freq_low: 50 }, id: "freq_low", to: 0, hz: 20, note: "to the bottom", labels: D },
    { id: "freq_high", to: 500, hz: 4000, stop: "crossover_3", note: "below crossover_3: stops there",
      labels: [D[0], D[1], D[2], "4 kHz - 4 kHz"] },
    { id: "freq_high", to: 700, hz: 6105, note: "between crossover_3 and the top",
      labels: [D[0], D[1], D[2], "4 kHz - 6.1 kHz"] },
    { settings: { crossover_1: 800 }, id: "crossover_2", to: 100, hz: 800, stop: "crossover_1",
      note: "crossover_1 moved above it: stops there",
      labels: ["20 Hz - 800 Hz", "800 Hz - 800 Hz", "800 Hz - 4 kHz", D[3]] },
    { settings: { crossover_1: 8000 }, id: "crossover_2", to: 10, hz: 8000, stop: "crossover_1",
      note: "neighbours out of order, low end", labels: ["20 Hz - 4 kHz", "4 kHz - 8 kHz", "8 kHz - 8 kHz", "8 kHz - 20 kHz"] },
    { settings: { crossover_1: 8000 }, id: "crossover_2", to: 990, hz: 8000, stop: "crossover_1",
      note: "neighbours out of order, high end", labels: ["20 Hz - 4 kHz", "4 kHz - 8 kHz", "8 kHz - 8 kHz", "8 kHz - 20 kHz"] },
];

for (const { settings = {}, id, to, hz, stop, note, labels: expected } of INPUTS) {
    test(`moving the ${id} divider to ${to} (${note})`, async () => {
        const { page, backend } = await rig.open({ values: settings });
        const mark = await backend.mark();
        await page.locator(`#divider-slider-${id}`).fill(String(to));
        await backend.settle();

        assert.deepEqual((await backend.writes(mark)).map((w) => w.id), [id]);
        assert.equal(await backend.plain(id), hz);
        const stoppedAt = stop ? position(stop, { ...DEFAULTS, ...settings }[stop]) : to;
        assert.equal(Number(await page.inputValue(`#divider-slider-${id}`)), stoppedAt);
        assert.deepEqual(await labels(page), expected);
    });
}

test("a divider dragged with the mouse past its neighbour stops at the neighbour", async () => {
    const { page, backend } = await rig.open();
    const box = await page.locator("#divider-slider-crossover_2").boundingBox();
    const y = Math.round(box.y + box.height / 2);
    const thumbX = Math.round(box.x + 6 + (box.width - 12) * position("crossover_2", 500) / 1000);
    const mark = await backend.mark();
    await page.mouse.move(thumbX, y);
    await page.mouse.down();
    await page.mouse.move(box.x - 40, y, { steps: 6 });
    await page.mouse.up();
    await backend.settle();

    const writes = await backend.writes(mark);
    assert.ok(writes.length >= 1 && writes.every((w) => w.id === "crossover_2"), JSON.stringify(writes));
    assert.equal(await backend.plain("crossover_2"), 120);
    assert.equal(Number(await page.inputValue("#divider-slider-crossover_2")), position("crossover_1", 120));
    assert.deepEqual((await labels(page)).slice(1, 3), ["120 Hz - 120 Hz", "120 Hz - 4 kHz"]);
});
