// The delete confirmation's answers: "删除" deletes the snippet, takes its id out of the stored card
// order, closes and reloads the list; "取消" only closes. A failed delete is not caught and leaves
// the confirmation open on the same snippet.
import { invoke } from '../bridge.js'
import { dropFromStoredOrder } from '../grid/stored-order.js'

/** `open` and `snippet` are the dialog's models; `reloadList` reloads the cards after a delete. */
export function useDeleteConfirm({ open, snippet, reloadList }) {
  function cancelDelete() {
    open.value = false
  }

  async function confirmDelete() {
    const pending = snippet.value
    if (!pending) return
    await invoke('delete_snippet', { id: pending.id })
    dropFromStoredOrder(pending.id)
    open.value = false
    snippet.value = null
    await reloadList()
  }

  return { cancelDelete, confirmDelete }
}
