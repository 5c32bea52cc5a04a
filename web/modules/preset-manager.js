// The preset bar's controller: wraps the plug-in's preset functions, keeps the shown name and the
// list of names, and wires the buttons it is given. All preset work is done by the plug-in.

const NATIVE_FUNCTIONS = [
    "savePreset",
    "savePresetWithDialog",
    "loadPreset",
    "loadPresetFromFile",
    "getPresetList",
    "getCurrentPreset",
    "selectNextPreset",
    "selectPreviousPreset",
    "deletePreset",
    "isFactoryPreset",
];

const NATIVE_POLL_MS = 50;
const failedDialog = () => ({ success: false, name: "" });
const isSuccessfulDialog = (result) => result !== null && typeof result === "object" && result.success === true;
const nothing = () => {};

export class PresetManager {
    constructor(options = {}) {
        this.options = {
            ...options,
            onPresetChanged: options.onPresetChanged ?? nothing,
            onPresetListUpdated: options.onPresetListUpdated ?? nothing,
        };
        this.currentPreset = "Default";
        this.presetList = [];
        this.isInitialized = false;
        this._native = {};
        this._initializing = null;
    }

    async initialize() {
        if (this.isInitialized)
            return;
        // A second call while the first is under way waits for it rather than wiring twice.
        this._initializing ??= this._initialize().finally(() => {
            this._initializing = null;
        });
        await this._initializing;
    }

    async _initialize() {
        await this._waitForNative();

        const { getNativeFunction } = this.options;
        if (typeof getNativeFunction !== "function") {
            console.error("[PresetManager] getNativeFunction not provided - native functions unavailable");
            return;
        }

        for (const name of NATIVE_FUNCTIONS)
            this._native[name] = getNativeFunction(name);

        const wire = (button, action) => button?.addEventListener("click", () => action());
        wire(this.options.prevButton, () => this.selectPrevious());
        wire(this.options.nextButton, () => this.selectNext());
        wire(this.options.saveButton, () => this.saveWithDialog());
        wire(this.options.loadButton, () => this.loadFromFile());
        wire(this.options.deleteButton, () => this.promptDelete());

        await this.refresh();
        this.isInitialized = true;
    }

    async _waitForNative() {
        while (!(window.__JUCE__ && window.__JUCE__.backend))
            await new Promise((resolve) => setTimeout(resolve, NATIVE_POLL_MS));
    }

    async refresh() {
        try {
            const current = await this._native.getCurrentPreset();
            this.currentPreset = current || "Default";
            const list = await this._native.getPresetList();
            this.presetList = Array.isArray(list) ? list.slice() : [];
            this._updateDisplay();
            this.options.onPresetListUpdated(this.presetList);
        } catch (error) {
            console.error("[PresetManager] Refresh failed:", error);
        }
    }

    // Loading by name re-reads nothing: the bar shows the name it asked for.
    async loadPreset(name) {
        try {
            const loaded = await this._native.loadPreset(name);
            if (loaded === true) {
                this.currentPreset = name;
                this._updateDisplay();
                this.options.onPresetChanged(name);
            }
            return loaded;
        } catch (error) {
            console.error("[PresetManager] Load failed:", error);
            return false;
        }
    }

    selectNext() {
        return this._loadChosenPreset("selectNextPreset", "selectNext");
    }

    selectPrevious() {
        return this._loadChosenPreset("selectPreviousPreset", "selectPrevious");
    }

    // The plug-in picks the name (nothing is loaded by that); the page then loads it by name.
    async _loadChosenPreset(chooser, action) {
        try {
            const name = await this._native[chooser]();
            return name ? await this.loadPreset(name) : false;
        } catch (error) {
            console.error(`[PresetManager] ${action} failed:`, error);
            return false;
        }
    }

    async savePreset(name) {
        const trimmed = name == null ? "" : String(name).trim();
        if (trimmed === "") {
            console.warn("[PresetManager] Empty preset name");
            return false;
        }
        try {
            const saved = await this._native.savePreset(trimmed);
            if (saved === true) {
                this.currentPreset = trimmed;
                await this.refresh();
                this.options.onPresetChanged(this.currentPreset);
            }
            return saved;
        } catch (error) {
            console.error("[PresetManager] Save failed:", error);
            return false;
        }
    }

    saveWithDialog() {
        return this._runDialog("savePresetWithDialog", "saveWithDialog", (name) => name);
    }

    loadFromFile() {
        return this._runDialog("loadPresetFromFile", "loadFromFile", (name) => name || "Loaded Preset");
    }

    // A dialog answers { success, name } when it closes; only a success changes the bar.
    async _runDialog(dialog, action, shownName) {
        try {
            const result = await this._native[dialog]();
            if (!isSuccessfulDialog(result))
                return failedDialog();
            this.currentPreset = shownName(typeof result.name === "string" ? result.name : "");
            this._updateDisplay();
            await this.refresh();
            this.options.onPresetChanged(this.currentPreset);
            return result;
        } catch (error) {
            console.error(`[PresetManager] ${action} failed:`, error);
            return failedDialog();
        }
    }

    async deletePreset(name) {
        try {
            if ((await this._native.isFactoryPreset(name)) === true) {
                console.warn("[PresetManager] Cannot delete factory presets");
                return false;
            }
            const deleted = await this._native.deletePreset(name);
            if (deleted === true)
                await this.refresh();
            return deleted;
        } catch (error) {
            console.error("[PresetManager] Delete failed:", error);
            return false;
        }
    }

    async isFactoryPreset(name) {
        try {
            return await this._native.isFactoryPreset(name);
        } catch (error) {
            console.error("[PresetManager] isFactoryPreset failed:", error);
            return false;
        }
    }

    promptDelete() {
        if (window.confirm(`Delete preset "${this.currentPreset}"?`))
            this.deletePreset(this.currentPreset);
    }

    _updateDisplay() {
        if (this.options.displayElement)
            this.options.displayElement.textContent = this.currentPreset;
    }

    getCurrentPreset() {
        return this.currentPreset;
    }

    getPresetList() {
        return this.presetList.slice();
    }
}

// Builds a stand-alone preset bar inside the element with the given id and starts its manager.
export function createPresetBar(containerId, options = {}) {
    const container = document.getElementById(containerId);
    if (!container) {
        console.error(`[PresetManager] Container not found: ${containerId}`);
        return null;
    }

    const button = (text, hint) => {
        const element = document.createElement("button");
        element.textContent = text;
        element.title = hint;
        return element;
    };

    const row = document.createElement("div");
    Object.assign(row.style, { display: "flex", alignItems: "center", justifyContent: "center", gap: "8px" });

    const prevButton = button("<", "Previous preset");
    const displayElement = document.createElement("span");
    displayElement.textContent = "Default";
    Object.assign(displayElement.style, { minWidth: "120px", textAlign: "center" });
    const nextButton = button(">", "Next preset");
    const loadButton = button("Load", "Load preset from file");
    const saveButton = button("Save", "Save preset");

    row.append(prevButton, displayElement, nextButton, loadButton, saveButton);
    container.replaceChildren(row);

    const manager = new PresetManager({ prevButton, displayElement, nextButton, loadButton, saveButton, ...options });
    manager.initialize();
    return manager;
}

window.VarnholtPresetManager = PresetManager;
window.createPresetBar = createPresetBar;
