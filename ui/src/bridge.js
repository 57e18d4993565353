// The page's one road to the native program: a named command with a JSON argument object, posted
// to the page's own origin (the program's scheme on Linux, its loopback server on Windows).
// Resolves with the command's JSON answer; rejects with the error text as a plain string.
import { AnswerReader } from './answer-reader.js'

// The Windows program opens the page with this run's secret in the address's fragment, which no
// request carries. The page takes it out of the address at once, also when the address is opened
// again in the same tab, and sends it with every command; the tab's session storage keeps it for
// a reload.
const KEY_FRAGMENT = /^#key=([0-9a-f]+)$/
const KEY_STORAGE = 'quillet_key'
const KEY_HEADER = 'X-Quillet-Key'
// A long answer of the Linux program comes in several responses: the first names the answer, and
// the page asks for the rest under that name until it is told that nothing is left (204).
const REST_HEADER = 'X-Quillet-Rest'

function takeKey() {
  const found = KEY_FRAGMENT.exec(globalThis.location?.hash ?? '')
  if (found) {
    history.replaceState(history.state, '', location.pathname + location.search)
    try {
      sessionStorage.setItem(KEY_STORAGE, found[1])
    } catch {
      // Without storage the key still serves until a reload.
    }
    return found[1]
  }
  try {
    return globalThis.sessionStorage?.getItem(KEY_STORAGE) ?? null
  } catch {
    return null
  }
}

let key = takeKey()
globalThis.addEventListener?.('hashchange', () => {
  key = takeKey()
})

export async function invoke(name, args = {}) {
  const headers = { 'Content-Type': 'application/json' }
  if (key) headers[KEY_HEADER] = key
  let response
  const reader = new AnswerReader()
  try {
    response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers,
      body: JSON.stringify(args),
    })
    await readBody(response, reader)
    const rest = response.headers.get(REST_HEADER)
    if (rest !== null) await readRest(rest, reader)
  } catch (error) {
    throw String(error && error.message ? error.message : error)
  }
  const answer = reader.answer()
  if (!response.ok) {
    throw typeof answer === 'string' ? answer : reader.text()
  }
  return answer
}

async function readRest(rest, reader) {
  const headers = key ? { [KEY_HEADER]: key } : {}
  for (;;) {
    const part = await fetch(`/rest/${encodeURIComponent(rest)}`, { method: 'POST', headers })
    if (part.status === 204) return
    if (!part.ok) throw new Error('the rest of the answer is gone')
    await readBody(part, reader)
  }
}

// Hands the body to the reader as it arrives: a long answer (the whole snippet list) is then
// read while the rest of it is still on its way.
async function readBody(response, reader) {
  if (!response.body) {
    reader.add(new Uint8Array(await response.arrayBuffer()))
    return
  }
  const parts = response.body.getReader()
  for (;;) {
    const { done, value } = await parts.read()
    if (done) return
    reader.add(value)
  }
}
