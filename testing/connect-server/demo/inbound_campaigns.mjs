// The inbound campaigns of the demo call centre: eight campaigns with the counters
// InboundService.ListCampaigns gives, their agents (InboundService.ListAgents) and the titles
// DirectoryService.ListInbound gives. Two campaigns share the second queue, one has no queue, one
// is archived in the directory and one the directory does not know (so the list shows its id).
// Their queues are the demo's first ones, whose waiting counts MonitorService.WatchQueueWaits
// changes with the demo's call generator.
//
//   import { inboundCampaignHandlers } from './inbound_campaigns.mjs';
//   const unary = { ...inboundCampaignHandlers({ queues: directory.queues, agentIds: ['bob', 'carol'] }) };
const inboundService = '/vexo.v1alpha6.InboundService';
const directoryService = '/vexo.v1alpha6.DirectoryService';

// Fixed ids, in the form the server gives campaign ids.
const id = (n) => `1c0a0000-0000-4000-8000-${String(n).padStart(12, '0')}`;

// [title (none: the directory lacks it), queue (index into the demo's queues, or none), archived,
//  received, lost, successful, transferred, agents total, paused, active, without calls, plan completed]
const seed = [
  ['Горячая линия', 1, false, 420, 12, 380, 28, 6, 1, 4, 0, 2],
  ['Горячая линия: VIP', 1, false, 85, 1, 80, 4, 3, 0, 2, 1, 1],
  ['Техническая поддержка', 0, false, 260, 30, 210, 20, 5, 2, 2, 1, 0],
  ['Продажи', 2, false, 140, 9, 120, 11, 4, 1, 3, 0, 1],
  ['Возвраты', 3, false, 60, 6, 50, 4, 2, 0, 1, 1, 0],
  ['Старая акция', 4, true, 0, 0, 0, 0, 0, 0, 0, 0, 0],
  ['Обратный звонок', null, false, 30, 3, 25, 2, 2, 1, 0, 1, 0],
  [null, 5, false, 12, 2, 9, 1, 1, 0, 1, 0, 0],
];

const statuses = ['AGENT_STATUS_ACTIVE', 'AGENT_STATUS_PAUSED', 'AGENT_STATUS_OFFLINE', 'AGENT_STATUS_NOT_IN_TASK'];

export function inboundCampaignHandlers({ queues, agentIds }) {
  const campaigns = seed.map(([title, queue, archived, received, lost, successful, transferred,
    agents, paused, active, noCalls, planCompleted], i) => ({
    id: id(i + 1), title, archived, queueId: queue === null ? '' : queues[queue].id,
    counters: {
      callsReceived: received, callsLost: lost, callSuccessful: successful, callTransferred: transferred,
      agentsTotal: agents, agentsPaused: paused, agentsActive: active, agentsNoCalls: noCalls,
      agentsPlanCompleted: planCompleted,
    },
  }));
  const chosen = (ids) => (ids?.length ? campaigns.filter((c) => ids.includes(c.id)) : campaigns);
  const entries = (list, value) => Object.fromEntries(list.map((c) => [c.id, value(c)]));
  // A campaign's agents: as many of the given ones as its counters name, their calls shared out.
  const agentsOf = (c, n) => {
    const list = agentIds.slice(0, Math.max(0, c.counters.agentsTotal));
    return Object.fromEntries(list.map((userId, k) => [userId, {
      status: statuses[(n + k) % statuses.length],
      callsSuccessful: Math.floor(c.counters.callSuccessful / (k + 2)),
      callsUnsuccessful: k,
      callsCanceled: (n + k) % 3,
      callsShort: k % 2,
      callsTransferCompleted: Math.floor(c.counters.callTransferred / (k + 3)),
      callsTransferAccepted: k,
      durationTotal: `${600 + 90 * k}s`,
      durationP90: `${120 + 10 * k}s`,
      waitingMedian: `${5 + k}s`,
    }]));
  };
  return {
    [`${inboundService}/ListCampaigns`]: () => ({
      inbound: entries(campaigns, (c) => ({ ...c.counters, queueId: c.queueId })),
    }),
    [`${inboundService}/ListAgents`]: (user, req) => {
      const n = campaigns.findIndex((c) => c.id.toLowerCase() === String(req.inboundId ?? '').trim().toLowerCase());
      if (n < 0) return { queueId: '', agents: {} };
      return { queueId: campaigns[n].queueId, agents: agentsOf(campaigns[n], n) };
    },
    [`${directoryService}/ListInbound`]: (user, req) => ({
      inbound: entries(chosen(req.inboundIds).filter((c) => c.title !== null),
        (c) => ({ title: c.title, archived: c.archived })),
    }),
  };
}
