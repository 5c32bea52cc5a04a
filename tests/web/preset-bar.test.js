// The preset bar: which native functions it calls in which order, and what it shows.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowserRig, FACTORY_PRESETS } from "./rig/rig.js";

const rig = useBrowserRig();

const PRESET_FUNCTIONS = new Set([
    "savePreset", "savePresetWithDialog", "loadPreset", "loadPresetFromFile", "getPresetList",
    "getCurrentPreset", "selectNextPreset", "selectPreviousPreset", "deletePreset", "isFactoryPreset",
]);
const presetCalls = async (backend, mark) =>
    (await backend.calls(mark)).filter((c) => PRESET_FUNCTIONS.has(c.name)).map((c) => [c.name, ...c.args]);

const shownName = (page) => page.textContent("#presetName");
const dropdownShown = (page) => page.locator("#presetDropdown").evaluate((e) => e.classList.contains("show"));
const dropdownItems = (page) => page.locator("#presetDropdown .preset-dropdown-item").evaluateAll((items) =>
    items.map((item) => ({ text: item.textContent, active: item.classList.contains("active") })));

const USER_PRESETS = ["Big Pump", "Night Drive"];
const ALL_PRESETS = [...FACTORY_PRESETS, ...USER_PRESETS];

test("start-up shows Init, then reads the current name and then the list", async () => {
    const { page, backend } = await rig.open({ hold: ["getCurrentPreset"] });
    assert.equal(await shownName(page), "Init");
    assert.deepEqual(await presetCalls(backend), [["getCurrentPreset"]], "the list was asked for before the name came");

    await backend.release("getCurrentPreset", "Night Drive");
    assert.equal(await shownName(page), "Night Drive");
    assert.deepEqual(await presetCalls(backend), [["getCurrentPreset"], ["getPresetList"]]);
});

test("an empty current name shows as Default", async () => {
    const { page } = await rig.open({ presets: { current: "" } });
    assert.equal(await shownName(page), "Default");
});

// button, the function that picks the name, the name it answers (list order, wrapping)
const STEPS = [
    { button: "next", select: "selectNextPreset", current: "Trance Gate 16th", expected: "Dubstep Pulse" },
    { button: "prev", select: "selectPreviousPreset", current: "Trance Gate 16th", expected: "Classic Sidechain" },
    { button: "next", select: "selectNextPreset", current: "Night Drive", expected: "Init" },
    { button: "prev", select: "selectPreviousPreset", current: "Init", expected: "Night Drive" },
];

for (const { button, select, current, expected } of STEPS) {
    test(`${button} from ${current} loads ${expected} by name and re-reads nothing`, async () => {
        const { page, backend } = await rig.open({ presets: { list: ALL_PRESETS, current } });
        assert.equal(await shownName(page), current);
        const mark = await backend.mark();

        await page.click(`#${button}Preset`);
        await backend.settle();

        assert.deepEqual(await presetCalls(backend, mark), [[select], ["loadPreset", expected]]);
        assert.equal(await shownName(page), expected);
    });
}

test("a load the plug-in refuses leaves the name as it was", async () => {
    const { page, backend } = await rig.open({ presets: { list: ALL_PRESETS, current: "Big Pump" } });
    await backend.setAnswer("loadPreset", false);
    await page.click("#nextPreset");
    await backend.settle();
    assert.equal(await shownName(page), "Big Pump");
});

test("loading a preset moves the controls through their reports alone", async () => {
    const contents = { "Big Pump": { mix: 0.6, steps: 12, rate: 3, swing: 0.25, attack: 80, release: 200 } };
    const { page, backend } = await rig.open({ presets: { list: ALL_PRESETS, current: "Init", contents } });
    const mark = await backend.mark();

    await page.click("#presetName");
    await page.click("#presetDropdown >> text=Big Pump");
    await backend.settle();

    assert.equal(await shownName(page), "Big Pump");
    assert.deepEqual(await backend.writes(mark), []);
    assert.equal(await page.textContent("#mix-value"), "60%");
    assert.equal(await page.inputValue("#steps"), "12");
    assert.equal(await page.inputValue("#rate"), "3");
    assert.equal(await page.textContent("#swing-value"), "25%");
    assert.equal(await page.textContent("#attack-value"), "80ms");
    assert.equal(await page.textContent("#release-value"), "200ms");
});

test("the dropdown lists the last refresh, marks the current name and opens and closes", async () => {
    const { page, backend } = await rig.open({ presets: { list: ALL_PRESETS, current: "Big Pump" } });
    const mark = await backend.mark();

    await page.click("#presetName");
    assert.ok(await dropdownShown(page));
    assert.deepEqual(await dropdownItems(page), ALL_PRESETS.map((text) => ({ text, active: text === "Big Pump" })));

    await page.click("#presetName");
    assert.ok(!await dropdownShown(page), "a second click on the name closes the list");

    await page.click("#presetName");
    await page.mouse.click(400, 300);
    assert.ok(!await dropdownShown(page), "a click elsewhere closes the list");

    assert.deepEqual(await presetCalls(backend, mark), [], "opening the list asked the plug-in");
});

