// The page's one road to the native program: a named command with a JSON argument object.
// Resolves with the command's JSON answer; rejects with the error text as a plain string.
import { AnswerReader } from './answer-reader.js'

export async function invoke(name, args = {}) {
  let response
  const reader = new AnswerReader()
  try {
    response = await fetch(`quillet://localhost/ipc/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    })
    await readBody(response, reader)
  } catch (error) {
    throw String(error && error.message ? error.message : error)
  }
  const answer = reader.answer()
  if (!response.ok) {
    throw typeof answer === 'string' ? answer : reader.text()
  }
  return answer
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
