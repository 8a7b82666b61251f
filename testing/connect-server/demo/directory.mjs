// A call-centre directory made up from a seed, for the operator's directory tests, screenshots,
// benchmarks and the demo call centre: the same seed gives the same directory on every machine.
//   - N users "u-<i>" with Russian names, extensions from 100 on; some blocked, some without an
//     extension, some in a department the directory does not know, some in none;
//   - departments three levels deep under a few roots, and two departments that name each other
//     as parent (a cycle the client must break);
//   - group numbers "q-<i>", most with a number, some without.
// It writes the ListUsers, ListDepartments and ListQueues answers as test-server steps, and the
// presence of the users as WatchPresences stream steps made of generated runs.
//
//   node demo/directory.mjs [--seed N] [--users N] [--queues N] [--presence-per-second N]
//                           [--presence-count N]        prints the scenario as one JSON object
//
//   import { makeDirectory, directorySteps } from './demo/directory.mjs';
//   const directory = makeDirectory({ seed: 7, users: 2000 });
//   const scenario = directorySteps(directory, { presence: { perSecond: 100, count: 2000 } });
import { pathToFileURL } from 'node:url';

const directoryService = '/vexo.v1alpha6.DirectoryService';
const monitorService = '/vexo.v1alpha6.MonitorService';

// mulberry32: small, fast, and the same in every engine.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const maleSurnames = ['Иванов', 'Петров', 'Сидоров', 'Смирнов', 'Кузнецов', 'Попов', 'Васильев', 'Соколов',
  'Михайлов', 'Новиков', 'Фёдоров', 'Морозов', 'Волков', 'Алексеев', 'Лебедев', 'Семёнов', 'Егоров', 'Павлов',
  'Козлов', 'Степанов', 'Николаев', 'Орлов', 'Андреев', 'Макаров', 'Никитин', 'Захаров', 'Зайцев', 'Соловьёв'];
const maleNames = ['Александр', 'Алексей', 'Андрей', 'Дмитрий', 'Иван', 'Игорь', 'Максим', 'Михаил', 'Никита',
  'Олег', 'Павел', 'Роман', 'Сергей', 'Юрий', 'Артём', 'Владимир', 'Григорий', 'Евгений'];
const femaleNames = ['Анна', 'Мария', 'Елена', 'Ольга', 'Наталья', 'Татьяна', 'Ирина', 'Светлана', 'Екатерина',
  'Юлия', 'Дарья', 'Ксения', 'Полина', 'Вера', 'Людмила', 'Алёна'];
const rootTitles = ['Продажи', 'Поддержка', 'Бухгалтерия', 'Логистика', 'Маркетинг'];
const childTitles = ['Север', 'Юг', 'Восток', 'Запад', 'Центр', 'Корпоративные клиенты', 'Частные клиенты'];
const leafTitles = ['Первая линия', 'Вторая линия', 'Дежурная смена', 'Ночная смена', 'Обучение'];
const queueTitles = ['Общая линия', 'Горячая линия', 'Претензии', 'Доставка', 'Возвраты', 'Оплата', 'VIP',
  'Партнёры', 'Опросы', 'Обратный звонок'];

function pick(next, list) {
  return list[Math.floor(next() * list.length)];
}

