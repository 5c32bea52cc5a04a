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

// The cells' first look, drawn once, after the band step counts that the pattern lengths depend on
// have been read. The relays' first reports may come before start-up, when there were no cells to
// change: the step counts they brought take effect here. Until the global count's relay has
// reported, its state holds the library's default and every cell stays shown.
function applyCurrentGridState() {
    if (hasReported(Juce.getSliderState("steps")))
        updateStepVisibility();
    for (const { id: band } of bands)
        updateEuclideanGrid(band);
}

// A relay's properties (its parameter's range and index) arrive ahead of its first value; until
// then the state holds the library's defaults, index -1.
const hasReported = (relayState) => relayState.properties.parameterIndex >= 0;

// ---- Step grid -------------------------------------------------------------------------------

const STEPS_PER_BAND = 32;
const DRAG_THRESHOLD = 3;          // px a press may wander up or down and still be a click
const DRAG_PIXELS_PER_LEVEL = 100; // px of vertical travel that cover the whole level range
const ACTIVE_LEVEL = 0.001;        // a level above this counts as a step that plays
const VELOCITY_CYCLE = [0, 0.25, 0.5, 0.75, 1.0];

const BAND_RATE_CHOICES = ["Global", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T", "1/4D", "1/8D"];

const stepId = (band, step) => `step_b${band}_s${step}`;
const stepState = (band, step) => state.stepStates.get(stepId(band, step));
const bandState = (band, suffix) => state.stepStates.get(`band${band}_${suffix}`);
const roundedScaled = (sliderState) => Math.round(sliderState.getScaledValue());

function initializeStepGrid() {
    for (const { id: band } of bands) {
        for (let step = 0; step < STEPS_PER_BAND; ++step) {
            const sliderState = Juce.getSliderState(stepId(band, step));
            state.stepStates.set(stepId(band, step), sliderState);
            sliderState.valueChangedEvent.addListener(() =>
                updateStepVisual(band, step, sliderState.getNormalisedValue()));
        }
    }
}

function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className)
        made.className = className;
    if (text !== undefined)
        made.textContent = text;
    return made;
}

function button(className, text, title, onClick) {
    const made = element("button", className, text);
    if (title)
        made.title = title;
    made.addEventListener("click", onClick);
    return made;
}

// Mute and solo act on their band alone; their clicks go no further.
const ownClick = (action) => (event) => {
    event.stopPropagation();
    action();
};

