// The call-centre server's Connect interface on loopback, for the client's integration tests.
//
//   node server.mjs --gen DIR [--tls CERT KEY] [--prefix /api] [--scenario FILE] [--demo]
//
// With --demo, a procedure without a scenario step is answered by the in-memory call centre of
// demo/call_centre.mjs (accounts checked as HTTP Basic, state kept between calls) in place of the
// empty response.
//
// Every procedure of the generated code in DIR (protoc-gen-es output of our own .proto files) is
// served over h2c and, with --tls, over TLS (h2 through ALPN, HTTP/1.1 beside it), on free ports
// of 127.0.0.1. A plain HTTP/1.1 control port reads and clears the request log and sets the
// scenario. Once listening it prints one JSON line:
//   {"event":"ready","h2c":PORT,"tls":PORT|null,"control":PORT,"documents":PORT,"prefix":"/api"}
// then one JSON line per request and per client abort, with credentials shown as "<redacted>".
//
// A scenario is, per procedure path ("/vexo.v1alpha6.OperatorService/GetInfo"), a queue of steps;
// each call takes the next step, and without one a unary call answers the empty response and a
// stream ends at once. Steps (messages in protobuf JSON; an entry-list field may also be given as
// an object, read in its order):
//   {"response": {...}, "headers": {...}, "trailers": {...}, "delayMs": N}
//   {"error": {"code": "not_found", "message": "...", "metadata": {"k": "v"}}, "delayMs": N}
//   {"hold": true}                                   answer nothing until the client cancels
//   "ignoreDeadline": true in any step                the client's connect-timeout-ms is not enforced,
//                                                     so only the client's own deadline ends the call
//   {"stream": [{"message": {...}}, {"pauseMs": N}, ...], "end": "ok" | "hold" | {"error": {...}},
//    "headers": {...}, "lazyHeaders": false}
// A stream may also hold a generated run, so that a flood needs no scenario of its own size:
//   {"generate": {"message": {"userId": "u-{i}"}, "range": N, "count": N, "perSecond": N}}
// sends "count" messages from the template, each with every "{i}" in its text replaced by the
// message's index (from 0) modulo "range" (default: the count), "perSecond" of them a second,
// each due at its own time from the run's start, so a late one is caught up, not dropped.
// A step with "repeat": true stays at the head of its queue.
//
// Stream headers: connect-node writes a response's head only with its first message, so a quiet
// watch would show no headers at all; for server-streaming procedures this server sends the head
// as soon as the call arrives, unless the step asks for "lazyHeaders".
//
// Control port: GET /log (the requests so far, whole), DELETE /log (clears and answers them),
// PUT /scenario (replaces it), POST /scenario (appends steps), PATCH /scenario (replaces the steps
// of the paths it names), GET /scenario (steps left per path).
//
// Documents: PUT /documents {"<path>": {"status": 200, "body": "...", "size": N, "headers": {...},
// "delayMs": N}, ...} sets what a GET of each path answers (the other paths keep theirs; "size" pads
// the body with spaces to N bytes). A document is served over plain HTTP/1.1 on the "documents" port
// (a one-request client does not speak h2c) and on the TLS port; each GET is logged like a call,
// as {"seq", "document": "<path?query>", "method", "headers", "time"}.
//
// Recordings: GET <prefix>/records/<id> on the TLS port (h2 and HTTP/1.1) and on the h2c port, which
// also takes HTTP/1.1 (told from the h2c preface by the first bytes) since a one-request client
// speaks HTTP/1.1 to an http:// address. Steps for the path "/records/<id>" in the scenario:
//   {"status": N, "contentType": "...", "bodyFile": "<name in recordings/>", "delayMs": N}
// Without a step the query's "token" is checked: it must be the last token GenerateToken gave (in
// a step's response), for 200 with recordings/tone.mp3 as audio/mpeg; anything else answers 401. Each GET is logged as {"seq",
// "recording": "<path>", "method", "status", "token": "<redacted>", "time"}.
//
// Each logged request carries "request" (protobuf JSON as sent: zero values left out) and
// "fields" (every field, zero values too, enums as numbers), so a test can tell "" from absent.
import fs from 'node:fs';
import http from 'node:http';
import http2 from 'node:http2';
import net from 'node:net';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { create, fromJson, toJson } from '@bufbuild/protobuf';
import { Code, ConnectError, createContextKey, createContextValues } from '@connectrpc/connect';
import { connectNodeAdapter } from '@connectrpc/connect-node';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const genDir = option('--gen');
const prefix = option('--prefix', '');
const tlsIndex = args.indexOf('--tls');
const demoMode = args.includes('--demo');
if (!genDir) {
  console.error('server.mjs: --gen DIR is required');
  process.exit(2);
}
if (prefix && (!prefix.startsWith('/') || prefix.endsWith('/'))) {
  console.error('server.mjs: --prefix starts with "/" and does not end with one');
  process.exit(2);
}