export function makeDirectory({ seed = 1, users = 2000, queues = 24 } = {}) {
  const next = random(seed);
  const departments = [];
  const leaves = [];
  rootTitles.forEach((title, r) => {
    const rootId = `d-${r}`;
    departments.push({ id: rootId, title, parentId: '' });
    const children = 2 + Math.floor(next() * 3);
    for (let c = 0; c < children; ++c) {
      const childId = `${rootId}-${c}`;
      departments.push({ id: childId, title: childTitles[(r + c) % childTitles.length], parentId: rootId });
      leaves.push(childId);
      const grandchildren = Math.floor(next() * 3);
      for (let g = 0; g < grandchildren; ++g) {
        const leafId = `${childId}-${g}`;
        departments.push({ id: leafId, title: leafTitles[(c + g) % leafTitles.length], parentId: childId });
        leaves.push(leafId);
      }
    }
  });
  // Two departments that name each other as parent.
  departments.push({ id: 'd-cycle-a', title: 'Архив А', parentId: 'd-cycle-b' });
  departments.push({ id: 'd-cycle-b', title: 'Архив Б', parentId: 'd-cycle-a' });

  const people = [];
  for (let i = 0; i < users; ++i) {
    const female = next() < 0.45;
    const surname = pick(next, maleSurnames) + (female ? 'а' : '');
    const name = `${surname} ${female ? pick(next, femaleNames) : pick(next, maleNames)}`;
    let departmentId = leaves[Math.floor(next() * leaves.length)];
    if (i % 97 === 5) departmentId = 'd-gone';        // a department the directory does not know
    else if (i % 89 === 7) departmentId = '';         // none at all
    else if (i % 151 === 11) departmentId = next() < 0.5 ? 'd-cycle-a' : 'd-cycle-b';
    people.push({
      id: `u-${i}`,
      name,
      extension: i % 53 === 13 ? '' : String(100 + i),
      departmentId,
      blocked: i % 37 === 17,
    });
  }

  const groups = [];
  for (let i = 0; i < queues; ++i) {
    groups.push({
      id: `q-${i}`,
      title: i < queueTitles.length ? queueTitles[i] : `${pick(next, queueTitles)} ${i}`,
      extension: i % 6 === 5 ? '' : String(5000 + i),
      blocked: false,
    });
  }
  return { seed, users: people, departments, queues: groups };
}

const presences = ['MONITOR_PRESENCE_AVAILABLE', 'MONITOR_PRESENCE_BUSY', 'MONITOR_PRESENCE_AWAY',
  'MONITOR_PRESENCE_UNAVAILABLE', 'MONITOR_PRESENCE_OFFLINE'];

// The steps of a test-server scenario that serve `directory`. Every step repeats, so that a client
// may load as often as it likes. With `presence`, the watch streams runs of updates over every
// user, each run moving them all to the next presence, at `perSecond` until `count` have gone.
export function directorySteps(directory, { presence = null } = {}) {
  const entries = (list, value) => Object.fromEntries(list.map((item) => [item.id, value(item)]));
  const scenario = {
    [`${directoryService}/ListUsers`]: [{
      repeat: true,
      response: {
        users: entries(directory.users, (u) => ({
          name: u.name, extension: u.extension, departmentId: u.departmentId, blocked: u.blocked,
        })),
      },
    }],
    [`${directoryService}/ListDepartments`]: [{
      repeat: true,
      response: { departments: entries(directory.departments, (d) => ({ title: d.title, parentId: d.parentId })) },
    }],
    [`${directoryService}/ListQueues`]: [{
      repeat: true,
      response: {
        queues: entries(directory.queues, (q) => ({ title: q.title, extension: q.extension, blocked: q.blocked })),
      },
    }],
  };
  if (presence) {
    const users = directory.users.length;
    const total = presence.count ?? users;
    const perSecond = presence.perSecond ?? 100;
    const stream = [];
    for (let sent = 0, run = 0; sent < total; ++run) {
      const count = Math.min(users, total - sent);
      stream.push({
        generate: {
          message: { userId: 'u-{i}', presence: presences[run % presences.length] },
          range: users, count, perSecond,
        },
      });
      sent += count;
    }
    scenario[`${monitorService}/WatchPresences`] = [{ repeat: true, stream, end: 'hold' }];
  }
  return scenario;
}

function option(args, name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  const args = process.argv.slice(2);
  const directory = makeDirectory({
    seed: option(args, '--seed', 1), users: option(args, '--users', 2000), queues: option(args, '--queues', 24),
  });
  const perSecond = option(args, '--presence-per-second', 0);
  const presence = perSecond > 0 ? { perSecond, count: option(args, '--presence-count', directory.users.length) } : null;
  process.stdout.write(`${JSON.stringify(directorySteps(directory, { presence }))}\n`);
}
