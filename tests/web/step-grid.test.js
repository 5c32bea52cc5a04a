// The step grid: band rows, drawing levels with the mouse, clear and random, visible steps and
// the playhead.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowserRig, saveScreenshot } from "./rig/rig.js";
import { readCells, stepsWithClass, visibleCounts, cellCentre, holdOnCell, pressOnCell, shownLevel } from "./rig/cells.js";

const rig = useBrowserRig();

const near = (actual, expected, message, tolerance = 1e-6) =>
    assert.ok(Math.abs(actual - expected) <= tolerance, `${message}: ${actual}, expected ${expected}`);

function assertLevels(actual, expected, message) {
    assert.equal(actual.length, expected.length, `${message}: wrote ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
    // the library snaps to the interval it was told, 0.01 in single precision
    actual.forEach((value, i) => near(value, expected[i], `${message}, write ${i}`, 1e-6));
}

test("the grid holds the four band rows from SUB at the bottom to HIGH at the top, between five dividers", async () => {
    const { page } = await rig.open();
    const children = await page.evaluate(() => [...document.getElementById("grid-container").children].map((child) => ({
        className: child.className,
        band: child.dataset.band,
        divider: child.querySelector("input[id^='divider-slider-']")?.id,
        top: child.getBoundingClientRect().top,
        height: child.getBoundingClientRect().height,
    })));
    assert.deepEqual(children.map((c) => c.divider ?? `${c.className} ${c.band}`), [
        "divider-slider-freq_low", "band-row 0", "divider-slider-crossover_1", "band-row 1",
        "divider-slider-crossover_2", "band-row 2", "divider-slider-crossover_3", "band-row 3",
        "divider-slider-freq_high",
    ]);
    for (let i = 1; i < children.length; ++i)
        assert.ok(children[i].top < children[i - 1].top, `child ${i} is not above child ${i - 1}`);
    const rows = children.filter((c) => c.band !== undefined);
    for (const row of rows)
        near(row.height, rows[0].height, `height of row ${row.band}`, 0.5);
    for (const divider of children.filter((c) => c.divider))
        near(divider.height, 12, `height of ${divider.divider}`, 0.01);
});

test("each band row holds its label, 32 cells, lane buttons, rate list, mix, mode indicator and expand button", async () => {
    const { page } = await rig.open();
    const rows = await page.evaluate(() => [...document.querySelectorAll(".band-row")].map((row) => {
        const b = row.dataset.band;
        const text = (selector) => row.querySelector(selector)?.textContent;
        const title = (selector) => row.querySelector(selector)?.title;
        return {
            columns: [...row.children].map((child) => child.className),
            name: text(".band-label-top strong"),
            mute: [document.getElementById(`mute-${b}`).className, text(`#mute-${b}`), title(`#mute-${b}`)],
            solo: [document.getElementById(`solo-${b}`).className, text(`#solo-${b}`), title(`#solo-${b}`)],
            labelTop: [...row.querySelector(".band-label-top").children].map((e) => e.tagName + (e.id ? `#${e.id}` : "")),
            freq: row.querySelector(".band-label > span.freq-range")?.id,
            cells: [...row.querySelectorAll(".steps-container > .step-cell")].map((c) => `${c.dataset.band}/${c.dataset.step}`),
            clear: [text(".clear-btn"), title(".clear-btn"), row.querySelector(".clear-btn").className],
            random: [text(".random-btn"), title(".random-btn"), row.querySelector(".random-btn").className],
            rate: [...row.querySelector(`select#band-rate-${b}`).options].map((o) => `${o.value}:${o.text}`),
            mix: (({ type, id, min, max, value, className }) => ({ type, id, min, max, value, className }))(
                row.querySelector(".band-mix input")),
            mixLabel: text(".band-mix label"),
            mode: [row.querySelector(".band-mode").id, text(".band-mode")],
            expand: [row.querySelector(".band-expand-btn").id, row.querySelector(".band-expand-btn").className,
                text(".band-expand-btn")],
        };
    }));

    const names = ["SUB", "LOW", "MID", "HIGH"];
    assert.equal(rows.length, 4);
    rows.forEach((row, b) => {
        const name = names[b];
        assert.deepEqual(row.columns, ["band-label", "steps-container", "lane-actions", "band-rate-dropdown",
            "band-mix", "band-mode", "band-expand-btn visible"]);
        assert.equal(row.name, name);
        assert.deepEqual(row.labelTop, ["STRONG", `BUTTON#mute-${b}`, `BUTTON#solo-${b}`]);
        assert.deepEqual(row.mute, ["ms-btn mute-btn", "M", `Mute ${name} band`]);
        assert.deepEqual(row.solo, ["ms-btn solo-btn", "S", `Solo ${name} band`]);
        assert.equal(row.freq, `freq-${b}`);
        assert.deepEqual(row.cells, Array.from({ length: 32 }, (_, s) => `${b}/${s}`));
        assert.deepEqual(row.clear, ["⌀", "Clear all steps", "lane-btn clear-btn"]);
        assert.deepEqual(row.random, ["⚄", "Randomize steps", "lane-btn random-btn"]);
        assert.deepEqual(row.rate, ["Global", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T", "1/4D", "1/8D"]
            .map((text, i) => `${i}:${text}`));
        assert.deepEqual(row.mix, { type: "range", id: `band-mix-${b}`, min: "0", max: "100", value: "100",
            className: "band-mix-slider" });
        assert.equal(row.mixLabel, "Mix");
        assert.deepEqual(row.mode, [`mode-${b}`, "Manual"]);
        assert.deepEqual(row.expand, [`expand-${b}`, "band-expand-btn visible", "▶"]);
    });
});