function createBandRow({ id: band, name }) {
    const row = element("div", "band-row");
    row.dataset.band = String(band);

    const label = element("div", "band-label");
    label.dataset.tooltip = `${name} band: Shows the frequency range for this band. Frequencies are set by the crossover sliders between bands.`;
    const top = element("div", "band-label-top");
    const mute = button("ms-btn mute-btn", "M", `Mute ${name} band`, ownClick(() => toggleMute(band)));
    mute.id = `mute-${band}`;
    mute.dataset.tooltip = `Mute: Bypass the ${name} band sequencer (pass audio through unaffected).`;
    const solo = button("ms-btn solo-btn", "S", `Solo ${name} band`, ownClick(() => toggleSolo(band)));
    solo.id = `solo-${band}`;
    solo.dataset.tooltip = `Solo: Mute all other bands so only ${name} is sequenced. Click again to unsolo.`;
    top.append(element("strong", "", name), mute, solo);
    const range = element("span", "freq-range");
    range.id = `freq-${band}`;
    label.append(top, range);

    const cells = element("div", "steps-container");
    for (let step = 0; step < STEPS_PER_BAND; ++step) {
        const cell = element("div", "step-cell");
        cell.dataset.band = String(band);
        cell.dataset.step = String(step);
        cell.addEventListener("mousedown", (event) => {
            if (event.button !== 0)
                return;
            event.preventDefault();
            startStepInteraction(band, step, event);
        });
        cells.append(cell);
    }

    const lane = element("div", "lane-actions");
    const clear = button("lane-btn clear-btn", "⌀", "Clear all steps", () => clearBand(band));
    clear.dataset.tooltip = "Clear: Resets all steps in this band to OFF.";
    const random = button("lane-btn random-btn", "⚄", "Randomize steps", () => randomizeBand(band));
    random.dataset.tooltip = "Random: Fills steps with a random pattern (50% probability per step).";
    lane.append(clear, random);

    const rate = element("select", "band-rate-dropdown");
    rate.id = `band-rate-${band}`;
    rate.dataset.tooltip = `${name} Rate: Override the global rate for this band. "Global" follows the main Rate knob. Set a specific division for polymetric sequencing.`;
    BAND_RATE_CHOICES.forEach((choice, index) => {
        const option = element("option", "", choice);
        option.value = String(index);
        rate.append(option);
    });

    const mix = element("div", "band-mix");
    mix.dataset.tooltip = `${name} Mix: Controls how much the volume drops on OFF steps. At 100%, OFF steps are fully silent. At 0%, no gating occurs.`;
    const mixSlider = element("input", "band-mix-slider");
    Object.assign(mixSlider, { type: "range", id: `band-mix-${band}`, min: "0", max: "100", step: "1", value: "100" });
    mix.append(element("label", "", "Mix"), mixSlider);
    bindBandMixSlider(band, mixSlider);

    const mode = element("div", "band-mode", "Manual");
    mode.id = `mode-${band}`;
    mode.dataset.tooltip = "Mode: Click to toggle between Manual (draw your own pattern) and Euclidean (algorithmically generated rhythm).";
    mode.addEventListener("click", () => {
        // The indicator follows the plug-in's report, not the click.
        const eucOn = bandState(band, "euc_on");
        eucOn?.setValue(!eucOn.getValue());
    });

    const expand = button("band-expand-btn visible", "▶", "", () => openEuclideanPanel(band));
    expand.id = `expand-${band}`;
    expand.dataset.tooltip = "Expand: Opens the band controls panel (Phase, Steps, and Euclidean settings).";

    row.append(label, cells, lane, rate, mix, mode, expand);
    return row;
}

function renderGrid() {
    const container = byId("grid-container");
    container.replaceChildren();

    // The container stacks from the bottom: SUB lowest, each crossover between its two bands.
    const [sub, low, mid, high] = bands.map(createBandRow);
    container.append(
        createDivider("freq_low"), sub,
        createDivider("crossover_1"), low,
        createDivider("crossover_2"), mid,
        createDivider("crossover_3"), high,
        createDivider("freq_high"));

    for (const { id: band } of bands)
        cachedCells[band] = [...container.querySelectorAll(`.step-cell[data-band="${band}"]`)];
}

function updateStepVisual(band, step, level) {
    if (state.euclideanActive[band])
        return;
    const cell = cachedCells[band]?.[step];
    if (!cell)
        return;
    showLevel(cell, level);
}

function showLevel(cell, level) {
    if (level > ACTIVE_LEVEL) {
        cell.classList.add("active");
        cell.style.setProperty("--vel", `${level * 100}%`);
    } else {
        cell.classList.remove("active");
        cell.style.removeProperty("--vel");
    }
}

// Writes a level and shows what the parameter keeps of it (its 0.01 resolution).
function writeStepLevel(band, step, level) {
    const sliderState = stepState(band, step);
    if (!sliderState)
        return;
    sliderState.setNormalisedValue(level);
    updateStepVisual(band, step, sliderState.getNormalisedValue());
}

const currentLevel = (band, step) => stepState(band, step)?.getNormalisedValue() ?? 0;

// Ends the gesture under way, if any, without a click.
let endStepGesture = null;