test("choosing an item closes the list at once, loads by name and marks it next time", async () => {
    const { page, backend } = await rig.open({ presets: { list: ALL_PRESETS, current: "Init", factory: FACTORY_PRESETS } });
    await backend.hold("loadPreset");
    const mark = await backend.mark();

    await page.click("#presetName");
    await page.click("#presetDropdown >> text=Night Drive");
    assert.ok(!await dropdownShown(page), "the list stayed open while the load was pending");
    assert.equal(await shownName(page), "Init");

    await backend.release("loadPreset", true);
    assert.equal(await shownName(page), "Night Drive");
    assert.deepEqual(await presetCalls(backend, mark), [["loadPreset", "Night Drive"]]);

    await page.click("#presetName");
    const active = (await dropdownItems(page)).filter((item) => item.active).map((item) => item.text);
    assert.deepEqual(active, ["Night Drive"]);
});

test("with no presets the list offers an inert No presets", async () => {
    const { page, backend } = await rig.open({ presets: { list: [], factory: [] } });
    const mark = await backend.mark();

    await page.click("#presetName");
    assert.deepEqual(await dropdownItems(page), [{ text: "No presets", active: false }]);
    assert.equal(await page.locator("#presetDropdown .preset-dropdown-item").evaluate((e) => getComputedStyle(e).opacity), "0.5");

    await page.click("#presetDropdown >> text=No presets");
    assert.ok(!await dropdownShown(page));
    assert.deepEqual(await presetCalls(backend, mark), []);
});

// The two dialogs: their button, native function, the name a successful one answers and the items
// the list marks after the refresh.
const DIALOGS = [
    { dialog: "save", button: "#savePreset", native: "savePresetWithDialog", name: "Deep Cut", marked: ["Deep Cut"] },
    // a file from outside the presets folder is not in the list
    { dialog: "load", button: "#loadPreset", native: "loadPresetFromFile", name: "From Elsewhere", marked: [] },
];

for (const { dialog, button, native, name, marked } of DIALOGS) {
    test(`a successful ${dialog} dialog shows the name and refreshes the name and the list`, async () => {
        const { page, backend } = await rig.open({
            presets: { list: ALL_PRESETS, current: "Init", dialogs: { [dialog]: { success: true, name } } },
        });
        const mark = await backend.mark();

        await page.click(button);
        await backend.settle();

        assert.deepEqual(await presetCalls(backend, mark), [[native], ["getCurrentPreset"], ["getPresetList"]]);
        assert.equal(await shownName(page), name);
        await page.click("#presetName");
        assert.deepEqual((await dropdownItems(page)).filter((i) => i.active).map((i) => i.text), marked);
    });

    test(`cancelling the ${dialog} dialog changes nothing and re-reads nothing`, async () => {
        const { page, backend } = await rig.open({ presets: { list: ALL_PRESETS, current: "Big Pump" } });
        const mark = await backend.mark();

        await page.click(button);
        await backend.settle();

        assert.deepEqual(await presetCalls(backend, mark), [[native]]);
        assert.equal(await shownName(page), "Big Pump");
    });
}

test("a file load without a name shows Loaded Preset until the refresh answers", async () => {
    const { page, backend } = await rig.open({
        presets: { list: ALL_PRESETS, current: "Init", dialogs: { load: { success: true, name: "" } } },
    });
    await backend.hold("getCurrentPreset");

    await page.click("#loadPreset");
    await backend.settle();
    assert.equal(await shownName(page), "Loaded Preset");

    await backend.release("getCurrentPreset", "");
    assert.equal(await shownName(page), "Default");
});

// The page has no delete button; the manager's delete is reached through the published class.
const deleteWithManager = (page, name) => page.evaluate(async (presetName) => {
    const Juce = await import("/js/juce/index.js");
    const manager = new window.VarnholtPresetManager({ getNativeFunction: Juce.getNativeFunction });
    await manager.initialize();
    const result = await manager.deletePreset(presetName);
    return { result, list: manager.getPresetList() };
}, name);

test("deleting a user preset refreshes; a factory preset is not deleted", async () => {
    const { page, backend } = await rig.open({ presets: { list: ALL_PRESETS, current: "Init" } });

    let mark = await backend.mark();
    let { result, list } = await deleteWithManager(page, "Big Pump");
    assert.equal(result, true);
    assert.ok(!list.includes("Big Pump"));
    assert.deepEqual((await presetCalls(backend, mark)).slice(2),
        [["isFactoryPreset", "Big Pump"], ["deletePreset", "Big Pump"], ["getCurrentPreset"], ["getPresetList"]]);

    mark = await backend.mark();
    ({ result } = await deleteWithManager(page, "Init"));
    assert.equal(result, false);
    assert.deepEqual((await presetCalls(backend, mark)).slice(2), [["isFactoryPreset", "Init"]]);
});

