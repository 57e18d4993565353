// The delete confirmation: it names the snippet, deletes it on confirmation and takes its id out
// of the stored card order. A failed delete is not caught and leaves the confirmation open.
import { ref } from 'vue'
import { invoke } from '../bridge.js'
import { dropFromStoredOrder } from '../grid/stored-order.js'

export function useDeleteConfirm({ busy, reloadList }) {
  const deleteConfirmOpen = ref(false)
  const pendingDelete = ref(null)

  function askDelete(snippet) {
    if (busy.value) return
    pendingDelete.value = snippet
    deleteConfirmOpen.value = true
  }

  function cancelDelete() {
    deleteConfirmOpen.value = false
  }

  async function confirmDelete() {
    const snippet = pendingDelete.value
    if (!snippet) return
    await invoke('delete_snippet', { id: snippet.id })
    dropFromStoredOrder(snippet.id)
    deleteConfirmOpen.value = false
    pendingDelete.value = null
    await reloadList()
  }

  return { deleteConfirmOpen, pendingDelete, askDelete, cancelDelete, confirmDelete }
}
