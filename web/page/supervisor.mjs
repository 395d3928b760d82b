// The worker that reads the files, one at a time, and its supervision.
//
// Every file settles. The page watches its worker: a file on which the
// worker makes no progress for `stallBound` is ended with the worker, and
// the next file gets a new one; so does the file after one that failed, or
// whose work took more memory than `memoryBound` (the two modules', which
// never shrink), which only ending the worker gives back to the system at
// once.
//
// A file is handed over with its view, which hears `reading(worker)`, then
// `answered(result)` as soon as the search has answered, then one of
// `settled(consoleRun, memory)` once the console tool's text is in,
// `failed(message, errorName)` or `stalled(boundMs)`, and publishes the
// time of its longest step through `stepTaken(ms)`.

// Hooks for tests and benchmarks, in the page's address:
//   index.html?stall-ms=N          ends a file after N ms without progress
//   index.html?memory-mib=N        a new worker after a file whose work took more than N MiB
//   index.html?hold-search[=NAME]  the worker holds every file (or only the files named NAME)
//                                  before reading it, making no progress, so that a stall
//                                  needs no slow machine
const hooks = new URLSearchParams(location.search);
const hookNumber = (name, otherwise) => {
  const value = Number(hooks.get(name));
  return hooks.has(name) && value > 0 ? value : otherwise;
};
// The longest step of a file without news is the module loading the
// largest picture the page searches (16384 x 8192): up to about 10 s here
// (BENCHMARKS.md); six times that leaves room for a slow machine. A stuck
// file costs no more than this.
const stallBound = hookNumber('stall-ms', 60000);
// The search's module and the console tool's start with 16 MiB each; a
// screenshot of up to 1920 x 1080 in any kind, or a 4K PNG, takes them to
// less than 64 MiB all told, and keeps its worker.
// Past that, a new worker costs a few hundred ms, next to seconds for such
// a file, and gives back what it took.
const memoryBound = hookNumber('memory-mib', 64) * 1024 * 1024;
const heldName = hooks.get('hold-search');
const isHeld = (file) => heldName === '' || heldName === file.name;

// The worker is a module, started from a data: URL: Chromium starts no
// module worker from a blob: URL in a page opened from disk.
const workerSource = `data:text/javascript;charset=utf-8,${encodeURIComponent(
  document.getElementById('worker-source').textContent)}`;

const queue = [];
let current = null;
let worker = null;
let workerNumber = 0;
let watchdog = null;

// A new worker starts its module at once, while files are still being chosen.
function startWorker() {
  worker?.terminate();
  worker = new Worker(workerSource, { type: 'module' });
  workerNumber += 1;
  worker.onmessage = onWorkerMessage;
  worker.onerror = (event) => {
    event.preventDefault();
    if (event.target === worker) settle((view) => view.failed(event.message, ''), true);
  };
}

// Reads each file after those already given, in order; `entries` are
// { file, view } pairs.
export function readFiles(entries) {
  queue.push(...entries);
  next();
}

// Forgets `view`'s file: taken out of the queue, or its work ended if it
// is being read.
export function forget(view) {
  const queued = queue.findIndex((entry) => entry.view === view);
  if (queued >= 0) queue.splice(queued, 1);
  if (current?.view === view) {
    current = null;
    settle(() => {}, true);
  }
}

// Forgets every file waiting, so that none is started only to be ended.
export function forgetWaiting() {
  queue.length = 0;
}

function next() {
  if (current !== null || queue.length === 0) return;
  current = queue.shift();
  current.view.reading(workerNumber);
  worker.postMessage({ file: current.file, holdSearch: isHeld(current.file) });
  watch();
}

// (Re)starts the time the current file has to make its next step. The
// longest step so far is published on the result, for the benchmark.
let stepStart = 0;
function watch() {
  const now = performance.now();
  if (current !== null && stepStart > 0) current.view.stepTaken(now - stepStart);
  stepStart = now;
  clearTimeout(watchdog);
  watchdog = setTimeout(() => settle((view) => view.stalled(stallBound), true), stallBound);
}

// Ends the current file, if any, with `finish(view)`, then goes on with the
// next one, in a new worker when `freshWorker`.
function settle(finish, freshWorker) {
  clearTimeout(watchdog);
  if (current !== null) {
    current.view.stepTaken(performance.now() - stepStart);
    finish(current.view);
    current = null;
  }
  stepStart = 0;
  if (freshWorker) startWorker();
  next();
}

function onWorkerMessage(event) {
  const { ready, progress, result, consoleRun, error, errorName } = event.data;
  // Nothing from a worker the page has ended counts.
  if (event.target !== worker) return;
  // Published for tests and benchmarks, which can then time a file without
  // the module's start.
  if (ready) document.body.dataset.readyWorker = workerNumber;
  if (current === null) return;
  if (ready || progress !== undefined) {
    watch();
    if (progress === 'search') current.view.searching();
  } else if (result !== undefined) {
    watch();
    current.view.answered(result);
  } else if (error !== undefined) settle((view) => view.failed(error, errorName), true);
  else {
    const { moduleFailed, workBytes } = event.data;
    const fresh = moduleFailed || workBytes > memoryBound;
    settle((view) => view.settled(consoleRun, { workBytes, fresh }), fresh);
  }
}

startWorker();
