; The Windows installer: per user, no administrator rights. Installs the executable, a Start-menu
; shortcut with its icon, and an uninstaller with its Apps & Features entry; /S installs and
; uninstalls silently. A running program is closed first: the user is asked to close it, a
; silent run closes it as the user would (its windows' close requests); when it does not go, or
; a file cannot be replaced or removed, the run fails with exit code 2 and leaves what was there
; as it was. Built by scripts/build-windows.sh:
;   makensis -DEXE=path\to\lanshaji-gifts.exe -DOUT=path\to\lanshaji-gifts-setup.exe installer.nsi
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define NAME "蓝砂纪礼包大全"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\lanshaji-gifts"
; The program's window class and its windows' titles.
!define CLASS "LanshajiGiftsWindow"
!define GIFT_TITLE "部分礼包仅供参考"
!define FAILED 2

!include WinMessages.nsh

Name "${NAME}"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\lanshaji-gifts"
ShowInstDetails nevershow
VIProductVersion 1.0.0.0
VIAddVersionKey /LANG=2052 "ProductName" "${NAME}"
VIAddVersionKey /LANG=2052 "FileVersion" "1.0.0.0"
VIAddVersionKey /LANG=2052 "FileDescription" "${NAME} 安装程序"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${NAME} developers"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"

; Ends the running program as the user would: its gift-sources window first (the program goes on
; while that is open), then its main window; gives up after 12 tries (3 to 9 seconds). Sets the
; error flag when a window of it is still there.
!macro END_PROGRAM un
Function ${un}EndProgram
  StrCpy $R0 0
  again:
    ; The main window refuses to close while the gift-sources window is open.
    FindWindow $0 "${CLASS}" "${GIFT_TITLE}"
    StrCmp $0 0 0 close
    FindWindow $0 "${CLASS}" "${NAME}"
    StrCmp $0 0 gone
  close:
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=500
    Sleep 200
    IntOp $R0 $R0 + 1
    IntCmp $R0 12 0 again
  SetErrors
  Return
  gone:
  ClearErrors
FunctionEnd

; Asks the user to close the running program (a silent run closes it); quits with FAILED, having
; changed nothing, when it stays.
Function ${un}CloseRunningProgram
  check:
    FindWindow $0 "${CLASS}" "${NAME}"
    StrCmp $0 0 0 running
    FindWindow $0 "${CLASS}" "${GIFT_TITLE}"
    StrCmp $0 0 done
  running:
    IfSilent silent
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NAME}正在运行。请关闭它，然后点击“重试”；点击“取消”退出。" IDRETRY check
    SetErrorLevel ${FAILED}
    Quit
  silent:
    Call ${un}EndProgram
    IfErrors 0 done
    SetErrorLevel ${FAILED}
    Quit
  done:
FunctionEnd
!macroend
!insertmacro END_PROGRAM ""
!insertmacro END_PROGRAM "un."

; A file the running system still holds (the program's process ending after its windows went):
; the command tried for 5 seconds; then the run fails, saying so, with what was there left as it
; was.
!macro RETRY_OR_FAIL command what
  StrCpy $R0 0
  retry:
    ClearErrors
    ${command}
    IfErrors 0 done
    IntOp $R0 $R0 + 1
    Sleep 250
    IntCmp $R0 20 0 retry
  SetErrorLevel ${FAILED}
  MessageBox MB_OK|MB_ICONSTOP "${what}" /SD IDOK
  Abort
  done:
!macroend

Function .onInit
  Call CloseRunningProgram
FunctionEnd

Function un.onInit
  Call un.CloseRunningProgram
FunctionEnd

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  ; The executable first: if it cannot be replaced, nothing else has changed.
  SetOverwrite try
  !insertmacro RETRY_OR_FAIL 'File "/oname=lanshaji-gifts.exe" "${EXE}"' \
    "无法替换 $INSTDIR\lanshaji-gifts.exe：它仍在使用中。安装未完成。"
  SetOverwrite on
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\lanshaji-gifts.exe" "" "$INSTDIR\lanshaji-gifts.exe" 0
  WriteRegStr HKCU "${KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${KEY}" "DisplayVersion" "1.0.0.0"
  WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\lanshaji-gifts.exe,0"
  WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The executable first: if it cannot be removed, nothing else has gone.
  !insertmacro RETRY_OR_FAIL 'Delete "$INSTDIR\lanshaji-gifts.exe"' \
    "无法删除 $INSTDIR\lanshaji-gifts.exe：它仍在使用中。卸载未完成。"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  ; Run in place (_?=) the uninstaller cannot remove itself; run as usual, from its copy in
  ; %TEMP%, it can.
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${KEY}"
SectionEnd
