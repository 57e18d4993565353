// The page's one road to the native program: a named command with a JSON argument object.
// Resolves with the command's JSON answer; rejects with the error text as a plain string.
export async function invoke(name, args = {}) {
  let response
  try {
    response = await fetch(`quillet://localhost/ipc/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    })
  } catch (error) {
    throw String(error && error.message ? error.message : error)
  }
  const text = await response.text()
  let answer
  try {
    answer = JSON.parse(text)
  } catch {
    throw text
  }
  if (!response.ok) {
    throw typeof answer === 'string' ? answer : text
  }
  return answer
}
