import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { commitMessage, useImportExport } from '../../../src/transfer/useImportExport.js'
import { invoke } from '../../../src/bridge.js'
import { createBridgeDouble, snippet } from '../../support/bridge-double.js'
import { pending, settle } from '../../support/promises.js'

vi.mock('../../../src/bridge.js', () => ({ invoke: vi.fn() }))

const row = (trigger, content = trigger) => ({ trigger, tag: '', content })

let bridge, busy, toasts, reloadList, flows

beforeEach(() => {
  vi.useFakeTimers()
  bridge = createBridgeDouble({ snippets: [snippet('1', 'sig', '1'), snippet('2', 'addr', '2')] })
  invoke.mockImplementation(bridge.handle)
  busy = ref(false)
  toasts = []
  reloadList = vi.fn(async () => {})
  flows = useImportExport({ busy, showToast: (text) => toasts.push(text), reloadList })
})
afterEach(() => vi.useRealTimers())

function scanOf(items, conflictTriggers) {
  const conflicts = items.filter((item) => conflictTriggers.includes(item.trigger))
  return { items, conflicts, new_count: items.length - conflicts.length }
}

describe('commitMessage', () => {
  it.each([
    [{ total: 5, added: 3, replaced: 2, skipped: 0 }, '成功导入 5 条 新增 3 替换 2'],
    [{ total: 3, added: 3, replaced: 0, skipped: 2 }, '成功导入 3 条 新增 3 跳过 2'],
    [{ total: 0, added: 0, replaced: 0, skipped: 2 }, '成功导入 0 条 跳过 2'],
    [{ total: 1, added: 0, replaced: 1, skipped: 1 }, '成功导入 1 条 替换 1 跳过 1'],
    [{ total: 12000, added: 12000, replaced: 0, skipped: 0 }, '成功导入 12000 条 新增 12000'],
  ])('%j', (result, text) => {
    expect(commitMessage(result)).toBe(text)
  })
})

describe('import', () => {
  const fiveRows = [row('a'), row('sig'), row('b'), row('addr'), row('c')]

  it.each([
    ['replace', '成功导入 5 条 新增 3 替换 2'],
    ['skip', '成功导入 3 条 新增 3 跳过 2'],
  ])('asks about two conflicts and answers every one with %s', async (action, message) => {
    bridge.on('scan_import', () => scanOf(fiveRows, ['sig', 'addr']))
    await flows.startImport()
    expect(flows.conflictDialogOpen.value).toBe(true)
    expect(busy.value).toBe(false)
    expect(bridge.callsOf('commit_import')).toEqual([])

    flows.resolveAllConflicts(action)
    expect(flows.conflictDialogOpen.value).toBe(false)
    expect(busy.value).toBe(true)
    await settle()

    expect(bridge.callsOf('commit_import')).toEqual([
      { items: fiveRows, decisions: [{ trigger: 'sig', action }, { trigger: 'addr', action }] },
    ])
    expect(toasts).toEqual([message])
    expect(reloadList).toHaveBeenCalledTimes(1)
    expect(busy.value).toBe(false)
  })

  it('commits a file of new rows at once with no decisions', async () => {
    const rows = [row('x'), row('y')]
    bridge.on('scan_import', () => scanOf(rows, []))
    await flows.startImport()
    expect(flows.conflictDialogOpen.value).toBe(false)
    expect(bridge.callsOf('commit_import')).toEqual([{ items: rows, decisions: [] }])
    expect(toasts).toEqual(['成功导入 2 条 新增 2'])
    expect(busy.value).toBe(false)
  })

  it('gives a trigger that occurs in two conflicting rows two decisions', async () => {
    const rows = [row('sig', 'one'), row('sig', 'two')]
    bridge.on('scan_import', () => scanOf(rows, ['sig']))
    await flows.startImport()
    flows.resolveAllConflicts('skip')
    await settle()
    expect(bridge.callsOf('commit_import')[0].decisions).toEqual([
      { trigger: 'sig', action: 'skip' },
      { trigger: 'sig', action: 'skip' },
    ])
    expect(toasts).toEqual(['成功导入 0 条 跳过 2'])
  })

  it.each([
    ['a cancelled picker ends quietly', '已取消', []],
    ['a failed scan is reported', '没有可导入的有效数据', ['导入失败：没有可导入的有效数据']],
    ['a text that only starts like a cancel is reported', '已取消 ', ['导入失败：已取消 ']],
  ])('%s', async (_name, error, expected) => {
    bridge.on('scan_import', () => {
      throw error
    })
    await flows.startImport()
    expect(toasts).toEqual(expected)
    expect(busy.value).toBe(false)
    expect(flows.conflictDialogOpen.value).toBe(false)
  })

  it('reports a failed commit', async () => {
    bridge.on('scan_import', () => scanOf([row('x')], []))
    bridge.on('commit_import', () => {
      throw 'Permission denied (os error 13)'
    })
    await flows.startImport()
    expect(toasts).toEqual(['导入失败：Permission denied (os error 13)'])
    expect(reloadList).not.toHaveBeenCalled()
    expect(busy.value).toBe(false)
  })

  it('shows the success and then the failure of the reload after it', async () => {
    bridge.on('scan_import', () => scanOf([row('x')], []))
    reloadList.mockRejectedValueOnce('读取失败')
    await flows.startImport()
    expect(toasts).toEqual(['成功导入 1 条 新增 1', '导入失败：读取失败'])
  })

  it('lets the watchdog end the wait after 30 s and still reports the late answer', async () => {
    const commit = pending()
    bridge.on('scan_import', () => scanOf([row('x')], []))
    bridge.on('commit_import', () => commit.promise)
    const flow = flows.startImport()
    await settle()
    expect(busy.value).toBe(true)
    await vi.advanceTimersByTimeAsync(29999)
    expect(busy.value).toBe(true)
    expect(toasts).toEqual([])
    await vi.advanceTimersByTimeAsync(1)
    expect(busy.value).toBe(false)
    expect(toasts).toEqual(['导入提交超时'])

    commit.resolve({ total: 1, added: 1, replaced: 0, skipped: 0 })
    await flow
    expect(toasts).toEqual(['导入提交超时', '成功导入 1 条 新增 1'])
    expect(reloadList).toHaveBeenCalledTimes(1)
  })

  it('cancels the watchdog when the commit answers in time', async () => {
    bridge.on('scan_import', () => scanOf([row('x')], []))
    await flows.startImport()
    await vi.advanceTimersByTimeAsync(60000)
    expect(toasts).toEqual(['成功导入 1 条 新增 1'])
  })

  it('does nothing on a conflict answer without a scan', async () => {
    flows.resolveAllConflicts('replace')
    await settle()
    expect(bridge.calls).toEqual([])
    expect(busy.value).toBe(false)
  })
})

