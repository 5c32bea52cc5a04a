// The browser rig: one Chromium per test file, a fresh page per test, the page's real files
// served at the plug-in's resource root, and the fake native backend injected before any page
// script. Every test gets the same after-each checks (see checkPage).
//
//   import { useBrowserRig } from "./rig/rig.js";
//   const rig = useBrowserRig();
//   test("...", async () => { const { page, backend } = await rig.open({ values: { mix: 0.5 } }); ... });
import { before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { PARAMETERS } from "./parameters.js";
import { installFakeJuce } from "./fake-backend.js";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../../..");
const webRoot = path.join(repoRoot, "web");
const juceScripts = process.env.QUORVANE_JUCE_JS_DIR ?? path.join(webRoot, "js/juce");
export const artifactsDir = process.env.QUORVANE_TEST_ARTIFACTS ?? path.join(repoRoot, "test-artifacts");

export const ORIGIN = "https://juce.backend";
export const VIEW = { width: 850, height: 550 };

export const FACTORY_PRESETS = [
    "Init", "Classic Sidechain", "Trance Gate 16th", "Dubstep Pulse", "Ambient Shimmer", "Polymetric Machine",
    "Bass Foundation", "Hi-Hat Chop", "Phase Cascade", "Euclidean Groove", "Half-Time Feel", "Triplet Bounce",
];

// The plug-in's resource table: request path -> file and MIME type.
const RESOURCES = {
    "/": [path.join(webRoot, "index.html"), "text/html"],
    "/index.html": [path.join(webRoot, "index.html"), "text/html"],
    "/js/juce/index.js": [path.join(juceScripts, "index.js"), "text/javascript"],
    "/js/juce/check_native_interop.js": [path.join(juceScripts, "check_native_interop.js"), "text/javascript"],
    "/js/app.js": [path.join(webRoot, "js/app.js"), "text/javascript"],
    "/css/styles.css": [path.join(webRoot, "css/styles.css"), "text/css"],
    "/modules/preset-manager.js": [path.join(webRoot, "modules/preset-manager.js"), "text/javascript"],
};

const LAUNCH_ARGS = [
    "--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking",
    "--disable-component-update", "--no-first-run", "--disable-sync",
];

// Node-side handle on the fake backend of one page.
class Backend {
    constructor(page) {
        this.page = page;
    }

    #call(method, ...args) {
        return this.page.evaluate(([m, a]) => window.__fakeJuce[m](...a), [method, args]);
    }

    #since(listName, since) {
        return this.page.evaluate(([l, s]) => window.__fakeJuce.record[l].filter((e) => e.seq > s), [listName, since]);
    }

    // A point in the record; writes(mark), calls(mark) and reports(mark) return what came after it.
    mark() { return this.page.evaluate(() => window.__fakeJuce.record.seq); }
    writes(since = 0) { return this.#since("writes", since); }
    calls(since = 0) { return this.#since("calls", since); }
    reports(since = 0) { return this.#since("reports", since); }
    gestures() { return this.#since("gestures", 0); }
    unknown() { return this.page.evaluate(() => window.__fakeJuce.record.unknown); }

    // Host automation with a plain value (choice index, 0/1 for switches).
    async automate(id, plain) {
        await this.#call("automate", id, plain);
        await this.settle();
    }

    plain(id) { return this.#call("plain", id); }
    normalised(id) { return this.#call("normalised", id); }
    setAnswer(name, value) { return this.#call("setAnswer", name, value); }
    hold(name) { return this.#call("hold", name); }
    pending(name) { return this.#call("pending", name); }

    // Answers the oldest held call of a function (with the model's answer when result is undefined).
    async release(name, result) {
        await this.page.evaluate(([n, r]) => window.__fakeJuce.release(n, r), [name, result]);
        await this.settle();
    }

    // Waits until every message the fake has sent was delivered and nothing new followed.
    settle() {
        return this.page.evaluate(async () => {
            const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
            let quiet = 0;
            for (let i = 0; i < 10000 && quiet < 3; ++i) {
                await tick();
                quiet = window.__fakeJuce.isIdle() ? quiet + 1 : 0;
            }
            if (quiet < 3)
                throw new Error("the fake backend never went idle");
        });
    }
}

export function useBrowserRig() {
    let browser;
    let opened = [];

    before(async () => {
        browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: LAUNCH_ARGS });
    });

    after(async () => {
        await browser?.close();
    });

    afterEach(async () => {
        const pages = opened;
        opened = [];
        try {
            for (const handle of pages)
                await checkPage(handle);
        } finally {
            await Promise.all(pages.map((handle) => handle.context.close()));
        }
    });

    // Opens the page with the fake configured by `config`:
    //   values          plain parameter values the plug-in holds when the page loads
    //   initialReports  "async" (default), "beforeStartup" or "afterStartup": when the answers to
    //                   the library's requestInitialUpdate reach the page, relative to its start-up
    //   presets         { factory, list, current, dialogs: { save, load }, contents: { name: values } }
    //   answers         fixed answers by native function name
    //   hold            native functions whose calls stay unanswered until backend.release
    //   throwOn         native functions whose calls make the bridge throw
    //   initScript      a function run in the page after the fake is installed, before any page
    //                   script (with initArg as its argument)
    // Resolves when start-up ran and every message was delivered; writes from then on are the test's.
    async function open(config = {}) {
        const context = await browser.newContext({ viewport: VIEW });
        const page = await context.newPage();
        const handle = { context, page, backend: new Backend(page), pageErrors: [], console: [], strayRequests: [] };
        opened.push(handle);

        page.on("pageerror", (error) => handle.pageErrors.push(String(error)));
        page.on("console", (message) => handle.console.push({ type: message.type(), text: message.text() }));
        await context.route("**/*", async (route) => {
            const url = new URL(route.request().url());
            const resource = url.origin === ORIGIN && url.search === "" ? RESOURCES[url.pathname] : undefined;
            if (!resource) {
                handle.strayRequests.push(route.request().url());
                await route.fulfill({ status: 404, body: "" });
                return;
            }
            await route.fulfill({ status: 200, contentType: resource[1], body: fs.readFileSync(resource[0]) });
        });

        const { initScript, initArg, ...fakeConfig } = config;
        const presets = { factory: FACTORY_PRESETS, list: FACTORY_PRESETS, current: "Default", ...config.presets };
        await page.addInitScript(installFakeJuce, { parameters: PARAMETERS, config: { ...fakeConfig, presets } });
        if (initScript)
            await page.addInitScript(initScript, initArg);

        const started = page.waitForEvent("console", {
            predicate: (message) => message.text() === "Quorvane UI initialized",
            timeout: 10000,
        });
        await page.goto(`${ORIGIN}/`);
        await started;
        await handle.backend.settle();
        await page.evaluate(() => window.__fakeJuce.markReady());
        return handle;
    }

    return { open };
}

// The checks every test gets for every page it opened.
async function checkPage({ page, backend, pageErrors, console: messages, strayRequests }) {
    assert.deepEqual(pageErrors, [], "the page raised errors");
    const unknownNames = messages.filter((m) => m.text.includes("unknown to the backend")).map((m) => m.text);
    assert.deepEqual(unknownNames, [], "the page asked for names the backend does not know");
    assert.deepEqual(strayRequests, [], "the page requested paths outside the resource table");
    if (page.isClosed())
        return;
    const startupWrites = (await backend.writes()).filter((w) => w.phase === "startup");
    assert.deepEqual(startupWrites, [], "the page wrote parameters during start-up");
    assert.deepEqual(await backend.gestures(), [], "the page sent slider drag gestures");
    assert.deepEqual(await backend.unknown(), [], "the page sent events the backend does not handle");
}

// Saves a screenshot for people to look at (not compared by any test).
export async function saveScreenshot(page, name) {
    fs.mkdirSync(artifactsDir, { recursive: true });
    const file = path.join(artifactsDir, `${name}.png`);
    await page.screenshot({ path: file });
    return file;
}
