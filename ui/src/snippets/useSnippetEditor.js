// The add/edit dialog: its fields, the trigger's letter filter and conflict test, and the save,
// which keeps the dialog open and turns a new snippet's dialog into its edit dialog.
import { computed, nextTick, reactive, ref, watch } from 'vue'
import { invoke } from '../bridge.js'
import {
  CONTENT_MISSING_MESSAGE,
  LETTERS_ONLY_MESSAGE,
  isBlankContent,
  keepLetters,
  triggerConflictText,
} from './trigger-rules.js'

export const LETTERS_ONLY_SHOWN_MS = 2000

/**
 * `open` is the dialog's model and `snippet` the snippet it opens on (none: a new one);
 * `snippets` is the shown list (for the conflict test), `reloadList` reloads it after a save,
 * `onSaved` shows the saved message.
 */
export function useSnippetEditor({ open, snippet, snippets, reloadList, onSaved }) {
  const isEditMode = ref(false)
  const form = reactive({ id: '', trigger: '', content: '', tag: '' })
  const triggerInputError = ref('')
  const saveError = ref('')
  const triggerInputRef = ref(null)

  const triggerConflictMessage = computed(() => triggerConflictText(form.trigger, form.id, snippets.value))
  // The letter filter's message goes before the conflict's.
  const triggerMessage = computed(() => triggerInputError.value || triggerConflictMessage.value)
  const saveDisabled = computed(
    () => !form.trigger || !form.content || form.content === '<br>' || triggerConflictMessage.value !== '',
  )

  // A new snippet's dialog starts empty with the focus in the trigger field; an edit dialog
  // starts on the snippet's fields and leaves the focus alone.
  function load(opened) {
    if (opened) {
      isEditMode.value = true
      Object.assign(form, { id: opened.id, trigger: opened.trigger, content: opened.content, tag: opened.tag })
    } else {
      isEditMode.value = false
      Object.assign(form, { id: '', trigger: '', content: '', tag: '' })
      nextTick(() => triggerInputRef.value?.focus())
    }
  }

  function onTriggerInput(event) {
    const text = event.target.value
    const letters = keepLetters(text)
    if (letters === text) {
      triggerInputError.value = ''
      form.trigger = text
      return
    }
    triggerInputError.value = LETTERS_ONLY_MESSAGE
    event.target.value = letters
    form.trigger = letters
    setTimeout(() => {
      if (triggerInputError.value === LETTERS_ONLY_MESSAGE) triggerInputError.value = ''
    }, LETTERS_ONLY_SHOWN_MS)
  }

  async function submitSnippet() {
    saveError.value = ''
    if (!form.trigger) return
    const content = form.content ?? ''
    if (isBlankContent(content)) {
      saveError.value = CONTENT_MISSING_MESSAGE
      return
    }
    try {
      if (isEditMode.value) {
        await invoke('update_snippet', { id: form.id, trigger: form.trigger, content, tag: form.tag })
      } else {
        const added = await invoke('add_snippet', { trigger: form.trigger, content, tag: form.tag })
        isEditMode.value = true
        form.id = added.id
      }
      onSaved()
      await reloadList()
    } catch (error) {
      saveError.value = String(error)
    }
  }

  function closeEditor() {
    open.value = false
    saveError.value = ''
    triggerInputError.value = ''
    form.trigger = ''
  }

  // The fields are loaded before the dialog shows. The page behind the open dialog does not scroll.
  watch(open, (isOpen) => {
    if (isOpen) load(snippet.value)
    document.body.style.overflow = isOpen ? 'hidden' : ''
  })

  return {
    isEditMode,
    form,
    triggerMessage,
    saveError,
    saveDisabled,
    triggerInputRef,
    onTriggerInput,
    submitSnippet,
    closeEditor,
  }
}
