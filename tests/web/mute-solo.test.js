// Mute and solo: the enables they write and what the rows show.
import { test } from "node:test";
import assert from "node:assert/strict";
import { useBrowserRig } from "./rig/rig.js";

const rig = useBrowserRig();

const BANDS = [0, 1, 2, 3];

// What the page and the plug-in hold: "1" for an enabled band, "0" for a disabled one, in band
// order; the mute buttons and rows shown muted; the lit solo button ("-" for none).
async function observe(page, backend) {
    const enables = [];
    for (const b of BANDS)
        enables.push(await backend.plain(`band${b}_enable`));
    const shown = await page.evaluate(() => [0, 1, 2, 3].map((b) => ({
        mute: document.getElementById(`mute-${b}`).classList.contains("active"),
        row: document.querySelector(`.band-row[data-band="${b}"]`).classList.contains("muted"),
        solo: document.getElementById(`solo-${b}`).classList.contains("active"),
    })));
    const soloed = shown.flatMap((s, b) => (s.solo ? [b] : []));
    return {
        enables: enables.join(""),
        muted: shown.map((s) => (s.mute ? "M" : ".")).join(""),
        rows: shown.map((s) => (s.row ? "M" : ".")).join(""),
        solo: soloed.length ? soloed.join(",") : "-",
    };
}

const solo = (band) => ({ click: "solo", band });
const mute = (band) => ({ click: "mute", band });
const host = (band, enabled) => ({ automate: `band${band}_enable`, value: enabled ? 1 : 0 });

// start: enables when the page loads; steps: each action and the enables and lit solo after it.
const SEQUENCES = [
    { what: "solo and release with all bands enabled", start: "1111",
      steps: [[solo(2), "0010", "2"], [solo(2), "1111", "-"]] },
    { what: "soloing a muted band enables it, releasing mutes it again", start: "1111",
      steps: [[mute(1), "1011", "-"], [solo(1), "0100", "1"], [solo(1), "1011", "-"]] },
    { what: "a solo over another solo saves the enables as they stand", start: "1111",
      steps: [[solo(3), "0001", "3"], [solo(1), "0100", "1"], [solo(1), "0001", "-"]] },
    { what: "muting the soloed band ends the solo without restoring", start: "1111",
      steps: [[solo(0), "1000", "0"], [mute(0), "0000", "-"], [mute(0), "1000", "-"]] },
    { what: "a mute during a solo; the release restores every saved enable", start: "1111",
      steps: [[solo(0), "1000", "0"], [mute(2), "1010", "0"], [mute(3), "1011", "0"], [solo(0), "1111", "-"]] },
    { what: "the host disabling the soloed band ends the solo, enabling another does not", start: "1111",
      steps: [[solo(1), "0100", "1"], [host(3, true), "0101", "1"], [host(1, false), "0001", "-"],
              [solo(1), "0100", "1"], [solo(1), "0001", "-"]] },
    { what: "the host disabling another band leaves the solo", start: "1011",
      steps: [[solo(2), "0010", "2"], [host(0, true), "1010", "2"], [host(0, false), "0010", "2"], [solo(2), "1011", "-"]] },
    { what: "a solo that changes no enable still lights up", start: "0100",
      steps: [[solo(1), "0100", "1"], [solo(1), "0100", "-"]] },
    { what: "mute toggles one band at a time", start: "1111",
      steps: [[mute(3), "1110", "-"], [mute(0), "0110", "-"], [mute(3), "0111", "-"]] },
];

for (const { what, start, steps } of SEQUENCES) {
    test(what, async () => {
        const values = Object.fromEntries(BANDS.map((b) => [`band${b}_enable`, Number(start[b])]));
        const { page, backend } = await rig.open({ values });
        const loaded = await observe(page, backend);
        const disabled = [...start].map((e) => (e === "1" ? "." : "M")).join("");
        assert.deepEqual(loaded, { enables: start, muted: disabled, rows: disabled, solo: "-" }, "at load");

        for (const [action, enables, soloed] of steps) {
            const label = action.click ? `${action.click} ${action.band}` : `host ${action.automate} = ${action.value}`;
            if (action.click) {
                // the visuals change at the click, before any report comes back
                const atClick = await page.evaluate(({ click, band }) => {
                    document.getElementById(`${click}-${band}`).click();
                    return [0, 1, 2, 3].map((b) => document.getElementById(`mute-${b}`).classList.contains("active") ? "M" : ".").join("");
                }, action);
                assert.equal(atClick, [...enables].map((e) => (e === "1" ? "." : "M")).join(""), `${label}: mute buttons at the click`);
                await backend.settle();
            } else {
                await backend.automate(action.automate, action.value);
            }
            const muted = [...enables].map((e) => (e === "1" ? "." : "M")).join("");
            assert.deepEqual(await observe(page, backend), { enables, muted, rows: muted, solo: soloed }, `after ${label}`);
        }
    });
}

test("mute and solo clicks stay with their buttons", async () => {
    const { page } = await rig.open();
    const reached = await page.evaluate(() => {
        const heard = [];
        const label = document.querySelector(".band-row[data-band='1'] .band-label");
        label.addEventListener("click", () => heard.push("label"));
        document.addEventListener("click", () => heard.push("document"));
        document.getElementById("mute-1").click();
        document.getElementById("solo-1").click();
        return heard;
    });
    assert.deepEqual(reached, []);
});

test("a muted row dims everything but its label", async () => {
    const { page } = await rig.open({ values: { band2_enable: 0 } });
    const opacity = await page.evaluate(() => [...document.querySelector(".band-row[data-band='2']").children]
        .map((child) => [child.className, getComputedStyle(child).opacity]));
    assert.deepEqual(opacity, [
        ["band-label", "1"], ["steps-container", "0.35"], ["lane-actions", "0.35"], ["band-rate-dropdown", "0.35"],
        ["band-mix", "0.35"], ["band-mode", "0.35"], ["band-expand-btn visible", "0.35"],
    ]);
});