describe('export', () => {
  it('reports the count and the path exactly as answered', async () => {
    const path = 'C:\\Users\\李\\Quillet词_20250101_080000 (2).csv'
    bridge.on('export_snippets', () => ({ path, count: 2 }))
    await flows.startExport()
    expect(toasts).toEqual([`已导出 2 条触发词 → ${path}`])
    expect(busy.value).toBe(false)
    expect(reloadList).not.toHaveBeenCalled()
  })

  it.each([
    ['a cancelled picker ends quietly', '已取消', []],
    ['a failed write is reported', '无法创建文件: Read-only file system (os error 30)', ['导出失败：无法创建文件: Read-only file system (os error 30)']],
  ])('%s', async (_name, error, expected) => {
    bridge.on('export_snippets', () => {
      throw error
    })
    await flows.startExport()
    expect(toasts).toEqual(expected)
    expect(busy.value).toBe(false)
  })

  it('times out after 10 s in the picker and reports the answer that follows', async () => {
    const answer = pending()
    bridge.on('export_snippets', () => answer.promise)
    const flow = flows.startExport()
    await vi.advanceTimersByTimeAsync(9999)
    expect(busy.value).toBe(true)
    await vi.advanceTimersByTimeAsync(1)
    expect(busy.value).toBe(false)
    expect(toasts).toEqual(['导出超时'])
    answer.resolve({ path: '/home/u/Quillet词_20250101_080000.csv', count: 0 })
    await flow
    expect(toasts).toEqual(['导出超时', '已导出 0 条触发词 → /home/u/Quillet词_20250101_080000.csv'])
  })

  it('lets the first flow to end clear the shared busy flag', async () => {
    const exportAnswer = pending()
    bridge.on('export_snippets', () => exportAnswer.promise)
    bridge.on('scan_import', () => {
      throw '已取消'
    })
    const exporting = flows.startExport()
    await flows.startImport()
    expect(busy.value).toBe(false) // the cancelled import cleared it while the export still runs
    exportAnswer.resolve({ path: 'p', count: 1 })
    await exporting
    expect(toasts).toEqual(['已导出 1 条触发词 → p'])
  })
})
