// What the page costs on the wire: a proxy on 127.0.0.1 in front of a
// server, counting the bytes that reach the browser and the requests that
// reach the server, and a static server of Python's (http.server) that sends
// no headers of its own, as plain hosting does.
import { spawn } from 'node:child_process';
import { createConnection, createServer } from 'node:net';

// A proxy to 127.0.0.1:PORT; resolves to { port, counts(), reset(), close() }.
export function countingProxy(targetPort) {
  let sent = 0;
  let requests = 0;
  const sockets = new Set();
  const proxy = createServer((client) => {
    const upstream = createConnection(targetPort, '127.0.0.1');
    sockets.add(client);
    sockets.add(upstream);
    client.on('data', (chunk) => {
      // Requests carry no bodies here: each head starts with its method.
      requests += (chunk.toString('latin1').match(/^(GET|HEAD) /gm) ?? []).length;
      upstream.write(chunk);
    });
    upstream.on('data', (chunk) => {
      sent += chunk.length;
      client.write(chunk);
    });
    const end = () => {
      client.destroy();
      upstream.destroy();
      sockets.delete(client);
      sockets.delete(upstream);
    };
    client.on('close', end);
    upstream.on('close', end);
    client.on('error', end);
    upstream.on('error', end);
  });
  return new Promise((done) => proxy.listen(0, '127.0.0.1', () => done({
    port: proxy.address().port,
    counts: () => ({ bytes: sent, requests }),
    reset: () => { sent = 0; requests = 0; },
    close: () => {
      for (const socket of sockets) socket.destroy();
      proxy.close();
    },
  })));
}

// python3 -m http.server on a free port, serving SITE; resolves once it
// listens, to { port, close() }.
export function pythonServer(site) {
  return new Promise((done, fail) => {
    const child = spawn('python3', ['-u', '-c', `
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.func.log_message = lambda *args: None
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
`, site], { stdio: ['ignore', 'pipe', 'inherit'] });
    child.on('error', fail);
    child.stdout.once('data', (chunk) => done({ port: Number(chunk.toString().trim()), close: () => child.kill() }));
  });
}
