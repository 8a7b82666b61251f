// The group numbers of the demo call centre: the counters GroupService.ListGroups gives for six of
// the demo's queues and one queue the directory does not know (so the list shows its id and its own
// number), and their agents (GroupService.ListAgents), one group with none.
//
//   import { groupNumberHandlers } from './group_numbers.mjs';
//   const unary = { ...groupNumberHandlers({ queues: directory.queues, agentIds: ['bob', 'carol'] }) };
const groupService = '/vexo.v1alpha6.GroupService';

// A group number whose queue the directory lacks.
export const demoUnlistedGroupId = 'q-reserve';

// [queue (index into the demo's queues, or none: the unlisted one), own extension, agents,
//  received, transferred, lost, successful, plan completed]
const seed = [
  [0, '', 15, 640, 38, 21, 590, 6],
  [1, '', 6, 210, 12, 9, 190, 2],
  [2, '8800', 4, 95, 4, 6, 80, 4],
  [3, '', 0, 12, 0, 3, 9, 0],
  [4, '', 3, 48, 5, 2, 40, 1],
  [5, '', 2, 0, 0, 0, 0, 0],
  [null, '5099', 2, 30, 1, 4, 25, 1],
];

const statuses = ['AGENT_STATUS_ACTIVE', 'AGENT_STATUS_ACTIVE', 'AGENT_STATUS_PAUSED', 'AGENT_STATUS_OFFLINE',
  'AGENT_STATUS_NOT_IN_TASK'];

export function groupNumberHandlers({ queues, agentIds }) {
  const groups = seed.map(([queue, extension, agents, received, transferred, lost, successful, done], n) => {
    const list = agentIds.slice(0, agents);
    const state = list.map((userId, k) => statuses[(n + k) % statuses.length]);
    const count = (s) => state.filter((x) => x === s).length;
    return {
      id: queue === null ? demoUnlistedGroupId : queues[queue].id,
      counters: {
        extension, callsReceived: received, callsAcceptedTransfer: transferred, callsLost: lost,
        callsSuccessful: successful, agentsTotal: agents, agentsActive: count('AGENT_STATUS_ACTIVE'),
        agentsPaused: count('AGENT_STATUS_PAUSED'), agentsPlanCompleted: done, agentsNoCalls: 0,
      },
      agents: Object.fromEntries(list.map((userId, k) => [userId, {
        status: state[k],
        callsSuccessful: Math.floor(successful / (k + 2)),
        callsUnsuccessful: (n + k) % 4,
        callsCanceled: (n + 2 * k) % 3,
        callsShort: k % 2,
        callsTransferCompleted: Math.floor(transferred / (k + 3)),
        callsTransferAccepted: k % 3,
        durationTotal: `${900 + 137 * k}s`,
        // A new agent has no call yet to measure.
        ...(k === agents - 1 && agents > 3 ? {} : { durationP90: `${95 + 11 * k}s`, waitingMedian: `${4 + k}s` }),
      }])),
    };
  });
  return {
    [`${groupService}/ListGroups`]: () => ({
      queues: Object.fromEntries(groups.map((g) => [g.id, g.counters])),
    }),
    [`${groupService}/ListAgents`]: (user, req) => {
      const wanted = String(req.queueId ?? '').trim();
      const group = groups.find((g) => g.id === wanted);
      if (!group) return { queueId: wanted, agents: {}, active: false };
      return { queueId: group.id, agents: group.agents, active: true };
    },
  };
}
