// Wire corpus written by @bufbuild/protobuf from the map-typed copy of our messages (the real
// server's shape), for the client's decoding tests; and the check that node reads what the
// client wrote back to the same JSON.
//
//   node corpus.mjs write --gen-map DIR OUT     writes OUT/<case>.bin and OUT/<case>.json
//   node corpus.mjs check --gen-map DIR OUT     reads OUT/<case>.back.bin; prints {"cases": [...]}
//
// Duplicate keys come from two encodings written one after the other (a later entry of a key
// wins on reading); unpacked lists are written field by field.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { create, fromBinary, toBinary, toJson } from '@bufbuild/protobuf';
import { BinaryWriter, WireType } from '@bufbuild/protobuf/wire';

const args = process.argv.slice(2);
const mode = args.shift();
const i = args.indexOf('--gen-map');
const genMap = args.splice(i, 2)[1];
const [out] = args;

const load = async (file) => import(pathToFileURL(path.join(genMap, file)).href);
const directory = await load('vexo/v1alpha6/directory_service_pb.js');
const group = await load('vexo/v1alpha6/group_service_pb.js');
const outbound = await load('vexo/v1alpha6/outbound_service_pb.js');
const operator = await load('vexo/v1alpha6/operator_service_pb.js');
const callsRequest = await load('vexo/report/v1beta2/log_calls2_request_pb.js');
const statuses = await load('vexo/report/v1beta2/log_statuses_response_pb.js');

const bin = (schema, init) => toBinary(schema, create(schema, init));
const concat = (...parts) => Buffer.concat(parts.map((p) => Buffer.from(p)));
const ts = (seconds, nanos = 0) => ({ seconds: BigInt(seconds), nanos });

const cases = {
  // u3 twice (the later value wins, the first place stays), then unsorted keys
  users_duplicate_unsorted: [directory.DirectoryServiceListUsersResponseSchema, concat(
    bin(directory.DirectoryServiceListUsersResponseSchema, { users: { u3: { name: 'C' }, u1: { name: 'A' } } }),
    bin(directory.DirectoryServiceListUsersResponseSchema, { users: { u3: { name: 'C2', blocked: true }, u2: { name: 'B' } } }))],
  // JavaScript objects put integer-like keys first, ascending: the wire holds 2, 10, b
  users_integer_keys: [directory.DirectoryServiceListUsersResponseSchema,
    bin(directory.DirectoryServiceListUsersResponseSchema, { users: { b: { name: 'b' }, 10: { name: '10' }, 2: { name: '2' } } })],
  agents_unknown_status_negative_times: [group.GroupServiceListAgentsResponseSchema,
    bin(group.GroupServiceListAgentsResponseSchema, {
      queueId: 'q1',
      agents: {
        a1: { status: 42, durationTotal: { seconds: -5n, nanos: -500000000 } },
        a2: { status: 2, lastCallAt: ts(-1, 500000000), durationP90: { seconds: 0n, nanos: 999 } },
      },
    })],
  customers_unsorted_before_epoch: [outbound.OutboundServiceListCustomersResponseSchema,
    bin(outbound.OutboundServiceListCustomersResponseSchema, {
      customers: {
        c3: { phone: '3', status: 9, created: ts(-86400) },
        c1: { phone: '1', status: 4, changed: ts(-2, 500000000) },
        c2: { phone: '2' },
      },
    })],
  stats_maps: [operator.OperatorServiceListStatsResponseSchema,
    bin(operator.OperatorServiceListStatsResponseSchema, {
      queues: { q2: { callAnswered: 1 }, q1: {} },
      outbound: { o1: { talkAvg: { seconds: -3n, nanos: 0 } } },
      currentStatus: 9,
      changed: ts(-62135596800),
    })],
  hangups_unpacked: [callsRequest.LogCalls2RequestSchema, (() => {
    const w = new BinaryWriter();
    for (const n of [1, 99, 2]) w.tag(11, WireType.Varint).int32(n);
    w.tag(12, WireType.Varint).uint32(5000);
    return w.finish();
  })()],
  statuses_comment_present: [statuses.LogStatusesResponseSchema,
    bin(statuses.LogStatusesResponseSchema, {
      statuses: [
        { userId: 'u1', status: 3, comment: '', created: ts(-86400), duration: { seconds: -1n, nanos: -1000 } },
        { userId: 'u2', status: 77 },
      ],
    })],
};

// Map keys in a stable order, so that JSON of the same message compares equal.
function canonical(value) {
  if (Array.isArray(value)) return value.map(canonical);
  if (value && typeof value === 'object') {
    return Object.fromEntries(Object.keys(value).sort().map((k) => [k, canonical(value[k])]));
  }
  return value;
}
const json = (schema, bytes) => canonical(toJson(schema, fromBinary(schema, bytes)));

if (mode === 'write') {
  fs.mkdirSync(out, { recursive: true });
  for (const [name, [schema, bytes]] of Object.entries(cases)) {
    fs.writeFileSync(path.join(out, `${name}.bin`), bytes);
    fs.writeFileSync(path.join(out, `${name}.json`), JSON.stringify(json(schema, bytes)));
  }
  console.log(JSON.stringify({ written: Object.keys(cases) }));
} else if (mode === 'check') {
  const results = Object.entries(cases).map(([name, [schema, bytes]]) => {
    const file = path.join(out, `${name}.back.bin`);
    if (!fs.existsSync(file)) return { name, ok: false, error: 'no .back.bin' };
    try {
      const expected = JSON.stringify(json(schema, bytes));
      const actual = JSON.stringify(json(schema, fs.readFileSync(file)));
      return { name, ok: expected === actual, expected, actual };
    } catch (e) {
      return { name, ok: false, error: e.message };
    }
  });
  console.log(JSON.stringify({ cases: results }));
} else {
  console.error('corpus.mjs write|check --gen-map DIR OUT');
  process.exit(2);
}
