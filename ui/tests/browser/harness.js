// Runs the built page in headless Chromium against the in-memory bridge double: builds the page
// into a scratch folder, serves it on a loopback port, and points the page's native calls at the
// server, which answers them from the double.
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import { extname, join, normalize, sep } from 'node:path'
import { fileURLToPath } from 'node:url'
import { build } from 'vite'
import { chromium } from 'playwright-core'

const uiDir = fileURLToPath(new URL('../..', import.meta.url))
const BRIDGE_PREFIX = 'quillet://localhost/ipc/'

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
}

export async function buildPage() {
  const outDir = await mkdtemp(join(tmpdir(), 'quillet-page-'))
  await build({ root: uiDir, logLevel: 'silent', build: { outDir, emptyOutDir: true } })
  return outDir
}

async function readBody(request) {
  const chunks = []
  for await (const chunk of request) chunks.push(chunk)
  return Buffer.concat(chunks).toString('utf8')
}

// `getBridge()` gives the double that answers the page's commands at the time of each request.
export async function servePage(distDir, getBridge) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname)
    if (request.method === 'POST' && path.startsWith('/ipc/')) {
      let status = 200
      let answer
      try {
        answer = await getBridge().handle(path.slice('/ipc/'.length), JSON.parse(await readBody(request)))
      } catch (error) {
        status = 400
        answer = String(error)
      }
      response.writeHead(status, { 'Content-Type': 'application/json' })
      response.end(JSON.stringify(answer))
      return
    }
    const file = normalize(join(distDir, path === '/' ? 'index.html' : path))
    if (!file.startsWith(distDir + sep)) {
      response.writeHead(403).end()
      return
    }
    try {
      const body = await readFile(file)
      response.writeHead(200, { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' })
      response.end(body)
    } catch {
      response.writeHead(404).end()
    }
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  const { port } = server.address()
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((resolve) => server.close(resolve)) }
}

// The page fetches its commands from the program's own scheme; here they go to the test server.
function redirectBridge(prefix) {
  const realFetch = window.fetch.bind(window)
  window.fetch = (input, init) => {
    const url = typeof input === 'string' ? input : input.url
    if (url.startsWith(prefix)) return realFetch(`/ipc/${url.slice(prefix.length)}`, init)
    return realFetch(input, init)
  }
}

export async function launchBrowser() {
  const profile = await mkdtemp(join(tmpdir(), 'quillet-chromium-'))
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
    viewport: { width: 1100, height: 800 },
    locale: 'zh-CN',
  })
  await context.addInitScript(redirectBridge, BRIDGE_PREFIX)
  return {
    context,
    async close() {
      await context.close()
      await rm(profile, { recursive: true, force: true })
    },
  }
}
