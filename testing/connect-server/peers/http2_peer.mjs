// HTTP/2 test peers for the client's integration tests, on node's own http2 module (no packages).
//
//   node http2_peer.mjs --mode echo|refuse|goaway-second|tls-plain|blackhole-proxy|tls-stall|
//                              header-flood|early-answer
//                       [--tls CERT KEY] [--alpn h2|http/1.1] [--max-streams N] [--delay-ms N]
//                       [--target PORT --after-ms N] [--host 127.0.0.1] [--fields N] [--hold-first]
//
//   tls-stall     accepts TCP and never answers the TLS handshake
//   header-flood  answers with --fields copies of one header: after the first, HPACK sends each
//                 as a one-byte reference to its table entry
//   early-answer  opens a 16 KiB window, answers 413 at once and never reads the request body
//   --hold-first  (echo) holds the answer of the server's first stream until a request for
//                 /release arrives on any connection, so a test decides when it may end
//
// Prints "READY <port>" once listening, then one JSON line per event it saw (session, stream,
// ping, goaway), so a test can count sessions and read what the client did.
import fs from 'node:fs';
import http2 from 'node:http2';
import net from 'node:net';
import tls from 'node:tls';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const mode = option('--mode', 'echo');
const host = option('--host', '127.0.0.1');
const delayMs = Number(option('--delay-ms', '0'));
const maxStreams = Number(option('--max-streams', '0'));
const tlsIndex = args.indexOf('--tls');
const holdFirst = args.includes('--hold-first');
const log = (event, extra = {}) => console.log(JSON.stringify({ event, t: Date.now(), ...extra }));
const { NGHTTP2_REFUSED_STREAM, NGHTTP2_NO_ERROR } = http2.constants;

// Connect responses that go wrong, chosen by path, for the Connect client's error mapping:
//   /status/N            HTTP N with a text body        /rst/CODE    headers, then RST_STREAM(CODE)
//   /huge-error/N        HTTP 400 with Connect's error JSON whose message is N bytes long
//   /proto/N             a unary answer of N bytes      /declare-4g  an envelope that declares 4 GiB
//   /end-metadata        a stream ending with metadata  /type        a 200 of text/html
//   /cut, /no-end, /end-json, /compressed               malformed streams
function envelope(flags, payload) {
  const head = Buffer.alloc(5);
  head[0] = flags;
  head.writeUInt32BE(payload.length, 1);
  return Buffer.concat([head, payload]);
}
function connectFault(stream, path) {
  const [, kind, arg] = path.split('/');
  const streamHead = { ':status': 200, 'content-type': 'application/connect+proto' };
  stream.on('data', () => {});
  if (kind === 'status') {
    stream.respond({ ':status': Number(arg), 'content-type': 'text/plain' });
    stream.end('nope');
  } else if (kind === 'huge-error') {
    stream.respond({ ':status': 400, 'content-type': 'application/json' });
    stream.end(`{"code":"invalid_argument","message":"${'m'.repeat(Number(arg))}"}`);
  } else if (kind === 'rst') {
    // Waiting for trailers keeps node from ending the stream cleanly before its reset.
    stream.respond(streamHead, { waitForTrailers: true });
    stream.on('wantTrailers', () => stream.close(Number(arg)));
    setTimeout(() => stream.end(), 20);
  } else if (kind === 'proto') {
    stream.respond({ ':status': 200, 'content-type': 'application/proto' });
    stream.end(Buffer.alloc(Number(arg), 0x41));
  } else if (kind === 'declare-4g') {
    stream.respond(streamHead);
    stream.write(Buffer.from([0, 0xff, 0xff, 0xff, 0xff]));
  } else if (kind === 'end-metadata') {
    stream.respond(streamHead);
    stream.write(envelope(0, Buffer.from('one')));
    stream.end(envelope(2, Buffer.from(JSON.stringify({ metadata: { 'x-count': ['1'] } }))));
  } else if (kind === 'type') {
    stream.respond({ ':status': 200, 'content-type': 'text/html' });
    stream.end('<html>');
  } else if (kind === 'cut') {
    stream.respond(streamHead);
    stream.end(envelope(0, Buffer.from('abcdef')).subarray(0, 7));
  } else if (kind === 'no-end') {
    stream.respond(streamHead);
    stream.end(envelope(0, Buffer.from('abc')));
  } else if (kind === 'end-json') {
    stream.respond(streamHead);
    stream.end(envelope(2, Buffer.from('{nope')));
  } else if (kind === 'compressed') {
    stream.respond(streamHead);
    stream.end(envelope(1, Buffer.from('abc')));
  } else {
    stream.respond({ ':status': 404 });
    stream.end();
  }
}

function ready(server) {
  server.listen(0, host, () => console.log(`READY ${server.address().port}`));
}

