// The task editor's procedures of the demo call centre, over the tasks of tasks.mjs:
// QueueService.GetSettings and SaveSettings, ListAgentSettings and SaveAgentSettings. Until saved, a
// task's settings come from its list entry (the strategy) and the directory's queue title, and its
// agents are a few of the given users (the first task also one id the directory does not know);
// saves replace them in memory.
//
//   import { taskEditorHandlers } from './task_editor.mjs';
//   const unary = { ...taskEditorHandlers({ queues: directory.queues, agentIds: ['bob', 'carol'] }) };
import { taskHandlers } from './tasks.mjs';

const queueService = '/vexo.v1alpha6.QueueService';

class TaskEditorError extends Error {
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

export function taskEditorHandlers({ queues, agentIds }) {
  const listed = taskHandlers({ queues })[`${queueService}/ListQueues`]().queues;
  const taskIds = Object.keys(listed);
  // Per task id: saved settings, saved agent settings (user id -> settings).
  const settings = new Map();
  const agents = new Map();

  const existing = (req) => {
    const id = (req.queueId ?? '').trim();
    if (!id) throw new TaskEditorError('invalid_argument', 'queue_id is required.');
    if (!taskIds.includes(id)) throw new TaskEditorError('not_found', `Queue ${id} not found.`);
    return id;
  };
  const seedSettings = (id) => {
    const index = taskIds.indexOf(id);
    const other = taskIds[(index + 1) % taskIds.length];
    return {
      title: queues.find((q) => q.id === id)?.title ?? id,
      strategy: listed[id].strategy,
      minCallDuration: '10s',
      postProcessTime: '15s',
      ...(index === 0 ? { maxWaitDuration: '120s', nextQueueId: other } : {}),
    };
  };
  const seedAgents = (id) => {
    const index = taskIds.indexOf(id);
    const ids = agentIds.slice(index * 2, index * 2 + 5);
    if (index === 0) ids.push('former-agent');
    return Object.fromEntries(ids.map((userId, i) => [userId, {
      managed: i % 2 === 0, paused: i === 1, priority: 1 + (i % 3), planSuccessfulCalls: 5 * i,
    }]));
  };

  return {
    [`${queueService}/GetSettings`]: (user, req) => {
      const id = existing(req);
      return { settings: settings.get(id) ?? seedSettings(id) };
    },
    [`${queueService}/SaveSettings`]: (user, req) => {
      const id = existing(req);
      const s = req.settings ?? {};
      if (!s.title?.trim()) throw new TaskEditorError('invalid_argument', 'title is required.');
      settings.set(id, s);
      return {};
    },
    [`${queueService}/ListAgentSettings`]: (user, req) => {
      const id = existing(req);
      return { users: agents.get(id) ?? seedAgents(id) };
    },
    [`${queueService}/SaveAgentSettings`]: (user, req) => {
      const id = existing(req);
      agents.set(id, { ...(req.users ?? {}) });
      return {};
    },
  };
}
