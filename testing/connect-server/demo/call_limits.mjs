// The call limits of the demo call centre (GroupService): what ListLimits gives for a dozen of the
// supervisor's operators and for one operator the directory does not know (the editor shows it as
// "Нет в справочнике"), and what SaveLimits was last given, kept for the run. The server stores a
// limit sent without a value as 0; operators left out of a save lose their limit.
//
//   import { callLimitHandlers } from './call_limits.mjs';
//   const unary = { ...callLimitHandlers({ agentIds: ['bob', 'carol', ...] }) };
const groupService = '/vexo.v1alpha6.GroupService';

// An operator with a limit whom the directory lacks.
export const demoUnlistedLimitId = 'u-retired';

export function callLimitHandlers({ agentIds }) {
  // id -> { limitCalls, groupCalls }
  const limits = new Map();
  [...agentIds.slice(0, 12), demoUnlistedLimitId].forEach((id, i) => {
    limits.set(id, { limitCalls: 5 + ((i * 7) % 20), groupCalls: (i * 3) % 11 });
  });
  return {
    [`${groupService}/ListLimits`]: () => ({ agents: Object.fromEntries(limits) }),
    [`${groupService}/SaveLimits`]: (user, req) => {
      const sent = req.agents ?? {};
      const counts = new Map([...limits].map(([id, v]) => [id, v.groupCalls]));
      limits.clear();
      for (const [id, value] of Object.entries(sent)) {
        limits.set(id, { limitCalls: Number(value?.limitCalls ?? 0), groupCalls: counts.get(id) ?? 0 });
      }
      return {};
    },
  };
}