// Names as the file system takes them, each shown and passed back exactly as it is.
const ODD_NAMES = [
    `<img src="x" onerror="window.__injected = true">`, "<b>Bold</b>", "Verse: Soft", "A\\B", "  Leading blanks",
    "Trailing blank ", "tab\there", "Grüße Bass", "🎛 Pump", "&amp; entity",
];

test("odd preset names, HTML-looking ones included, are shown as text and loaded as they are", async () => {
    const [hostile] = ODD_NAMES;
    const { page, backend } = await rig.open({ presets: { list: ODD_NAMES, current: hostile } });

    assert.equal(await shownName(page), hostile);
    assert.equal(await page.locator("#presetName *").count(), 0);

    await page.click("#presetName");
    assert.deepEqual(await dropdownItems(page), ODD_NAMES.map((text) => ({ text, active: text === hostile })));
    assert.equal(await page.locator("#presetDropdown img, #presetDropdown b").count(), 0);
    assert.equal(await page.evaluate(() => window.__injected), undefined);

    for (const [index, name] of ODD_NAMES.entries()) {
        if (!await dropdownShown(page)) await page.click("#presetName");
        const mark = await backend.mark();
        await page.locator("#presetDropdown .preset-dropdown-item").nth(index).click();
        await backend.settle();
        assert.deepEqual(await presetCalls(backend, mark), [["loadPreset", name]]);
        assert.equal(await shownName(page), name);
    }
});

test("createPresetBar builds a working bar, or reports a missing container", async () => {
    const { page, backend } = await rig.open({ presets: { list: ALL_PRESETS, current: "Night Drive" } });
    const built = await page.evaluate(async () => {
        document.body.insertAdjacentHTML("beforeend", `<div id="spare-bar"></div>`);
        const Juce = await import("/js/juce/index.js");
        const manager = window.createPresetBar("spare-bar", { getNativeFunction: Juce.getNativeFunction });
        await manager.initialize();
        const bar = document.getElementById("spare-bar");
        return {
            texts: [...bar.querySelectorAll("button, span")].map((e) => e.textContent),
            hints: [...bar.querySelectorAll("button")].map((e) => e.title),
            missing: window.createPresetBar("no-such-bar", {}),
        };
    });
    assert.deepEqual(built.texts, ["<", "Night Drive", ">", "Load", "Save"]);
    assert.deepEqual(built.hints, ["Previous preset", "Next preset", "Load preset from file", "Save preset"]);
    assert.equal(built.missing, null);

    const mark = await backend.mark();
    await page.click("#spare-bar button >> text=>");
    await backend.settle();
    assert.deepEqual(await presetCalls(backend, mark), [["selectNextPreset"], ["loadPreset", "Init"]]);
    assert.equal(await page.textContent("#spare-bar span"), "Init");
});

test("saving by name trims it and refreshes; a blank name is refused without a call", async () => {
    const { page, backend, console: messages } = await rig.open({ presets: { list: ALL_PRESETS, current: "Init" } });
    const mark = await backend.mark();
    const results = await page.evaluate(async () => {
        const Juce = await import("/js/juce/index.js");
        const manager = new window.VarnholtPresetManager({ getNativeFunction: Juce.getNativeFunction });
        // a second start while the first is under way wires and refreshes nothing more
        await Promise.all([manager.initialize(), manager.initialize()]);
        return { blank: await manager.savePreset("   "), saved: await manager.savePreset("  Deep Cut "), shown: manager.getCurrentPreset() };
    });
    assert.deepEqual(results, { blank: false, saved: true, shown: "Deep Cut" });
    assert.deepEqual(await presetCalls(backend, mark), [
        ["getCurrentPreset"], ["getPresetList"],
        ["savePreset", "Deep Cut"], ["getCurrentPreset"], ["getPresetList"],
    ]);
    assert.ok(messages.some((m) => m.type === "warning" && m.text === "[PresetManager] Empty preset name"));
});

test("a manager without native functions says so and fails every call quietly", async () => {
    const { page, backend, console: messages } = await rig.open();
    const mark = await backend.mark();
    const results = await page.evaluate(async () => {
        const manager = new window.VarnholtPresetManager({});
        await manager.initialize();
        return {
            initialized: manager.isInitialized,
            load: await manager.loadPreset("Init"),
            next: await manager.selectNext(),
            dialog: await manager.saveWithDialog(),
        };
    });
    assert.deepEqual(results, { initialized: false, load: false, next: false, dialog: { success: false, name: "" } });
    assert.deepEqual(await presetCalls(backend, mark), []);
    const errors = messages.filter((m) => m.type === "error").map((m) => m.text.split(":")[0]);
    assert.deepEqual(errors, [
        "[PresetManager] getNativeFunction not provided - native functions unavailable",
        "[PresetManager] Load failed",
        "[PresetManager] selectNext failed",
        "[PresetManager] saveWithDialog failed",
    ]);
});
