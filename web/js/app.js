import * as Juce from "./juce/index.js";
import { PresetManager } from "../modules/preset-manager.js";

// ---- Page state ------------------------------------------------------------------------------

const state = {
    numSteps: 16,               // global step count as last applied
    stepStates: new Map(),      // parameter identifier -> relay state, for everything read after start-up
    euclideanActive: [false, false, false, false],
    tooltipsEnabled: false,
    soloedBand: -1,
    preSoloEnables: [true, true, true, true],
    bandSteps: [0, 0, 0, 0],    // 0 and 1 follow the global count
};

const bands = [
    { id: 0, name: "SUB" },
    { id: 1, name: "LOW" },
    { id: 2, name: "MID" },
    { id: 3, name: "HIGH" },
];

const cachedCells = [[], [], [], []];
const lastPlayingStep = [-1, -1, -1, -1];
const freqParamOrder = ["freq_low", "crossover_1", "crossover_2", "crossover_3", "freq_high"];

const byId = (id) => document.getElementById(id);

// A range input holds whole numbers within its bounds: a value from a parameter is brought to the
// nearest whole number (halves upwards) and into the bounds before it is shown or read back.
function setRangeValue(input, value) {
    const min = Number(input.min);
    const whole = Number.isFinite(value) ? Math.floor(value + 0.5) : min;
    const bounded = Math.min(Number(input.max), Math.max(min, whole));
    input.value = String(bounded);
    return bounded;
}

// A select whose option index is a choice index of a combo-box relay.
function bindChoiceSelect(select, comboState) {
    const show = () => {
        select.selectedIndex = comboState.getChoiceIndex();
    };
    show();
    comboState.valueChangedEvent.addListener(show);
    select.addEventListener("change", () => comboState.setChoiceIndex(select.selectedIndex));
}

// ---- Footer controls -------------------------------------------------------------------------

const percentText = (controlValue) => `${controlValue}%`;
const millisecondText = (controlValue, sliderState) => `${Math.round(sliderState.getScaledValue())}ms`;

// Footer sliders that are linear in the parameter's normalised value.
const NORMALISED_FOOTER_SLIDERS = [
    { id: "mix", scale: 100, text: percentText },
    { id: "swing", scale: 100, text: percentText },
    // Linear in the normalised value, so the travel follows the skewed range; the text is in ms.
    { id: "attack", scale: 1000, text: millisecondText },
    { id: "release", scale: 1000, text: millisecondText },
];

function bindNormalisedSlider({ id, scale, text }) {
    const input = byId(id);
    const display = byId(`${id}-value`);
    const sliderState = Juce.getSliderState(id);

    const fromParameter = () => {
        const controlValue = setRangeValue(input, sliderState.getNormalisedValue() * scale);
        display.textContent = text(controlValue, sliderState);
    };
    fromParameter();
    sliderState.valueChangedEvent.addListener(fromParameter);

    input.addEventListener("input", () => {
        const controlValue = Number(input.value);
        sliderState.setNormalisedValue(controlValue / scale);
        display.textContent = text(controlValue, sliderState);
    });
}

function bindStepsSlider() {
    const input = byId("steps");
    const display = byId("steps-value");
    const sliderState = Juce.getSliderState("steps");

    const apply = (count) => {
        display.textContent = String(count);
        updateStepCount(count);
    };

    // At start-up the count is read back from the control, which keeps it within 2..32.
    apply(setRangeValue(input, Math.round(sliderState.getScaledValue())));

    sliderState.valueChangedEvent.addListener(() => {
        const count = Math.round(sliderState.getScaledValue());
        setRangeValue(input, count);
        apply(count);
    });

    input.addEventListener("input", () => {
        const count = parseInt(input.value, 10);
        sliderState.setNormalisedValue((count - 2) / 30);
        apply(count);
    });
}

function initializeGlobalParameters() {
    const [mix, swing, attack, release] = NORMALISED_FOOTER_SLIDERS;
    bindNormalisedSlider(mix);
    bindStepsSlider();
    bindChoiceSelect(byId("rate"), Juce.getComboBoxState("rate"));
    bindNormalisedSlider(swing);
    bindNormalisedSlider(attack);
    bindNormalisedSlider(release);
}

function updateStepCount(count) {
    const n = Number(count);
    state.numSteps = !n ? 16 : Math.min(32, Math.max(2, n));
    if (typeof updateStepVisibility === "function")
        updateStepVisibility();
}

// ---- Band settings ---------------------------------------------------------------------------

const BAND_SETTINGS = [
    ["enable", Juce.getToggleState],
    ["rate", Juce.getComboBoxState],
    ["euc_on", Juce.getToggleState],
    ["depth", Juce.getSliderState],
    ["euc_steps", Juce.getSliderState],
    ["euc_pulses", Juce.getSliderState],
    ["euc_offset", Juce.getSliderState],
    ["phase_offset", Juce.getSliderState],
    ["steps", Juce.getSliderState],
];

