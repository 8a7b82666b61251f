// The supervisor's departments in the demo call centre: what MonitorService answers a supervisor
// who watches departments, and the live calls of the operators being watched.
//
//   - ListDepartments: alice watches the first line (bob and carol) and every department that holds
//     the generated colleagues, so her departments page has a real load; bob and carol watch none;
//   - WatchCalls: for the users it names, their presence as it stands and their active calls, then
//     every presence change and every call that starts, is answered or ends;
//   - a call generator that, while someone watches, starts and ends a few calls a second among the
//     watched users, with colleagues and phone numbers as the other party, and the seed's queues and
//     outbound campaigns;
//   - ListUserActiveCalls: the same calls of one user.
//
//   import { installDepartments } from './departments.mjs';
//   installDepartments({ unary, streams, watchers, follow, directory, status, presenceOf, next, now });
const monitorService = '/vexo.v1alpha6.MonitorService';
const outboundService = '/vexo.v1alpha6.OutboundService';

const callsPerSecond = 4;
const maxCallsPerUser = 3;

export function installDepartments({ unary, streams, watchers, follow, directory, status, presenceOf, next, now,
  tickMs = 250 }) {
  const generatedDepartments = [...new Set(directory.users.map((u) => u.departmentId).filter(Boolean))];
  const listDepartments = unary[`${monitorService}/ListDepartments`];
  const queueIds = directory.queues.filter((q) => !q.blocked).map((q) => q.id);
  const campaignIds = Object.keys(unary[`${outboundService}/ListCampaigns`]?.()?.outbound ?? {});
  const colleagues = directory.users.filter((u) => !u.blocked).map((u) => u.id);

  const active = new Map();  // user id -> Map(call id -> call)
  let callNumber = 0;
  let timer = null;

  const callWatchers = () => [...watchers].filter((w) => w.calls);
  const deliver = (userId, event) => {
    for (const w of callWatchers()) {
      if (!w.userIds.has(userId)) continue;
      w.pending.push({ userId, ...event });
      w.wake?.();
    }
  };

  const makeCall = (userId) => {
    const call = { callId: `demo-call-${++callNumber}`, inbound: next() < 0.6, created: new Date(now()).toISOString() };
    if (next() < 0.3) {
      const other = colleagues[Math.floor(next() * colleagues.length)];
      call.userId = other && other !== userId ? other : 'bob';
    } else {
      call.phone = `+7999${String(1000000 + Math.floor(next() * 8999999))}`;
    }
    if (queueIds.length && next() < 0.6) call.queueId = queueIds[Math.floor(next() * queueIds.length)];
    if (campaignIds.length && next() < 0.3) call.outboundId = campaignIds[Math.floor(next() * campaignIds.length)];
    return call;
  };

  const tick = () => {
    const watched = [...new Set(callWatchers().flatMap((w) => [...w.userIds]))];
    if (!watched.length) return;
    const changes = Math.max(1, Math.round((callsPerSecond * tickMs) / 1000));
    for (let i = 0; i < changes; ++i) {
      const userId = watched[Math.floor(next() * watched.length)];
      const calls = active.get(userId) ?? new Map();
      const ringing = [...calls.values()].find((c) => !c.answered);
      if (ringing && next() < 0.6) {
        ringing.answered = new Date(now()).toISOString();
        deliver(userId, { activeCall: { ...ringing } });
      } else if (calls.size && (calls.size >= maxCallsPerUser || next() < 0.5)) {
        const [callId] = calls.keys();
        calls.delete(callId);
        if (!calls.size) active.delete(userId);
        deliver(userId, { endedCallId: callId });
      } else {
        const call = makeCall(userId);
        calls.set(call.callId, call);
        active.set(userId, calls);
        deliver(userId, { activeCall: { ...call } });
      }
    }
  };

  // The generator runs only while a calls stream is open, and never keeps the process alive.
  const startGenerator = () => {
    if (timer) return;
    timer = setInterval(() => {
      if (!callWatchers().length) {
        clearInterval(timer);
        timer = null;
        return;
      }
      tick();
    }, tickMs);
    timer.unref?.();
  };

  unary[`${monitorService}/ListDepartments`] = (user) => {
    const own = listDepartments(user).departmentIds ?? [];
    return { departmentIds: user === 'alice' ? [...own, ...generatedDepartments] : own };
  };
  unary[`${monitorService}/ListUserActiveCalls`] = (user, req) => ({
    calls: [...(active.get(req.userId ?? '')?.values() ?? [])],
  });
  streams[`${monitorService}/WatchCalls`] = (user, req, signal) => {
    const ids = (req.userIds ?? []).filter((id) => status.has(id));
    const watcher = { userIds: new Set(ids), pending: [], wake: null, calls: true };
    const initial = ids.map((id) => ({ userId: id, presence: presenceOf[status.get(id).status] }));
    for (const id of ids) {
      for (const call of active.get(id)?.values() ?? []) initial.push({ userId: id, activeCall: call });
    }
    startGenerator();
    return follow(watchers, watcher, initial, signal);
  };
}
