// VELTRASK's search for JavaScript, in node, browsers and Web Workers: the
// list of GRFIDs a game paints on its screenshots, read on line 21 or found
// anywhere in a lossless picture. find() answers with the very object
// `veltrask-find --json` prints for the same file; a file it cannot read is
// an answer too (kind "refused"), never an error.
//   import { find } from 'veltrask';
//   const answer = await find(bytes, { name: 'shot.png' });
import createVeltraskCore from './veltrask-core.mjs';

let core = null;  // the module instance, once asked for: a promise

// The module's .wasm: bytes handed over, or fetched from the URL given, by
// default the file beside this one. Nothing else is ever fetched.
async function wasmBytes(wasm) {
  if (isBytes(wasm)) return asUint8Array(wasm);
  const url = new URL(wasm ?? './veltrask-core.wasm', import.meta.url);
  if (url.protocol === 'file:' && typeof process === 'object' && process.versions?.node) {
    const { readFile } = await import('node:fs/promises');
    return new Uint8Array(await readFile(url));
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`veltrask: cannot fetch ${url}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

function isBytes(value) {
  return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
}

// The bytes of an ArrayBuffer or of a view of one, where they lie.
const asUint8Array = (bytes) => (bytes instanceof ArrayBuffer ? new Uint8Array(bytes)
  : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));

const isBlob = (value) => typeof Blob === 'function' && value instanceof Blob;

// A Blob is copied into the module's memory a part at a time, so that a
// large file is never held twice whole.
const blobPart = 16 * 1024 * 1024;
async function copyIn(module, at, file) {
  if (!isBlob(file)) {
    module.HEAPU8.set(asUint8Array(file), at);
    return;
  }
  for (let from = 0; from < file.size; from += blobPart) {
    const part = new Uint8Array(await file.slice(from, Math.min(file.size, from + blobPart)).arrayBuffer());
    module.HEAPU8.set(part, at + from);  // the memory may have grown meanwhile: HEAPU8 is taken anew
  }
}

function checkWasm(wasm) {
  if (wasm !== undefined && !isBytes(wasm) && !(wasm instanceof URL) && typeof wasm !== 'string') {
    throw new TypeError('veltrask: options.wasm must be the .wasm\'s bytes, a URL or a string');
  }
}

// Makes the module ready, with its .wasm from `options.wasm` (see find);
// find() does it on its first call. The first call's .wasm is the one used.
export function init(options = {}) {
  checkWasm(options.wasm);
  // The core is handed its .wasm, so it never looks for it: its own guess,
  // a URL beside the script, cannot even be made under a blob: or data: URL.
  core ??= wasmBytes(options.wasm).then((wasmBinary) => createVeltraskCore({ wasmBinary, locateFile: (file) => file }));
  // A failed start is not kept: the next call tries again.
  core.catch(() => { core = null; });
  return core.then(() => undefined);
}

// One line's pixels, copied out of the module's memory: each pixel's RGBA
// colour, and each pixel's palette index (null for a line found by colour).
function linePixels(module, line) {
  if (line === 0) return null;
  const width = module._veltrask_line_width(line);
  const bytes = (at, count) => (at === 0 ? null : module.HEAPU8.slice(at, at + count));
  return {
    width,
    rgba: bytes(module._veltrask_line_rgba(line), 4 * width),
    indexes: bytes(module._veltrask_line_indexes(line), width),
  };
}

function overviewPixels(module) {
  const overview = module._veltrask_overview();
  const rgba = module._veltrask_overview_rgba(overview);
  if (rgba === 0) return null;
  const width = module._veltrask_overview_width(overview);
  const height = module._veltrask_overview_height(overview);
  const step = module._veltrask_overview_step(overview);
  return { width, height, step, rgba: module.HEAPU8.slice(rgba, rgba + 4 * width * height) };
}

async function answerFor(file, { name = '', pixels = false, onProgress, wasm }) {
  await init({ wasm });
  const module = await core;
  const size = isBlob(file) ? file.size : file.byteLength;
  // A File whose file has gone away may say it is empty: reading it is what tells.
  if (isBlob(file) && size === 0) await file.arrayBuffer();
  // No memory for the file is answered as such, by the search.
  const at = size > 0 ? module._malloc(size) : 0;
  try {
    if (at !== 0) await copyIn(module, at, file);
  } catch (error) {
    module._free(at);
    throw error;
  }
  module.onVeltraskProgress = onProgress ?? null;
  try {
    const json = module.ccall('veltrask_find', 'number', ['string', 'number', 'number', 'number'],
      [name, at, size, pixels ? 1 : 0]);
    const answer = JSON.parse(module.UTF8ToString(json));
    if (pixels) {
      answer.pixels = {
        line: linePixels(module, module._veltrask_found_line()),
        line21: linePixels(module, module._veltrask_line21()),
        overview: overviewPixels(module),
      };
    }
    return answer;
  } catch (error) {
    // A module that stopped on a fault cannot run again: the next call makes a new one.
    core = null;
    throw error;
  } finally {
    module.onVeltraskProgress = null;
    if (at !== 0 && core !== null) module._free(at);
  }
}

// The answer for a file's bytes: an ArrayBuffer or a view of one (such as a
// Uint8Array or a Node.js Buffer), or a Blob (such as a File). Options:
//   name        the file's name, as the answer's `file` gives it ('' by default)
//   pixels      also the pixels to draw: the line read at the answer's place,
//               line 21 as the game's reading decoded it, and the whole
//               picture small (answer.pixels)
//   onProgress  called with 'search' as the search of the whole picture
//               begins, and 'rows' now and then as it goes on
//   wasm        the .wasm's bytes, or its URL, for the first call
// Throws a TypeError at once for a wrong argument; rejects only where a
// Blob could not be read (with the browser's own error), or where the
// module itself failed (then the next call starts a new one).
export function find(bytes, options = {}) {
  if (!isBytes(bytes) && !isBlob(bytes)) {
    throw new TypeError('veltrask: find() takes the file\'s bytes: an ArrayBuffer, a view of one, or a Blob');
  }
  if (options === null || typeof options !== 'object') throw new TypeError('veltrask: options must be an object');
  const { name = '', pixels = false, onProgress } = options;
  if (typeof name !== 'string') throw new TypeError('veltrask: options.name must be a string');
  if (typeof pixels !== 'boolean') throw new TypeError('veltrask: options.pixels must be true or false');
  if (onProgress !== undefined && typeof onProgress !== 'function') {
    throw new TypeError('veltrask: options.onProgress must be a function');
  }
  checkWasm(options.wasm);
  return answerFor(bytes, options);
}

// The list line's layout, as the search reads it: the line the game paints
// it on, the key's length and each slot's place and width in pixels, the
// pixels sampled across a digit, the digits of a GRFID; the largest block a
// list is searched for at, and the most pixels a picture may have.
export async function listLayout(options = {}) {
  await init(options);
  const module = await core;
  return JSON.parse(module.UTF8ToString(module._veltrask_list_layout()));
}

// The bytes of memory the module holds, 0 before it starts. A WebAssembly
// memory grows and never shrinks: a caller that reads many large files may
// start afresh (in a new worker, say) once it is larger than it wants.
export async function memoryBytes() {
  if (core === null) return 0;
  const module = await core;
  return module.HEAPU8.length;
}
