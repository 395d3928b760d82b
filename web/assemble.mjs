// Puts the page together as one file: web/index.html with the page's script,
// and the worker's code inside it (the JavaScript module, the console tool,
// their wasm and web/worker.js), so that it works opened from disk as well
// as served.
//   node web/assemble.mjs WEB_DIR PACKAGE_DIR CONSOLE_MJS OUTPUT_HTML
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { Script } from 'node:vm';

// The page's script is written as ES modules under web/page/, one a job,
// so that node can import and test the pure ones. A page opened from disk
// cannot load modules, so they are put together into one classic script,
// in this order: each part imports only from parts before it.
export const pageParts = ['wording', 'compare', 'clipboard', 'strip', 'overview', 'supervisor', 'view', 'input'];

// `text` (of `file`, for the errors) with its exports made plain
// declarations; any other import or export left cannot be put together.
function plainDeclarations(file, text) {
  text = text.replace(/^export (?=(async )?(function|class|const|let) )/gm, '');
  const left = text.match(/^(import|export)\b.*/m);
  if (left) throw new Error(`${file}: "${left[0]}" cannot be put together`);
  return text;
}

// The parts in `dir` as one script: their imports dropped and their exports
// made plain declarations, which share the script's one scope; so no two
// parts may declare the same name.
export function pageScript(dir, parts = pageParts) {
  const declaredBy = new Map();
  const texts = parts.map((part, index) => {
    const file = `${part}.mjs`;
    let text = readFileSync(join(dir, file), 'utf8').replace(
      /^import \{[^}]*\} from '\.\/([\w-]+)\.mjs';\n/gm,
      (_, from) => {
        const at = parts.indexOf(from);
        if (at < 0 || at >= index) throw new Error(`${file} imports ${from}, which does not come before it`);
        return '';
      });
    text = plainDeclarations(file, text);
    for (const [, name] of text.matchAll(/^(?:async function|function|class|const|let) (\w+)/gm)) {
      if (declaredBy.has(name)) throw new Error(`${file} and ${declaredBy.get(name)} both declare ${name}`);
      declaredBy.set(name, file);
    }
    return text;
  });
  const script = `'use strict';\n${texts.join('\n')}`;
  new Script(script);  // a syntax error stops the build, not the page
  return script;
}

// `text` with each of `cuts` taken out, each found exactly once.
function without(name, text, ...cuts) {
  for (const cut of cuts) {
    const found = text.split(cut).length - 1;
    if (found !== 1) throw new Error(`${name}: "${cut}" found ${found} times, not once`);
    text = text.replace(cut, '');
  }
  return text;
}

// The worker is one module, whose parts share its scope: the search's core
// and the console tool as emscripten wrote them, the JavaScript module that
// calls the core, and web/worker.js; their imports and exports are dropped.
export function workerScript(webDir, packageDir, consoleMjs) {
  const base64 = (file) => readFileSync(file).toString('base64');
  return [
    without('veltrask-core.mjs', readFileSync(join(packageDir, 'veltrask-core.mjs'), 'utf8'),
      'export default createVeltraskCore;'),
    without(consoleMjs, readFileSync(consoleMjs, 'utf8'), 'export default createVeltraskConsole;'),
    plainDeclarations('veltrask.mjs', without('veltrask.mjs', readFileSync(join(packageDir, 'veltrask.mjs'), 'utf8'),
      "import createVeltraskCore from './veltrask-core.mjs';\n")),
    `const veltraskCoreWasmBase64 = "${base64(join(packageDir, 'veltrask-core.wasm'))}";`,
    `const veltraskConsoleWasmBase64 = "${base64(consoleMjs.replace(/\.mjs$/, '.wasm'))}";`,
    readFileSync(join(webDir, 'worker.js'), 'utf8'),
  ].join('\n');
}

function assemble(webDir, packageDir, consoleMjs, output) {
  const worker = workerScript(webDir, packageDir, consoleMjs);
  const page = pageScript(join(webDir, 'page'));

  // Inside a script element, only "</script" could end it early.
  for (const [name, text] of [['worker', worker], ['page', page]]) {
    if (/<\/script/i.test(text)) throw new Error(`the ${name} code holds "</script"`);
  }
  const template = readFileSync(join(webDir, 'index.html'), 'utf8');
  const parts = template.split(/\/\*(WORKER|PAGE)\*\//);
  if (parts.length !== 5) throw new Error('index.html needs one /*WORKER*/ and one /*PAGE*/');
  writeFileSync(output, parts.map((part, i) => (i % 2 === 0 ? part : part === 'WORKER' ? worker : page)).join(''));
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) assemble(...process.argv.slice(2));
