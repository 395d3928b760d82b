// The page's worker: runs the program on one file at a time, in one module
// made by createVeltraskModule, for as long as the page keeps the worker (it
// starts a new one after a file that failed, stalled, or whose work took
// more memory than its bound). The page puts the compiled program and its wasm
// (veltraskWasmBase64) before this code.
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

// Started at once, while the user is still choosing a file; the page hears
// when it is ready. A failure is reported with the first file.
programModule().then(() => postMessage({ ready: true }), () => {});

// Each step done on a file, told to the page, which ends a worker that makes
// no progress for too long.
function reportProgress(step) {
  postMessage({ progress: step });
}

// A list line as the module keeps it (a pointer into its memory), copied
// out; null for a null pointer.
function shownLine(module, line) {
  if (line === 0) return null;
  const width = module._veltrask_line_width(line);
  const bytes = (at, count) => (at === 0 ? null : module.HEAPU8.slice(at, at + count));
  const grfids = module._veltrask_line_grfids(line) >>> 2;
  return {
    width,
    rgba: bytes(module._veltrask_line_rgba(line), 4 * width),
    indexes: bytes(module._veltrask_line_indexes(line), width),
    grfids: Array.from(module.HEAPU32.subarray(grfids, grfids + module._veltrask_line_grfid_count(line))),
    outcome: module.UTF8ToString(module._veltrask_line_outcome(line)),
    stopPixel: module._veltrask_line_stop_pixel(line),
    repeatedPixel: module._veltrask_line_repeated_pixel(line),
  };
}

function listLayout(module) {
  return {
    listLine: module._veltrask_list_line(),
    keyLength: module._veltrask_key_length(),
    firstSlotStart: module._veltrask_first_slot_start(),
    slotWidth: module._veltrask_slot_width(),
    sampleStep: module._veltrask_sample_step(),
    digitsPerGrfid: module._veltrask_digits_per_grfid(),
    largestScale: module._veltrask_largest_scale(),
    searchPixelLimit: module._veltrask_search_pixel_limit(),
  };
}

function isOpaque(rgba) {
  for (let alpha = 3; alpha < rgba.length; alpha += 4) {
    if (rgba[alpha] !== 255) return false;
  }
  return true;
}

// Rows handed to the module at a time: about 4 MiB of them.
const bandBytes = 4 << 20;

