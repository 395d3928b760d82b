// Every sentence the page says, made from the module's codes and numbers
// alone: never from the console text, which echoes the file's name and so
// could say anything.

export const digit = (value) => value.toString(16).toUpperCase();

export const grfidCount = (n) => `${n} GRFID${n === 1 ? '' : 's'}`;

// A pixel of the picture, from a pixel of the line read, and back.
export const picturePixel = ({ pixel, scale }, x) => pixel + x * scale;
export const linePixel = ({ pixel, scale }, x) => (x - pixel) / scale;

// A pixel's colour as a person can check it: its palette index where the
// file has one, otherwise its colour in hex.
export function colourName(line, x) {
  if (line.indexes) return `palette index ${line.indexes[x]}`;
  const [r, g, b] = line.rgba.subarray(4 * x, 4 * x + 3);
  return `#${[r, g, b].map((c) => c.toString(16).padStart(2, '0')).join('')}`;
}

export const statusWords = { waiting: 'Waiting…', reading: 'Reading…', searching: 'Searching the whole picture for the list…' };
export const copiedWords = 'Copied.';

export const formatNames = {
  png: 'PNG', pcx: 'PCX', bmp: 'BMP', gif: 'GIF', 'webp-lossless': 'lossless WebP', 'webp-lossy': 'lossy WebP',
  jpeg: 'JPEG',
};
const formatName = (format) => formatNames[format] ?? 'picture';

// Answers the search gave, as opposed to the game's reading of line 21.
export const isSearchAnswer = (kind) => kind === 'found' || kind === 'unconfirmed';

// Why only part of the picture was searched, by the answer's reason.
const restNotSearched = {
  damaged: 'the rest of the file is damaged or cut short',
  'out-of-memory': 'there was not enough memory for the rest',
  unreadable: 'the rest of the file could not be read',
  'unread-variant': 'the rest is of a kind the page does not read',
};
const isPartial = ({ searched, height }) => searched !== null && searched < height;

// The answer at the top of a result, for the module's `answer` (the JSON
// veltrask-find prints, with the pixels read): a headline, where the list is
// or why there is none, and what else a person should know. Every place is
// in the picture's own pixels, as the answer gives them.
export function answerWords(answer, layout, name = '') {
  switch (answer.kind) {
    case 'read': return readWords(answer);
    case 'found': return foundWords(answer);
    case 'unconfirmed': return unconfirmedWords(answer, layout);
    case 'none': return { headline: noneHeadline, where: lineSentence(answer, layout), why: [noneSentence(answer, layout)] };
    default: return { headline: noneHeadline, where: refusalSentence(answer, layout, name), why: [] };
  }
}

const noneHeadline = 'No GRFID list found';

function listHeadline({ grfids, end }) {
  return `${grfidCount(grfids.length)}${end === 'cut' ? ', cut short' : ''}`;
}

// How reading ended, said after where the list is: a list found by the
// search that reaches the end of its line reaches the picture's edge.
function ending({ kind, end, stop }) {
  switch (end) {
    case 'cut': return `, cut at pixel ${stop}`;
    case 'line-end': return isSearchAnswer(kind) ? ', to the picture\'s edge' : ', to the line\'s end';
    default: return '';
  }
}

const drawnAs = ({ scale }) => (scale > 1 ? `, each pixel drawn ${scale} x ${scale}` : '');

// The cut pixel's colour is in the line read, which is in its own pixels.
function cutSentences(answer) {
  const { end, stop, line, pixels } = answer;
  if (end !== 'cut') return [];
  return [`Reading stopped at pixel ${stop} of line ${line}: its colour ` +
    `(${colourName(pixels.line, linePixel(answer, stop))}) is not one of the key's, so the list may go on past what ` +
    'the picture shows (under a pointer, or past the edge of a capture or a frame).'];
}

