// The bottom message: each message starts its own 2,500 ms timer, and no message cancels the
// timers of earlier ones, so whichever timer runs out first clears whatever text shows then.
import { ref } from 'vue'

export const TOAST_DURATION_MS = 2500

export function useToast() {
  const toastMessage = ref('')
  function showToast(text) {
    toastMessage.value = text
    setTimeout(() => {
      toastMessage.value = ''
    }, TOAST_DURATION_MS)
  }
  return { toastMessage, showToast }
}
