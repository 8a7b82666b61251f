// A small call centre that keeps its state in memory, behind `server.mjs --demo`: what the
// operator's program needs to be tried by hand against local peers, without a real server.
//
//   - accounts alice, bob and carol, with the Kamailio fixture's passwords, checked as HTTP Basic;
//     their SIP user names are their extensions;
//   - alice's profile names bob as her manager, lets her administer queues and spy on the
//     department that holds bob and carol;
//   - the directory: the three accounts (each user sees the other two) and 2,000 colleagues made by
//     directory.mjs from a fixed seed;
//   - status per user (GetStatus, SetStatus, a supervisor's SetUserStatus), and presence streams
//     that follow it, with a few random changes among the colleagues every second;
//   - stored data with revisions (the favourites), queues with a 10 s post-processing, their
//     activity and waiting counts, 200 history calls with recordings and tokens, statistics
//     counted from the history, and SetPassword;
//   - twelve outbound campaigns with their counters and directory titles (outbound_campaigns.mjs),
//     and their settings, schedules, creation and archiving (outbound_editor.mjs);
//   - the supervisor's departments and the live calls of watched operators (departments.mjs);
//   - the supervisor's call history, ReportService.LogCalls2 (call_history.mjs);
//   - three tasks with their agents, counters and settings, one unknown to the directory, and their
//     saved settings and agents kept for the run (tasks.mjs).
//   - eight inbound campaigns with their counters, agents and directory titles (inbound_campaigns.mjs).
//   - seven group numbers with their counters and agents, one unknown to the directory (group_numbers.mjs).
//
// A scenario step for a procedure still wins over the demo, so a test may script one answer.
// Handlers take and give protobuf JSON; the server turns it into messages.
import crypto from 'node:crypto';

import { installCallHistory } from './call_history.mjs';
import { callLimitHandlers } from './call_limits.mjs';
import { installDepartments } from './departments.mjs';
import { makeDirectory } from './directory.mjs';
import { inboundCampaignHandlers } from './inbound_campaigns.mjs';
import { groupNumberHandlers } from './group_numbers.mjs';
import { withInboundEditor } from './inbound_editor.mjs';
import { outboundCampaignHandlers } from './outbound_campaigns.mjs';
import { outboundCampaignDetailHandlers } from './outbound_campaign_detail.mjs';
import { withOutboundEditor } from './outbound_editor.mjs';
import { withArchivedCampaignsUnlisted } from './outbound_section.mjs';
import { taskHandlers } from './tasks.mjs';
import { statusHistoryStreams } from './status_history.mjs';

const operatorService = '/vexo.v1alpha6.OperatorService';
const directoryService = '/vexo.v1alpha6.DirectoryService';
const monitorService = '/vexo.v1alpha6.MonitorService';
const supervisorService = '/vexo.v1alpha6.SupervisorService';
const audioService = '/vexo.v1alpha6.AudioService';

