// Calls every procedure of the generated code once, through connect-node's own client, with an
// empty request, and prints one JSON line: {"calls": [{"path", "streaming", "bytes", "messages",
// "error"}]}, where bytes is the size of the unary answer and messages the number streamed.
//
//   node call_all.mjs --gen DIR BASE_URL [--ca FILE]
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { create, toBinary } from '@bufbuild/protobuf';
import { createClient } from '@connectrpc/connect';
import { createConnectTransport } from '@connectrpc/connect-node';

const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  if (i < 0) return undefined;
  const [value] = args.splice(i, 2).slice(1);
  return value;
};
const genDir = option('--gen');
const ca = option('--ca');
const [baseUrl] = args;

function generatedFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    return e.isDirectory() ? generatedFiles(full) : e.name.endsWith('_pb.js') ? [full] : [];
  }).sort();
}

const services = [];
for (const file of generatedFiles(genDir)) {
  for (const value of Object.values(await import(pathToFileURL(file).href))) {
    if (value && value.kind === 'service') services.push(value);
  }
}
const transport = createConnectTransport({
  baseUrl,
  httpVersion: '2',
  useBinaryFormat: true,
  ...(ca ? { nodeOptions: { ca: fs.readFileSync(ca) } } : {}),
});
const calls = [];
for (const service of services) {
  const client = createClient(service, transport);
  for (const method of service.methods) {
    const call = { path: `/${service.typeName}/${method.name}`, streaming: method.methodKind === 'server_streaming', bytes: null, messages: null, error: null };
    try {
      if (call.streaming) {
        call.messages = 0;
        for await (const _ of client[method.localName](create(method.input))) call.messages += 1;
      } else {
        call.bytes = toBinary(method.output, await client[method.localName](create(method.input))).length;
      }
    } catch (e) {
      call.error = String(e.message ?? e);
    }
    calls.push(call);
  }
}
console.log(JSON.stringify({ calls }));