test("cells show the reported levels as bars of that height", async () => {
    const { page, backend } = await rig.open({ values: { step_b1_s4: 0.37, step_b1_s5: 1, step_b1_s6: 0.01 } });
    let cells = await readCells(page, 1);
    near(parseFloat(cells[4].vel), 37, "bar of step 4", 1e-4);
    near(parseFloat(cells[5].vel), 100, "bar of step 5", 1e-4);
    near(parseFloat(cells[6].vel), 1, "bar of step 6", 1e-4);
    assert.deepEqual(cells.filter((c) => c.active).map((c) => c.step), [4, 5, 6]);
    assert.ok(cells.filter((c) => !c.active).every((c) => c.vel === ""), "an inactive cell keeps a bar height");

    await backend.automate("step_b1_s4", 0);
    await backend.automate("step_b1_s7", 0.5);
    cells = await readCells(page, 1);
    assert.deepEqual([cells[4].active, cells[4].vel], [false, ""]);
    near(parseFloat(cells[7].vel), 50, "bar of step 7", 1e-4);
});

// start: the step's level before the gesture; moves: [dx, dy] from the press (dy < 0 is up);
// writes: every value written to the step, in order.
const GESTURES = [
    { what: "a click on an empty step", start: 0, writes: [1] },
    { what: "a click on a full step", start: 1, writes: [0] },
    { what: "a click on the lowest level", start: 0.01, writes: [0] },
    { what: "a click that wanders 3 px up and down", start: 0, moves: [[0, -3], [0, 3], [1, -2]], writes: [1] },
    { what: "a click that wanders 300 px sideways", start: 0.4, moves: [[150, 2], [300, -3]], writes: [0] },
    { what: "a 4 px move up", start: 0, moves: [[0, -2], [0, -4]], writes: [0.04] },
    { what: "a 4 px move down", start: 0.5, moves: [[0, 4]], writes: [0.46] },
    { what: "a drag 50 px up from 0", start: 0, moves: [[0, -3], [0, -50]], writes: [0.5] },
    { what: "a drag 30 px down from 0.2", start: 0.2, moves: [[0, 30]], writes: [0] },
    { what: "a drag 40 px up from 0.9", start: 0.9, moves: [[0, -40]], writes: [1] },
    { what: "a drag that rounds to whole percent", start: 0.3, moves: [[0, -13], [0, -27], [0, 2]], writes: [0.43, 0.57, 0.28] },
    { what: "a drag that counts from the press, not from the last move", start: 0.5, moves: [[0, -20], [0, -10], [0, 20]],
      writes: [0.7, 0.6, 0.3] },
    { what: "a drag far out of the grid and the view", start: 0.1, moves: [[0, -200], [-120, -2000], [0, 500]],
      writes: [1, 1, 0] },
    { what: "a drag that returns to the press position", start: 0.25, moves: [[0, -10], [0, 0]], writes: [0.35, 0.25] },
    { what: "a shift-click on 0", shift: true, start: 0, writes: [0.25] },
    { what: "a shift-click on 0.25", shift: true, start: 0.25, writes: [0.5] },
    { what: "a shift-click on 0.5", shift: true, start: 0.5, writes: [0.75] },
    { what: "a shift-click on 0.75", shift: true, start: 0.75, writes: [1] },
    { what: "a shift-click on 1", shift: true, start: 1, writes: [0] },
    { what: "a shift-click on 0.01", shift: true, start: 0.01, writes: [0.5] },
    { what: "a shift-click on 0.26", shift: true, start: 0.26, writes: [0.75] },
    { what: "a shift-click on 0.3", shift: true, start: 0.3, writes: [0.75] },
    { what: "a shift-click on 0.6", shift: true, start: 0.6, writes: [1] },
    { what: "a shift-click on 0.76", shift: true, start: 0.76, writes: [0] },
    { what: "a shift-click on 0.8", shift: true, start: 0.8, writes: [0] },
    { what: "a shift-drag", shift: true, start: 0.3, moves: [[0, -10]], writes: [0.4] },
];