// --- procedures, from the generated descriptors

function generatedFiles(dir) {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...generatedFiles(full));
    else if (entry.name.endsWith('_pb.js')) out.push(full);
  }
  return out.sort();
}

const services = [];
for (const file of generatedFiles(genDir)) {
  const module = await import(pathToFileURL(file).href);
  for (const value of Object.values(module)) {
    if (value && value.kind === 'service') services.push(value);
  }
}
const procedures = new Map();  // path -> {path, method, streaming}
for (const service of services) {
  for (const method of service.methods) {
    const p = `/${service.typeName}/${method.name}`;
    procedures.set(p, { path: p, method, streaming: method.methodKind === 'server_streaming' });
  }
}

// --- scenario

const codes = new Map(Object.entries(Code)
  .filter(([name, value]) => typeof value === 'number')
  .map(([name, value]) => [name.replace(/[A-Z]/g, (c, i) => (i ? '_' : '') + c.toLowerCase()), value]));

class ScenarioError extends Error {}

// Entry-list fields (repeated XEntry {key = 1; value = 2}) may be written as an object.
function normaliseEntries(schema, json) {
  if (json === null || typeof json !== 'object' || Array.isArray(json)) return json;
  const out = { ...json };
  for (const field of schema.fields) {
    const value = out[field.jsonName] ?? out[field.name];
    const key = field.jsonName in out ? field.jsonName : field.name;
    if (field.fieldKind !== 'list' || field.listKind !== 'message' || value === undefined) continue;
    const entry = field.message;
    const isEntry = entry.name.endsWith('Entry') && entry.fields.length === 2 &&
      entry.fields[0].name === 'key' && entry.fields[0].number === 1 &&
      entry.fields[1].name === 'value' && entry.fields[1].number === 2;
    if (isEntry && value && typeof value === 'object' && !Array.isArray(value)) {
      out[key] = Object.entries(value).map(([k, v]) => ({ key: k, value: v }));
    }
  }
  return out;
}

function message(schema, json, where) {
  try {
    return fromJson(schema, normaliseEntries(schema, json ?? {}));
  } catch (e) {
    throw new ScenarioError(`${where}: ${e.message}`);
  }
}

function compileGenerate(schema, spec, where) {
  if (!spec || typeof spec !== 'object' || Array.isArray(spec)) throw new ScenarioError(`${where}: an object`);
  const count = Number(spec.count);
  const range = Number(spec.range ?? spec.count);
  const perSecond = Number(spec.perSecond);
  if (!Number.isInteger(count) || count < 0) throw new ScenarioError(`${where}.count: a whole number, 0 or more`);
  if (!Number.isInteger(range) || range < 1) throw new ScenarioError(`${where}.range: a whole number, 1 or more`);
  if (!Number.isFinite(perSecond) || perSecond <= 0) throw new ScenarioError(`${where}.perSecond: more than 0`);
  // "{i}" cannot be JSON syntax, so replacing it in the template's text touches its strings only.
  const text = JSON.stringify(spec.message ?? {});
  const at = (index) => message(schema, JSON.parse(text.replaceAll('{i}', String(index % range))), where);
  at(0);
  return { count, perSecond, at };
}

function connectError(spec, where) {
  const code = codes.get(spec.code);
  if (code === undefined) throw new ScenarioError(`${where}: unknown code ${JSON.stringify(spec.code)}`);
  const metadata = new Headers();
  for (const [k, v] of Object.entries(spec.metadata ?? {})) {
    for (const one of Array.isArray(v) ? v : [v]) metadata.append(k, String(one));
  }
  return { code, message: String(spec.message ?? ''), metadata };
}

