// The plug-in's 175 parameters as the processor creates them, in its order: the one table the
// fake backend and the tests derive every range, default and choice list from.
// Plain values are in the parameter's own unit (choice index, 0/1 for switches).

export const NOTE_RATES = ["1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T", "1/4D", "1/8D"];
export const BAND_RATES = ["Global", ...NOTE_RATES];
export const BAND_NAMES = ["Sub", "Low", "Mid", "High"];

const float = (id, name, start, end, interval, skew, def) =>
    ({ id, name, kind: "float", relay: "slider", start, end, interval, skew, default: def });
const int = (id, name, start, end, def) =>
    ({ id, name, kind: "int", relay: "slider", start, end, interval: 1, skew: 1, default: def });
const choice = (id, name, choices, def) =>
    ({ id, name, kind: "choice", relay: "comboBox", start: 0, end: choices.length - 1, interval: 1, skew: 1,
       default: def, choices });
const bool = (id, name, def) =>
    ({ id, name, kind: "bool", relay: "toggle", start: 0, end: 1, interval: 1, skew: 1, default: def ? 1 : 0 });

const frequency = (id, name, def) => float(id, name, 20, 20000, 1, 0.3, def);

function buildTable() {
    const table = [
        float("mix", "Mix", 0, 1, 0.01, 1, 1),
        int("steps", "Steps", 2, 32, 16),
        choice("rate", "Rate", NOTE_RATES, 4),
        float("swing", "Swing", 0, 1, 0.01, 1, 0),
        float("attack", "Attack", 0, 500, 0.1, 0.4, 5),
        float("release", "Release", 0, 500, 0.1, 0.4, 5),
        frequency("crossover_1", "Crossover 1 (Sub|Low)", 120),
        frequency("crossover_2", "Crossover 2 (Low|Mid)", 500),
        frequency("crossover_3", "Crossover 3 (Mid|High)", 4000),
        frequency("freq_low", "Freq Low", 20),
        frequency("freq_high", "Freq High", 20000),
    ];

    BAND_NAMES.forEach((bandName, b) => {
        const p = `band${b}`;
        const g = `Band ${b + 1} (${bandName})`;
        table.push(
            bool(`${p}_enable`, `${g} Enable`, true),
            float(`${p}_depth`, `${g} Depth`, 0, 1, 0.01, 1, 1),
            choice(`${p}_rate`, `${g} Rate`, BAND_RATES, 0),
            bool(`${p}_euc_on`, `${g} Euclidean`, false),
            int(`${p}_euc_steps`, `${g} Euc Steps`, 1, 32, 16),
            int(`${p}_euc_pulses`, `${g} Euc Pulses`, 1, 32, 8),
            int(`${p}_euc_offset`, `${g} Euc Offset`, 0, 31, 0),
            int(`${p}_phase_offset`, `${g} Phase Offset`, 0, 31, 0),
            int(`${p}_steps`, `${g} Steps`, 0, 32, 0));

        for (let s = 0; s < 32; ++s)
            table.push(float(`step_b${b}_s${s}`, `B${b + 1} Step ${s + 1}`, 0, 1, 0.01, 1, 0));
    });

    return table.map((parameter, index) => Object.freeze({ ...parameter, index }));
}

export const PARAMETERS = Object.freeze(buildTable());

export const parameter = (id) => {
    const found = PARAMETERS.find((p) => p.id === id);
    if (!found)
        throw new Error(`no parameter ${id}`);
    return found;
};

// The normalised value of a plain value, in double precision (JUCE's mapping for each kind).
export function normalise(id, plain) {
    const p = parameter(id);
    const proportion = Math.min(1, Math.max(0, (plain - p.start) / (p.end - p.start)));
    return p.skew === 1 ? proportion : Math.pow(proportion, p.skew);
}

// The plain value a normalised value maps to, snapped to the parameter's interval.
export function denormalise(id, normalised) {
    const p = parameter(id);
    const proportion = p.skew === 1 ? normalised : Math.pow(normalised, 1 / p.skew);
    const value = p.start + (p.end - p.start) * proportion;
    const snapped = p.start + p.interval * Math.floor((value - p.start) / p.interval + 0.5);
    return Math.min(p.end, Math.max(p.start, snapped));
}
