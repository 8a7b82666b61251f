// The update server of the updater's wine cases: HTTPS on loopback with the test's certificate.
//   node manifest_server.js CERT.pem KEY.pem MANIFEST
// Prints the port it listens on, then serves:
//   /vexo.appinstaller   200 with MANIFEST's bytes, read on each request (the test writes it once it
//                        knows the port, which the manifest's own address names)
//   /moved               301 to /vexo.appinstaller
//   /missing             404
//   /at-limit            200 with exactly 1048576 bytes
//   /oversized           200 with 1048577 bytes
//   /trickle             200 with 2 KiB every 20 ms, never ending (wine's WinHTTP fills a whole
//                        read buffer before it returns, so a slower trickle makes each read slow)
'use strict';
const fs = require('fs');
const https = require('https');

const [certFile, keyFile, manifestFile] = process.argv.slice(2);
const limit = 1048576;

const server = https.createServer({ cert: fs.readFileSync(certFile), key: fs.readFileSync(keyFile) }, (request, response) => {
  switch (request.url) {
    case '/vexo.appinstaller': {
      const manifest = fs.readFileSync(manifestFile);
      response.writeHead(200, { 'Content-Type': 'application/appinstaller', 'Content-Length': manifest.length });
      response.end(manifest);
      break;
    }
    case '/moved':
      response.writeHead(301, { Location: '/vexo.appinstaller', 'Content-Length': 0 });
      response.end();
      break;
    case '/at-limit':
    case '/oversized': {
      const body = Buffer.alloc(request.url === '/at-limit' ? limit : limit + 1, 0x20);
      response.writeHead(200, { 'Content-Length': body.length });
      response.end(body);
      break;
    }
    case '/trickle': {
      response.writeHead(200, { 'Content-Type': 'application/appinstaller' });
      const chunk = Buffer.alloc(2048, 0x20);
      const timer = setInterval(() => response.write(chunk), 20);
      response.on('close', () => clearInterval(timer));
      break;
    }
    default:
      response.writeHead(404, { 'Content-Length': 0 });
      response.end();
  }
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