function startStepInteraction(band, step, downEvent) {
    if (state.euclideanActive[band])
        return;
    endStepGesture?.();

    const startY = downEvent.clientY;
    const startLevel = currentLevel(band, step);
    const shiftHeld = downEvent.shiftKey;
    let dragging = false;

    // The mouseup of a press released outside the view may never arrive: a move without a held
    // button, or the window losing focus, ends the gesture as well.
    const finish = () => {
        document.removeEventListener("mousemove", onMove);
        document.removeEventListener("mouseup", onUp);
        window.removeEventListener("blur", finish);
        endStepGesture = null;
    };

    const onMove = (event) => {
        if (event.buttons === 0) {
            finish();
            return;
        }
        const travel = startY - event.clientY;
        if (!dragging && Math.abs(travel) <= DRAG_THRESHOLD)
            return;
        dragging = true;
        const level = Math.min(1, Math.max(0, startLevel + travel / DRAG_PIXELS_PER_LEVEL));
        writeStepLevel(band, step, Math.round(level * 100) / 100);
    };

    const onUp = () => {
        finish();
        if (dragging)
            return;
        if (shiftHeld)
            cycleVelocity(band, step);
        else
            toggleStep(band, step);
    };

    document.addEventListener("mousemove", onMove);
    document.addEventListener("mouseup", onUp);
    window.addEventListener("blur", finish);
    endStepGesture = finish;
}

function toggleStep(band, step) {
    if (state.euclideanActive[band])
        return;
    writeStepLevel(band, step, currentLevel(band, step) > ACTIVE_LEVEL ? 0.0 : 1.0);
}

function cycleVelocity(band, step) {
    if (state.euclideanActive[band])
        return;
    // Levels arrive in single precision (0.26 as 0.2599999...): compare them at the parameter's
    // 0.01 resolution, or every boundary of the cycle would be off by one stop.
    const level = Math.round(currentLevel(band, step) * 100) / 100;
    const index = VELOCITY_CYCLE.findIndex((stop) => level < stop + 0.01);
    const next = index < 0 ? 0 : VELOCITY_CYCLE[(index + 1) % VELOCITY_CYCLE.length];
    writeStepLevel(band, step, next);
}

function clearBand(band) {
    if (state.euclideanActive[band])
        return;
    for (let step = 0; step < STEPS_PER_BAND; ++step)
        writeStepLevel(band, step, 0.0);
}

function randomizeBand(band) {
    if (state.euclideanActive[band])
        return;
    for (let step = 0; step < STEPS_PER_BAND; ++step)
        writeStepLevel(band, step, Math.random() < 0.5 ? 0.5 + 0.5 * Math.random() : 0.0);
}

function visibleStepCount(band) {
    return state.bandSteps[band] >= 2 ? state.bandSteps[band] : state.numSteps;
}

function updateStepVisibility() {
    for (const { id: band } of bands) {
        const count = visibleStepCount(band);
        cachedCells[band].forEach((cell, step) => {
            cell.style.display = step < count ? "block" : "none";
        });
    }
}

// Moves one band's highlight to `step` (-1 for none), touching at most the old and the new cell.
// The index is recorded even when its cell is hidden or not built yet.
function movePlayhead(band, step) {
    const previous = lastPlayingStep[band];
    if (previous >= 0 && previous !== step)
        cachedCells[band][previous]?.classList.remove("playing");
    const cell = step >= 0 ? cachedCells[band][step] : undefined;
    if (cell && cell.style.display !== "none")
        cell.classList.add("playing");
    lastPlayingStep[band] = step;
}

// Called by the editor every 33 ms with each band's step and whether the input carries signal.
window.updatePlayhead = function updatePlayhead(b0, b1, b2, b3, hasSignal) {
    const playing = (step) => (hasSignal === true && step >= 0 ? step : -1);
    movePlayhead(0, playing(b0));
    movePlayhead(1, playing(b1));
    movePlayhead(2, playing(b2));
    movePlayhead(3, playing(b3));
};

// ---- Band panel and Euclidean display --------------------------------------------------------

const MAX_PATTERN_STEPS = 32;