function partialSentences(answer) {
  if (!isPartial(answer)) return [];
  return [`Only lines 0 to ${answer.searched - 1} of the picture's ${answer.height} were searched: ` +
    `${restNotSearched[answer.reason] ?? restNotSearched.damaged}.`];
}

function readWords(answer) {
  return {
    headline: listHeadline(answer),
    where: `Read on line ${answer.line}, as the game wrote it${ending(answer)}.`,
    why: cutSentences(answer),
  };
}

function foundWords(answer) {
  const { line, pixel, others } = answer;
  const why = cutSentences(answer);
  if (others > 0) {
    why.push(`${others} other place${others === 1 ? '' : 's'} also look${others === 1 ? 's' : ''} like a list; ` +
      'this one stands apart most clearly from the picture around it.');
  }
  return {
    headline: listHeadline(answer),
    where: `Found by the search on line ${line} from pixel ${pixel}${drawnAs(answer)}${ending(answer)}.`,
    why: [...why, ...partialSentences(answer)],
  };
}

const unconfirmedHeadline = (grfids) => `No GRFID list found for certain; ${grfidCount(grfids.length)} unconfirmed, below`;

// Where no place held evidence enough, the one that came closest, shown
// apart from a found list for a person who knows the list is short to check
// by eye: none found comes first.
function unconfirmedWords(answer, layout) {
  const { line, pixel, grfids, evidence, enough } = answer;
  if (answer.line21?.count > 0) return line21UnconfirmedWords(answer, layout);
  return {
    headline: unconfirmedHeadline(grfids),
    where: `None found for certain: the place that looks most like a list, on line ${line} from pixel ` +
      `${pixel}${drawnAs(answer)}${ending(answer)}, stands out too little from the picture around it to be ` +
      'sure it is one.',
    why: [
      lineSentence(answer, layout),
      'How little: a painted list stands out from the pixels around it, and its digits change as a list\'s do; ' +
        `this place scores ${evidence} of the ${enough} points the search asks of a list. A list of one or ` +
        'two GRFIDs in colours the picture is full of often scores too little: if you know your list is this ' +
        'short, check the GRFIDs below against the game.',
      ...cutSentences(answer),
      ...partialSentences(answer),
    ],
  };
}

// Line 21 read as the game reads it, but not like a list the game painted:
// a sprite sheet's or a drawing's line 21 can decode to GRFIDs too.
function line21UnconfirmedWords(answer, { listLine }) {
  const { grfids, evidence, enough, format } = answer;
  return {
    headline: unconfirmedHeadline(grfids),
    where: `Line ${listLine} reads as a list of ${grfidCount(grfids.length)}${ending(answer)}, but it does not look ` +
      'painted by the game.',
    why: [
      `A list the game paints stands out from the lines above and below it; line ${listLine} here goes on into ` +
        `them, as the rows of a sprite sheet or a drawing do: it scores ${evidence} of the ${enough} points the ` +
        'game\'s own line asks. If this is a screenshot of the game, check the GRFIDs below against it.',
      ...(format === 'pcx' ? [] : [`No list was found anywhere else in the picture either.`]),
      ...cutSentences(answer),
      ...partialSentences(answer),
    ],
  };
}

// Why line 21 gave no list, as the game's reading of it came to; only PNG
// and PCX files have one.
function lineSentence({ line21 }, { listLine }) {
  if (line21?.reading === 'decoded') {
    switch (line21.end) {
      case 'repeated-colour':
        return `Line ${listLine} holds no list: two of the pixels where its key would be have the same colour.`;
      case 'zero-slot':
        return `Line ${listLine} holds a list's key, but an empty list.`;
      case 'cut':
        return `Line ${listLine} holds a list's key, but pixel ${line21.stop}, in its first GRFID, has a ` +
          'colour that is not one of the key\'s.';
      default:
        return `Line ${listLine} holds a list's key, but ends before its first GRFID.`;
    }
  }
  switch (line21?.reading) {
    case 'unsupported-kind':
      return `It is not a 256-colour picture as the game saves them, so line ${listLine} was not read as the game ` +
        'writes it.';
    case 'too-small': return `The picture is too small to hold line ${listLine}.`;
    case 'out-of-memory': return 'The picture is too large for the memory this page may use.';
    case 'read-failed': return 'The file could not be read.';
    case 'damaged': return 'The file is damaged, cut short, or not a picture the game saved.';
    default: return 'It is not a PNG or PCX file, the kinds the game saves.';
  }
}

