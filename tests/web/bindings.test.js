// The footer controls, the band settings and the version label follow the parameters and set them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowserRig } from "./rig/rig.js";
import { normalise, denormalise } from "./rig/parameters.js";
import { stepsWithClass, visibleCounts } from "./rig/cells.js";

const rig = useBrowserRig();

const readFooter = (page) => page.evaluate(() => {
    const read = (id) => ({
        control: document.getElementById(id).value,
        text: document.getElementById(`${id}-value`)?.textContent,
    });
    return {
        mix: read("mix"), steps: read("steps"), rate: read("rate"),
        swing: read("swing"), attack: read("attack"), release: read("release"),
    };
});

// What each footer control shows for a plain parameter value.
const percent = (v) => ({ control: String(Math.round(v * 100)), text: `${Math.round(v * 100)}%` });
const milliseconds = (id, v) => ({ control: String(Math.round(normalise(id, v) * 1000)), text: `${Math.round(v)}ms` });
const expectedFooter = ({ mix, steps, rate, swing, attack, release }) => ({
    mix: percent(mix),
    steps: { control: String(steps), text: String(steps) },
    rate: { control: String(rate), text: undefined },
    swing: percent(swing),
    attack: milliseconds("attack", attack),
    release: milliseconds("release", release),
});

// Far from the defaults and from halfway points.
const SETTINGS = { mix: 0.42, steps: 9, rate: 7, swing: 0.13, attack: 120, release: 42.3 };
const OTHER_SETTINGS = { mix: 0.07, steps: 27, rate: 2, swing: 0.91, attack: 333, release: 0.4 };

for (const initialReports of ["beforeStartup", "afterStartup", "async"]) {
    test(`the first reports move every footer control and text (reports ${initialReports})`, async () => {
        const { page } = await rig.open({ values: SETTINGS, initialReports });
        assert.deepEqual(await readFooter(page), expectedFooter(SETTINGS));
    });
}

test("the defaults show as the plug-in's defaults", async () => {
    const { page } = await rig.open();
    assert.deepEqual(await readFooter(page), expectedFooter({
        mix: 1, steps: 16, rate: 4, swing: 0, attack: 5, release: 5,
    }));
    // 5 ms sits at 15.8 % of the skewed travel
    assert.equal((await readFooter(page)).attack.control, "158");
});

test("host automation moves the footer controls and writes nothing back", async () => {
    const { page, backend } = await rig.open({ values: SETTINGS });
    const mark = await backend.mark();
    for (const [id, plain] of Object.entries(OTHER_SETTINGS))
        await backend.automate(id, plain);
    assert.deepEqual(await readFooter(page), expectedFooter(OTHER_SETTINGS));
    assert.deepEqual(await backend.writes(mark), []);
});

// control, position set by the user, the plain value the parameter must get, the text shown
const INPUTS = [
    { id: "mix", position: 37, plain: 0.37, text: "37%" },
    { id: "swing", position: 64, plain: 0.64, text: "64%" },
    { id: "steps", position: 9, plain: 9, text: "9" },
    { id: "steps", position: 32, plain: 32, text: "32" },
    { id: "attack", position: 300, plain: denormalise("attack", 0.3), text: "25ms" },
    { id: "attack", position: 0, plain: 0, text: "0ms" },
    { id: "release", position: 1000, plain: 500, text: "500ms" },
    { id: "release", position: 611, plain: denormalise("release", 0.611), text: `${Math.round(denormalise("release", 0.611))}ms` },
];

for (const { id, position, plain, text } of INPUTS) {
    test(`moving ${id} to ${position} writes ${plain} once and shows ${text}`, async () => {
        const { page, backend } = await rig.open();
        const mark = await backend.mark();
        await page.locator(`#${id}`).fill(String(position));
        await backend.settle();

        const writes = await backend.writes(mark);
        assert.equal(writes.length, 1, JSON.stringify(writes));
        assert.equal(writes[0].id, id);
        assert.ok(Math.abs(writes[0].value - plain) < 1e-4, `wrote ${writes[0].value}, expected ${plain}`);
        assert.ok(Math.abs((await backend.plain(id)) - plain) < 1e-4);
        assert.equal(await page.textContent(`#${id}-value`), text);
    });
}

test("choosing a rate writes its choice index", async () => {
    const { page, backend } = await rig.open();
    const mark = await backend.mark();
    await page.selectOption("#rate", { label: "1/8T" });
    await backend.settle();

    const writes = await backend.writes(mark);
    assert.deepEqual(writes.map((w) => w.id), ["rate"]);
    assert.ok(Math.abs(writes[0].value - 6 / 9) < 1e-6);
    assert.equal(await backend.plain("rate"), 6);
    assert.equal(await page.inputValue("#rate"), "6");
});

