// The page stays the editor's page: no browser menu, no history steps, no file opened in its place.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowserRig, VIEW } from "./rig/rig.js";

const rig = useBrowserRig();

// Records, after every handler of the page has run, whether each event's default was taken away.
const recordEvents = (page, types) => page.evaluate((list) => {
    window.__events = [];
    for (const type of list)
        window.addEventListener(type, (e) => window.__events.push({ type, button: e.button, prevented: e.defaultPrevented }));
}, types);
const takeEvents = (page) => page.evaluate(() => window.__events.splice(0));

// Points all over the page, and over what opens on it.
function gridOfPoints(step) {
    const points = [];
    for (let y = step / 2; y < VIEW.height; y += step)
        for (let x = step / 2; x < VIEW.width; x += step)
            points.push([x, y]);
    return points;
}

const SURFACES = [
    { what: "the page as it opens", open: async () => {} },
    { what: "the band panel", open: (page) => page.click("#expand-1") },
    { what: "the preset list", open: (page) => page.click("#presetName") },
];

for (const { what, open } of SURFACES) {
    test(`a right click anywhere on ${what} reaches no browser menu`, async () => {
        const { page } = await rig.open();
        await open(page);
        await recordEvents(page, ["contextmenu"]);

        const letThrough = [];
        for (const [x, y] of gridOfPoints(40)) {
            await page.mouse.click(x, y, { button: "right" });
            const events = await takeEvents(page);
            if (events.length !== 1 || !events[0].prevented) {
                const target = await page.evaluate(([px, py]) => document.elementFromPoint(px, py)?.outerHTML.slice(0, 60), [x, y]);
                letThrough.push({ x, y, target, events });
            }
        }
        assert.deepEqual(letThrough, []);
    });
}

test("the mouse's back and forward buttons step through no history", async () => {
    const { page } = await rig.open();
    const session = await page.context().newCDPSession(page);
    const press = async (button, x, y) => {
        for (const type of ["mousePressed", "mouseReleased"])
            await session.send("Input.dispatchMouseEvent", { type, button, x, y, clickCount: 1 });
    };
    // History the buttons could step through: an entry before and one after where the page is.
    await page.evaluate(() => {
        window.__stayed = true;
        history.pushState(null, "", "#later");
        history.back();
    });
    await page.waitForFunction(() => location.hash === "");

    for (const [button, x, y] of [["back", 425, 20], ["forward", 425, 20], ["back", 300, 300], ["forward", 800, 500]]) {
        await press(button, x, y);
        // A history step is taken at once after the button is let go; give it the time of a few frames.
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        await new Promise((resolve) => setTimeout(resolve, 100));
        assert.deepEqual(await page.evaluate(() => [location.hash, window.__stayed]), ["", true], `${button} at ${x}, ${y}`);
    }
});

test("a file dragged over the page is refused and dropping it opens nothing", async () => {
    const { page } = await rig.open();
    const outcome = await page.evaluate(() => {
        const data = new DataTransfer();
        data.items.add(new File(["{}"], "preset.json", { type: "application/json" }));
        const results = {};
        for (const selector of ["body", ".step-cell", "#presetName", "#mix"]) {
            const target = document.querySelector(selector);
            const over = new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true });
            const drop = new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true });
            results[selector] = {
                overPrevented: !target.dispatchEvent(over),
                dropEffect: data.dropEffect,
                dropPrevented: !target.dispatchEvent(drop),
            };
        }
        return results;
    });
    for (const [selector, result] of Object.entries(outcome))
        assert.deepEqual(result, { overPrevented: true, dropEffect: "none", dropPrevented: true }, selector);
});