export class DemoError extends Error {
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

const demoDepartment = 'd-demo';
const leadDepartment = 'd-demo-leads';
const postProcessing = '10s';

const accounts = [
  { id: 'alice', name: 'Алиса Смирнова', extension: 'alice', password: 'alice-test-password',
    departmentId: leadDepartment, managerId: 'bob', queueAdmin: true, spyDepartmentIds: [demoDepartment] },
  { id: 'bob', name: 'Борис Петров', extension: 'bob', password: 'bob-test-password',
    departmentId: demoDepartment, managerId: '', queueAdmin: false, spyDepartmentIds: [] },
  { id: 'carol', name: 'Карина Орлова', extension: 'carol', password: 'carol-test-password',
    departmentId: demoDepartment, managerId: 'bob', queueAdmin: false, spyDepartmentIds: [] },
];

const presenceOf = {
  OPERATOR_STATUS_AVAILABLE: 'MONITOR_PRESENCE_AVAILABLE',
  OPERATOR_STATUS_POST_PROCESSING: 'MONITOR_PRESENCE_BUSY',
  OPERATOR_STATUS_ON_CALL: 'MONITOR_PRESENCE_BUSY',
  OPERATOR_STATUS_ON_BREAK: 'MONITOR_PRESENCE_AWAY',
  OPERATOR_STATUS_NOT_DISTURB: 'MONITOR_PRESENCE_UNAVAILABLE',
  OPERATOR_STATUS_BLOCKED: 'MONITOR_PRESENCE_UNAVAILABLE',
  OPERATOR_STATUS_OFFLINE: 'MONITOR_PRESENCE_OFFLINE',
};
const colleagueStatuses = ['OPERATOR_STATUS_AVAILABLE', 'OPERATOR_STATUS_ON_CALL', 'OPERATOR_STATUS_ON_BREAK',
  'OPERATOR_STATUS_NOT_DISTURB', 'OPERATOR_STATUS_OFFLINE'];
const callStatuses = ['CALL_STATUS_HANGUP_ME', 'CALL_STATUS_HANGUP_OTHER', 'CALL_STATUS_TRANSFERRED',
  'CALL_STATUS_CANCELLED', 'CALL_STATUS_REJECTED'];

// mulberry32, as in directory.mjs: the same history and changes on every machine.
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

const seconds = (s) => `${Math.round(s)}s`;
const durationSeconds = (text) => Number(String(text ?? '0s').replace(/s$/, '')) || 0;

// Waits for the next wake-up or the signal; a watcher's queue is drained in between.
function waitFor(watcher, signal) {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(signal.reason);
    const onAbort = () => { watcher.wake = null; reject(signal.reason); };
    watcher.wake = () => { signal.removeEventListener('abort', onAbort); watcher.wake = null; resolve(); };
    signal.addEventListener('abort', onAbort, { once: true });
  });
}

