import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

function answer(status, body) {
  return vi.fn(async () => new Response(body, { status }))
}

// The bridge reads the page's address once, when it loads: each case loads it afresh.
async function loadBridge(address = '/') {
  history.replaceState(null, '', address)
  vi.resetModules()
  return import('../../src/bridge.js')
}

beforeEach(() => sessionStorage.clear())
afterEach(() => vi.unstubAllGlobals())

describe('invoke', () => {
  it('posts the arguments to the named command on the page\'s own origin and resolves with the parsed answer', async () => {
    const { invoke } = await loadBridge()
    const fetch = answer(200, '[{"id":"1"}]')
    vi.stubGlobal('fetch', fetch)
    await expect(invoke('get_snippets', { a: 1 })).resolves.toEqual([{ id: '1' }])
    const [url, init] = fetch.mock.calls[0]
    expect(url).toBe('/ipc/get_snippets')
    expect(init.method).toBe('POST')
    expect(JSON.parse(init.body)).toEqual({ a: 1 })
    expect(init.headers).not.toHaveProperty('X-Quillet-Key')
  })

  it('sends an empty object when no arguments are given', async () => {
    const { invoke } = await loadBridge()
    const fetch = answer(200, 'null')
    vi.stubGlobal('fetch', fetch)
    await expect(invoke('get_listener_status')).resolves.toBeNull()
    expect(fetch.mock.calls[0][1].body).toBe('{}')
  })

  it('rejects with the error text as a plain string', async () => {
    const { invoke } = await loadBridge()
    vi.stubGlobal('fetch', answer(400, '"已取消"'))
    await expect(invoke('scan_import')).rejects.toBe('已取消')
  })

  it('rejects with the raw body when an error answer is not a JSON string', async () => {
    const { invoke } = await loadBridge()
    vi.stubGlobal('fetch', answer(500, 'broken'))
    await expect(invoke('get_snippets')).rejects.toBe('broken')
  })

  it('reads an answer that arrives in parts, a character split between two of them', async () => {
    const { invoke } = await loadBridge()
    const bytes = new TextEncoder().encode('[{"trigger":"签名","tag":"😀"}]')
    const cut = [3, 17, 18, 27]
    const parts = [0, ...cut].map((start, i) => bytes.slice(start, cut[i] ?? bytes.length))
    const body = new ReadableStream({
      pull(controller) {
        if (parts.length) controller.enqueue(parts.shift())
        else controller.close()
      },
    })
    vi.stubGlobal('fetch', vi.fn(async () => new Response(body, { status: 200 })))
    await expect(invoke('get_snippets')).resolves.toEqual([{ trigger: '签名', tag: '😀' }])
  })

  it('rejects with a string when the answer is cut off', async () => {
    const { invoke } = await loadBridge()
    let sent = false
    const body = new ReadableStream({
      pull(controller) {
        if (!sent) {
          sent = true
          controller.enqueue(new TextEncoder().encode('[{"id":'))
        } else {
          controller.error(new TypeError('Load failed'))
        }
      },
    })
    vi.stubGlobal('fetch', vi.fn(async () => new Response(body, { status: 200 })))
    await expect(invoke('get_snippets')).rejects.toBe('Load failed')
  })

  it('rejects with a string when the request itself fails', async () => {
    const { invoke } = await loadBridge()
    vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Load failed') }))
    await expect(invoke('get_snippets')).rejects.toBe('Load failed')
  })

  it('rejects with the empty body of a refusal', async () => {
    const { invoke } = await loadBridge()
    vi.stubGlobal('fetch', answer(403, ''))
    await expect(invoke('get_snippets')).rejects.toBe('')
  })
})

describe('a long answer in several responses', () => {
  // The command's response names the answer; each request for its rest gets the next share,
  // then 204.
  function responses(shares, { last = 204, named = 'a1' } = {}) {
    const queue = shares.map((text, i) =>
      new Response(text, { status: 200, headers: i === 0 && named ? { 'X-Quillet-Rest': named } : {} }))
    return vi.fn(async () => queue.shift() ?? new Response(null, { status: last }))
  }

  it('asks for the rest under the answer\'s name until nothing is left, and reads it as one', async () => {
    const { invoke } = await loadBridge('/#key=00ff')
    const fetch = responses(['[{"trigger":"签', '名"},{"trig', '', 'ger":"x"}]'])
    vi.stubGlobal('fetch', fetch)
    await expect(invoke('get_snippets')).resolves.toEqual([{ trigger: '签名' }, { trigger: 'x' }])
    const calls = fetch.mock.calls.slice(1)
    expect(calls.map(([url]) => url)).toEqual(['/rest/a1', '/rest/a1', '/rest/a1', '/rest/a1'])
    for (const [, init] of calls) {
      expect(init.method).toBe('POST')
      expect(init.headers['X-Quillet-Key']).toBe('00ff')
    }
  })

  it('asks for no rest when the response names none', async () => {
    const { invoke } = await loadBridge()
    const fetch = responses(['[]', 'never asked for'], { named: null })
    vi.stubGlobal('fetch', fetch)
    await expect(invoke('get_snippets')).resolves.toEqual([])
    expect(fetch).toHaveBeenCalledTimes(1)
  })

  it('rejects with a string when the rest is gone', async () => {
    const { invoke } = await loadBridge()
    vi.stubGlobal('fetch', responses(['[{"id":', '"1"'], { last: 404 }))
    await expect(invoke('get_snippets')).rejects.toBe('the rest of the answer is gone')
  })
})

describe('the run\'s key in the address', () => {
  it('is taken out of the address at once and sent with every command', async () => {
    const { invoke } = await loadBridge('/index.html?x=1#key=00ff9a')
    expect(location.hash).toBe('')
    expect(location.pathname + location.search).toBe('/index.html?x=1')
    const fetch = answer(200, 'true')
    vi.stubGlobal('fetch', fetch)
    await invoke('get_listener_status')
    await invoke('toggle_listener', { enabled: false })
    expect(fetch.mock.calls.map(([, init]) => init.headers['X-Quillet-Key'])).toEqual(['00ff9a', '00ff9a'])
  })

  it('lasts through a reload of the page, whose address no longer has it', async () => {
    await loadBridge('/#key=abc123')
    const { invoke } = await loadBridge('/')
    const fetch = answer(200, 'true')
    vi.stubGlobal('fetch', fetch)
    await invoke('get_listener_status')
    expect(fetch.mock.calls[0][1].headers['X-Quillet-Key']).toBe('abc123')
  })

  it('is taken from the address opened again in the same tab, with a new run\'s key', async () => {
    const { invoke } = await loadBridge('/#key=aaa111')
    location.hash = '#key=bbb222'
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(location.hash).toBe('')
    const fetch = answer(200, 'true')
    vi.stubGlobal('fetch', fetch)
    await invoke('get_listener_status')
    expect(fetch.mock.calls[0][1].headers['X-Quillet-Key']).toBe('bbb222')
  })

  it.each([
    ['another fragment', '/#top'],
    ['a key that is not hex digits', '/#key=zz'],
    ['an empty key', '/#key='],
  ])('is none for %s, which stays in the address', async (_, address) => {
    const { invoke } = await loadBridge(address)
    expect(location.hash).toBe(address.slice(1))
    const fetch = answer(200, 'true')
    vi.stubGlobal('fetch', fetch)
    await invoke('get_listener_status')
    expect(fetch.mock.calls[0][1].headers).not.toHaveProperty('X-Quillet-Key')
  })
})
