// The status history of the demo call centre: ReportService.LogStatuses over the intervals the
// demo records. Every status change (SetStatus, a supervisor's SetUserStatus, the generator's
// changes) ends the user's running interval and starts the next one; the running interval is
// reported up to now. The operators of alice's departments also get a seeded past week: working
// days from 09:00 to 18:00 local time with calls, post-processing, two breaks and a lunch.
//
//   import { statusHistoryStreams } from './status_history.mjs';
//   const streams = { ...statusHistoryStreams({ status, people, seeded: ['bob', 'carol'], now }) };
//
// It follows the changes by wrapping `status.set` of the demo's status map, so the demo's own code
// stays as it is. Answers come in batches of 500 intervals.
const reportService = '/vexo.report.v1beta2.ReportService';
const batchSize = 500;

const seconds = (ms) => `${Math.max(0, Math.round(ms / 1000))}s`;

// One working day's plan: [status, minutes, comment].
const dayPlan = [
  ['OPERATOR_STATUS_AVAILABLE', 35], ['OPERATOR_STATUS_ON_CALL', 12], ['OPERATOR_STATUS_POST_PROCESSING', 3],
  ['OPERATOR_STATUS_AVAILABLE', 40], ['OPERATOR_STATUS_ON_BREAK', 15, 'Кофе'],
  ['OPERATOR_STATUS_ON_CALL', 25], ['OPERATOR_STATUS_POST_PROCESSING', 5], ['OPERATOR_STATUS_AVAILABLE', 45],
  ['OPERATOR_STATUS_ON_BREAK', 60, 'Обед'], ['OPERATOR_STATUS_ON_CALL', 30],
  ['OPERATOR_STATUS_NOT_DISTURB', 20, 'Обучение'], ['OPERATOR_STATUS_AVAILABLE', 50],
  ['OPERATOR_STATUS_ON_BREAK', 10], ['OPERATOR_STATUS_ON_CALL', 40], ['OPERATOR_STATUS_POST_PROCESSING', 5],
  ['OPERATOR_STATUS_AVAILABLE', 45],
];

function seedWeek(intervals, userIds, started) {
  const today = new Date(started);
  today.setHours(0, 0, 0, 0);
  for (let back = 7; back >= 1; --back) {
    const day = new Date(today);
    day.setDate(day.getDate() - back);
    if (day.getDay() === 0 || day.getDay() === 6) continue;
    userIds.forEach((userId, n) => {
      let at = new Date(day);
      at.setHours(9, n * 7, 0, 0);
      for (const [status, minutes, comment] of dayPlan) {
        const duration = (minutes + ((back + n) % 3)) * 60 * 1000;
        intervals.push({ userId, status, comment, start: at.getTime(), duration });
        at = new Date(at.getTime() + duration);
      }
      intervals.push({ userId, status: 'OPERATOR_STATUS_OFFLINE', start: at.getTime(), duration: 15 * 3600 * 1000 - (at.getTime() - day.getTime() - 9 * 3600 * 1000) });
    });
  }
}

export function statusHistoryStreams({ status, people, seeded = [], now = () => Date.now() }) {
  const intervals = [];  // ended ones: {userId, status, comment, start, duration}
  seedWeek(intervals, seeded.filter((id) => people.has(id)), now());

  const set = status.set.bind(status);
  status.set = (userId, value) => {
    const previous = status.get(userId);
    if (previous) {
      intervals.push({ userId, status: previous.status, comment: previous.comment || undefined,
        start: previous.changed, duration: Math.max(0, value.changed - previous.changed) });
    }
    return set(userId, value);
  };

  const asLog = (i) => {
    const log = { userId: i.userId, status: i.status, created: new Date(i.start).toISOString(), duration: seconds(i.duration) };
    if (i.comment) log.comment = i.comment;
    return log;
  };

  return {
    [`${reportService}/LogStatuses`]: async function* (user, req) {
      const start = req.startTime ? Date.parse(req.startTime) : 0;
      const end = req.endTime ? Date.parse(req.endTime) : Number.MAX_SAFE_INTEGER;
      const users = new Set(req.userIds ?? []);
      const statuses = req.statuses?.length ? new Set(req.statuses) : null;
      const limit = req.limit || Number.MAX_SAFE_INTEGER;
      const at = now();
      const running = [...users].filter((id) => status.has(id)).map((id) => {
        const s = status.get(id);
        return { userId: id, status: s.status, comment: s.comment || undefined, start: s.changed, duration: at - s.changed };
      });
      const chosen = [...intervals, ...running]
        .filter((i) => users.has(i.userId) && i.start >= start && i.start < end && (!statuses || statuses.has(i.status)))
        .sort((a, b) => a.start - b.start)
        .slice(0, limit);
      for (let i = 0; i < chosen.length; i += batchSize) yield { statuses: chosen.slice(i, i + batchSize).map(asLog) };
    },
  };
}
