// An in-memory stand-in for the native side of the page's command bridge: it keeps snippets and the
// expansion switch the way the native commands do, records every call, and lets a test replace
// any command (to fail it, delay it or script the pickers).
// A command answers with a JSON value or throws its error text as a string, like `invoke`.

const copy = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)))

export function snippet(id, trigger, createdAt, tag = '', content = `<p>${trigger}</p>`) {
  return { id, trigger, content, tag, created_at: createdAt, updated_at: createdAt }
}

export function createBridgeDouble({ snippets = [], listenerOn = true } = {}) {
  const state = { snippets: copy(snippets), listenerOn, seconds: 1800000000 }
  const calls = []
  const overrides = new Map()

  const nextSeconds = () => String(state.seconds++)

  const commands = {
    get_snippets: () => state.snippets,
    get_listener_status: () => state.listenerOn,
    toggle_listener: ({ enabled }) => {
      state.listenerOn = enabled
      return enabled
    },
    add_snippet: ({ trigger, content, tag }) => {
      if (state.snippets.some((s) => s.trigger === trigger)) throw `触发词 '${trigger}' 已存在`
      const now = nextSeconds()
      const added = { id: `${now}000-${String(state.snippets.length).padStart(4, '0')}`, trigger, content, tag, created_at: now, updated_at: now }
      state.snippets.push(added)
      return added
    },
    update_snippet: ({ id, trigger, content, tag }) => {
      if (state.snippets.some((s) => s.id !== id && s.trigger === trigger)) throw `触发词 '${trigger}' 已被其他片段使用`
      const found = state.snippets.find((s) => s.id === id)
      if (!found) throw '未找到该片段'
      Object.assign(found, { trigger, content, tag, updated_at: nextSeconds() })
      return found
    },
    delete_snippet: ({ id }) => {
      state.snippets = state.snippets.filter((s) => s.id !== id)
      return null
    },
    scan_import: () => {
      throw '已取消'
    },
    commit_import: ({ items, decisions }) => {
      const result = { total: 0, added: 0, replaced: 0, skipped: 0 }
      const now = nextSeconds()
      for (const item of items) {
        const stored = state.snippets.find((s) => s.trigger === item.trigger)
        if (!stored) {
          state.snippets.push({ id: `${now}000-${String(result.added).padStart(4, '0')}`, ...item, created_at: now, updated_at: now })
          result.added++
        } else if (decisions.some((d) => d.trigger === item.trigger && d.action === 'replace')) {
          Object.assign(stored, { tag: item.tag, content: item.content, updated_at: now })
          result.replaced++
        } else {
          result.skipped++
        }
      }
      result.total = result.added + result.replaced
      return result
    },
    export_snippets: () => {
      throw '已取消'
    },
  }

  return {
    state,
    calls,
    // Replaces a command; `answer(args)` returns a value or a promise, or throws an error text.
    on(name, answer) {
      overrides.set(name, answer)
    },
    callsOf(name) {
      return calls.filter((call) => call.name === name).map((call) => call.args)
    },
    async handle(name, args = {}) {
      calls.push({ name, args: copy(args) })
      const command = overrides.get(name) ?? commands[name]
      if (!command) throw `Command ${name} not found`
      return copy(await command(copy(args)))
    },
  }
}
