; The Windows setup program: installs Quillet for the user who runs it, without elevation, into
; %LOCALAPPDATA%\Programs\Quillet, with a Start-menu shortcut and an entry among the installed
; programs. /S installs (and the uninstaller uninstalls) without a window.
;
; Built by the Windows build (cmake/windows_setup.cmake), which defines PRODUCT_NAME, VERSION,
; IDENTIFIER and PUBLISHER from the program's identity, PROGRAM (the built quillet.exe), ICON and
; OUTFILE.

Unicode true
; 64-bit: the program is, and Wine here runs 64-bit programs only.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define PROGRAM_FILE "quillet.exe"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
; Start with the system, as the program's tray menu writes it.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
; The running copy's single-instance window.
!define INSTANCE_CLASS "${IDENTIFIER}-sic"
!define INSTANCE_TITLE "${IDENTIFIER}-siw"
!define SYNCHRONIZE_OR_TERMINATE 0x00100001
!define CLOSE_WAIT_MS 10000

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
AutoCloseWindow true

; The program speaks Chinese to its users; so does its setup.
LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"

; Like the program's own version resource, without a copyright line.
!pragma warning disable 9100
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Ends the running copy: Windows neither replaces nor deletes a running program's file, and the
; tray program nearly always runs. Closing its single-instance window asks it to end (it takes
; its tray icon away); a copy that has not ended after a while is ended by force.
!macro END_RUNNING_COPY prefix
Function ${prefix}EndRunningCopy
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $3 0
  ${Do}
    FindWindow $0 "${INSTANCE_CLASS}" "${INSTANCE_TITLE}"
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    System::Call "user32::GetWindowThreadProcessId(p r0, *i .r1) i"
    System::Call "kernel32::OpenProcess(i ${SYNCHRONIZE_OR_TERMINATE}, i 0, i r1) p .r2"
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=${CLOSE_WAIT_MS}
    ${If} $2 P<> 0
      System::Call "kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r1"
      ${If} $1 <> 0
        System::Call "kernel32::TerminateProcess(p r2, i 1)"
        System::Call "kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS})"
      ${EndIf}
      System::Call "kernel32::CloseHandle(p r2)"
    ${EndIf}
    ; A copy of other rights can be neither asked nor ended: give up on it after a few tries.
    IntOp $3 $3 + 1
  ${LoopUntil} $3 >= 3
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro END_RUNNING_COPY ""
!insertmacro END_RUNNING_COPY "un."

Section
  Call EndRunningCopy
  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM_FILE}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\${PROGRAM_FILE}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FILE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; A user who installed by hand wants the program running; a script that installs silently decides
; for itself.
Function .onInstSuccess
  ${IfNot} ${Silent}
    Exec '"$INSTDIR\${PROGRAM_FILE}"'
  ${EndIf}
FunctionEnd

; The user's snippets (%APPDATA%\<identifier>) and log (%LOCALAPPDATA%\<identifier>) stay.
Section "Uninstall"
  Call un.EndRunningCopy
  Delete "$INSTDIR\${PROGRAM_FILE}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT_NAME}"
  DeleteRegValue HKCU "${APPROVED_KEY}" "${PRODUCT_NAME}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