// Bucket fill of `pulses` hits over `steps`, rotated left by `offset` when 0 < offset < steps.
// The engine builds the same pattern to play it; this copy only draws it.
function generateEuclidean(steps, pulses, offset) {
    const pattern = new Array(MAX_PATTERN_STEPS).fill(false);
    const n = Math.min(steps, MAX_PATTERN_STEPS);
    const k = Math.min(pulses, n);
    if (k <= 0 || n <= 0)
        return pattern;

    const filled = [];
    let bucket = 0;
    for (let i = 0; i < n; ++i) {
        bucket += k;
        const hit = bucket >= n;
        if (hit)
            bucket -= n;
        filled.push(hit);
    }

    const rotation = offset > 0 && offset < n ? offset : 0;
    for (let i = 0; i < n; ++i)
        pattern[i] = filled[(i + rotation) % n];
    return pattern;
}

function setupEuclideanPanel() {
    const panel = byId("euclidean-panel");
    byId("euc-close").addEventListener("click", () => panel.classList.remove("visible"));
}

function openEuclideanPanel(band) {
    byId("euc-band-title").textContent = `${bands[band].name} Band Controls`;
    syncEuclideanControls(band);
    byId("euclidean-panel").classList.add("visible");
}

// Panel control -> parameter suffix, lowest control value (normalised = (v - min) / span).
const PANEL_CONTROLS = [
    { id: "euc-steps", suffix: "euc_steps", min: 1, span: 31 },
    { id: "euc-pulses", suffix: "euc_pulses", min: 1, span: 31 },
    { id: "euc-offset", suffix: "euc_offset", min: 0, span: 31 },
    { id: "euc-phase", suffix: "phase_offset", min: 0, span: 31 },
];

const bandStepsText = (count) => (count === 0 ? "Global" : String(count));

// Sets the five controls from the band's parameters once and points their one input handler at
// that band; they do not follow later reports while the panel stays open.
function syncEuclideanControls(band) {
    for (const { id, suffix, min, span } of PANEL_CONTROLS) {
        const input = byId(id);
        const display = byId(`${id}-value`);
        const sliderState = bandState(band, suffix);
        if (!input || !sliderState)
            continue;
        display.textContent = String(setRangeValue(input, sliderState.getScaledValue()));
        input.oninput = () => {
            sliderState.setNormalisedValue((Number(input.value) - min) / span);
            display.textContent = String(roundedScaled(sliderState));
        };
    }

    const input = byId("euc-band-steps");
    const display = byId("euc-band-steps-value");
    const stepsState = bandState(band, "steps");
    if (!input || !stepsState)
        return;
    const count = roundedScaled(stepsState);
    setRangeValue(input, count);
    display.textContent = bandStepsText(count);
    input.oninput = () => {
        // A band of one step would play nothing new: 1 means "follow the global count".
        let count = Number(input.value);
        if (count === 1) {
            count = 0;
            input.value = "0";
        }
        stepsState.setNormalisedValue(count / 32);
        display.textContent = bandStepsText(count);
    };
}

function updateBandModeIndicator(band, isEuclidean) {
    const indicator = byId(`mode-${band}`);
    if (!indicator)
        return;
    indicator.textContent = isEuclidean ? "Euclidean" : "Manual";
    indicator.classList.toggle("euclidean", isEuclidean);
}

function updateEuclideanGrid(band) {
    const isEuclidean = bandState(band, "euc_on")?.getValue() === true;
    state.euclideanActive[band] = isEuclidean;
    updateBandModeIndicator(band, isEuclidean);

    const cells = cachedCells[band];
    if (isEuclidean) {
        const steps = roundedScaled(bandState(band, "euc_steps"));
        const pulses = roundedScaled(bandState(band, "euc_pulses"));
        const offset = roundedScaled(bandState(band, "euc_offset"));
        const length = state.bandSteps[band] >= 2 ? state.bandSteps[band] : steps;
        const pattern = generateEuclidean(length, pulses, offset);
        cells.forEach((cell, step) => {
            cell.classList.add("euclidean-mode");
            cell.classList.remove("active");
            cell.classList.toggle("euclidean-active", length > 0 && pattern[step % length]);
        });
    } else {
        cells.forEach((cell, step) => {
            cell.classList.remove("euclidean-mode", "euclidean-active");
            showLevel(cell, currentLevel(band, step));
        });
    }
}

