// One outbound campaign of the demo call centre in detail, over the campaigns of
// outbound_campaigns.mjs: the agents of each campaign's queue with their call counters and
// durations (OutboundService.ListAgents), a stored calling list per campaign (ListCustomers; the
// first campaign holds 300 customers, the one seeded without customers none, the others a few), switching a campaign on and off
// (SetActivity), and adding (AddCustomers with the policies replace, ignore and clear) and removing
// (RemoveCustomers) customers, an added one stamped as changed at that moment. ListCampaigns answers
// the counters of the stored lists and the activity last set.
//
//   import { outboundCampaignDetailHandlers } from './outbound_campaign_detail.mjs';
//   const unary = { ...outboundCampaignDetailHandlers(outboundCampaignHandlers({ queues }), { users }) };
import { DemoError } from './call_centre.mjs';

const outboundService = '/vexo.v1alpha6.OutboundService';
const agentStatuses = ['AGENT_STATUS_ACTIVE', 'AGENT_STATUS_ACTIVE', 'AGENT_STATUS_PAUSED', 'AGENT_STATUS_OFFLINE',
  'AGENT_STATUS_NOT_IN_TASK'];
const customerStatuses = ['OUTBOUND_CUSTOMER_STATUS_WAITING', 'OUTBOUND_CUSTOMER_STATUS_WAITING',
  'OUTBOUND_CUSTOMER_STATUS_COMPLETED', 'OUTBOUND_CUSTOMER_STATUS_FAILED', 'OUTBOUND_CUSTOMER_STATUS_CANCELED',
  'OUTBOUND_CUSTOMER_STATUS_UNSPECIFIED'];
const policies = { ON_CONFLICT_REPLACE: 'replace', ON_CONFLICT_IGNORE: 'ignore', ON_CONFLICT_CLEAR: 'clear' };
const seedTime = Date.UTC(2026, 2, 2, 9, 0, 0);
const names = ['Иван Петров', 'Мария Соколова', 'Олег Смирнов', 'Анна Кузнецова', 'Пётр Волков', ''];

const iso = (ms) => new Date(ms).toISOString();

function seedCustomers(campaignIndex, count) {
  const customers = new Map();
  for (let i = 0; i < count; ++i) {
    const phone = `+7900${String(campaignIndex * 1000 + i).padStart(7, '0')}`;
    customers.set(`cust-${campaignIndex}-${i}`, {
      phone,
      name: names[i % names.length],
      comment: i % 7 === 0 ? 'Перезвонить вечером' : '',
      attempts: i % 4,
      status: customerStatuses[i % customerStatuses.length],
      ...(i % 5 === 4 ? {} : { changed: iso(seedTime + i * 60000) }),
      created: iso(seedTime - 86400000),
      phones: i % 3 === 0 ? [phone, `+7800${String(i).padStart(7, '0')}`] : [phone],
      currentIndex: 0,
    });
  }
  return customers;
}

function seedAgents(campaignIndex, users) {
  const count = 2 + (campaignIndex % 4);
  const agents = {};
  for (let j = 0; j < count && users.length; ++j) {
    const user = users[(campaignIndex * 20 + j) % users.length];
    const calls = (campaignIndex * 7 + j * 13) % 40;
    agents[user.id] = {
      status: agentStatuses[(campaignIndex + j) % agentStatuses.length],
      callsSuccessful: calls,
      callsUnsuccessful: (calls * 3) % 11,
      callsCanceled: j % 3,
      callsShort: (j * 5) % 4,
      callsTransferCompleted: j % 2,
      callsTransferAccepted: (j + 1) % 2,
      ...(calls === 0 ? {} : { durationTotal: `${calls * 95}s`, durationP90: `${120 + j * 15}s` }),
      ...(j % 3 === 2 ? {} : { waitingMedian: `${8 + j}s` }),
    };
  }
  return agents;
}

export function outboundCampaignDetailHandlers(base, { users }) {
  const listCampaigns = base[`${outboundService}/ListCampaigns`];
  const campaigns = new Map();
  Object.entries(listCampaigns().outbound).forEach(([id, summary], i) => {
    campaigns.set(id, {
      queueId: summary.queueId,
      active: summary.active,
      counters: summary,
      agents: seedAgents(i, users),
      // The campaign the list shows without customers keeps an empty list.
      customers: seedCustomers(i, i === 0 ? 300 : summary.customersTotal === 0 ? 0 : 3 + (i % 5)),
    });
  });
  const campaign = (id) => {
    const found = campaigns.get(id ?? '');
    if (!found) throw new DemoError('not_found', 'Outbound campaign not found.');
    return found;
  };
  const counted = (c) => {
    const list = [...c.customers.values()];
    const count = (status) => list.filter((x) => x.status === status).length;
    return {
      ...c.counters,
      active: c.active,
      customersTotal: list.length,
      customersWaiting: count('OUTBOUND_CUSTOMER_STATUS_WAITING'),
      customersCompleted: count('OUTBOUND_CUSTOMER_STATUS_COMPLETED'),
    };
  };

  return {
    ...base,
    [`${outboundService}/ListCampaigns`]: () => ({
      outbound: Object.fromEntries([...campaigns].map(([id, c]) => [id, counted(c)])),
    }),
    [`${outboundService}/ListAgents`]: (user, req) => {
      const c = campaign(req.outboundId);
      return { queueId: c.queueId, agents: c.agents, active: c.active };
    },
    [`${outboundService}/ListCustomers`]: (user, req) => ({
      customers: Object.fromEntries(campaign(req.outboundId).customers),
    }),
    [`${outboundService}/SetActivity`]: (user, req) => {
      const c = campaign(req.outboundId);
      c.active = Boolean(req.active);
      return { active: c.active };
    },
    [`${outboundService}/AddCustomers`]: (user, req) => {
      const c = campaign(req.outboundId);
      const policy = policies[req.onConflict];
      if (!policy) throw new DemoError('invalid_argument', 'A conflict policy is required.');
      if (policy === 'clear') c.customers.clear();
      for (const add of req.customers ?? []) {
        if (!add.customerId || !add.phone) throw new DemoError('invalid_argument', 'A customer id and phone are required.');
        if (policy === 'ignore' && c.customers.has(add.customerId)) continue;
        const phones = [add.phone, ...(add.otherPhones ?? [])];
        // Changed now: a fresh import heads the list in its default order, by change.
        c.customers.set(add.customerId, {
          phone: add.phone, name: add.name ?? '', comment: add.comment ?? '', attempts: 0,
          status: 'OUTBOUND_CUSTOMER_STATUS_WAITING', changed: new Date().toISOString(),
          ...(add.created ? { created: add.created } : {}),
          phones, currentIndex: 0,
        });
      }
      return {};
    },
    [`${outboundService}/RemoveCustomers`]: (user, req) => {
      const c = campaign(req.outboundId);
      for (const id of req.customerIds ?? []) c.customers.delete(id);
      return {};
    },
  };
}
