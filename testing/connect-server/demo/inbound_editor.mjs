// The inbound campaign editor's procedures of the demo call centre, over the campaigns of
// inbound_campaigns.mjs: InboundService.GetSettings and SaveSettings of an existing campaign. A
// saved title and description then show in DirectoryService.ListInbound, and a saved group number
// in ListCampaigns and ListAgents. The seed campaigns answer settings made from their list and
// directory entries until saved; a campaign the directory does not know has no settings.
//
//   import { withInboundEditor } from './inbound_editor.mjs';
//   const unary = { ...withInboundEditor(inboundCampaignHandlers({ queues, agentIds })) };
const inboundService = '/vexo.v1alpha6.InboundService';
const directoryService = '/vexo.v1alpha6.DirectoryService';
const listCampaigns = `${inboundService}/ListCampaigns`;
const listAgents = `${inboundService}/ListAgents`;
const listInbound = `${directoryService}/ListInbound`;

class EditorError extends Error {
  constructor(code, message) {
    super(message);
    this.code = code;
  }
}

export function withInboundEditor(seedHandlers) {
  const seedList = seedHandlers[listCampaigns];
  const seedDirectory = seedHandlers[listInbound];
  const seedIds = Object.keys(seedList().inbound);
  // Per campaign id, the settings last saved.
  const settings = new Map();

  const existing = (req) => {
    const wanted = String(req.inboundId ?? '').trim().toLowerCase();
    if (!wanted) throw new EditorError('invalid_argument', 'inbound_id is required.');
    const id = seedIds.find((known) => known.toLowerCase() === wanted);
    if (!id) throw new EditorError('not_found', `Inbound campaign ${wanted} not found.`);
    return id;
  };
  const seedSettings = (id) => {
    const entry = seedDirectory(null, { inboundIds: [id] }).inbound[id];
    if (!entry) return null;
    const n = seedIds.indexOf(id) + 1;
    return { title: entry.title, description: '', queueId: seedList().inbound[id].queueId, slug: `inbound-${n}`, meta: { source: 'demo' } };
  };

  return {
    ...seedHandlers,
    [listCampaigns]: (user, req) => {
      const inbound = { ...seedList(user, req).inbound };
      for (const [id, s] of settings) inbound[id] = { ...inbound[id], queueId: s.queueId };
      return { inbound };
    },
    [listAgents]: (user, req) => {
      const answer = seedHandlers[listAgents](user, req);
      const saved = [...settings].find(([id]) => id.toLowerCase() === String(req.inboundId ?? '').trim().toLowerCase());
      return saved ? { ...answer, queueId: saved[1].queueId } : answer;
    },
    [listInbound]: (user, req) => {
      const inbound = { ...seedDirectory(user, req).inbound };
      const wanted = (id) => !req.inboundIds?.length || req.inboundIds.includes(id);
      for (const [id, s] of settings) {
        if (wanted(id) && inbound[id]) inbound[id] = { ...inbound[id], title: s.title, description: s.description };
      }
      return { inbound };
    },
    [`${inboundService}/GetSettings`]: (user, req) => {
      const id = existing(req);
      const s = settings.get(id) ?? seedSettings(id);
      return s ? { settings: s } : {};
    },
    [`${inboundService}/SaveSettings`]: (user, req) => {
      const id = existing(req);
      const s = req.settings ?? {};
      if (!s.title?.trim()) throw new EditorError('invalid_argument', 'title is required.');
      if (!s.queueId?.trim()) throw new EditorError('invalid_argument', 'queue_id is required.');
      settings.set(id, {
        title: s.title, description: s.description ?? '', queueId: s.queueId, slug: s.slug ?? '', meta: s.meta ?? {},
      });
      return {};
    },
  };
}
