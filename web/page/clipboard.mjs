// Copying to the clipboard, with a short note beside the button.
import { copiedWords } from './wording.mjs';

// Nothing is written where there is nothing to copy: the clipboard may
// hold the person's next screenshot.
export async function copyText(text, note) {
  if (text === '') return;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Without the clipboard API (or its permission), copy through a selection.
    const area = document.createElement('textarea');
    area.value = text;
    document.body.append(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  }
  note.textContent = copiedWords;
  setTimeout(() => { note.textContent = ''; }, 3000);
}
