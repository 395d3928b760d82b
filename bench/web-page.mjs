// Times the page in headless chromium: from choosing a screenshot in the file
// input to its result drawn, for the first file after the page has loaded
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
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto(server.url);
    const times = [];
    for (let run = 0; run <= runs; ++run) {
      const start = performance.now();
      const results = await chooseFiles(page, [image]);
      times.push(performance.now() - start);
      const last = results[results.length - 1];
      if (last.state !== 'done' || last.strip === null) throw new Error(`${image}: no drawn result`);
    }
    const later = times.slice(1).sort((a, b) => a - b);
    console.log([basename(image), times[0].toFixed(0), later[Math.floor((later.length - 1) / 2)].toFixed(0)].join('\t'));
    await page.close();
  }
} finally {
  await chromium.close();
  await server.close();
}
