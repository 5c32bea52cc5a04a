import * as Juce from "./juce/index.js";
import { PresetManager } from "../modules/preset-manager.js";

document.addEventListener("DOMContentLoaded", () => {
    console.log("Quorvane UI initializing...", Juce, PresetManager);
});
