// The files to read: chosen, pasted or dropped anywhere on the page.
import { readFiles } from './supervisor.mjs';
import { bringIntoViewWhenAnswered, createView } from './view.mjs';
import { clipboardRefused, nothingPasted, pastedKind, pastedName } from './wording.mjs';

// What a paste or a drop came to, where it read nothing, is said in a note
// fixed in the view, where the person is looking, until the next files or
// until it is dismissed.
const notice = document.getElementById('notice');
const pasteNote = document.getElementById('paste-note');
const dismiss = document.getElementById('dismiss-notice');
function say(text) {
  pasteNote.textContent = text;
  notice.classList.toggle('shown', text !== '');
  dismiss.hidden = text === '';
}
dismiss.addEventListener('click', () => say(''));

// Each file's result is added at the end, and the first of them brought
// into view once its answer is there.
function addFiles(files) {
  say('');
  const entries = files.map((file) => ({ file, view: createView(file.name) }));
  if (entries.length > 0) bringIntoViewWhenAnswered(entries[0].view);
  readFiles(entries);
}

document.getElementById('files').addEventListener('change', (event) => {
  addFiles(Array.from(event.target.files));
  event.target.value = '';
});

// A picture pasted anywhere on the page (Ctrl+V, Cmd+V) is read as a
// dropped file is; each paste is named, so that results can be told apart.
let pastes = 0;
const imageExtensions = { 'image/png': 'png', 'image/bmp': 'bmp', 'image/gif': 'gif', 'image/webp': 'webp', 'image/jpeg': 'jpg' };
function pastedFile(blob) {
  pastes += 1;
  const extension = imageExtensions[blob.type] ?? (blob.name?.match(/\.([A-Za-z0-9]{1,5})$/)?.[1] || 'png');
  return new File([blob], pastedName(pastes, extension), { type: blob.type });
}
// Reads the pictures among what was pasted; says so in one sentence when
// there is none.
function paste(blobs, otherKinds) {
  const pictures = blobs.filter((blob) => blob.type.startsWith('image/'));
  if (pictures.length === 0) say(nothingPasted(otherKinds));
  else addFiles(pictures.map(pastedFile));
}
document.addEventListener('paste', (event) => {
  const data = event.clipboardData;
  if (!data) return;
  event.preventDefault();
  const files = Array.from(data.files);
  const kinds = files.length > 0 ? files.map((file) => pastedKind(file.type)) : Array.from(new Set(data.types.map(pastedKind)));
  paste(files, kinds);
});
// Where the browser lets a page read the clipboard, a button does the same;
// elsewhere the page says how to paste instead.
const pasteButton = document.getElementById('paste');
if (navigator.clipboard && typeof navigator.clipboard.read === 'function') {
  pasteButton.addEventListener('click', async () => {
    let items;
    try {
      items = await navigator.clipboard.read();
    } catch (error) {
      say(clipboardRefused(error.name));
      return;
    }
    const blobs = [];
    const kinds = [];
    for (const item of items) {
      const type = item.types.find((t) => t.startsWith('image/'));
      if (type) blobs.push(await item.getType(type));
      else kinds.push(...item.types.map(pastedKind));
    }
    paste(blobs, Array.from(new Set(kinds)));
  });
} else {
  pasteButton.hidden = true;
  document.getElementById('paste-unavailable').hidden = false;
}

// Files can be dropped anywhere on the page.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  event.preventDefault();
  if (++dragDepth === 1) document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => {
  if (--dragDepth === 0) document.body.classList.remove('dragging');
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove('dragging');
  const { files, types } = event.dataTransfer;
  if (files.length > 0) addFiles(Array.from(files));
  else say(nothingPasted(Array.from(new Set(types.map(pastedKind))), 'dropped'));
});
