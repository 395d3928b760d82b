// The built page in a real browser: headless chromium, the page served from
// 127.0.0.1 and opened from disk. Expected texts come from the native
// program run on the same files under the same names; the screenshots and
// what each holds come from the test-file writer (make_web_fixtures).
//   node --test web/test/      (after scripts/build-web and the native build)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, copyFileSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  chooseFiles, distDir, hangGuardMs, launchChromium, makeFixtures, readResults, repo, serveDist, stripPixel,
  waitForResults,
} from './browser.mjs';

const native = process.env.VELTRASK_NATIVE ?? join(repo, 'build/veltrask');
const fixtureMaker = process.env.VELTRASK_FIXTURE_MAKER ?? join(dirname(native), 'tests/make_web_fixtures');
const files = mkdtempSync(join(tmpdir(), 'veltrask-page-'));
const path = (name) => join(files, name);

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

let fixtures;
let server;
let chromium;

before(async () => {
  for (const name of ['screenshot.png', 'screenshot.pcx']) copyFileSync(join(repo, 'examples', name), path(name));
  fixtures = makeFixtures(files, fixtureMaker);
  server = await serveDist();
  chromium = await launchChromium();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  rmSync(files, { recursive: true, force: true });
});

// A page whose watchdog, unless the test lowers its bound, waits for a step
// longer than any machine takes: what is checked is what the page does, not
// how fast the machine is.
async function openPage(url, viewport = { width: 1000, height: 800 }) {
  const address = new URL(url);
  if (!address.searchParams.has('stall-ms')) address.searchParams.set('stall-ms', String(hangGuardMs / 2));
  const page = await chromium.browser.newPage();
  page.setDefaultTimeout(hangGuardMs);
  await page.setViewport(viewport);
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.goto(address.href);
  return { page, requests, problems };
}

function isMark([r, g, b]) {
  return r > 200 && g < 40 && b < 40;
}

// Heights on the strip: the band above the pixels, where only the stop
// marks are drawn, and the middle of the pixels.
const markBand = (strip) => Number(strip.lineTop) - 8;
const lineMiddle = (strip) => Number(strip.lineTop) + Math.floor(Number(strip.lineHeight) / 2);

// The key's 16 pixels on the strip `testid` of result `index` are drawn in
// the file's own key colours.
async function assertKeyColours(page, index, testid, strip, key, label) {
  for (const [digit, colour] of key.entries()) {
    const [r, g, b] = await stripPixel(page, index, testid, digit, lineMiddle(strip));
    assert.deepEqual([r, g, b], colour, `${label}: key pixel ${digit}`);
  }
}

async function isMarked(page, index, testid, strip, x) {
  return isMark(await stripPixel(page, index, testid, x, markBand(strip)));
}

// Where the all-zero slot after `count` GRFIDs starts.
const zeroSlot = (count) => 16 + 16 * count;

