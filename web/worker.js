// The page's worker, a module: answers for one file at a time with the
// JavaScript module's find(), then runs the console tool on the file for
// the text the page shows folded, for as long as the page keeps the worker
// (it starts a new one after a file that failed, stalled, or whose work took
// more memory than its bound). web/assemble.mjs puts the module, the console
// tool and their wasm (veltraskCoreWasmBase64, veltraskConsoleWasmBase64)
// before this code.

const wasmFromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
const coreWasm = wasmFromBase64(veltraskCoreWasmBase64);

// Both started at once, while the user is still choosing a file; the page
// hears when they are ready. A failure is reported with the first file.
const started = Promise.all([
  listLayout({ wasm: coreWasm }),
  createVeltraskConsole({ wasmBinary: wasmFromBase64(veltraskConsoleWasmBase64), locateFile: (file) => file }),
]);
started.then(() => postMessage({ ready: true }), () => {});

// Each step done on a file, told to the page, which ends a worker that makes
// no progress for too long. The module reports its own steps as it searches.
function reportProgress(step) {
  postMessage({ progress: step });
}

// The pixel buffers of an answer, handed to the page rather than copied.
const pixelBuffers = ({ line, line21, overview }) =>
  [line?.rgba, line?.indexes, line21?.rgba, line21?.indexes, overview?.rgba].filter(Boolean).map((bytes) => bytes.buffer);

// A file up to this size is read once, here, for the search and the
// console tool alike; a larger one is read where it lies, in parts, so that
// it is never held whole twice over.
const copyLimit = 256 * 1024 * 1024;

// The console tool's run on `file` (its `bytes`, where they were read): the
// file sits under its own name in a folder that holds only it, which goes
// away after the run. Whether the tool's module failed to put its folder
// back is told too.
function runConsole(program, file, bytes) {
  const { FS } = program;
  FS.mkdir('/input');
  const path = `/input/${file.name}`;
  let mounted = false;
  let moduleFailed = false;
  try {
    if (bytes) {
      FS.writeFile(path, bytes, { canOwn: true });
    } else {
      FS.mount(program.WORKERFS, { files: [file] }, '/input');
      mounted = true;
    }
    FS.chdir('/input');
    const exitCode = program.ccall('veltrask_console_run', 'number', ['string'], [file.name]);
    const at = program._veltrask_console_text();
    const text = new TextDecoder().decode(program.HEAPU8.subarray(at, at + program._veltrask_console_text_size()));
    return { consoleRun: { exitCode, text }, moduleFailed };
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
}

// Posts the search's answer for `file` as soon as it is there; then returns
// the console tool's text, with what the page needs to decide whether this
// worker is kept for the next file: whether a module failed, and the memory
// the file's work took (the two modules', which never shrink, and the
// file's copy, which the worker's heap may hold long after).
async function run(file, holdSearch) {
  const [layout, program] = await started;
  reportProgress('module');
  // A test's way to stall a file: no step ever follows.
  if (holdSearch) await new Promise(() => {});
  const bytes = file.size <= copyLimit ? new Uint8Array(new FileReaderSync().readAsArrayBuffer(file)) : null;
  const answer = await find(bytes ?? file, { name: file.name, pixels: true, onProgress: reportProgress, wasm: coreWasm });
  postMessage({ result: { answer, layout } }, pixelBuffers(answer.pixels));
  const ran = runConsole(program, file, bytes);
  return { ...ran, workBytes: (await memoryBytes()) + program.HEAPU8.length + (bytes?.length ?? 0) };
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
