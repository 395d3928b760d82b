// Times the page in headless chromium: from choosing a screenshot in the file
// input to its result drawn (its line-21 strip, or the strip of the list a
// search found), for the first file after the page has loaded
// (which includes starting the worker and the wasm module) and for later files.
//   node bench/web-page.mjs RUNS IMAGE...
// Prints one tab-separated line per image: name, first ms, median later ms.
import { chooseFiles, launchChromium, serveDist } from '../web/test/browser.mjs';
import { basename } from 'node:path';

const [runsText, ...images] = process.argv.slice(2);
const runs = Number(runsText);
const server = await serveDist();
const chromium = await launchChromium();
try {
  for (const image of images) {
    const page = await chromium.browser.newPage();
    // Tall enough to show the whole of a result, a found list's strip included.
    await page.setViewport({ width: 1280, height: 2400 });
    await page.goto(server.url);
    const times = [];
    for (let run = 0; run <= runs; ++run) {
      // Each result at the top of the page, in view, where it is drawn at once.
      await page.evaluate(() => document.getElementById('results').replaceChildren());
      const start = performance.now();
      const [result] = await chooseFiles(page, [image]);
      const strip = result.found ? 'found-strip' : 'strip';
      if (result.state !== 'done' || (result.found ? result.found.strip : result.strip) === null) {
        throw new Error(`${image}: no drawn result`);
      }
      await page.waitForFunction((testid) => document.querySelector(`[data-testid=${testid}]`).dataset.drawn === 'true', {}, strip);
      times.push(performance.now() - start);
    }
    const later = times.slice(1).sort((a, b) => a - b);
    console.log([basename(image), times[0].toFixed(0), later[Math.floor((later.length - 1) / 2)].toFixed(0)].join('\t'));
    await page.close();
  }
} finally {
  await chromium.close();
  await server.close();
}
