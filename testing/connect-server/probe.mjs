// A plain node:http2 client that sends one POST and reports when the response's parts arrived.
//
//   node probe.mjs BASE_URL PATH [--content-type TYPE] [--body-hex HEX] [--ca FILE]
//                  [--cancel-after-ms N] [--timeout-ms N] [--header NAME:VALUE]...
//
// Prints one JSON line: {"status", "headers", "headersMs", "firstDataMs", "endMs", "bytes",
// "bodyHex", "error"}; times are milliseconds after the request was sent, null when not seen.
import fs from 'node:fs';
import http2 from 'node:http2';

const [base, path, ...rest] = process.argv.slice(2);
const option = (name, fallback) => {
  const i = rest.indexOf(name);
  return i >= 0 ? rest[i + 1] : fallback;
};
const contentType = option('--content-type', 'application/connect+proto');
const body = Buffer.from(option('--body-hex', '0000000000'), 'hex');
const ca = option('--ca');
const cancelAfter = option('--cancel-after-ms');
const timeoutMs = Number(option('--timeout-ms', '10000'));

const result = { status: null, headers: null, headersMs: null, firstDataMs: null, endMs: null, bytes: 0, bodyHex: '', error: null };
const session = http2.connect(base, ca ? { ca: fs.readFileSync(ca) } : {});
session.on('error', (e) => { result.error = e.message; finish(); });
const start = process.hrtime.bigint();
const elapsed = () => Number(process.hrtime.bigint() - start) / 1e6;
const chunks = [];
let finished = false;
function finish() {
  if (finished) return;
  finished = true;
  result.bodyHex = Buffer.concat(chunks).toString('hex');
  console.log(JSON.stringify(result));
  session.destroy();
  process.exit(0);
}
const headers = { ':method': 'POST', ':path': path, 'content-type': contentType, 'connect-protocol-version': '1' };
rest.forEach((arg, i) => {
  if (arg !== '--header') return;
  const [name, ...value] = rest[i + 1].split(':');
  headers[name.toLowerCase()] = value.join(':');
});
const stream = session.request(headers);
stream.on('response', (headers) => {
  result.headersMs = elapsed();
  result.status = headers[':status'];
  result.headers = Object.fromEntries(Object.entries(headers).filter(([k]) => !k.startsWith(':')));
});
stream.on('data', (chunk) => {
  if (result.firstDataMs === null) result.firstDataMs = elapsed();
  result.bytes += chunk.length;
  chunks.push(chunk);
});
stream.on('end', () => { result.endMs = elapsed(); finish(); });
stream.on('error', (e) => { result.error = e.message; finish(); });
stream.end(body);
if (cancelAfter !== undefined) setTimeout(() => { stream.close(http2.constants.NGHTTP2_CANCEL); result.error = 'cancelled'; setTimeout(finish, 100); }, Number(cancelAfter));
setTimeout(() => { result.error = result.error ?? 'timeout'; finish(); }, timeoutMs);
