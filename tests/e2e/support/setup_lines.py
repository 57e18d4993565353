"""The lines that Quillet's setup logs at every start, in the order in which they must appear."""

START_LINES = [
    "[app_lib][INFO] 🚀 Quillet 启动中...",
    "[app_lib][INFO] 📦 构建时间: ",
    "[app_lib][INFO] 💾 数据存储初始化完成",
    "[app_lib][INFO] 🔔 系统托盘已创建",
    "[app_lib::keyboard][INFO] 🔑 正在启动全局键盘监听...",
    "[app_lib::keyboard][WARN] ⚠️  请注意：全局键盘监听需要管理员权限才能拦截其他程序的按键。",
    "[app_lib::keyboard][WARN] ⚠️  如果替换不生效，请以管理员身份重新运行此程序。",
]

# The last line, when the program has its window "main".
MINIMIZE_BOX_REMOVED = "[app_lib][INFO] 🪟 最小化按钮已彻底移除"