if (mode === 'blackhole-proxy') {
  // Forwards to --target until --after-ms after each accept, then swallows everything both ways.
  const target = Number(option('--target'));
  const afterMs = Number(option('--after-ms', '1000'));
  const server = net.createServer((client) => {
    const upstream = net.connect(target, host);
    let open = true;
    client.on('data', (d) => open && upstream.write(d));
    upstream.on('data', (d) => open && client.write(d));
    client.on('error', () => upstream.destroy());
    upstream.on('error', () => client.destroy());
    client.on('close', () => upstream.destroy());
    setTimeout(() => { open = false; log('blackhole'); }, afterMs);
  });
  ready(server);
} else if (mode === 'tls-stall') {
  const held = [];
  const server = net.createServer((socket) => {
    log('accepted');
    held.push(socket);
    socket.on('data', () => {});
    socket.on('error', () => {});
  });
  ready(server);
} else if (mode === 'tls-plain') {
  // A TLS server that is not HTTP/2: with --alpn it selects only that protocol, without it none.
  const alpn = option('--alpn');
  const server = tls.createServer({
    cert: fs.readFileSync(args[tlsIndex + 1]), key: fs.readFileSync(args[tlsIndex + 2]),
    ...(alpn ? { ALPNProtocols: [alpn] } : {}),
  }, (socket) => { log('tls-accepted'); socket.on('error', () => {}); });
  server.on('tlsClientError', (e) => log('tls-error', { message: e.message }));
  ready(server);
} else {
  const settings = maxStreams > 0 ? { maxConcurrentStreams: maxStreams } : {};
  if (mode === 'early-answer') settings.initialWindowSize = 16 * 1024;
  // A flood must leave whole, whatever header list size the client asks for.
  const sending = mode === 'header-flood' ? { maxSendHeaderBlockLength: 64 << 20, maxHeaderListPairs: 1 << 20 } : {};
  const server = tlsIndex >= 0
    ? http2.createSecureServer({ cert: fs.readFileSync(args[tlsIndex + 1]), key: fs.readFileSync(args[tlsIndex + 2]),
      allowHTTP1: false, settings, ...sending })
    : http2.createServer({ settings, ...sending });
  let sessions = 0;
  let open = 0;
  let peak = 0;
  let streams = 0;
  // The first stream's reply while it is held; a release that comes first lets it go at once.
  let heldFirst = null;
  let released = false;
  server.on('session', (session) => {
    const id = ++sessions;
    const held = [];
    log('session', { session: id });
    session.on('ping', () => log('ping', { session: id }));
    session.on('goaway', (code) => log('goaway', { session: id, code }));
    session.on('close', () => log('session-close', { session: id }));
    session.on('error', () => {});
    session.on('stream', (stream, headers) => {
      const path = headers[':path'];
      open += 1;
      peak = Math.max(peak, open);
      log('stream', { session: id, stream: stream.id, path, open, peak });
      stream.on('close', () => { open -= 1; });
      stream.on('error', () => {});
      const first = ++streams === 1;
      if (mode === 'connect-faults') {
        connectFault(stream, path);
        return;
      }
      if (mode === 'refuse') {
        stream.close(NGHTTP2_REFUSED_STREAM);
        return;
      }
      if (mode === 'header-flood') {
        const fields = Number(option('--fields', '200000'));
        stream.on('data', () => {});
        try {
          stream.respond({ ':status': 200, 'content-type': 'application/proto', 'x-flood': Array(fields).fill('v') });
          stream.end('flooded');
          log('flooded', { fields });
        } catch (e) {
          log('flood-refused', { message: e.message });
        }
        return;
      }
      if (mode === 'early-answer') {
        // Never read: the client's body stays behind the 16 KiB window.
        stream.pause();
        stream.respond({ ':status': 413, 'content-type': 'application/json' });
        stream.end('{"code":"resource_exhausted","message":"too large"}');
        log('answered-early');
        return;
      }
      const chunks = [];
      stream.on('data', (c) => chunks.push(c));
      stream.on('end', () => {
        const body = Buffer.concat(chunks);
        const answer = (text) => {
          if (stream.destroyed) return;
          // A Connect unary call gets its own content type back, so it reads as an answer.
          const type = headers['content-type'] === 'application/proto' ? 'application/proto' : 'application/octet-stream';
          stream.respond({ ':status': 200, 'content-type': type });
          stream.end(text);
        };
        if (mode === 'goaway-second') {
          held.push(answer);
          if (held.length === 2) {
            session.goaway(NGHTTP2_NO_ERROR, stream.id - 2);
            held[0]('first');
          }
          return;
        }
        const reply = () => {
          if (path.startsWith('/big/')) answer(Buffer.alloc(Number(path.slice(5)), 0x79));
          else if (path === '/echo') answer(body);
          else answer(`ok ${body.length}`);
        };
        if (holdFirst && path === '/release') {
          released = true;
          log('released');
          answer('released');
          if (heldFirst) heldFirst();
          heldFirst = null;
          return;
        }
        if (holdFirst && first && !released) {
          heldFirst = reply;
          log('holding');
          return;
        }
        if (delayMs > 0) setTimeout(reply, delayMs); else reply();
      });
    });
  });
  ready(server);
}
process.on('SIGTERM', () => process.exit(0));