function compileStep(procedure, step, where) {
  if (!step || typeof step !== 'object') throw new ScenarioError(`${where}: a step is an object`);
  const out = {
    repeat: step.repeat === true,
    headers: step.headers ?? {},
    trailers: step.trailers ?? {},
    delayMs: Number(step.delayMs ?? 0),
    hold: step.hold === true,
    ignoreDeadline: step.ignoreDeadline === true,
    lazyHeaders: step.lazyHeaders === true,
  };
  if (step.error) out.error = connectError(step.error, `${where}.error`);
  const output = procedure.method.output;
  if (procedure.streaming) {
    if (step.response !== undefined) throw new ScenarioError(`${where}: a stream step has "stream", not "response"`);
    out.stream = (step.stream ?? []).map((item, i) => {
      if (item && 'pauseMs' in item) return { pauseMs: Number(item.pauseMs) };
      if (item && 'message' in item) return { message: message(output, item.message, `${where}.stream[${i}]`) };
      if (item && 'generate' in item) return { generate: compileGenerate(output, item.generate, `${where}.stream[${i}].generate`) };
      throw new ScenarioError(`${where}.stream[${i}]: "message", "pauseMs" or "generate"`);
    });
    const end = step.end ?? 'ok';
    if (end === 'ok' || end === 'hold') out.end = end;
    else if (end && end.error) out.end = { error: connectError(end.error, `${where}.end.error`) };
    else throw new ScenarioError(`${where}.end: "ok", "hold" or {"error": ...}`);
  } else {
    if (step.stream !== undefined) throw new ScenarioError(`${where}: a unary step has "response", not "stream"`);
    out.response = message(output, step.response, `${where}.response`);
  }
  return out;
}

let scenario = new Map();  // path -> [compiled step]

const recordingPath = /^\/records\/[^/?]+$/;
const recordingsDir = path.join(path.dirname(new URL(import.meta.url).pathname), 'recordings');

function compileRecordingStep(step, where) {
  if (!step || typeof step !== 'object') throw new ScenarioError(`${where}: a step is an object`);
  const status = Number(step.status ?? 200);
  if (!Number.isInteger(status) || status < 100 || status > 599) throw new ScenarioError(`${where}.status: an HTTP status`);
  let body = Buffer.alloc(0);
  if (step.bodyFile !== undefined) {
    const name = String(step.bodyFile);
    if (name.includes('/') || name.includes('\\') || name.startsWith('.')) throw new ScenarioError(`${where}.bodyFile: a name in recordings/`);
    body = fs.readFileSync(path.join(recordingsDir, name));
  }
  return {
    repeat: step.repeat === true,
    status,
    contentType: step.contentType === undefined ? undefined : String(step.contentType),
    body,
    delayMs: Number(step.delayMs ?? 0),
  };
}

function compileScenario(json) {
  if (!json || typeof json !== 'object' || Array.isArray(json)) throw new ScenarioError('a scenario is an object of paths');
  const out = new Map();
  for (const [p, steps] of Object.entries(json)) {
    if (recordingPath.test(p)) {
      if (!Array.isArray(steps)) throw new ScenarioError(`${p}: a list of steps`);
      out.set(p, steps.map((s, i) => compileRecordingStep(s, `${p}[${i}]`)));
      continue;
    }
    const procedure = procedures.get(p);
    if (!procedure) throw new ScenarioError(`unknown procedure ${p}`);
    if (!Array.isArray(steps)) throw new ScenarioError(`${p}: a list of steps`);
    out.set(p, steps.map((s, i) => compileStep(procedure, s, `${p}[${i}]`)));
  }
  return out;
}

function nextStep(p) {
  const queue = scenario.get(p);
  if (!queue || queue.length === 0) return undefined;
  return queue[0].repeat ? queue[0] : queue.shift();
}

// --- request log

const requestLog = [];
let sequence = 0;
const secretHeaders = new Set(['authorization', 'proxy-authorization', 'cookie']);

// What is printed never shows a credential: header values and password fields are replaced.
function redacted(entry) {
  const headers = Object.fromEntries(Object.entries(entry.headers)
    .map(([k, v]) => [k, secretHeaders.has(k) ? '<redacted>' : v]));
  const scrub = (value) => {
    if (Array.isArray(value)) return value.map(scrub);
    if (!value || typeof value !== 'object') return value;
    return Object.fromEntries(Object.entries(value)
      .map(([k, v]) => [k, /password|token|secret/i.test(k) ? '<redacted>' : scrub(v)]));
  };
  return { ...entry, headers, request: scrub(entry.request), fields: scrub(entry.fields) };
}

function print(event, fields) {
  console.log(JSON.stringify({ event, ...fields }));
}

