// The results, in the order the files were given: each with its answer
// first (the list, whatever found it, or why there is none), then the
// picture small and where in it the list is, then the console text the
// program printed, folded; the list of files at the top, the toolbar and
// the comparison follow them as they come and go.
import { copyText } from './clipboard.mjs';
import { showComparison } from './compare.mjs';
import { showOverview } from './overview.mjs';
import { showStrip } from './strip.mjs';
import { forget, forgetWaiting } from './supervisor.mjs';
import {
  announcement, answerWords, compareWords, failedWords, fileGave, isSearchAnswer, linePixel, listText, removeLabel,
  stalledWords, statusWords,
} from './wording.mjs';

const results = document.getElementById('results');
const template = document.getElementById('result-template');
export const views = [];

// The answer's JSON, as veltrask-find prints it, published on the result:
// each field that applies, a list as its items joined by spaces, and each
// field of an object under the object's name (line21_reading). The file's
// name is the result's title; the pixels are drawn.
function published({ pixels, ...json }) {
  const data = {};
  const publish = (key, value) => {
    if (value === null || key === 'file') return;
    if (Array.isArray(value)) data[key] = value.join(' ');
    else if (typeof value === 'object') for (const [field, inner] of Object.entries(value)) publish(`${key}_${field}`, inner);
    else data[key] = String(value);
  };
  for (const [key, value] of Object.entries(json)) publish(key, value);
  return data;
}

// A line to draw magnified, in its own pixels: its colours, and what was
// read on it (`reading`'s end, stop and repeated, which are the picture's
// pixels at `place`). Null for a line without colours.
function lineToDraw(pixels, { grfids, end, stop, repeated }, place) {
  if (!pixels?.rgba) return null;
  const own = (x) => (x === null ? 0 : linePixel(place, x));
  return { ...pixels, grfids, outcome: end, stopPixel: own(stop), repeatedPixel: own(repeated) };
}

// What a result shows of the module's answer: its words, its list, the
// line to draw magnified and where it lies, and the data published on it.
function shownAnswer(name, answer, layout) {
  const placed = answer.line !== null;
  const place = placed ? { line: answer.line, pixel: answer.pixel, scale: answer.scale } : null;
  // A line 21 that holds no list is drawn all the same, to show why.
  const line21Place = { line: layout.listLine, pixel: 0, scale: 1 };
  const line21 = answer.line21?.reading === 'decoded' ? lineToDraw(answer.pixels.line21, answer.line21, line21Place) : null;
  const strip = placed ? lineToDraw(answer.pixels.line, answer, place) : line21;
  const data = published(answer);
  if (answer.searched !== null && answer.searched < answer.height) data.partial = 'true';
  return {
    ...answerWords(answer, layout, name),
    kind: answer.kind,
    grfids: answer.grfids,
    end: placed ? answer.end : undefined,
    strip,
    place: placed ? place : line21 && line21Place,
    searchLine: placed && isSearchAnswer(answer.kind),
    // Every picture that was decoded is shown small; only a place is framed.
    overview: answer.pixels.overview,
    overviewPlace: place,
    data,
  };
}

// A result that did not come from the module: the worker failed or stalled.
const unread = (words) => ({ ...words, kind: 'failed', grfids: [], strip: null, data: { kind: 'failed' } });

let resultsMade = 0;

export function createView(name) {
  const section = template.content.firstElementChild.cloneNode(true);
  const part = (selector) => section.querySelector(selector);
  const title = part('.name');
  title.textContent = name;
  title.title = name;
  section.id = `result-${++resultsMade}`;
  section.dataset.state = 'waiting';
  section.setAttribute('aria-busy', 'true');
  results.append(section);
  const entry = fileEntry(name, section.id);
  const status = (state) => {
    part('.status').textContent = statusWords[state];
    entry.gave(fileGave(state, null));
  };
  status('waiting');

  // The answer, once complete.
  let shown = null;
  const view = {
    section,
    name,
    entry,
    // The list for the comparison and for copying all; null without one.
    list: () => (shown && shown.kind !== 'unconfirmed' && shown.grfids.length > 0
      ? { name, grfids: shown.grfids, cut: shown.end === 'cut' } : null),
    copyText: () => (shown ? listText(shown) : ''),
    hasGrfids: () => shown !== null && shown.grfids.length > 0,
    // Settled without a list to compare.
    withoutList: () => shown !== null && view.list() === null,
    stepTaken(ms) {
      section.dataset.longestStepMs = Math.max(Number(section.dataset.longestStepMs ?? 0), Math.round(ms));
    },
    reading(worker) {
      section.dataset.state = 'reading';
      section.dataset.console = 'pending';
      section.dataset.worker = worker;
      status('reading');
    },
    // Line 21 held no list the game wrote: the whole picture is searched.
    searching() {
      status('searching');
    },
    // The browser's own message is kept for scripts; the page says what
    // its kind of error means. After the answer, only the console tool's
    // text is missing, and the page says that instead.
    failed(message, errorName) {
      section.dataset.error = message;
      if (consoleMissing(failedWords(errorName))) return;
      show('failed', unread(failedWords(errorName)));
    },
    stalled(boundMs) {
      if (consoleMissing(stalledWords(boundMs))) return;
      show('failed', unread(stalledWords(boundMs)));
    },
    // The search's answer, shown while the console tool runs.
    answered({ answer, layout }) {
      show('done', shownAnswer(name, answer, layout), layout);
    },
    // Settles the result with the console tool's text. The memory the
    // file's work took, and whether the next file gets a new worker, are
    // published for the tests.
    settled({ exitCode, text }, { workBytes, fresh }) {
      Object.assign(section.dataset, { exitCode, workMib: Math.round(workBytes / 2 ** 20), freshWorker: fresh });
      part('.console').textContent = text;
      section.dataset.console = 'done';
    },
  };
  part('.copy').addEventListener('click', () => copyText(view.copyText(), part('.copied')));
  part('.remove').addEventListener('click', () => {
    // The focus goes on to the next result, or back to the file input.
    const after = views[views.indexOf(view) + 1] ?? views[views.indexOf(view) - 1];
    removeView(view);
    (after ? after.section.querySelector('.remove') : document.getElementById('files')).focus();
  });
  part('.remove').setAttribute('aria-label', removeLabel(name));
  views.push(view);
  resultsChanged();

  // After the answer: the console tool's text could not be had.
  function consoleMissing(words) {
    if (section.dataset.state !== 'done') return false;
    part('.console').textContent = words.where;
    section.dataset.console = 'failed';
    return true;
  }

  function show(state, answer, layout) {
    shown = answer;
    const box = part('.answer');
    box.classList.remove('hidden');
    Object.assign(box.dataset, answer.data);
    part('.headline').textContent = answer.headline;
    part('.where').textContent = answer.where;
    part('.why').textContent = answer.why.join(' ');
    if (answer.grfids.length > 0) {
      part('.list-row').classList.remove('hidden');
      part('.grfids').textContent = answer.grfids.join('\n');
      part('.cut-mark').classList.toggle('hidden', answer.end !== 'cut');
      part('.unconfirmed-mark').classList.toggle('hidden', answer.kind !== 'unconfirmed');
    }
    if (answer.strip) showStrip(part, name, answer.strip, answer.place, layout, answer.searchLine);
    if (answer.overview) {
      showOverview(part, answer.kind, answer.overview, answer.overviewPlace, answer.overviewPlace && answer.strip, layout);
    }
    section.dataset.state = state;
    section.removeAttribute('aria-busy');
    part('.status').textContent = '';
    entry.settled(answer.data, fileGave(state, answer));
    announce(announcement(name, answer));
    if (awaited === view) {
      awaited = null;
      pinned = view;
    }
    resultsChanged();
  }
  return view;
}

