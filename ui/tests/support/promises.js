// Lets every promise chain that is already under way run to its end (fake timers stay put).
export async function settle() {
  for (let i = 0; i < 50; i++) await Promise.resolve()
}

// A promise that the test resolves or rejects by hand, for commands that are still in flight.
export function pending() {
  let resolve, reject
  const promise = new Promise((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}
