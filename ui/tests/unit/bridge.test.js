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

  it('rejects with a string when the request itself fails', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Load failed') }))
    await expect(invoke('get_snippets')).rejects.toBe('Load failed')
  })
})