for (const { what, start, moves, shift, writes } of GESTURES) {
    test(`${what} writes ${JSON.stringify(writes)} to that step alone and shows the last`, async () => {
        const band = 0;
        const step = 5;
        const { page, backend } = await rig.open({ values: { step_b0_s5: start } });
        const mark = await backend.mark();
        await pressOnCell(page, band, step, { moves, shift });
        await backend.settle();

        const written = await backend.writes(mark);
        assert.deepEqual([...new Set(written.map((w) => w.id))], ["step_b0_s5"]);
        assertLevels(written.map((w) => w.value), writes, what);
        near(await backend.plain("step_b0_s5"), writes.at(-1), "the parameter", 1e-6);
        const cells = await readCells(page, band);
        near(shownLevel(cells[step]), writes.at(-1), "the level shown", 1e-4);
        assert.deepEqual(cells.filter((c) => c.active).map((c) => c.step), writes.at(-1) > 0 ? [step] : []);
    });
}

test("a drag writes while the pointer moves, before the button is released", async () => {
    const { page, backend } = await rig.open();
    const mark = await backend.mark();
    const { x, y } = await holdOnCell(page, 2, 0);
    await page.mouse.move(x, y - 30);
    await backend.settle();
    assertLevels((await backend.writes(mark)).map((w) => w.value), [0.3], "during the drag");
    near(shownLevel((await readCells(page, 2))[0]), 0.3, "shown during the drag", 1e-4);
    await page.mouse.up();
});

test("the right button and the context menu do nothing on the cells", async () => {
    const { page, backend } = await rig.open({ values: { step_b3_s2: 0.5 } });
    const mark = await backend.mark();
    const { x, y } = await cellCentre(page, 3, 2);
    await page.mouse.move(x, y);
    await page.mouse.down({ button: "right" });
    await page.mouse.move(x, y - 40);
    await page.mouse.up({ button: "right" });
    await page.mouse.click(x, y, { button: "middle" });
    await backend.settle();
    assert.deepEqual(await backend.writes(mark), []);
    const menuPrevented = await page.evaluate(([xx, yy]) => {
        const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: xx, clientY: yy });
        document.elementFromPoint(xx, yy).dispatchEvent(event);
        return event.defaultPrevented;
    }, [x, y]);
    assert.equal(menuPrevented, true);
});

// A press whose mouseup is lost (released outside the view) must not leave the page drawing on
// plain mouse moves.
const LOST_RELEASES = [
    { what: "a move arrives with no button held", end: "move" },
    { what: "the window loses focus", end: "blur" },
];