export function createDemoCallCentre({ seed = 1, users = 2000, changesPerSecond = 3, now = () => Date.now() } = {}) {
  const next = random(seed ^ 0x5eed);
  const directory = makeDirectory({ seed, users });
  const people = new Map();  // id -> {id, name, extension, departmentId, blocked}
  for (const a of accounts) {
    people.set(a.id, { id: a.id, name: a.name, extension: a.extension, departmentId: a.departmentId, blocked: false });
  }
  for (const u of directory.users) people.set(u.id, u);
  const departments = [
    ...directory.departments,
    { id: demoDepartment, title: 'Демо: первая линия', parentId: '' },
    { id: leadDepartment, title: 'Демо: руководители', parentId: '' },
  ];
  const passwords = new Map(accounts.map((a) => [a.id, a.password]));

  const started = now();
  const status = new Map();  // id -> {status, comment, changed (ms)}
  for (const a of accounts) status.set(a.id, { status: 'OPERATOR_STATUS_AVAILABLE', comment: '', changed: started });
  for (const u of directory.users) {
    status.set(u.id, { status: colleagueStatuses[Math.floor(next() * colleagueStatuses.length)], comment: '', changed: started });
  }

  const store = new Map();  // user id -> Map(key -> {value, revision})
  const queueIds = directory.queues.slice(0, 4).map((q) => q.id);
  const activity = new Map(accounts.map((a) => [a.id, new Map(queueIds.map((q, i) => [q, i % 2 === 0]))]));
  const waiting = new Map(directory.queues.map((q, i) => [q.id, i < 4 ? (i * 2) % 5 : 0]));

  // 200 calls of the last 30 days per account, every third with a recording.
  const history = new Map();
  const colleagues = directory.users.filter((u) => u.extension && !u.blocked);
  for (const a of accounts) {
    const calls = [];
    for (let i = 0; i < 200; ++i) {
      const created = started - Math.floor((i + 1) * 30 * 24 * 3600 * 1000 / 200) - Math.floor(next() * 3600 * 1000);
      const external = next() < 0.5;
      const inbound = next() < 0.6;
      const answered = next() < 0.8;
      const call = {
        callId: String(100000 + i),
        created: new Date(created).toISOString(),
        inbound,
        external,
        waiting: seconds(next() * 40),
        duration: seconds(answered ? 10 + next() * 600 : 0),
        status: answered ? callStatuses[i % 3] : callStatuses[3 + (i % 2)],
        queueId: inbound && external ? queueIds[i % queueIds.length] : '',
        hasRecord: answered && i % 3 === 0,
      };
      if (external) call.phone = `+7999${String(1000000 + Math.floor(next() * 8999999))}`;
      else call.userId = colleagues[Math.floor(next() * colleagues.length)].id;
      calls.push(call);
    }
    history.set(a.id, calls);
  }

  // Presence watchers: each holds the user ids it follows (null: everyone) and a queue of updates.
  const watchers = new Set();
  const queueWatchers = new Set();
  const publish = (userId) => {
    const presence = presenceOf[status.get(userId).status];
    for (const w of watchers) {
      if (w.userIds && !w.userIds.has(userId)) continue;
      w.pending.push({ userId, presence });
      w.wake?.();
    }
  };
  const publishWaits = (queueId) => {
    for (const w of queueWatchers) {
      if (w.queueIds && !w.queueIds.has(queueId)) continue;
      w.pending.push({ queueId, count: waiting.get(queueId) });
      w.wake?.();
    }
  };
  const setStatus = (userId, value, comment) => {
    status.set(userId, { status: value, comment: comment ?? '', changed: now() });
    publish(userId);
  };

  let ticker = null;
  const tick = () => {
    for (let i = 0; i < changesPerSecond; ++i) {
      const u = directory.users[Math.floor(next() * directory.users.length)];
      if (u) setStatus(u.id, colleagueStatuses[Math.floor(next() * colleagueStatuses.length)], '');
    }
    const q = queueIds[Math.floor(next() * queueIds.length)];
    if (q) {
      waiting.set(q, Math.max(0, waiting.get(q) + (next() < 0.5 ? -1 : 1)));
      publishWaits(q);
    }
  };

  const account = (id) => accounts.find((a) => a.id === id);

  // The user an Authorization header names, or DemoError "unauthenticated".
  function authenticate(authorization) {
    const match = /^Basic\s+(\S+)$/i.exec(String(authorization ?? ''));
    if (!match) throw new DemoError('unauthenticated', 'Authorization required.');
    const text = Buffer.from(match[1], 'base64').toString('utf8');
    const colon = text.indexOf(':');
    const user = colon < 0 ? '' : text.slice(0, colon);
    const password = colon < 0 ? '' : text.slice(colon + 1);
    const expected = passwords.get(user);
    const same = expected !== undefined && expected.length === password.length &&
      crypto.timingSafeEqual(Buffer.from(expected), Buffer.from(password));
    if (!same) throw new DemoError('unauthenticated', 'Invalid credentials.');
    return user;
  }

  const entries = (list, value) => Object.fromEntries(list.map((item) => [item.id, value(item)]));
  const chosen = (list, ids) => (ids && ids.length ? list.filter((item) => ids.includes(item.id)) : list);

  function statistics(userId, start, end) {
    const calls = history.get(userId).filter((c) => {
      const t = Date.parse(c.created);
      return (!start || t >= start) && (!end || t < end);
    });
    const count = (list) => {
      const answered = list.filter((c) => durationSeconds(c.duration) > 0);
      const talk = answered.reduce((s, c) => s + durationSeconds(c.duration), 0);
      return {
        callAnswered: answered.length,
        callSuccessful: answered.length,
        callTotal: list.length,
        talkTotal: seconds(talk),
        talkAvg: seconds(answered.length ? talk / answered.length : 0),
        ...(list.length ? { lastCall: list[0].created } : {}),
      };
    };
    const own = status.get(userId);
    return {
      queues: Object.fromEntries(queueIds.map((q) => [q, count(calls.filter((c) => c.queueId === q))])),
      manual: count(calls.filter((c) => !c.queueId)),
      statuses: { onBreakCount: 2, availableSumDuration: seconds((now() - own.changed) / 1000) },
      currentStatus: own.status,
      changed: new Date(own.changed).toISOString(),
    };
  }

  const unary = {
    [`${operatorService}/GetInfo`]: (user) => {
      const a = account(user);
      return {
        userId: a.id, name: a.name, extension: a.extension, departmentId: a.departmentId, managerId: a.managerId,
        postProcessing, spyDepartmentIds: a.spyDepartmentIds, queueAdmin: a.queueAdmin, reporter: false,
      };
    },
    [`${operatorService}/GetStatus`]: (user) => {
      const s = status.get(user);
      return { status: s.status, comment: s.comment, changed: new Date(s.changed).toISOString() };
    },
    [`${operatorService}/SetStatus`]: (user, req) => {
      if (!req.status || req.status === 'OPERATOR_STATUS_UNSPECIFIED') throw new DemoError('invalid_argument', 'A status is required.');
      setStatus(user, req.status, req.comment);
      return {};
    },
    [`${supervisorService}/SetUserStatus`]: (user, req) => {
      if (!status.has(req.userId ?? '')) throw new DemoError('not_found', 'No such user.');
      if (!req.status || req.status === 'OPERATOR_STATUS_UNSPECIFIED') throw new DemoError('invalid_argument', 'A status is required.');
      setStatus(req.userId, req.status, req.comment);
      return {};
    },
    [`${operatorService}/ListQueues`]: (user) => ({
      queues: Object.fromEntries(queueIds.map((q) => [q, {
        managed: true, active: activity.get(user).get(q), postProcessing,
      }])),
    }),
    [`${operatorService}/SetQueueActivity`]: (user, req) => {
      if (!activity.get(user).has(req.queueId ?? '')) throw new DemoError('not_found', 'No such queue.');
      activity.get(user).set(req.queueId, req.active === true);
      return {};
    },
    [`${operatorService}/ListData`]: (user, req) => {
      const own = store.get(user) ?? new Map();
      const keys = req.dataIds?.length ? req.dataIds : [...own.keys()];
      return { store: Object.fromEntries(keys.filter((k) => own.has(k)).map((k) => [k, own.get(k)])) };
    },
    [`${operatorService}/SaveData`]: (user, req) => {
      if (!store.has(user)) store.set(user, new Map());
      const own = store.get(user);
      const current = own.get(req.key ?? '')?.revision ?? 0;
      if ((req.revision ?? 0) !== current) throw new DemoError('aborted', 'Revision mismatch.');
      own.set(req.key ?? '', { value: req.value ?? {}, revision: current + 1 });
      return { revision: current + 1 };
    },
    [`${operatorService}/ListCalls`]: (user, req) => {
      const start = req.interval?.startTime ? Date.parse(req.interval.startTime) : 0;
      const end = req.interval?.endTime ? Date.parse(req.interval.endTime) : 0;
      const type = req.callType ?? 'CALL_TYPE_UNSPECIFIED';
      const calls = history.get(user).filter((c) => {
        const t = Date.parse(c.created);
        if ((start && t < start) || (end && t >= end)) return false;
        if (type === 'CALL_TYPE_INTERNAL' && c.external) return false;
        if (type === 'CALL_TYPE_INCOMING' && !(c.external && c.inbound)) return false;
        if (type === 'CALL_TYPE_OUTGOING' && !(c.external && !c.inbound)) return false;
        if (req.queueIds?.length && !req.queueIds.includes(c.queueId)) return false;
        if (req.statuses?.length && !req.statuses.includes(c.status)) return false;
        if (req.phoneNumber && !(c.phone ?? '').includes(req.phoneNumber)) return false;
        return true;
      });
      return { calls };
    },
    [`${operatorService}/ListStats`]: (user, req) => statistics(user,
      req.startTime ? Date.parse(req.startTime) : 0, req.endTime ? Date.parse(req.endTime) : 0),
    [`${operatorService}/SetPassword`]: (user, req) => {
      if (req.oldPassword !== passwords.get(user)) throw new DemoError('permission_denied', 'The current password is wrong.');
      if (!req.newPassword) throw new DemoError('invalid_argument', 'A new password is required.');
      passwords.set(user, req.newPassword);
      return {};
    },
    [`${audioService}/GenerateToken`]: () => ({
      token: crypto.randomBytes(16).toString('hex'),
      expires: new Date(now() + 3600 * 1000).toISOString(),
    }),
    [`${directoryService}/ListUsers`]: (user, req) => {
      const list = req.userIds?.length ? chosen([...people.values()], req.userIds) : [...people.values()].filter((p) => p.id !== user);
      return {
        users: entries(list, (u) => ({ name: u.name, extension: u.extension, departmentId: u.departmentId, blocked: u.blocked })),
      };
    },
    [`${directoryService}/ListDepartments`]: (user, req) => ({
      departments: entries(chosen(departments, req.departmentIds), (d) => ({ title: d.title, parentId: d.parentId })),
    }),
    [`${directoryService}/ListQueues`]: (user, req) => ({
      queues: entries(chosen(directory.queues, req.queueIds), (q) => ({ title: q.title, extension: q.extension, blocked: q.blocked })),
    }),
    [`${monitorService}/ListDepartments`]: (user) => ({ departmentIds: account(user).spyDepartmentIds }),
    [`${monitorService}/ListUserActiveCalls`]: () => ({ calls: [] }),
    ...withArchivedCampaignsUnlisted(withOutboundEditor(
      outboundCampaignDetailHandlers(outboundCampaignHandlers({ queues: directory.queues }), { users: directory.users }),
    )),
    ...taskHandlers({ queues: directory.queues, agentIds: ['bob', 'carol', ...colleagues.slice(0, 14).map((u) => u.id)] }),
    ...withInboundEditor(inboundCampaignHandlers({ queues: directory.queues, agentIds: ['bob', 'carol', ...colleagues.slice(0, 8).map((u) => u.id)] })),
    ...groupNumberHandlers({ queues: directory.queues, agentIds: ['bob', 'carol', ...colleagues.slice(0, 13).map((u) => u.id)] }),
    ...callLimitHandlers({ agentIds: ['bob', 'carol', ...colleagues.slice(0, 10).map((u) => u.id)] }),
  };

  // Sends what the watcher follows as it stands, then every change, until the client cancels.
  async function* follow(set, watcher, initial, signal) {
    set.add(watcher);
    try {
      for (const item of initial) yield item;
      for (;;) {
        while (watcher.pending.length) yield watcher.pending.shift();
        await waitFor(watcher, signal);
      }
    } finally {
      set.delete(watcher);
    }
  }

  const streams = {
    [`${monitorService}/WatchPresences`]: (user, req, signal) => {
      const ids = req.userIds?.length ? req.userIds.filter((id) => status.has(id)) : [...status.keys()].filter((id) => id !== user);
      const watcher = { userIds: req.userIds?.length ? new Set(ids) : null, pending: [], wake: null };
      const initial = ids.map((id) => ({ userId: id, presence: presenceOf[status.get(id).status] }));
      for (const q of req.queueIds ?? []) initial.push({ queueId: q, presence: 'MONITOR_PRESENCE_AVAILABLE' });
      return follow(watchers, watcher, initial, signal);
    },
    [`${monitorService}/WatchCalls`]: (user, req, signal) => {
      const ids = (req.userIds ?? []).filter((id) => status.has(id));
      const watcher = { userIds: new Set(ids), pending: [], wake: null };
      const initial = ids.map((id) => ({ userId: id, presence: presenceOf[status.get(id).status] }));
      return follow(watchers, watcher, initial, signal);
    },
    [`${monitorService}/WatchQueueWaits`]: (user, req, signal) => {
      const ids = req.queueIds?.length ? req.queueIds.filter((q) => waiting.has(q)) : queueIds;
      const watcher = { queueIds: new Set(ids), pending: [], wake: null };
      return follow(queueWatchers, watcher, ids.map((q) => ({ queueId: q, count: waiting.get(q) })), signal);
    },
    ...statusHistoryStreams({ status, people, seeded: accounts.filter((a) => a.departmentId === demoDepartment).map((a) => a.id), now }),
  };

  installDepartments({ unary, streams, watchers, follow, directory, status, presenceOf, next, now });
  installCallHistory({ unary, streams, people, history, directory, now });

  return {
    handles: (p) => p in unary || p in streams,
    streaming: (p) => p in streams,
    authenticate,
    // protobuf JSON of the answer; throws DemoError.
    call: (p, user, request) => unary[p](user, request),
    // An async iterable of protobuf JSON messages.
    watch: (p, user, request, signal) => streams[p](user, request, signal),
    // Starts the random changes (a few a second); stop() ends them.
    start: () => { if (!ticker && changesPerSecond > 0) ticker = setInterval(tick, 1000); },
    stop: () => { clearInterval(ticker); ticker = null; },
  };
}
