#!/usr/bin/env python3
"""The whole program driven as its user drives it: the real page through WebKitWebDriver, the
tray over dbusmenu, another application's text field through xdotool.

Each test has its own X server, session bus, tray watcher and home folder.
"""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))

from desktop_test import PAUSED, STARTED, DesktopTest  # noqa: E402

from harness import wait_for  # noqa: E402  (put on the path by quillet_desktop)

# A start's setup lines, in the order in which they must appear in the log.
SETUP_LINES = [
    "[app_lib][INFO] 🚀 Quillet 启动中...",
    "[app_lib][INFO] 📦 构建时间: ",
    "[app_lib][INFO] 💾 数据存储初始化完成",
    "[app_lib][INFO] 🔔 系统托盘已创建",
    "[app_lib::keyboard][INFO] 🔑 正在启动全局键盘监听...",
    "[app_lib::keyboard][WARN] ⚠️  请注意：全局键盘监听需要管理员权限才能拦截其他程序的按键。",
    "[app_lib::keyboard][WARN] ⚠️  如果替换不生效，请以管理员身份重新运行此程序。",
    "[app_lib][INFO] 🪟 最小化按钮已彻底移除",
]


class StartAndExpansion(DesktopTest):
    def test_a_snippet_added_in_the_page_expands_and_the_switch_pauses_expansion(self):
        desktop = self.desktop
        driver = desktop.start_with_webdriver()

        # A first start: hidden in the tray, the setup lines in order, an empty snippet file.
        window = desktop.main_window()
        self.assertFalse(desktop.is_mapped(window), "the window starts hidden")
        log = desktop.log_text()
        positions = [log.find(line) for line in SETUP_LINES]
        self.assertNotIn(-1, positions, log)
        self.assertEqual(positions, sorted(positions), log)
        self.assertEqual(desktop.snippets_file.read_bytes(), b"[]")
        self.assertEqual(desktop.tray().title(), STARTED)
        # The tray menu: three enabled items, no separator, submenu, shortcut or icon.
        self.assertEqual(
            [(i.label, i.item_type, i.toggle_type, i.enabled, i.shortcut, i.icon_name,
              i.children_display) for i in desktop.tray().menu_items() if i.visible],
            [("主界面", "standard", "", True, None, "", ""),
             ("开机自启", "standard", "checkmark", True, None, "", ""),
             ("退出", "standard", "", True, None, "", "")])

        desktop.show_main_window()
        driver.wait_until("return document.readyState === 'complete'", "the page to load")
        self.add_snippet_in_dialog(driver, "sig", "signature", "Best regards, Quillet")
        stored = desktop.stored_snippets()
        self.assertEqual([(s["trigger"], s["tag"]) for s in stored], [("sig", "signature")])
        self.assertIn("Best regards, Quillet", stored[0]["content"])

        # Typed in another application: the word and Tab become the content.
        target = desktop.open_text_target()
        target.type("sig", "Tab")
        target.wait_for_text("Best regards, Quillet", "the trigger to expand")
        desktop.wait_for_log("✅ 命中: 'sig' → 'sig' (extra=true)")

        # The page's switch pauses expansion; the tray's title tells it.
        driver.click(driver.wait_for_element(".toggle-switch"))
        wait_for(lambda: desktop.tray().title() == PAUSED, "the paused tray title")
        desktop.wait_for_log("[app_lib::keyboard][INFO] 🔑 监听器 已禁用")
        target.type("sig", "Tab")
        target.wait_for_text("Best regards, Quillet" + "sig\t", "the word typed as it is")

        # Switched on again, the next word expands; the paused one never did.
        driver.click(driver.wait_for_element(".toggle-switch"))
        wait_for(lambda: desktop.tray().title() == STARTED, "the started tray title")
        target.type("sig", "Tab")
        target.wait_for_text("Best regards, Quillet" + "sig\t" + "Best regards, Quillet",
                             "the trigger to expand after switching on")
        self.assertEqual(desktop.log_text().count("✅ 命中: 'sig'"), 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
