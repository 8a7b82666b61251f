// connect-node's own client doing what bench/api_connect measures with ours, against the same
// test server: unary calls at a given concurrency (calls/s and p50), and one LogCalls2 stream
// (time to its last message). Prints one JSON line per run.
//
//   node bench_client.mjs --gen DIR BASE_URL unary PATH COUNT CONCURRENCY
//   node bench_client.mjs --gen DIR BASE_URL stream
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { create } from '@bufbuild/protobuf';
import { createClient } from '@connectrpc/connect';
import { createConnectTransport } from '@connectrpc/connect-node';

const args = process.argv.slice(2);
const genIndex = args.indexOf('--gen');
const genDir = args[genIndex + 1];
args.splice(genIndex, 2);
const [baseUrl, kind, procedure, count, concurrency] = args;

const load = async (file) => import(pathToFileURL(path.join(genDir, file)).href);
const transport = createConnectTransport({ baseUrl, httpVersion: '2', useBinaryFormat: true });

if (kind === 'unary') {
  const [, service, method] = procedure.split('/');
  const files = { OperatorService: 'vexo/v1alpha6/operator_service_pb.js', AudioService: 'vexo/v1alpha6/audio_service_pb.js' };
  const module = await load(files[service.split('.').pop()]);
  const descriptor = Object.values(module).find((v) => v && v.kind === 'service' && v.typeName === service);
  const rpc = descriptor.methods.find((m) => m.name === method);
  const client = createClient(descriptor, transport);
  const total = Number(count);
  const latencies = [];
  let started = 0;
  const worker = async () => {
    while (started < total) {
      started += 1;
      const t0 = process.hrtime.bigint();
      await client[rpc.localName](create(rpc.input));
      latencies.push(Number(process.hrtime.bigint() - t0) / 1000);
    }
  };
  const t0 = process.hrtime.bigint();
  await Promise.all(Array.from({ length: Number(concurrency) }, worker));
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  latencies.sort((a, b) => a - b);
  console.log(JSON.stringify({ callsPerSecond: total / seconds, p50: latencies[Math.floor((latencies.length - 1) / 2)] }));
} else {
  const module = await load('vexo/report/v1beta2/report_service_pb.js');
  const descriptor = Object.values(module).find((v) => v && v.kind === 'service');
  const client = createClient(descriptor, transport);
  const rpc = descriptor.methods.find((m) => m.name === 'LogCalls2');
  const t0 = process.hrtime.bigint();
  let records = 0;
  for await (const batch of client[rpc.localName](create(rpc.input))) records += batch.calls.length;
  console.log(JSON.stringify({ records, millis: Number(process.hrtime.bigint() - t0) / 1e6 }));
}
