// Puts the page together as one file: web/index.html with the page's script,
// and the worker's code (the compiled program, its wasm and web/worker.js)
// inside it, so that it works opened from disk as well as served.
//   node web/assemble.mjs WEB_DIR MODULE_JS OUTPUT_HTML
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { Script } from 'node:vm';

// The page's script is written as ES modules under web/page/, one a job,
// so that node can import and test the pure ones. A page opened from disk
// cannot load modules, so they are put together into one classic script,
// in this order: each part imports only from parts before it.
export const pageParts = ['wording', 'compare', 'clipboard', 'strip', 'overview', 'supervisor', 'view', 'input'];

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
    text = text.replace(/^export (?=(async )?(function|class|const|let) )/gm, '');
    const left = text.match(/^(import|export)\b.*/m);
    if (left) throw new Error(`${file}: "${left[0]}" cannot be put together`);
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

function assemble(webDir, moduleJs, output) {
  const wasm = readFileSync(moduleJs.replace(/\.js$/, '.wasm'));
  const worker = [
    readFileSync(moduleJs, 'utf8'),
    `const veltraskWasmBase64 = "${wasm.toString('base64')}";`,
    readFileSync(join(webDir, 'worker.js'), 'utf8'),
  ].join('\n');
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