function initializeEuclideanListeners() {
    for (const { id: band } of bands) {
        bandState(band, "euc_on").valueChangedEvent.addListener(() => updateEuclideanGrid(band));
        for (const suffix of ["euc_steps", "euc_pulses", "euc_offset"]) {
            bandState(band, suffix).valueChangedEvent.addListener(() => {
                if (state.euclideanActive[band])
                    updateEuclideanGrid(band);
            });
        }
    }
    initializeFrequencyLabels();
}

function initializeBandStepsListeners() {
    for (const { id: band } of bands) {
        const stepsState = bandState(band, "steps");
        state.bandSteps[band] = roundedScaled(stepsState);
        stepsState.valueChangedEvent.addListener(() => {
            state.bandSteps[band] = roundedScaled(stepsState);
            updateStepVisibility();
            if (state.euclideanActive[band])
                updateEuclideanGrid(band);
        });
    }
}

// ---- Crossover dividers and frequency labels -------------------------------------------------

const DIVIDER_POSITIONS = 1000;

const DIVIDERS = {
    freq_low: ["freq-boundary", "Low Boundary: Sets the lowest frequency included in processing. Frequencies below this are unaffected."],
    crossover_1: ["crossover-divider", "Crossover 1: Split point between Sub and Low bands. Drag to adjust where sub frequencies end and low frequencies begin."],
    crossover_2: ["crossover-divider", "Crossover 2: Split point between Low and Mid bands. Drag to adjust the frequency boundary."],
    crossover_3: ["crossover-divider", "Crossover 3: Split point between Mid and High bands. Drag to adjust where mid frequencies end and highs begin."],
    freq_high: ["freq-boundary", "High Boundary: Sets the highest frequency included in processing. Frequencies above this are unaffected."],
};

const createDivider = (id) => createDividerSlider(id, ...DIVIDERS[id]);

function formatFreq(hz) {
    if (hz >= 1000) {
        const k = hz / 1000;
        // toFixed rounds from the double's exact value, halfway cases upwards
        return Number.isInteger(k) ? `${k} kHz` : `${k.toFixed(1)} kHz`;
    }
    return `${Math.round(hz)} Hz`;
}

function updateAllBandFreqDisplays() {
    const crossovers = ["crossover_1", "crossover_2", "crossover_3"].map((id) => state.stepStates.get(id));
    if (crossovers.some((crossover) => !crossover))
        return;

    // The audio path sorts the crossovers; the outer limits are shown as they stand.
    const [s0, s1, s2] = crossovers.map((crossover) => crossover.getScaledValue()).sort((a, b) => a - b);
    const low = state.stepStates.get("freq_low")?.getScaledValue() ?? 20;
    const high = state.stepStates.get("freq_high")?.getScaledValue() ?? 20000;
    const ranges = [[low, s0], [s0, s1], [s1, s2], [s2, high]];

    // Each end in a span of its own, so that a label too long for its column breaks at the dash.
    ranges.forEach(([from, to], band) => {
        byId(`freq-${band}`)?.replaceChildren(
            element("span", "freq-end", formatFreq(from)), " - ", element("span", "freq-end", formatFreq(to)));
    });
}

// A divider stops at its neighbours' positions; the five share one skewed range, so normalised
// values order as their frequencies do.
function clampFreqSlider(id, normalised) {
    const index = freqParamOrder.indexOf(id);
    if (index < 0)
        return normalised;
    const neighbour = (i, fallback) => state.stepStates.get(freqParamOrder[i])?.getNormalisedValue() ?? fallback;
    const lower = index > 0 ? neighbour(index - 1, 0) : 0;
    const upper = index < freqParamOrder.length - 1 ? neighbour(index + 1, 1) : 1;
    return Math.max(lower, Math.min(upper, normalised));
}

