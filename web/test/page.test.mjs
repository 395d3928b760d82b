// The built page in a real browser: headless chromium, the page served from
// 127.0.0.1 and opened from disk. Expected texts come from the native
// program run on the same files under the same names.
//   node --test web/test/      (after scripts/build-web and the native build)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, copyFileSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  canvasPixel, chooseFiles, distDir, greyPngScreenshot, launchChromium, listLine, pcxScreenshot, readResults, repo,
  serveDist,
} from './browser.mjs';

const native = process.env.VELTRASK_NATIVE ?? join(repo, 'build/veltrask');
const files = mkdtempSync(join(tmpdir(), 'veltrask-page-'));

// What the native program prints for `name` in `files`, both streams in the
// order written, as one console shows them.
function nativeConsole(name) {
  const outputPath = join(files, '.native-output');
  const output = openSync(outputPath, 'w');
  const run = spawnSync(native, [name], { cwd: files, stdio: ['ignore', output, output] });
  closeSync(output);
  assert.equal(run.error, undefined, `cannot run ${native}`);
  const text = readFileSync(outputPath, 'utf8');
  rmSync(outputPath);
  return text;
}

// The GRFIDs in the native console text, one per line.
function nativeGrfids(text) {
  const list = text.split('----------- GRFID(s): ------------\n')[1];
  if (list === undefined) return '';
  return list.split('\n').join('').split(',').filter((entry) => /^[0-9A-F]+$/.test(entry)).join('\n');
}

// Sixteen distinct key colours, and a palette where each index has its own colour.
const key = [5, 17, 42, 64, 77, 100, 128, 150, 191, 192, 200, 215, 230, 240, 250, 255];
const palette = (i) => [(i * 37) % 256, (i * 91 + 40) % 256, (i * 53 + 80) % 256];
const grfids = [0x4d470101, 0xdeadbeef, 0x12345678];

function writeFixture(name, bytes) {
  writeFileSync(join(files, name), bytes);
  return join(files, name);
}

const paths = {};
let server;
let chromium;

before(async () => {
  mkdirSync(files, { recursive: true });
  for (const name of ['screenshot.png', 'screenshot.pcx']) {
    copyFileSync(join(repo, 'examples', name), join(files, name));
    paths[name] = join(files, name);
  }
  // Cut short inside the image data: libpng reports on stderr, then the reader.
  paths['damaged.png'] = writeFixture('damaged.png', readFileSync(join(repo, 'examples/screenshot.png')).subarray(0, 1000));
  paths['list.pcx'] = writeFixture('list.pcx', pcxScreenshot(200, 30, listLine(key, grfids), palette));
  const repeatedKey = [...key];
  repeatedKey[7] = repeatedKey[3];
  paths['repeated.pcx'] = writeFixture('repeated.pcx', pcxScreenshot(200, 30, listLine(repeatedKey, grfids), palette));
  const outside = listLine(key, grfids);
  outside[16 + 16 + 2 * 3] = 3;  // slot 1, sample 3: a colour not in the key
  paths['outside.pcx'] = writeFixture('outside.pcx', pcxScreenshot(200, 30, outside, palette));
  // Five whole slots fill a 100-pixel line: the line ends before a sixth.
  const five = [0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555];
  paths['full.pcx'] = writeFixture('full.pcx', pcxScreenshot(100, 30, listLine(key, five).slice(0, 100), palette));
  paths['grey.png'] = writeFixture('grey.png', greyPngScreenshot(120, 25, listLine(key, grfids)));
  paths['tiny.pcx'] = writeFixture('tiny.pcx', pcxScreenshot(50, 10, [], palette));
  // 65535 x 65535 pixels declared in a few bytes: 4 GiB of lines, more than
  // the page's wasm memory can hold.
  const huge = pcxScreenshot(1, 1, [], palette);
  huge.writeUInt16LE(65534, 8);
  huge.writeUInt16LE(65534, 10);
  huge.writeUInt16LE(65535, 66);
  paths['huge.pcx'] = writeFixture('huge.pcx', huge);
  server = await serveDist();
  chromium = await launchChromium();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  rmSync(files, { recursive: true, force: true });
});

