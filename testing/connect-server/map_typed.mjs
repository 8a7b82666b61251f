// Writes a copy of our .proto files in which every entry-list field is a map field again, the
// shape the real server declares: the same bytes on the wire, read and written as maps.
//
//   node map_typed.mjs SOURCE_DIR OUT_DIR
import fs from 'node:fs';
import path from 'node:path';

const [source, out] = process.argv.slice(2);
const entry = /\n(\s*)message (\w+)Entry \{\s*string key = 1;\s*([\w.]+) value = 2;\s*\}(?=\n)/g;

// Each entry message is declared inside the message whose field uses it, just before the fields,
// so the first field of that entry type after the declaration is its own.
function rewrite(text) {
  for (;;) {
    entry.lastIndex = 0;
    const found = entry.exec(text);
    if (!found) return text;
    const [whole, , name, value] = found;
    const rest = text.slice(found.index + whole.length)
      .replace(new RegExp(`repeated ${name}Entry (\\w+) = (\\d+);`), `map<string, ${value}> $1 = $2;`);
    text = text.slice(0, found.index) + rest;
  }
}

function walk(dir) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) walk(full);
    else if (e.name.endsWith('.proto')) {
      const target = path.join(out, path.relative(source, full));
      fs.mkdirSync(path.dirname(target), { recursive: true });
      fs.writeFileSync(target, rewrite(fs.readFileSync(full, 'utf8')));
    }
  }
}
walk(source);
