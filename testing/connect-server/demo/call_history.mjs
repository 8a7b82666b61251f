// The supervisor's call history in the demo call centre: ReportService.LogCalls2 over the calls of
// the operators the signed-in supervisor watches.
//
//   - bob's and carol's 200 calls of the last 30 days (the demo's history, with its recordings), and
//     for every generated colleague of a watched department a few calls of its own, made from the
//     seed when first asked for;
//   - queues from the seed's queues, inbound and outbound campaigns from the seed's campaigns;
//   - a few transfer chains: every tenth of bob's answered calls is transferred to carol, whose
//     record names the first as its parent;
//   - the request's bounds, operators, queues, campaigns, phone, call type, hang-ups and limit
//     filter the answer; an operator the supervisor does not watch is never answered; records come
//     newest first in messages of 500.
//
//   import { installCallHistory } from './call_history.mjs';
//   installCallHistory({ unary, streams, people, history, directory, now });
const reportService = '/vexo.report.v1beta2.ReportService';
const monitorService = '/vexo.v1alpha6.MonitorService';
const inboundService = '/vexo.v1alpha6.InboundService';
const outboundService = '/vexo.v1alpha6.OutboundService';

const chunk = 500;
const callsPerColleague = 12;
const hangupOf = {
  CALL_STATUS_HANGUP_ME: 'CALL_HANGUP_ME',
  CALL_STATUS_HANGUP_OTHER: 'CALL_HANGUP_OTHER',
  CALL_STATUS_TRANSFERRED: 'CALL_HANGUP_TRANSFERRED',
  CALL_STATUS_CANCELLED: 'CALL_HANGUP_CANCELED',
  CALL_STATUS_REJECTED: 'CALL_HANGUP_REJECTED',
};
const hangupNumber = {
  CALL_HANGUP_ME: 1, CALL_HANGUP_OTHER: 2, CALL_HANGUP_TRANSFERRED: 3, CALL_HANGUP_CANCELED: 4,
  CALL_HANGUP_REJECTED: 5, CALL_HANGUP_SYSTEM: 6,
};
const callTypeNumber = {
  CALL_TYPE_FILTER_INTERNAL: 1, CALL_TYPE_FILTER_INCOMING: 2, CALL_TYPE_FILTER_OUTGOING: 3, CALL_TYPE_FILTER_TRANSFERRED: 4,
};

// A small hash of a text: the same colleague gets the same calls on every machine.
function hashOf(text) {
  let h = 2166136261;
  for (const c of text) h = Math.imul(h ^ c.codePointAt(0), 16777619) >>> 0;
  return h;
}

function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const secondsOf = (text) => Number(String(text ?? '0s').replace(/s$/, '')) || 0;
const iso = (ms) => new Date(ms).toISOString();
const asNumber = (value, table) => (typeof value === 'number' ? value : table[value] ?? 0);

