// The page's sentences, from the module's codes alone.
//   node --test web/test/wording.test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  answerWords, clipboardRefused, failedWords, fileGave, formatNames as formatNamesOnThePage, listText, stalledWords,
  stopSentence, stripWords,
} from '../page/wording.mjs';

const layout = { listLine: 21, largestScale: 4, searchPixelLimit: 2 ** 27, slotWidth: 16 };

// A line's pixels as the module hands them over: colours, or palette
// indexes too; `colour` is pixel `at`'s.
function linePixels({ indexes, colour, at = 0 } = {}) {
  const width = 200;
  const rgba = new Uint8Array(4 * width);
  if (colour) rgba.set(colour, 4 * at);
  return { width, rgba, indexes: indexes ?? null };
}

// A line as the strip shows it, in its own pixels.
function line({ grfids = [], outcome = 'zero-slot', stopPixel = 16 + 16 * grfids.length, repeatedPixel = 0, indexes, colour }) {
  return { ...linePixels({ indexes, colour, at: stopPixel }), grfids, outcome, stopPixel, repeatedPixel };
}

const exits = { read: 0, found: 0, unconfirmed: 1, none: 1, refused: 2 };

// An answer as the module gives it, the JSON veltrask-find prints with the
// pixels read, for a file named `fileName`; a field not given does not apply.
function answer({ kind, ...fields }, fileName = 'shot.png') {
  const weighed = kind === 'found' || kind === 'unconfirmed';
  return {
    file: fileName, format: 'png', width: 640, height: 480, kind, reason: null, exit: exits[kind], count: 0,
    grfids: [], line: null, pixel: null, scale: null, end: null, stop: null, repeated: null,
    evidence: weighed ? 0 : null, enough: weighed ? 24 : null, others: weighed ? 0 : null,
    searched: null, line21: null, error: null, decoder_message: null,
    pixels: { line: null, line21: null, overview: null },
    ...fields,
  };
}

const three = ['4D470101', 'DEADBEEF', '12345678'];

// The list at an answer's place, on line 21 from its pixel 0 unless `place`
// says otherwise; `stop` in the picture's pixels, `pixels` the line's.
function placed(place = {}, { grfids = three, end = 'zero-slot', stop, pixels } = {}) {
  const { line = 21, pixel = 0, scale = 1 } = place;
  return {
    count: grfids.length, grfids, line, pixel, scale, end, stop: stop ?? pixel + scale * (16 + 16 * grfids.length),
    repeated: null, pixels: { line: linePixels(pixels), line21: null, overview: null },
  };
}

// The game's reading of line 21: `reading`, and for one decoded, what it read.
const line21 = (reading, { grfids = [], end = null, stop = null, repeated = null } = {}) =>
  ({ reading, count: grfids.length, grfids, end, stop, repeated });

// Read on line 21, where the list at the place is line 21's.
function readOn21(list) {
  const at = placed({}, list);
  return answer({ kind: 'read', ...at, line21: line21('decoded', at) });
}

const searchedWhole = { searched: 480 };
const searchedPart = (searched, reason) => ({ searched, reason });
const cutAt = (stop, pixels) => ({ grfids: [three[0]], end: 'cut', stop, pixels });

