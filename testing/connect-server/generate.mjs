// Generates the JavaScript of our .proto files for the test peers, into the build tree:
//   OUT/gen      from the files as they are (entry lists where the responses have them);
//   OUT/gen-map  from a copy with map fields in their place (map_typed.mjs), the real server's shape.
// OUT/node_modules points at this folder's packages, so the generated modules find their runtime.
//
//   node generate.mjs PROTOC PROTO_DIR OUT
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [protoc, protoDir, out] = process.argv.slice(2);
const plugin = path.join(here, 'node_modules', '.bin', 'protoc-gen-es');
if (!fs.existsSync(plugin)) {
  // A worktree made after scripts/install-deps.sh ran has no packages yet: install them from the
  // lock file, as that script does, rather than fail every build until someone runs it again.
  console.error('generate.mjs: installing the test server\'s packages from package-lock.json (npm ci)');
  const npm = spawnSync('npm', ['ci', '--no-audit', '--no-fund', '--silent'], { cwd: here, stdio: 'inherit' });
  if (npm.status !== 0 || !fs.existsSync(plugin)) {
    console.error(`generate.mjs: ${plugin} is missing; run scripts/install-deps.sh (npm ci in testing/connect-server)`);
    process.exit(1);
  }
}

function generate(source, target) {
  const files = listProtos(source);
  fs.rmSync(target, { recursive: true, force: true });
  fs.mkdirSync(target, { recursive: true });
  const run = spawnSync(protoc, [`--plugin=protoc-gen-es=${plugin}`, `--es_out=${target}`,
    '--es_opt=target=js+dts,import_extension=js', '-I', source, ...files], { encoding: 'utf8' });
  if (run.stderr) process.stderr.write(run.stderr);
  if (run.status !== 0) process.exit(run.status ?? 1);
  fs.writeFileSync(path.join(target, 'package.json'), '{"type":"module"}\n');
}
function listProtos(dir, base = dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    return e.isDirectory() ? listProtos(full, base) : e.name.endsWith('.proto') ? [path.relative(base, full)] : [];
  }).sort();
}

fs.mkdirSync(out, { recursive: true });
generate(protoDir, path.join(out, 'gen'));
const mapProto = path.join(out, 'map-proto');
fs.rmSync(mapProto, { recursive: true, force: true });
const copy = spawnSync(process.execPath, [path.join(here, 'map_typed.mjs'), protoDir, mapProto], { stdio: 'inherit' });
if (copy.status !== 0) process.exit(copy.status ?? 1);
generate(mapProto, path.join(out, 'gen-map'));
const link = path.join(out, 'node_modules');
fs.rmSync(link, { recursive: true, force: true });
fs.symlinkSync(path.join(here, 'node_modules'), link, 'dir');
