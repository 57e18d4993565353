// Builds the RichEditor fixture page with Vite and opens it in headless Chromium. The page is
// served from the build folder through request interception, so no port is opened.
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { extname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { build } from 'vite'
import vue from '@vitejs/plugin-vue'
import { chromium } from 'playwright-core'

const FIXTURE = fileURLToPath(new URL('./editor-fixture/', import.meta.url))
const ORIGIN = 'http://editor.test'
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' }

export async function startEditorHarness() {
  const scratch = await mkdtemp(join(tmpdir(), 'quillet-editor-'))
  try {
    return await openHarness(scratch)
  } catch (error) {
    await rm(scratch, { recursive: true, force: true })
    throw error
  }
}

async function openHarness(scratch) {
  const outDir = join(scratch, 'dist')
  await build({
    root: FIXTURE,
    configFile: false,
    base: './',
    logLevel: 'error',
    plugins: [vue()],
    build: { outDir, emptyOutDir: true, minify: false },
  })
  const context = await chromium.launchPersistentContext(join(scratch, 'profile'), {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ],
    viewport: { width: 760, height: 900 },
  })
  await context.route('**/*', async (route) => {
    const url = new URL(route.request().url())
    if (url.origin !== ORIGIN) return route.abort()
    const path = url.pathname === '/' ? '/index.html' : url.pathname
    try {
      const body = await readFile(join(outDir, path))
      await route.fulfill({ status: 200, body, contentType: TYPES[extname(path)] ?? 'application/octet-stream' })
    } catch {
      await route.fulfill({ status: 404, body: '' })
    }
  })

  return {
    /** A fresh page with the editor mounted on `content`. */
    async open(content = '') {
      const page = await context.newPage()
      const errors = []
      page.on('pageerror', (error) => errors.push(error))
      page.errors = errors
      await page.addInitScript((initial) => {
        window.__initialContent = initial
      }, content)
      await page.goto(`${ORIGIN}/index.html`)
      await page.waitForSelector('.editor-body')
      return page
    },
    async close() {
      await context.close()
      await rm(scratch, { recursive: true, force: true })
    },
  }
}
