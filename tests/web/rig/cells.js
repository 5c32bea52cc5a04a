// Reading the step grid and pressing on it, for the tests of the grid and the band panel.

// Every cell of one band as the page shows it, in step order.
export function readCells(page, band) {
    return page.evaluate((b) => [...document.querySelectorAll(`.step-cell[data-band="${b}"]`)].map((cell) => ({
        step: Number(cell.dataset.step),
        active: cell.classList.contains("active"),
        vel: cell.style.getPropertyValue("--vel"),
        shown: getComputedStyle(cell).display !== "none",
        playing: cell.classList.contains("playing"),
        euclideanMode: cell.classList.contains("euclidean-mode"),
        hit: cell.classList.contains("euclidean-active"),
    })), band);
}

// The steps of the band's cells that have a class, e.g. "playing" or "euclidean-active".
export function stepsWithClass(page, band, className) {
    return page.evaluate(([b, c]) =>
        [...document.querySelectorAll(`.step-cell[data-band="${b}"]`)]
            .filter((cell) => cell.classList.contains(c)).map((cell) => Number(cell.dataset.step)), [band, className]);
}

export async function visibleCounts(page) {
    const counts = [];
    for (const band of [0, 1, 2, 3])
        counts.push((await readCells(page, band)).filter((cell) => cell.shown).length);
    return counts;
}

// The centre of a cell in whole CSS pixels.
export async function cellCentre(page, band, step) {
    const box = await page.locator(`.step-cell[data-band="${band}"][data-step="${step}"]`).boundingBox();
    return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
}

// Presses the primary button on a cell's centre and keeps it down; returns the press point.
export async function holdOnCell(page, band, step, { shift = false } = {}) {
    const centre = await cellCentre(page, band, step);
    await page.mouse.move(centre.x, centre.y);
    if (shift)
        await page.keyboard.down("Shift");
    await page.mouse.down();
    return centre;
}

// Presses the primary button on a cell, moves the pointer by each [dx, dy] (relative to the
// press, in px; negative dy is upwards) and releases it.
export async function pressOnCell(page, band, step, { moves = [], shift = false } = {}) {
    const { x, y } = await holdOnCell(page, band, step, { shift });
    for (const [dx, dy] of moves)
        await page.mouse.move(x + dx, y + dy);
    await page.mouse.up();
    if (shift)
        await page.keyboard.up("Shift");
}

// The level a cell shows: 0 when inactive, else its --vel as a fraction.
export const shownLevel = (cell) => (cell.active ? parseFloat(cell.vel) / 100 : 0);