// [what, answer, headline, where, why]
const cases = [
  ['read to its zero slot', readOn21({}),
    '3 GRFIDs', 'Read on line 21, as the game wrote it.', ''],
  ['read to the line\'s end', readOn21({ end: 'line-end' }),
    '3 GRFIDs', 'Read on line 21, as the game wrote it, to the line\'s end.', ''],
  ['read, cut by a palette index outside the key',
    readOn21(cutAt(38, { indexes: new Uint8Array(200).fill(3) })),
    '1 GRFID, cut short', 'Read on line 21, as the game wrote it, cut at pixel 38.',
    /^Reading stopped at pixel 38 of line 21: its colour \(palette index 3\) is not one of the key's, so the list may go on/],
  ['found, enlarged, to the picture\'s edge',
    answer({ kind: 'found', ...searchedWhole, ...placed({ line: 95, pixel: 37, scale: 2 }, { end: 'line-end' }) }),
    '3 GRFIDs', 'Found by the search on line 95 from pixel 37, each pixel drawn 2 x 2, to the picture\'s edge.', ''],
  ['found, cut: the cut in the picture\'s pixels and colour',
    answer({ kind: 'found', ...searchedWhole,
      ...placed({ line: 248, pixel: 413, scale: 2 }, cutAt(477, { colour: [255, 0, 255], at: 32 })) }),
    '1 GRFID, cut short', 'Found by the search on line 248 from pixel 413, each pixel drawn 2 x 2, cut at pixel 477.',
    /^Reading stopped at pixel 477 of line 248: its colour \(#ff00ff\) is not one of the key's/],
  ['found with other places, in a file damaged after line 28',
    answer({ kind: 'found', height: 40, ...searchedPart(29, 'damaged'), others: 2, ...placed({ line: 22 }) }),
    '3 GRFIDs', 'Found by the search on line 22 from pixel 0.',
    '2 other places also look like a list; this one stands apart most clearly from the picture around it. Only ' +
      'lines 0 to 28 of the picture\'s 40 were searched: the rest of the file is damaged or cut short.'],
  ['found, then out of memory',
    answer({ kind: 'found', ...searchedPart(300, 'out-of-memory'), ...placed() }),
    '3 GRFIDs', 'Found by the search on line 21 from pixel 0.',
    'Only lines 0 to 299 of the picture\'s 480 were searched: there was not enough memory for the rest.'],
  ['unconfirmed in a true-colour PNG',
    answer({ kind: 'unconfirmed', line21: line21('unsupported-kind'), ...searchedWhole, evidence: 21,
      ...placed({}, { grfids: [three[0]] }) }),
    'No GRFID list found for certain; 1 GRFID unconfirmed, below',
    /^None found for certain: the place that looks most like a list, on line 21 from pixel 0, stands out too little/,
    /^It is not a 256-colour picture as the game saves them, so line 21 was not read as the game writes it\. How little: .* this place scores 21 of the 24 points/],
  ['unconfirmed: line 21 decoded but not looking painted',
    answer({ kind: 'unconfirmed', line21: line21('decoded', { grfids: three, end: 'line-end', stop: 64 }), ...searchedWhole,
      evidence: -70, enough: 8, ...placed({}, { end: 'line-end' }) }),
    'No GRFID list found for certain; 3 GRFIDs unconfirmed, below',
    'Line 21 reads as a list of 3 GRFIDs, to the picture\'s edge, but it does not look painted by the game.',
    /^A list the game paints stands out .* it scores -70 of the 8 points the game's own line asks\. .* No list was found anywhere else in the picture either\.$/],
  ['unconfirmed, searched in part',
    answer({ kind: 'unconfirmed', ...searchedPart(100, 'unreadable'), ...placed({}, { grfids: [three[0]] }) }),
    /unconfirmed/, /^None found for certain/, /Only lines 0 to 99 of the picture's 480 were searched: the rest of the file could not be read\.$/],
  ['none: a PCX file whose line 21 repeats a key colour',
    answer({ kind: 'none', format: 'pcx', reason: 'pcx-not-searched',
      line21: line21('decoded', { end: 'repeated-colour', stop: 3, repeated: 7 }) }),
    'No GRFID list found', 'Line 21 holds no list: two of the pixels where its key would be have the same colour.',
    'PCX files are not searched: only the game writes them, and it paints the list on line 21.'],
  ['none: a PCX file too small for line 21',
    answer({ kind: 'none', format: 'pcx', reason: 'pcx-not-searched', line21: line21('too-small') }),
    'No GRFID list found', 'The picture is too small to hold line 21.', /^PCX files are not searched/],
  ['none: line 21 holds a key and an empty list',
    answer({ kind: 'none', line21: line21('decoded', { end: 'zero-slot', stop: 16 }), ...searchedWhole }),
    'No GRFID list found', 'Line 21 holds a list\'s key, but an empty list.', /^None found by the search either/],
  ['none: line 21 cut in its first GRFID',
    answer({ kind: 'none', line21: line21('decoded', { end: 'cut', stop: 20 }), ...searchedWhole }),
    'No GRFID list found',
    'Line 21 holds a list\'s key, but pixel 20, in its first GRFID, has a colour that is not one of the key\'s.', /^None found/],
  ['none: line 21 ends before its first GRFID',
    answer({ kind: 'none', line21: line21('decoded', { end: 'line-end', stop: 24 }), ...searchedWhole }),
    'No GRFID list found', 'Line 21 holds a list\'s key, but ends before its first GRFID.', /^None found/],
  ['none in a whole GIF: only what the search knows, that no place scored enough',
    answer({ kind: 'none', format: 'gif', width: 16000, height: 8000, searched: 8000 }),
    'No GRFID list found', 'It is not a PNG or PCX file, the kinds the game saves.',
    'None found by the search either: no place in the 16000 x 8000 pixels of this GIF picture, on any line, from any ' +
      'pixel, with each pixel drawn 1 x 1 up to 4 x 4, stands out from the picture as a list does. A list of one or ' +
      'two GRFIDs in colours the picture is full of can stand out too little to be found; and a picture holds the ' +
      'list only as the game showed it, in its exact colours: resized by other than a whole factor, or saved with ' +
      'fewer or changed colours, it no longer does.'],
  ['none in the lines of a PNG before its damage',
    answer({ kind: 'none', line21: line21('damaged'), ...searchedPart(12, 'damaged') }),
    'No GRFID list found', 'The file is damaged, cut short, or not a picture the game saved.',
    'None found by the search in the first 12 of the 480 lines of this PNG file, all that could be read: it is damaged after them.'],
  ['none in the lines of a BMP before memory ran out',
    answer({ kind: 'none', format: 'bmp', ...searchedPart(12, 'out-of-memory') }),
    'No GRFID list found', 'It is not a PNG or PCX file, the kinds the game saves.',
    'None found by the search in the first 12 of the 480 lines of this BMP file: there was not enough memory for the rest.'],
  // A file not searched: one sentence, true to the file.
  ['refused: JPEG', answer({ kind: 'refused', format: 'jpeg', reason: 'lossy' }),
    'No GRFID list found', /^A JPEG file changes colours as it is saved, .* take the screenshot again and keep it as PNG/, ''],
  ['refused: lossy WebP', answer({ kind: 'refused', format: 'webp-lossy', reason: 'lossy' }),
    'No GRFID list found', /^A lossy WebP file changes colours/, ''],
  ['refused: too large',
    answer({ kind: 'refused', line21: line21('damaged'), reason: 'too-large', width: 20000, height: 20000 }),
    'No GRFID list found',
    'This picture, 20000 x 20000 pixels, is too large to search: the page searches pictures of up to 134 million pixels.', ''],
  ['refused: a GIF cut before its size',
    answer({ kind: 'refused', format: 'gif', reason: 'damaged', width: null, height: null }),
    'No GRFID list found', 'This GIF file is damaged or cut short before any of its lines, so it was not searched.', ''],
  ['refused: a damaged PCX file', answer({ kind: 'refused', format: 'pcx', line21: line21('damaged'), reason: 'damaged' }),
    'No GRFID list found', 'This PCX file is damaged or cut short.', ''],
  ['refused: an animated WebP', answer({ kind: 'refused', format: 'webp-lossless', reason: 'unread-variant' }),
    'No GRFID list found', 'This lossless WebP file is of a kind the page does not read (an animation, say), so it was not searched.', ''],
  ['refused: a PCX file of more than 256 colours',
    answer({ kind: 'refused', format: 'pcx', line21: line21('unsupported-kind'), reason: 'unread-variant' }),
    'No GRFID list found', 'This PCX file is of a kind the page does not read: it reads 256-colour PCX files, as the game saves them.', ''],
  ['refused: a PCX file too large for the memory',
    answer({ kind: 'refused', format: 'pcx', line21: line21('out-of-memory'), reason: 'out-of-memory', width: 65535, height: 65535 }),
    'No GRFID list found', 'This 65535 x 65535 picture is too large for the memory this page may use.', ''],
  ['refused: a file too large for the memory before its size is known',
    answer({ kind: 'refused', format: 'gif', reason: 'out-of-memory', width: null, height: null }),
    'No GRFID list found', 'This file is too large for the memory this page may use.', ''],
  ['refused: not a picture', answer({ kind: 'refused', format: 'unknown', reason: 'not-a-picture' }, 'notes.txt'),
    'No GRFID list found', 'This file is not a picture the page reads: it reads PNG, PCX, BMP, GIF and lossless WebP files.', ''],
  // An extension that is a name every object has is no kind of picture.
  ['refused: not a picture, its extension a name every object has',
    answer({ kind: 'refused', format: 'unknown', reason: 'not-a-picture' }, 'notes.constructor'),
    'No GRFID list found', 'This file is not a picture the page reads: it reads PNG, PCX, BMP, GIF and lossless WebP files.', ''],
  ['refused: named as a picture, but not one', answer({ kind: 'refused', format: 'unknown', reason: 'not-a-picture' }, 'x.PNG'),
    'No GRFID list found', 'This file is named as a PNG picture but does not hold one: it is damaged, cut short or of another kind.', ''],
  ['refused: empty', answer({ kind: 'refused', format: 'unknown', reason: 'empty' }, 'x.png'), 'No GRFID list found', 'The file is empty.', ''],
  ['refused: unreadable', answer({ kind: 'refused', format: 'unknown', reason: 'unreadable' }), 'No GRFID list found', 'The file could not be read.', ''],
  ['refused: unreadable, with the system\'s reason',
    answer({ kind: 'refused', format: 'unknown', reason: 'unreadable', error: 'Input/output error' }),
    'No GRFID list found', 'The file could not be read (Input/output error).', ''],
  ['refused: a PNG the system could not read to its end',
    answer({ kind: 'refused', line21: line21('read-failed'), reason: 'damaged' }),
    'No GRFID list found', 'This PNG file could not be read to its end.', ''],
];

const check = (actual, expected, what) => (expected instanceof RegExp
  ? assert.match(actual, expected, what) : assert.equal(actual, expected, what));

describe('the answer at the top of a result', () => {
  for (const [what, given, headline, where, why] of cases) {
    test(what, () => {
      const words = answerWords(given, layout, given.file);
      check(words.headline, headline, 'headline');
      check(words.where, where, 'where');
      check(words.why.join(' '), why, 'why');
    });
  }

  test('a file the worker could not finish, in plain words whatever the browser said', () => {
    const cases = [
      ['NotFoundError', 'The file could not be read: it was moved, renamed or deleted after it was chosen.'],
      ['NotReadableError', 'The file could not be read: the system did not let the browser read it.'],
      ['RuntimeError', 'The page stopped with an error while reading this file, so it has no answer for it.'],
      ['', 'The page stopped with an error while reading this file, so it has no answer for it.'],
    ];
    for (const [errorName, where] of cases) assert.deepEqual(failedWords(errorName), { headline: 'Not read', where, why: [] });
    assert.equal(stalledWords(1500).where,
      'The page\'s worker made no progress on this file for 1.5 s, so the page ended that work and went on with the next file.');
  });
});

// The codes the module names, as search/FindList.cpp names them.
const findList = readFileSync(new URL('../../search/FindList.cpp', import.meta.url), 'utf8');
function codeNames(functionName) {
  const body = findList.split(`const char* ${functionName}(`)[1].split('\n}\n')[0];
  return [...body.matchAll(/return "([a-z-]+)";/g)].map(([, name]) => name);
}

describe('each code the module gives has its own words', () => {
  const distinct = (texts) => assert.equal(new Set(texts).size, texts.length, texts.join('\n'));

  test('every reason a file is refused', () => {
    const reasons = codeNames('ReasonName').filter((reason) => reason !== 'none' && reason !== 'pcx-not-searched');
    assert.ok(reasons.length >= 8, reasons.join());
    distinct(reasons.map((reason) => {
      const { where, why } = answerWords(answer({ kind: 'refused', format: 'gif', reason }), layout, 'shot.gif');
      // One sentence for each, where the console's reading of line 21 once added a second.
      assert.deepEqual(why, [], reason);
      return where;
    }));
  });

  test('every way the game\'s reading of line 21 ends without a line', () => {
    const readings = codeNames('LineReadingName').filter((reading) => reading !== 'decoded');
    assert.ok(readings.length >= 6, readings.join());
    // The answer has no reading of line 21 for a file that is neither PNG nor PCX.
    const of = (reading) => (reading === 'not-game-kind' ? null : line21(reading));
    distinct(readings.map((reading) => answerWords(answer({ kind: 'none', reason: 'damaged', line21: of(reading) }), layout).where));
  });

  // Each format's name, from the row of the formats' table in its own file.
  const formatNames = ['Png', 'Pcx', 'Jpeg', 'Bmp', 'Gif', 'Webp'].flatMap((format) => {
    const file = readFileSync(new URL(`../../search/${format}Format.cpp`, import.meta.url), 'utf8');
    return [...file.matchAll(/\{PictureKind::\w+, "([a-z-]+)", "[^"]+"/g)].map(([, name]) => name);
  });

  test('no words for a code the module does not give', () => {
    const wording = readFileSync(new URL('../page/wording.mjs', import.meta.url), 'utf8');
    const casesOf = (functionName) => {
      const body = wording.split(`function ${functionName}(`)[1].split('\n}\n')[0];
      return [...body.matchAll(/case '([a-z-]+)'/g)].map(([, name]) => name);
    };
    const given = {
      answerWords: codeNames('AnswerKindName'),
      refusalSentence: codeNames('ReasonName'),
      lineSentence: [...codeNames('LineReadingName'), ...codeNames('OutcomeName')],
      stopSentence: codeNames('OutcomeName'),
    };
    for (const [functionName, names] of Object.entries(given)) {
      const cases = casesOf(functionName);
      assert.ok(cases.length > 0, functionName);
      for (const name of cases) assert.ok(names.includes(name), `${functionName}: ${name}`);
    }
    assert.deepEqual(Object.keys(formatNamesOnThePage).filter((name) => !formatNames.includes(name)), []);
    assert.deepEqual(formatNames.filter((name) => name !== 'unknown' && !(name in formatNamesOnThePage)), []);
  });

  test('every way reading a line ends, on line 21 and on a line the search read', () => {
    const outcomes = codeNames('OutcomeName');
    assert.deepEqual([...outcomes].sort(), ['cut', 'line-end', 'repeated-colour', 'zero-slot']);
    const place = { line: 21, pixel: 0, scale: 1 };
    const sentences = outcomes.flatMap((outcome) => [false, true].map((searchLine) =>
      stopSentence(line({ outcome, stopPixel: 40, repeatedPixel: 7 }), place, searchLine)));
    // Only the line's end reads differently on a line the search read: the picture's edge.
    distinct([...new Set(sentences)]);
    assert.equal(new Set(sentences).size, outcomes.length + 1);
    assert.match(stopSentence(line({ outcome: 'line-end', stopPixel: 40 }), place, true), /the picture's edge/);
  });
});

describe('the magnified line and the copied list', () => {
  test('each stop in the picture\'s own pixels', () => {
    const cases = [
      [line({ outcome: 'repeated-colour', stopPixel: 3, repeatedPixel: 7, indexes: new Uint8Array(200).fill(64) }),
        { line: 21, pixel: 0, scale: 1 }, false,
        'Not read: pixels 3 and 7, key digits 3 and 7, have the same colour (palette index 64).'],
      [line({ grfids: three }), { line: 95, pixel: 37, scale: 2 }, true,
        'Reading stopped at pixel 165: a GRFID of all zeros ends the list.'],
      [line({ grfids: three, outcome: 'line-end', stopPixel: 96 }), { line: 21, pixel: 0, scale: 1 }, false,
        'Reading stopped at pixel 96: the line ends before another whole GRFID.'],
      [line({ grfids: three, outcome: 'line-end', stopPixel: 96 }), { line: 9, pixel: 10, scale: 3 }, true,
        'Reading stopped at pixel 298: the picture\'s edge comes before another whole GRFID.'],
    ];
    for (const [given, place, searchLine, sentence] of cases) assert.equal(stopSentence(given, place, searchLine), sentence);
  });

  test('the strip\'s caption and names say where the line is', () => {
    const words = stripWords('shot.png', line({ grfids: three }), { line: 95, pixel: 37, scale: 2 }, true);
    assert.equal(words.caption, 'Line 95 from pixel 37, magnified');
    assert.equal(words.region, 'Line 95 from pixel 37 of shot.png, magnified');
    assert.equal(words.description, 'Line 95 from pixel 37: 3 GRFIDs read. Reading stopped at pixel 165: a GRFID of all zeros ends the list.');
    assert.match(words.legend, /^Each 2 x 2 block of the picture is drawn as one square\./);
    assert.doesNotMatch(stripWords('a', line({}), { line: 21, pixel: 0, scale: 1 }, false).legend, /block/);
  });

  test('a list copied: 8 digits a line, a cut or unconfirmed list marked', () => {
    const cases = [
      [{ kind: 'read', grfids: three, end: 'zero-slot' }, '4D470101\nDEADBEEF\n12345678'],
      [{ kind: 'found', grfids: ['00000042'], end: 'cut' }, '00000042\n… cut short: the list may go on'],
      [{ kind: 'unconfirmed', grfids: ['00000042'], end: 'zero-slot' }, '00000042\n… unconfirmed: too little to tell from the picture'],
      [{ kind: 'none', grfids: [] }, 'none found'],
    ];
    for (const [shown, text] of cases) assert.equal(listText(shown), text);
  });
});

describe('the list of files and the clipboard', () => {
  test('what each file gave, in a few words', () => {
    const cases = [
      ['waiting', null, 'Waiting…'],
      ['reading', null, 'Reading…'],
      ['done', { kind: 'read', grfids: three }, '3 GRFIDs'],
      ['done', { kind: 'found', grfids: ['00000042'], end: 'cut' }, '1 GRFID, cut short'],
      ['done', { kind: 'unconfirmed', grfids: ['00000042'] }, '1 GRFID unconfirmed'],
      ['done', { kind: 'none', grfids: [] }, 'no list found'],
      ['done', { kind: 'refused', grfids: [] }, 'not searched'],
      ['failed', { kind: 'failed', grfids: [] }, 'not read'],
    ];
    for (const [state, shown, text] of cases) assert.equal(fileGave(state, shown), text, text);
  });

  test('the clipboard\'s refusals in plain words, never the browser\'s own text', () => {
    assert.equal(clipboardRefused('NotAllowedError'),
      'The browser did not let the page read the clipboard: press Ctrl+V (Cmd+V on a Mac) to paste instead.');
    assert.equal(clipboardRefused('SecurityError'), 'The clipboard could not be read: press Ctrl+V (Cmd+V on a Mac) to paste instead.');
    assert.equal(clipboardRefused('DataError'), 'Nothing was read: what was pasted holds no picture (it held nothing).');
  });
});