for (const { what, end } of LOST_RELEASES) {
    for (const dragged of [true, false]) {
        test(`a ${dragged ? "drag" : "press"} ends when ${what}`, async () => {
            const { page, backend } = await rig.open({ values: { step_b1_s3: 0.2 } });
            const { x, y } = await cellCentre(page, 1, 3);
            const mark = await backend.mark();
            await page.evaluate(({ x, y, end, dragged }) => {
                const cell = document.elementFromPoint(x, y);
                const fire = (target, type, dy, buttons) => target.dispatchEvent(new MouseEvent(type, {
                    bubbles: true, cancelable: true, clientX: x, clientY: y + dy, button: 0, buttons,
                }));
                fire(cell, "mousedown", 0, 1);
                if (dragged)
                    fire(document, "mousemove", -30, 1);
                if (end === "blur")
                    window.dispatchEvent(new FocusEvent("blur"));
                else
                    fire(document, "mousemove", -40, 0);
                // what follows belongs to no gesture
                fire(document, "mousemove", -60, end === "blur" ? 1 : 0);
                fire(document, "mousemove", 20, 1);
                fire(document, "mouseup", 20, 0);
            }, { x, y, end, dragged });
            await backend.settle();

            assertLevels((await backend.writes(mark)).map((w) => w.value), dragged ? [0.5] : [], what);
            near(await backend.plain("step_b1_s3"), dragged ? 0.5 : 0.2, "the parameter");
        });
    }
}

test("a new press ends a gesture whose release was lost", async () => {
    const { page, backend } = await rig.open();
    const a = await cellCentre(page, 1, 3);
    const b = await cellCentre(page, 2, 6);
    const mark = await backend.mark();
    await page.evaluate(({ a, b }) => {
        const fire = (target, type, { x, y }, dy, buttons) => target.dispatchEvent(new MouseEvent(type, {
            bubbles: true, cancelable: true, clientX: x, clientY: y + dy, button: 0, buttons,
        }));
        fire(document.elementFromPoint(a.x, a.y), "mousedown", a, 0, 1);
        fire(document.elementFromPoint(b.x, b.y), "mousedown", b, 0, 1);
        fire(document, "mousemove", b, -30, 1);
        fire(document, "mouseup", b, -30, 0);
    }, { a, b });
    await backend.settle();
    assert.deepEqual((await backend.writes(mark)).map((w) => w.id), ["step_b2_s6"]);
    near(await backend.plain("step_b2_s6"), 0.3, "the second press's step");
});

test("a drag under way goes on writing when its band switches to Euclidean", async () => {
    const { page, backend } = await rig.open();
    const mark = await backend.mark();
    const { x, y } = await holdOnCell(page, 0, 1);
    await page.mouse.move(x, y - 20);
    await backend.automate("band0_euc_on", 1);
    await page.mouse.move(x, y - 60);
    await page.mouse.up();
    await backend.settle();
    assertLevels((await backend.writes(mark)).map((w) => w.value), [0.2, 0.6], "the drag");
    const cell = (await readCells(page, 0))[1];
    assert.deepEqual([cell.active, cell.euclideanMode], [false, true]);
});

const EUCLIDEAN_ACTIONS = [
    ["a click", (page) => pressOnCell(page, 2, 4)],
    ["a shift-click", (page) => pressOnCell(page, 2, 4, { shift: true })],
    ["a drag", (page) => pressOnCell(page, 2, 4, { moves: [[0, -40]] })],
    ["the clear button", (page) => page.click(".band-row[data-band='2'] .clear-btn")],
    ["the random button", (page) => page.click(".band-row[data-band='2'] .random-btn")],
];

for (const [what, act] of EUCLIDEAN_ACTIONS) {
    test(`${what} on a band in Euclidean mode writes nothing`, async () => {
        const { page, backend } = await rig.open({ values: { band2_euc_on: 1, step_b2_s4: 0.5 } });
        const before = await readCells(page, 2);
        const mark = await backend.mark();
        await act(page);
        await backend.settle();
        assert.deepEqual(await backend.writes(mark), []);
        assert.deepEqual(await readCells(page, 2), before);
    });
}

