import * as Juce from "./juce/index.js";
import { PresetManager } from "../modules/preset-manager.js";

// Called by the editor every 33 ms with the step each band plays and whether signal is present.
window.updatePlayhead = (b0, b1, b2, b3, hasSignal) => {
    window.playhead = { steps: [b0, b1, b2, b3], hasSignal };
};

// Called by the editor with the stored tooltip setting once the page is up.
window.restoreTooltipState = (enabled) => {
    document.getElementById("tooltip-toggle").classList.toggle("active", Boolean(enabled));
};

document.addEventListener("DOMContentLoaded", () => {
    console.log("Quorvane UI initializing...", Juce, PresetManager);
});
