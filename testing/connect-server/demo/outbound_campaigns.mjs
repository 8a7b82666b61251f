// The outbound campaigns of the demo call centre: twelve campaigns over the demo's queues, with
// the counters OutboundService.ListCampaigns gives and the titles DirectoryService.ListOutbound
// gives. Among them, started and stopped ones, one without customers, one the directory does not
// know (so the list shows its id) and one archived.
//
//   import { outboundCampaignHandlers } from './outbound_campaigns.mjs';
//   const unary = { ...outboundCampaignHandlers({ queues: directory.queues }) };
const outboundService = '/vexo.v1alpha6.OutboundService';
const directoryService = '/vexo.v1alpha6.DirectoryService';

// Fixed ids, in the form the server gives campaign ids.
const id = (n) => `0c0a0000-0000-4000-8000-${String(n).padStart(12, '0')}`;

// [title (none: the directory lacks it), active, customers total, waiting, completed,
//  agents total, paused, active, without calls, archived]
const seed = [
  ['Весенняя акция', true, 200, 80, 91, 6, 1, 4, 1, false],
  ['Опрос качества', true, 1200, 300, 640, 10, 2, 6, 3, false],
  ['Возврат клиентов', false, 450, 450, 0, 4, 0, 0, 0, false],
  ['Напоминание об оплате', true, 75, 10, 60, 3, 0, 3, 0, false],
  ['Новые тарифы', false, 0, 0, 0, 2, 0, 0, 0, false],
  ['Продление договоров', true, 320, 120, 150, 5, 2, 2, 1, false],
  ['Доставка: подтверждение', true, 900, 20, 845, 8, 1, 7, 2, false],
  ['Обратная связь VIP', false, 40, 12, 25, 2, 0, 1, 1, false],
  [null, true, 60, 30, 20, 3, 1, 1, 0, false],
  ['Приглашение на вебинар', false, 150, 150, 0, 0, 0, 0, 0, false],
  ['Зимняя распродажа', false, 500, 0, 410, 4, 0, 0, 0, true],
  ['Партнёрская программа', true, 30, 5, 24, 4, 3, 2, 1, false],
];

export function outboundCampaignHandlers({ queues }) {
  const queueIds = queues.slice(0, 6).map((q) => q.id);
  const campaigns = seed.map(([title, active, total, waiting, completed, agents, paused, working, noCalls, archived], i) => ({
    id: id(i + 1), title, archived, queueId: queueIds[i % queueIds.length],
    counters: {
      active, customersTotal: total, customersWaiting: waiting, customersCompleted: completed,
      agentsTotal: agents, agentsPaused: paused, agentsActive: working, agentsNoCalls: noCalls,
    },
  }));
  const chosen = (ids) => (ids?.length ? campaigns.filter((c) => ids.includes(c.id)) : campaigns);
  const entries = (list, value) => Object.fromEntries(list.map((c) => [c.id, value(c)]));
  return {
    [`${outboundService}/ListCampaigns`]: () => ({
      outbound: entries(campaigns, (c) => ({ ...c.counters, queueId: c.queueId })),
    }),
    [`${directoryService}/ListOutbound`]: (user, req) => ({
      outbound: entries(chosen(req.outboundIds).filter((c) => c.title !== null),
        (c) => ({ title: c.title, archived: c.archived })),
    }),
  };
}