describe('the page served from 127.0.0.1', () => {
  test('the examples and painted screenshots give the native console text and list', async () => {
    const { page, requests, problems } = await openPage(server.url);
    const names = ['screenshot.png', 'screenshot.pcx', 'list.pcx', 'damaged.png', 'tiny.pcx', 'chunks.png'];
    const results = await chooseFiles(page, names.map(path));
    assert.deepEqual(results.map((result) => result.name), names);
    for (const [i, name] of names.entries()) {
      const expected = nativeConsole(name);
      assert.equal(results[i].state, 'done', name);
      assert.equal(results[i].console, expected, name);
      assert.equal(results[i].grfids, nativeGrfids(expected), name);
    }
    assert.equal(results[2].grfids, fixtures['list.pcx'].grfids.join('\n'));
    assert.equal(results[5].grfids, fixtures['chunks.png'].grfids.join('\n'));
    assert.match(results[3].console, /^libpng error: .*\n/m);
    assert.match(results[3].console, /\nERROR: Internal PNG error reading data\n/);
    assert.match(results[4].console, /\nERROR: Screenshot size to small\n/);
    // Pictures only where a list line was read; a search only where no GRFID was printed.
    assert.deepEqual(results.map((result) => result.strip !== null), [true, true, true, false, false, true]);
    assert.deepEqual(results.map((result) => result.found !== null), [false, false, false, true, true, false]);
    assert.match(results[3].found.where, /^This PNG file is damaged: its first \d+ of 480 lines were searched, and hold no list\.$/);
    assert.match(results[4].found.where, /^PCX files are not searched/);
    assert.equal(results[3].found.line, undefined);
    assert.match(results[2].stop, /slot of all zeros/);
    // The painted line in the file's own colours.
    await assertKeyColours(page, 2, 'strip', results[2].strip, fixtures['list.pcx'].key, 'list.pcx');
    // The zero slot after the list is marked; a slot of the list is not.
    assert.ok(await isMarked(page, 2, 'strip', results[2].strip, zeroSlot(3) + 4));
    assert.ok(!(await isMarked(page, 2, 'strip', results[2].strip, 20)));
    assert.deepEqual(requests.filter((url) => !url.startsWith(server.url) && !url.startsWith('blob:')), []);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a repeated key colour, a colour outside the key and the line\'s end are marked on the strip', async () => {
    const { page } = await openPage(server.url);
    const [repeated, outside, full] = await chooseFiles(page, ['repeated.pcx', 'outside.pcx', 'full.pcx'].map(path));
    assert.equal(repeated.console, nativeConsole('repeated.pcx'));
    assert.equal(repeated.grfids, '');
    assert.match(repeated.stop, /key pixels 3 and 7 have the same colour/);
    for (const x of [3, 7]) assert.ok(await isMarked(page, 0, 'strip', repeated.strip, x), `key pixel ${x}`);
    for (const x of [0, 5, 10]) assert.ok(!(await isMarked(page, 0, 'strip', repeated.strip, x)), `key pixel ${x}`);

    assert.equal(outside.console, nativeConsole('outside.pcx'));
    assert.equal(outside.grfids, fixtures['outside.pcx'].grfids.join('\n'));
    const stopped = 16 + 16 + 2 * 3;
    assert.match(outside.stop, new RegExp(`pixel ${stopped}: its colour \\(palette index 3\\)`));
    assert.ok(await isMarked(page, 1, 'strip', outside.strip, stopped));
    assert.ok(!(await isMarked(page, 1, 'strip', outside.strip, stopped - 2)));
    // The offending pixel itself shows its own colour, none of the key's.
    const [r, g, b] = await stripPixel(page, 1, 'strip', stopped, lineMiddle(outside.strip));
    assert.ok(!fixtures['outside.pcx'].key.some((colour) => colour.join() === [r, g, b].join()));

    assert.equal(full.console, nativeConsole('full.pcx'));
    assert.equal(full.grfids.split('\n').length, 5);
    assert.match(full.stop, /pixel 96: the line ends/);
    assert.ok(await isMarked(page, 2, 'strip', full.strip, 97));
    assert.ok(!(await isMarked(page, 2, 'strip', full.strip, 90)));
    await page.close();
  });

  test('a greyscale PNG carrying a palette is drawn in its grey levels', async () => {
    const { page } = await openPage(server.url);
    const [grey] = await chooseFiles(page, [path('grey.png')]);
    assert.equal(grey.console, nativeConsole('grey.png'));
    assert.equal(grey.grfids, fixtures['grey.png'].grfids.join('\n'));
    await assertKeyColours(page, 0, 'strip', grey.strip, fixtures['grey.png'].key, 'grey.png');
    await page.close();
  });

  // Each decoding road, proved exact by the key's colours on the found strip.
  test('pictures the program refuses: the search finds the list where it is, in the file\'s own colours', async () => {
    const { page, problems } = await openPage(server.url);
    const names = [
      'example-rgb.png', 'example-window.png', 'example-2x.png', 'example-window.bmp', 'example-2x.gif',
      'framed-2x.png', 'rgb16-gamma.png', 'rgba-icc.png', 'framed-2x.webp', 'window-palette.png',
    ];
    const results = await chooseFiles(page, names.map(path));
    for (const [i, name] of names.entries()) {
      const result = results[i];
      const { grfids, key, found: { line, pixel, scale } } = fixtures[name];
      assert.equal(result.console, nativeConsole(name), name);
      assert.equal(result.grfids, '', name);
      assert.deepEqual([result.found.line, result.found.pixel, result.found.scale], [line, pixel, scale].map(String), name);
      assert.equal(result.found.grfids, grfids.join('\n'), name);
      const drawn = scale > 1 ? `, each pixel drawn ${scale} x ${scale}` : '';
      assert.match(result.found.where, new RegExp(`^Found on line ${line} from pixel ${pixel}${drawn}\\.`), name);
      // The first thing read says what the search found.
      const none = name === 'window-palette.png' ? 'no list on line 21' : 'no list line was read';
      assert.equal(result.status, `Finished, exit code ${name === 'window-palette.png' ? 0 : 1}: ${none}; ` +
        `the search found ${grfids.length} GRFIDs on line ${line}, below.`, name);
      assert.equal(result.found.end, 'zero-slot', name);
      assert.match(result.found.stop, new RegExp(`^Stopped at pixel ${zeroSlot(grfids.length)}: a slot of all zeros`), name);
      await assertKeyColours(page, i, 'found-strip', result.found.strip, key, name);
      assert.ok(await isMarked(page, i, 'found-strip', result.found.strip, zeroSlot(grfids.length) + 4), name);
      assert.ok(!(await isMarked(page, i, 'found-strip', result.found.strip, zeroSlot(0) + 4)), name);
    }
    // The palette window capture: line 21 is the frame, read and shown as such.
    assert.match(results[9].stop, /^Not read: key pixels 0 and 1 have the same colour/);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a list cut by a colour outside the key: its GRFIDs up to the cut, where and why it stopped, the cut marked', async () => {
    // Needs the finder that reports cut lists.
    const { page } = await openPage(server.url);
    const [cut] = await chooseFiles(page, [path('cut-window.png')]);
    const { grfids, found: { line, pixel } } = fixtures['cut-window.png'];
    const read = grfids.slice(0, 5);
    // The sixth slot's first sample, where the pixel outside the key sits.
    const cutAt = zeroSlot(5);
    assert.deepEqual([cut.found.line, cut.found.pixel, cut.found.end], [String(line), String(pixel), 'cut']);
    assert.equal(cut.found.grfids, read.join('\n'));
    assert.match(cut.status, new RegExp(`the search found 5 GRFIDs, cut short, on line ${line}, below\\.$`));
    assert.match(cut.found.where, new RegExp(`Reading stopped at pixel ${pixel + cutAt} of line ${line}: its ` +
      'colour \\(#ff00ff\\) is not one of the key\'s, so the list may go on past what the picture shows'));
    // On the strip, the cut is framed as the other stops are; the GRFIDs before it are not.
    assert.ok(await isMarked(page, 0, 'found-strip', cut.found.strip, cutAt));
    assert.ok(!(await isMarked(page, 0, 'found-strip', cut.found.strip, cutAt - 16 + 4)));
    await page.close();
  });

  test('after a file whose work took more memory than the bound, the next file gets a new worker', async () => {
    // The bound lowered to 20 MiB: the module starts with 16, and the 5120 x
    // 3840 palette picture takes it past 20.
    const { page } = await openPage(`${server.url}?memory-mib=20`);
    const names = ['list.pcx', 'example-8x-palette.png', 'list.pcx', 'list.pcx'];
    const [small, big, afterBig, afterSmall] = await chooseFiles(page, names.map(path));
    assert.equal(big.console, nativeConsole('example-8x-palette.png'));
    assert.ok(Number(small.workMib) <= 20 && Number(big.workMib) > 20, `${small.workMib}, ${big.workMib} MiB`);
    assert.deepEqual([small.worker, big.worker, afterBig.worker, afterSmall.worker], ['1', '1', '2', '2']);
    assert.ok(Number(afterBig.workMib) <= 20, `${afterBig.workMib} MiB`);
    assert.equal(afterBig.console, nativeConsole('list.pcx'));
    await page.close();
  });

  test('pictures that are not searched say why, and the next file still reads', async () => {
    const { page } = await openPage(server.url);
    const names = ['framed-2x.jpg', 'framed-2x-lossy.webp', 'rgba-icc.webp', 'too-large.png', 'list.pcx'];
    const [jpeg, lossy, translucent, tooLarge, next] = await chooseFiles(page, names.map(path));
    assert.match(jpeg.found.where, /^This JPEG file was not searched: its compression changes colours/);
    assert.match(lossy.found.where, /^This lossy WebP file was not searched/);
    // Its pixels' alpha of 200 would round their colours on the way through the canvas.
    assert.match(translucent.found.where, /^This lossless WebP picture has pixels that are not opaque/);
    assert.match(tooLarge.found.where, /^This picture, 20000 x 20000 pixels, is too large to search/);
    for (const result of [jpeg, lossy, translucent, tooLarge]) {
      assert.equal(result.found.grfids, '');
      assert.equal(result.found.strip, null);
    }
    assert.equal(tooLarge.console, nativeConsole('too-large.png'));
    assert.equal(next.console, nativeConsole('list.pcx'));
    await page.close();
  });

  // The files that once kept the page busy, lost the program's result or
  // filled the memory: each settles with the program's own console text and
  // its sentence, and the example chosen after it reads.
  const hostileFiles = [
    // A first chunk that claims nearly 4 GiB: neither lossless nor lossy WebP.
    ['riff-chunk-fffffff8.webp', /^This file is not a picture the page can search/],
    ['riff-chunk-ffffff00.webp', /^This file is not a picture the page can search/],
    ['interlaced-16384x8192-cut.png', /^This PNG file is damaged: its first 0 of 8192 lines were searched, and hold no list\.$/],
    // Refused from its header, before the browser decodes it.
    ['one-colour-20000x8000.gif', /^This picture, 20000 x 8000 pixels, is too large to search/],
    ['one-colour-16000x8000.gif', /^Searched all 16000 x 8000 pixels of this GIF picture .*: none found\./],
    ['one-colour-rle8-16000x8000.bmp', /^Searched all 16000 x 8000 pixels of this BMP picture .*: none found\./],
    // The even lines and all above the cut were complete: the list on line 22 is among them.
    ['interlaced-rgb-cut.png', /^Found on line 22 from pixel 0\./],
    // Its picture after a 2 MiB colour profile, which is not applied.
    ['lossless-icc.webp', /^Searched all 300 x 200 pixels of this lossless WebP picture .*: none found\./],
  ];
  for (const [name, sentence] of hostileFiles) {
    test(`${name} settles, and the example after it reads`, async () => {
      const { page, problems } = await openPage(server.url);
      const [hostile, example] = await chooseFiles(page, [path(name), path('screenshot.png')]);
      assert.equal(hostile.state, 'done');
      assert.equal(hostile.console, nativeConsole(name));
      assert.match(hostile.found.where, sentence);
      if (fixtures[name].found) assert.equal(hostile.found.grfids, fixtures[name].grfids.join('\n'));
      assert.equal(example.console, nativeConsole('screenshot.png'));
      assert.equal(example.grfids, nativeGrfids(example.console));
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  test('a file without progress for the bound is ended with its worker; the program\'s result stays, the next file reads', async () => {
    // The worker holds the file before its search, so the file makes no
    // progress on any machine. The bound lowered to 1.5 s is left only to
    // the module's own steps on a small file, each file given once its
    // worker's module is ready.
    const { page, problems } = await openPage(`${server.url}?stall-ms=1500&hold-search`);
    const workerReady = (number) => page.waitForFunction((n) => document.body.dataset.readyWorker === n, {}, String(number));
    await workerReady(1);
    const [stalled] = await chooseFiles(page, [path('example-window.png')]);
    await workerReady(2);
    const [, next] = await chooseFiles(page, [path('list.pcx')]);
    assert.equal(stalled.console, nativeConsole('example-window.png'));
    assert.equal(stalled.status, 'Finished, exit code 1: no list line was read; the search was ended for taking too long, below.');
    assert.match(stalled.found.where, /^The search of this picture made no progress for 1\.5 s, so the page ended it/);
    assert.deepEqual([stalled.worker, next.worker], ['1', '2']);
    assert.equal(next.console, nativeConsole('list.pcx'));
    assert.equal(next.grfids, fixtures['list.pcx'].grfids.join('\n'));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('an 8192 x 8192 true-colour PNG: the page answers while it is searched, and the list is found', async () => {
    const { page } = await openPage(server.url);
    await (await page.$('#files')).uploadFile(path('big.png'));
    // The page's own thread runs and draws frames while the worker reads and searches.
    const seenReading = await page.evaluate(async () => {
      const result = () => document.querySelector('[data-testid=result]');
      await new Promise((done) => { requestAnimationFrame(done); });
      return result()?.dataset.state === 'reading';
    });
    assert.ok(seenReading);
    await waitForResults(page, 1);
    const [big] = await readResults(page);
    const { line, pixel, scale } = fixtures['big.png'].found;
    assert.deepEqual([big.found.line, big.found.pixel, big.found.scale], [line, pixel, scale].map(String));
    assert.equal(big.found.grfids, fixtures['big.png'].grfids.join('\n'));
    await page.close();
  });

  test('a 1920-pixel list read to its end at device pixel ratio 4: key and stop mark drawn, canvases kept small', async () => {
    const { page } = await openPage(server.url, { width: 1000, height: 700, deviceScaleFactor: 4 });
    const names = ['long-line.png', 'list.pcx', 'list.pcx', 'list.pcx', 'list.pcx'];
    const [long] = await chooseFiles(page, names.map(path));
    assert.equal(long.console, nativeConsole('long-line.png'));
    assert.equal(long.grfids, fixtures['long-line.png'].grfids.join('\n'));
    assert.match(long.stop, /^Stopped at pixel 1904: the line ends/);
    await assertKeyColours(page, 0, 'strip', long.strip, fixtures['long-line.png'].key, 'long-line.png');
    assert.ok(await isMarked(page, 0, 'strip', long.strip, 1910));
    assert.ok(!(await isMarked(page, 0, 'strip', long.strip, 1890)));
    const canvasSize = () => page.$eval('[data-testid=strip]', (canvas) => [canvas.width, canvas.height]);
    const [width, height] = await canvasSize();
    assert.ok(width <= 4 * 1000 && height <= 4 * 200, `${width} x ${height}`);
    // Out of view, the strip gives its canvas up; back in view, it is drawn again.
    await page.$$eval('[data-testid=result]', (all) => all[all.length - 1].scrollIntoView());
    await page.waitForFunction(() => document.querySelector('[data-testid=strip]').dataset.drawn === 'false');
    assert.deepEqual(await canvasSize(), [0, 0]);
    assert.ok(await isMarked(page, 0, 'strip', long.strip, 1910));
    await page.close();
  });

  test('files chosen one after the other give independent results', async () => {
    const { page } = await openPage(server.url);
    await chooseFiles(page, [path('list.pcx')]);
    await chooseFiles(page, [path('damaged.png')]);
    const [first, second, third] = await chooseFiles(page, [path('list.pcx')]);
    assert.equal(first.console, nativeConsole('list.pcx'));
    assert.equal(second.console, nativeConsole('damaged.png'));
    assert.equal(second.grfids, '');
    assert.equal(second.strip, null);
    assert.deepEqual(third, first);
    await page.close();
  });

  test('files dropped anywhere on the page are read in order', async () => {
    const { page } = await openPage(server.url);
    const dropped = ['list.pcx', 'damaged.png'].map((name) => ({ name, bytes: Array.from(readFileSync(path(name))) }));
    await page.evaluate((files) => {
      const transfer = new DataTransfer();
      for (const { name, bytes } of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.querySelector('footer').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, dropped);
    await waitForResults(page, 2);
    const results = await readResults(page);
    assert.deepEqual(results.map((result) => result.name), ['list.pcx', 'damaged.png']);
    assert.equal(results[0].console, nativeConsole('list.pcx'));
    assert.equal(results[1].console, nativeConsole('damaged.png'));
    await page.close();
  });

  // As the browser hands a screenshot taken to the clipboard: a paste event
  // whose data holds the picture as a file.
  async function pasteOnPage(page, items) {
    await page.evaluate((items) => {
      const transfer = new DataTransfer();
      for (const { name, type, bytes, text } of items) {
        if (text !== undefined) transfer.setData(type, text);
        else transfer.items.add(new File([new Uint8Array(bytes)], name, { type }));
      }
      document.querySelector('footer').dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
    }, items);
  }
  const pastedPicture = (name) => ({ name: 'image.png', type: 'image/png', bytes: Array.from(readFileSync(path(name))) });

  test('a pasted true-colour capture is read as a dropped file is, named by its paste; a paste without a picture reads nothing', async () => {
    const { page, problems } = await openPage(server.url);
    await pasteOnPage(page, [{ type: 'text/plain', text: '4D470101' }]);
    assert.equal(await page.$eval('#paste-note', (note) => note.textContent),
      'Nothing was read: what was pasted holds no picture (it held text).');
    await pasteOnPage(page, [pastedPicture('example-window.png')]);
    await waitForResults(page, 1);
    await pasteOnPage(page, [pastedPicture('list.pcx')]);
    await waitForResults(page, 2);
    const [capture, second] = await readResults(page);
    assert.deepEqual([capture.name, second.name], ['Pasted picture 1.png', 'Pasted picture 2.png']);
    assert.equal(await page.$eval('#paste-note', (note) => note.textContent), '');
    // The native program's text for a file of the same name.
    copyFileSync(path('example-window.png'), path('Pasted picture 1.png'));
    assert.equal(capture.console, nativeConsole('Pasted picture 1.png'));
    const { line, pixel } = fixtures['example-window.png'].found;
    assert.deepEqual([capture.found.line, capture.found.pixel], [String(line), String(pixel)]);
    assert.equal(capture.found.grfids, fixtures['example-window.png'].grfids.join('\n'));
    assert.equal(second.grfids, fixtures['list.pcx'].grfids.join('\n'));
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a file too large for the memory ends in the program\'s message, and the next file reads', async () => {
    const { page } = await openPage(server.url);
    const [huge, next] = await chooseFiles(page, [path('huge.pcx'), path('list.pcx')]);
    assert.match(huge.console, /\nERROR: Not enough memory to load the image\n/);
    assert.equal(huge.strip, null);
    assert.equal(next.console, nativeConsole('list.pcx'));
    await page.close();
  });

  test('axe finds no accessibility violation on a page with a found list', async () => {
    const { page } = await openPage(server.url);
    await chooseFiles(page, [path('framed-2x.png'), path('screenshot.png')]);
    const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
    await page.evaluate(axeSource);
    const violations = await page.evaluate(async () => (await window.axe.run()).violations
      .map(({ id, nodes }) => `${id}: ${nodes.map((node) => node.target.join(' ')).join(', ')}`));
    assert.deepEqual(violations, []);
    await page.close();
  });
});

describe('the page opened from disk', () => {
  test('reads screenshots and finds a list', async () => {
    const { page, requests, problems } = await openPage(pathToFileURL(join(distDir, 'index.html')).href);
    const [example, capture] = await chooseFiles(page, [path('screenshot.png'), path('example-window.png')]);
    assert.equal(example.console, nativeConsole('screenshot.png'));
    assert.notEqual(example.strip, null);
    assert.equal(capture.found.grfids, fixtures['example-window.png'].grfids.join('\n'));
    assert.deepEqual(requests.filter((url) => !url.startsWith('file:') && !url.startsWith('blob:')), []);
    assert.deepEqual(problems, []);
    // For the README: a list read on line 21, and one found in a window
    // capture; the view as tall as the page, so that every strip is drawn.
    const height = await page.evaluate(() => document.documentElement.scrollHeight);
    await page.setViewport({ width: 1000, height });
    await page.waitForFunction(() => [...document.querySelectorAll('canvas')].every((canvas) => canvas.closest('.hidden') || canvas.dataset.drawn === 'true'));
    await page.screenshot({ path: join(distDir, '..', 'web-page.png') });
    await page.close();
  });
});