function createDividerSlider(id, className, tooltip) {
    const divider = element("div", className);
    if (tooltip)
        divider.dataset.tooltip = tooltip;
    const input = element("input");
    Object.assign(input, { type: "range", id: `divider-slider-${id}`, min: "0", max: String(DIVIDER_POSITIONS), step: "1" });
    divider.append(input);

    const sliderState = state.stepStates.get(id);
    if (!sliderState)
        return divider;

    const fromParameter = () => setRangeValue(input, sliderState.getNormalisedValue() * DIVIDER_POSITIONS);
    fromParameter();
    sliderState.valueChangedEvent.addListener(fromParameter);

    input.addEventListener("input", () => {
        const clamped = clampFreqSlider(id, Number(input.value) / DIVIDER_POSITIONS);
        setRangeValue(input, clamped * DIVIDER_POSITIONS);
        sliderState.setNormalisedValue(clamped);
        updateAllBandFreqDisplays();
    });
    return divider;
}

function initializeFrequencyLabels() {
    for (const id of freqParamOrder)
        state.stepStates.get(id)?.valueChangedEvent.addListener(updateAllBandFreqDisplays);
    updateAllBandFreqDisplays();
}

// ---- Tooltips --------------------------------------------------------------------------------

const TOOLTIP_MARGIN = 10;  // px kept free at the container's sides
const TOOLTIP_GAP = 8;      // px between the element and its tooltip

function showTooltipState() {
    byId("tooltip-toggle")?.classList.toggle("active", state.tooltipsEnabled);
    byId("plugin-container")?.classList.toggle("tooltips-enabled", state.tooltipsEnabled);
}

// Called by the editor once per editor with the stored setting; it only shows it.
window.restoreTooltipState = function restoreTooltipState(enabled) {
    state.tooltipsEnabled = Boolean(enabled);
    showTooltipState();
};

function placeTooltip(tooltip, target, container) {
    // Measured at the left edge, where nothing squeezes it, so it keeps this size where it goes.
    tooltip.style.left = "0px";
    tooltip.style.top = "0px";
    const width = tooltip.offsetWidth || 200;
    const height = tooltip.offsetHeight || 40;

    const r = target.getBoundingClientRect();
    const c = container.getBoundingClientRect();

    let centre = r.left - c.left + r.width / 2;
    if (centre - width / 2 < TOOLTIP_MARGIN)
        centre = width / 2 + TOOLTIP_MARGIN;
    else if (centre + width / 2 > c.width - TOOLTIP_MARGIN)
        centre = c.width - width / 2 - TOOLTIP_MARGIN;

    const above = r.top - c.top - TOOLTIP_GAP;
    const top = above - height < 0 ? r.bottom - c.top + TOOLTIP_GAP : above - height;

    tooltip.style.left = `${centre - width / 2}px`;
    tooltip.style.top = `${top}px`;
}

function initializeTooltips() {
    const toggle = byId("tooltip-toggle");
    const tooltip = byId("tooltip");
    const container = byId("plugin-container");
    if (!toggle || !tooltip || !container)
        return;

    toggle.addEventListener("click", () => {
        state.tooltipsEnabled = !state.tooltipsEnabled;
        showTooltipState();
        if (!state.tooltipsEnabled)
            tooltip.classList.remove("visible");
        try {
            Promise.resolve(Juce.getNativeFunction("setTooltipsEnabled")(state.tooltipsEnabled)).catch(() => {});
        } catch {
            // The plug-in keeps its previous setting; the page's own has flipped.
        }
    });

    container.addEventListener("mouseover", (event) => {
        if (!state.tooltipsEnabled)
            return;
        const target = event.target.closest?.("[data-tooltip]");
        const text = target?.dataset.tooltip;
        if (!text)
            return;
        tooltip.textContent = text;
        tooltip.classList.add("visible");
        placeTooltip(tooltip, target, container);
    });

    container.addEventListener("mouseout", (event) => {
        if (event.target.closest?.("[data-tooltip]"))
            tooltip.classList.remove("visible");
    });
}

