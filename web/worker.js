// The page's worker: runs the program on one file at a time, in one module
// made by createVeltraskModule. The page puts the compiled program and its
// wasm (veltraskWasmBase64) before this code.
'use strict';

// Everything the program writes to stdout and stderr, byte by byte in the
// order written, for the current file.
let written = [];
const keepByte = (byte) => {
  if (byte !== null) written.push(byte & 0xff);  // the device hands out signed bytes
};

let modulePromise = null;
function programModule() {
  modulePromise ??= createVeltraskModule({
    wasmBinary: Uint8Array.from(atob(veltraskWasmBase64), (c) => c.charCodeAt(0)),
    stdout: keepByte,
    stderr: keepByte,
  });
  return modulePromise;
}

// Started at once, while the user is still choosing a file.
programModule().catch(() => {});  // reported with the first file

function readBytes(file, start, end) {
  return new Uint8Array(new FileReaderSync().readAsArrayBuffer(file.slice(start, end)));
}

const pngSignature = [137, 80, 78, 71, 13, 10, 26, 10];

// The colours of the palette indexes as RGB triples (256 of them), read the way
// the program tells the formats apart: by the first bytes. Null when the file
// has no palette or grey levels to show.
function readColours(file) {
  const head = readBytes(file, 0, 8);
  const colours = new Uint8Array(768);
  if (head.length === 8 && pngSignature.every((byte, i) => head[i] === byte)) {
    let colourType = -1;
    for (let at = 8; at + 8 <= file.size;) {
      const chunk = readBytes(file, at, at + 8);
      const length = new DataView(chunk.buffer).getUint32(0);
      const type = String.fromCharCode(...chunk.subarray(4, 8));
      if (type === 'IHDR') colourType = readBytes(file, at + 17, at + 18)[0];
      if (type === 'PLTE') {
        colours.set(readBytes(file, at + 8, at + 8 + Math.min(length, 768)));
        return colours;
      }
      if (type === 'IDAT' || type === 'IEND') break;
      at += 12 + length;
    }
    if (colourType !== 0) return null;
    for (let grey = 0; grey < 256; ++grey) colours.fill(grey, 3 * grey, 3 * grey + 3);
    return colours;
  }
  // A PCX file the program has read ends with its 256-colour palette.
  if (file.size < 768) return null;
  colours.set(readBytes(file, file.size - 768, file.size));
  return colours;
}

// The line the program decoded and what it found there; null when it decoded none.
function decodedLine(module, file) {
  const outcome = module._veltrask_outcome();
  if (outcome < 0) return null;
  const width = module._veltrask_line_width();
  const pixels = module.HEAPU8.slice(module._veltrask_line(), module._veltrask_line() + width);
  const first = module._veltrask_grfids() >>> 2;
  const grfids = Array.from(module.HEAPU32.subarray(first, first + module._veltrask_grfid_count()));
  const outcomes = ['complete', 'repeated-colour', 'unknown-colour'];
  return { pixels, grfids, outcome: outcomes[outcome], colours: readColours(file) };
}

const copyLimit = 256 * 1024 * 1024;

async function run(file) {
  const module = await programModule();
  const FS = module.FS;
  written = [];
  // The file sits under its own name in a folder that holds only it, and the
  // folder goes away after the run. A copy in memory reads fastest; a file
  // too big to copy is read in place.
  FS.mkdir('/input');
  const path = `/input/${file.name}`;
  let mounted = false;
  let exitCode;
  try {
    if (file.size <= copyLimit) {
      FS.writeFile(path, new Uint8Array(new FileReaderSync().readAsArrayBuffer(file)), { canOwn: true });
    } else {
      FS.mount(module.WORKERFS, { files: [file] }, '/input');
      mounted = true;
    }
    FS.chdir('/input');
    exitCode = module.ccall('veltrask_run', 'number', ['string'], [file.name]);
  } finally {
    FS.chdir('/');
    if (mounted) FS.unmount('/input');
    else if (FS.analyzePath(path).exists) FS.unlink(path);
    FS.rmdir('/input');
  }
  const line = decodedLine(module, file);
  const text = new TextDecoder().decode(new Uint8Array(written));
  written = [];
  return { exitCode, console: text, line };
}

onmessage = async (event) => {
  try {
    postMessage({ result: await run(event.data) });
  } catch (error) {
    // A module that aborted cannot run again: the next file gets a new one.
    modulePromise = null;
    written = [];
    postMessage({ error: String(error && error.message ? error.message : error) });
  }
};
