// Times the page in headless chromium.
//
//   node bench/web-page.mjs RUNS IMAGE...
// From choosing a screenshot in the file input to its result drawn (its
// line-21 strip, or the strip of the list a search found), for the first file
// after the page has loaded (which includes starting the worker and the wasm
// module) and for later files. Prints one tab-separated line per image:
// name, first ms, median later ms.
//
//   node bench/web-page.mjs --settle RUNS EXAMPLE IMAGE...
// From choosing a file to its result settled (done or failed, drawn or not),
// and the browser's memory meanwhile: on a fresh page each run, after the
// example has been read once (so the module is running), the resident memory
// of all the browser's processes is sampled every 10 ms while the file is
// read; then the example is chosen again, and must read. Prints one
// tab-separated line per image (the example first): name, bytes, median ms to
// settle, median peak MiB over the memory before the file, median MiB over it
// once the example after it has settled, the longest step the page waited
// for without news from its worker (ms, the largest of the runs), and the
// file's answer.
//
//   node bench/web-page.mjs --paste RUNS IMAGE...
// From a paste of the picture (a paste event carrying it as a file, as the
// browser hands a screenshot taken to the clipboard) to its answer shown, the
// first after the page has loaded and the median of RUNS more, each on a
// page cleared of earlier results. Prints one tab-separated line per image:
// name, first ms, median later ms, the answer.
import { chooseFiles, launchChromium, readResults, serveDist, waitForResults } from '../web/test/browser.mjs';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { basename } from 'node:path';

const mode = ['--settle', '--paste'].includes(process.argv[2]) ? process.argv[2] : '--drawn';
const [runsText, ...images] = process.argv.slice(mode === '--drawn' ? 2 : 3);
const runs = Number(runsText);
const server = await serveDist();
const chromium = await launchChromium();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

// The resident memory of the browser and every process under it, in bytes.
function browserMemory() {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const tree = new Set([chromium.browser.process().pid]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grown = true;
      }
    }
  }
  let bytes = 0;
  for (const pid of tree) {
    try {
      bytes += Number(readFileSync(`/proc/${pid}/statm`, 'utf8').split(' ')[1]) * 4096;
    } catch {
      // gone meanwhile
    }
  }
  return bytes;
}

async function newPage() {
  const page = await chromium.browser.newPage();
  // Tall enough to show the whole of a result, a found list's strip included.
  await page.setViewport({ width: 1280, height: 2400 });
  await page.goto(server.url);
  return page;
}

async function timeToDrawn(image) {
  const page = await newPage();
  const times = [];
  for (let run = 0; run <= runs; ++run) {
    // Each result at the top of the page, in view, where it is drawn at once.
    await page.evaluate(() => document.getElementById('clear').click());
    const start = performance.now();
    const [result] = await chooseFiles(page, [image]);
    if (result.state !== 'done' || result.strip === null) throw new Error(`${image}: no drawn result`);
    await page.waitForFunction(() => document.querySelector('[data-testid=strip]').dataset.drawn === 'true');
    times.push(performance.now() - start);
  }
  await page.close();
  const later = times.slice(1);
  return [basename(image), times[0].toFixed(0), median(later).toFixed(0)];
}

// Pastes `image` on the page; resolves to its result once its answer is
// shown, before the console tool's text, which follows it.
async function paste(page, image) {
  const bytes = readFileSync(image).toString('base64');
  const before = await page.$$eval('[data-testid=result]', (all) => all.length);
  await page.evaluate((base64) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], 'image.png', { type: 'image/png' }));
    document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
  }, bytes);
  await page.waitForFunction((count) => {
    const all = document.querySelectorAll('[data-testid=result]');
    return all.length === count && ['done', 'failed'].includes(all[count - 1].dataset.state);
  }, {}, before + 1);
  return (await readResults(page))[before];
}

async function timeToAnswer(image) {
  const page = await newPage();
  await page.waitForFunction(() => document.body.dataset.readyWorker === '1');
  const times = [];
  let answer = '';
  for (let run = 0; run <= runs; ++run) {
    await page.evaluate(() => document.getElementById('clear').click());
    const start = performance.now();
    const result = await paste(page, image);
    times.push(performance.now() - start);
    // Cleared while the console tool runs, the file would end its worker.
    await waitForResults(page, 1);
    if (result.state !== 'done' || result.grfids === '') throw new Error(`${image}: no list after a paste`);
    answer = `${result.headline}. ${result.where}`;
  }
  await page.close();
  return [basename(image), times[0].toFixed(0), median(times.slice(1)).toFixed(0), answer];
}

async function settleOnce(example, image) {
  const page = await newPage();
  await chooseFiles(page, [example]);
  const before = browserMemory();
  let peak = before;
  const sampler = setInterval(() => { peak = Math.max(peak, browserMemory()); }, 10);
  const start = performance.now();
  const [, result] = await chooseFiles(page, [image]);
  const ms = performance.now() - start;
  clearInterval(sampler);
  const step = await page.$$eval('[data-testid=result]', (all) => Number(all[1].dataset.longestStepMs));
  peak = Math.max(peak, browserMemory());
  const [, , next] = await chooseFiles(page, [example]);
  if (next.state !== 'done' || next.strip === null) throw new Error(`the example after ${image} did not read`);
  // What the browser has given back by the time the example after it is read.
  const after = browserMemory();
  await page.close();
  return {
    ms, peak: (peak - before) / 2 ** 20, after: (after - before) / 2 ** 20, step,
    answer: `${result.headline}. ${result.where}`,
  };
}

async function settle(example, image) {
  const measured = [];
  for (let run = 0; run < runs; ++run) measured.push(await settleOnce(example, image));
  const pick = (key) => median(measured.map((m) => m[key]));
  return [basename(image), statSync(image).size, pick('ms').toFixed(0), pick('peak').toFixed(0), pick('after').toFixed(0),
    Math.max(...measured.map((m) => m.step)), measured[0].answer];
}

try {
  if (mode === '--settle') {
    const [example] = images;
    for (const image of images) console.log((await settle(example, image)).join('\t'));
  } else if (mode === '--paste') {
    for (const image of images) console.log((await timeToAnswer(image)).join('\t'));
  } else {
    for (const image of images) console.log((await timeToDrawn(image)).join('\t'));
  }
} finally {
  await chromium.close();
  await server.close();
}
