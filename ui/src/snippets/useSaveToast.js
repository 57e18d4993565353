// The saved message of the add/edit dialog: it fades in on a save, stays 1,800 ms and fades out
// in 300 ms. A later save restarts the stay; a fade-out already running still ends in removal.
import { nextTick, ref } from 'vue'

export const SAVE_TOAST_SHOWN_MS = 1800
export const SAVE_TOAST_FADE_MS = 300

export function useSaveToast() {
  const saveToastMounted = ref(false)
  const saveToastVisible = ref(false)
  const saveToastEl = ref(null)
  let hideTimer = null

  function showSaveToast() {
    if (hideTimer !== null) clearTimeout(hideTimer)
    saveToastMounted.value = true
    nextTick(() => {
      // Lay the hidden state out first, so that the change to visible fades in.
      void saveToastEl.value?.offsetWidth
      saveToastVisible.value = true
    })
    hideTimer = setTimeout(() => {
      saveToastVisible.value = false
      setTimeout(() => {
        saveToastMounted.value = false
      }, SAVE_TOAST_FADE_MS)
      hideTimer = null
    }, SAVE_TOAST_SHOWN_MS)
  }

  return { saveToastMounted, saveToastVisible, saveToastEl, showSaveToast }
}
