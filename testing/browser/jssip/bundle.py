#!/usr/bin/env python3
"""Writes the SIP user agent page with JsSIP and what it requires inlined as one script.

The relay serves a single page, and JsSIP ships as CommonJS modules only; this puts each module of
node_modules (installed from package-lock.json) into a small require() of the page's own, in place of
the marker line of the page template.

    bundle.py TEMPLATE NODE_MODULES OUTPUT
"""
import json
import os
import sys

TEMPLATE, MODULES, OUTPUT = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
MARKER = "/* JsSIP bundle */"


def as_file(path):
    for candidate in (path, path + ".js", path + ".json", os.path.join(path, "index.js")):
        if os.path.isfile(candidate):
            return os.path.realpath(candidate)
    return None


def package_entry(name):
    folder = os.path.join(MODULES, name)
    with open(os.path.join(folder, "package.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    entry = manifest.get("browser") if isinstance(manifest.get("browser"), str) else None
    return as_file(os.path.join(folder, entry or manifest.get("main", "index.js")))


def resolve(request, base):
    if request.startswith("."):
        return as_file(os.path.join(os.path.dirname(base), request))
    return package_entry(request)


modules = {}  # path -> (id, source, {request: id})


def add(path):
    if path in modules:
        return modules[path][0]
    with open(path, encoding="utf-8") as f:
        source = f.read()
    entry = [len(modules), source, {}]
    modules[path] = entry
    if path.endswith(".json"):
        entry[1] = "module.exports = " + source + ";"
        return entry[0]
    import re
    for request in sorted(set(re.findall(r"require\(\s*['\"]([^'\"]+)['\"]\s*\)", source))):
        target = resolve(request, path)
        if target is None:
            sys.exit("bundle.py: cannot resolve %s from %s" % (request, path))
        entry[2][request] = add(target)
    return entry[0]


root = add(package_entry("jssip"))
parts = ["(function () {", "const defs = [];"]
for path, (number, source, requires) in sorted(modules.items(), key=lambda item: item[1][0]):
    parts.append("defs[%d] = [%s, function (module, exports, require) {\n%s\n}];"
                 % (number, json.dumps(requires), source))
parts.append("""const cache = [];
function load(n) {
  if (cache[n]) return cache[n].exports;
  const module = {exports: {}};
  cache[n] = module;
  const [requires, body] = defs[n];
  body(module, module.exports, (name) => {
    if (!(name in requires)) throw new Error('unbundled module ' + name);
    return load(requires[name]);
  });
  return module.exports;
}
window.JsSIP = load(%d);
})();""" % root)
with open(TEMPLATE, encoding="utf-8") as f:
    page = f.read()
if MARKER not in page:
    sys.exit("bundle.py: the template has no marker line")
with open(OUTPUT, "w", encoding="utf-8") as f:
    f.write(page.replace(MARKER, "\n".join(parts)))