// Takes a result off the page, ending its work if it is being read.
function removeView(view) {
  view.section.remove();
  view.entry.remove();
  views.splice(views.indexOf(view), 1);
  if (pinned === view) pinned = null;
  if (awaited === view) awaited = null;
  resultsChanged();
  forget(view);
}

// The list of files at the top: a line a file, with a link to its result
// and what it gave, published as the result's answer is.
const fileList = document.getElementById('file-list');
function fileEntry(name, resultId) {
  const item = document.createElement('li');
  item.dataset.testid = 'file-entry';
  const link = document.createElement('a');
  link.href = `#${resultId}`;
  link.textContent = name;
  const gave = document.createElement('span');
  gave.className = 'file-gave';
  item.append(link, ': ', gave);
  fileList.querySelector('ol').append(item);
  return {
    gave: (text) => { gave.textContent = text; },
    settled(data, text) {
      Object.assign(item.dataset, { kind: data.kind, count: data.count ?? 0 });
      gave.textContent = text;
    },
    remove: () => item.remove(),
  };
}

// The first result of the files last given is brought into view once its
// answer is there, its headline at the top of the view, and kept there while
// the page grows above it (the comparison, as the other answers come),
// until the person scrolls or acts.
let awaited = null;
let pinned = null;
export function bringIntoViewWhenAnswered(view) {
  awaited = view;
  pinned = null;
}
for (const type of ['wheel', 'touchstart', 'keydown', 'mousedown']) {
  addEventListener(type, () => { pinned = null; }, { capture: true, passive: true });
}

// Said once to a screen reader, when a result is complete.
const announcer = document.getElementById('announcer');
function announce(text) {
  announcer.textContent = text;
}

const toolbar = document.getElementById('toolbar');
const copyAll = document.getElementById('copy-all');
const compare = document.getElementById('compare');
let comparison = '';
function resultsChanged() {
  toolbar.hidden = views.length === 0;
  // Nothing to copy until some result holds a list: disabled, and says why.
  copyAll.disabled = !views.some((view) => view.hasGrfids());
  document.getElementById('copy-all-why').hidden = !copyAll.disabled;
  // The list of files is worth its lines from two files on.
  fileList.hidden = views.length < 2;
  comparison = showComparison(compare, views.map((view) => view.list()).filter(Boolean),
    views.filter((view) => view.withoutList()).map((view) => view.name));
  pinned?.section.scrollIntoView({ block: 'start' });
}

document.getElementById('clear').addEventListener('click', () => {
  forgetWaiting();
  for (const view of [...views]) removeView(view);
  document.getElementById('files').focus();
});
document.getElementById('copy-all').addEventListener('click', () => {
  const done = views.filter((view) => view.copyText() !== '');
  copyText(done.map((view) => `${view.name}\n${view.copyText()}`).join('\n\n'), document.getElementById('toolbar-note'));
});
document.getElementById('copy-compare').addEventListener('click', () => copyText(comparison, document.getElementById('compare-note')));
// The table folds away under its sentence, and stays as the person left it.
const fold = document.getElementById('fold-compare');
fold.addEventListener('click', () => {
  const open = fold.getAttribute('aria-expanded') !== 'true';
  fold.setAttribute('aria-expanded', String(open));
  fold.textContent = open ? compareWords.fold : compareWords.unfold;
  document.getElementById('compare-body').hidden = !open;
});