export function installCallHistory({ unary, streams, people, history, directory, now }) {
  const queueIds = directory.queues.filter((q) => !q.blocked).map((q) => q.id);
  const inboundIds = Object.keys(unary[`${inboundService}/ListCampaigns`]?.()?.inbound ?? {});
  const outboundIds = Object.keys(unary[`${outboundService}/ListCampaigns`]?.()?.outbound ?? {});
  const colleagues = directory.users.filter((u) => u.extension && !u.blocked).map((u) => u.id);
  let nextId = 1;
  const records = new Map();  // user id -> records, newest first

  // One record of the demo's history form ({callId, created, inbound, external, ...}).
  const recordOf = (userId, call, index) => {
    const created = Date.parse(call.created);
    const talk = secondsOf(call.duration);
    const answered = created + secondsOf(call.waiting) * 1000;
    const hangup = hangupOf[call.status] ?? 'CALL_HANGUP_SYSTEM';
    const record = {
      id: String(nextId++),
      isInbound: call.inbound,
      gateway: call.external ? (call.inbound ? 'CALL_GATEWAY_INBOUND' : 'CALL_GATEWAY_OUTBOUND') : 'CALL_GATEWAY_UNSPECIFIED',
      userId,
      hangup,
      created: iso(created),
      ended: iso(talk > 0 ? answered + talk * 1000 : answered),
      hasRecord: call.hasRecord === true,
      callId: `${userId}-${call.callId}`,
    };
    if (talk > 0) record.answered = iso(answered);
    if (call.phone) record.otherExternal = call.phone;
    else record.otherUserId = call.userId;
    if (call.queueId) {
      record.queue = { queueId: call.queueId, status: talk > 0 ? 'QUEUE_CALL_STATUS_SUCCESS' : 'QUEUE_CALL_STATUS_MISSED' };
    }
    if (call.external && call.inbound && inboundIds.length && index % 4 === 1) record.inboundId = inboundIds[index % inboundIds.length];
    if (call.external && !call.inbound && outboundIds.length && index % 3 === 0) record.outboundId = outboundIds[index % outboundIds.length];
    return record;
  };

  const seedCalls = (userId) => {
    const next = random(hashOf(userId));
    const started = now();
    const calls = [];
    for (let i = 0; i < callsPerColleague; ++i) {
      const external = next() < 0.6;
      const inbound = next() < 0.6;
      const answered = next() < 0.8;
      const call = {
        callId: String(200000 + i),
        // Over the last 30 days: about one colleague in three had a call since yesterday.
        created: iso(started - i * 60 * 3600 * 1000 - Math.floor(next() * 60 * 3600 * 1000)),
        inbound,
        external,
        waiting: `${Math.round(next() * 40)}s`,
        duration: `${answered ? Math.round(10 + next() * 600) : 0}s`,
        status: answered ? ['CALL_STATUS_HANGUP_ME', 'CALL_STATUS_HANGUP_OTHER'][i % 2] : 'CALL_STATUS_CANCELLED',
        queueId: inbound && external ? queueIds[i % queueIds.length] : '',
        hasRecord: answered && next() < 0.35,
      };
      if (external) call.phone = `+7999${String(1000000 + Math.floor(next() * 8999999))}`;
      else call.userId = colleagues[Math.floor(next() * colleagues.length)];
      calls.push(call);
    }
    return calls;
  };

  // bob's and carol's records from the demo's history, with transfers from bob to carol.
  const firstLine = () => {
    const bob = (history.get('bob') ?? []).map((c, i) => recordOf('bob', c, i));
    const carol = (history.get('carol') ?? []).map((c, i) => recordOf('carol', c, i));
    let transferred = 0;
    bob.forEach((record, i) => {
      if (!record.answered || transferred >= 20 || i % 10 !== 0) return;
      ++transferred;
      const at = Date.parse(record.ended);
      record.hangup = 'CALL_HANGUP_TRANSFERRED';
      record.transferred = iso(at);
      record.brokerUserId = 'bob';
      const { otherUserId, otherExternal } = record;
      const child = {
        id: String(nextId++),
        isInbound: record.isInbound,
        gateway: record.gateway,
        userId: 'carol',
        ...(otherExternal ? { otherExternal } : { otherUserId }),
        brokerUserId: 'bob',
        hangup: 'CALL_HANGUP_ME',
        created: iso(at),
        answered: iso(at + 3000),
        ended: iso(at + 3000 + 90 * 1000),
        hasRecord: true,
        callId: `${record.callId}-t`,
        parentCallId: record.callId,
      };
      carol.push(child);
    });
    records.set('bob', bob);
    records.set('carol', carol.sort((a, b) => Date.parse(b.created) - Date.parse(a.created)));
  };

  const recordsOf = (userId) => {
    if (!records.has('bob')) firstLine();
    if (!records.has(userId)) records.set(userId, seedCalls(userId).map((c, i) => recordOf(userId, c, i)));
    return records.get(userId);
  };

  // The users of the departments the supervisor watches.
  const watchedBy = (user) => {
    const departments = new Set(unary[`${monitorService}/ListDepartments`](user).departmentIds ?? []);
    return new Set([...people.values()].filter((p) => departments.has(p.departmentId)).map((p) => p.id));
  };

  const matches = (record, req) => {
    const created = Date.parse(record.created);
    if (req.startTime && created < Date.parse(req.startTime)) return false;
    if (req.endTime && created >= Date.parse(req.endTime)) return false;
    if (req.queueIds?.length && !req.queueIds.includes(record.queue?.queueId)) return false;
    if ((req.inboundIds?.length || req.outboundIds?.length) &&
        !(req.inboundIds ?? []).includes(record.inboundId) && !(req.outboundIds ?? []).includes(record.outboundId)) return false;
    // The demo's calls pass no IVR.
    if (req.ivrIds?.length) return false;
    if (req.phone && !(record.otherExternal ?? '').includes(req.phone)) return false;
    if (req.hangups?.length && !req.hangups.map((h) => asNumber(h, hangupNumber)).includes(hangupNumber[record.hangup])) return false;
    switch (asNumber(req.callType, callTypeNumber)) {
      case 1: return record.gateway === 'CALL_GATEWAY_UNSPECIFIED';
      case 2: return record.gateway === 'CALL_GATEWAY_INBOUND';
      case 3: return record.gateway === 'CALL_GATEWAY_OUTBOUND';
      case 4: return record.hangup === 'CALL_HANGUP_TRANSFERRED' || Boolean(record.parentCallId);
      default: return true;
    }
  };

  streams[`${reportService}/LogCalls2`] = async function* (user, req) {
    const watched = watchedBy(user);
    const found = [];
    for (const id of req.userIds ?? []) {
      if (!watched.has(id) || !people.has(id)) continue;
      for (const record of recordsOf(id)) if (matches(record, req)) found.push(record);
    }
    found.sort((a, b) => Date.parse(b.created) - Date.parse(a.created));
    const limited = req.limit ? found.slice(0, req.limit) : found;
    for (let i = 0; i < limited.length; i += chunk) yield { calls: limited.slice(i, i + chunk) };
  };
}
