// The Euclidean display of the cells, the mode indicator and the band panel.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { useBrowserRig, repoRoot } from "./rig/rig.js";
import { readCells, stepsWithClass, shownLevel } from "./rig/cells.js";

const rig = useBrowserRig();

// The table the engine's tests read too: {steps, pulses, offset, pattern: "0010..."}.
const PATTERNS = JSON.parse(fs.readFileSync(path.join(repoRoot, "tests/fixtures/euclidean-patterns.json"), "utf8"));

const hitsOf = (pattern) => [...pattern].flatMap((flag, i) => (flag === "1" ? [i] : []));

// The cells that show a hit when a pattern of this length repeats across all 32 cells.
const repeatedHits = (hits, length) =>
    Array.from({ length: 32 }, (_, s) => s).filter((s) => hits.includes(s % length));

test("the fixture of Euclidean patterns is well formed", () => {
    assert.ok(PATTERNS.length > 0);
    for (const row of PATTERNS) {
        assert.match(row.pattern, /^[01]*$/, JSON.stringify(row));
        assert.equal(row.pattern.length, row.steps, JSON.stringify(row));
    }
});

test("the page's generator gives every pattern of the shared table", async () => {
    const { page } = await rig.open();
    const generated = await page.evaluate(async (rows) => {
        const { generateEuclidean } = await import("/js/app.js");
        return rows.map(({ steps, pulses, offset }) => generateEuclidean(steps, pulses, offset));
    }, PATTERNS);
    PATTERNS.forEach((row, i) => {
        const flags = generated[i];
        assert.equal(flags.length, 32, JSON.stringify(row));
        assert.equal(flags.slice(0, row.steps).map((hit) => (hit ? "1" : "0")).join(""), row.pattern, JSON.stringify(row));
        assert.ok(flags.slice(row.steps).every((hit) => hit === false), `${JSON.stringify(row)}: hits past the length`);
    });
});

// Rows the band's parameters can hold (steps and pulses 1..32, offset 0..31).
const SETTABLE = PATTERNS.filter(({ steps, pulses, offset }) =>
    steps >= 1 && steps <= 32 && pulses >= 1 && pulses <= 32 && offset >= 0 && offset <= 31);

test("a Euclidean band's cells show the table's pattern, repeated across all 32 cells", async () => {
    assert.ok(SETTABLE.length > 0, "no row of the table fits the parameters");
    const { page, backend } = await rig.open({ values: { steps: 32, band1_euc_on: 1 } });
    for (const row of SETTABLE) {
        await backend.automate("band1_euc_steps", row.steps);
        await backend.automate("band1_euc_pulses", row.pulses);
        await backend.automate("band1_euc_offset", row.offset);
        const cells = await readCells(page, 1);
        assert.deepEqual(cells.filter((c) => c.hit).map((c) => c.step), repeatedHits(hitsOf(row.pattern), row.steps),
            JSON.stringify(row));
        assert.ok(cells.every((c) => c.euclideanMode && !c.active), JSON.stringify(row));
    }
});

// band steps, Euclidean steps, pulses, offset -> hits of the pattern and the length it repeats at
const LENGTHS = [
    { bandSteps: 12, eucSteps: 16, pulses: 5, hits: [2, 4, 7, 9, 11], length: 12 },
    { bandSteps: 1, eucSteps: 16, pulses: 5, hits: [3, 6, 9, 12, 15], length: 16 },
    { bandSteps: 8, eucSteps: 30, pulses: 3, offset: 2, hits: [0, 3, 5], length: 8 },
    { bandSteps: 0, eucSteps: 5, pulses: 2, hits: [2, 4], length: 5 },
];

test("the band's own step count, when 2 or more, is the pattern's length", async () => {
    const { page, backend } = await rig.open({ values: { steps: 16, band3_euc_on: 1 } });
    for (const { bandSteps, eucSteps, pulses, offset = 0, hits, length } of LENGTHS) {
        await backend.automate("band3_euc_steps", eucSteps);
        await backend.automate("band3_euc_pulses", pulses);
        await backend.automate("band3_euc_offset", offset);
        await backend.automate("band3_steps", bandSteps);
        assert.deepEqual(await stepsWithClass(page, 3, "euclidean-active"), repeatedHits(hits, length),
            `band steps ${bandSteps}, Euclidean steps ${eucSteps}`);
    }
    // the last, a length 5 pattern over 16 visible cells: cells 5 to 9 repeat 0 to 4, cell 15 is entry 0
    const cells = await readCells(page, 3);
    assert.deepEqual(cells.slice(5, 10).map((c) => c.hit), cells.slice(0, 5).map((c) => c.hit));
    assert.equal(cells[15].hit, cells[0].hit);
});