const pcxSentence = ({ listLine }) =>
  `PCX files are not searched: only the game writes them, and it paints the list on line ${listLine}.`;

// What the search did, where it found nothing.
function noneSentence(answer, layout) {
  const { format, width, height, searched, reason } = answer;
  if (reason === 'pcx-not-searched') return pcxSentence(layout);
  if (isPartial(answer)) {
    const lines = `None found by the search in the first ${searched} of the ${height} lines of this ` +
      `${formatName(format)} file`;
    return reason === 'damaged' || !(reason in restNotSearched)
      ? `${lines}, all that could be read: it is damaged after them.`
      : `${lines}: ${restNotSearched[reason]}.`;
  }
  // A place that scored below what the search keeps is not reported: the
  // search knows no more than that none scored enough.
  const { largestScale } = layout;
  return `None found by the search either: no place in the ${width} x ${height} pixels of this ` +
    `${formatName(format)} picture, on any line, from any pixel, with each pixel drawn 1 x 1 up to ` +
    `${largestScale} x ${largestScale}, stands out from the picture as a list does. A list of one or two GRFIDs in ` +
    'colours the picture is full of can stand out too little to be found; and a picture holds the list only as the ' +
    'game showed it, in its exact colours: resized by other than a whole factor, or saved with fewer or changed ' +
    'colours, it no longer does.';
}

// The kind a file's extension claims, by the formats' own names; only the
// tables' own keys count, not the names every object has.
const claimedKind = (extension) => [{ jpg: 'JPEG', webp: 'WebP' }, formatNames]
  .find((names) => Object.hasOwn(names, extension ?? ''))?.[extension];

// A file that was not searched, in one sentence true to the file: empty,
// unreadable, damaged, not a picture, or a kind the page does not read.
function refusalSentence(answer, layout, fileName) {
  const { reason, format, width, height } = answer;
  const size = `${width} x ${height}`;
  const name = formatName(format);
  switch (reason) {
    case 'empty': return 'The file is empty.';
    case 'unreadable':
      return `The file could not be read${answer.error ? ` (${answer.error})` : ''}.`;
    case 'lossy':
      return `A ${name} file changes colours as it is saved, so the list's exact colours are lost and the picture ` +
        'was not searched: take the screenshot again and keep it as PNG (as the game saves it), or paste it ' +
        'straight from the clipboard.';
    case 'too-large':
      return `This picture, ${size} pixels, is too large to search: the page searches pictures of up to ` +
        `${Math.floor(layout.searchPixelLimit / 1e6)} million pixels.`;
    // Only a stream is read so far; the page is handed whole files.
    case 'too-long':
      return `This stream is longer than a ${name} picture of ${size} pixels can be, so it was not searched.`;
    // A file whose size was not yet known has a null width.
    case 'out-of-memory':
      return width > 0 ? `This ${size} picture is too large for the memory this page may use.`
        : 'This file is too large for the memory this page may use.';
    case 'unread-variant':
      return format === 'pcx'
        ? 'This PCX file is of a kind the page does not read: it reads 256-colour PCX files, as the game saves them.'
        : `This ${name} file is of a kind the page does not read (an animation, say), so it was not searched.`;
    case 'damaged':
      if (answer.line21?.reading === 'read-failed') return `This ${name} file could not be read to its end.`;
      return format === 'pcx' ? 'This PCX file is damaged or cut short.'
        : `This ${name} file is damaged or cut short before any of its lines, so it was not searched.`;
    default: {
      // The module tells kinds by their first bytes; a name that says
      // otherwise is worth saying, as the file is not what it claims.
      const named = claimedKind(fileName.match(/\.([A-Za-z]+)$/)?.[1].toLowerCase());
      return named ? `This file is named as a ${named} picture but does not hold one: it is damaged, cut short or ` +
        'of another kind.'
        : 'This file is not a picture the page reads: it reads PNG, PCX, BMP, GIF and lossless WebP files.';
    }
  }
}

