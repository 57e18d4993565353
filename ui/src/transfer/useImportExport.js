// The import and export flows behind the header buttons. The native side opens the pickers and
// does the work; the page shows the busy overlay, asks about conflicts, guards the long commands
// with a watchdog and reports every outcome as a bottom message.
import { ref } from 'vue'
import { invoke } from '../bridge.js'

export const CANCELLED = '已取消'
export const IMPORT_TIMEOUT_MS = 30000
export const EXPORT_TIMEOUT_MS = 10000

export function commitMessage({ total, added, replaced, skipped }) {
  let text = `成功导入 ${total} 条`
  if (added > 0) text += ` 新增 ${added}`
  if (replaced > 0) text += ` 替换 ${replaced}`
  if (skipped > 0) text += ` 跳过 ${skipped}`
  return text
}

export function exportMessage({ path, count }) {
  return `已导出 ${count} 条触发词 → ${path}`
}

export function conflictsOf(scan) {
  return scan?.conflicts ?? []
}

// The watchdog does not cancel the command: its late answer is still handled and reported.
function startWatchdog(ms, busy, showToast, text) {
  const timer = setTimeout(() => {
    busy.value = false
    showToast(text)
  }, ms)
  return () => clearTimeout(timer)
}

// `reloadList` reloads the cards after a commit; its failure is reported like the commit's.
export function useImportExport({ busy, showToast, reloadList }) {
  const conflictDialogOpen = ref(false)
  const importScan = ref(null)

  async function submitImport(items, decisions) {
    busy.value = true
    const stopWatchdog = startWatchdog(IMPORT_TIMEOUT_MS, busy, showToast, '导入提交超时')
    try {
      const result = await invoke('commit_import', { items, decisions })
      showToast(commitMessage(result))
      await reloadList()
    } catch (error) {
      showToast(`导入失败：${error}`)
    } finally {
      stopWatchdog()
      busy.value = false
    }
  }

  async function startImport() {
    busy.value = true
    let scan
    try {
      scan = await invoke('scan_import', {})
    } catch (error) {
      if (error !== CANCELLED) showToast(`导入失败：${error}`)
      busy.value = false
      return
    }
    importScan.value = scan
    if (conflictsOf(scan).length === 0) {
      await submitImport(scan.items, [])
    } else {
      busy.value = false
      conflictDialogOpen.value = true
    }
  }

  // Every conflicting row gets the same answer; the commit runs on without being awaited.
  function resolveAllConflicts(action) {
    const scan = importScan.value
    if (!scan) return
    conflictDialogOpen.value = false
    const decisions = conflictsOf(scan).map((row) => ({ trigger: row.trigger, action }))
    submitImport(scan.items, decisions)
  }

  async function startExport() {
    busy.value = true
    const stopWatchdog = startWatchdog(EXPORT_TIMEOUT_MS, busy, showToast, '导出超时')
    try {
      showToast(exportMessage(await invoke('export_snippets', {})))
    } catch (error) {
      if (error !== CANCELLED) showToast(`导出失败：${error}`)
    } finally {
      stopWatchdog()
      busy.value = false
    }
  }

  return { conflictDialogOpen, importScan, startImport, resolveAllConflicts, submitImport, startExport }
}