// ---- Mute and solo ---------------------------------------------------------------------------

const enableState = (band) => bandState(band, "enable");

function endSolo() {
    state.soloedBand = -1;
    updateAllSoloVisuals();
}

function toggleMute(band) {
    const enable = enableState(band);
    if (!enable)
        return;
    const wasEnabled = enable.getValue();
    enable.setValue(!wasEnabled);
    if (band === state.soloedBand && wasEnabled)
        endSolo();
    updateMuteVisual(band);
}

function toggleSolo(band) {
    if (band === state.soloedBand) {
        for (const { id: other } of bands)
            enableState(other)?.setValue(state.preSoloEnables[other]);
        state.soloedBand = -1;
    } else {
        state.preSoloEnables = bands.map(({ id: other }) => enableState(other)?.getValue() ?? true);
        for (const { id: other } of bands)
            enableState(other)?.setValue(other === band);
        state.soloedBand = band;
    }
    for (const { id: other } of bands)
        updateMuteVisual(other);
    updateAllSoloVisuals();
}

function updateMuteVisual(band) {
    const enable = enableState(band);
    if (!enable)
        return;
    const muted = !enable.getValue();
    byId(`mute-${band}`)?.classList.toggle("active", muted);
    document.querySelector(`.band-row[data-band="${band}"]`)?.classList.toggle("muted", muted);
}

function updateAllSoloVisuals() {
    for (const { id: band } of bands)
        byId(`solo-${band}`)?.classList.toggle("active", state.soloedBand === band);
}

function initializeMuteSoloListeners() {
    for (const { id: band } of bands) {
        const enable = enableState(band);
        if (!enable)
            continue;
        enable.valueChangedEvent.addListener(() => {
            updateMuteVisual(band);
            // The soloed band lost its enable elsewhere (automation, a preset): the solo is over.
            if (state.soloedBand >= 0 && !enableState(state.soloedBand)?.getValue())
                endSolo();
        });
        updateMuteVisual(band);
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
            const empty = element("div", "preset-dropdown-item", "No presets");
            empty.style.opacity = "0.5";
            dropdown.append(empty);
        }

        for (const name of names) {
            const item = element("div", "preset-dropdown-item", name);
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

// ---- Staying on the page ---------------------------------------------------------------------

// The editor shows this page and nothing else: no browser menu (its Back blanks the editor and its
// Reload restarts the page), no history steps from the mouse's back and forward buttons, and no
// file opened in its place when one is dropped on it.
function keepThePageInPlace() {
    document.addEventListener("contextmenu", (event) => event.preventDefault());
    const isHistoryButton = (event) => event.button === 3 || event.button === 4;
    for (const type of ["mousedown", "mouseup", "auxclick"]) {
        document.addEventListener(type, (event) => {
            if (isHistoryButton(event))
                event.preventDefault();
        });
    }
    document.addEventListener("dragover", (event) => {
        event.preventDefault();
        if (event.dataTransfer)
            event.dataTransfer.dropEffect = "none";
    });
    document.addEventListener("drop", (event) => event.preventDefault());
}

// ---- Start-up --------------------------------------------------------------------------------

// The start-up steps in their order.
function startupSteps() {
    return [
        initializeGlobalParameters,
        initializeBandParameters,
        initializeStepGrid,
        renderGrid,
        setupEuclideanPanel,
        initializeEuclideanListeners,
        initializeBandRateDropdowns,
        initializeTooltips,
        initializePresetManager,
        initializeBandStepsListeners,
        initializeMuteSoloListeners,
        applyCurrentGridState,
        showPluginVersion,
    ];
}

function startUp() {
    console.log("Quorvane UI initializing...");
    console.log("JUCE backend:", window.__JUCE__.backend);

    for (const step of startupSteps())
        step();

    console.log("Quorvane UI initialized");
}

keepThePageInPlace();
document.addEventListener("DOMContentLoaded", startUp);

// The page's pure rules, for checks against the engine's tables.
export { generateEuclidean, formatFreq };
