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
    onVeltraskProgress: reportProgress,
  });
  return modulePromise;
}

// Started at once, while the user is still choosing a file; the page hears
// when it is ready. A failure is reported with the first file.
programModule().then(() => postMessage({ ready: true }), () => {});

// Each step done on a file, told to the page, which ends a worker that makes
// no progress for too long. The module reports its own steps as it decodes
// and searches.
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

// The list's layout, as the search gives it.
function listLayout(module) {
  return JSON.parse(module.UTF8ToString(module._veltrask_list_layout()));
}

// The module's answer for the last file, as codes and data.
function answerOf(module) {
  const text = (pointer) => module.UTF8ToString(pointer);
  const strip = shownLine(module, module._veltrask_place_strip());
  return {
    kind: text(module._veltrask_kind()),
    reason: text(module._veltrask_reason()),
    lineReading: text(module._veltrask_line_reading()),
    format: text(module._veltrask_format()),
    width: module._veltrask_width(),
    height: module._veltrask_height(),
    searched: module._veltrask_searched() !== 0,
    rowsSearched: module._veltrask_rows_searched(),
    place: strip && {
      line: module._veltrask_place_line(),
      pixel: module._veltrask_place_pixel(),
      scale: module._veltrask_place_scale(),
    },
    strip,
    line21: shownLine(module, module._veltrask_line21()),
    evidence: module._veltrask_evidence(),
    enoughEvidence: module._veltrask_enough_evidence(),
    others: module._veltrask_others_found(),
    systemError: module._veltrask_system_error() === 0 ? null : text(module._veltrask_system_error()),
  };
}

const copyLimit = 256 * 1024 * 1024;

// Runs the search on `file` and posts its answer at once; then runs the
// console tool, which decodes the file again for the text the page shows
// folded, and returns what it printed, with what the page needs to decide
// whether this worker is kept for the next file: whether its module
// failed, and the memory the file's work took (the module's, which never
// shrinks, and the file's copy, which the worker's heap may hold long after).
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
  let moduleFailed = false;
  let consoleRun = null;
  try {
    if (file.size <= copyLimit) {
      FS.writeFile(path, new Uint8Array(new FileReaderSync().readAsArrayBuffer(file)), { canOwn: true });
    } else {
      FS.mount(module.WORKERFS, { files: [file] }, '/input');
      mounted = true;
    }
    FS.chdir('/input');
    // A test's way to stall a file: no step ever follows.
    if (holdSearch) await new Promise(() => {});
    module.ccall('veltrask_answer', null, ['string'], [file.name]);
    const json = JSON.parse(module.ccall('veltrask_answer_json', 'string', ['string'], [file.name]));
    postMessage({ result: { answer: answerOf(module), json, layout: listLayout(module), overview: overviewOf(module) } });
    written = [];
    const exitCode = module.ccall('veltrask_console', 'number', ['string'], [file.name]);
    consoleRun = { exitCode, text: new TextDecoder().decode(new Uint8Array(written)) };
    written = [];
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
  return { consoleRun, moduleFailed, workBytes: module.HEAPU8.length + (mounted ? 0 : file.size) };
}

// The module's small picture of the whole screenshot, copied out; null
// when it made none.
function overviewOf(module) {
  const overview = module._veltrask_overview();
  const rgba = module._veltrask_overview_rgba(overview);
  if (rgba === 0) return null;
  const width = module._veltrask_overview_width(overview);
  const height = module._veltrask_overview_height(overview);
  return { width, height, step: module._veltrask_overview_step(overview), rgba: module.HEAPU8.slice(rgba, rgba + 4 * width * height) };
}

function describe(error) {
  return String(error && error.message ? error.message : error);
}

onmessage = async (event) => {
  try {
    const { file, holdSearch } = event.data;
    postMessage(await run(file, holdSearch));
  } catch (error) {
    // A module that aborted cannot run again: the page starts a new worker.
    postMessage({ error: describe(error), errorName: error?.name ?? '' });
  }
};