// A file the page's worker could not finish, in plain words by the kind of
// error the browser gave (its name); its own message is kept for scripts only.
const failures = {
  NotFoundError: 'The file could not be read: it was moved, renamed or deleted after it was chosen.',
  NotReadableError: 'The file could not be read: the system did not let the browser read it.',
};
export function failedWords(errorName) {
  return {
    headline: 'Not read',
    where: failures[errorName] ?? 'The page stopped with an error while reading this file, so it has no answer for it.',
    why: [],
  };
}
export function stalledWords(boundMs) {
  const seconds = `${Math.round(boundMs / 100) / 10} s`;
  return {
    headline: 'Not read',
    where: `The page's worker made no progress on this file for ${seconds}, so the page ended that work and went ` +
      'on with the next file.',
    why: [],
  };
}

// Said once to a screen reader, when a result is complete.
export const announcement = (name, { headline, where }) => `${name}: ${headline}. ${where}`;

export const removeLabel = (name) => `Remove the result of ${name}`;

// A list as it is copied: a GRFID a line, as the answer writes them (8 hex
// digits), and a list cut short or unconfirmed says so.
export function listText({ kind, grfids, end }) {
  if (grfids.length === 0) return 'none found';
  return grfids.join('\n') + (end === 'cut' ? '\n… cut short: the list may go on' : '') +
    (kind === 'unconfirmed' ? '\n… unconfirmed: too little to tell from the picture' : '');
}

// Where reading stopped on a line shown magnified, which is in its own
// pixels, said in the picture's. A line the search read ends at the
// picture's edge; line 21 at the line's end.
export function stopSentence(line, place, searchLine) {
  const { outcome, stopPixel, repeatedPixel } = line;
  const x = picturePixel(place, stopPixel);
  switch (outcome) {
    case 'repeated-colour':
      return `Not read: pixels ${x} and ${picturePixel(place, repeatedPixel)}, key digits ${digit(stopPixel)} and ` +
        `${digit(repeatedPixel)}, have the same colour (${colourName(line, stopPixel)}).`;
    case 'cut':
      return `Reading stopped at pixel ${x}: its colour (${colourName(line, stopPixel)}) is not one of the key's.`;
    case 'zero-slot':
      return `Reading stopped at pixel ${x}: a GRFID of all zeros ends the list.`;
    default:
      return searchLine ? `Reading stopped at pixel ${x}: the picture's edge comes before another whole GRFID.`
        : `Reading stopped at pixel ${x}: the line ends before another whole GRFID.`;
  }
}

// The magnified line's texts: its caption, the region's and the canvas's
// names, the legend, the hint for a line wider than its view, and the
// labels drawn on it.
export function stripWords(name, line, place, searchLine) {
  const where = `Line ${place.line}${place.pixel > 0 ? ` from pixel ${place.pixel}` : ''}`;
  const stop = stopSentence(line, place, searchLine);
  return {
    caption: `${where}, magnified`,
    region: `${where} of ${name}, magnified`,
    description: `${where}: ${grfidCount(line.grfids.length)} read. ${stop}`,
    stop,
    legend: (place.scale > 1 ? `Each ${place.scale} x ${place.scale} block of the picture is drawn as one square. ` : '') +
      'The first squares are the key, labelled 0 to F: the colour of each hex digit. Each outlined group holds one ' +
      'GRFID, written above it; the dots mark the squares that were read. The red frame shows where reading stopped.',
  };
}
export const stripHint = 'The line is wider than this view: scroll it sideways; the key stays at the left.';
export const stripLabels = {
  key: 'key',
  zeroSlot: '0 (end)',
  cutSlot: '?',
  stop: (x) => `stop, pixel ${x}`,
  more: (n) => `… ${n} more pixels`,
};