test("clear writes 0 to all 32 steps of its band in step order, the hidden ones too", async () => {
    const values = { steps: 8, step_b2_s0: 1, step_b2_s7: 0.3, step_b2_s20: 0.6, step_b1_s2: 0.9 };
    const { page, backend } = await rig.open({ values });
    const mark = await backend.mark();
    await page.click(".band-row[data-band='2'] .clear-btn");
    await backend.settle();

    const writes = await backend.writes(mark);
    assert.deepEqual(writes.map((w) => w.id), Array.from({ length: 32 }, (_, s) => `step_b2_s${s}`));
    assert.deepEqual(writes.map((w) => w.value), new Array(32).fill(0));
    assert.deepEqual((await readCells(page, 2)).filter((c) => c.active), []);
    assert.equal(await backend.plain("step_b2_s20"), 0);
    assert.deepEqual(await stepsWithClass(page, 1, "active"), [2]);
});

test("random draws two numbers for an active step and one for a rest, 32 steps in order", async () => {
    // first number < 0.5: active at 0.5 + 0.5 * second; otherwise a rest
    const numbers = [
        0.1, 0.0,     // 0.5
        0.5,          // rest: 0.5 is not below 0.5
        0.4999, 0.999, // 0.9995, kept as 1.0
        0.73,         // rest
        0.2, 0.47,    // 0.735 -> 0.74
        0.9, 0.99, 0.6,
        0.0, 0.5,     // 0.75
    ];
    const stream = [...numbers];
    while (stream.length < 64)
        stream.push(...[0.25, 0.31, 0.8]);

    const expected = [];
    let used = 0;
    for (let step = 0; step < 32; ++step) {
        const first = stream[used++];
        expected.push(first < 0.5 ? 0.5 + 0.5 * stream[used++] : 0);
    }
    const snapped = expected.map((level) => Math.floor(level * 100 + 0.5) / 100);
    assert.deepEqual(snapped.slice(0, 9), [0.5, 0, 1, 0, 0.74, 0, 0, 0, 0.75]);

    const { page, backend } = await rig.open({ values: { steps: 4, step_b3_s1: 1 } });
    await page.evaluate((numbers) => {
        let next = 0;
        window.__randomCalls = () => next;
        Math.random = () => numbers[next++];
    }, stream);
    const mark = await backend.mark();
    await page.click(".band-row[data-band='3'] .random-btn");
    await backend.settle();

    const writes = await backend.writes(mark);
    assert.deepEqual(writes.map((w) => w.id), Array.from({ length: 32 }, (_, s) => `step_b3_s${s}`));
    assertLevels(writes.map((w) => w.value), snapped, "random levels");
    assert.equal(await page.evaluate(() => window.__randomCalls()), used);
    const cells = await readCells(page, 3);
    cells.forEach((cell, s) => near(shownLevel(cell), snapped[s], `level shown at step ${s}`, 1e-4));
});

// Visible cells per band after the host's settings: the band's own count when it is 2 or more,
// else the global one.
const VISIBILITY = [
    { values: { steps: 16 }, visible: [16, 16, 16, 16] },
    { values: { steps: 8, band0_steps: 0, band1_steps: 1, band2_steps: 12, band3_steps: 2 }, visible: [8, 8, 12, 2] },
    { values: { steps: 32, band3_steps: 5 }, visible: [32, 32, 32, 5] },
    { values: { steps: 2, band0_steps: 32 }, visible: [32, 2, 2, 2] },
];

test("visible cells follow the global step count and each band's own", async () => {
    const { page, backend } = await rig.open();
    for (const { values, visible } of VISIBILITY) {
        for (const id of ["band0_steps", "band1_steps", "band2_steps", "band3_steps"])
            await backend.automate(id, values[id] ?? 0);
        await backend.automate("steps", values.steps);
        assert.deepEqual(await visibleCounts(page), visible, JSON.stringify(values));
        // the shown cells are the first ones
        const shown = (await readCells(page, 0)).map((c) => c.shown);
        assert.deepEqual(shown, Array.from({ length: 32 }, (_, s) => s < visible[0]));
    }
});

test("hidden cells take no room: the visible ones keep their width", async () => {
    const { page, backend } = await rig.open({ values: { steps: 32 } });
    const width = () => page.locator(".step-cell[data-band='1'][data-step='0']").evaluate((c) => c.getBoundingClientRect().width);
    const full = await width();
    await backend.automate("steps", 5);
    near(await width(), full, "cell width with 5 steps", 0.01);
    assert.ok(full > 5, `cells are ${full} px wide`);
});

