// A fake of the plug-in's side of JUCE's web bridge, installed in the page before any page
// script runs (it is serialised by page.addInitScript, so it may use nothing from outside).
//
// It plays what the editor does through JUCE: the initialisation data (twelve native functions
// and one relay per parameter), the relays with their parameter attachments (answers to
// requestInitialUpdate, echoes of page writes, host automation) and the native functions
// (a small model of the preset manager). Parameter values are kept the way JUCE's parameter
// objects keep them, in single precision. Everything reaches the page as a separate task.
// Every page write, gesture event and native call is recorded for the tests.
export function installFakeJuce({ parameters, config }) {
    const f = Math.fround;
    const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
    // JUCE's roundToInt rounds halves to even
    const roundToInt = (v) => {
        const r = Math.round(v);
        return (r - v === 0.5 && r % 2 !== 0) ? r - 1 : r;
    };
    // JUCE's approximatelyEqual for floats
    const approximatelyEqual = (a, b) => {
        const diff = Math.abs(a - b);
        return diff <= 1.1754943508222875e-38 || diff <= 1.1920928955078125e-7 * Math.max(Math.abs(a), Math.abs(b));
    };

    // NormalisableRange<float> of one parameter, as each JUCE parameter type builds it.
    function makeRange(p) {
        const start = f(p.start), end = f(p.end), interval = f(p.interval), skew = f(p.skew);
        if (p.kind === "float" || p.kind === "bool") {
            return {
                start, end, interval, skew,
                to0to1(v) {
                    const proportion = clamp(f(f(v - start) / f(end - start)), 0, 1);
                    return skew === 1 ? proportion : f(Math.pow(proportion, skew));
                },
                from0to1(n) {
                    let proportion = clamp(n, 0, 1);
                    if (skew !== 1 && proportion > 0)
                        proportion = f(Math.exp(f(f(Math.log(proportion)) / skew)));
                    return f(start + f(f(end - start) * proportion));
                },
                snap(v) {
                    if (interval > 0)
                        v = f(start + f(interval * Math.floor(f(f(f(v - start) / interval) + 0.5))));
                    return (v <= start || end <= start) ? start : (v >= end ? end : v);
                },
            };
        }
        // AudioParameterInt and AudioParameterChoice: linear lambdas, snapping to whole numbers
        return {
            start, end, interval, skew,
            to0to1: (v) => clamp(f(f(v - start) / f(end - start)), 0, 1),
            from0to1: (n) => clamp(f(f(clamp(n, 0, 1) * f(end - start)) + start), start, end),
            snap: (v) => roundToInt(clamp(v, start, end)),
        };
    }

    // One JUCE parameter: RangedAudioParameter's snapping conversions around a stored value.
    function makeParameter(p) {
        const range = makeRange(p);
        const convertTo0to1 = (plain) => range.to0to1(range.snap(f(plain)));
        const convertFrom0to1 = (n) => range.snap(range.from0to1(clamp(f(n), 0, 1)));
        return {
            def: p,
            range,
            convertTo0to1,
            convertFrom0to1,
            // AudioParameterBool keeps the normalised value as given, the others a snapped plain value
            // (a switch's default 0 or 1 is both).
            stored: f(p.default),
            getValue() { return p.kind === "bool" ? this.stored : convertTo0to1(this.stored); },
            setValue(n) { this.stored = p.kind === "bool" ? f(n) : convertFrom0to1(n); },
            relayValue: 0,   // WebSliderRelay's last value
        };
    }

    const params = new Map(parameters.map((p) => [p.id, makeParameter(p)]));
    const relayPrefix = { slider: "__juce__slider", toggle: "__juce__toggle", comboBox: "__juce__comboBox" };
    const relayByEventId = new Map(parameters.map((p) => [relayPrefix[p.relay] + p.id, params.get(p.id)]));

    const record = {
        phase: "startup",
        seq: 0,
        writes: [],
        gestures: [],
        calls: [],
        reports: [],
        unknown: [],
    };
    const nextSeq = () => ++record.seq;

    // ---- delivery: one task per message, in order ---------------------------------------------
    const queue = [];
    let heldInitialReports = config.initialReports === "beforeStartup" || config.initialReports === "afterStartup"
        ? [] : null;

    function deliverNext() {
        const message = queue.shift();
        if (message)
            deliver(message);
    }

    function deliver({ eventId, payload }) {
        if (eventId.startsWith("__juce__") && eventId !== "__juce__complete") {
            const param = relayByEventId.get(eventId);
            record.reports.push({ seq: nextSeq(), id: param.def.id, eventType: payload.eventType, value: payload.value });
        }
        // JUCE evaluates window.__JUCE__.backend.emitByBackend(id, '<json>') in the page
        window.__JUCE__.backend.emitByBackend(eventId, JSON.stringify(payload));
    }

    function send(eventId, payload, { initial = false } = {}) {
        if (initial && heldInitialReports) {
            heldInitialReports.push({ eventId, payload });
            return;
        }
        queue.push({ eventId, payload });
        setTimeout(deliverNext, 0);
    }

    if (config.initialReports === "beforeStartup") {
        // Registered before any page script: runs ahead of the page's own DOMContentLoaded listener.
        document.addEventListener("DOMContentLoaded", () => {
            const held = heldInitialReports;
            heldInitialReports = null;
            held.forEach(deliver);
        });
    } else if (config.initialReports === "afterStartup") {
        // A bubbling listener on window runs after every listener on the document.
        window.addEventListener("DOMContentLoaded", () => {
            const held = heldInitialReports;
            heldInitialReports = null;
            for (const message of held)
                send(message.eventId, message.payload);
        });
    }

    // ---- relays and attachments -----------------------------------------------------------------
    function reportValue(param, options) {
        const { def } = param;
        const n = param.getValue();
        if (def.relay === "slider") {
            param.relayValue = param.convertFrom0to1(n);
            send(relayPrefix.slider + def.id, { eventType: "valueChanged", value: param.relayValue }, options);
        } else if (def.relay === "toggle") {
            send(relayPrefix.toggle + def.id, { eventType: "valueChanged", value: param.convertFrom0to1(n) >= 0.5 }, options);
        } else {
            send(relayPrefix.comboBox + def.id,
                 { eventType: "valueChanged", value: param.convertTo0to1(param.convertFrom0to1(n)) }, options);
        }
    }

    function sendInitialUpdate(param) {
        const { def, range } = param;
        const properties = { eventType: "propertiesChanged" };
        if (def.relay === "slider") {
            Object.assign(properties, {
                start: range.start, end: range.end, skew: range.skew, name: def.name, label: "",
                numSteps: Math.trunc(f(f(range.end - range.start) / range.interval)) + 1,
                interval: range.interval,
            });
        } else {
            properties.name = def.name;
        }
        properties.parameterIndex = def.index;
        if (def.relay === "comboBox")
            properties.choices = def.choices.slice();
        send(relayPrefix[def.relay] + def.id, properties, { initial: true });
        reportValue(param, { initial: true });
    }

    // ParameterAttachment::setValueAsCompleteGesture / AsPartOfGesture: only a change is set,
    // and the change comes back to the relay as a report.
    function setIfChanged(param, plain) {
        const n = param.convertTo0to1(plain);
        if (approximatelyEqual(param.getValue(), n))
            return;
        param.setValue(n);
        reportValue(param);
    }

    function handleRelayEvent(param, payload) {
        const { def } = param;
        switch (payload.eventType) {
            case "requestInitialUpdate":
                sendInitialUpdate(param);
                return;
            case "sliderDragStarted":
            case "sliderDragEnded":
                record.gestures.push({ seq: nextSeq(), id: def.id, eventType: payload.eventType });
                return;
            case "valueChanged":
                break;
            default:
                record.unknown.push(`event ${payload.eventType} for ${def.id}`);
                return;
        }

        record.writes.push({ seq: nextSeq(), phase: record.phase, id: def.id, value: payload.value });
        if (def.relay === "slider") {
            const newValue = f(Number(payload.value));
            if (approximatelyEqual(param.relayValue, newValue))
                return;
            param.relayValue = newValue;
            setIfChanged(param, newValue);
        } else if (def.relay === "toggle") {
            setIfChanged(param, payload.value ? 1 : 0);
        } else {
            setIfChanged(param, param.convertFrom0to1(Number(payload.value)));
        }
    }

    // ---- native functions: a small model of the preset manager ------------------------------------
    const presets = {
        factory: config.presets?.factory ?? [],
        list: (config.presets?.list ?? config.presets?.factory ?? []).slice(),
        current: config.presets?.current ?? "Default",
        dialogs: { save: { success: false, name: "" }, load: { success: false, name: "" }, ...config.presets?.dialogs },
        contents: config.presets?.contents ?? {},
    };
    const answers = { ...config.answers };
    const held = new Set(config.hold ?? []);
    const throwOn = new Set(config.throwOn ?? []);
    const pendingCalls = [];

    function applyPreset(name) {
        for (const [id, plain] of Object.entries(presets.contents[name] ?? {}))
            automate(id, plain);
    }

    const nameArg = (args) => (args.length > 0 ? String(args[0]) : null);
    const model = {
        setTooltipsEnabled: (args) => args.length > 0,
        savePreset(args) {
            const name = nameArg(args);
            if (!name || presets.factory.includes(name))
                return false;
            if (!presets.list.includes(name))
                presets.list.push(name);
            presets.current = name;
            return true;
        },
        loadPreset(args) {
            const name = nameArg(args);
            if (name === null || !presets.list.includes(name))
                return false;
            applyPreset(name);
            presets.current = name;
            return true;
        },
        getPresetList: () => presets.list.slice(),
        getCurrentPreset: () => presets.current,
        selectNextPreset: () => step(+1),
        selectPreviousPreset: () => step(-1),
        deletePreset(args) {
            const name = nameArg(args);
            if (name === null || presets.factory.includes(name) || !presets.list.includes(name))
                return false;
            presets.list.splice(presets.list.indexOf(name), 1);
            return true;
        },
        isFactoryPreset: (args) => args.length > 0 && presets.factory.includes(String(args[0])),
        savePresetWithDialog() {
            const result = presets.dialogs.save;
            if (result.success && !model.savePreset([result.name]))
                return { success: false, name: "" };
            return result;
        },
        loadPresetFromFile() {
            const result = presets.dialogs.load;
            if (result.success) {
                applyPreset(result.name);
                presets.current = result.name;
            }
            return result;
        },
        getPluginVersion: () => "1.16.2",
    };

    function step(direction) {
        const { list, current } = presets;
        if (list.length === 0)
            return current;
        const index = list.indexOf(current);
        if (index < 0)
            return list[0];
        return list[(index + direction + list.length) % list.length];
    }

    function complete(resultId, result) {
        send("__juce__complete", { promiseId: resultId, result });
    }

    function handleInvoke({ name, params: args, resultId }) {
        record.calls.push({ seq: nextSeq(), phase: record.phase, name, args });
        if (!Object.hasOwn(model, name)) {
            record.unknown.push(`native function ${name}`);
            return;
        }
        if (held.has(name)) {
            pendingCalls.push({ name, args, resultId });
            return;
        }
        complete(resultId, Object.hasOwn(answers, name) ? answers[name] : model[name](args));
    }

    // ---- host side ---------------------------------------------------------------------------
    function automate(id, plain) {
        const param = params.get(id);
        param.setValue(param.convertTo0to1(plain));
        reportValue(param);
    }

    for (const [id, plain] of Object.entries(config.values ?? {}))
        params.get(id).setValue(params.get(id).convertTo0to1(Number(plain)));
    // The attachments hand each relay its value when the editor builds them.
    for (const param of params.values())
        param.relayValue = param.convertFrom0to1(param.getValue());

    const byRelay = (relay) => parameters.filter((p) => p.relay === relay).map((p) => p.id);
    const functionNames = Object.keys(model);

    window.__JUCE__ = {
        initialisationData: {
            __juce__comboBoxes: byRelay("comboBox"),
            __juce__functions: functionNames,
            __juce__platform: ["linux"],
            __juce__registeredGlobalEventIds: ["__juce__invoke", ...relayByEventId.keys()],
            __juce__sliders: byRelay("slider"),
            __juce__toggles: byRelay("toggle"),
        },
        postMessage(message) {
            const { eventId, payload } = JSON.parse(message);
            if (eventId === "__juce__invoke") {
                if (throwOn.has(payload.name))
                    throw new Error(`native bridge failed for ${payload.name}`);
                handleInvoke(payload);
                return;
            }
            const param = relayByEventId.get(eventId);
            if (!param) {
                record.unknown.push(`event ${eventId}`);
                return;
            }
            handleRelayEvent(param, payload);
        },
    };

    // What the tests reach through page.evaluate.
    window.__fakeJuce = {
        record,
        isIdle: () => queue.length === 0 && heldInitialReports === null,
        markReady() { record.phase = "test"; },
        automate,
        plain: (id) => {
            const param = params.get(id);
            return param.def.kind === "bool" ? (param.stored >= 0.5 ? 1 : 0) : param.stored;
        },
        normalised: (id) => params.get(id).getValue(),
        setAnswer(name, value) { answers[name] = value; },
        clearAnswer(name) { delete answers[name]; },
        hold(name) { held.add(name); },
        pending: (name) => pendingCalls.filter((c) => c.name === name).length,
        release(name, result) {
            held.delete(name);
            const index = pendingCalls.findIndex((c) => c.name === name);
            const call = pendingCalls.splice(index, 1)[0];
            complete(call.resultId, result === undefined ? model[name](call.args) : result);
        },
        presets,
    };
}