function startEntry(procedure, req, ctx) {
  const headers = {};
  ctx.requestHeader.forEach((value, key) => { headers[key] = value; });
  const entry = {
    seq: ++sequence,
    procedure: procedure.path,
    headers,
    request: toJson(procedure.method.input, req),
    fields: toJson(procedure.method.input, req, { alwaysEmitImplicit: true, enumAsInteger: true }),
    aborted: false,
    time: new Date().toISOString(),
  };
  requestLog.push(entry);
  print('request', redacted(entry));
  let done = false;
  const onAbort = () => {
    if (done) return;
    entry.aborted = true;
    print('aborted', { seq: entry.seq, procedure: entry.procedure });
  };
  if (ctx.signal.aborted) onAbort();
  else ctx.signal.addEventListener('abort', onAbort, { once: true });
  return () => { done = true; ctx.signal.removeEventListener('abort', onAbort); };
}

// --- the demo call centre

const demo = demoMode ? (await import('./demo/call_centre.mjs')).createDemoCallCentre() : null;

function demoUser(ctx) {
  try {
    return demo.authenticate(ctx.requestHeader.get('authorization'));
  } catch (e) {
    throw new ConnectError(e.message, codes.get(e.code));
  }
}

async function demoAnswer(procedure, req, ctx) {
  const user = demoUser(ctx);
  try {
    const response = message(procedure.method.output, demo.call(procedure.path, user, toJson(procedure.method.input, req)),
      procedure.path);
    if (procedure.path.endsWith('.AudioService/GenerateToken') && response.token) lastRecordingToken = response.token;
    return response;
  } catch (e) {
    if (e.code !== undefined && codes.has(e.code)) throw new ConnectError(e.message, codes.get(e.code));
    throw e;
  }
}

async function* demoStream(procedure, req, ctx) {
  const user = demoUser(ctx);
  for await (const item of demo.watch(procedure.path, user, toJson(procedure.method.input, req), ctx.signal)) {
    yield message(procedure.method.output, item, procedure.path);
  }
}

// --- handlers

const kCall = createContextKey(undefined, { description: 'scenario step of the call' });
const CALL = Symbol('call');

const sleep = (ms, signal) => new Promise((resolve, reject) => {
  if (signal.aborted) return reject(signal.reason);
  const timer = setTimeout(() => { signal.removeEventListener('abort', onAbort); resolve(); }, ms);
  const onAbort = () => { clearTimeout(timer); reject(signal.reason); };
  signal.addEventListener('abort', onAbort, { once: true });
});
const holdUntilCancelled = (signal) => new Promise((resolve, reject) => {
  if (signal.aborted) return reject(signal.reason);
  signal.addEventListener('abort', () => reject(signal.reason), { once: true });
});

function setHeaders(target, values) {
  for (const [k, v] of Object.entries(values)) {
    for (const one of Array.isArray(v) ? v : [v]) target.append(k, String(one));
  }
}

const raise = (e) => { throw new ConnectError(e.message, e.code, e.metadata); };

function unaryHandler(procedure) {
  return async (req, ctx) => {
    const finish = startEntry(procedure, req, ctx);
    try {
      const step = ctx.values.get(kCall)?.step;
      if (!step && demo?.handles(procedure.path)) return await demoAnswer(procedure, req, ctx);
      if (!step) return create(procedure.method.output);
      setHeaders(ctx.responseHeader, step.headers);
      setHeaders(ctx.responseTrailer, step.trailers);
      if (step.delayMs > 0) await sleep(step.delayMs, ctx.signal);
      if (step.hold) await holdUntilCancelled(ctx.signal);
      if (step.error) raise(step.error);
      if (procedure.path.endsWith('.AudioService/GenerateToken') && step.response.token) {
        lastRecordingToken = step.response.token;
      }
      return step.response;
    } finally {
      finish();
    }
  };
}

// The last recording token GenerateToken gave: the only one a recording GET accepts.
let lastRecordingToken = null;

async function* generated(run, signal) {
  const start = performance.now();
  for (let index = 0; index < run.count; ++index) {
    // Timers are whole milliseconds at best: messages due within one go out together.
    const wait = start + (index * 1000) / run.perSecond - performance.now();
    if (wait >= 1) await sleep(wait, signal);
    yield run.at(index);
  }
}

