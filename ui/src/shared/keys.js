// Keys as the page tests for them. WebKitGTK reports Shift+Tab typed through the X server with the
// key "Unidentified" (the key's symbol is ISO_Left_Tab), so Tab is also known by its physical key
// and its key code.

const TAB_KEY_CODE = 9

/** True for Tab, with or without modifiers. */
export function isTabKey(event) {
  return event.key === 'Tab' || event.code === 'Tab' || event.keyCode === TAB_KEY_CODE
}
