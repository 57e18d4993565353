import { afterEach, describe, expect, it, vi } from 'vitest'
import { invoke } from '../../src/bridge.js'

function answer(status, body) {
  return vi.fn(async () => new Response(body, { status }))
}

afterEach(() => vi.unstubAllGlobals())

describe('invoke', () => {
  it('posts the arguments to the named command and resolves with the parsed answer', async () => {
    const fetch = answer(200, '[{"id":"1"}]')
    vi.stubGlobal('fetch', fetch)
    await expect(invoke('get_snippets', { a: 1 })).resolves.toEqual([{ id: '1' }])
    const [url, init] = fetch.mock.calls[0]
    expect(url).toBe('quillet://localhost/ipc/get_snippets')
    expect(init.method).toBe('POST')
    expect(JSON.parse(init.body)).toEqual({ a: 1 })
  })

  it('sends an empty object when no arguments are given', async () => {
    const fetch = answer(200, 'null')
    vi.stubGlobal('fetch', fetch)
    await expect(invoke('get_listener_status')).resolves.toBeNull()
    expect(fetch.mock.calls[0][1].body).toBe('{}')
  })

  it('rejects with the error text as a plain string', async () => {
    vi.stubGlobal('fetch', answer(400, '"已取消"'))
    await expect(invoke('scan_import')).rejects.toBe('已取消')
  })

  it('rejects with the raw body when an error answer is not a JSON string', async () => {
    vi.stubGlobal('fetch', answer(500, 'broken'))
    await expect(invoke('get_snippets')).rejects.toBe('broken')
  })

  it('reads an answer that arrives in parts, a character split between two of them', async () => {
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
    vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Load failed') }))
    await expect(invoke('get_snippets')).rejects.toBe('Load failed')
  })
})