test("dragging a slider writes on every move, without gesture events", async () => {
    const { page, backend } = await rig.open();
    const mark = await backend.mark();
    const box = await page.locator("#mix").boundingBox();
    const y = box.y + box.height / 2;

    // the thumb sits at the right end (100 %)
    await page.mouse.move(box.x + box.width - 6, y);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.25, y, { steps: 12 });
    await page.mouse.up();
    await backend.settle();

    const writes = (await backend.writes(mark)).filter((w) => w.id === "mix");
    assert.ok(writes.length >= 5, `only ${writes.length} writes during the drag`);
    for (const [i, w] of writes.entries()) {
        assert.ok(Math.abs(w.value * 100 - Math.round(w.value * 100)) < 1e-4, `write ${w.value} is not a whole percent`);
        if (i > 0)
            assert.ok(w.value <= writes[i - 1].value, "writes went back and forth during a one-way drag");
    }
    const control = Number(await page.inputValue("#mix"));
    assert.ok(control < 50);
    assert.ok(Math.abs(writes.at(-1).value - control / 100) < 1e-6);
    assert.ok(Math.abs((await backend.plain("mix")) - control / 100) < 1e-6);
    assert.equal(await page.textContent("#mix-value"), `${control}%`);
});

test("the version label shows the plug-in's version", async () => {
    const { page, backend } = await rig.open();
    assert.equal(await page.textContent("#version-label"), "v1.16.2");
    assert.equal((await backend.calls()).filter((c) => c.name === "getPluginVersion").length, 1);
});

for (const [failure, config] of [
    ["never answers", { hold: ["getPluginVersion"] }],
    ["cannot be called", { throwOn: ["getPluginVersion"] }],
]) {
    test(`without a version (the function ${failure}) the label stays empty and the page works`, async () => {
        const { page, backend } = await rig.open({ values: SETTINGS, ...config });
        assert.equal(await page.textContent("#version-label"), "");
        assert.equal(await page.textContent("#presetName"), "Default");
        assert.deepEqual(await readFooter(page), expectedFooter(SETTINGS));
        await backend.automate("mix", 0.5);
        assert.equal(await page.textContent("#mix-value"), "50%");
    });
}

test("band rate lists and band mix sliders follow and set their parameters", async () => {
    const { page, backend } = await rig.open({ values: { band1_rate: 3, band1_depth: 0.35 } });

    assert.equal(await page.inputValue("#band-rate-1"), "3");
    assert.equal(await page.inputValue("#band-mix-1"), "35");
    assert.equal(await page.inputValue("#band-rate-0"), "0");
    assert.equal(await page.inputValue("#band-mix-0"), "100");

    let mark = await backend.mark();
    await backend.automate("band2_rate", 10);
    await backend.automate("band3_depth", 0.8);
    assert.equal(await page.inputValue("#band-rate-2"), "10");
    assert.equal(await page.inputValue("#band-mix-3"), "80");
    assert.deepEqual(await backend.writes(mark), []);

    mark = await backend.mark();
    await page.selectOption("#band-rate-0", { label: "1/16" });
    await page.locator("#band-mix-2").fill("60");
    await backend.settle();
    assert.deepEqual((await backend.writes(mark)).map((w) => w.id), ["band0_rate", "band2_depth"]);
    assert.equal(await backend.plain("band0_rate"), 5);
    assert.ok(Math.abs((await backend.plain("band2_depth")) - 0.6) < 1e-6);
});

// The step counts may be reported before the grid exists; the grid must show them all the same.
// Counts not reported yet when start-up ends leave every cell shown until they come. Band 2 is
// Euclidean: its pattern repeats at its own step count (12) whenever the reports came.
const STEP_COUNT_TIMINGS = [
    { initialReports: "beforeStartup", atStartup: [8, 8, 12, 8] },
    { initialReports: "afterStartup", atStartup: [32, 32, 32, 32] },
];

for (const { initialReports, atStartup } of STEP_COUNT_TIMINGS) {
    test(`visible steps follow the step counts reported ${initialReports.replace("Startup", " start-up")}`, async () => {
        const values = { steps: 8, band2_steps: 12, band3_steps: 1, band2_euc_on: 1, band2_euc_steps: 16, band2_euc_pulses: 5 };
        const { page } = await rig.open({
            values,
            initialReports,
            // a listener on window runs after the page's own start-up on the document
            initScript: () => window.addEventListener("DOMContentLoaded", () => {
                window.__visibleAtStartup = [0, 1, 2, 3].map((b) =>
                    [...document.querySelectorAll(`.step-cell[data-band="${b}"]`)]
                        .filter((cell) => getComputedStyle(cell).display !== "none").length);
            }),
        });
        assert.deepEqual(await page.evaluate(() => window.__visibleAtStartup), atStartup, "right after start-up");
        assert.deepEqual(await visibleCounts(page), [8, 8, 12, 8]);
        assert.deepEqual(await stepsWithClass(page, 2, "euclidean-active"), [2, 4, 7, 9, 11, 14, 16, 19, 21, 23, 26, 28, 31]);
    });
}
