// Runs a list of calls against a Connect server through connect-node's own client, each as a
// user with a password (HTTP Basic), and prints one JSON line: {"results": [...]}, one result per
// step: {"response": {...}} or {"error": {"code": "not_found", "message": "..."}} for a call, and
// {"messages": [...]} for a watch.
//
//   node demo/demo_client.mjs --gen DIR BASE_URL STEPS_JSON
//
// Steps: {"user", "password", "call": "OperatorService/GetInfo", "request": {...}}
//        {"user", "password", "watch": "MonitorService/WatchPresences", "request": {...},
//         "take": N, "after": M, "calls": [step, ...]}
//        {"recording": "<id>"}   a GET of <BASE_URL>/records/<id> with the token GenerateToken
//                                gave last (if any): {"status": N, "contentType": "...", "bytes": N}
// A watch reads N messages (at most 10 s), running its calls once it has read M of them.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { fromJson, toJson } from '@bufbuild/protobuf';
import { Code, ConnectError, createClient } from '@connectrpc/connect';
import { createConnectTransport } from '@connectrpc/connect-node';

const args = process.argv.slice(2);
const genIndex = args.indexOf('--gen');
const genDir = args[genIndex + 1];
args.splice(genIndex, 2);
const [baseUrl, stepsJson] = args;

function generatedFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    return e.isDirectory() ? generatedFiles(full) : e.name.endsWith('_pb.js') ? [full] : [];
  }).sort();
}

const methods = new Map();  // "Service/Method" -> {service, method}
for (const file of generatedFiles(genDir)) {
  for (const value of Object.values(await import(pathToFileURL(file).href))) {
    if (!value || value.kind !== 'service') continue;
    for (const method of value.methods) methods.set(`${value.name}/${method.name}`, { service: value, method });
  }
}
const transport = createConnectTransport({ baseUrl, httpVersion: '2' });
const codeName = (code) => Code[code].replace(/[A-Z]/g, (c, i) => (i ? '_' : '') + c.toLowerCase());

function target(name) {
  const found = methods.get(name);
  if (!found) throw new Error(`no procedure ${name}`);
  return { ...found, client: createClient(found.service, transport) };
}
const headers = (step) => ({
  authorization: `Basic ${Buffer.from(`${step.user ?? ''}:${step.password ?? ''}`).toString('base64')}`,
});
const failure = (e) => {
  const error = ConnectError.from(e);
  return { error: { code: codeName(error.code), message: error.rawMessage } };
};

let lastToken = null;

async function run(step) {
  if (step.recording !== undefined) {
    const query = lastToken === null ? '' : `?token=${encodeURIComponent(lastToken)}`;
    const answer = await fetch(`${baseUrl}/records/${encodeURIComponent(step.recording)}${query}`);
    const body = Buffer.from(await answer.arrayBuffer());
    return { status: answer.status, contentType: answer.headers.get('content-type'), bytes: body.length };
  }
  if (step.call) {
    const { method, client } = target(step.call);
    try {
      const response = await client[method.localName](fromJson(method.input, step.request ?? {}), { headers: headers(step) });
      const json = toJson(method.output, response);
      if (step.call === 'AudioService/GenerateToken' && json.token) lastToken = json.token;
      return { response: json };
    } catch (e) {
      return failure(e);
    }
  }
  const { method, client } = target(step.watch);
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), 10000);
  const messages = [];
  const nested = [];
  try {
    const stream = client[method.localName](fromJson(method.input, step.request ?? {}), { headers: headers(step), signal: abort.signal });
    if ((step.after ?? 0) === 0) for (const c of step.calls ?? []) nested.push(await run(c));
    for await (const m of stream) {
      messages.push(toJson(method.output, m));
      if (messages.length === step.after) for (const c of step.calls ?? []) nested.push(await run(c));
      if (messages.length >= (step.take ?? 0)) break;
    }
  } catch (e) {
    if (!abort.signal.aborted) return { messages, calls: nested, ...failure(e) };
  } finally {
    clearTimeout(timer);
    abort.abort();
  }
  return { messages, calls: nested };
}

const results = [];
for (const step of JSON.parse(stepsJson)) results.push(await run(step));
console.log(JSON.stringify({ results }));
