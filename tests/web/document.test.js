// The page's skeleton and look at the editor's fixed size.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowserRig, saveScreenshot, VIEW } from "./rig/rig.js";

const rig = useBrowserRig();

const rect = (page, selector) => page.locator(selector).first().evaluate((e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
});
const near = (actual, expected, message, tolerance = 1) =>
    assert.ok(Math.abs(actual - expected) <= tolerance, `${message}: ${actual}, expected ${expected}`);

test("the page fills 850 x 550 without scrolling: header, grid area, footer", async () => {
    const { page } = await rig.open();
    const file = await saveScreenshot(page, "page");
    assert.ok(file.endsWith(".png"));

    const scroll = await page.evaluate(() => ({
        width: Math.max(document.documentElement.scrollWidth, document.body.scrollWidth),
        height: Math.max(document.documentElement.scrollHeight, document.body.scrollHeight),
        overflow: getComputedStyle(document.body).overflow,
    }));
    assert.deepEqual(scroll, { width: VIEW.width, height: VIEW.height, overflow: "hidden" });

    const container = await rect(page, "#plugin-container");
    assert.deepEqual([container.left, container.top, container.width, container.height], [0, 0, VIEW.width, VIEW.height]);

    const header = await rect(page, ".header");
    const grid = await rect(page, ".grid-area");
    const footer = await rect(page, ".footer");
    near(header.top, 0, "header top");
    near(footer.bottom, VIEW.height, "footer bottom");
    near(grid.top, header.bottom, "grid area starts under the header");
    near(grid.bottom, footer.top - 10, "grid area ends 10 px above the footer");
    near(grid.left, 10, "grid area left margin");
    near(grid.right, VIEW.width - 10, "grid area right margin");
    assert.ok(grid.height > 300, `the grid area has only ${grid.height} px`);

    const filled = await rect(page, "#grid-container");
    assert.deepEqual([filled.left, filled.top, filled.right, filled.bottom], [grid.left, grid.top, grid.right, grid.bottom]);
});

test("the six footer controls sit in one row with equal widths, the version label under them", async () => {
    const { page } = await rig.open();
    const controls = await page.locator(".global-controls .control").evaluateAll((items) => items.map((item) => {
        const r = item.getBoundingClientRect();
        return { label: item.querySelector("label").textContent, width: r.width, bottom: r.bottom };
    }));
    assert.deepEqual(controls.map((c) => c.label), ["Mix", "Steps", "Rate", "Swing", "Attack", "Release"]);
    for (const c of controls) {
        near(c.width, controls[0].width, `width of ${c.label}`);
        near(c.bottom, controls[0].bottom, `bottom of ${c.label}`);
    }

    const footer = await rect(page, ".footer");
    const label = await page.locator("#version-label").evaluate((e) => {
        const range = document.createRange();
        range.selectNodeContents(e);
        const r = range.getBoundingClientRect();
        return { text: e.textContent, right: r.right, top: r.top, bottom: r.bottom };
    });
    assert.equal(label.text, "v1.16.2");
    near(label.right, footer.right - 20, "the version label is right-aligned", 2);
    assert.ok(label.top >= controls[0].bottom, "the version label is on its own line under the controls");
    assert.ok(label.bottom <= VIEW.height);
});

test("band panel, preset list and tooltip start hidden; the tooltip toggle sits at the lower right", async () => {
    const { page } = await rig.open();
    assert.ok(!await page.isVisible("#euclidean-panel"));
    assert.ok(!await page.isVisible("#presetDropdown"));
    assert.equal(await page.locator("#tooltip").evaluate((e) => getComputedStyle(e).opacity), "0");

    const toggle = await rect(page, "#tooltip-toggle");
    near(toggle.right, VIEW.width - 15, "toggle's right edge");
    near(toggle.bottom, VIEW.height - 50, "toggle's bottom edge");
    near(toggle.width, 20, "toggle width");
    near(toggle.height, 20, "toggle height");
});

test("the band panel, when shown, is centred in the view and lies over the grid", async () => {
    const { page } = await rig.open();
    await page.evaluate(() => document.getElementById("euclidean-panel").classList.add("visible"));
    const panel = await rect(page, "#euclidean-panel");
    near((panel.left + panel.right) / 2, VIEW.width / 2, "panel centre x");
    near((panel.top + panel.bottom) / 2, VIEW.height / 2, "panel centre y");
    assert.ok(panel.width >= 400);
    assert.ok(await page.evaluate(() =>
        document.getElementById("euclidean-panel").contains(document.elementFromPoint(425, 275))));
});

test("a long preset name is cut on one line and never widens the label past 160 px", async () => {
    const name = "An Extremely Long Preset Name For A Small Label";
    const { page: shortPage } = await rig.open({ presets: { current: "Init" } });
    const { page } = await rig.open({ presets: { list: [name], current: name } });
    assert.equal(await page.textContent("#presetName"), name);

    const long = await rect(page, "#presetName");
    assert.ok(long.width <= 160, `label is ${long.width} px wide`);
    near(long.height, (await rect(shortPage, "#presetName")).height, "the label stays one line high");
    const cut = await page.locator("#presetName").evaluate((e) => ({
        overflowing: e.scrollWidth > e.clientWidth,
        ellipsis: getComputedStyle(e).textOverflow,
    }));
    assert.deepEqual(cut, { overflowing: true, ellipsis: "ellipsis" });
});

test("a long preset list scrolls inside itself, under the bar, over the grid without moving it", async () => {
    const list = Array.from({ length: 30 }, (_, i) => `Preset ${i + 1}`);
    const { page } = await rig.open({ presets: { list, current: "Preset 1" } });
    const gridBefore = await rect(page, ".grid-area");

    await page.click("#presetName");
    const dropdown = await rect(page, "#presetDropdown");
    const bar = await rect(page, ".preset-bar");
    near(dropdown.top, bar.bottom + 4, "list top");
    near(dropdown.left, bar.left, "list left");
    near(dropdown.width, bar.width, "list width");
    assert.ok(dropdown.height <= 180, `list is ${dropdown.height} px high`);
    assert.ok(await page.locator("#presetDropdown").evaluate((e) => e.scrollHeight > e.clientHeight));

    assert.deepEqual(await rect(page, ".grid-area"), gridBefore);
    const overGrid = { x: (dropdown.left + dropdown.right) / 2, y: dropdown.bottom - 10 };
    assert.ok(overGrid.y > gridBefore.top, "the list reaches into the grid area");
    assert.ok(await page.evaluate(({ x, y }) =>
        document.getElementById("presetDropdown").contains(document.elementFromPoint(x, y)), overGrid));
});
