// The one harness of the browser tests: builds a page with the page's own Vite configuration (the
// page itself, or a fixture page of the tests), serves it on a loopback port, and opens it in
// headless Chromium (Debian's). The page's native calls go to its own origin, this server, which
// answers them from a bridge double; requests that leave the server are refused, so nothing
// reaches the network.
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import { extname, join, normalize, sep } from 'node:path'
import { fileURLToPath } from 'node:url'
import { build } from 'vite'
import { chromium } from 'playwright-core'

const uiDir = fileURLToPath(new URL('../..', import.meta.url))

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
}

/** A fixture page of the tests, by its folder under tests/browser. */
export const fixture = (name) => fileURLToPath(new URL(`./${name}/`, import.meta.url))

async function buildPage(root, outDir) {
  await build({
    root,
    configFile: join(uiDir, 'vite.config.js'),
    logLevel: 'silent',
    build: { outDir, emptyOutDir: true },
  })
}

async function readBody(request) {
  const chunks = []
  for await (const chunk of request) chunks.push(chunk)
  return Buffer.concat(chunks).toString('utf8')
}

async function answerCommand(bridge, name, request, response) {
  let status = 200
  let answer
  try {
    if (!bridge) throw `Command ${name} not found`
    answer = await bridge.handle(name, JSON.parse(await readBody(request)))
  } catch (error) {
    status = 400
    answer = String(error)
  }
  response.writeHead(status, { 'Content-Type': 'application/json' })
  response.end(JSON.stringify(answer))
}

// `getBridge()` gives the double that answers the page's commands at the time of each request.
async function servePage(distDir, getBridge) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname)
    if (request.method === 'POST' && path.startsWith('/ipc/')) {
      await answerCommand(getBridge(), path.slice('/ipc/'.length), request, response)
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

async function launchBrowser(profile, origin, viewport) {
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
    viewport,
    locale: 'zh-CN',
  })
  await context.route('**/*', (route) =>
    new URL(route.request().url()).origin === origin ? route.continue() : route.abort(),
  )
  return context
}

/**
 * Builds and serves the page (or the fixture page in `root`) and starts Chromium on it.
 * `getBridge()` names the bridge double that answers the page's commands at each request.
 */
export async function startHarness({ root = uiDir, viewport = { width: 1100, height: 800 }, getBridge = () => null } = {}) {
  const scratch = await mkdtemp(join(tmpdir(), 'quillet-page-'))
  let server = null
  try {
    const distDir = join(scratch, 'dist')
    await buildPage(root, distDir)
    server = await servePage(distDir, getBridge)
    const context = await launchBrowser(join(scratch, 'profile'), new URL(server.url).origin, viewport)
    return {
      url: server.url,
      distDir,
      context,
      /** A new tab on the served page, with the given scripts run before the page's own. */
      async open({ viewport: size = null, before = null, beforeArg } = {}) {
        const page = await context.newPage()
        const errors = []
        page.on('pageerror', (error) => errors.push(error))
        page.errors = errors
        if (size) await page.setViewportSize(size)
        if (before) await page.addInitScript(before, beforeArg)
        await page.goto(server.url)
        return page
      },
      async close() {
        await context.close()
        await server.close()
        await rm(scratch, { recursive: true, force: true })
      },
    }
  } catch (error) {
    await server?.close()
    await rm(scratch, { recursive: true, force: true })
    throw error
  }
}