// The screenshot small: its caption and its name for a screen reader;
// `place` is null where nothing was found to frame.
export function overviewWords(kind, place) {
  if (place === null) {
    return { caption: 'The whole picture: no list found in it', label: 'The whole picture, small, with no list found in it' };
  }
  const { line, pixel } = place;
  const what = kind === 'unconfirmed' ? 'the unconfirmed place' : 'the list';
  const where = `line ${line}${pixel > 0 ? ` from pixel ${pixel}` : ''}`;
  return {
    caption: `The whole picture, ${what} framed in red`,
    label: `The whole picture, small, with ${what} framed at ${where}`,
  };
}

// The comparison: its column heads (a file's name, and a note on a list cut
// short), its cells, and one sentence above it.
export const compareWords = {
  grfid: 'GRFID',
  inAll: 'In all lists',
  yes: 'yes',
  no: 'no',
  absent: '–',
  absentLabel: 'not in this list',
  cutNote: '(cut short)',
  fold: 'Fold the table',
  unfold: 'Show the table',
  column: ({ name, cut }) => (cut ? `${name} ${compareWords.cutNote}` : name),
};
const namesList = (names) => (names.length === 1 ? names[0] : `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`);
export function comparisonSummary({ lists, grfids, differ, sameOrder, anyCut, withoutList = [] }) {
  const shared = grfids - differ;
  const every = lists === 2 ? 'both' : `all ${lists}`;
  let summary;
  if (differ === 0) summary = `The same ${grfidCount(grfids)} in ${every}${sameOrder ? '' : ', but in another order'}.`;
  else if (shared === 0) summary = `${grfidCount(differ)} differ${differ === 1 ? 's' : ''}; none is in ${every}.`;
  else {
    summary = `${grfidCount(differ)} differ${differ === 1 ? 's' : ''}; ${shared} ${shared === 1 ? 'is' : 'are'} in ` +
      `${every}${shared > 1 && !sameOrder ? ', in another order' : ''}.`;
  }
  if (anyCut) summary += ' A list cut short may hold more than the picture shows.';
  if (withoutList.length > 0) {
    summary += ` No list was found in ${namesList(withoutList)}, so ${withoutList.length === 1 ? 'it is' : 'they are'} ` +
      'left out.';
  }
  return summary;
}

// The list of files at the top: what each gave, in a few words.
export function fileGave(state, shown) {
  if (shown === null) return statusWords[state] ?? statusWords.waiting;
  const { kind, grfids, end } = shown;
  switch (kind) {
    case 'read':
    case 'found': return `${grfidCount(grfids.length)}${end === 'cut' ? ', cut short' : ''}`;
    case 'unconfirmed': return `${grfidCount(grfids.length)} unconfirmed`;
    case 'none': return 'no list found';
    case 'refused': return 'not searched';
    default: return 'not read';
  }
}

// What a paste or a drop held, where it held no picture, and the
// clipboard's refusal, by the name of the browser's error.
export function pastedKind(type) {
  if (type.startsWith('text/')) return 'text';
  return type ? `a file of type ${type}` : 'a file of unknown type';
}
export function nothingPasted(kinds, how = 'pasted') {
  const held = kinds.length === 0 ? 'nothing' : kinds.join(' and ');
  return `Nothing was read: what was ${how} holds no picture (it held ${held}).`;
}
export function clipboardRefused(errorName) {
  if (errorName === 'DataError') return nothingPasted([]);
  const why = errorName === 'NotAllowedError' ? 'The browser did not let the page read the clipboard'
    : 'The clipboard could not be read';
  return `${why}: press Ctrl+V (Cmd+V on a Mac) to paste instead.`;
}
export const pastedName = (number, extension) => `Pasted picture ${number}.${extension}`;