// Searches a picture the browser decodes, and says how it went: `status` as
// veltrask_search_file gives it, or "unsized", "undecodable", or
// "translucent"; and where a list was found above a band that stopped the
// search, why the rest was not searched (`stopped`).
// The size its header declares (probed by the module) is checked against the
// search's limit before the browser decodes anything, so a picture over the
// limit costs no more than its header. Without colour management and
// premultiplied alpha, opaque pixels keep the file's own values, which the
// browser test checks for each kind searched this way; a pixel that is not
// opaque comes back from the canvas with its colour rounded, so a picture
// holding one is not searched.
async function searchDecoded(module, file, declaredWidth, declaredHeight) {
  // A header of a known kind, cut or damaged before its size.
  if (declaredWidth === 0 || declaredHeight === 0) return { status: 'unsized' };
  const refusal = (width, height) => {
    const begun = module.UTF8ToString(module._veltrask_search_begin(width, height));
    return begun === 'ready' ? null : begun;
  };
  const refusedFromHeader = refusal(declaredWidth, declaredHeight);
  if (refusedFromHeader !== null) return { status: refusedFromHeader };
  let bitmap;
  try {
    bitmap = await createImageBitmap(file, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  } catch {
    return { status: 'undecodable' };
  }
  reportProgress('decoded');
  const { width, height } = bitmap;
  decodedBytes = 4 * width * height;
  // The browser's idea of the size decides what is searched; the search
  // checks it again.
  const refused = width === declaredWidth && height === declaredHeight ? null : refusal(width, height);
  if (refused !== null) {
    bitmap.close();
    return { status: refused };
  }
  // A band of rows at a time through a canvas of one band: the decoded
  // picture is the only copy of it in full. Copied 1:1, pixels unchanged.
  const band = Math.max(1, Math.min(height, Math.floor(bandBytes / (4 * width))));
  const canvas = new OffscreenCanvas(width, band);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.globalCompositeOperation = 'copy';
  context.imageSmoothingEnabled = false;
  let status = null;
  for (let y = 0; y < height && status === null; y += band) {
    const count = Math.min(band, height - y);
    context.drawImage(bitmap, 0, y, width, count, 0, 0, width, count);
    const rows = context.getImageData(0, 0, width, count).data;
    const buffer = module._veltrask_search_buffer(count);
    if (buffer === 0) status = 'out-of-memory';
    else if (!isOpaque(rows)) status = 'translucent';
    else {
      module.HEAPU8.set(rows, buffer);
      module._veltrask_search_rows(count);
    }
    reportProgress('rows');
  }
  bitmap.close();
  // Ends the search also when it ran out of memory, which frees it.
  const ended = module.UTF8ToString(module._veltrask_search_end());
  canvas.width = 0;
  canvas.height = 0;
  // A list found above the band that stopped the search: why the rest was not searched.
  return ended === 'found' ? { status: ended, stopped: status } : { status: status ?? ended };
}

// Searches the picture in `name` (in the module's current folder) for the
// list; what was searched and what was found. PNG files are read by the
// module; the kinds the browser decodes are told apart, and their size read,
// by the module's probe.
async function searchPicture(module, file, name) {
  let stopped = null;
  let status = module.UTF8ToString(module.ccall('veltrask_search_file', 'number', ['string'], [name]));
  let kind = status === 'pcx' ? 'pcx' : 'png';
  if (status === 'other') {
    kind = module.UTF8ToString(module._veltrask_probed_kind());
    if (kind === 'jpeg' || kind === 'webp-lossy') status = 'lossy';
    else if (kind === 'bmp' || kind === 'gif' || kind === 'webp-lossless') {
      ({ status, stopped = null } =
        await searchDecoded(module, file, module._veltrask_probed_width(), module._veltrask_probed_height()));
    } else status = 'not-a-picture';
  }
  const found = shownLine(module, module._veltrask_found_line());
  const unconfirmed = shownLine(module, module._veltrask_unconfirmed_line());
  return {
    status,
    kind,
    width: module._veltrask_searched_width(),
    height: module._veltrask_searched_height(),
    rowsSearched: module._veltrask_searched_rows(),
    stopped,
    found: found && {
      line: module._veltrask_found_top(),
      pixel: module._veltrask_found_left(),
      scale: module._veltrask_found_scale(),
      others: module._veltrask_found_others(),
      strip: found,
    },
    // Where none was found: the place that looked most like a list all the
    // same, with too little evidence to be sure of.
    unconfirmed: unconfirmed && {
      line: module._veltrask_unconfirmed_top(),
      pixel: module._veltrask_unconfirmed_left(),
      scale: module._veltrask_unconfirmed_scale(),
      evidence: module._veltrask_unconfirmed_evidence(),
      strip: unconfirmed,
    },
    enoughEvidence: module._veltrask_enough_evidence(),
  };
}

const copyLimit = 256 * 1024 * 1024;

// The browser's decoded picture of the current file, in bytes (0 when none).
let decodedBytes = 0;

// Runs the program on `file`, posts its result at once, then searches the
// picture where the program printed no GRFID; returns the search (null when
// there was none) and what the page needs to decide whether this worker is
// kept for the next file: whether its module failed, and the memory the
// file's work took (the module's, which never shrinks, the file's copy and
// the decoded picture, which the worker's heap may hold long after).
async function run(file, holdSearch) {
  const module = await programModule();
  reportProgress('module');
  const FS = module.FS;
  written = [];
  // The file sits under its own name in a folder that holds only it, and the
  // folder goes away after the run. A copy in memory reads fastest; a file
  // too big to copy is read in place.
  FS.mkdir('/input');
  const path = `/input/${file.name}`;
  let mounted = false;
  let search = null;
  let moduleFailed = false;
  decodedBytes = 0;
  try {
    if (file.size <= copyLimit) {
      FS.writeFile(path, new Uint8Array(new FileReaderSync().readAsArrayBuffer(file)), { canOwn: true });
    } else {
      FS.mount(module.WORKERFS, { files: [file] }, '/input');
      mounted = true;
    }
    FS.chdir('/input');
    const exitCode = module.ccall('veltrask_run', 'number', ['string'], [file.name]);
    const text = new TextDecoder().decode(new Uint8Array(written));
    written = [];
    const programLine = shownLine(module, module._veltrask_program_line());
    // The program's result is the page's whatever the search does next.
    postMessage({ program: { exitCode, console: text, programLine, layout: listLayout(module) } });
    // Only where the program printed no GRFID.
    if (!programLine || programLine.grfids.length === 0) {
      // A test's way to stall a file: no step ever follows.
      if (holdSearch) await new Promise(() => {});
      try {
        search = await searchPicture(module, file, file.name);
      } catch (error) {
        // A module that aborted cannot run again.
        moduleFailed = true;
        search = { status: 'failed', reason: describe(error) };
      }
    }
  } finally {
    try {
      FS.chdir('/');
      if (mounted) FS.unmount('/input');
      else if (FS.analyzePath(path).exists) FS.unlink(path);
      FS.rmdir('/input');
    } catch {
      moduleFailed = true;
    }
  }
  return {
    search, overview: moduleFailed ? null : overviewOf(module), moduleFailed,
    workBytes: module.HEAPU8.length + (mounted ? 0 : file.size) + decodedBytes,
  };
}

// The module's small picture of the whole screenshot, copied out; null
// when it made none.
function overviewOf(module) {
  const rgba = module._veltrask_overview_rgba();
  if (rgba === 0) return null;
  const width = module._veltrask_overview_width();
  const height = module._veltrask_overview_height();
  return { width, height, step: module._veltrask_overview_step(), rgba: module.HEAPU8.slice(rgba, rgba + 4 * width * height) };
}

function describe(error) {
  return String(error && error.message ? error.message : error);
}

onmessage = async (event) => {
  try {
    const { file, holdSearch } = event.data;
    postMessage({ result: await run(file, holdSearch) });
  } catch (error) {
    // A module that aborted cannot run again: the page starts a new worker.
    postMessage({ error: describe(error) });
  }
};
