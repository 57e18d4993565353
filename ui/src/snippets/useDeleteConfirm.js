// The delete confirmation: it names the snippet, deletes it on confirmation and takes its id out
// of the stored card order. A failed delete is not caught and leaves the confirmation open.
import { ref } from 'vue'
import { invoke } from '../bridge.js'
import { ORDER_STORAGE_KEY, orderWithout } from '../grid/card-order.js'

export function useDeleteConfirm({ busy, saveOrder, reloadList }) {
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
    const remaining = orderWithout(localStorage.getItem(ORDER_STORAGE_KEY), snippet.id)
    if (remaining !== null) saveOrder(remaining)
    deleteConfirmOpen.value = false
    pendingDelete.value = null
    await reloadList()
  }

  return { deleteConfirmOpen, pendingDelete, askDelete, cancelDelete, confirmDelete }
}