test("switching modes: levels give way to the pattern and come back as they stand", async () => {
    const { page, backend } = await rig.open({
        values: { step_b2_s0: 0.4, step_b2_s2: 1, band2_euc_steps: 8, band2_euc_pulses: 3 },
    });
    await backend.automate("band2_euc_on", 1);
    let cells = await readCells(page, 2);
    assert.deepEqual(cells.filter((c) => c.hit).map((c) => c.step), repeatedHits([2, 5, 7], 8));
    assert.deepEqual(cells.filter((c) => c.active), []);
    assert.ok(cells.every((c) => c.euclideanMode));
    assert.ok(Math.abs(parseFloat(cells[0].vel) - 40) < 1e-4, "the bar height stays while hidden");
    assert.deepEqual([await page.textContent("#mode-2"), await page.getAttribute("#mode-2", "class")], ["Euclidean", "band-mode euclidean"]);

    // levels reported meanwhile change nothing visible
    await backend.automate("step_b2_s0", 0);
    await backend.automate("step_b2_s9", 0.7);
    assert.deepEqual(await readCells(page, 2), cells);

    await backend.automate("band2_euc_on", 0);
    cells = await readCells(page, 2);
    assert.deepEqual(cells.filter((c) => c.active).map((c) => [c.step, shownLevel(c)]).map(([s, l]) => [s, Math.round(l * 100)]),
        [[2, 100], [9, 70]]);
    assert.ok(cells.every((c) => !c.euclideanMode && !c.hit));
    assert.equal(cells[0].vel, "");
    assert.deepEqual([await page.textContent("#mode-2"), await page.getAttribute("#mode-2", "class")], ["Manual", "band-mode"]);
});

test("Euclidean settings redraw a band only while it is in Euclidean mode", async () => {
    const { page, backend } = await rig.open({ values: { band0_euc_steps: 8, band0_euc_pulses: 3 } });
    await backend.automate("band0_euc_pulses", 5);
    await backend.automate("band0_euc_offset", 1);
    assert.deepEqual(await stepsWithClass(page, 0, "euclidean-active"), []);
    await backend.automate("band0_euc_on", 1);
    // (8, 5) is 01011011; rotated by 1: 10110110
    assert.deepEqual(await stepsWithClass(page, 0, "euclidean-active"), repeatedHits([0, 2, 3, 5, 6], 8));
});

test("the mode indicator writes the inverse of the band's switch and follows only the reports", async () => {
    const { page, backend } = await rig.open();
    let mark = await backend.mark();
    const atClick = await page.evaluate(() => {
        document.getElementById("mode-1").click();
        return document.getElementById("mode-1").textContent;
    });
    assert.equal(atClick, "Manual", "the indicator changed before the plug-in reported");
    await backend.settle();
    assert.deepEqual((await backend.writes(mark)).map((w) => [w.id, w.value]), [["band1_euc_on", true]]);
    assert.equal(await page.textContent("#mode-1"), "Euclidean");
    assert.equal(await backend.plain("band1_euc_on"), 1);

    // two quick clicks: each writes the inverse of the state's value at that moment
    mark = await backend.mark();
    await page.evaluate(() => {
        document.getElementById("mode-1").click();
        document.getElementById("mode-1").click();
    });
    await backend.settle();
    assert.deepEqual((await backend.writes(mark)).map((w) => [w.id, w.value]), [["band1_euc_on", false], ["band1_euc_on", true]]);
    assert.equal(await page.textContent("#mode-1"), "Euclidean");
});

const PANEL_VALUES = {
    band2_euc_steps: 12, band2_euc_pulses: 5, band2_euc_offset: 3, band2_phase_offset: 7, band2_steps: 1,
    band0_euc_steps: 20, band0_euc_pulses: 9, band0_euc_offset: 0, band0_phase_offset: 30, band0_steps: 24,
};

const readPanel = (page) => page.evaluate(() => Object.fromEntries(
    ["euc-steps", "euc-pulses", "euc-offset", "euc-phase", "euc-band-steps"].map((id) =>
        [id, [document.getElementById(id).value, document.getElementById(`${id}-value`).textContent]])));

test("the expand button opens the panel with the band's values; the close button hides it", async () => {
    const { page, backend } = await rig.open({ values: PANEL_VALUES });
    const mark = await backend.mark();
    await page.click("#expand-2");
    assert.ok(await page.isVisible("#euclidean-panel"));
    assert.equal(await page.textContent("#euc-band-title"), "MID Band Controls");
    // a band step count of 1 shows as the number, not "Global"
    assert.deepEqual(await readPanel(page), {
        "euc-steps": ["12", "12"], "euc-pulses": ["5", "5"], "euc-offset": ["3", "3"], "euc-phase": ["7", "7"],
        "euc-band-steps": ["1", "1"],
    });

    await page.click("#euc-close");
    assert.ok(!await page.isVisible("#euclidean-panel"));
    await backend.settle();
    assert.deepEqual(await backend.writes(mark), []);
});