function initializeBandParameters() {
    for (const id of ["crossover_1", "crossover_2", "crossover_3", "freq_low", "freq_high"])
        state.stepStates.set(id, Juce.getSliderState(id));

    for (const { id: band } of bands) {
        for (const [suffix, getState] of BAND_SETTINGS) {
            const id = `band${band}_${suffix}`;
            state.stepStates.set(id, getState(id));
        }
    }
}

function initializeBandRateDropdowns() {
    for (const { id: band } of bands) {
        const comboState = state.stepStates.get(`band${band}_rate`);
        const select = byId(`band-rate-${band}`);
        if (comboState && select)
            bindChoiceSelect(select, comboState);
    }
}

// Binds a band row's mix slider to the band's depth; called when the row is built. Without the
// depth state the slider keeps its value and writes nothing.
function bindBandMixSlider(band, input) {
    const depthState = state.stepStates.get(`band${band}_depth`);
    if (!depthState)
        return;

    const fromParameter = () => setRangeValue(input, depthState.getNormalisedValue() * 100);
    fromParameter();
    depthState.valueChangedEvent.addListener(fromParameter);
    input.addEventListener("input", () => depthState.setNormalisedValue(Number(input.value) / 100));
}

// The relays' first reports reach the page before or after start-up. Reports that came before the
// grid existed had no cells to change, so once it stands the grid takes the current step counts
// and pattern lengths.
function applyCurrentGridState() {
    if (typeof updateStepVisibility === "function")
        updateStepVisibility();
    if (typeof updateEuclideanGrid === "function") {
        for (const { id: band } of bands)
            updateEuclideanGrid(band);
    }
}

// ---- Preset bar ------------------------------------------------------------------------------

function initializePresetManager() {
    const nameLabel = byId("presetName");
    const dropdown = byId("presetDropdown");
    if (!nameLabel)
        return;

    const closeDropdown = () => dropdown?.classList.remove("show");

    const manager = new PresetManager({
        displayElement: nameLabel,
        prevButton: byId("prevPreset"),
        nextButton: byId("nextPreset"),
        saveButton: byId("savePreset"),
        loadButton: byId("loadPreset"),
        getNativeFunction: Juce.getNativeFunction,
        onPresetChanged: (name) => {
            console.log("Preset loaded:", name);
            closeDropdown();
        },
        onPresetListUpdated: (list) => console.log("Preset list updated:", list.length, "presets"),
    });
    manager.initialize();

    const openDropdown = () => {
        const names = manager.getPresetList();
        dropdown.replaceChildren();

        if (names.length === 0) {
            const empty = document.createElement("div");
            empty.className = "preset-dropdown-item";
            empty.style.opacity = "0.5";
            empty.textContent = "No presets";
            dropdown.append(empty);
        }

        for (const name of names) {
            const item = document.createElement("div");
            item.className = "preset-dropdown-item";
            item.textContent = name;
            if (name === manager.getCurrentPreset())
                item.classList.add("active");
            item.addEventListener("click", (event) => {
                event.stopPropagation();
                manager.loadPreset(name);
                closeDropdown();
            });
            dropdown.append(item);
        }

        dropdown.classList.add("show");
    };

    nameLabel.addEventListener("click", (event) => {
        event.stopPropagation();
        if (!dropdown)
            return;
        if (dropdown.classList.contains("show"))
            closeDropdown();
        else
            openDropdown();
    });

    document.addEventListener("click", closeDropdown);
}

// ---- Version label ---------------------------------------------------------------------------

function showPluginVersion() {
    const label = byId("version-label");
    try {
        Juce.getNativeFunction("getPluginVersion")().then(
            (version) => {
                label.textContent = `v${version}`;
            },
            () => {});
    } catch {
        // Without a version the label stays empty; the page works on.
    }
}

// ---- Start-up --------------------------------------------------------------------------------

// The start-up steps in their order. Each is a function of this script; a step whose function the
// page does not have is left out.
function startupSteps() {
    return [
        initializeGlobalParameters,
        initializeBandParameters,
        typeof initializeStepGrid === "function" ? initializeStepGrid : null,
        typeof renderGrid === "function" ? renderGrid : null,
        typeof setupEuclideanPanel === "function" ? setupEuclideanPanel : null,
        typeof initializeEuclideanListeners === "function" ? initializeEuclideanListeners : null,
        initializeBandRateDropdowns,
        typeof initializeTooltips === "function" ? initializeTooltips : null,
        initializePresetManager,
        typeof initializeBandStepsListeners === "function" ? initializeBandStepsListeners : null,
        typeof initializeMuteSoloListeners === "function" ? initializeMuteSoloListeners : null,
        applyCurrentGridState,
        showPluginVersion,
    ].filter(Boolean);
}

function startUp() {
    console.log("Quorvane UI initializing...");
    console.log("JUCE backend:", window.__JUCE__.backend);

    for (const step of startupSteps())
        step();

    console.log("Quorvane UI initialized");
}

document.addEventListener("DOMContentLoaded", startUp);