async function openPage(url) {
  const page = await chromium.browser.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(url);
  return { page, requests, problems };
}

function isMark([r, g, b]) {
  return r > 200 && g < 40 && b < 40;
}

// The centre of pixel x of the line on the strip, and a point in the band
// above the pixels, where only the stop marks are drawn.
function cellCentre(strip, x) {
  return Number(strip.margin) + x * Number(strip.cell) + Math.floor(Number(strip.cell) / 2);
}
function markBand(strip) {
  return Number(strip.lineTop) - 8;
}
function lineMiddle(strip) {
  return Number(strip.lineTop) + Math.floor(Number(strip.lineHeight) / 2);
}

describe('the page served from 127.0.0.1', () => {
  test('the examples and painted screenshots give the native console text and list', async () => {
    const { page, requests, problems } = await openPage(server.url);
    const names = ['screenshot.png', 'screenshot.pcx', 'list.pcx', 'damaged.png', 'tiny.pcx'];
    const results = await chooseFiles(page, names.map((name) => paths[name]));
    assert.deepEqual(results.map((result) => result.name), names);
    for (const [i, name] of names.entries()) {
      const expected = nativeConsole(name);
      assert.equal(results[i].state, 'done', name);
      assert.equal(results[i].console, expected, name);
      assert.equal(results[i].grfids, nativeGrfids(expected), name);
    }
    assert.equal(results[2].grfids, grfids.map((g) => g.toString(16).toUpperCase()).join('\n'));
    assert.match(results[3].console, /^libpng error: .*\n/m);
    assert.match(results[3].console, /\nERROR: Internal PNG error reading data\n/);
    assert.match(results[4].console, /\nERROR: Screenshot size to small\n/);
    // Pictures only where a list line was read.
    assert.deepEqual(results.map((result) => result.strip !== null), [true, true, true, false, false]);
    assert.match(results[2].stop, /slot of all zeros/);
    // The painted line in the file's own colours: key pixel 0 has colour key[0].
    const [r, g, b] = await canvasPixel(page, 2, cellCentre(results[2].strip, 0), lineMiddle(results[2].strip));
    assert.deepEqual([r, g, b], palette(key[0]));
    // The zero slot after the list is marked; a slot of the list is not.
    const zeroSlot = 16 + 16 * grfids.length;
    assert.ok(isMark(await canvasPixel(page, 2, cellCentre(results[2].strip, zeroSlot + 4), markBand(results[2].strip))));
    assert.ok(!isMark(await canvasPixel(page, 2, cellCentre(results[2].strip, 20), markBand(results[2].strip))));
    assert.deepEqual(requests.filter((url) => !url.startsWith(server.url) && !url.startsWith('blob:')), []);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a repeated key colour, a colour outside the key and the line\'s end are marked on the strip', async () => {
    const { page } = await openPage(server.url);
    const [repeated, outside] = await chooseFiles(page, [paths['repeated.pcx'], paths['outside.pcx']]);
    assert.equal(repeated.console, nativeConsole('repeated.pcx'));
    assert.equal(repeated.grfids, '');
    assert.match(repeated.stop, /key pixels 3 and 7 have the same colour/);
    for (const x of [3, 7]) assert.ok(isMark(await canvasPixel(page, 0, cellCentre(repeated.strip, x), markBand(repeated.strip))), `key pixel ${x}`);
    for (const x of [0, 5, 10]) assert.ok(!isMark(await canvasPixel(page, 0, cellCentre(repeated.strip, x), markBand(repeated.strip))), `key pixel ${x}`);

    assert.equal(outside.console, nativeConsole('outside.pcx'));
    assert.equal(outside.grfids, grfids[0].toString(16).toUpperCase());
    const stopped = 16 + 16 + 2 * 3;
    assert.match(outside.stop, new RegExp(`pixel ${stopped}: its colour \\(palette index 3\\)`));
    assert.ok(isMark(await canvasPixel(page, 1, cellCentre(outside.strip, stopped), markBand(outside.strip))));
    assert.ok(!isMark(await canvasPixel(page, 1, cellCentre(outside.strip, stopped - 2), markBand(outside.strip))));
    // The offending pixel itself shows its own colour.
    const [r, g, b] = await canvasPixel(page, 1, cellCentre(outside.strip, stopped), lineMiddle(outside.strip));
    assert.deepEqual([r, g, b], palette(3));

    const [full] = await chooseFiles(page, [paths['full.pcx']]).then((all) => all.slice(2));
    assert.equal(full.console, nativeConsole('full.pcx'));
    assert.equal(full.grfids.split('\n').length, 5);
    assert.match(full.stop, /pixel 96: the line ends/);
    assert.ok(isMark(await canvasPixel(page, 2, cellCentre(full.strip, 97), markBand(full.strip))));
    assert.ok(!isMark(await canvasPixel(page, 2, cellCentre(full.strip, 90), markBand(full.strip))));
    await page.close();
  });

  test('a greyscale PNG is drawn in its grey levels', async () => {
    const { page } = await openPage(server.url);
    const [grey] = await chooseFiles(page, [paths['grey.png']]);
    assert.equal(grey.console, nativeConsole('grey.png'));
    assert.equal(grey.grfids, grfids.map((g) => g.toString(16).toUpperCase()).join('\n'));
    for (const digit of [0, 9, 15]) {
      const [r, g, b] = await canvasPixel(page, 0, cellCentre(grey.strip, digit), lineMiddle(grey.strip));
      assert.deepEqual([r, g, b], [key[digit], key[digit], key[digit]], `key pixel ${digit}`);
    }
    await page.close();
  });

  test('files chosen one after the other give independent results', async () => {
    const { page } = await openPage(server.url);
    await chooseFiles(page, [paths['list.pcx']]);
    await chooseFiles(page, [paths['damaged.png']]);
    const [first, second] = await chooseFiles(page, [paths['list.pcx']]).then(() => readResults(page));
    assert.equal(first.console, nativeConsole('list.pcx'));
    assert.equal(second.console, nativeConsole('damaged.png'));
    assert.equal(second.grfids, '');
    assert.equal(second.strip, null);
    const third = (await readResults(page))[2];
    assert.deepEqual(third, first);
    await page.close();
  });

  test('files dropped anywhere on the page are read in order', async () => {
    const { page } = await openPage(server.url);
    const dropped = ['list.pcx', 'damaged.png'].map((name) => ({ name, bytes: Array.from(readFileSync(paths[name])) }));
    await page.evaluate((files) => {
      const transfer = new DataTransfer();
      for (const { name, bytes } of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.querySelector('footer').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, dropped);
    await page.waitForFunction(() => [...document.querySelectorAll('[data-testid=result]')].filter((section) => section.dataset.state === 'done').length === 2);
    const results = await readResults(page);
    assert.deepEqual(results.map((result) => result.name), ['list.pcx', 'damaged.png']);
    assert.equal(results[0].console, nativeConsole('list.pcx'));
    assert.equal(results[1].console, nativeConsole('damaged.png'));
    await page.close();
  });

  test('a file too large for the memory ends in the program\'s message, and the next file reads', async () => {
    const { page } = await openPage(server.url);
    const [huge, next] = await chooseFiles(page, [paths['huge.pcx'], paths['list.pcx']]);
    assert.match(huge.console, /\nERROR: Not enough memory to load the image\n/);
    assert.equal(huge.strip, null);
    assert.equal(next.console, nativeConsole('list.pcx'));
    await page.close();
  });
});

describe('the page opened from disk', () => {
  test('reads screenshots', async () => {
    const { page, requests, problems } = await openPage(pathToFileURL(join(distDir, 'index.html')).href);
    await page.setViewport({ width: 1000, height: 800 });
    const [example, outside] = await chooseFiles(page, [paths['screenshot.png'], paths['outside.pcx']]);
    assert.equal(example.console, nativeConsole('screenshot.png'));
    assert.notEqual(example.strip, null);
    assert.equal(outside.console, nativeConsole('outside.pcx'));
    assert.deepEqual(requests.filter((url) => !url.startsWith('file:') && !url.startsWith('blob:')), []);
    assert.deepEqual(problems, []);
    // For the README: a list read, and one that stops at a colour outside the key.
    await page.screenshot({ path: join(distDir, '..', 'web-page.png'), fullPage: true });
    await page.close();
  });
});
