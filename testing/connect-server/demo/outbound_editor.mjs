// The outbound campaign editor's procedures of the demo call centre, over the campaigns of
// outbound_campaigns.mjs: OutboundService.GetSettings and SaveSettings (an upsert: an unknown id
// makes a new campaign, which then shows in ListCampaigns and DirectoryService.ListOutbound),
// GetScheduler and SaveScheduler, and Archive (the directory entry is then archived). The seed
// campaigns answer settings made from their list entries and a weekday schedule until saved.
//
//   import { withOutboundEditor } from './outbound_editor.mjs';
//   const unary = { ...withOutboundEditor(outboundCampaignHandlers({ queues: directory.queues })) };
const outboundService = '/vexo.v1alpha6.OutboundService';
const directoryService = '/vexo.v1alpha6.DirectoryService';
const listCampaigns = `${outboundService}/ListCampaigns`;
const listOutbound = `${directoryService}/ListOutbound`;

class EditorError extends Error {
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

const weekdays = { mon: true, tue: true, wed: true, thu: true, fri: true };
const defaultScheduler = () => ({
  tasks: [{ days: weekdays, range: { startTime: { hours: 9 }, endTime: { hours: 18 } } }],
});
const zeroCounters = {
  active: false, customersTotal: 0, customersWaiting: 0, customersCompleted: 0,
  agentsTotal: 0, agentsPaused: 0, agentsActive: 0, agentsNoCalls: 0,
};

export function withOutboundEditor(seedHandlers) {
  const seedList = seedHandlers[listCampaigns];
  const seedDirectory = seedHandlers[listOutbound];
  const seedIds = new Set(Object.keys(seedList().outbound));
  // Per campaign id: saved settings, saved scheduler; archived ids.
  const settings = new Map();
  const schedulers = new Map();
  const archived = new Set();

  const known = (id) => seedIds.has(id) || settings.has(id);
  const required = (req) => {
    const id = (req.outboundId ?? '').trim();
    if (!id) throw new EditorError('invalid_argument', 'outbound_id is required.');
    return id;
  };
  const existing = (req) => {
    const id = required(req);
    if (!known(id)) throw new EditorError('not_found', `Outbound campaign ${id} not found.`);
    return id;
  };
  const seedSettings = (id) => {
    const entry = seedList().outbound[id];
    const title = seedDirectory(null, { outboundIds: [id] }).outbound[id]?.title ?? '';
    return {
      title, queueId: entry.queueId, newestFirst: true, maxAttempts: 3, delay: '120s',
      maxConcurrent: 2, concurrentCoefficient: 1, talkMin: '0s',
    };
  };

  return {
    ...seedHandlers,
    [listCampaigns]: (user, req) => {
      const outbound = { ...seedList(user, req).outbound };
      for (const [id, s] of settings) outbound[id] = { ...(outbound[id] ?? zeroCounters), queueId: s.queueId };
      return { outbound };
    },
    [listOutbound]: (user, req) => {
      const outbound = { ...seedDirectory(user, req).outbound };
      const wanted = (id) => !req.outboundIds?.length || req.outboundIds.includes(id);
      for (const [id, s] of settings) if (wanted(id)) outbound[id] = { ...outbound[id], title: s.title };
      for (const id of archived) if (outbound[id]) outbound[id] = { ...outbound[id], archived: true };
      return { outbound };
    },
    [`${outboundService}/GetSettings`]: (user, req) => {
      const id = existing(req);
      return { settings: settings.get(id) ?? seedSettings(id) };
    },
    [`${outboundService}/SaveSettings`]: (user, req) => {
      const id = required(req);
      const s = req.settings ?? {};
      if (!s.title?.trim()) throw new EditorError('invalid_argument', 'title is required.');
      if (!s.queueId?.trim()) throw new EditorError('invalid_argument', 'queue_id is required.');
      if ((s.maxConcurrent ?? 0) > 20) throw new EditorError('invalid_argument', 'max_concurrent must not exceed 20.');
      settings.set(id, s);
      return {};
    },
    [`${outboundService}/GetScheduler`]: (user, req) => {
      const id = existing(req);
      if (schedulers.has(id)) return { scheduler: schedulers.get(id) };
      return seedIds.has(id) ? { scheduler: defaultScheduler() } : {};
    },
    [`${outboundService}/SaveScheduler`]: (user, req) => {
      const id = existing(req);
      schedulers.set(id, req.scheduler ?? {});
      return {};
    },
    [`${outboundService}/Archive`]: (user, req) => {
      archived.add(existing(req));
      return {};
    },
  };
}