function streamHandler(procedure) {
  return async function* (req, ctx) {
    const finish = startEntry(procedure, req, ctx);
    try {
      const step = ctx.values.get(kCall)?.step;
      if (!step && demo?.handles(procedure.path)) return yield* demoStream(procedure, req, ctx);
      if (!step) return;
      setHeaders(ctx.responseHeader, step.headers);
      setHeaders(ctx.responseTrailer, step.trailers);
      if (step.delayMs > 0) await sleep(step.delayMs, ctx.signal);
      if (step.error) raise(step.error);
      for (const item of step.stream) {
        if (item.pauseMs !== undefined) await sleep(item.pauseMs, ctx.signal);
        else if (item.generate) yield* generated(item.generate, ctx.signal);
        else yield item.message;
      }
      if (step.hold || step.end === 'hold') await holdUntilCancelled(ctx.signal);
      if (step.end?.error) raise(step.end.error);
    } finally {
      finish();
    }
  };
}

const adapter = connectNodeAdapter({
  requestPathPrefix: prefix,
  // An early head cannot carry a content encoding chosen later, so responses stay uncompressed.
  acceptCompression: [],
  contextValues: (req) => createContextValues().set(kCall, req[CALL]),
  routes(router) {
    for (const procedure of procedures.values()) {
      router.rpc(procedure.method, procedure.streaming ? streamHandler(procedure) : unaryHandler(procedure));
    }
  },
});

// --- documents

const documents = new Map();

function serveDocument(req, res) {
  const url = (req.url ?? '').split('?', 2)[0];
  const document = req.method === 'GET' ? documents.get(url) : undefined;
  if (!document) return false;
  const headers = {};
  for (const [k, v] of Object.entries(req.headers)) if (!k.startsWith(':')) headers[k] = v;
  const entry = { seq: ++sequence, document: req.url, method: req.method, headers, time: new Date().toISOString() };
  requestLog.push(entry);
  print('request', redacted({ ...entry, request: null, fields: null }));
  let body = Buffer.from(document.body ?? '', 'utf8');
  if (document.size > body.length) body = Buffer.concat([body, Buffer.alloc(document.size - body.length, ' ')]);
  setTimeout(() => {
    const head = { 'content-type': 'application/json', 'content-length': body.length };
    for (const [k, v] of Object.entries(document.headers ?? {})) head[k.toLowerCase()] = String(v);
    res.writeHead(document.status ?? 200, head);
    res.end(body);
  }, document.delayMs ?? 0);
  return true;
}

// --- recordings

function serveRecording(req, res) {
  const [target, query = ''] = (req.url ?? '').split('?', 2);
  if (req.method !== 'GET' || !target.startsWith(`${prefix}/records/`)) return false;
  const recording = target.slice(prefix.length);
  if (!recordingPath.test(recording)) return false;
  const step = nextStep(recording);
  let status;
  let contentType;
  let body = Buffer.alloc(0);
  if (step) {
    ({ status, contentType, body } = step);
  } else {
    const token = new URLSearchParams(query).get('token');
    const valid = token !== null && lastRecordingToken !== null && token === lastRecordingToken;
    status = valid ? 200 : 401;
    if (valid) {
      contentType = 'audio/mpeg';
      body = fs.readFileSync(path.join(recordingsDir, 'tone.mp3'));
    }
  }
  const headers = {};
  for (const [k, v] of Object.entries(req.headers)) if (!k.startsWith(':')) headers[k] = v;
  const entry = { seq: ++sequence, recording: target, method: req.method, status, token: '<redacted>', headers, time: new Date().toISOString() };
  requestLog.push(entry);
  print('request', redacted({ ...entry, request: null, fields: null }));
  setTimeout(() => {
    const head = { 'content-length': body.length };
    if (contentType !== undefined) head['content-type'] = contentType;
    res.writeHead(status, head);
    res.end(body);
  }, step?.delayMs ?? 0);
  return true;
}

