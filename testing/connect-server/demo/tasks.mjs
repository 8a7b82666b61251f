// The tasks of the demo call centre (the server's queues as the supervisor sees them): the counters
// QueueService.ListQueues gives for three queues, two of the directory's and one the directory does
// not know (so the tasks list shows its id and no number).
//
//   import { taskHandlers } from './tasks.mjs';
//   const unary = { ...taskHandlers({ queues: directory.queues }) };
const queueService = '/vexo.v1alpha6.QueueService';

// A queue the directory lacks.
export const demoUnlistedTaskId = 'q-night';

// [agents total, active, paused, completed the plan, strategy]
const counters = [
  [6, 3, 1, 2, 'QUEUE_STRATEGY_PRIORITY'],
  [10, 4, 2, 3, 'QUEUE_STRATEGY_CALLS_ANSWERED'],
  [2, 0, 0, 2, 'QUEUE_STRATEGY_RANDOM'],
];

export function taskHandlers({ queues }) {
  const ids = [...queues.slice(0, 2).map((q) => q.id), demoUnlistedTaskId];
  const tasks = Object.fromEntries(ids.map((id, i) => {
    const [total, active, paused, done, strategy] = counters[i];
    return [id, { agentsTotal: total, agentsActive: active, agentsPaused: paused, agentsPlanCompleted: done, strategy }];
  }));
  return {
    [`${queueService}/ListQueues`]: () => ({ queues: tasks }),
  };
}