// Each call of updatePlayhead and the cells that must be playing afterwards, per band.
const PLAYHEAD_CALLS = [
    { args: [3, 0, 15, 7, true], playing: [[3], [0], [15], [7]] },
    { args: [4, 0, 15, 8, true], playing: [[4], [0], [15], [8]] },
    { args: [4, 0, 15, 8, false], playing: [[], [], [], []] },
    { args: [9, 1, 2, 3, false], playing: [[], [], [], []] },
    { args: [2, 2, 2, 2, true], playing: [[2], [2], [2], [2]] },
    // band 1 shows 6 cells: step 10 falls on a hidden one
    { args: [31, 10, 3, -1, true], playing: [[31], [], [3], []] },
    { args: [30, 5, 3, 0, true], playing: [[30], [5], [3], [0]] },
    { args: [30, 10, 3, 0, true], playing: [[30], [], [3], [0]] },
    { args: [0, 0, 0, 0, false], playing: [[], [], [], []] },
];

test("updatePlayhead marks exactly the playing cells and clears them without signal", async () => {
    // a phase offset does not move the highlight
    const { page } = await rig.open({ values: { steps: 32, band1_steps: 6, band2_phase_offset: 3, step_b0_s4: 1 } });
    for (const { args, playing } of PLAYHEAD_CALLS) {
        await page.evaluate((a) => window.updatePlayhead(...a), args);
        const marked = [];
        for (const band of [0, 1, 2, 3])
            marked.push(await stepsWithClass(page, band, "playing"));
        assert.deepEqual(marked, playing, `after updatePlayhead(${args})`);
    }
});

test("updatePlayhead and restoreTooltipState exist before the start-up runs", async () => {
    const { page } = await rig.open({
        initScript: () => document.addEventListener("DOMContentLoaded", () => {
            window.__atStartup = [typeof window.updatePlayhead, typeof window.restoreTooltipState,
                document.querySelectorAll(".step-cell").length];
            window.updatePlayhead(1, 1, 1, 1, true);
        }),
    });
    assert.deepEqual(await page.evaluate(() => window.__atStartup), ["function", "function", 0]);
    // the early call found no cells; the next one still finds its way
    await page.evaluate(() => window.updatePlayhead(2, 2, 2, 2, true));
    assert.deepEqual(await stepsWithClass(page, 0, "playing"), [2]);
});

const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(", ")})`;

test("a playing cell shows the playhead colour over every other state, with an active cell's bar on it", async () => {
    const { page } = await rig.open({ values: { band1_euc_on: 1, band1_euc_pulses: 16, step_b0_s3: 0.5 } });
    await page.evaluate(() => window.updatePlayhead(3, 3, 0, 0, true));
    await page.hover(".step-cell[data-band='1'][data-step='3']");
    const look = await page.evaluate(() => ["0", "1"].map((b) => {
        const cell = document.querySelector(`.step-cell[data-band="${b}"][data-step="3"]`);
        return {
            background: getComputedStyle(cell).backgroundColor,
            bar: getComputedStyle(cell, "::after").height,
            cellHeight: cell.getBoundingClientRect().height,
        };
    }));
    assert.equal(look[0].background, rgb("#8BA870"));
    assert.equal(look[1].background, rgb("#8BA870"), "a hovered Euclidean hit");
    near(parseFloat(look[0].bar), look[0].cellHeight / 2, "the level bar of the playing cell", 0.5);
});

test("a pattern drawn with the mouse, for people to look at", async () => {
    const values = { steps: 16, band2_steps: 12, band1_euc_on: 1, band1_euc_pulses: 5, band3_enable: 0 };
    const { page, backend } = await rig.open({ values });
    for (let step = 0; step < 16; step += 2)
        await pressOnCell(page, 0, step, { moves: [[0, -((step * 7) % 100) - 10]] });
    for (const step of [0, 3, 6, 9])
        await pressOnCell(page, 2, step);
    await backend.settle();
    await page.evaluate(() => window.updatePlayhead(4, 4, 6, 4, true));
    const file = await saveScreenshot(page, "grid-drawn");
    assert.ok(file.endsWith("grid-drawn.png"));
    assert.deepEqual(await stepsWithClass(page, 2, "active"), [0, 3, 6, 9]);
});
