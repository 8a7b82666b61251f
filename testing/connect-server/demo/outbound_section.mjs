// The outbound campaigns section of the demo call centre: a campaign archived through
// OutboundService.Archive leaves OutboundService.ListCampaigns from then on (the directory keeps it,
// marked archived), so the section's list no longer shows it. The seed's archived campaign stays
// listed as before.
//
//   import { withArchivedCampaignsUnlisted } from './outbound_section.mjs';
//   const unary = { ...withArchivedCampaignsUnlisted(withOutboundEditor(handlers)) };
const outboundService = '/vexo.v1alpha6.OutboundService';
const listCampaigns = `${outboundService}/ListCampaigns`;
const archive = `${outboundService}/Archive`;

export function withArchivedCampaignsUnlisted(handlers) {
  const list = handlers[listCampaigns];
  const archiveCampaign = handlers[archive];
  const unlisted = new Set();
  return {
    ...handlers,
    [archive]: (user, req) => {
      const answer = archiveCampaign(user, req);
      unlisted.add((req.outboundId ?? '').trim());
      return answer;
    },
    [listCampaigns]: (user, req) => {
      const answer = list(user, req);
      const outbound = Object.fromEntries(Object.entries(answer.outbound ?? {}).filter(([id]) => !unlisted.has(id)));
      return { ...answer, outbound };
    },
  };
}
