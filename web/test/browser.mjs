// What the page's browser test and the page's bench share: serving the built
// page, starting Debian's chromium, choosing files on the page, and small
// PCX screenshots painted here.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const repo = fileURLToPath(new URL('../..', import.meta.url));
export const buildDir = resolve(process.env.VELTRASK_WEB_BUILD ?? join(repo, 'build-web'));
export const distDir = join(buildDir, 'dist');

// Serves distDir on 127.0.0.1 at a free port; resolves to { url, close }.
export function serveDist() {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(distDir, path.endsWith('/') ? `${path}index.html` : path);
    try {
      if (!file.startsWith(distDir)) throw new Error('outside');
      const body = readFileSync(file);
      response.writeHead(200, { 'Content-Type': types[file.slice(file.lastIndexOf('.'))] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      done({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((closed) => server.close(closed)) });
    });
  });
}

// Headless chromium with a fresh profile that is removed on close.
export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'veltrask-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.VELTRASK_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Chooses `paths` in the page's file input and waits until every result so
// far is finished; returns the results' state, text and canvas geometry.
export async function chooseFiles(page, paths) {
  const before = await page.$$eval('[data-testid=result]', (all) => all.length);
  const input = await page.$('#files');
  await input.uploadFile(...paths);
  const expected = before + paths.length;
  await page.waitForFunction(
    (count) => {
      const all = document.querySelectorAll('[data-testid=result]');
      return all.length === count && [...all].every((section) => section.dataset.state === 'done' || section.dataset.state === 'failed');
    },
    { timeout: 120000 },
    expected);
  return readResults(page);
}

export function readResults(page) {
  return page.$$eval('[data-testid=result]', (all) => all.map((section) => {
    const canvas = section.querySelector('[data-testid=strip]');
    const shown = !canvas.closest('figure').classList.contains('hidden');
    return {
      name: section.querySelector('h2').textContent,
      state: section.dataset.state,
      console: section.querySelector('[data-testid=console]').textContent,
      grfids: section.querySelector('[data-testid=grfids]').textContent,
      stop: section.querySelector('[data-testid=stop]').textContent,
      strip: shown ? { ...canvas.dataset, width: canvas.width, height: canvas.height } : null,
    };
  }));
}

// The colour at (x, y) in CSS pixels on the strip of result `index`, as [r, g, b, a].
export function canvasPixel(page, index, x, y) {
  return page.$$eval('[data-testid=strip]', (all, i, px, py) => {
    const scale = Number(all[i].dataset.scale);
    return Array.from(all[i].getContext('2d').getImageData(Math.floor(px * scale), Math.floor(py * scale), 1, 1).data);
  }, index, x, y);
}

// A 256-colour PCX screenshot of width x height pixels, all of colour 0 but
// for line 21, which holds `line` (palette indexes); colour i of the palette
// is palette(i) = [r, g, b].
export function pcxScreenshot(width, height, line, palette) {
  const header = Buffer.alloc(128);
  header[0] = 10;  // manufacturer
  header[1] = 5;   // version
  header[2] = 1;   // run-length encoding
  header[3] = 8;   // bits per pixel
  header.writeUInt16LE(width - 1, 8);
  header.writeUInt16LE(height - 1, 10);
  header[65] = 1;  // planes
  header.writeUInt16LE(width, 66);
  header.writeUInt16LE(1, 68);
  const data = [];
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const value = y === 21 && x < line.length ? line[x] : 0;
      // Bytes with both top bits set only fit as a run of one.
      if (value >= 0xc0) data.push(0xc1);
      data.push(value);
    }
  }
  const colours = Buffer.alloc(769);
  colours[0] = 12;
  for (let i = 0; i < 256; ++i) colours.set(palette(i), 1 + 3 * i);
  return Buffer.concat([header, Buffer.from(data), colours]);
}

// The pixels of a list line: the key, each GRFID's slot (sample i of a slot is
// digit i of the GRFID's bytes in reverse order, low half first), an all-zero slot.
export function listLine(key, grfids) {
  const line = [...key];
  for (const grfid of [...grfids, 0]) {
    const reversed = ((grfid & 0xff) << 24 | (grfid & 0xff00) << 8 | (grfid >>> 8) & 0xff00 | grfid >>> 24) >>> 0;
    for (let i = 0; i < 8; ++i) {
      const colour = key[(reversed >>> (4 * i)) & 15];
      line.push(colour, colour);
    }
  }
  return line;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function pngChunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  let crc = 0xffffffff;
  for (const byte of body) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const check = Buffer.alloc(4);
  check.writeUInt32BE((crc ^ 0xffffffff) >>> 0);
  return Buffer.concat([length, body, check]);
}

// An 8-bit greyscale PNG screenshot laid out like pcxScreenshot's.
export function greyPngScreenshot(width, height, line) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bit depth
  header[9] = 0;  // greyscale
  const rows = Buffer.alloc((width + 1) * height);  // each row: filter type 0, then the pixels
  for (let x = 0; x < width && x < line.length; ++x) rows[21 * (width + 1) + 1 + x] = line[x];
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', deflateSync(rows)),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}