// control, position -> parameter of the open band (band 2), plain value, control and text after
const PANEL_INPUTS = [
    { control: "euc-steps", position: 9, id: "band2_euc_steps", plain: 9, shown: ["9", "9"] },
    { control: "euc-steps", position: 1, id: "band2_euc_steps", plain: 1, shown: ["1", "1"] },
    { control: "euc-pulses", position: 32, id: "band2_euc_pulses", plain: 32, shown: ["32", "32"] },
    { control: "euc-offset", position: 31, id: "band2_euc_offset", plain: 31, shown: ["31", "31"] },
    { control: "euc-offset", position: 0, id: "band2_euc_offset", plain: 0, shown: ["0", "0"] },
    { control: "euc-phase", position: 19, id: "band2_phase_offset", plain: 19, shown: ["19", "19"] },
    { control: "euc-band-steps", position: 24, id: "band2_steps", plain: 24, shown: ["24", "24"] },
    { control: "euc-band-steps", position: 2, id: "band2_steps", plain: 2, shown: ["2", "2"] },
    { control: "euc-band-steps", position: 1, id: "band2_steps", plain: 0, shown: ["0", "Global"] },
    { control: "euc-band-steps", position: 0, id: "band2_steps", plain: 0, shown: ["0", "Global"] },
];

for (const { control, position, id, plain, shown } of PANEL_INPUTS) {
    test(`moving ${control} to ${position} writes ${id} = ${plain}`, async () => {
        const { page, backend } = await rig.open({ values: { ...PANEL_VALUES, band2_steps: 8 } });
        await page.click("#expand-2");
        const mark = await backend.mark();
        await page.locator(`#${control}`).fill(String(position));
        await backend.settle();
        assert.deepEqual((await backend.writes(mark)).map((w) => w.id), [id]);
        assert.equal(await backend.plain(id), plain);
        assert.deepEqual((await readPanel(page))[control], shown);
    });
}

test("opening another band re-reads the controls and points them at that band only", async () => {
    const { page, backend } = await rig.open({ values: PANEL_VALUES });
    await page.click("#expand-2");
    await page.click("#expand-0");
    assert.equal(await page.textContent("#euc-band-title"), "SUB Band Controls");
    assert.deepEqual(await readPanel(page), {
        "euc-steps": ["20", "20"], "euc-pulses": ["9", "9"], "euc-offset": ["0", "0"], "euc-phase": ["30", "30"],
        "euc-band-steps": ["24", "24"],
    });

    const mark = await backend.mark();
    for (const control of ["euc-steps", "euc-pulses", "euc-offset", "euc-phase", "euc-band-steps"])
        await page.locator(`#${control}`).fill("4");
    await backend.settle();
    assert.deepEqual((await backend.writes(mark)).map((w) => w.id),
        ["band0_euc_steps", "band0_euc_pulses", "band0_euc_offset", "band0_phase_offset", "band0_steps"]);
    for (const id of ["band2_euc_steps", "band2_euc_pulses", "band2_euc_offset", "band2_phase_offset", "band2_steps"])
        assert.equal(await backend.plain(id), PANEL_VALUES[id], `${id} was changed`);
});

test("the open panel keeps its values under automation while the cells follow", async () => {
    const { page, backend } = await rig.open({ values: { ...PANEL_VALUES, band2_euc_on: 1, steps: 32 } });
    await page.click("#expand-2");
    const panel = await readPanel(page);
    await backend.automate("band2_euc_pulses", 2);
    await backend.automate("band2_steps", 0);
    assert.deepEqual(await readPanel(page), panel);
    // (12, 2) is 000001000001, rotated by 3: 001000001000
    assert.deepEqual(await stepsWithClass(page, 2, "euclidean-active"), repeatedHits([2, 8], 12));
    assert.ok(await page.isVisible("#euclidean-panel"));

    // the next opening shows the values as they are now
    await page.click("#expand-2");
    assert.deepEqual((await readPanel(page))["euc-pulses"], ["2", "2"]);
    assert.deepEqual((await readPanel(page))["euc-band-steps"], ["0", "Global"]);
});

test("a mode switch leaves the open panel as it is", async () => {
    const { page, backend } = await rig.open({ values: PANEL_VALUES });
    await page.click("#expand-2");
    const panel = await readPanel(page);
    await page.click("#mode-2");
    await backend.settle();
    assert.equal(await page.textContent("#mode-2"), "Euclidean");
    assert.ok(await page.isVisible("#euclidean-panel"));
    assert.deepEqual(await readPanel(page), panel);
});
