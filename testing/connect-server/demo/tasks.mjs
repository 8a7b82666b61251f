// The tasks of the demo call centre (the server's queues as the supervisor sees them): three queues,
// two of the directory's and one the directory does not know (so the tasks list shows its id and no
// number), each with its settings and its agents.
//   - QueueService.ListQueues: the counters of each task, counted over its managed agents;
//   - ListAgents: a task's managed agents with their statistics in it (calls, talk time, priority,
//     plan, last call; a paused agent is paused, the others alternate between active and offline);
//   - GetSettings and ListAgentSettings: what the task editor loads; SaveSettings and
//     SaveAgentSettings keep what it saves in memory for the run, so the next load shows it;
//   - ListAgentStats: each asked user's calls and talk time over every task, and in how many tasks
//     they work and pause.
//
//   import { taskHandlers } from './tasks.mjs';
//   const unary = { ...taskHandlers({ queues: directory.queues, agentIds: ['bob', 'carol'] }) };
const queueService = '/vexo.v1alpha6.QueueService';

// A queue the directory lacks.
export const demoUnlistedTaskId = 'q-night';

// [strategy, how many of the agents it starts with, the first of them, active, the plan of its k-th
//  agent (0: none)]; both agents of the night line have completed their plan.
const seed = [
  ['QUEUE_STRATEGY_PRIORITY', 12, 0, true, (k) => (k % 5 === 4 ? 0 : 10 + 5 * k)],
  ['QUEUE_STRATEGY_CALLS_ANSWERED', 8, 4, true, (k) => (k % 3 === 2 ? 0 : 20)],
  ['QUEUE_STRATEGY_RANDOM', 2, 1, false, () => 2],
];

const key = (id) => String(id ?? '').trim().toLowerCase();

export function taskHandlers({ queues, agentIds, now = () => Date.now() }) {
  const ids = [...queues.slice(0, 2).map((q) => q.id), demoUnlistedTaskId];
  const started = now();
  const tasks = ids.map((id, n) => {
    const [strategy, count, first, active, plan] = seed[n];
    const title = n < 2 ? (queues[n].title || id) : 'Ночная линия';
    const agents = new Map();  // user key -> {userId, managed, paused, priority, planSuccessfulCalls}
    for (let k = 0; k < count && k < agentIds.length; ++k) {
      const userId = agentIds[(first + k) % agentIds.length];
      agents.set(key(userId), {
        userId, managed: true, paused: k % 4 === 1, priority: (k * 3) % 10, planSuccessfulCalls: plan(k),
      });
    }
    return {
      id, active,
      settings: {
        title, strategy, postProcessTime: '10s', minCallDuration: '5s', minCallTransferredDuration: '15s',
        ...(n === 0 ? { maxWaitDuration: '120s' } : {}),
      },
      agents,
    };
  });
  const taskOf = (id) => tasks.find((t) => key(t.id) === key(id));

  // The statistics of an agent in a task: fixed by the task's and the agent's place, so that
  // every load shows the same figures.
  const statsOf = (task, agent) => {
    const n = tasks.indexOf(task);
    const k = agentIds.findIndex((id) => key(id) === key(agent.userId));
    // Every fifth agent has not called since the counters began.
    const idle = k % 5 === 3;
    const calls = idle ? 0 : 3 + (((n + 1) * 7 + k * 5) % 29);
    const status = agent.paused ? 'QUEUE_AGENT_STATUS_PAUSED'
      : (k + n) % 3 === 2 ? 'QUEUE_AGENT_STATUS_OFFLINE' : 'QUEUE_AGENT_STATUS_ACTIVE';
    return {
      callSuccessful: calls,
      durationTotal: `${calls * (95 + 13 * k)}s`,
      priority: agent.priority,
      ...(!idle ? { lastCall: new Date(started - (k + 1) * 47 * 60 * 1000 - n * 600 * 1000).toISOString() } : {}),
      status,
      planSuccessfulCalls: agent.planSuccessfulCalls,
    };
  };
  const managed = (task) => [...task.agents.values()].filter((a) => a.managed);

  return {
    [`${queueService}/ListQueues`]: () => ({
      queues: Object.fromEntries(tasks.map((task) => {
        const agents = managed(task).map((a) => statsOf(task, a));
        return [task.id, {
          agentsTotal: agents.length,
          agentsActive: agents.filter((a) => a.status === 'QUEUE_AGENT_STATUS_ACTIVE').length,
          agentsPaused: agents.filter((a) => a.status === 'QUEUE_AGENT_STATUS_PAUSED').length,
          agentsPlanCompleted: agents.filter((a) => a.planSuccessfulCalls > 0 && a.callSuccessful >= a.planSuccessfulCalls).length,
          strategy: task.settings.strategy,
        }];
      })),
    }),
    [`${queueService}/ListAgents`]: (user, req) => {
      const task = taskOf(req.queueId);
      if (!task) return { queueId: String(req.queueId ?? ''), agents: {}, active: false };
      return {
        queueId: task.id,
        active: task.active,
        agents: Object.fromEntries(managed(task).map((a) => [a.userId, statsOf(task, a)])),
      };
    },
    [`${queueService}/GetSettings`]: (user, req) => {
      const task = taskOf(req.queueId);
      return task ? { settings: task.settings } : { settings: { title: String(req.queueId ?? '') } };
    },
    [`${queueService}/ListAgentSettings`]: (user, req) => {
      const task = taskOf(req.queueId);
      if (!task) return { users: {} };
      return {
        users: Object.fromEntries([...task.agents.values()].map((a) => [a.userId, {
          managed: a.managed, paused: a.paused, priority: a.priority, planSuccessfulCalls: a.planSuccessfulCalls,
        }])),
      };
    },
    [`${queueService}/SaveSettings`]: (user, req) => {
      const task = taskOf(req.queueId);
      if (task && req.settings) task.settings = { ...req.settings };
      return {};
    },
    [`${queueService}/SaveAgentSettings`]: (user, req) => {
      const task = taskOf(req.queueId);
      if (!task) return {};
      // The whole composition is sent: an agent it leaves out no longer belongs to the task.
      task.agents = new Map(Object.entries(req.users ?? {}).map(([userId, s]) => [key(userId), {
        userId, managed: Boolean(s.managed), paused: Boolean(s.paused), priority: s.priority ?? 0,
        planSuccessfulCalls: s.planSuccessfulCalls ?? 0,
      }]));
      return {};
    },
    [`${queueService}/ListAgentStats`]: (user, req) => ({
      users: Object.fromEntries((req.userIds ?? []).map((userId) => {
        let calls = 0;
        let seconds = 0;
        let count = 0;
        let paused = 0;
        for (const task of tasks) {
          const agent = task.agents.get(key(userId));
          if (!agent || !agent.managed) continue;
          const stats = statsOf(task, agent);
          calls += stats.callSuccessful;
          seconds += Number(stats.durationTotal.replace(/s$/, ''));
          count += 1;
          if (agent.paused) paused += 1;
        }
        return [userId, { online: count > paused, callsTotal: calls, durationTotal: `${seconds}s`, queuesCount: count, queuesPaused: paused }];
      })),
    }),
  };
}
