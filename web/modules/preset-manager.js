export class PresetManager {}