function serve(req, res) {
  if (serveDocument(req, res)) return;
  if (serveRecording(req, res)) return;
  const url = (req.url ?? '').split('?', 2)[0];
  const procedure = url.startsWith(prefix) ? procedures.get(url.slice(prefix.length)) : undefined;
  if (procedure) {
    const step = nextStep(procedure.path);
    req[CALL] = { step };
    if (step?.ignoreDeadline) delete req.headers['connect-timeout-ms'];
    const type = String(req.headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
    if (procedure.streaming && !step?.lazyHeaders && req.method === 'POST' && type.startsWith('application/connect+')) {
      const head = { 'content-type': type };
      for (const [k, v] of Object.entries(step?.headers ?? {})) head[k.toLowerCase()] = Array.isArray(v) ? v.map(String) : String(v);
      res.writeHead(200, head);
      // The adapter's own head would come with the first message; this one has gone already.
      res.writeHead = function () { return this; };
    }
  }
  adapter(req, res);
}

// --- control port

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function answer(res, status, body) {
  const text = JSON.stringify(body);
  res.writeHead(status, { 'content-type': 'application/json', 'content-length': Buffer.byteLength(text) });
  res.end(text);
}

const control = http.createServer(async (req, res) => {
  try {
    const url = (req.url ?? '').split('?', 2)[0];
    if (url === '/log' && req.method === 'GET') return answer(res, 200, { requests: requestLog });
    if (url === '/log' && req.method === 'DELETE') return answer(res, 200, { requests: requestLog.splice(0) });
    if (url === '/scenario' && (req.method === 'PUT' || req.method === 'POST' || req.method === 'PATCH')) {
      const compiled = compileScenario(JSON.parse((await readBody(req)) || '{}'));
      if (req.method === 'PUT') scenario = compiled;
      else if (req.method === 'PATCH') for (const [p, steps] of compiled) scenario.set(p, steps);
      else for (const [p, steps] of compiled) scenario.set(p, [...(scenario.get(p) ?? []), ...steps]);
      return answer(res, 200, { ok: true });
    }
    if (url === '/scenario' && req.method === 'GET') {
      return answer(res, 200, Object.fromEntries([...scenario].map(([p, steps]) => [p, steps.length])));
    }
    if (url === '/documents' && req.method === 'PUT') {
      const given = JSON.parse((await readBody(req)) || '{}');
      for (const [p, document] of Object.entries(given)) documents.set(p, document);
      return answer(res, 200, { ok: true });
    }
    if (url === '/procedures' && req.method === 'GET') {
      return answer(res, 200, [...procedures.values()].map((p) => ({ path: p.path, streaming: p.streaming })));
    }
    return answer(res, 404, { error: `no ${req.method} ${url}` });
  } catch (e) {
    return answer(res, e instanceof ScenarioError || e instanceof SyntaxError ? 400 : 500, { error: e.message });
  }
});

// --- start

const scenarioFile = option('--scenario');
if (scenarioFile) scenario = compileScenario(JSON.parse(fs.readFileSync(scenarioFile, 'utf8')));

const listen = (server) => new Promise((resolve, reject) => {
  server.once('error', reject);
  server.listen(0, '127.0.0.1', () => resolve(server.address().port));
});

// node resets streams with ENHANCE_YOUR_CALM once a session buffers more than maxSessionMemory
// (10 MB by default): sixteen 1 MiB answers in flight need more.
const sessionOptions = { maxSessionMemory: 256 };
const h2c = http2.createServer(sessionOptions, serve);
// The cleartext port takes HTTP/1.1 beside h2c: a connection that does not open with the h2c
// preface ("PRI * HTTP/2.0") goes to an HTTP/1.1 server of the same routes.
const cleartext1 = http.createServer((req, res) => {
  if (serveDocument(req, res) || serveRecording(req, res)) return;
  answer(res, 404, { error: `no ${req.method} ${req.url}` });
});
const cleartext = net.createServer((socket) => {
  socket.once('readable', () => {
    const first = socket.read(3) ?? socket.read();
    if (first === null) return socket.destroy();
    socket.unshift(first);
    (first.toString('latin1') === 'PRI' ? h2c : cleartext1).emit('connection', socket);
  });
});
const servers = [cleartext, h2c, cleartext1, control];
let tlsPort = null;
const ports = { h2c: await listen(cleartext) };
if (tlsIndex >= 0) {
  const secure = http2.createSecureServer({
    cert: fs.readFileSync(args[tlsIndex + 1]),
    key: fs.readFileSync(args[tlsIndex + 2]),
    allowHTTP1: true,
    ...sessionOptions,
  }, serve);
  servers.push(secure);
  tlsPort = await listen(secure);
}
const controlPort = await listen(control);
const documentServer = http.createServer((req, res) => {
  if (!serveDocument(req, res)) answer(res, 404, { error: `no ${req.method} ${req.url}` });
});
servers.push(documentServer);
const documentPort = await listen(documentServer);
print('ready', {
  h2c: ports.h2c, tls: tlsPort, control: controlPort, documents: documentPort, prefix, procedures: procedures.size,
});

demo?.start();

const stop = () => {
  demo?.stop();
  for (const server of servers) server.close();
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
